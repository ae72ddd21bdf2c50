#!/usr/bin/env bash
# Where brev's output goes: the program's own standard output, /dev/null and
# named pipes are written as they are, never replaced by a file; a replaced
# file's folder is synced after the rename (seen through strace).
set -uo pipefail
BREV="$1"
DIR="$(mktemp -d)"
trap 'rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '#2,Sunrise,3,#\r\n$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$\r\n$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,446$' >"$DIR/sunrise.brev"
"$BREV" json "$DIR/sunrise.brev" >"$DIR/sunrise.json" || fail "json"

# Runs a bash snippet (BREV, DIR and fail set) where /dev/stdout and /dev/null
# exist. As root, in a mount namespace of its own whose /dev is a fresh tmpfs
# holding just those (a device node made with mknod), so that a fault cannot
# replace the system's; other users cannot replace them anyway.
with_dev() {
    local setup='fail() { echo "FAIL: $*" >&2; exit 1; }; BREV="$1"; DIR="$2"'
    if [[ $EUID -ne 0 ]]; then
        bash -c "$setup; $1" _ "$BREV" "$DIR"
    else
        local dev='mount --make-rprivate / && mount -t tmpfs tmpfs /dev &&
            ln -s /proc/self/fd/1 /dev/stdout && ln -s /proc/self/fd /dev/fd &&
            mknod -m 666 /dev/null c 1 3'
        if unshare -m bash -c "$dev" 2>/dev/null; then
            unshare -m bash -c "$dev && $setup && $1" _ "$BREV" "$DIR"
        else
            echo "SKIP /dev/stdout and /dev/null: root here can make no /dev of its own"
        fi
    fi
}

# Standard output, through a pipe and into a file opened for appending; /dev/null
# stays the device it is.
with_dev '
"$BREV" write "$DIR/sunrise.json" -o /dev/stdout | cat >"$DIR/piped.brev" || fail "-o /dev/stdout | cat"
cmp -s "$DIR/piped.brev" "$DIR/sunrise.brev" || fail "-o /dev/stdout through a pipe"
printf "kept\r\n" >"$DIR/appended.brev"
"$BREV" write "$DIR/sunrise.json" -o /dev/stdout >>"$DIR/appended.brev" || fail "-o /dev/stdout >>"
cmp -s "$DIR/appended.brev" <(printf "kept\r\n"; cat "$DIR/sunrise.brev") ||
    fail "-o /dev/stdout >> did not append"
"$BREV" write "$DIR/sunrise.json" -o /dev/null || fail "write -o /dev/null"
"$BREV" render "$DIR/sunrise.brev" -o /dev/null || fail "render -o /dev/null"
[[ -c /dev/null ]] || fail "/dev/null is no longer a device"
' || exit 1

# Named pipes: brev waits for the reader, as the shell's redirections do.
mkfifo "$DIR/pipe"
cat "$DIR/pipe" >"$DIR/from-pipe.brev" &
"$BREV" write "$DIR/sunrise.json" -o "$DIR/pipe" || fail "write -o FIFO"
wait
[[ -p "$DIR/pipe" ]] || fail "write replaced the FIFO"
cmp -s "$DIR/from-pipe.brev" "$DIR/sunrise.brev" || fail "write -o FIFO bytes"
cat "$DIR/pipe" >"$DIR/from-pipe.png" &
"$BREV" render "$DIR/sunrise.brev" -o "$DIR/pipe" || fail "render -o FIFO"
wait
[[ -p "$DIR/pipe" ]] || fail "render replaced the FIFO"
[[ "$(head -c 8 "$DIR/from-pipe.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
    fail "render -o FIFO wrote no PNG"

# A folder is refused with the system's reason.
"$BREV" write "$DIR/sunrise.json" -o "$DIR" 2>"$DIR/err.txt"; [[ $? -eq 1 ]] || fail "-o FOLDER status"
grep -q 'Is a directory' "$DIR/err.txt" || fail "-o FOLDER message: $(cat "$DIR/err.txt")"

# After the rename, the folder itself is synced, for both writers.
if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
    echo "SKIP folder sync: strace cannot trace here"
else
    for run in "write $DIR/sunrise.json -o $DIR/synced.brev" "render $DIR/sunrise.brev -o $DIR/synced.png"; do
        target="${run##* }"
        # The leak checker of a sanitizer build cannot run under a tracer.
        # shellcheck disable=SC2086
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
            strace -f -o "$DIR/trace.txt" -e trace=openat,rename,renameat,renameat2,fsync "$BREV" $run ||
            fail "$run under strace"
        # The rename onto the target, then an open of its folder, then fsync of that descriptor.
        awk -v target="$target" -v folder="$DIR" '
            /rename/ && index($0, "\"" target "\"") && / = 0$/ { renamed = 1; next }
            renamed && /openat\(/ && index($0, "\"" folder "\"") && /O_DIRECTORY/ {
                fd = $NF; next }
            renamed && fd != "" && $0 ~ ("fsync\\(" fd "\\) += 0") { synced = 1 }
            END { exit synced ? 0 : 1 }' "$DIR/trace.txt" ||
            fail "$run: no fsync of the folder after the rename: $(grep -E 'rename|fsync|O_DIRECTORY' "$DIR/trace.txt")"
    done
fi
echo "brev outputs: all checks passed"
