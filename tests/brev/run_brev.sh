#!/usr/bin/env bash
# Runs the built brev as a user would: exit statuses, which stream says what,
# `brev json F | brev write - -o G` giving a file that reads as F does, and what the
# shell hands it (pipes, FIFOs, process substitution, /dev/zero) read in bounded memory.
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
lines "$DIR/out.txt" | grep -q "^$DIR/odd.brev:1: " || fail "check findings on standard output"
[[ ! -s "$DIR/err.txt" ]] || fail "check wrote findings to standard error"
"$BREV" check "$DIR/none.brev" "$DIR/odd.brev" >"$DIR/out.txt" 2>"$DIR/err.txt"
[[ $? -eq 2 ]] || fail "check unreadable"
grep -q "Cannot open file" "$DIR/err.txt" || fail "check: the unreadable file on standard error"
lines "$DIR/out.txt" | grep -q "^$DIR/odd.brev:2: " || fail "check: findings of the others on standard output"
[[ "$("$BREV" check "$DIR/odd.brev" | grep -c ':2: ')" -eq 2 ]] || fail "check | grep"

"$BREV" json "$DIR/sunrise.brev" | "$BREV" write - -o "$DIR/again.brev" || fail "json | write"
cmp -s "$DIR/sunrise.brev" "$DIR/again.brev" || fail "json | write bytes"

"$BREV" json "$DIR/sunrise.brev" | "$BREV" write - -o - >"$DIR/stdout.brev" || fail "write -o -"
cmp -s "$DIR/sunrise.brev" "$DIR/stdout.brev" || fail "write -o - bytes"
[[ ! -e ./- ]] || fail "write -o - made a file named -"

# What the shell hands brev: a pipe, process substitution and a FIFO read as the file.
"$BREV" check "$DIR/odd.brev" >"$DIR/file.txt"
sed "s|$DIR/odd.brev|-|" "$DIR/file.txt" >"$DIR/want.txt"
"$BREV" check - <"$DIR/odd.brev" >"$DIR/pipe.txt"; [[ $? -eq 1 ]] || fail "check - status"
cmp -s "$DIR/want.txt" "$DIR/pipe.txt" || fail "check - findings"

# A Windows build under Wine knows no FIFOs, /dev/fd paths or /dev/zero, and Wine
# reserves more address space than a memory limit would leave it.
if [[ -z "${BREV_UNDER_WINE:-}" ]]; then
"$BREV" info <(cat "$DIR/sunrise.brev") | grep -qx 'playback: 300 ms' || fail "info <(...)"
mkfifo "$DIR/fifo"
cat "$DIR/odd.brev" >"$DIR/fifo" &
"$BREV" json "$DIR/fifo" >"$DIR/fifo.json" || fail "json of a FIFO"
wait
cmp -s "$DIR/fifo.json" <("$BREV" json "$DIR/odd.brev") || fail "json of a FIFO: the output"

# A line without end (/dev/zero, or a FIFO fed from it) stops brev with exit 2 within a
# memory limit far below what reading it whole would take: the limit must hold, not the
# memory run out.
# AddressSanitizer reserves more address space than any such limit, so there the runs go
# without it (their memory is bounded all the same) and the test of running out is left out.
if ldd "$BREV" 2>/dev/null | grep -q libasan || nm -D "$BREV" 2>/dev/null | grep -q __asan_init; then
    limited() { "$@"; }
    echo "brev program: built with AddressSanitizer; runs without a memory limit" >&2
    SANITIZED=1
else
    limited() { (ulimit -v "${LIMIT_KB:-1000000}"; "$@"); }
    SANITIZED=0
fi
for command in info check json "render -o $DIR/zero.png"; do
    limited "$BREV" $command /dev/zero >/dev/null 2>"$DIR/err.txt"
    [[ $? -eq 2 ]] || fail "$command /dev/zero: exit status"
    grep -q "line 1 is longer than 16777216 bytes" "$DIR/err.txt" || fail "$command /dev/zero: message"
