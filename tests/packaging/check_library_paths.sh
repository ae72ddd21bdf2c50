#!/usr/bin/env bash
# The programs as built must not look for shared libraries anywhere a run's
# current folder decides: every RPATH or RUNPATH entry is an absolute folder or
# starts at $ORIGIN. (The loader reads an empty entry, or a relative one, against
# the current folder, where anybody's file could stand.)
#   check_library_paths.sh ELF...
set -uo pipefail
(($#)) || { echo "usage: check_library_paths.sh ELF..." >&2; exit 2; }
command -v readelf >/dev/null || { echo "FAIL: 'readelf' is not installed (see scripts/deps)" >&2; exit 1; }

failed=0
for file in "$@"; do
    dynamic="$(readelf -d "$file" 2>&1)" || { echo "FAIL: readelf cannot read $file: $dynamic" >&2; exit 1; }
    while read -r kind paths; do
        # A trailing or doubled colon is an empty entry too: split keeping them.
        IFS=: read -r -a entries <<<"$paths:"
        ((${#entries[@]})) || entries=("")
        for entry in "${entries[@]}"; do
            if [[ "$entry" != /* && "$entry" != '$ORIGIN'* && "$entry" != '${ORIGIN}'* ]]; then
                echo "FAIL: $file: $kind [$paths] has the entry '$entry', read against the current folder" >&2
                failed=1
                break
            fi
        done
    done < <(sed -n 's/.*(\(RPATH\|RUNPATH\)).*: \[\(.*\)\]$/\1 \2/p' <<<"$dynamic")
done
((failed)) && exit 1
echo "no library search path of $# files depends on the current folder"
