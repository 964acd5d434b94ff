#!/bin/bash
# The Win32 translucent toolkit's demo under Wine on a real X desktop (Xvfb, picom, openbox):
# the composed window against the skin's alpha (transparent pixels show the backdrop, a 50%
# patch blends exactly, no key colour shows), clicks through transparent pixels, hover and clicks
# on the buttons, the companion's controls, dragging the skin with the companion following, and
# minimising and restoring.
#
# Usage: wine_desktop_test.sh DEMO.exe PROBE.exe
# WINEPREFIX names the prefix (made when missing); WINE the wine program (wine). Starts its own
# Xvfb (on a free display), picom and openbox, and stops all of it on exit.
set -u
demo=$(realpath "$1")
probe=$(realpath "$2")
WINE=${WINE:-wine}
export WINEDEBUG=-all

. "$(dirname "$0")/../support/wine_desktop.sh"
. "$(dirname "$0")/../support/skin_picture.sh"
desktop_tools

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
die() {
    fail "$*"
    echo "--- demo log"; cat "$work/demo.log" 2>/dev/null
    exit 1
}
pass() { echo "ok: $*"; }

log_has() { grep -qx "$1" "$work/demo.log"; }

desktop_start 1024x768

# A plain window of one colour under everything: what shows through, and what takes the clicks
# that pass through the skin.
$WINE "$probe" backdrop "$(winpath "$work/backdrop.log")" >/dev/null 2>&1 &
pids+=($!)
wait_for "the backdrop" grep -q '^ready' "$work/backdrop.log"
backdrop="40 110 180"

$WINE "$demo" --log "$(winpath "$work/demo.log")" >/dev/null 2>&1 &
demo_pid=$!
pids+=($demo_pid)
wait_for "the demo" grep -q '^ready' "$work/demo.log"
sleep 0.5  # the compositor's first frame of both windows
read -r left top right bottom < <(awk '/^window/ {print $2, $3, $4, $5}' "$work/demo.log")
width=$((right - left))
height=$((bottom - top))
[ "$width" = 480 ] && [ "$height" = 300 ] || fail "the window is ${width}x$height, not the skin's 480x300"

shot() { import -window root "$work/shot.png"; }
# pixel X Y: "r g b" of the last screenshot at a point of the window.
pixel() {
    convert "$work/shot.png" -format \
        "%[fx:int(255*p{$((left + $1)),$((top + $2))}.r+.5)] %[fx:int(255*p{$((left + $1)),$((top + $2))}.g+.5)] %[fx:int(255*p{$((left + $1)),$((top + $2))}.b+.5)]" info:
}
expect_pixel() {  # WHAT X Y "r g b" TOLERANCE
    local got
    got=$(pixel "$2" "$3")
    if near "$got" "$4" "$5"; then pass "$1 ($got)"; else fail "$1: $got, expected $4"; fi
}

# --- The composed picture against the skin.
shot
expect_pixel "a transparent corner shows the backdrop" 2 2 "$backdrop" 0
expect_pixel "the hole in the skin shows the backdrop" 420 60 "$backdrop" 0
# White at alpha 128 over the backdrop: 128 + c * 127 / 255 for each channel.
half=""
for c in $backdrop; do half="$half $(((128 * 255 + c * 127 + 127) / 255))"; done
expect_pixel "the 50% patch blends with the backdrop" 340 140 "$half" 1
expect_pixel "opaque skin between the controls is the skin" 240 160 "57 45 94" 3
keyed=$(convert "$work/shot.png" -crop "${width}x$height+$left+$top" -fill black +opaque "#00ff00" \
    -fill white -opaque "#00ff00" -format "%[fx:int(mean*w*h+.5)]" info:)
[ "$keyed" = 0 ] && pass "no pixel of the key colour shows" || fail "$keyed pixels of the key colour show"
# Every pixel outside the controls, against the skin composed over the backdrop by its alpha.
composed_check "$(dirname "$0")/../../tools/translucent_demo_win32/images/skin.png" \
    'Translucent demo' 'Translucent demo panel' &&
    pass "the whole skin is composed with its alpha" || fail "the skin is not composed with its alpha"

