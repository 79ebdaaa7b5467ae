#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, and any further packages named as
# arguments; does nothing when all is present.
set -euo pipefail

packages=(
    g++ cmake ninja-build libgtest-dev libgmock-dev
    # property tests of the decision table
    librapidcheck-dev
    # Qt 6 Widgets for the windows; the svg plugins draw the program icon
    qt6-base-dev libqt6svg6 qt6-svg-dev
    # Qt's German catalogue gives Qt's own texts in German
    qt6-translations-l10n
    # desktop-file-utils, man-db, appstream and shared-mime-info check the files the package
    # installs
    fonts-dejavu-core desktop-file-utils man-db groff-base appstream shared-mime-info
    # the real targets of the tests, mounted by scripts/mount-target.sh: FAT32 and exFAT sticks
    # through FUSE, an SMB share and an SFTP server on loopback with their FUSE clients, ext4,
    # xfs and btrfs on loop files
    exfat-fuse exfatprogs fusefat dosfstools
    samba smbnetfs openssh-server openssh-client sshfs rclone
    e2fsprogs xfsprogs btrfs-progs iproute2 procps
    # rsync is the benchmark's yardstick
    rsync
    # libSM/ICE speak XSMP to the session manager
    pkg-config libsm-dev libice-dev
    # xsm under Xvfb is the real manager of the session tests (it writes its ICE authority
    # with iceauth); xdotool and x11-utils press its buttons
    x11-session-utils x11-xserver-utils xvfb xdotool x11-utils
    # the private bus of the session tests' stand-in services
    dbus-daemon
    "$@"
)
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
