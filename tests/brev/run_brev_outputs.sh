#!/usr/bin/env bash
# Where brev's output goes: the program's own standard output, /dev/null and
# named pipes are written as they are, never replaced by a file; a replaced
# file's folder is synced after the rename (seen through strace).
set -uo pipefail
BREV="$1"
DIR="$(mktemp -d)"
chmod 755 "$DIR"
trap 'rm -rf "$DIR"' EXIT
# What the writer keeps for the user goes to a folder of the test's own.
export XDG_STATE_HOME="$DIR/state"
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

# After the rename (or the link of a new unnamed file), the folder itself is
# synced, for both writers; a replaced file's data is synced before its rename.
if ! command -v strace >/dev/null || ! strace -o /dev/null true 2>/dev/null; then
    echo "SKIP folder sync: strace cannot trace here"
else
    # The leak checker of a sanitizer build cannot run under a tracer.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    traced="trace=openat,rename,renameat,renameat2,linkat,fsync,fdatasync,write"
    cp "$DIR/sunrise.brev" "$DIR/replaced.brev"
    for run in "write $DIR/sunrise.json -o $DIR/synced.brev" "render $DIR/sunrise.brev -o $DIR/synced.png" \
        "write $DIR/sunrise.json -o $DIR/replaced.brev"; do
        target="${run##* }"
        # shellcheck disable=SC2086
        strace -f -o "$DIR/trace.txt" -e "$traced" "$BREV" $run || fail "$run under strace"
        # The new file's descriptor is written and synced, then named as the
        # target; then an open of its folder, then fsync of that descriptor.
        awk -v target="$target" -v folder="$DIR" '
            function quoted(n,   rest) { rest = $0; for (; n > 1; n--) sub(/^[^"]*"[^"]*"/, "", rest)
                match(rest, /"[^"]*"/); return substr(rest, RSTART + 1, RLENGTH - 2) }
            /openat\(/ && (/O_TMPFILE/ || /O_EXCL/) && index($0, folder) {
                fd = $NF; wrote[fd] = 0; synced[fd] = 0; if (/O_EXCL/) named[quoted(1)] = fd; next }
            match($0, /write\([0-9]+,/) { f = substr($0, RSTART + 6, RLENGTH - 7); wrote[f] = 1; synced[f] = 0 }
            match($0, /f(data)?sync\([0-9]+\) += 0/) { f = $0; sub(/^.*sync\(/, "", f); sub(/\).*/, "", f)
                synced[f] = wrote[f] }
            /linkat\(/ && / = 0$/ { f = quoted(1); sub(/.*\//, "", f); named[quoted(2)] = f
                if (quoted(2) == target) { ok = synced[f]; renamed = 1 }; next }
            /rename/ && index($0, "\"" target "\"") && / = 0$/ {
                ok = (quoted(1) in named) && synced[named[quoted(1)]]; renamed = 1; next }
            renamed && /openat\(/ && index($0, "\"" folder "\"") && /O_DIRECTORY/ { dir = $NF; next }
            renamed && dir != "" && $0 ~ ("fsync\\(" dir "\\) += 0") { done = 1 }
            END { if (!ok) print "named before its data was synced"; exit ok && done ? 0 : 1 }' "$DIR/trace.txt" ||
            fail "$run: data not synced before the rename, or no fsync of the folder after it: $(grep -E 'O_TMPFILE|O_EXCL|rename|link|sync|O_DIRECTORY' "$DIR/trace.txt")"
    done

    # A rename that fails says why, keeps the old file as it was and leaves nothing beside it.
    mkdir "$DIR/renamed" && cp "$DIR/sunrise.brev" "$DIR/renamed/effect.brev"
    printf '{"header": true, "name": "Other", "slot": "1", "repeat": "1", "rows": [["5", "1", "SMOOTH", "1", "SMOOTH", "1", "SMOOTH", "1", "SMOOTH", "1"]]}' >"$DIR/other.json"
    strace -f -o /dev/null -e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:error=EIO \
        "$BREV" write "$DIR/other.json" -o "$DIR/renamed/effect.brev" 2>"$DIR/err.txt"
    status=$?
    [[ $status -eq 1 ]] || fail "a failed rename: status $status: $(cat "$DIR/err.txt")"
    grep -q 'Input/output error' "$DIR/err.txt" || fail "a failed rename: message: $(cat "$DIR/err.txt")"
    cmp -s "$DIR/renamed/effect.brev" "$DIR/sunrise.brev" || fail "a failed rename changed the old file"
    [[ "$(ls -A "$DIR/renamed")" == "effect.brev" ]] || fail "a failed rename left: $(ls -A "$DIR/renamed")"
fi

# Kills on the atomic road leave the old file or the new one, and nothing beside it.
mkdir "$DIR/killed"
{
    printf '#1,Big,1,#'
    for i in $(seq 100000); do printf '\r\n$,100,%d,SMOOTH,0,EDGE,9,SMOOTH,0,SMOOTH,0,SMOOTH,65,0,1$' $((i % 256)); done
} >"$DIR/big.brev"
"$BREV" json "$DIR/big.brev" >"$DIR/big.json" || fail "json of a long effect"
if "$BREV" write "$DIR/big.json" -o "$DIR/killed/new.brev" 2>"$DIR/err.txt"; then
    start=$(date +%s%N)
    "$BREV" write "$DIR/big.json" -o "$DIR/killed/new.brev"
    span=$((($(date +%s%N) - start) / 1000))
    olds=0
    for kill in $(seq 20); do
        cp "$DIR/sunrise.brev" "$DIR/killed/effect.brev"
        "$BREV" write "$DIR/big.json" -o "$DIR/killed/effect.brev" &
        pid=$!
        sleep "$(awk -v span="$span" -v r="$RANDOM" 'BEGIN { printf "%.6f", span * 1.2 * r / 32768 / 1e6 }')"
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        left="$(ls -A "$DIR/killed")"
        [[ "$left" == $'effect.brev\nnew.brev' ]] || fail "kill $kill left beside the file: $left"
        if cmp -s "$DIR/killed/effect.brev" "$DIR/sunrise.brev"; then
            olds=$((olds + 1))
        else
            cmp -s "$DIR/killed/effect.brev" "$DIR/killed/new.brev" ||
                fail "kill $kill: the file is neither the old one nor the new one"
        fi
    done
    echo "atomic road: 20 kills within writes of ${span} us, $olds left the old file, the others the new one"
else
    fail "brev write of a long effect: $(cat "$DIR/err.txt")"
fi

# A link that another user planted in a sticky folder all may write to is not
# followed; one of the writer's own is.
if [[ $(id -u) -eq 0 ]] && id nobody >/dev/null 2>&1; then
    mkdir -m 1777 "$DIR/shared"
    printf 'mine\r\n' >"$DIR/mine.brev"
    ln -s "$DIR/mine.brev" "$DIR/shared/planted.brev" && chown -h nobody "$DIR/shared/planted.brev"
    "$BREV" write "$DIR/sunrise.json" -o "$DIR/shared/planted.brev" 2>"$DIR/err.txt"
    status=$?
    [[ $status -eq 1 ]] || fail "a planted link: status $status"
    grep -q 'link that another user made' "$DIR/err.txt" || fail "a planted link: message: $(cat "$DIR/err.txt")"
    [[ "$(cat "$DIR/mine.brev")" == $'mine\r' ]] || fail "a planted link's target was written"
    [[ -L "$DIR/shared/planted.brev" ]] || fail "a planted link was replaced"
    ln -s "$DIR/mine.brev" "$DIR/shared/own.brev"
    "$BREV" write "$DIR/sunrise.json" -o "$DIR/shared/own.brev" || fail "a link of the writer's own was refused"
    cmp -s "$DIR/mine.brev" "$DIR/sunrise.brev" || fail "a link of the writer's own: its target was not written"
    # The same planted link, written by its own user, is followed. That user runs
    # a copy of brev in the test's folder: the build's own may lie in a folder
    # only its owner can enter (a clone in a private temporary folder).
    printf 'mine\r\n' >"$DIR/mine.brev" && chown nobody "$DIR/mine.brev"
    install -m 755 "$BREV" "$DIR/brev" || fail "cannot copy brev for another user"
    setpriv --reuid nobody --regid nogroup --clear-groups env XDG_STATE_HOME="$DIR/shared" \
        "$DIR/brev" write "$DIR/sunrise.json" -o "$DIR/shared/planted.brev" ||
        fail "the planted link's own user could not write through it"
else
    echo "SKIP planted links: needs root and a user 'nobody'"
fi
echo "brev outputs: all checks passed"
