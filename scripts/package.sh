#!/usr/bin/env bash
# Builds the Debian package of Tandrel with CPack (a release build without tests), then
# checks it on this machine: installs it with apt-get, lists its files, finds its manual
# page, and removes it again. Needs root for the install check; the package is left in
# build-package/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh dpkg-dev file

cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DTANDREL_BUILD_TESTS=OFF \
    -DTANDREL_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-package -j "$(nproc)"
rm -f build-package/tandrel_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/tandrel_*.deb)
echo "--- Paket: $deb"
dpkg-deb --field "$deb"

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
echo "--- man -w tandrel: $(man -w tandrel)"
command -v tandrel >/dev/null
[ -x /usr/bin/tandrel-desktop ]
tandrel --version | head -2
apt-get remove -y -qq tandrel
trap - EXIT
if dpkg-query -W -f='${Status}' tandrel 2>/dev/null | grep -q "install ok installed"; then
    echo "package: tandrel is still installed after apt-get remove" >&2
    exit 1
fi
[ ! -e /usr/bin/tandrel ] && [ ! -e /usr/bin/tandrel-desktop ] && [ ! -e /usr/share/tandrel ]
echo "--- entfernt: /usr/bin/tandrel, /usr/bin/tandrel-desktop und /usr/share/tandrel sind weg"