# --- The companion: over the dialog, at its place and size, keyed, with its controls.
[ "$(run_probe rect 'Translucent demo panel')" = "$left $top $right $bottom" ] &&
    pass "the companion lies over the dialog" || fail "the companion is at $(run_probe rect 'Translucent demo panel')"
[ "$(run_probe layered 'Translucent demo panel')" = "layered 1 key 00ff00 flags 1" ] &&
    pass "the companion is keyed by pure green" || fail "companion: $(run_probe layered 'Translucent demo panel')"
[ "$(run_probe owner 'Translucent demo panel')" = "Translucent demo" ] &&
    pass "the companion is owned by the dialog" || fail "the companion's owner: $(run_probe owner 'Translucent demo panel')"
read -r sx sy < <(centre_of 'Translucent demo panel' 1100)
expect_pixel "the companion's Step button is drawn" $((sx - left)) $((sy - top + 6)) "240 240 240" 40

# --- Clicks through transparent pixels reach the window beneath; clicks on the skin do not.
press $((left + 420)) $((top + 60))
grep -qx "click $((left + 420)) $((top + 60))" "$work/backdrop.log" &&
    pass "a click in the hole reaches the window beneath" || fail "a click in the hole was not passed through"
# The click raised the backdrop: the dialog comes to the front again.
xdotool windowactivate --sync "$(xdotool search --name '^Translucent demo$' | head -n1)" 2>/dev/null
sleep 0.5
read -r cx cy < <(centre_of 'Translucent demo' 1003)
read -r cl ct _ _ < <(run_probe rect 'Translucent demo' 1003)
press $((cl + 1)) $((ct + 1))  # the Close image's transparent corner, over opaque skin
log_has "clicked 1003" && die "a press on the Close image's transparent corner closed the dialog"
pass "the Close image's transparent corner takes no click"
[ "$(grep -c '^click' "$work/backdrop.log")" = 1 ] &&
    pass "clicks on the skin stay with the dialog" || fail "a click on the skin reached the backdrop"

# --- Hover and press images; clicks reported.
read -r px py < <(centre_of 'Translucent demo' 1002)
read -r pl pt _ _ < <(run_probe rect 'Translucent demo' 1002)
xdotool mousemove "$px" "$py"
sleep 0.6
shot
expect_pixel "Play shows its hover image under the pointer" $((pl - left + 8)) $((pt - top + 18)) "119 189 247" 0
xdotool mousedown 1
sleep 0.4
shot
expect_pixel "Play shows its pressed image while held" $((pl - left + 8)) $((pt - top + 18)) "45 111 196" 0
xdotool mouseup 1
sleep 0.4
log_has "clicked 1002" && pass "a click on Play is reported" || fail "the click on Play was not reported"
[ "$(run_probe text 'Translucent demo panel' 1008)" = "Play pressed." ] &&
    pass "Play's handler wrote the status line" || fail "status: $(run_probe text 'Translucent demo panel' 1008)"
[ "$(run_probe pos 'Translucent demo' 1000)" = 40 ] &&
    pass "the image progress bar moved on (PBM_GETPOS 40)" || fail "progress: $(run_probe pos 'Translucent demo' 1000)"
xdotool mousemove $((left + 240)) $((top + 280))
sleep 0.6
shot
expect_pixel "Play shows its normal image once the pointer left" $((pl - left + 8)) $((pt - top + 18)) "79 154 227" 0
run_probe click 'Translucent demo' 1002
sleep 0.3
[ "$(grep -c '^clicked 1002' "$work/demo.log")" = 2 ] && [ "$(run_probe pos 'Translucent demo' 1000)" = 50 ] &&
    pass "BM_CLICK on Play is a click" || fail "BM_CLICK on Play: $(run_probe pos 'Translucent demo' 1000)"

