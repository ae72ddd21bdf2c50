#!/usr/bin/env bash
# Runs the built brev as a user would: exit statuses, which stream says what, and
# `brev json F | brev write - -o G` giving a file that reads as F does.
set -uo pipefail
BREV="$1"
DIR="$(mktemp -d)"
trap 'rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# A Windows build ends its text lines with CR LF, as Windows programs do.
lines() { tr -d '\r' <"$1"; }

printf '#2,Sunrise,3,#\r\n$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$\r\n$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,446$' >"$DIR/sunrise.brev"
printf '#2,Sun rise,3#\n$,10,-5,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,40,5,61$\n' >"$DIR/odd.brev"

"$BREV" --version | tr -d '\r' | grep -q '^brev [0-9]' || fail "--version"
"$BREV" info "$DIR/sunrise.brev" >"$DIR/info.txt" 2>"$DIR/err.txt" || fail "info status"
lines "$DIR/info.txt" | grep -qx 'playback: 300 ms' || fail "info output"
[[ ! -s "$DIR/err.txt" ]] || fail "info wrote to standard error"

"$BREV" check "$DIR/sunrise.brev" >"$DIR/out.txt" 2>"$DIR/err.txt"; [[ $? -eq 0 ]] || fail "check clean"
"$BREV" check "$DIR/sunrise.brev" "$DIR/odd.brev" >"$DIR/out.txt" 2>"$DIR/err.txt"
[[ $? -eq 1 ]] || fail "check findings status"
lines "$DIR/err.txt" | grep -q "^$DIR/odd.brev:1: " || fail "check findings on standard error"
[[ ! -s "$DIR/out.txt" ]] || fail "check wrote to standard output"
"$BREV" check "$DIR/none.brev" "$DIR/odd.brev" 2>"$DIR/err.txt"; [[ $? -eq 2 ]] || fail "check unreadable"

"$BREV" json "$DIR/sunrise.brev" | "$BREV" write - -o "$DIR/again.brev" || fail "json | write"
cmp -s "$DIR/sunrise.brev" "$DIR/again.brev" || fail "json | write bytes"

"$BREV" render "$DIR/sunrise.brev" -o "$DIR/sunrise.png" || fail "render"
[[ "$(head -c 8 "$DIR/sunrise.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
    fail "render wrote no PNG"

"$BREV" 2>/dev/null; [[ $? -eq 2 ]] || fail "no arguments"
"$BREV" frob 2>/dev/null; [[ $? -eq 2 ]] || fail "unknown command"
"$BREV" render "$DIR/sunrise.brev" 2>/dev/null; [[ $? -eq 2 ]] || fail "render without -o"
echo "brev program: all checks passed"
