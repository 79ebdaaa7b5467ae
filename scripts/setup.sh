#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, and any further packages named as
# arguments; does nothing when all is present.
set -euo pipefail

# Qt 6 Widgets for the windows; the svg plugins draw the program icon; exfat-fuse and
# exfatprogs make the exFAT sticks of the tests (scripts/fuse-mount.sh); desktop-file-utils,
# man-db, appstream and shared-mime-info check the files the package installs.
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev qt6-base-dev libqt6svg6 qt6-svg-dev
    fonts-dejavu-core desktop-file-utils man-db groff-base appstream shared-mime-info
    exfat-fuse exfatprogs "$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
