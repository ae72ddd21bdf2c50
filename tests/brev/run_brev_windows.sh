#!/usr/bin/env bash
# brev.exe as a Windows user runs it, under Wine in the ANSI code page 1252: a
# path in letters outside that code page, wildcards that the program expands
# itself, and a console that shows what it writes in the right characters while
# a pipe gets UTF-8.
#   run_brev_windows.sh PATH/TO/run-brev.sh   (in the WINEPREFIX the caller set up)
set -uo pipefail
BREV="${1:?usage: run_brev_windows.sh PATH/TO/run-brev.sh}"
: "${WINEPREFIX:?set WINEPREFIX to a Wine prefix}"
WINE64=/usr/lib/wine/wine64
DIR="$(mktemp -d)"
trap 'rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# English (code page 1252) with UTF-8 on the Linux side, where the test reads
# what the program writes: C.UTF-8 is on every Debian machine.
export LC_ALL=C.UTF-8
acp="$("$WINE64" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null |
    tr -d '\r' | awk '$1 == "ACP" { print $3 }')"
[[ "$acp" == 1252 ]] || fail "Wine runs in the ANSI code page '$acp', not 1252"
lines() { tr -d '\r' <"$1"; }
step='$,1200,255,SMOOTH,214,SMOOTH,120,SMOOTH,0,SMOOTH,0,SMOOTH,65,20,1874$'

# A folder and a file named in Cyrillic, which code page 1252 cannot spell.
folder="$DIR/Эффекты"
mkdir -p "$folder"
printf '#3,Sunset,2,#\r\n%s\r\n%s' "$step" "$step" >"$folder/Закат.brev"
(cd "$DIR" && "$BREV" info 'Эффекты\Закат.brev') >"$DIR/info.txt" 2>"$DIR/err.txt" ||
    fail "brev info of a Cyrillic path: $(cat "$DIR/err.txt")"
lines "$DIR/info.txt" | grep -qx 'steps: 2' || fail "brev info of a Cyrillic path says: $(lines "$DIR/info.txt")"
# Its messages name the path as given, in UTF-8 to a pipe.
"$BREV" info "$folder/Нет.brev" >/dev/null 2>"$DIR/err.txt"
[[ $? -eq 2 ]] || fail "a missing Cyrillic file: not exit 2"
grep -q 'Cannot open file ".*Эффекты.Нет\.brev"' "$DIR/err.txt" ||
    fail "the message about a missing Cyrillic file reads: $(cat "$DIR/err.txt")"

# Wildcards: expanded by the program, sorted, only names that match.
mkdir -p "$DIR/two"
printf '#1,B,0,#\r\n$,10$' >"$DIR/two/b.brev"
printf '#1,A,0,#\r\n$,10$' >"$DIR/two/A.brev"
printf 'not an effect' >"$DIR/two/notes.txt"
(cd "$DIR/two" && "$BREV" check '*.brev') >"$DIR/check.txt" 2>"$DIR/err.txt"
status=$?
[[ $status -eq 1 ]] || fail "brev check *.brev: exit $status, want 1 (findings): $(cat "$DIR/err.txt")"
mapfile -t files < <(lines "$DIR/check.txt" | cut -d: -f1 | uniq)
[[ "${files[*]}" == "A.brev b.brev" ]] ||
    fail "brev check *.brev checked '${files[*]}', not A.brev then b.brev"
(cd "$DIR/two" && "$BREV" check '?.txt' '*.brev') >/dev/null 2>"$DIR/err.txt"
[[ $? -eq 2 ]] || fail "a pattern that matches nothing: not exit 2"
grep -qx "brev: no file matches '?.txt'" <(lines "$DIR/err.txt") ||
    fail "a pattern that matches nothing says: $(cat "$DIR/err.txt")"

# A console (Wine makes one of a terminal): the same message in its characters,
# where UTF-8 bytes written as they are would come out in code page 437.
script -qec "cd '$folder' && '$BREV' info 'Нет.brev'" /dev/null >"$DIR/console.txt" 2>&1
sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$DIR/console.txt" >"$DIR/console-text.txt"
grep -q 'Cannot open file "Нет\.brev"' "$DIR/console-text.txt" ||
    fail "the console shows: $(cat "$DIR/console-text.txt")"
echo "brev.exe: a Cyrillic path under code page 1252, wildcards, console output"
