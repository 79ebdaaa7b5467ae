#!/usr/bin/env bash
# Builds the Debian package of Tandrel with CPack (a release build without tests, with
# Debian's hardening flags), checks it with lintian and its metadata with appstreamcli, then
# checks it on this machine: installs it with apt-get, lists its files, finds its manual
# pages, and removes it again. Needs root for the install check; the package is left in
# build-package/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh dpkg-dev file lintian

# The flags Debian builds its packages with: fortified functions, stack protector, full
# RELRO and immediate binding. CMake takes no CPPFLAGS, so they go with the compiler's.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_BUILD_TESTS=OFF \
    -DTANDREL_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-package -j "$(nproc)"
rm -f build-package/tandrel_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/tandrel_*.deb)
echo "--- Paket: $deb"
dpkg-deb --field "$deb"

# Any error or warning of lintian fails the package; its notes are shown.
echo "--- lintian:"
lintian --fail-on error,warning --display-info "$deb"
echo "--- appstreamcli:"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
appstreamcli validate --no-net --pedantic "$unpacked"/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
rm -rf "$unpacked"
trap - EXIT

if [ "$(id -u)" -ne 0 ]; then
    echo "package: the install check needs root; skipped" >&2
    exit 0
fi
if dpkg-query -W -f='${Status}' tandrel 2>/dev/null | grep -q "install ok installed"; then
    echo "package: tandrel is installed already; remove it before the check" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
trap 'apt-get remove -y -qq tandrel >/dev/null 2>&1 || true' EXIT
apt-get install -y -qq "./$deb"
echo "--- Installierte Dateien (dpkg -L tandrel):"
dpkg -L tandrel
for page in tandrel tandrel-desktop TandrelEdit; do echo "--- man -w $page: $(man -w "$page")"; done
command -v tandrel >/dev/null
[ -x /usr/bin/tandrel-desktop ]
grep -qx '50:application/x-tandrel-vorgang:\*.kvd' /usr/share/mime/globs2
echo "--- MIME-Typ: *.kvd ist application/x-tandrel-vorgang"
tandrel --version | head -2
apt-get remove -y -qq tandrel
trap - EXIT
if dpkg-query -W -f='${Status}' tandrel 2>/dev/null | grep -q "install ok installed"; then
    echo "package: tandrel is still installed after apt-get remove" >&2
    exit 1
fi
[ ! -e /usr/bin/tandrel ] && [ ! -e /usr/bin/tandrel-desktop ] && [ ! -e /usr/share/tandrel ]
echo "--- entfernt: /usr/bin/tandrel, /usr/bin/tandrel-desktop und /usr/share/tandrel sind weg"
