#!/usr/bin/env bash
# The desktop program in a session of a real XSMP manager (xsm under Xvfb), with a pair marked
# to run at shutdown: xsm's shutdown is held, the pair runs, "Abmelden" is chosen in the
# shutdown window, the program asks to end the session and lets go, and the next shutdown
# passes and ends the program with its end-of-program save. No bus is reachable, so nothing
# but xsm can end anything.
# Usage: xsm_desktop_test.sh TANDREL_DESKTOP
set -uo pipefail
desktop=$1
XSM_DIR=$(mktemp -d)
source "$(dirname "$0")/xsmdriver.sh"
trap 'stop_started; rm -rf "$XSM_DIR"' EXIT
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS XDG_SESSION_ID

home="$XSM_DIR/tandrel"
mkdir -p "$home" "$XSM_DIR/quelle" "$XSM_DIR/ziel" "$XSM_DIR/run"
chmod 700 "$XSM_DIR/run"
echo "marked at shutdown" >"$XSM_DIR/quelle/datei.txt"
cat >"$home/shut.kvd" <<KVD
[Allgemein]
Anzahl=1
Version=2
[Vorgang 1]
Herkunft=$XSM_DIR/quelle
Ziel=$XSM_DIR/ziel
Art=2
Herunterfahren=1
KVD
# The longest hold time (10 s) leaves room to choose "Abmelden" before the program ends the
# session.
cat >"$home/Main.sda" <<SDA
[Allgemein]
LLev=9
[Hauptprogramm]
Haltezeit=10001
[Start]
Anzahl=1
Vorgang 1 Datei=$home/shut.kvd
SDA

start_xvfb
nobus="unix:path=$XSM_DIR/no-bus"
start_xsm "env TANDREL_HOME=$home DBUS_SESSION_BUS_ADDRESS=$nobus DBUS_SYSTEM_BUS_ADDRESS=$nobus XDG_RUNTIME_DIR=$XSM_DIR/run QT_QPA_PLATFORM=xcb TZ=${TZ:-CET-1CEST,M3.5.0,M10.5.0/3} $desktop"
# xsm detaches what it starts; the program is the process with this program folder.
desktop_pid() {
    grep -lzx "TANDREL_HOME=$home" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | head -1
}
trap 'kill -9 $(desktop_pid) 2>/dev/null; stop_started; [ -n "${XSM_KEEP:-}" ] || rm -rf "$XSM_DIR"' EXIT

log="$home/Main.log"
logged() { grep -qF -- "$1" "$log" 2>/dev/null; }
wait_for "the program to register with xsm" logged "Sitzung: bei der XSMP-Sitzungsverwaltung SAMPLE-SM"
pid=$(desktop_pid)
[ -n "$pid" ] || fail "the program is not running"

[ -e "$XSM_DIR/ziel/datei.txt" ] && fail "the pair ran before the shutdown"
xsm_shutdown 91
wait_for "the query" logged "Haupt:  System wird heruntergefahren."
wait_for "xsm to give up the shutdown" hidden savePopup
running "$XSM_PID" || fail "xsm ended although the program held the shutdown"

# The shutdown window (the smallest shown window named "Tandrel"): "Abmelden" is two to the
# right of the checked "Herunterfahren".
shutform() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Tandrel$'); do
        xwininfo -id "$id" | awk -v id="$id" '/Width:/ {w=$2} /Height:/ {h=$2} END {print w*h, id}'
    done | sort -n | head -1 | cut -d' ' -f2
}
has_shutform() { [ -n "$(shutform)" ]; }
wait_for "the shutdown window" has_shutform
xdotool windowfocus --sync "$(shutform)" key Right Right

wait_for "the marked pair's copy" test -f "$XSM_DIR/ziel/datei.txt"
cmp -s "$XSM_DIR/quelle/datei.txt" "$XSM_DIR/ziel/datei.txt" || fail "the copy differs"
wait_for "the program to end the session" logged "Haupt:  Benutzer wird vom Programm ausgeloggt"
xsm_heard() { grep -q "SAVE YOURSELF REQUEST" "$XSM_DIR/xsm.log"; }
wait_for "the program's request to reach xsm" xsm_heard
running "$pid" || fail "the program ended before the session did"
# xsm does not act on a client's request to end the session: the program says so, and the
# user shuts down again.
wait_for "the unanswered request in the log" logged "SAMPLE-SM hat auf die Bitte abzumelden nicht reagiert"
xsm_shutdown 91
wait_for "the program to end" eval '! running "$pid"'
logged "Sitzung: die Sitzungsverwaltung beendet das Programm" || fail "no die in the log"
wait_for "xsm to end with the session" eval '! running "$XSM_PID"'
grep -q "^Hoehe=" "$home/Main.sda" || fail "no end-of-program save in Main.sda"
echo "xsm shutdown held for the marked pair, then ended the program: ok"
