#!/usr/bin/env bash
# A real XSMP manager (xsm under Xvfb) shuts down a session with the probe client in it.
# "any": the first shutdown is held and cancelled by the client, the second passes and ends it
# with die. "none" (no client may cancel): the shutdown waits until the client lets it go.
# Usage: xsm_probe_test.sh PROBE any|none
set -uo pipefail
probe=$1
style=$2
XSM_DIR=$(mktemp -d)
source "$(dirname "$0")/xsmdriver.sh"
# xsm starts the probe; a probe whose manager is gone lives on, so it is ended here too.
trap 'kill -9 $(cat "$XSM_DIR/probe/pid" 2>/dev/null) 2>/dev/null; stop_started; rm -rf "$XSM_DIR"' EXIT
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS XDG_SESSION_ID

events="$XSM_DIR/probe"
mkdir -p "$events"
start_xvfb
start_xsm "$probe $events"

logged() { grep -qx -- "$1" "$events/events" 2>/dev/null; }
wait_for "the probe to register" logged "connected XSMP (SAMPLE-SM)"
probe_pid=$(cat "$events/pid")
probe_gone() { ! running "$probe_pid"; }
xsm_gone() { ! running "$XSM_PID"; }

if [ "$style" = none ]; then
    xsm_shutdown 87
    wait_for "the held query" logged "query 1 hold"
    # The probe's answer comes only when it lets go; until then the session waits.
    sleep 1
    logged die && fail "die before the probe let go"
    running "$XSM_PID" || fail "xsm ended before the probe let go"
    touch "$events/release"
    wait_for "die" logged die
    wait_for "the probe to end" probe_gone
    wait_for "xsm to end with the session" xsm_gone
    echo "xsm shutdown without cancel waited for the probe: ok"
    exit 0
fi

xsm_shutdown 91
wait_for "the held query" logged "query 0 hold"
# Cancelled: xsm closes its shutdown window, the session stays, the probe lives on.
wait_for "xsm to give up the shutdown" hidden savePopup
running "$XSM_PID" || fail "xsm ended although the shutdown was cancelled"
logged die && fail "die after a cancelled shutdown"
running "$probe_pid" || fail "the probe ended after a cancelled shutdown"

touch "$events/pass"
xsm_shutdown 91
wait_for "the passing query" logged "query 0 pass"
wait_for "die" logged die
wait_for "the probe to end" probe_gone
wait_for "xsm to end with the session" xsm_gone
[ "$(grep -c '^query' "$events/events")" -eq 2 ] || fail "expected two queries: $(cat "$events/events")"
echo "xsm shutdown held, then passed: ok"
