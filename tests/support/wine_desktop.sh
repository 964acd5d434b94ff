# shellcheck shell=bash disable=SC2154
# Sourced by the tests that drive Windows programs under Wine on a real X desktop of their own:
# Xvfb on a free display, picom (so that layered windows are composed over what lies beneath)
# and openbox (a window manager that stacks and activates windows).
#
# The sourcing script sets, before it calls anything here:
#   work    a scratch folder
#   probe   the probe program (tests/translucent_win32/probe.cpp), a Windows path or a file here
#   WINE    the wine program
#   pids    an array; what is started here is added to it (the script stops them on exit)
# and defines die MESSAGE (report, then exit 1), which a wait that times out calls.

# desktop_tools: skips the test (exit 77) when a tool of the desktop is missing.
desktop_tools() {
    local tool
    for tool in Xvfb picom openbox xdotool xprop import convert "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

# poll SECONDS COMMAND...: retries the command every 0.1 s for up to SECONDS; its last status.
# Anything that must be looked at anew on each try belongs in a function, not in a $(...) or
# <(...) argument.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    while :; do
        "$@" >/dev/null 2>&1 && return 0
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

# wait_for [-t SECONDS] DESCRIPTION COMMAND...: polls the command for up to SECONDS (15); dies
# when it never succeeds.
wait_for() {
    local seconds=15
    if [ "$1" = -t ]; then
        seconds=$2
        shift 2
    fi
    local what=$1
    shift
    poll "$seconds" "$@" || die "timed out after ${seconds} s waiting for $what"
}

# desktop_start WIDTHxHEIGHT: starts the X server on a free display from :110 on (never a
# display a desktop of this machine may use), the compositor and the window manager, sets
# DISPLAY, and makes the Wine prefix when it is missing.
desktop_start() {
    local number=110 xvfb
    while :; do
        [ "$number" -ge 160 ] && die "no free X display"
        if [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; then
            number=$((number + 1))
            continue
        fi
        Xvfb ":$number" -screen 0 "$1x24" -nolisten tcp -noreset 2>"$work/xvfb.log" &
        xvfb=$!
        # Another test may have taken the number meanwhile: then this server ends.
        local tries=0
        while kill -0 "$xvfb" 2>/dev/null && ! xprop -display ":$number" -root >/dev/null 2>&1; do
            tries=$((tries + 1))
            [ "$tries" -ge 150 ] && die "the X server on :$number does not answer"
            sleep 0.1
        done
        kill -0 "$xvfb" 2>/dev/null && break
        number=$((number + 1))
    done
    pids+=("$xvfb")
    export DISPLAY=":$number"
    unset XDG_RUNTIME_DIR SESSION_MANAGER
    picom --backend xrender --config /dev/null 2>"$work/picom.log" &
    pids+=($!)
    echo '<openbox_config xmlns="http://openbox.org/3.4/rc"/>' >"$work/rc.xml"
    openbox --sm-disable --config-file "$work/rc.xml" 2>"$work/openbox.log" &
    pids+=($!)
    wait_for "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
    [ -d "${WINEPREFIX:-$HOME/.wine}" ] || $WINE wineboot -i >/dev/null 2>&1
}

# A Windows path of a file here, for the programs under Wine.
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
# run_probe COMMAND...: the probe's answer without Windows line ends; its exit status.
run_probe() {
    local answer status
    answer=$($WINE "$probe" "$@" 2>/dev/null)
    status=$?
    [ -n "$answer" ] && printf '%s\n' "${answer//$'\r'/}"
    return $status
}

# near "r g b" "r g b" TOLERANCE
near() {
    local a b i
    read -ra a <<<"$1"
    read -ra b <<<"$2"
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ "${d#-}" -le "$3" ] || return 1
    done
}

# press X Y [BUTTON]: a click at screen coordinates, held a moment (a bare click on a drag area
# leaves the window manager's move running).
press() {
    xdotool mousemove "$1" "$2"
    sleep 0.15
    xdotool mousedown "${3:-1}"
    sleep 0.1
    xdotool mouseup "${3:-1}"
    sleep 0.3
}

centre_of() {  # TITLE ID: screen centre of a control
    local l t r b
    read -r l t r b < <(run_probe rect "$1" "$2")
    echo "$(((l + r) / 2)) $(((t + b) / 2))"
}
