#!/usr/bin/env bash
# Configures and builds the programs alone with the flags of dpkg-buildflags
# and makes the Debian package; prints the path of the .deb on its last line.
#   build_package.sh SOURCE BUILD [JOBS]
set -euo pipefail
SOURCE="${1:?usage: build_package.sh SOURCE BUILD [JOBS]}"
BUILD="${2:?usage: build_package.sh SOURCE BUILD [JOBS]}"
JOBS="${3:-}"
cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBREVANTO_DEBIAN_FLAGS=ON -DBREVANTO_BUILD_TESTS=OFF -DBREVANTO_BUILD_BENCH=OFF >&2
# Without JOBS the build tool chooses (or CMAKE_BUILD_PARALLEL_LEVEL).
cmake --build "$BUILD" ${JOBS:+--parallel "$JOBS"} >&2
rm -f "$BUILD"/brevanto_*.deb
(cd "$BUILD" && cpack -G DEB >&2)
ls "$BUILD"/brevanto_*.deb
