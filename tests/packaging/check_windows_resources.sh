#!/usr/bin/env bash
# The resources of the Windows executables, as a resource tool lists them
# (wrestool, from icoutils): the program's icon in several sizes, version
# information naming the program and its version, and an application manifest
# with common controls 6, per-monitor DPI awareness and the supported Windows
# versions, and with the system's ANSI code page left alone.
#   check_windows_resources.sh PROGRAM.exe...
set -uo pipefail
(($#)) || { echo "usage: check_windows_resources.sh PROGRAM.exe..." >&2; exit 2; }
command -v wrestool >/dev/null || { echo "FAIL: 'wrestool' is not installed (see scripts/deps)" >&2; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for exe in "$@"; do
    name="$(basename "$exe" .exe)"
    listing="$(wrestool -l "$exe")" || fail "wrestool cannot read $exe"
    grep -q -- '--type=14 .*\[type=group_icon' <<<"$listing" || fail "$name.exe has no icon"
    grep -q -- '--type=16 .*\[type=version' <<<"$listing" || fail "$name.exe has no version information"
    grep -q -- '--type=24 --name=1 ' <<<"$listing" || fail "$name.exe has no application manifest"
    # The icon's sizes, as the group names them.
    wrestool -x -t 14 "$exe" >"$WORK/$name.ico" 2>/dev/null
    sizes="$(icotool -l "$WORK/$name.ico" 2>/dev/null | sed -nE 's/.*--width=([0-9]+).*/\1/p' | sort -n | tr '\n' ' ')"
    for size in 16 32 48 256; do
        [[ " $sizes" == *" $size "* ]] || fail "$name.exe's icon has no ${size}x$size image (it has: $sizes)"
    done
    # Version strings are UTF-16 in the resource.
    wrestool -x --raw -t 16 "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -d '\0' >"$WORK/$name.version"
    for text in ProductName Brevanto FileVersion "$name.exe" \
        "$(sed -nE 's/^project\(Brevanto VERSION ([0-9.]+).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")"; do
        grep -qa -- "$text" "$WORK/$name.version" || fail "$name.exe's version information has no '$text'"
    done
    wrestool -x --raw -t 24 -n 1 "$exe" >"$WORK/$name.manifest"
    xmllint --noout "$WORK/$name.manifest" || fail "$name.exe's manifest is not well-formed XML"
    for text in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
        '<dpiAwareness[^>]*>PerMonitorV2' '<dpiAware[^>]*>true/pm' \
        'requestedExecutionLevel level="asInvoker"'; do
        grep -q -- "$text" "$WORK/$name.manifest" || fail "$name.exe's manifest has no $text"
    done
    # The versions of Windows it was made for: 10 and 11, 8.1, 8 and 7.
    for os in 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a 1f676c76-80e1-4239-95bb-83d0f6d0da78 \
        4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 35138b9a-5d96-4fbd-8e2d-a2440225f93a; do
        grep -q -- "<supportedOS Id=\"{$os}\"" "$WORK/$name.manifest" ||
            fail "$name.exe's manifest names no supported Windows {$os}"
    done
    ! grep -q activeCodePage "$WORK/$name.manifest" || fail "$name.exe's manifest sets the ANSI code page"
    echo "$name.exe: icon ($sizes), version information, manifest"
done
