# Shared by the scripts: installs missing Debian packages, then configures and
# builds in build/ (everything, or only the programs). Sourced, not run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"

install_missing_packages() {
    local missing=()
    local pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done <"$ROOT/scripts/deps"
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [[ $(id -u) -ne 0 ]] && sudo="sudo"
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

configure() {
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

configure_and_build() {
    configure "$@"
    cmake --build "$BUILD" --parallel
}

# The editor and brev only, without the tests and benchmarks, in the same
# folder and configuration as configure_and_build: a later full build reuses
# what this one compiled.
configure_and_build_programs() {
    configure "$@"
    cmake --build "$BUILD" --parallel --target brevanto brev
}
