#!/usr/bin/env bash
# Builds the Debian package as scripts/package does and judges it as Debian's
# checker does: any error or warning from lintian fails, and so does any of
# its remarks on hardening and stripping.
#   check_package.sh SOURCE BUILD
set -uo pipefail
SOURCE="${1:?usage: check_package.sh SOURCE BUILD}"
BUILD="${2:?usage: check_package.sh SOURCE BUILD}"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in lintian dpkg-buildflags dpkg-deb dpkg-architecture readelf; do
    # A missing tool is a failure, never a skip: scripts/deps installs them all.
    command -v "$tool" >/dev/null || fail "'$tool' is not installed (see scripts/deps)"
done

DEB="$("$SOURCE/tests/packaging/build_package.sh" "$SOURCE" "$BUILD" 2>"$BUILD.log" | tail -n 1)"
[[ -f "$DEB" ]] || { cat "$BUILD.log" >&2; fail "no package was made"; }

# The compiler got every flag dpkg-buildflags gives, fortification among them
# (the one hardening feature the binary cannot show when nothing needed it).
flags="$(grep -m1 -E '^ *FLAGS = ' "$BUILD/build.ninja")"
for kind in CPPFLAGS CXXFLAGS; do
    for flag in $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$kind"); do
        [[ " $flags " == *" $flag "* ]] || fail "the package was compiled without $flag: $flags"
    done
done

# lintian warns against running as root, on standard error only.
report="$(lintian -I -E --pedantic "$DEB" 2>/dev/null)"
status=$?
echo "lintian -I -E --pedantic $(basename "$DEB"):"
echo "${report:-(nothing to report)}"
((status == 0)) || fail "lintian failed (status $status)"
if grep -E '^(E|W): ' <<<"$report" >/dev/null; then
    fail "lintian reports errors or warnings"
fi
if grep -E '^I: .*(hardening-|binary-has-unneeded-section|no-manual-page)' <<<"$report" >/dev/null; then
    fail "lintian finds the binaries unhardened or not fully stripped"
fi

# What a user gets: both programs with their manual pages, the module the
# editor's light sends with, and the files that make effect files open in the editor.
contents="$(dpkg-deb -c "$DEB")"
for path in usr/bin/brevanto usr/bin/brev usr/share/man/man1/brevanto.1.gz \
    "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/brevanto/brevanto-network.so" \
    usr/share/man/man1/brev.1.gz usr/share/mime/packages/brevanto.xml \
    usr/share/applications/brevanto.desktop usr/share/doc/brevanto/copyright \
    usr/share/doc/brevanto/changelog.Debian.gz; do
    grep -q " \./$path\$" <<<"$contents" || fail "the package lacks /$path"
done
echo "ok: $(basename "$DEB") is lintian-clean"
