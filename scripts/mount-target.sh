#!/usr/bin/env bash
# Mounts a fresh file system of a kind users sync to at a folder, for tests on real mounts, and
# takes it away again. Everything it makes lives in "<folder>.mnt" beside the folder.
#
#   mount-target.sh KIND <folder>  mounts the folder as KIND (again, after stop or detach, with
#                                  the same content):
#     exfat             a 64 MiB exFAT stick: an image on a loop device, through exfat-fuse
#     fat32             a 64 MiB FAT32 stick: an image through fusefat
#     smb               a Samba share on loopback through the FUSE client smbnetfs
#     sshfs             a folder of an sshd on loopback through sshfs, with a key made for it
#     rclone            the same folder as an rclone SFTP remote, through rclone mount
#     rclone-cache      the same with rclone's write cache, as cloud drives are mounted
#     ext4-noatime      ext4 on a loop file, mounted noatime
#     ext4-strictatime  ext4 on a loop file, mounted strictatime
#     xfs, btrfs        those on a loop file
#   mount-target.sh stop <folder>     stops the server of a network mount, or the FUSE daemon of
#                                     a stick; the mount stays, broken
#   mount-target.sh settle <folder>   waits until the server has closed every file written there
#   mount-target.sh detach <folder>   unmounts lazily; what is open there stays usable
#   mount-target.sh unmount <folder>  unmounts it and removes all it made
#
# The servers run in a network namespace of their own, so that parallel tests never meet on a
# port, and the clients reach them there. Exit status 0 done, 77 this machine cannot mount that
# kind (tools, /dev/fuse or loop devices missing), 1 anything else.
set -euo pipefail

what=${1:?kind}
folder=$(realpath -m "${2:?folder}")
state="$folder.mnt"

need() {
    local tool
    for tool; do command -v "$tool" >/dev/null 2>&1 || [ -x "$tool" ] || exit 77; done
}

netns_name() { echo "tandrel-$(echo -n "$folder" | md5sum | cut -c1-12)"; }

in_netns() { nsenter --net="/run/netns/$(cat "$state/netns")" "$@"; }

make_netns() {
    [ -f "$state/netns" ] && [ -e "/run/netns/$(cat "$state/netns")" ] && return
    netns_name >"$state/netns"
    ip netns add "$(cat "$state/netns")" 2>/dev/null || exit 77
    ip -n "$(cat "$state/netns")" link set lo up
}

running() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

stop_pid() {
    local pidfile=$1 i
    running "$pidfile" || return 0
    kill "$(cat "$pidfile")" 2>/dev/null || true
    for i in $(seq 50); do running "$pidfile" || return 0; sleep 0.1; done
    kill -9 "$(cat "$pidfile")" 2>/dev/null || true
}

mounted() { mountpoint -q "$1" 2>/dev/null; }

# A mount whose server is gone answers nothing but errors; it is dropped before mounting anew.
drop_broken() {
    local at=$1
    if grep -q " $at " /proc/mounts && ! ls "$at" >/dev/null 2>&1; then umount -l "$at" 2>/dev/null || true; fi
}

wait_for() {
    local i
    for i in $(seq 100); do "$@" && return 0; sleep 0.1; done
    return 1
}

start_smbd() {
    need smbd smbstatus smbnetfs ip nsenter
    running "$state/smb/pid/smbd.pid" && return
    mkdir -p "$state/share" "$state/smb"/{priv,lock,state,cache,pid,log}
    cat >"$state/smb/smb.conf" <<EOF
[global]
    interfaces = lo
    bind interfaces only = yes
    private dir = $state/smb/priv
    lock directory = $state/smb/lock
    state directory = $state/smb/state
    cache directory = $state/smb/cache
    pid directory = $state/smb/pid
    ncalrpc dir = $state/smb/state/ncalrpc
    log file = $state/smb/log/%m.log
    server role = standalone server
    map to guest = Bad User
    disable netbios = yes
    load printers = no
    printing = bsd
    printcap name = /dev/null
    server min protocol = SMB2
[share]
    path = $state/share
    read only = no
    guest ok = yes
    force user = root
EOF
    in_netns smbd -s "$state/smb/smb.conf" -D
    wait_for running "$state/smb/pid/smbd.pid" || exit 1
    wait_for in_netns bash -c "exec 3<>/dev/tcp/127.0.0.1/445" 2>/dev/null || exit 1
}

