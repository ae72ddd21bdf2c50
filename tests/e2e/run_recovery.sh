#!/usr/bin/env bash
# Nothing is lost, whatever ends the program, in the real editor window under
# Xvfb, driven by xdotool:
# - closing the window from the window manager while a value is being typed
#   asks "Save Changed ?";
# - the editor is killed (SIGKILL) at random moments while steps are added;
#   each next start offers the recovery copy, and Save of the recovered effect
#   writes the bytes that Save would have written about a second before the
#   kill at the latest;
# - strace shows the copy written whole, synced, renamed and its folder synced.
#   run_recovery.sh PATH/TO/brevanto PATH/TO/brev [KILLS]
set -uo pipefail

APP="${1:?usage: run_recovery.sh PATH/TO/brevanto PATH/TO/brev [KILLS]}"
BREV="${2:?usage: run_recovery.sh PATH/TO/brevanto PATH/TO/brev [KILLS]}"
KILLS="${3:-30}"
for tool in Xvfb xdotool xprop openbox wmctrl strace; do
    command -v "$tool" >/dev/null || { echo "FAIL: '$tool' is not installed (see scripts/deps)" >&2; exit 1; }
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/brevanto-recovery.XXXXXX")"
XVFB_PID="" WM_PID="" APP_PID=""
FAILED=0
cleanup() {
    [[ -n "$APP_PID" ]] && kill -KILL "$APP_PID" 2>/dev/null
    [[ -n "$WM_PID" ]] && kill "$WM_PID" 2>/dev/null
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    if ((FAILED)); then
        echo "Kept $WORK (editor output: $WORK/app.log)" >&2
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

source "$(dirname "$0")/../lib.sh"
start_xvfb "$WORK"
# The user's folders are the test's own: the recovery copies go to its state folder.
private_user_folders "$WORK"
COPIES="$XDG_STATE_HOME/brevanto/recovery"

start_openbox "$WORK" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <applications>
    <application title="Brevanto" type="normal">
      <decor>no</decor>
      <position force="yes"><x>0</x><y>0</y></position>
    </application>
  </applications>
</openbox_config>
XML

# Positions in the main window.
RED=(350 199)
SAVE_BTN=(510 45)
ADD_BTN=(299 352)

# Without --sync, which waits for a motion that never comes when the pointer
# is already there; the server takes the move and the click in order.
click() { xdotool mousemove --window "$MAIN" "$1" "$2" click 1; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The visible window of the editor whose title matches, other than the main window.
wait_window() {
    local id
    for _ in $(seq 100); do
        id="$(xdotool search --onlyvisible --pid "$APP_PID" --name "$1" 2>/dev/null | grep -vx "$MAIN" | head -n 1)"
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        kill -0 "$APP_PID" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
wait_focus() {
    for _ in $(seq 100); do
        [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]] && return 0
        sleep 0.05
    done
    return 1
}
wait_gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --pid "$APP_PID" --name "$1" 2>/dev/null | grep -qx "$2" || return 0
        sleep 0.05
    done
    return 1
}

# Starts the editor (optionally through a prefix such as strace) on a file.
launch() {
    "$@" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    LAUNCHED=$!
    MAIN=""
    for _ in $(seq 200); do
        MAIN="$(xdotool search --onlyvisible --name '^Brevanto$' 2>/dev/null | head -n 1)"
        [[ -n "$MAIN" ]] && break
        kill -0 "$APP_PID" 2>/dev/null || die "the editor exited at start: $(cat "$WORK/app.log")"
        sleep 0.05
    done
    [[ -n "$MAIN" ]] || die "no window titled Brevanto appeared"
    # Under strace the window belongs to a child of the tracer.
    APP_PID="$(xdotool getwindowpid "$MAIN")"
    # Placed: the same place twice in a row.
    local at="" was=""
    for _ in $(seq 40); do
        at="$(xdotool getwindowgeometry "$MAIN" 2>/dev/null | grep Position)"
        [[ -n "$at" && "$at" == "$was" ]] && break
        was="$at"
        sleep 0.05
    done
    sleep 0.2
}
kill_app() {
    {
        kill -KILL "$APP_PID"
        while kill -0 "$APP_PID"; do sleep 0.02; done
        wait "$LAUNCHED"
    } 2>/dev/null
    APP_PID=""
}

# The effect: one step repeated. ADD stores the fields, which show the
# selected (last) row, so every state is the header and N such steps.
printf '#1,Kept,1,#\r\n$,150,10,SMOOTH,20,EDGE,30,SMOOTH,4000,EDGE,40,SMOOTH,0,0,0$' >"$WORK/raw.brev"
"$BREV" json "$WORK/raw.brev" | "$BREV" write - -o "$WORK/one.brev" || die "brev could not make the effect"
HEADER="$(head -n 1 "$WORK/one.brev" | tr -d '\r\n')"
STEP="$(tail -n 1 "$WORK/one.brev" | tr -d '\r\n')"
# The bytes Save writes for N steps.
expected() {
    printf '%s' "$HEADER"
    for _ in $(seq "$1"); do printf '\r\n%s' "$STEP"; done
}
steps_in() { grep -c '^\$' "$1"; }

EFFECT="$WORK/effect.brev"

# ---- A value being typed counts when the window manager closes the window ----
cp "$WORK/one.brev" "$EFFECT"
launch "$APP" "$EFFECT"
click "${RED[@]}"
xdotool key ctrl+a
xdotool type --delay 15 "12"
wmctrl -i -c "$MAIN" || die "wmctrl could not ask the window to close"
QUESTION="$(wait_window '^Information')" ||
    die "closing the window while a value was typed dropped it without asking"
wait_focus "$QUESTION" || die "the question never got the keyboard"
xdotool key Escape
wait_gone '^Information' "$QUESTION" || die "Escape did not close the question"
kill -0 "$APP_PID" 2>/dev/null || die "Cancel on the question ended the program"
echo "ok [a typed value counts on close]"
kill_app
rm -rf "$XDG_STATE_HOME"

# ---- The copy and its folder synced ----
cp "$WORK/one.brev" "$EFFECT"
launch strace -f -o "$WORK/trace.txt" -e trace=openat,write,fsync,fdatasync,rename,renameat,renameat2 \
    "$APP" "$EFFECT"
sleep 0.5
click "${ADD_BTN[@]}"
for _ in $(seq 60); do
    [[ -n "$(ls "$COPIES"/*.recovery 2>/dev/null)" ]] && break
    sleep 0.05
done
sleep 0.3
kill_app
awk -v folder="$COPIES" '
    /openat\(/ && /\.recovery\.part"/ && /O_CREAT/ { part = $NF; wrote = 0; next }
    part != "" && $0 ~ ("write\\(" part ",") { wrote = 1 }
    part != "" && wrote && $0 ~ ("fsync\\(" part "\\) += 0") { synced = 1 }
    /rename\(/ && /\.recovery\.part", "/ && / = 0$/ { renamed = synced; next }
    renamed && /openat\(/ && index($0, "\"" folder "\"") && /O_DIRECTORY/ { dir = $NF; next }
    renamed && dir != "" && $0 ~ ("fsync\\(" dir "\\) += 0") { done = 1 }
    END { exit done ? 0 : 1 }' "$WORK/trace.txt" ||
    die "the copy was not written, synced, renamed and its folder synced: $(grep -E 'recovery|fsync' "$WORK/trace.txt" | head -20)"
echo "ok [the copy and its folder synced]"
# That copy is left behind, and would be offered at the next start.
rm -rf "$XDG_STATE_HOME"

# ---- Kills at random moments while steps are added ----
# The copy must hold every change made at least this long before the kill.
WITHIN_MS=1000
cp "$WORK/one.brev" "$EFFECT"
count=1           # steps in the effect shown
launch "$APP" "$EFFECT"
offered=0
for kill in $(seq "$KILLS"); do
    # A step added and its copy kept (within about a second; the editor may
    # still be starting), then more steps at random intervals and the kill at
    # a random moment among them.
    click "${ADD_BTN[@]}"
    count=$((count + 1))
    times=("$(now_ms)")
    counts=("$count")
    for _ in $(seq 100); do
        [[ -n "$(ls "$COPIES"/*.recovery 2>/dev/null)" ]] && break
        sleep 0.05
    done
    [[ -n "$(ls "$COPIES"/*.recovery 2>/dev/null)" ]] || die "kill $kill: no copy was kept of an added step"
    for _ in $(seq $((RANDOM % 4))); do
        click "${ADD_BTN[@]}"
        count=$((count + 1))
        times+=("$(now_ms)")
        counts+=("$count")
        sleep "0.$((RANDOM % 25))"
    done
    sleep "0.$((RANDOM % 40))"
    killed_at="$(now_ms)"
    kill_app
    # The copy holds the first step and every change made a second or more before the kill.
    least="${counts[0]}"
    for i in "${!times[@]}"; do
        ((killed_at - times[i] >= WITHIN_MS)) && least="${counts[i]}"
    done

    # The next start offers the copy; Yes shows it, and Save writes it.
    launch "$APP" "$EFFECT"
    QUESTION="$(wait_window '^Information')" || die "kill $kill: the next start offered no copy"
    wait_focus "$QUESTION" || die "kill $kill: the offer never got the keyboard"
    xdotool key Return
    wait_gone '^Information' "$QUESTION" || die "kill $kill: Yes did not close the offer"
    offered=$((offered + 1))
    click "${SAVE_BTN[@]}"
    for _ in $(seq 100); do
        [[ -z "$(ls "$COPIES"/*.recovery 2>/dev/null)" ]] && break
        sleep 0.05
    done
    got="$(steps_in "$EFFECT")"
    if ((got < least || got > count)); then
        die "kill $kill: the recovered effect has $got steps; $least to $count were made by the kill"
    fi
    cmp -s "$EFFECT" <(expected "$got") || die "kill $kill: Save of the recovered effect wrote other bytes than Save of $got steps"
    # A whole second of copies would have been lost otherwise.
    [[ -z "$(ls "$COPIES"/*.recovery 2>/dev/null)" ]] || die "kill $kill: the copy stayed after Save"
    # Nothing of the killed editor stays: only the running editor's lock.
    left="$(ls -A "$COPIES" | grep -vx 'effect-[a-z0-9]*\.lock')"
    [[ -z "$left" && "$(ls "$COPIES" | grep -c '\.lock$')" -eq 1 ]] ||
        die "kill $kill: the state folder holds more than the running editor's lock: $(ls -A "$COPIES" | tr '\n' ' ')"
    count="$got"
done
kill_app
echo "ok [$KILLS kills while editing: each next start offered the copy ($offered), Save wrote what Save would have]"

if ((FAILED)); then
    exit 1
fi
echo "all recovery checks passed"