# --- The companion's own controls take their clicks.
press "$sx" "$sy"
log_has "clicked 1100" && [ "$(run_probe pos 'Translucent demo' 1000)" = 60 ] &&
    pass "the companion's Step button takes its click" || fail "the Step button's click"
read -r rx ry < <(centre_of 'Translucent demo panel' 1011)
read -r rl _ _ _ < <(run_probe rect 'Translucent demo panel' 1011)
press $((rl + 6)) "$ry"
[ "$(run_probe check 'Translucent demo panel' 1011)$(run_probe check 'Translucent demo panel' 1010)" = 10 ] &&
    pass "a click on the radio button Slow checks it and unchecks Fast" || fail "radio buttons after the click"

# --- Dragging the skin moves the dialog; the companion follows.
xdotool mousemove $((left + 240)) $((top + 160))
sleep 0.15
xdotool mousedown 1
for step in 1 2 3 4 5 6; do
    sleep 0.05
    xdotool mousemove $((left + 240 + step * 10)) $((top + 160 + step * 5))
done
sleep 0.2
xdotool mouseup 1
sleep 0.5
moved="$((left + 60)) $((top + 30)) $((right + 60)) $((bottom + 30))"
[ "$(run_probe rect 'Translucent demo')" = "$moved" ] &&
    pass "dragging the skin moved the dialog by the pointer's way" || fail "after the drag the dialog is at $(run_probe rect 'Translucent demo'), expected $moved"
[ "$(run_probe rect 'Translucent demo panel')" = "$(run_probe rect 'Translucent demo')" ] &&
    pass "the companion followed the drag" || fail "after the drag the companion is at $(run_probe rect 'Translucent demo panel')"
read -r left top right bottom < <(run_probe rect 'Translucent demo')
shot
expect_pixel "the moved dialog still blends its 50% patch" 340 140 "$half" 1

# --- Minimise (its button) and restore.
read -r mx my < <(centre_of 'Translucent demo' 1009)
press "$mx" "$my"
wait_for "the dialog to be minimised" log_has "minimised"
sleep 0.5
# The companion went with it: hidden, or moved to the minimised place and shrunk to nothing.
companion_gone() {
    local l t r b
    [ "$(run_probe shown 'Translucent demo panel')" = 0 ] && return 0
    read -r l t r b < <(run_probe rect 'Translucent demo panel')
    [ "$l" -le -30000 ] || [ "$r" -le "$l" ] || [ "$b" -le "$t" ]
}
[ "$(run_probe shown 'Translucent demo')" = 0 ] && companion_gone &&
    pass "minimising takes the companion along" ||
    fail "after minimising: dialog shown $(run_probe shown 'Translucent demo'), companion at $(run_probe rect 'Translucent demo panel')"
shot
expect_pixel "the minimised dialog's place shows the backdrop" 240 160 "$backdrop" 0
run_probe command 'Translucent demo' restore
restored_after_minimise() { sed -n '/^minimised$/,$p' "$work/demo.log" | grep -qx "restored 480 300"; }
wait_for "the dialog to be restored" restored_after_minimise
sleep 0.5
[ "$(run_probe rect 'Translucent demo')" = "$left $top $right $bottom" ] &&
    [ "$(run_probe rect 'Translucent demo panel')" = "$left $top $right $bottom" ] &&
    [ "$(run_probe shown 'Translucent demo panel')" = 1 ] &&
    pass "restoring brings both back to their place" ||
    fail "after restoring: dialog $(run_probe rect 'Translucent demo'), companion $(run_probe rect 'Translucent demo panel')"
shot
expect_pixel "the restored dialog shows its skin" 240 160 "57 45 94" 3

# --- Close ends the program.
read -r cx cy < <(centre_of 'Translucent demo' 1003)
press "$cx" "$cy"
wait_for "the demo to end" log_has "ended"
pass "Close ended the dialog"

echo "translucent toolkit under Wine: $failures failures"
[ "$failures" = 0 ]