mount_smb() {
    start_smbd
    local net="$state/net" client="$state/client"
    drop_broken "$folder"
    drop_broken "$net"
    mounted "$folder" && { share_answers; return; }
    mkdir -p "$net" "$client/.smb" "$folder"
    # A short reply time: a share whose server went away fails its calls instead of hanging.
    printf 'auth "guest" ""\nsmb_query_browsers false\nsmb_timeout 3000\n' >"$client/.smb/smbnetfs.conf"
    chmod 600 "$client/.smb/smbnetfs.conf"
    printf '[global]\n    client min protocol = SMB2\n' >"$client/.smb/smb.conf"
    if ! mounted "$net"; then
        HOME="$client" in_netns smbnetfs "$net" -o "config=$client/.smb/smbnetfs.conf"
        pgrep -n -f "smbnetfs $net" >"$state/client.pid" || true
    fi
    wait_for test -d "$net/127.0.0.1/share/." || exit 1
    mount --bind "$net/127.0.0.1/share" "$folder"
    share_answers
}

# Samba sets a written file's time when the file is closed at the server, which happens after
# the client's close() has returned: a time set before that is overwritten.
share_let_go() { ! smbstatus -s "$state/smb/smb.conf" -L 2>/dev/null | grep -qF "$state/share"; }

settle() {
    [ "$(cat "$state/kind" 2>/dev/null)" = smb ] || return 0
    wait_for share_let_go
}

# smbnetfs reconnects to a server started again only some seconds after its last failure.
share_answers() { wait_for ls -A "$folder/." >/dev/null 2>&1 || exit 1; }

start_sshd() {
    need /usr/sbin/sshd ssh-keygen ip nsenter
    running "$state/ssh/sshd.pid" && return
    mkdir -p "$state/share" "$state/ssh" /run/sshd
    [ -f "$state/ssh/host_key" ] || ssh-keygen -q -t ed25519 -N "" -f "$state/ssh/host_key"
    [ -f "$state/ssh/client_key" ] || ssh-keygen -q -t ed25519 -N "" -f "$state/ssh/client_key"
    cp "$state/ssh/client_key.pub" "$state/ssh/authorized_keys"
    chmod 600 "$state/ssh/authorized_keys"
    cat >"$state/ssh/sshd_config" <<EOF
ListenAddress 127.0.0.1:22
HostKey $state/ssh/host_key
PidFile $state/ssh/sshd.pid
AuthorizedKeysFile $state/ssh/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
EOF
    in_netns /usr/sbin/sshd -f "$state/ssh/sshd_config" -E "$state/ssh/log"
    wait_for running "$state/ssh/sshd.pid" || exit 1
    # The host key, as known_hosts lists it, so the client checks whom it talks to.
    echo "127.0.0.1 $(cat "$state/ssh/host_key.pub")" >"$state/ssh/known_hosts"
}

mount_sshfs() {
    need sshfs
    start_sshd
    drop_broken "$folder"
    mounted "$folder" && return
    mkdir -p "$folder"
    in_netns sshfs "root@127.0.0.1:$state/share" "$folder" -o \
        "IdentityFile=$state/ssh/client_key,UserKnownHostsFile=$state/ssh/known_hosts,BatchMode=yes,ServerAliveInterval=1,ServerAliveCountMax=2,ConnectTimeout=3"
}

mount_rclone() {
    need rclone
    start_sshd
    drop_broken "$folder"
    mounted "$folder" && return
    mkdir -p "$folder"
    local cache=off
    [ "$kind" = rclone-cache ] && cache=writes
    RCLONE_CONFIG=/dev/null RCLONE_CONFIG_T_TYPE=sftp RCLONE_CONFIG_T_HOST=127.0.0.1 \
        RCLONE_CONFIG_T_USER=root RCLONE_CONFIG_T_KEY_FILE="$state/ssh/client_key" \
        RCLONE_CONFIG_T_KNOWN_HOSTS_FILE="$state/ssh/known_hosts" \
        in_netns rclone mount "t:$state/share" "$folder" --daemon --vfs-cache-mode "$cache" \
        --cache-dir "$state/rclone-cache" --contimeout 3s --timeout 5s --low-level-retries 1 \
        --retries 1 --log-file "$state/rclone.log"
    wait_for mounted "$folder" || exit 1
}

# The image of a disk or stick, made once and kept across stop, detach and mounting again.
make_image() {
    local size=$1
    shift
    [ -f "$state/image" ] && return
    truncate -s "$size" "$state/image"
    "$@" "$state/image" >/dev/null 2>&1
}

