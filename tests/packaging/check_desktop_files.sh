#!/usr/bin/env bash
# Checks the files that make the editor at home on a Linux desktop, with the
# tools desktops themselves use:
#   check_desktop_files.sh mime|desktop PACKAGING_FOLDER
#   mime:    the MIME type's XML is well-formed and builds into a MIME database
#            in which a .brev file is an effect file, opened by the editor;
#   desktop: the desktop entry validates without errors, warnings or hints.
set -uo pipefail

WHAT="${1:?usage: check_desktop_files.sh mime|desktop PACKAGING_FOLDER}"
PACKAGING="${2:?usage: check_desktop_files.sh mime|desktop PACKAGING_FOLDER}"
MIME_XML="$PACKAGING/brevanto-mime.xml"
DESKTOP="$PACKAGING/brevanto.desktop"
TYPE="application/x-brevanto-effect"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need() {
    for tool in "$@"; do
        # A missing tool is a failure, never a skip: scripts/deps installs them all.
        command -v "$tool" >/dev/null || fail "'$tool' is not installed (see scripts/deps)"
    done
}

check_mime() {
    need xmllint update-mime-database update-desktop-database xdg-mime gio
    xmllint --noout "$MIME_XML" || fail "$MIME_XML is not well-formed XML"

    WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/brevanto-mime.XXXXXX")"
    trap 'rm -rf "$WORK_DIR"' EXIT
    local work="$WORK_DIR"
    # A data folder of our own holding the system's base types and ours, and
    # nothing of the user's or the machine's other programs.
    mkdir -p "$work/share/mime/packages" "$work/share/applications" "$work/home"
    cp /usr/share/mime/packages/freedesktop.org.xml "$work/share/mime/packages/"
    cp "$MIME_XML" "$work/share/mime/packages/"
    cp "$DESKTOP" "$work/share/applications/"
    export XDG_DATA_DIRS="$work/share" XDG_DATA_HOME="$work/home/data"
    export XDG_CONFIG_HOME="$work/home/config" XDG_CONFIG_DIRS="$work/home/config-dirs"
    export HOME="$work/home"
    # xdg-mime asks the desktop's own tools; GNOME's is gio.
    export XDG_CURRENT_DESKTOP=GNOME
    unset DISPLAY WAYLAND_DISPLAY
    local out
    out="$(update-mime-database "$work/share/mime" 2>&1)" ||
        fail "update-mime-database refused the types: $out"
    # It warns on what it does not understand, but still succeeds.
    [[ -z "$out" ]] || fail "update-mime-database complained: $out"
    grep -qx "$TYPE" "$work/share/mime/types" || fail "$TYPE is not in the built database"
    update-desktop-database "$work/share/applications" ||
        fail "update-desktop-database failed on the desktop entry"

    # A saved effect, a hand-made one that is not even a valid effect, and one
    # named in capitals: the name decides.
    printf '#3,Sunset,2,#\r\n$,1200,255,SMOOTH,214,SMOOTH,120,SMOOTH,0,SMOOTH,0,SMOOTH,65,20,748$' \
        >"$work/sunset.brev"
    printf 'not an effect\n' >"$work/notes.brev"
    printf '#1,A,0,#' >"$work/LOUD.BREV"
    local file type
    for file in "$work/sunset.brev" "$work/notes.brev" "$work/LOUD.BREV"; do
        type="$(xdg-mime query filetype "$file" 2>&1)"
        [[ "$type" == "$TYPE" ]] || fail "xdg-mime calls $(basename "$file") '$type', not $TYPE"
    done
    printf 'plain words\n' >"$work/notes.txt"
    type="$(xdg-mime query filetype "$work/notes.txt" 2>&1)"
    [[ "$type" == "text/plain" ]] || fail "xdg-mime calls notes.txt '$type', not text/plain"
    local app
    app="$(xdg-mime query default "$TYPE" 2>&1)"
    [[ "$app" == "brevanto.desktop" ]] || fail "effect files open with '$app', not brevanto.desktop"
    echo "ok: .brev files are $TYPE and open in brevanto.desktop"
}

check_desktop() {
    need desktop-file-validate
    local out
    out="$(desktop-file-validate "$DESKTOP" 2>&1)"
    local status=$?
    # Errors fail with a status; warnings and hints only print.
    ((status == 0)) && [[ -z "$out" ]] || fail "desktop-file-validate: $out"
    grep -qx 'Exec=brevanto %f' "$DESKTOP" || fail "the entry does not hand the file to the editor"
    grep -qx "MimeType=$TYPE;" "$DESKTOP" || fail "the entry does not name $TYPE"
    echo "ok: $DESKTOP validates without remarks"
}

case "$WHAT" in
mime) check_mime ;;
desktop) check_desktop ;;
*) fail "unknown check '$WHAT'" ;;
esac
