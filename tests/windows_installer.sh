#!/usr/bin/env bash
# Installs the Windows installer silently under Wine, in a fresh Wine prefix (a
# new machine with a new user profile), and tries the installed programs as a
# Windows user would: brev from the program folder and by its name on the PATH,
# the editor offscreen with no fonts but its own, a double-clicked .brev file
# (`start FILE.brev`) and the Start-menu entry in a real window on Xvfb, whose
# first Save dialog opens in the user's Documents folder. Then uninstalls and
# checks that no file, folder, registry key or PATH entry it made is left. The
# portable zip, when given, first: unzipped into a folder named in Cyrillic, it
# holds what the installer installs and its programs run from there alone.
#   windows_installer.sh PATH/TO/brevanto-<version>-setup.exe [PATH/TO/brevanto-<version>-windows-x64.zip]
set -uo pipefail
SETUP="${1:?usage: windows_installer.sh PATH/TO/setup.exe [PATH/TO/portable.zip]}"
ZIP="${2:-}"
source "$(dirname "$0")/../scripts/wine-env.sh"
for tool in Xvfb openbox xdotool xprop import convert tesseract unzip; do
    command -v "$tool" >/dev/null || { echo "FAIL: '$tool' is not installed (see scripts/deps)" >&2; exit 1; }