mount_image() {
    local type=$1 options=$2
    need "mkfs.$type"
    drop_broken "$folder"
    mounted "$folder" && return
    make_image 320M "mkfs.$type" -q
    mkdir -p "$folder"
    mount -o "loop,$options" "$state/image" "$folder" 2>/dev/null || exit 77
}

mount_exfat() {
    need mkfs.exfat /usr/sbin/mount.exfat-fuse
    [ -e /dev/fuse ] || exit 77
    drop_broken "$folder"
    mounted "$folder" && return
    make_image 64M mkfs.exfat
    local device
    device=$(losetup -f --show "$state/image" 2>/dev/null) || exit 77
    echo "$device" >"$state/loop"
    mkdir -p "$folder"
    /usr/sbin/mount.exfat-fuse "$device" "$folder" >/dev/null 2>&1 || { losetup -d "$device"; exit 77; }
    pgrep -n -f "exfat-fuse $device" >"$state/daemon.pid" || true
}

mount_fat32() {
    need mkfs.vfat fusefat
    [ -e /dev/fuse ] || exit 77
    drop_broken "$folder"
    mounted "$folder" && return
    make_image 64M mkfs.vfat -F 32
    mkdir -p "$folder"
    fusefat -o "rw+,fsname=$state/image" "$state/image" "$folder" >/dev/null 2>&1 || exit 77
    pgrep -n -f "fusefat .*$state/image" >"$state/daemon.pid" || true
}

free_loop() {
    [ -f "$state/loop" ] || return 0
    losetup -d "$(cat "$state/loop")" 2>/dev/null || true
    rm -f "$state/loop"
}

# The servers and their sessions: a forked sshd serving a connection outlives its listener. A
# stick's server is its file system's daemon: without it the mount fails as a pulled one does.
stop_servers() {
    [ -f "$state/daemon.pid" ] && { kill -9 "$(cat "$state/daemon.pid")" 2>/dev/null || true; }
    stop_pid "$state/smb/pid/smbd.pid"
    stop_pid "$state/ssh/sshd.pid"
    [ -f "$state/netns" ] || return 0
    local pid
    for pid in $(ip netns pids "$(cat "$state/netns")" 2>/dev/null); do
        case "$(cat "/proc/$pid/comm" 2>/dev/null)" in smbd* | sshd*) kill -9 "$pid" 2>/dev/null || true ;; esac
    done
}

# A client left running on a detached mount would meet the next one on the same share.
detach() {
    umount -l "$folder" 2>/dev/null || true
    [ -d "$state/net" ] && { umount -l "$state/net" 2>/dev/null || true; }
    stop_pid "$state/client.pid"
    free_loop
}

unmount_all() {
    [ -d "$state" ] || { umount "$folder" 2>/dev/null || true; return 0; }
    umount "$folder" 2>/dev/null || umount -l "$folder" 2>/dev/null || true
    [ -d "$state/net" ] && { umount "$state/net" 2>/dev/null || umount -l "$state/net" 2>/dev/null || true; }
    free_loop
    stop_servers
    # Lazily detached loop files stay busy until their last user lets go.
    local device
    for device in $(losetup -j "$state/image" -O NAME -n 2>/dev/null); do losetup -d "$device" 2>/dev/null || true; done
    [ -f "$state/netns" ] && { ip netns del "$(cat "$state/netns")" 2>/dev/null || true; }
    rm -rf "$state"
}

case "$what" in
stop) [ -d "$state" ] && stop_servers ;;
settle) [ -d "$state" ] && settle ;;
detach) [ -d "$state" ] && detach ;;
unmount) unmount_all ;;
*)
    kind=$what
    mkdir -p "$state"
    [ -f "$state/kind" ] && [ "$(cat "$state/kind")" != "$kind" ] && { echo "mount-target: $folder is $(cat "$state/kind")" >&2; exit 1; }
    echo "$kind" >"$state/kind"
    case "$kind" in
    exfat) mount_exfat ;;
    fat32) mount_fat32 ;;
    smb) make_netns; mount_smb ;;
    sshfs) make_netns; mount_sshfs ;;
    rclone | rclone-cache) make_netns; mount_rclone ;;
    ext4-noatime) mount_image ext4 noatime ;;
    ext4-strictatime) mount_image ext4 strictatime ;;
    xfs) mount_image xfs defaults ;;
    btrfs) mount_image btrfs defaults ;;
    *) echo "mount-target: unknown kind $kind" >&2; exit 1 ;;
    esac
    ;;
esac
