#!/usr/bin/env bash
# Installs the Windows installer silently under Wine, starts the installed editor
# on the offscreen platform and the installed brev, then uninstalls and checks
# that nothing is left. Runs in the Wine prefix the caller set up (WINEPREFIX).
#   windows_installer.sh PATH/TO/brevanto-<version>-setup.exe
set -uo pipefail
SETUP="${1:?usage: windows_installer.sh PATH/TO/setup.exe}"
: "${WINEPREFIX:?set WINEPREFIX to a Wine prefix}"
WINE64=/usr/lib/wine/wine64
DIR="$WINEPREFIX/drive_c/Program Files/Brevanto"
MENU="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brevanto"
KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevanto'
WORK="$(mktemp -d)"
APP_PID=""
cleanup() {
    [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
wine() { env -u DISPLAY "$WINE64" "$@"; }

[[ ! -e "$DIR" ]] || fail "$DIR exists before installing"

wine "$SETUP" /S >"$WORK/setup.log" 2>&1 || fail "the silent install failed: $(cat "$WORK/setup.log")"
for file in brevanto.exe brev.exe uninstall.exe fonts/LiberationSans-Regular.ttf \
    fonts/LiberationSans-Bold.ttf fonts/LICENSE-LiberationSans.txt; do
    [[ -s "$DIR/$file" ]] || fail "the installer put no $file into $DIR"
done
[[ -s "$MENU/Brevanto.lnk" ]] || fail "no Start-menu entry in $MENU"
wine reg query "$KEY" /v UninstallString >/dev/null 2>&1 || fail "no uninstall entry $KEY"

# brev as a user runs it from the install folder.
# On a loaded machine Wine now and then starts a console program without its
# output; that start is tried again, up to three times in all.
for _ in 1 2 3; do
    version="$(wine 'C:\Program Files\Brevanto\brev.exe' --version 2>"$WORK/brev.log" | tr -d '\r')"
    [[ -n "$version" ]] && break
done
[[ "$version" =~ ^brev\ [0-9] ]] ||
    fail "the installed brev.exe says '$version' to --version: $(cat "$WORK/brev.log")"

# The editor on the offscreen platform, with no fonts but its own: it must come
# up and stay up until stopped.
mkdir -p "$WORK/no-fonts"
WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR="Z:$WORK/no-fonts" \
    "$WINE64" 'C:\Program Files\Brevanto\brevanto.exe' >"$WORK/app.log" 2>&1 &
APP_PID=$!
sleep 5
kill -0 "$APP_PID" 2>/dev/null || fail "the installed editor exited at start: $(cat "$WORK/app.log")"
kill "$APP_PID"
wait "$APP_PID" 2>/dev/null
APP_PID=""

# The uninstaller copies itself away and returns at once; the folder goes soon after.
wine "$DIR/uninstall.exe" /S >"$WORK/uninstall.log" 2>&1 || fail "the silent uninstall failed"
for _ in $(seq 100); do
    [[ -e "$DIR" ]] || break
    sleep 0.2
done
[[ ! -e "$DIR" ]] || fail "the uninstaller left $(find "$DIR" | tr '\n' ' ')"
[[ ! -e "$MENU" ]] || fail "the uninstaller left the Start-menu folder"
! wine reg query "$KEY" >/dev/null 2>&1 || fail "the uninstaller left $KEY"
echo "installer: installed, started and uninstalled"