done
WORK="$(mktemp -d "${TMPDIR:-/tmp}/brevanto-installer.XXXXXX")"
APP_PID=""
XVFB_PID=""
WM_PID=""
FAILED=1
cleanup() {
    [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null
    wine_stop
    [[ -n "$WM_PID" ]] && kill "$WM_PID" 2>/dev/null
    [[ -n "$XVFB_PID" ]] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    if ((FAILED)); then
        echo "Kept $WORK (last screen: $WORK/screen.png)" >&2
    else
        rm -rf "$WORK"
    fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    if [[ -n "$XVFB_PID" ]]; then
        kill -0 "$XVFB_PID" 2>/dev/null || echo "(Xvfb had exited: $(tail -3 "$WORK/xvfb.log"))" >&2
        import -window root "$WORK/screen.png" 2>/dev/null
    fi
    exit 1
}

# A profile of its own: Wine links the user's Documents to $HOME.
export HOME="$WORK/home"
mkdir -p "$HOME"
unset WINEPATH
wine_use_prefix "$WORK/prefix" || fail "no Wine prefix"
wine() { env -u DISPLAY "$WINE64" "$@"; }
# (reg prints its "Unable to find" to standard output: only its status tells.)
reg_exists() { wine reg query "$1" >/dev/null 2>&1; }
reg_value() { # KEY VALUE ("" for the default value): its data, or nothing
    local args=(/v "$2")
    [[ -z "$2" ]] && args=(/ve)
    wine reg query "$1" "${args[@]}" 2>/dev/null | tr -d '\r' |
        sed -nE 's/^ +[^ ]* +REG_(EXPAND_)?SZ +//p' | head -1
}
# uninstall_silently FOLDER KEY WHAT: runs FOLDER's uninstaller silently. It
# copies itself away and returns at once, the copy going on; its registry
# entries (KEY) go last.
uninstall_silently() {
    wine "$1/uninstall.exe" /S >"$WORK/uninstall.log" 2>&1 || fail "$3 failed"
    for _ in $(seq 150); do
        [[ ! -e "$1" ]] && ! reg_exists "$2" && break
        sleep 0.2
    done
    timeout 120 "$WINESERVER" -w || fail "the uninstaller did not end within 2 minutes"
}
USER_NAME="$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public -printf '%f\n' | head -1)"
DIR="$WINEPREFIX/drive_c/Program Files/Brevanto"
WIN_DIR='C:\Program Files\Brevanto'
MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brevanto"
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevanto'
CLASSES='HKLM\Software\Classes'
DOCUMENTS="$(realpath "$WINEPREFIX/drive_c/users/$USER_NAME/Documents")"

# What the machine holds before, to compare with after the uninstall. Left out:
# Windows' own folder, the temporary folders (where the uninstaller runs a copy
# of itself, which Windows removes) and the dialog state every Qt program keeps
# under QtProject for the user who ran it, shared by all Qt programs; the
# user's Software\Classes key, which every Windows profile has (a fresh Wine
# profile gets it with the first file type registered there); and the editor's
# own state folder (recovery copies and the locks of editors this test killed),
# the user's work, which an uninstall leaves as it leaves the user's documents.
snapshot() {
    find "$WINEPREFIX/drive_c" -path "$WINEPREFIX/drive_c/windows" -prune -o \
        -path "$WINEPREFIX/drive_c/users/*/Temp" -prune -o \
        -path "$WINEPREFIX/drive_c/users/*/AppData/Local/Brevanto" -prune -o -print | sort
    for hive in HKLM HKCU; do
        wine reg query "$hive\\Software" 2>/dev/null | tr -d '\r' | grep -vE '\\Software\\(QtProject|Classes)$' |
            sed "s/^/$hive: /"
    done
    wine reg query "$CLASSES\\.brev" 2>/dev/null
    wine reg query "$CLASSES\\Brevanto.Effect" 2>/dev/null
    wine reg query 'HKCU\Software\Classes\.brev' 2>/dev/null
    find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Programs*' -print
}
[[ ! -e "$DIR" ]] || fail "$DIR exists before installing"

# Console programs started by Wine on a loaded machine now and then come up
# without their output: such a start is tried again, up to three times in all.
brev_version() { # BREV.EXE [wine cmd /c]: what --version printed
    local version _
    for _ in 1 2 3; do
        version="$(wine "$@" --version 2>"$WORK/brev.log" | tr -d '\r')"
        [[ -n "$version" ]] && break
    done
    echo "$version"
}
# The editor on the offscreen platform, with no fonts but its own: it must come
# up and stay up until stopped.
editor_stays_up() { # BREVANTO.EXE WHAT
    mkdir -p "$WORK/no-fonts"
    WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR="Z:$WORK/no-fonts" \
        "$WINE64" "$1" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    sleep 5
    kill -0 "$APP_PID" 2>/dev/null || fail "$2 exited at start: $(cat "$WORK/app.log")"
    kill "$APP_PID"
    wait "$APP_PID" 2>/dev/null
    APP_PID=""
    wine_stop
}

# ---- the portable zip: unzipped anywhere, it runs from its own folder ----
if [[ -n "$ZIP" ]]; then
    PORTABLE="$WORK/Мои программы"
    mkdir -p "$PORTABLE"
    unzip -q "$ZIP" -d "$PORTABLE" || fail "cannot unzip $ZIP"
    [[ -s "$PORTABLE/Brevanto/brevanto.exe" ]] || fail "the zip holds no Brevanto\\brevanto.exe"
    version="$(brev_version "$(windows_path "$PORTABLE/Brevanto/brev.exe")")"
    [[ "$version" =~ ^brev\ [0-9] ]] ||
        fail "the unzipped brev.exe says '$version' to --version: $(cat "$WORK/brev.log")"
    editor_stays_up "$(windows_path "$PORTABLE/Brevanto/brevanto.exe")" "the unzipped editor"
    # Nothing was written beside them.
    unzip -Z1 "$ZIP" | grep -v '/$' | sed 's|^Brevanto/||' | sort >"$WORK/zip-files.txt"
    (cd "$PORTABLE/Brevanto" && find . -type f | sed 's|^\./||' | sort) |
        diff "$WORK/zip-files.txt" - >"$WORK/written.txt" ||
        fail "the unzipped programs wrote into their folder: $(cat "$WORK/written.txt")"
fi
# A user PATH of the user's own, which must come back as it was.
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\Tools;%USERPROFILE%\bin' /f >/dev/null 2>&1 ||
    fail "cannot set the user's PATH"
PATH_BEFORE="$(reg_value 'HKCU\Environment' Path)"
[[ "$PATH_BEFORE" == 'C:\Tools;%USERPROFILE%\bin' ]] || fail "the user's PATH reads '$PATH_BEFORE'"
snapshot >"$WORK/before.txt"

# ---- the silent install, with the PATH entry ----
wine "$SETUP" /S /ADDTOPATH >"$WORK/setup.log" 2>&1 || fail "the silent install failed: $(cat "$WORK/setup.log")"
for file in brevanto.exe brev.exe uninstall.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
    Qt6Network.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll \
    fonts/LiberationSans-Regular.ttf fonts/LiberationSans-Bold.ttf fonts/LICENSE-LiberationSans.txt \
    licenses/Qt-LGPL-3.0-only.txt licenses/Qt-GPL-3.0-only.txt licenses/Qt.txt; do
    [[ -s "$DIR/$file" ]] || fail "the installer put no $file into $DIR"
done
[[ -s "$MENU/Brevanto.lnk" ]] || fail "no Start-menu entry in $MENU"
[[ -n "$(reg_value "$KEY" UninstallString)" ]] || fail "no uninstall entry $KEY"
find "$DIR" -type f | sort >"$WORK/installed.txt"
# The zip carries the same programs, DLLs, plugins, fonts and licences.
if [[ -n "$ZIP" ]]; then
    (cd "$DIR" && find . -type f ! -name uninstall.exe | sed 's|^\./||' | sort) |
        diff - "$WORK/zip-files.txt" >"$WORK/zip-diff.txt" ||
        fail "the zip and the installer differ (< installed, > zip): $(cat "$WORK/zip-diff.txt")"
fi

# The file type: .brev is a Brevanto effect, opened by the editor, with its icon.
[[ "$(reg_value "$CLASSES\\.brev" "")" == Brevanto.Effect ]] ||
    fail ".brev is registered as '$(reg_value "$CLASSES\\.brev" "")', not Brevanto.Effect"
[[ "$(reg_value "$CLASSES\\Brevanto.Effect" "")" == "Brevanto effect" ]] || fail "Brevanto.Effect has no type name"
want="\"$WIN_DIR\\brevanto.exe\" \"%1\""
got="$(reg_value "$CLASSES\\Brevanto.Effect\\shell\\open\\command" "")"
[[ "$got" == "$want" ]] || fail "the open command of .brev files is '$got', not '$want'"
got="$(reg_value "$CLASSES\\Brevanto.Effect\\DefaultIcon" "")"
[[ "$got" == "\"$WIN_DIR\\brevanto.exe\",0" ]] || fail "the icon of .brev files is '$got'"

# The PATH: the program folder added once to the user's own PATH.
PATH_AFTER="$(reg_value 'HKCU\Environment' Path)"
[[ "$PATH_AFTER" == "$PATH_BEFORE;$WIN_DIR" ]] ||
    fail "the user's PATH is '$PATH_AFTER', not '$PATH_BEFORE;$WIN_DIR'"

# brev from the install folder, finding Qt's DLLs beside itself only.
version="$(brev_version "$WIN_DIR\\brev.exe")"
[[ "$version" =~ ^brev\ [0-9] ]] ||
    fail "the installed brev.exe says '$version' to --version: $(cat "$WORK/brev.log")"
# By its name in a new command prompt, which takes the PATH from the registry.
wine_stop
version="$(brev_version cmd /c brev)"
[[ "$version" =~ ^brev\ [0-9] ]] || fail "'brev --version' in a command prompt says '$version': $(cat "$WORK/brev.log")"
editor_stays_up "$WIN_DIR\\brevanto.exe" "the installed editor"

# ---- a real window: Xvfb with a frameless openbox, as the end-to-end scenarios use ----
source "$(dirname "$0")/lib.sh"
die() { fail "$@"; }
start_xvfb "$WORK"
start_openbox "$WORK" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <applications><application class="*"><decor>no</decor></application></applications>
</openbox_config>
XML

shot() { import -window root "$WORK/screen.png"; }
pixel() {
    convert "$WORK/screen.png" -format \
        "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:
}
wait_pixel() {
    local _
    for _ in $(seq 100); do
        shot
        LAST_SEEN="$(pixel "$1" "$2")"
        [[ "$LAST_SEEN" == "$3" ]] && return 0
        sleep 0.1
    done
    return 1
}
wait_window() { # NAME-PATTERN: the first visible window so named
    local _ id
    for _ in $(seq 600); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)"
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
# The editor's window moved to 0,0, where the positions below hold.
main_window() {
    MAIN="$(wait_window '^Brevanto$')" || fail "no window titled Brevanto appeared ($1)"
    xdotool windowmove "$MAIN" 0 0
    sleep 0.5
}
close_editor() {
    wine_stop
}
TABLE_ROW0=(8 436)
NAME_FIELD=(205 83)
FILE_FIELD=(345 109)
SAVE_BTN=(510 45)
ADD_BTN=(299 352)
YELLOW="255 255 0"

# A double click on an effect file: Windows' start runs its open command.
mkdir -p "$WORK/effects"
printf '%s\r\n%s\r\n' '#3,Sunset,2,#' \
    '$,1200,255,SMOOTH,214,SMOOTH,120,SMOOTH,0,SMOOTH,0,SMOOTH,65,20,1874$' >"$WORK/effects/sunset.brev"
"$WINE64" start "$(windows_path "$WORK/effects/sunset.brev")" >"$WORK/start.log" 2>&1 ||
    fail "start sunset.brev failed: $(cat "$WORK/start.log")"
main_window "start sunset.brev"
wait_pixel "${TABLE_ROW0[@]}" "$YELLOW" ||
    fail "start sunset.brev opened the editor without the file's first step selected ($LAST_SEEN)"
# The effect's name from the file, in the name field, read from the screen.
convert "$WORK/screen.png" -crop 128x20+145+75 +repage -colorspace Gray -resize 400% \
    -bordercolor white -border 24 "$WORK/name.png"
name="$(tesseract "$WORK/name.png" stdout --psm 7 2>/dev/null | tr -d '[:space:]')"
[[ "$name" == Sunset ]] || fail "start sunset.brev shows the effect name '$name', not Sunset"
close_editor

# The Start-menu entry, which starts the editor in the user's profile. Its first
# Save dialog, for a name typed without a folder, opens in Documents: Enter
# saves the file there.
"$WINE64" start "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Brevanto\\Brevanto.lnk" \
    >"$WORK/start.log" 2>&1 || fail "the Start-menu entry did not start: $(cat "$WORK/start.log")"
main_window "the Start-menu entry"
# Wine keeps a program's Linux working folder with its Windows one.
app="$(pgrep -f 'Brevanto.brevanto\.exe' | head -1)"
[[ -n "$app" && "$(readlink "/proc/$app/cwd")" == "$(realpath "$WINEPREFIX/drive_c/users/$USER_NAME")" ]] ||
    fail "the Start-menu entry started the editor in '$(readlink "/proc/$app/cwd")', not the user's profile"
# What it loaded, as Wine maps it: Qt's DLLs, the Windows platform and the native
# style from its own folder, and no Windows library from anywhere but there and
# Wine's own.
maps="$(sed -E 's/^([^ ]+ +){5}//' "/proc/$app/maps" | sort -u)"
real_dir="$(realpath "$DIR")"
for file in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
    grep -qxF "$real_dir/$file" <<<"$maps" || fail "the editor did not load $file from $WIN_DIR"
done
foreign="$(grep -iE '\.(dll|exe)$' <<<"$maps" | grep -vF "$real_dir/" | grep -v '^/usr/lib/' |
    grep -vF "$(realpath "$WINEPREFIX/drive_c/windows")/")"
