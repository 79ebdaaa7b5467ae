# Drives the real XSMP manager xsm under Xvfb; sourced by the tests that need it. Every wait
# has a generous deadline; nothing here depends on the machine's own session.

XSM_PATIENCE=${XSM_PATIENCE:-60}
started_pids=()

fail() {
    echo "FAIL: $*" >&2
    [ -n "${XSM_DIR:-}" ] && [ -f "$XSM_DIR/xsm.log" ] && sed 's/^/xsm: /' "$XSM_DIR/xsm.log" >&2
    exit 1
}

stop_started() {
    local pid
    for pid in "${started_pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null; done
    return 0
}

# wait_for DESCRIPTION COMMAND...: runs COMMAND until it succeeds.
wait_for() {
    local what=$1 deadline=$((SECONDS + XSM_PATIENCE))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for $what"
        sleep 0.1
    done
}

# start_xvfb: an X server on a free display; sets DISPLAY.
start_xvfb() {
    local fifo="$XSM_DIR/displayfd"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$XSM_DIR/xvfb.log" 2>&1 &
    started_pids+=($!)
    local number
    read -r -t "$XSM_PATIENCE" number <"$fifo" || fail "Xvfb did not start"
    export DISPLAY=":$number"
}

# start_xsm STARTUP_LINE...: xsm with a fresh home whose default session starts the given
# commands; what it says of the protocol goes to $XSM_DIR/xsm.log line by line. Widths given to the toggles of its save window make them findable.
start_xsm() {
    mkdir -p "$XSM_DIR/home"
    printf '%s\n' "$@" >"$XSM_DIR/home/.xsmstartup"
    cat >"$XSM_DIR/resources" <<'RES'
XSm*saveTypeLocal.width: 88
XSm*saveTypeBoth.width: 89
XSm*interactStyleErrors.width: 86
XSm*interactStyleAny.width: 91
XSm*interactStyleNone.width: 87
RES
    env -i PATH=/usr/bin:/bin HOME="$XSM_DIR/home" DISPLAY="$DISPLAY" \
        ICEAUTHORITY="$XSM_DIR/home/.ICEauthority" XENVIRONMENT="$XSM_DIR/resources" \
        TZ="${TZ:-UTC}" stdbuf -oL xsm -verbose >"$XSM_DIR/xsm.log" 2>&1 &
    XSM_PID=$!
    started_pids+=($XSM_PID)
}

# Process PID runs (a zombie no longer counts: the reaper may be slow or absent).
running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]
}

tree() { xwininfo -root -tree 2>/dev/null; }

# The top-level window whose class part is NAME, e.g. "xsm" or "savePopup".
window_of() { tree | awk -v want="(\"$1\"" 'index($0, want) {print $1; exit}'; }

# The children of WINDOW's only child (the form) as "id width height x y" lines.
form_children() {
    local form
    form=$(xwininfo -children -id "$1" | awk '/^ +0x/ {print $1; exit}')
    xwininfo -children -id "$form" |
        sed -nE 's/^ +(0x[0-9a-f]+) [^:]*: \(\)  ([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+).*/\1 \2 \3 \4 \5/p'
}

# Clicks the middle of window ID.
click() {
    local w h
    read -r w h < <(xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    xdotool mousemove --sync --window "$1" $((w / 2)) $((h / 2)) click 1
}

has_window() { [ -n "$(window_of "$1")" ]; }

# The top-level window with class part NAME exists and is shown.
viewable() {
    local id
    id=$(window_of "$1")
    [ -n "$id" ] && xwininfo -id "$id" | grep -q "IsViewable"
}

# Top-level windows without name: the menus.
unnamed_toplevels() { tree | awk '/^     0x/ && /\(has no name\): \(\)/ {print $1}'; }

# Not (or no longer) shown.
hidden() { ! viewable "$1"; }

# xsm_shutdown STYLE_WIDTH: Shutdown, "With Checkpoint", a session name, save type "Both",
# the interact style whose toggle has that width (91 any, 87 none; not 86), then the first
# button of the window. The window stays up while the clients save.
xsm_shutdown() {
    local main shutdown menu popup children
    wait_for "xsm's main window" has_window xsm
    main=$(window_of xsm)
    # The shutdown button is the last of the four: the bottom row's right one.
    shutdown=$(form_children "$main" | sort -k5,5n -k4,4n | tail -1 | cut -d' ' -f1)
    xdotool mousemove --sync --window "$shutdown" 10 8 mousedown 1
    menu_appeared() {
        local id
        for id in $(unnamed_toplevels); do
            xwininfo -id "$id" | grep -q IsViewable && menu=$id && return 0
        done
        return 1
    }
    wait_for "the shutdown menu" menu_appeared
    # Its first entry: "With Checkpoint".
    xdotool mousemove --sync --window "$menu" 20 5 mouseup 1
    wait_for "the shutdown window" viewable savePopup
    popup=$(window_of savePopup)
    children=$(form_children "$popup")
    # The session name: the right one of the top row; xsm refuses to save without one.
    click "$(echo "$children" | sort -k5,5n -k4,4nr | head -1 | cut -d' ' -f1)"
    xdotool type --delay 20 "t$SECONDS"
    # A radio toggle clicked while on goes off, and xsm crashes with none on: another one of
    # the group first, then the one wanted.
    local width
    for width in 88 89 86 "$1"; do
        click "$(echo "$children" | awk -v w="$width" '$2 == w {print $1}')"
    done
    # The first button of the bottom row starts the shutdown.
    click "$(echo "$children" | sort -k5,5nr -k4,4n | head -1 | cut -d' ' -f1)"
}
