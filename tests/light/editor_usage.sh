#!/usr/bin/env bash
# The editor's light options as the program takes them: a usage error is told on
# standard error in brev play's words and ends the program with status 2 before any
# window is shown (no display is needed for it), --help prints the usage.
set -uo pipefail
EDITOR_PROGRAM="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
DIR="$(mktemp -d)"
trap 'rm -rf "$DIR"' EXIT
export XDG_CONFIG_HOME="$DIR/config"
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb  # no display: a window shown would fail differently

expect_usage() {
    local message="$1"
    shift
    local err status
    err="$(timeout 10 "$EDITOR_PROGRAM" "$@" 2>&1 >/dev/null)"
    status=$?
    [[ $status -eq 2 ]] || fail "brevanto $*: status $status, not 2 ($err)"
    [[ "$err" == "brevanto: $message"$'\n'"Try 'brevanto --help'." ]] ||
        fail "brevanto $*: said '$err'"
}

expect_usage '--artnet: "1.2.3" is not a dotted quad (four numbers from 0 to 255), an IPv6 address or a host name' \
    --artnet 1.2.3
expect_usage "the fixture's 4 channels from --address 510 go past channel 512" \
    --artnet 10.0.0.5 --address 1,510
expect_usage "--universe takes an sACN universe from 1 to 63999" --sacn --universe 0
expect_usage "unknown option '--fast'" --fast
expect_usage "takes at most one FILE" a.brev b.brev
expect_usage "--no-light and the light options exclude each other" --no-light --artnet 10.0.0.5

out="$(timeout 10 "$EDITOR_PROGRAM" --help)" || fail "brevanto --help: status $?"
[[ "$out" == "Usage: brevanto [LIGHT OPTION]... [--no-light] [FILE]"* ]] ||
    fail "brevanto --help printed '$out'"
[[ ! -e "$XDG_CONFIG_HOME" ]] || fail "the editor wrote a settings folder"
echo "PASS"