[[ -z "$foreign" ]] || fail "the editor loaded Windows libraries from outside its folder: $foreign"
xdotool mousemove --sync "${NAME_FIELD[@]}" click 1
xdotool type --delay 15 "First"
xdotool key Return
xdotool mousemove --sync "${ADD_BTN[@]}" click 1
wait_pixel "${TABLE_ROW0[@]}" "$YELLOW" || fail "ADD showed no selected first row ($LAST_SEEN)"
xdotool mousemove --sync "${FILE_FIELD[@]}" click 1
xdotool type --delay 15 "first-effect.brev"
xdotool key Return
xdotool mousemove --sync "${SAVE_BTN[@]}" click 1
dialog="$(wait_window '^Save As')" || fail "Save showed no dialog"
sleep 1
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool key Return
for _ in $(seq 100); do
    [[ -s "$DOCUMENTS/first-effect.brev" ]] && break
    sleep 0.1
done
shot
[[ -s "$DOCUMENTS/first-effect.brev" ]] ||
    fail "the first Save dialog did not save into Documents ($DOCUMENTS): $(find "$WORK/prefix/drive_c/users" "$DIR" -name 'first-effect*')"
close_editor
# Nothing was written into the program folder.
find "$DIR" -type f | sort | diff "$WORK/installed.txt" - >"$WORK/written.txt" ||
    fail "the programs wrote into their folder: $(cat "$WORK/written.txt")"
