#!/usr/bin/env bash
# Drives the real editor window on a virtual X server with pointer and key
# events only, and checks what a user gets back: pixels on the screen and the
# files the editor writes.
#   run_e2e.sh PATH/TO/brevanto
# With BREVANTO_E2E_WINE=1, PATH/TO/brevanto starts the Windows build under Wine
# (in the WINEPREFIX the caller set up): a window manager gives its windows the
# keyboard, and the file dialogs are given Windows paths.
set -uo pipefail

APP="${1:?usage: run_e2e.sh PATH/TO/brevanto}"
[[ -x "$APP" ]] || { echo "FAIL: $APP is not an executable" >&2; exit 1; }

# A missing tool is a failure, never a skip: scripts/deps installs them all.
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: '$tool' is not installed (see scripts/deps)" >&2; exit 1; }
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/brevanto-e2e.XXXXXX")"
XVFB_PID=""
WM_PID=""
APP_PID=""
WINE_MODE="${BREVANTO_E2E_WINE:-}"
FAILED=0

cleanup() {
    [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null
    [[ -n "$WM_PID" ]] && kill "$WM_PID" 2>/dev/null
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    if ((FAILED)); then
        echo "Kept $WORK (last screen: $WORK/screen.png, editor output: $WORK/app.log)" >&2
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT

die() {
    echo "FAIL: $*" >&2
    FAILED=1
    exit 1
}

# ---- The X server ----

source "$(dirname "$0")/../lib.sh"
start_xvfb "$WORK"
# Settings of our own, so no earlier file dialog history leaks in.
private_user_folders "$WORK"

if [[ -n "$WINE_MODE" ]]; then
    # Wine hands the keyboard to a new window only through a window manager.
    # This one draws no frames and leaves windows where they ask to be, so the
    # window-local positions below hold as without one.
    command -v xprop >/dev/null || die "'xprop' is not installed (see scripts/deps)"
    start_openbox "$WORK" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <applications><application class="*"><decor>no</decor></application></applications>
</openbox_config>
XML
fi

# A path as the file dialogs take it: Wine's dialogs want their Z: drive.
dialog_path() {
    if [[ -n "$WINE_MODE" ]]; then
        local path="$1"
        echo "Z:${path//\//\\}"
    else
        echo "$1"
    fi
}

# ---- Looking at the screen ----

shot() {
    import -window root "$WORK/screen.png"
}

# "R G B" of a screen pixel in the last shot.
pixel() {
    convert "$WORK/screen.png" -format \
        "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:
}

# Polls until the pixel at X Y shows "R G B"; the UI only needs time to repaint.
LAST_SEEN=""
wait_pixel() {
    local x=$1 y=$2 want=$3
    for _ in $(seq 100); do
        shot
        LAST_SEEN="$(pixel "$x" "$y")"
        [[ "$LAST_SEEN" == "$want" ]] && return 0
        sleep 0.1
    done
    return 1
}

# The visible window whose title matches, other than the main window.
find_other_window() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "$MAIN" | head -n 1
}

wait_window() {
    local id
    for _ in $(seq 100); do
        id="$(find_other_window "$1")"
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

wait_window_gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -qx "$2" || return 0
        sleep 0.1
    done
    return 1
}

# Typing goes to the focused window: wait until a new dialog has the keyboard.
wait_focus() {
    for _ in $(seq 100); do
        [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}

wait_file() {
    for _ in $(seq 100); do
        [[ -s "$1" ]] && return 0
        sleep 0.1
    done
    return 1
}

# "X Y" of a window's top-left corner on the screen.
window_position() {
    local X="" Y=""
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y)=[0-9]+$')"
    echo "$X $Y"
}

# ---- Acting as the user ----

click() {
    xdotool mousemove --sync "$1" "$2" click 1
}

# Clicks X Y N times, as a user tapping a stepper.
tap() {
    xdotool mousemove --sync "$1" "$2" click --repeat "$3" --delay 60 1
}

# Replaces the text of the field at X Y and commits it with Enter.
enter_value() {
    click "$1" "$2"
    xdotool key ctrl+a
    xdotool type --delay 15 "$3"
    xdotool key Return
}

# Window-local positions; the main window sits at 0,0.
NAME_FIELD=(205 83)
SLOT_SPIN=(397 83)
REPEAT_SPIN=(537 83)
FILE_FIELD=(345 109)
NEW_BTN=(350 45)
LOAD_BTN=(430 45)
SAVE_AS_BTN=(590 45)
PLAY_PIC=(624 97)
PICKER_BTN=(192 188)
SWATCH=(130 245)
DURATION=(350 161)
RED=(350 199)
GREEN=(350 236)
BLUE=(350 273)
D3=(407 243)
D4=(407 280)
U5=(407 302)
D5=(407 316)
ADD_BTN=(299 352)
INSERT_BTN=(374 352)
UP_BTN=(584 352)
TABLE_ROW0=(8 436)
YELLOW="255 255 0"
WHITE="255 255 255"

# Starts the editor with the given arguments and puts its window at 0,0.
launch_app() {
    "$APP" "$@" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    MAIN=""
    # Wine's first start in a new prefix sets up its fonts and desktop first.
    local polls=150
    [[ -n "$WINE_MODE" ]] && polls=900
    for _ in $(seq "$polls"); do
        MAIN="$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Brevanto$' 2>/dev/null | head -n 1)"
        [[ -n "$MAIN" ]] && break
        kill -0 "$APP_PID" 2>/dev/null || die "the editor exited at start: $(cat "$WORK/app.log")"
        sleep 0.1
    done
    [[ -n "$MAIN" ]] || die "no window titled Brevanto appeared"
    # There is no window manager: put the window where the positions above assume it.
    xdotool windowmove "$MAIN" 0 0
    for _ in $(seq 100); do
        [[ "$(window_position "$MAIN")" == "0 0" ]] && break
        sleep 0.1
    done
}

start_app() {
    launch_app
    # The colour swatch starts white; the screen around the window is black.
    wait_pixel "${SWATCH[@]}" "$WHITE" || die "the main window did not show at 0,0 (swatch: $LAST_SEEN)"
}

stop_app() {
    kill "$APP_PID" 2>/dev/null
    wait "$APP_PID" 2>/dev/null
    APP_PID=""
    # A killed editor leaves its recovery copy, which the next start would
    # offer; each road starts without one.
    rm -rf "$XDG_STATE_HOME"
    if [[ -n "$WINE_MODE" && -n "${WINEPREFIX:-}" ]]; then
        find "$WINEPREFIX/drive_c/users" -type d -name Brevanto -path '*Local*' -prune \
            -exec rm -rf {} + 2>/dev/null
    fi
}

# Each road runs in its own editor; a failed check ends that road only.
fail() {
    echo "FAIL [$ROAD]: $*" >&2
    FAILED=1
    return 1
}

# Runs a file dialog: types a full path into its focused "File name" field.
file_dialog() {
    local title=$1 path=$2 dialog
    dialog="$(wait_window "$title")" || { fail "no '$title' dialog opened"; return 1; }
    wait_focus "$dialog" || { fail "the '$title' dialog never got the keyboard"; return 1; }
    if [[ -n "$WINE_MODE" ]]; then
        # A Windows edit control takes no Ctrl+A.
        xdotool key Home shift+End BackSpace
    else
        xdotool key ctrl+a
    fi
    xdotool type --delay 15 "$(dialog_path "$path")"
    xdotool key Return
    wait_window_gone "$title" "$dialog" || { fail "the '$title' dialog stayed open after Enter"; return 1; }
}

# ---- Road 1: compose, save, new, load, save again ----

road_compose_save_load() {
    ROAD="compose-save-load"
    local first="$WORK/out/first.brev" second="$WORK/out/second.brev"
    mkdir -p "$WORK/out"

    enter_value "${NAME_FIELD[@]}" "Sunrise"
    enter_value "${SLOT_SPIN[@]}" "5"
    enter_value "${REPEAT_SPIN[@]}" "3"

    # Step A: typed duration and red, green two below the top, white 200 K lower.
    enter_value "${DURATION[@]}" "300"
    enter_value "${RED[@]}" "10"
    tap "${D3[@]}" 2
    tap "${D5[@]}" 2
    wait_pixel "${SWATCH[@]}" "10 253 255" ||
        { fail "after red 10 and green down twice the swatch shows $LAST_SEEN, not 10 253 255"; return 1; }
    click "${ADD_BTN[@]}"
    wait_pixel "${TABLE_ROW0[@]}" "$YELLOW" || { fail "ADD did not show a selected first row"; return 1; }

    # Step B: red typed above the top ends at 255.
    enter_value "${DURATION[@]}" "1250"
    enter_value "${RED[@]}" "300"
    enter_value "${GREEN[@]}" "0"
    tap "${D4[@]}" 5
    tap "${U5[@]}" 1
    wait_pixel "${SWATCH[@]}" "255 0 250" ||
        { fail "after red 300, green 0, blue down 5 the swatch shows $LAST_SEEN, not 255 0 250"; return 1; }
    click "${ADD_BTN[@]}"
    # The new second row is the selected one now.
    wait_pixel "${TABLE_ROW0[0]}" $((TABLE_ROW0[1] + 22)) "$YELLOW" ||
        { fail "the second ADD did not select the second row"; return 1; }

    # A copy of B below it, then B moves above A: B, A, B.
    click "${INSERT_BTN[@]}"
    click "${UP_BTN[@]}"
    wait_pixel "${TABLE_ROW0[@]}" "$YELLOW" || { fail "UP did not select the first row"; return 1; }

    # Without a file name Save as refuses with a message, not a dialog.
    click "${SAVE_AS_BTN[@]}"
    local box
    box="$(wait_window '^Brevanto$')" || { fail "Save as without a file name showed no message"; return 1; }
    if [[ -n "$(find_other_window '^Save As')" ]]; then
        fail "Save as without a file name opened the save dialog"
        return 1
    fi
    wait_focus "$box" || { fail "the message never got the keyboard"; return 1; }
    xdotool key Return
    wait_window_gone '^Brevanto$' "$box" || { fail "Enter did not close the message"; return 1; }

    enter_value "${FILE_FIELD[@]}" "abc"
    click "${SAVE_AS_BTN[@]}"
    # No extension typed: the dialog adds ".brev".
    file_dialog '^Save As' "${first%.brev}" || return 1
    wait_file "$first" || { fail "Save as wrote no $first"; return 1; }

    local content
    content="$(cat "$first"; echo x)"
    content="${content%x}"
    # Lines end in CR LF, the last one in nothing.
    if [[ "${content//$'\r\n'/}" == *[$'\r\n']* || "$content" == *$'\r\n' ]]; then
        fail "lines are not separated by CR LF alone:"
        od -c "$first" >&2
        return 1
    fi
    local lines=()
    mapfile -t lines <<<"${content//$'\r\n'/$'\n'}"
    local step_b='^\$,1250,255,SMOOTH,0,SMOOTH,250,SMOOTH,0,SMOOTH,0,SMOOTH,64,100,[0-9]+\$$'
    local step_a='^\$,300,10,SMOOTH,253,SMOOTH,255,SMOOTH,0,SMOOTH,0,SMOOTH,63,100,[0-9]+\$$'
    if ((${#lines[@]} != 4)) || [[ "${lines[0]}" != "#5,Sunrise,3,#" ]] ||
        ! [[ "${lines[1]}" =~ $step_b && "${lines[2]}" =~ $step_a && "${lines[3]}" =~ $step_b ]]; then
        fail "want the header #5,Sunrise,3,# and the steps B, A, B; the file holds:"
        printf '  %s\n' "${lines[@]}" >&2
        return 1
    fi

    click "${NEW_BTN[@]}"
    wait_pixel "${TABLE_ROW0[@]}" "$WHITE" || { fail "New left a row in the table ($LAST_SEEN)"; return 1; }
    wait_pixel "${SWATCH[@]}" "$WHITE" || { fail "New did not reset the colour to white ($LAST_SEEN)"; return 1; }

    click "${LOAD_BTN[@]}"
    file_dialog '^Open' "$first" || return 1
    # Loading selects the first step (B) and shows it.
    wait_pixel "${TABLE_ROW0[@]}" "$YELLOW" || { fail "Load did not select a first row"; return 1; }
    wait_pixel "${SWATCH[@]}" "255 0 250" ||
        { fail "after Load the swatch shows $LAST_SEEN, not the first step's 255 0 250"; return 1; }

    click "${SAVE_AS_BTN[@]}"
    file_dialog '^Save As' "$second" || return 1
    wait_file "$second" || { fail "the second Save as wrote no $second"; return 1; }
    for _ in $(seq 50); do
        cmp -s "$first" "$second" && break
        sleep 0.1
    done
    if ! cmp -s "$first" "$second"; then
        fail "saving the loaded effect gave other bytes:"
        diff <(od -c "$first") <(od -c "$second") >&2
        return 1
    fi
    echo "ok [$ROAD]"
}

# ---- Road 2: playback shows each step in turn ----

road_play() {
    ROAD="play"
    enter_value "${DURATION[@]}" "1000"
    # Red stays at its default 255.
    enter_value "${GREEN[@]}" "0"
    enter_value "${BLUE[@]}" "0"
    wait_pixel "${SWATCH[@]}" "255 0 0" || { fail "red step: swatch shows $LAST_SEEN"; return 1; }
    click "${ADD_BTN[@]}"
    enter_value "${RED[@]}" "0"
    enter_value "${GREEN[@]}" "255"
    wait_pixel "${SWATCH[@]}" "0 255 0" || { fail "green step: swatch shows $LAST_SEEN"; return 1; }
    click "${ADD_BTN[@]}"
    enter_value "${GREEN[@]}" "0"
    enter_value "${BLUE[@]}" "255"
    wait_pixel "${SWATCH[@]}" "0 0 255" || { fail "blue step: swatch shows $LAST_SEEN"; return 1; }
    click "${ADD_BTN[@]}"

    click "${PLAY_PIC[@]}"
    # The colours must come in the table's order; blue alone proves nothing,
    # as the swatch shows it before playing.
    local expected=("255 0 0" "0 255 0" "0 0 255") next=0 seen=() previous=""
    for _ in $(seq 150); do
        shot
        LAST_SEEN="$(pixel "${SWATCH[@]}")"
        [[ "$LAST_SEEN" == "$previous" ]] || seen+=("$LAST_SEEN")
        previous="$LAST_SEEN"
        [[ "$LAST_SEEN" == "${expected[next]}" ]] && ((next++))
        ((next == ${#expected[@]})) && break
        sleep 0.1
    done
    if ((next != ${#expected[@]})); then
        fail "playing showed $(printf '(%s) ' "${seen[@]}")- wanted red, green, blue in turn"
        return 1
    fi
    echo "ok [$ROAD]"
}

# ---- Road 3: the picker hands a colour to the fields ----

# True for "R G B" far from any grey.
strong() {
    local r g b
    read -r r g b <<<"$1"
    local hi=$((r > g ? (r > b ? r : b) : (g > b ? g : b)))
    local lo=$((r < g ? (r < b ? r : b) : (g < b ? g : b)))
    ((hi - lo >= 100))
}

road_picker() {
    ROAD="picker"
    click "${PICKER_BTN[@]}"
    local picker
    picker="$(wait_window '^Picking color')" || { fail "the picker did not open"; return 1; }
    # It opens centred on the screen.
    local px py
    read -r px py < <(window_position "$picker")
    # A point of the swirl well away from its white middle, over the table's
    # plain white, so that nothing but the picture shows a strong colour there.
    local x=$((px + 8 + 200)) y=$((py + 35 + 302))
    # The picture is there once the point shows the same strong colour twice running.
    local colour="" previous="none"
    for _ in $(seq 100); do
        shot
        colour="$(pixel "$x" "$y")"
        strong "$colour" && [[ "$colour" == "$previous" ]] && break
        previous="$colour"
        sleep 0.1
    done
    if ! strong "$colour" || [[ "$colour" != "$previous" ]]; then
        fail "the swirl at $x,$y shows no steady strong colour (last $colour)"
        return 1
    fi
    xdotool mousemove --sync "$x" "$y"
    if [[ -n "$WINE_MODE" ]]; then
        # Under Wine the move that enters a window is not passed on as a move
        # over it: one more, a pixel away and back, is.
        sleep 0.5
        xdotool mousemove $((x + 1)) "$y"
        sleep 0.3
        xdotool mousemove "$x" "$y"
    fi
    # The picker's own little swatch follows the pointer.
    wait_pixel $((px + 209)) $((py + 19)) "$colour" ||
        { fail "hovering $colour, the picker shows $LAST_SEEN"; return 1; }
    xdotool click 1
    click $((px + 394)) $((py + 18))
    wait_window_gone '^Picking color' "$picker" || { fail "X did not close the picker"; return 1; }
    wait_pixel "${SWATCH[@]}" "$colour" ||
        { fail "picked $colour, but the colour swatch shows $LAST_SEEN"; return 1; }
    echo "ok [$ROAD]"
}

# ---- Road 4: Tab with the "Logs" tab shown visits only the fields ----

STATUS_BAR=(300 622)
LOGS_TAB_BAR=(725 146)

# What the corner where the Logs tab's bar appears shows: one pixel of it, or
# under Wine, whose Windows style draws the bar's scroll buttons apart, all of it.
tab_bar_look() {
    if [[ -n "$WINE_MODE" ]]; then
        convert "$WORK/screen.png" -crop 48x24+704+132 +repage -format '%#' info:
    else
        pixel "${LOGS_TAB_BAR[@]}"
    fi
}

road_tab_past_logs() {
    ROAD="tab-past-logs"
    local out="$WORK/out/tab.brev"
    mkdir -p "$WORK/out"
    shot
    local before
    before="$(tab_bar_look)"
    if [[ -n "$WINE_MODE" ]]; then
        # Wine counts a double click only over a window the pointer has moved in.
        xdotool mousemove --sync "${STATUS_BAR[@]}"
        sleep 0.3
        xdotool mousemove --sync $((STATUS_BAR[0] + 1)) "${STATUS_BAR[1]}" \
            mousemove --sync "${STATUS_BAR[@]}"
        sleep 0.3
    fi
    xdotool mousemove --sync "${STATUS_BAR[@]}" click --repeat 2 --delay 80 1
    for _ in $(seq 100); do
        shot
        LAST_SEEN="$(tab_bar_look)"
        [[ "$LAST_SEEN" != "$before" ]] && break
        sleep 0.1
    done
    [[ "$LAST_SEEN" != "$before" ]] || { fail "a double click on the status bar did not show the Logs tab"; return 1; }

    # At the start width the tab does not fit, so its bar shows scroll buttons;
    # Tab from the name field must still go straight to the slot field.
    enter_value "${NAME_FIELD[@]}" "Tabbed"
    xdotool key Tab
    xdotool type --delay 15 "4"
    enter_value "${FILE_FIELD[@]}" "tab"
    click "${ADD_BTN[@]}"
    click "${SAVE_AS_BTN[@]}"
    file_dialog '^Save As' "$out" || return 1
    wait_file "$out" || { fail "Save as wrote no $out"; return 1; }
    local header
    header="$(head -n 1 "$out" | tr -d '\r')"
    [[ "$header" == "#4,Tabbed,0,#" ]] ||
        { fail "the 4 typed after Tab from the name field did not reach the slot field: header $header"; return 1; }
    echo "ok [$ROAD]"
}

# ---- Road 5: captions and cells read back whole ----

# A reader sees only what lies inside a text's box: each box is cut out of the
# screen as it is, enlarged, and read by OCR. A text drawn past its box loses
# its end there ("Name of Effec", "SMOO...") and fails the comparison.
EDGE_ALL=(590 311)
TEXT_BOXES=(
    # Header captions; a neighbour covering the box's end is left out.
    "100x17+45+76=Name of Effect:"
    "86x17+280+75=Slot Number:"
    "48x17+449+75=Repeat:"
    "69x17+73+100=File Name:"
)
# Cells are 59 x 21 inside the grid lines, from x 1 and y 426 on.
table_boxes() {
    local row=$1 texts=("${@:2}") c
    for c in "${!texts[@]}"; do
        TEXT_BOXES+=("59x21+$((1 + 60 * c))+$((426 + 22 * row))=${texts[c]}")
    done
}
table_boxes 0 200 255 SMOOTH 255 SMOOTH 255 SMOOTH 6500 SMOOTH 100
table_boxes 1 65000 255 EDGE 255 EDGE 255 EDGE 6500 EDGE 100

road_texts_read_whole() {
    ROAD="texts-read-whole"
    command -v tesseract >/dev/null || { fail "'tesseract' is not installed (see scripts/deps)"; return 1; }
    # A row of the defaults, then one with the longest duration, all on Edge.
    click "${ADD_BTN[@]}"
    wait_pixel "${TABLE_ROW0[@]}" "$YELLOW" || { fail "ADD did not show a selected first row"; return 1; }
    enter_value "${DURATION[@]}" "65000"
    click "${EDGE_ALL[@]}"
    click "${ADD_BTN[@]}"
    wait_pixel "${TABLE_ROW0[0]}" $((TABLE_ROW0[1] + 22)) "$YELLOW" ||
        { fail "the second ADD did not select the second row"; return 1; }
    shot
    # One picture of all boxes, one above the other, read in a single pass.
    local parts=() wanted=() entry i=0
    for entry in "${TEXT_BOXES[@]}"; do
        convert "$WORK/screen.png" -crop "${entry%%=*}" +repage -colorspace Gray -resize 400% \
            -bordercolor white -border 24 "$WORK/box$i.png"
        parts+=("$WORK/box$i.png")
        wanted+=("${entry#*=}")
        ((i++))
    done
    convert "${parts[@]}" -append "$WORK/boxes.png"
    local read=()
    mapfile -t read < <(tesseract "$WORK/boxes.png" stdout --psm 6 2>/dev/null |
        sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' | grep -v '^$')
    if [[ "$(printf '%s\n' "${read[@]}")" != "$(printf '%s\n' "${wanted[@]}")" ]]; then
        fail "the texts read back differ from the texts shown (boxes in $WORK/boxes.png):"
        diff <(printf '%s\n' "${wanted[@]}") <(printf '%s\n' "${read[@]}") >&2
        return 1
    fi
    echo "ok [$ROAD]"
}

# ---- Roads 6 to 8: captions, first edits, Tab in a share, paste and the context menu ----

command -v xclip >/dev/null || die "'xclip' is not installed (see scripts/deps)"

EXIT_BTN=(670 45)
WHITE_SHARE=(584 183)

# Fails unless the window's real X title, as the window system shows it, is exactly $2.
check_title() {
    local title
    title="$(xdotool getwindowname "$1" 2>/dev/null)"
    [[ "$title" == "$2" ]] || { fail "a window is titled '$title', not '$2'"; return 1; }
}

road_captions_first_edit() {
    ROAD="captions-first-edit"
    check_title "$MAIN" "Brevanto" || return 1

    click "${PICKER_BTN[@]}"
    local picker px py
    picker="$(wait_window '^Picking color')" || { fail "the picker did not open"; return 1; }
    check_title "$picker" "Picking color . ." || return 1
    read -r px py < <(window_position "$picker")
    click $((px + 394)) $((py + 18))
    wait_window_gone '^Picking color' "$picker" || { fail "X did not close the picker"; return 1; }

    # The very first edit, back to nothing, counts: the swatch cannot be painted.
    click "${RED[@]}"
    xdotool key ctrl+a BackSpace Return
    local box
    box="$(wait_window '^Error')" || { fail "emptying the red field and pressing Enter showed no error box"; return 1; }
    check_title "$box" "Error" || return 1
    wait_focus "$box" || { fail "the error box never got the keyboard"; return 1; }
    xdotool key Return
    wait_window_gone '^Error' "$box" || { fail "Enter did not close the error box"; return 1; }
    echo "ok [$ROAD]"
}

# Waits for the question "Save Changed ?" and its keyboard focus; its window
# is then in QUESTION. Not run in a subshell, so that a failure counts.
QUESTION=""
wait_question() {
    if ! QUESTION="$(wait_window '^Information')"; then
        if kill -0 "$APP_PID" 2>/dev/null; then
            fail "$1 showed no question"
        else
            fail "$1 closed the program without asking 'Save Changed ?'"
        fi
        return 1
    fi
    check_title "$QUESTION" "Information" || return 1
    wait_focus "$QUESTION" || { fail "the question never got the keyboard"; return 1; }
}

road_tab_in_share() {
    ROAD="tab-in-share"
    enter_value "${NAME_FIELD[@]}" "Tabbed"
    enter_value "${FILE_FIELD[@]}" "$WORK/out/tabbed.brev"
    # Tab is a key like any other in a share: it marks the fields as changed,
    # so Exit asks before it closes.
    click "${WHITE_SHARE[@]}"
    xdotool key Tab
    click "${EXIT_BTN[@]}"
    wait_question Exit || return 1
    # Escape calls the question off: the program stays, nothing is saved.
    xdotool key Escape
    wait_window_gone '^Information' "$QUESTION" || { fail "Escape did not close the question"; return 1; }
    sleep 0.3
    kill -0 "$APP_PID" 2>/dev/null || { fail "Escape on 'Save Changed ?' ended the program"; return 1; }
    [[ ! -e "$WORK/out/tabbed.brev" ]] || { fail "Escape saved the effect"; return 1; }
    # No drops the changes and closes.
    click "${EXIT_BTN[@]}"
    wait_question "Exit after Escape" || return 1
    xdotool key n
    for _ in $(seq 100); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$APP_PID" 2>/dev/null; then
        fail "answering No to 'Save Changed ?' left the program running"
        return 1
    fi
    [[ ! -e "$WORK/out/tabbed.brev" ]] || { fail "answering No saved the effect"; return 1; }
    echo "ok [$ROAD]"
}

road_paste_and_menu() {
    ROAD="paste-and-menu"
    # xclip serves the clipboard for as long as it runs.
    printf '1a2b3c' | xclip -selection clipboard -quiet >/dev/null 2>&1 &
    local clip=$! result=0
    for _ in $(seq 50); do
        [[ "$(xclip -selection clipboard -o 2>/dev/null)" == "1a2b3c" ]] && break
        sleep 0.1
    done
    paste_into_red || result=1
    kill "$clip" 2>/dev/null
    wait "$clip" 2>/dev/null
    ((result == 0)) && echo "ok [$ROAD]"
}

paste_into_red() {
    click "${RED[@]}"
    xdotool key ctrl+a ctrl+v
    # The right-click menu takes the focus for a while; the text waits for Enter.
    # The pointer is still on the field (a --sync move to where it is would stall).
    xdotool click 3
    sleep 0.5
    shot
    LAST_SEEN="$(pixel "${SWATCH[@]}")"
    [[ "$LAST_SEEN" == "$WHITE" ]] ||
        { fail "opening the field's menu committed the pasted text (swatch $LAST_SEEN)"; return 1; }
    xdotool key Escape
    sleep 0.2
    xdotool key Return
    # Filtered first, then cut to three: 123, not 12.
    wait_pixel "${SWATCH[@]}" "123 255 255" ||
        { fail "pasting 1a2b3c into the red field shows $LAST_SEEN, not 123 255 255"; return 1; }
}

# ---- Road 9: playback after the process was stopped for 400 ms ----

# Clicks Play and samples the colour swatch through Xlib every few
# milliseconds; once the third of the given colours shows it stops the editor
# with SIGSTOP for 400 ms. Prints each colour seen with the times it came and
# was last seen (ms since the click), then "stall FROM TO". Steps of 200 ms make
# any 400 ms stop a whole step late, wherever in a step it falls.
sample_playback() {
    python3 - "$APP_PID" "${PLAY_PIC[@]}" "${SWATCH[@]}" "$@" <<'PY'
import ctypes, os, signal, subprocess, sys, time

pid, px, py, sx, sy = (int(a) for a in sys.argv[1:6])
colours = sys.argv[6:]
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)

def colour():
    image = x11.XGetImage(display, root, sx, sy, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
    value = x11.XGetPixel(image, 0, 0)
    return "%d %d %d" % ((value >> 16) & 255, (value >> 8) & 255, value & 255)

subprocess.run(["xdotool", "mousemove", "--sync", str(px), str(py), "click", "1"], check=True)
start = time.monotonic()
now = lambda: (time.monotonic() - start) * 1000
seen = []  # [colour, first, last]
stall = None
while now() < 8000:
    c = colour()
    t = now()
    if seen and seen[-1][0] == c:
        seen[-1][2] = t
    else:
        seen.append([c, t, t])
    if stall is None and c == colours[2]:
        time.sleep(0.05)
        os.kill(pid, signal.SIGSTOP)
        stopped = now()
        time.sleep(0.4)
        os.kill(pid, signal.SIGCONT)
        stall = (stopped, now())
    if c == colours[-1] and t - seen[-1][1] > 300:
        break
    time.sleep(0.003)
for c, first, last in seen:
    print("%s %.0f %.0f" % (c, first, last))
if stall:
    print("stall %.0f %.0f" % stall)
PY
}

road_play_after_stop() {
    ROAD="play-after-stop"
    # Seven steps of 200 ms (the duration field's default), each of its own colour.
    local steps=("255 0 0" "0 255 0" "0 0 255" "255 255 0" "0 255 255" "255 0 255" "0 0 0")
    local previous=(255 255 255) fields=("${RED[*]}" "${GREEN[*]}" "${BLUE[*]}") step i levels
    for step in "${steps[@]}"; do
        read -r -a levels <<<"$step"
        for i in 0 1 2; do
            if [[ "${levels[i]}" != "${previous[i]}" ]]; then
                # shellcheck disable=SC2086
                enter_value ${fields[i]} "${levels[i]}"
            fi
        done
        previous=("${levels[@]}")
        wait_pixel "${SWATCH[@]}" "$step" || { fail "step $step: the swatch shows $LAST_SEEN"; return 1; }
        click "${ADD_BTN[@]}"
    done
    local report
    report="$(sample_playback "${steps[@]}")" || { fail "sampling the swatch failed"; return 1; }
    local colours=() firsts=() lasts=() stall_from="" stall_to="" r g b first last
    while read -r r g b first last; do
        if [[ "$r" == "stall" ]]; then
            stall_from=$g stall_to=$b
        else
            colours+=("$r $g $b") firsts+=("$first") lasts+=("$last")
        fi
    done <<<"$report"
    local shown
    shown="$(printf '(%s) ' "${colours[@]}")"
    [[ -n "$stall_to" ]] || { fail "the third step never showed, no stop was made: $shown"; return 1; }
    # Every step in the table's order, none skipped (the swatch shows the last
    # one added until the first tick's repaint).
    local want=("${steps[@]}")
    local k=0 j
    for ((j = 0; j < ${#colours[@]}; j++)); do
        [[ "${colours[j]}" == "${want[k]}" ]] && ((k++))
        ((k == ${#want[@]})) && break
    done
    if ((k < ${#want[@]})); then
        fail "after the stop at ${stall_from}-${stall_to} ms playing showed $shown- wanted every step in turn"
        return 1
    fi
    # Each step that began after the stop lasts its 200 ms, up to the sampling.
    for ((j = 0; j + 1 < ${#colours[@]}; j++)); do
        ((firsts[j] > stall_to)) || continue
        local lasted=$((firsts[j + 1] - firsts[j]))
        if ((lasted < 140)); then
            fail "step (${colours[j]}) after the stop lasted ${lasted} ms, not 200: $shown"
            return 1
        fi
    done
    echo "ok [$ROAD]"
}

# ---- Road 11: an effect file named on the command line, as a file manager starts it ----

SAVE_BTN=(510 45)

road_open_from_command_line() {
    ROAD="open-from-command-line"
    local file="$WORK/out/given on the command line.brev"
    mkdir -p "$WORK/out"
    printf '%s\r\n%s\r\n%s' '#3,Sunset,2,#' \
        '$,1200,255,SMOOTH,214,SMOOTH,120,SMOOTH,0,SMOOTH,0,SMOOTH,65,20,1874$' \
        '$,900,255,SMOOTH,170,SMOOTH,60,SMOOTH,0,SMOOTH,0,SMOOTH,56,30,1471$' >"$file"
    cp "$file" "$WORK/out/original.brev"
    touch -d '2001-01-01' "$file"
    launch_app "$file"
    # Loaded as Load loads it: the first row selected and shown in the fields.
    wait_pixel "${TABLE_ROW0[@]}" "$YELLOW" || { fail "no first row selected after start ($LAST_SEEN)"; return 1; }
    wait_pixel "${TABLE_ROW0[0]}" $((TABLE_ROW0[1] + 22)) "$WHITE" ||
        { fail "the second row is not shown unselected ($LAST_SEEN)"; return 1; }
    shot
    LAST_SEEN="$(pixel "${SWATCH[@]}")"
    [[ "$LAST_SEEN" != "$WHITE" ]] || { fail "the swatch shows white, not the first step"; return 1; }
    # The name and the file name came with it: Save writes the same file at once.
    click "${SAVE_BTN[@]}"
    for _ in $(seq 100); do
        [[ "$file" -nt "$WORK/out/original.brev" ]] && break
        sleep 0.1
    done
    [[ "$file" -nt "$WORK/out/original.brev" ]] || { fail "Save did not write the file the editor was started with"; return 1; }
    cmp -s "$file" "$WORK/out/original.brev" || { fail "saving the effect opened at start changed its bytes"; return 1; }
    stop_app

    # A missing file: Load's error box over the editor, which then starts empty.
    launch_app "$WORK/out/missing.brev"
    local box
    box="$(wait_window '^Error')" || { fail "a missing file showed no error box"; return 1; }
    wait_focus "$box" || { fail "the error box never got the keyboard"; return 1; }
    xdotool key Return
    wait_window_gone '^Error' "$box" || { fail "Enter did not close the error box"; return 1; }
    wait_pixel "${SWATCH[@]}" "$WHITE" || { fail "after the error the swatch shows $LAST_SEEN, not white"; return 1; }
    wait_pixel "${TABLE_ROW0[@]}" "$WHITE" || { fail "after the error the table is not empty"; return 1; }
    kill -0 "$APP_PID" 2>/dev/null || { fail "the editor ended after the error"; return 1; }
    echo "ok [$ROAD]"
}

for road in road_compose_save_load road_play road_picker road_tab_past_logs road_texts_read_whole \
    road_captions_first_edit road_tab_in_share road_paste_and_menu road_play_after_stop; do
    start_app
    "$road"
    stop_app
done
# This road starts the editor itself, with arguments.
road_open_from_command_line
stop_app

# ---- Road 10: the window manager's close asks about unsaved steps ----

# The close button of a title bar sends WM_DELETE_WINDOW; here a real window
# manager, openbox, sends it at wmctrl's request. It shows the main window
# undecorated at 0,0, so the positions above still hold.
start_window_manager() {
    command -v wmctrl >/dev/null || die "'wmctrl' is not installed (see scripts/deps)"
    # Under Wine a frameless openbox runs from the start already.
    [[ -n "$WM_PID" ]] && return 0
    start_openbox "$WORK" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <application title="Brevanto" type="normal">
      <decor>no</decor>
      <position force="yes"><x>0</x><y>0</y></position>
    </application>
  </applications>
</openbox_config>
XML
}

wait_app_exit() {
    for _ in $(seq 100); do
        kill -0 "$APP_PID" 2>/dev/null || { wait "$APP_PID" 2>/dev/null; APP_PID=""; return 0; }
        sleep 0.1
    done
    return 1
}

road_close_asks() {
    ROAD="close-asks"
    local out="$WORK/out/closed.brev"
    mkdir -p "$WORK/out"
    # Two steps, never named: nothing else would keep them.
    click "${ADD_BTN[@]}"
    wait_pixel "${TABLE_ROW0[@]}" "$YELLOW" || { fail "ADD did not show a selected first row"; return 1; }
    click "${ADD_BTN[@]}"
    wait_pixel "${TABLE_ROW0[0]}" $((TABLE_ROW0[1] + 22)) "$YELLOW" ||
        { fail "the second ADD did not select the second row"; return 1; }

    wmctrl -i -c "$MAIN" || { fail "wmctrl could not ask the window to close"; return 1; }
    wait_question "Closing the window" || return 1
    xdotool key Escape
    wait_window_gone '^Information' "$QUESTION" || { fail "Escape did not close the question"; return 1; }
    sleep 0.3
    kill -0 "$APP_PID" 2>/dev/null || { fail "Escape on 'Save Changed ?' ended the program"; return 1; }
    xdotool search --onlyvisible --name '^Brevanto$' 2>/dev/null | grep -qx "$MAIN" ||
        { fail "after Escape the main window is gone"; return 1; }
    # Both rows are still there: the second is selected, the first can be.
    wait_pixel "${TABLE_ROW0[0]}" $((TABLE_ROW0[1] + 22)) "$YELLOW" ||
        { fail "after Escape the second row is not shown selected ($LAST_SEEN)"; return 1; }
    click "${TABLE_ROW0[@]}"
    wait_pixel "${TABLE_ROW0[@]}" "$YELLOW" || { fail "after Escape there is no first row to select"; return 1; }

    # Exit, then Yes (the default, Enter) with a name and a file name: saved, then closed.
    enter_value "${NAME_FIELD[@]}" "Kept"
    enter_value "${FILE_FIELD[@]}" "$out"
    click "${EXIT_BTN[@]}"
    wait_question Exit || return 1
    xdotool key Return
    file_dialog '^Save As' "$out" || return 1
    wait_app_exit || { fail "Exit answered Yes saved but did not close the program"; return 1; }
    [[ -f "$out" ]] || { fail "Exit answered Yes closed without writing $out"; return 1; }
    local lines=()
    mapfile -t lines < <(tr -d '\r' <"$out"; echo)
    local step='^\$,200,255,SMOOTH,255,SMOOTH,255,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,[0-9]+\$$'
    if ((${#lines[@]} != 3)) || [[ "${lines[0]}" != "#0,Kept,0,#" ]] ||
        ! [[ "${lines[1]}" =~ $step && "${lines[2]}" =~ $step ]]; then
        fail "want the header #0,Kept,0,# and two steps of the defaults; the file holds:"
        printf '  %s\n' "${lines[@]}" >&2
        return 1
    fi

    # With nothing unsaved the same close ends the program at once.
    start_app
    wmctrl -i -c "$MAIN" || { fail "wmctrl could not ask the window to close"; return 1; }
    wait_app_exit || { fail "closing an unchanged window did not end the program"; return 1; }
    [[ -z "$(find_other_window '^Information')" ]] || { fail "closing an unchanged window asked a question"; return 1; }
    echo "ok [$ROAD]"
}

start_window_manager
start_app
road_close_asks
stop_app

if ((FAILED)); then
    exit 1
fi
echo "all end-to-end checks passed"