done
limited "$BREV" write /dev/zero -o "$DIR/zero.brev" 2>"$DIR/err.txt"
[[ $? -eq 2 ]] || fail "write /dev/zero: exit status"
grep -q "expected an object" "$DIR/err.txt" || fail "write /dev/zero: message"
[[ ! -e "$DIR/zero.brev" ]] || fail "write /dev/zero wrote a file"
head -c 100000000 /dev/zero >"$DIR/fifo" &
limited "$BREV" info "$DIR/fifo" 2>"$DIR/err.txt"; [[ $? -eq 2 ]] || fail "info of an endless FIFO"
wait
grep -q "line 1 is longer than" "$DIR/err.txt" || fail "info of an endless FIFO: message"

# Rows are written as they are read: a long document needs no more memory than a short
# one, and one cut off late leaves nothing, not even its hidden file.
rows() { printf '{"header": true, "name": "n", "slot": "1", "repeat": "1", "rows": [["1"]'; yes ',["1"]' | head -n "$1"; }
{ rows 2000000; printf ']}'; } | LIMIT_KB=400000 limited "$BREV" write - -o "$DIR/rows.brev" 2>"$DIR/err.txt" ||
    fail "write of many rows: $(cat "$DIR/err.txt")"
[[ "$(tr -cd '\n' <"$DIR/rows.brev" | wc -c)" -eq 2000001 ]] || fail "write of many rows: the lines"
printf old >"$DIR/rows.brev"
rows 2000000 | LIMIT_KB=400000 limited "$BREV" write - -o "$DIR/rows.brev" 2>"$DIR/err.txt"
[[ $? -eq 2 ]] || fail "write of rows cut off: exit status"
grep -q "line 2000001, column 1: .*the text is cut off" "$DIR/err.txt" || fail "write of rows cut off: message"
[[ "$(cat "$DIR/rows.brev")" == old ]] || fail "write of rows cut off changed the file"
[[ -z "$(ls -A "$DIR" | grep rows.brev.)" ]] || fail "write of rows cut off left its hidden file"
# A FIFO gets the whole file once all is read, and nothing of a document cut off late.
mkfifo "$DIR/out.fifo"
cat "$DIR/out.fifo" >"$DIR/from-fifo.brev" &
{ rows 10000; printf ']}'; } | "$BREV" write - -o "$DIR/out.fifo" || fail "write to a FIFO"
wait
{ rows 10000; printf ']}'; } | "$BREV" write - -o "$DIR/direct.brev" || fail "write of rows"
cmp -s "$DIR/from-fifo.brev" "$DIR/direct.brev" || fail "write to a FIFO: the bytes"
cat "$DIR/out.fifo" >"$DIR/from-fifo.brev" &
rows 10000 | "$BREV" write - -o "$DIR/out.fifo" 2>/dev/null; [[ $? -eq 2 ]] || fail "write cut off to a FIFO"
# Nothing was written, so the FIFO was never opened: the reader is let go by another writer.
: >"$DIR/out.fifo"
wait
[[ ! -s "$DIR/from-fifo.brev" ]] || fail "write cut off to a FIFO wrote to it"
fi

"$BREV" render "$DIR/sunrise.brev" -o - >"$DIR/stdout.png" || fail "render -o -"
[[ "$(head -c 8 "$DIR/stdout.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
    fail "render -o - wrote no PNG"

"$BREV" render "$DIR/sunrise.brev" -o "$DIR/sunrise.png" || fail "render"
[[ "$(head -c 8 "$DIR/sunrise.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
    fail "render wrote no PNG"

"$BREV" 2>/dev/null; [[ $? -eq 2 ]] || fail "no arguments"
"$BREV" frob 2>/dev/null; [[ $? -eq 2 ]] || fail "unknown command"
"$BREV" render "$DIR/sunrise.brev" 2>/dev/null; [[ $? -eq 2 ]] || fail "render without -o"
echo "brev program: all checks passed"