rm -f "$DOCUMENTS/first-effect.brev"
rm -rf "$WORK/effects"

# ---- the uninstall ----
uninstall_silently "$DIR" "$KEY" "the silent uninstall"
[[ ! -e "$DIR" ]] || fail "the uninstaller left $(find "$DIR" | tr '\n' ' ')"
[[ ! -e "$MENU" ]] || fail "the uninstaller left the Start-menu folder"
! reg_exists "$KEY" || fail "the uninstaller left $KEY"
! reg_exists "$CLASSES\\Brevanto.Effect" || fail "the uninstaller left Brevanto.Effect"
! reg_exists "$CLASSES\\.brev" || fail "the uninstaller left .brev"
PATH_LEFT="$(reg_value 'HKCU\Environment' Path)"
[[ "$PATH_LEFT" == "$PATH_BEFORE" ]] || fail "the user's PATH was '$PATH_BEFORE' and is now '$PATH_LEFT'"
snapshot >"$WORK/after.txt"
diff "$WORK/before.txt" "$WORK/after.txt" >"$WORK/left.txt" ||
    fail "the uninstall left the machine other than it was: $(cat "$WORK/left.txt")"

# ---- for the current user alone ----
USER_DIR="$WINEPREFIX/drive_c/users/$USER_NAME/AppData/Local/Programs/Brevanto"
WIN_USER_DIR="C:\\users\\$USER_NAME\\AppData\\Local\\Programs\\Brevanto"
USER_MENU="$WINEPREFIX/drive_c/users/$USER_NAME/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Brevanto"
USER_CLASSES='HKCU\Software\Classes'
wine "$SETUP" /S /CurrentUser >"$WORK/setup.log" 2>&1 ||
    fail "the silent install for the current user failed: $(cat "$WORK/setup.log")"
