#!/bin/bash
# The translucent demo on a real X server, with a compositor and a window manager: clicks at
# transparent pixels of the skin reach the window beneath, clicks on the skin do not, the button
# and the companion's control take their clicks, dragging the skin moves both windows, and
# minimising and restoring take the companion along.
#
# Usage: x11_click_through_test.sh DEMO CLICK_TARGET
# Starts its own Xvfb (on a free display), picom and openbox and stops all of it on exit.
# Set TRANSLUCENT_X11_SCREENSHOT=file.png to keep a screenshot of the screen after the clicks.
set -u
demo=$1
target=$2
. "$(cd "$(dirname "$0")/../support" && pwd)/x11_window.sh"

for tool in Xvfb picom openbox xdotool xprop xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- demo log"; cat "$work/demo.log"
    echo "--- click target log"; cat "$work/target.log"
    exit 1
}

# wait_for DESCRIPTION COMMAND...: retries the command for up to 15 seconds. Anything that must
# be looked at anew on each try belongs in a function, not in a $(...) argument.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 150); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "timed out waiting for $what"
}

# Xvfb chooses a free display itself and writes its number to descriptor 3. -noreset: by default
# the server resets when its last client leaves, and refuses whoever connects during the reset
# (the window manager, right after the probe below).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
: >"$work/demo.log"
: >"$work/target.log"
wait_for "Xvfb" test -s "$work/display"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
unset XDG_RUNTIME_DIR SESSION_MANAGER
wait_for "the X server to answer" xprop -root

picom --backend xrender --config /dev/null 2>"$work/picom.log" &
pids+=($!)
# A minimal configuration, so that no user setting and no syntax-error prompt gets in the way.
echo '<openbox_config xmlns="http://openbox.org/3.4/rc"/>' >"$work/rc.xml"
openbox --sm-disable --config-file "$work/rc.xml" 2>"$work/openbox.log" &
pids+=($!)
wait_for "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
kill -0 "${pids[1]}" 2>/dev/null || fail "picom did not start: $(cat "$work/picom.log")"

"$target" >"$work/target.log" 2>"$work/target.err" &
pids+=($!)
wait_for "the click target" grep -q '^ready' "$work/target.log"

"$demo" --log >"$work/demo.log" 2>"$work/demo.err" &
pids+=($!)
wait_for "the demo" grep -q '^ready' "$work/demo.log"
dialog=$(find_window '^Translucent demo$' --onlyvisible)
panel=$(find_window '^Translucent demo panel$' --onlyvisible)
[ -n "$dialog" ] && [ -n "$panel" ] || fail "demo windows not found"
sleep 0.5 # let the compositor paint the new windows once

point() { grep "^point $1 " "$work/demo.log" | tail -n1 | cut -d' ' -f3-; }
presses() { grep -c '^press' "$work/target.log"; }
position() { xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y)=' | cut -d= -f2 | tr '\n' ' '; }
click() { xdotool mousemove --sync $1 click 1; }
more_presses_than() { [ "$(presses)" -gt "$1" ]; }
more_clicks_than() { [ "$(grep -c "^clicked $1" "$work/demo.log")" -gt "$2" ]; }
together() { [ "$(position "$panel")" = "$(position "$dialog")" ]; }
mapped() { xwininfo -id "$1" | grep -q IsViewable; }
unmapped() { ! mapped "$1"; }

# 1. Transparent pixels let the click through to the window beneath.
for spot in corner hole; do
    at=$(point $spot)
    click "$at"
    wait_for "the click at the $spot ($at) to reach the window beneath" grep -q "^press $at\$" "$work/target.log"
done

# 2. The opaque skin keeps its click: the press beneath the corner that follows it arrives alone.
before=$(presses)
click "$(point skin)"
click "$(point corner)"
wait_for "the second corner click" more_presses_than "$before"
[ "$(presses)" -eq $((before + 1)) ] && tail -n1 "$work/target.log" | grep -q "^press $(point corner)\$" ||
    fail "a click on the opaque skin went through"

# 3. The skin's button and the companion's push button take their clicks.
click "$(point play)"
wait_for "the Play click" grep -q '^clicked 1002' "$work/demo.log"
click "$(point step)"
wait_for "the Step click" grep -q '^clicked 1100' "$work/demo.log"

# 4. Dragging the skin moves the window through the window manager; the companion follows.
#    The manager takes over the move a motion event or so late, so the window may trail the
#    pointer's 100 x 60 by a step or two.
read -r x0 y0 <<<"$(position "$dialog")"
xdotool mousemove --sync $(point skin) mousedown 1
for _ in $(seq 10); do
    xdotool mousemove_relative --sync 10 6
    sleep 0.05
done
xdotool mouseup 1
moved() {
    read -r x y <<<"$(position "$dialog")"
    [ $((x - x0)) -ge 50 ] && [ $((x - x0)) -le 100 ] && [ $((y - y0)) -ge 30 ] && [ $((y - y0)) -le 60 ]
}
wait_for "the dialog to move by about 100 x 60 from $x0 $y0" moved
wait_for "the companion to follow" together

# 4b. The window follows the pointer exactly from the first motion on: one long step, then
#     small ones, and the pressed point is still under the pointer.
read -r x1 y1 <<<"$(position "$dialog")"
read -r kx ky <<<"$(point skin)" # where the skin point was before the first drag
xdotool mousemove --sync $((kx - x0 + x1)) $((ky - y0 + y1)) mousedown 1
xdotool mousemove_relative --sync 60 0
for _ in $(seq 10); do
    xdotool mousemove_relative --sync 2 1
    sleep 0.03
done
xdotool mouseup 1
followed() {
    read -r x y <<<"$(position "$dialog")"
    [ $((x - x1)) -eq 80 ] && [ $((y - y1)) -eq 10 ]
}
wait_for "the dialog to move by exactly 80 x 10 from $x1 $y1" followed
wait_for "the companion to follow" together

# 5. At the new place the transparent corner still lets clicks through.
read -r x y <<<"$(position "$dialog")"
click "$((x + 2)) $((y + 2))"
wait_for "the click through the moved corner" grep -q "^press $((x + 2)) $((y + 2))\$" "$work/target.log"

# 6. Minimising takes the companion along; restoring brings both back, the companion on top.
xdotool windowminimize "$dialog"
wait_for "the dialog to be minimised" unmapped "$dialog"
wait_for "the companion to be minimised" unmapped "$panel"
xdotool windowactivate "$dialog" 2>/dev/null
wait_for "the dialog to be restored" mapped "$dialog"
wait_for "the companion to be restored" mapped "$panel"
clicks=$(grep -c '^clicked 1100' "$work/demo.log")
read -r x y <<<"$(position "$dialog")"
read -r sx sy <<<"$(point step)" # where Step was before the drag
click "$((sx - x0 + x)) $((sy - y0 + y))"
wait_for "the Step click after restoring" more_clicks_than 1100 "$clicks"

if [ -n "${TRANSLUCENT_X11_SCREENSHOT:-}" ] && command -v import >/dev/null; then
    xdotool mousemove 5 5
    sleep 0.3
    import -window root "$TRANSLUCENT_X11_SCREENSHOT"
fi
echo "PASS"
