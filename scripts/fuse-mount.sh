#!/usr/bin/env bash
# Mounts a fresh file system of the given kind through FUSE at a folder, for tests on the
# file systems users sync to, and takes it away again:
#   fuse-mount.sh exfat <folder>    a 64 MiB exFAT stick: an image beside the folder on a loop
#                                   device, mounted by exfat-fuse
#   fuse-mount.sh unmount <folder>  unmounts it and frees its loop device and image
# Exit status 0 done, 77 this machine cannot mount that kind (tools, /dev/fuse or loop devices
# missing), 1 anything else.
set -euo pipefail

kind=${1:?kind}
folder=${2:?folder}
image="$folder.img"

unmount() {
    local device
    device=$(findmnt -n -o SOURCE --target "$folder" 2>/dev/null || true)
    umount "$folder" 2>/dev/null || umount -l "$folder" 2>/dev/null || true
    case "$device" in /dev/loop*) losetup -d "$device" 2>/dev/null || true ;; esac
    rm -f "$image"
}

case "$kind" in
exfat)
    [ -e /dev/fuse ] && [ -x /usr/sbin/mkfs.exfat ] && [ -x /usr/sbin/mount.exfat-fuse ] || exit 77
    rm -f "$image"
    truncate -s 64M "$image"
    /usr/sbin/mkfs.exfat "$image" >/dev/null
    device=$(losetup -f --show "$image" 2>/dev/null) || { rm -f "$image"; exit 77; }
    mkdir -p "$folder"
    if ! /usr/sbin/mount.exfat-fuse "$device" "$folder" >/dev/null 2>&1; then
        losetup -d "$device"
        rm -f "$image"
        exit 77
    fi
    ;;
unmount)
    unmount
    ;;
*)
    echo "fuse-mount: unknown kind $kind" >&2
    exit 1
    ;;
esac