[[ -s "$USER_DIR/brevanto.exe" && -s "$USER_DIR/Qt6Core.dll" ]] || fail "the install for the current user put nothing into $USER_DIR"
[[ ! -e "$DIR" ]] || fail "the install for the current user wrote into $DIR"
[[ -s "$USER_MENU/Brevanto.lnk" ]] || fail "no Start-menu entry in $USER_MENU"
[[ "$(reg_value "$USER_CLASSES\\.brev" "")" == Brevanto.Effect ]] || fail "the install for the current user did not register .brev for the user"
got="$(reg_value "$USER_CLASSES\\Brevanto.Effect\\shell\\open\\command" "")"
[[ "$got" == "\"$WIN_USER_DIR\\brevanto.exe\" \"%1\"" ]] || fail "the user's open command of .brev files is '$got'"
! reg_exists "$CLASSES\\.brev" || fail "the install for the current user registered .brev for the machine"
[[ -n "$(reg_value "HKCU\\${KEY#HKLM\\}" UninstallString)" ]] || fail "no uninstall entry for the current user"
uninstall_silently "$USER_DIR" "HKCU\\${KEY#HKLM\\}" "the silent uninstall for the current user"
[[ ! -e "$USER_DIR" ]] || fail "the uninstaller left $(find "$USER_DIR" | tr '\n' ' ')"
[[ ! -e "$USER_MENU" ]] || fail "the uninstaller left the user's Start-menu folder"
! reg_exists "$USER_CLASSES\\.brev" || fail "the uninstaller left the user's .brev"
! reg_exists "$USER_CLASSES\\Brevanto.Effect" || fail "the uninstaller left the user's Brevanto.Effect"
snapshot >"$WORK/after.txt"
diff "$WORK/before.txt" "$WORK/after.txt" >"$WORK/left.txt" ||
    fail "the uninstall for the current user left the machine other than it was: $(cat "$WORK/left.txt")"

# ---- the installer's pages, as a user goes through them ----
# The licence page shows the licences shipped, the components offer the PATH,
# and the last page ends with "Run Brevanto", which starts the editor in the
# user's profile. The pages are read from the screen.
read_page() { # the installer window's text, as read from the screen, on one line
    shot
    convert "$WORK/screen.png" -crop "${PAGE_SIZE}+0+0" +repage -colorspace Gray -resize 300% "$WORK/page.png"
    tesseract "$WORK/page.png" stdout --psm 3 2>/dev/null | tr '\n' ' ' | tr -s ' '
}
wait_page() { # TEXT...: the page that shows every TEXT
    local _ text shown
    for _ in $(seq 40); do
        PAGE_TEXT="$(read_page)"
        shown=1
        for text in "$@"; do
            grep -qiF -- "$text" <<<"$PAGE_TEXT" || shown=0
        done
        ((shown)) && return 0
        sleep 0.3
    done
    return 1
}
# Wine's desktop keeps the display of the server's first program: none, after reg.
wine_stop
"$WINE64" "$SETUP" >"$WORK/setup.log" 2>&1 &
# (Its title ends in a space.)
SETUP_WINDOW="$(wait_window '^Brevanto [0-9.]+ Setup')" || fail "the installer showed no window"
xdotool windowmove "$SETUP_WINDOW" 0 0
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$SETUP_WINDOW")"
PAGE_SIZE="${WIDTH}x$HEIGHT"
setup_key() { xdotool key --window "$SETUP_WINDOW" "$@"; }
wait_page "licences of what Brevanto ships" "licensed to Brevanto under the GNU Lesser General" ||
    fail "the installer's first page does not show its licences: '$PAGE_TEXT'"
setup_key alt+n
wait_page "install for anyone using this computer" "install just for me" ||
    fail "the installer's second page offers no choice of users: '$PAGE_TEXT'"
setup_key alt+n
wait_page "Add brev to my PATH" || fail "the installer does not offer the PATH: '$PAGE_TEXT'"
# The PATH entry below the program itself, ticked as a keyboard user does.
setup_key Down space
wait_page "run brev by its name" ||
    fail "the PATH entry shows no description: '$PAGE_TEXT'"
setup_key alt+n
wait_page "Destination Folder" "Program Files" ||
    fail "the installer shows no folder to install into: '$PAGE_TEXT'"
setup_key alt+i
# From the ticked box (whose focus frame hides its text) to Finish.
wait_page "has been installed on your computer" || fail "the installer did not finish: '$PAGE_TEXT'"
setup_key Tab
wait_page "Run Brevanto" || fail "the installer's last page does not offer \"Run Brevanto\": '$PAGE_TEXT'"
setup_key Return
main_window "Run Brevanto"
app="$(pgrep -f 'Brevanto.brevanto\.exe' | head -1)"
[[ -n "$app" && "$(readlink "/proc/$app/cwd")" == "$(realpath "$WINEPREFIX/drive_c/users/$USER_NAME")" ]] ||
    fail "\"Run Brevanto\" started the editor in '$(readlink "/proc/$app/cwd")', not the user's profile"
close_editor
[[ -s "$DIR/brevanto.exe" ]] || fail "the installer's pages installed nothing into $DIR"
PATH_AFTER="$(reg_value 'HKCU\Environment' Path)"
[[ "$PATH_AFTER" == "$PATH_BEFORE;$WIN_DIR" ]] ||
    fail "the PATH ticked on the components page is '$PATH_AFTER', not '$PATH_BEFORE;$WIN_DIR'"
uninstall_silently "$DIR" "$KEY" "the silent uninstall"
PATH_LEFT="$(reg_value 'HKCU\Environment' Path)"
[[ "$PATH_LEFT" == "$PATH_BEFORE" ]] || fail "the user's PATH was '$PATH_BEFORE' and is now '$PATH_LEFT'"
snapshot >"$WORK/after.txt"
diff "$WORK/before.txt" "$WORK/after.txt" >"$WORK/left.txt" ||
    fail "the uninstall after the installer's pages left the machine other than it was: $(cat "$WORK/left.txt")"

FAILED=0
echo "installer: installed, .brev opened by start, first Save in Documents, brev on the PATH, uninstalled;"
echo "  installed and uninstalled for the current user alone; its pages: licences, PATH, \"Run Brevanto\""
