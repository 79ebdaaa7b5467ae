#!/usr/bin/env bash
# Builds the program and writes a picture of each window, built on fixtures under a virtual
# X server (xvfb, installed when missing), to docs/screenshots/. The pictures show what a
# German user sees: they are taken under the locale de_DE.UTF-8, generated when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh xvfb xauth locales >&2

# Dates and times come from the C library, which falls back to its own format (12/14/26) under
# a locale the system lacks; Debian generates only the locales chosen at installation.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "screenshots: the locale de_DE.UTF-8 is missing (run as root to generate it);" \
            "dates show in the C library's own format" >&2
    else
        grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
        locale-gen >&2
    fi
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tandrel_screenshots >&2
mkdir -p docs/screenshots
LC_ALL=de_DE.UTF-8 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    ./build/tools/screenshots/tandrel_screenshots docs/screenshots
ls docs/screenshots
