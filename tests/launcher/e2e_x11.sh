#!/bin/bash
# End to end on a real X server: the launcher binary in a demo game folder against the demo
# update server; Play is clicked with xdotool; the patches must be installed, game.ver advanced,
# the stand-in client started with the launch argument and stamp, and the launcher must end
# with exit code 1.  Usage: e2e_x11.sh LAUNCHER PORT SCREENSHOT
set -u
LAUNCHER=$1
PORT=$2
SHOT=$3
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
. "$ROOT/tests/support/x11_window.sh"
WORK=$(mktemp -d /tmp/zorv-e2e-XXXXXX)
PIDS=()

LAUNCHER_PID=
cleanup() {
    [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "e2e: $*" >&2; exit 1; }

for tool in Xvfb openbox picom xdotool import; do
    command -v $tool >/dev/null || fail "$tool is missing"
done

# A free display number.
DISPLAY_NUMBER=95
while [ -e /tmp/.X11-unix/X$DISPLAY_NUMBER ] || [ -e /tmp/.X$DISPLAY_NUMBER-lock ]; do
    DISPLAY_NUMBER=$((DISPLAY_NUMBER + 1))
done
export DISPLAY=:$DISPLAY_NUMBER
export QT_QPA_PLATFORM=xcb  # the other tests draw offscreen; this one needs the X server
Xvfb "$DISPLAY" -screen 0 1600x900x24 -nolisten tcp -noreset >/dev/null 2>&1 & PIDS+=($!)
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & PIDS+=($!)
picom --backend xrender >/dev/null 2>&1 & PIDS+=($!)
sleep 1

BUILD=$(cd "$(dirname "$LAUNCHER")/.." && pwd)  # the demo makes its site with zorv-publish
python3 "$ROOT/tools/demo/run_demo.py" --build "$BUILD" --prepare-only --port "$PORT" --run-dir "$WORK" \
    >"$WORK/demo.log" 2>&1 & PIDS+=($!)
for _ in $(seq 100); do grep -q "serving" "$WORK/demo.log" 2>/dev/null && break; sleep 0.2; done
grep -q "serving" "$WORK/demo.log" || fail "demo server did not start: $(cat "$WORK/demo.log")"
GAME=$WORK/game

(cd "$GAME" && QTWEBENGINE_DISABLE_SANDBOX=1 exec "$LAUNCHER" >"$WORK/launcher.log" 2>&1) &
LAUNCHER_PID=$!
WINDOW=$(find_window '^ZORV$')
[ -n "$WINDOW" ] || fail "no launcher window; log: $(grep -v '^ \*' "$WORK/launcher.log" | tail -5)"
# While the web views start, their panes stay dark: no capture of the first seconds may show the
# news pane mostly white (Chromium's default page colour).
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
for i in $(seq 8); do
    import -window root -crop 444x210+$((X + 648))+$((Y + 304)) "$WORK/pane$i.png" 2>/dev/null || continue
    white=$(convert "$WORK/pane$i.png" -fuzz 4% -fill black +opaque white -fill white -opaque white \
        -colorspace gray -format '%[fx:mean]' info:)
    awk -v w="$white" 'BEGIN { exit !(w > 0.5) }' && fail "the news pane was white at capture $i ($white)"
    sleep 0.15
done
sleep 4  # the web views load their pages
# Nothing on stderr unless asked for (the web engine's start-up report, Qt's warnings).
if grep -q -E 'qt\.webenginecontext|XDG_RUNTIME_DIR|:ERROR:' "$WORK/launcher.log"; then
    fail "the launcher printed: $(head -5 "$WORK/launcher.log")"
fi
grep -q "trang tin tức đã tải" "$GAME/launcher.log" || fail "no page load in the game folder's log"
# The application's icon on the skin and on the panel, for the taskbar and Alt+Tab.
shown=0
for id in $(xdotool search --onlyvisible --pid "$LAUNCHER_PID" 2>/dev/null); do
    xprop -id "$id" _NET_WM_ICON | grep -q 'Icon (16 x 16)' || fail "window $id has no _NET_WM_ICON"
    shown=$((shown + 1))
done
[ $shown -ge 2 ] || fail "$shown visible windows of the launcher, expected the skin and the panel"
import -window root "$SHOT" || fail "no screenshot"

eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
xdotool mousemove $((X + 482 + 71)) $((Y + 499 + 26)) click 1

for _ in $(seq 600); do kill -0 $LAUNCHER_PID 2>/dev/null || break; sleep 0.1; done
if kill -0 $LAUNCHER_PID 2>/dev/null; then
    import -window root "$WORK/stuck.png"
    kill $LAUNCHER_PID
    fail "the launcher did not end after Play; log: $(tail -5 "$WORK/launcher.log")"
fi
wait $LAUNCHER_PID
CODE=$?
[ $CODE -eq 1 ] || fail "exit code $CODE, expected 1; log: $(tail -5 "$WORK/launcher.log")"
grep -q -E ':ERROR:|qt\.' "$WORK/launcher.log" && fail "the launcher printed at exit: $(tail -5 "$WORK/launcher.log")"
[ "$(cat "$GAME/game.ver")" = "3" ] || fail "game.ver holds $(cat "$GAME/game.ver")"
for v in 1 2 3; do [ -f "$GAME/data/patch$v.txt" ] || fail "patch $v not installed"; done
grep -q "ZORV ENGINE" "$GAME/bin/engine.dll" || fail "engine.dll not repaired"
for _ in $(seq 50); do [ -f "$GAME/client-started.txt" ] && break; sleep 0.1; done
grep -Eq '^arguments: -server 2 -port 7002 -?[0-9]+$' "$GAME/client-started.txt" ||
    fail "client arguments: $(cat "$GAME/client-started.txt" 2>/dev/null)"
echo "e2e: installed 3 patches, repaired engine.dll, started the client: $(grep arguments "$GAME/client-started.txt")"
