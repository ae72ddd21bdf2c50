# Shared by the Windows scripts: a Wine prefix of their own, in which the Windows
# programs run as on a Windows machine with the fonts the windows are laid out
# for. Sourced, not run.
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64

# Makes (once) and uses the prefix in $1. Wine's desktop process keeps the X
# display of the program that started it: scripts that show windows stop the
# server first and let their first program start it on their own display.
wine_use_prefix() {
    export WINEPREFIX="$1" WINEDEBUG=-all
    # No Mono or Gecko: nothing here needs them, and they would be downloaded.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        mkdir -p "$WINEPREFIX"
        # Made without a display, so no window or prompt can appear.
        if ! env -u DISPLAY -u WAYLAND_DISPLAY "$WINE64" wineboot --init \
            >"$WINEPREFIX.wineboot.log" 2>&1; then
            cat "$WINEPREFIX.wineboot.log" >&2
            return 1
        fi
        "$WINESERVER" -w
    fi
    # Qt's dialog font, "MS Shell Dlg", is Tahoma on Windows; without it Wine
    # falls back to a serif face.
    local font
    for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
        cp -u "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
}

# The prefix in $1 for programs without windows (or offscreen ones), with a
# server that stays up between them, so that each start is quick.
wine_start_prefix() {
    wine_use_prefix "$1"
    # (It refuses when one is running already, which is as good.)
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    # Wine's services start with the first program and outlive it, keeping its
    # output open: started here with none, so a test's output ends with the test.
    env -u DISPLAY -u WAYLAND_DISPLAY "$WINE64" wineboot </dev/null >/dev/null 2>&1
}

wine_stop() {
    if [[ -n "${WINEPREFIX:-}" ]]; then
        "$WINESERVER" -k 2>/dev/null || true
        "$WINESERVER" -w 2>/dev/null || true
    fi
    return 0
}

# The Windows form of a Linux path, as Wine's Z: drive shows it.
windows_path() {
    local path
    path="$(realpath -m "$1")"
    echo "Z:${path//\//\\}"
}
