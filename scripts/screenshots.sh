#!/usr/bin/env bash
# Builds the program and writes a picture of each window, built on fixtures under a virtual
# X server (xvfb, installed when missing), to docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh xvfb xauth >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tandrel_screenshots >&2
mkdir -p docs/screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    ./build/tools/screenshots/tandrel_screenshots docs/screenshots
ls docs/screenshots
