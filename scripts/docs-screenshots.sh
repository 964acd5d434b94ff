#!/bin/bash
# The screenshots of docs/ that show what the player sees when a download goes wrong, taken on a
# real X desktop (Xvfb, openbox, picom) with the launcher binary against the test server on the
# build's update address: a retry's countdown after the connection was lost, the failed run's
# last line with its tooltip, and a repair half-way. On the way it checks that every window of
# the launcher carries the application's icon (_NET_WM_ICON).
#   scripts/docs-screenshots.sh [BUILD] [OUT] [DISPLAY_NUMBER]   (defaults: build docs 61)
# Takes about three minutes: the failed run waits out the real back-off of its eight tries.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
OUT=$(mkdir -p "${2:-$ROOT/docs}" && cd "${2:-$ROOT/docs}" && pwd)
DISPLAY_NUMBER=${3:-61}
LAUNCHER=$BUILD/launcher/zorv-launcher
PUBLISH=$BUILD/tools/zorv-publish
UPDATE=$BUILD/tools/zorv-update
. "$ROOT/tests/support/x11_window.sh"
WORK=$(mktemp -d /tmp/zorv-shots-XXXXXX)
PIDS=()
LAUNCHER_PID=
cleanup() {
    [ -n "$LAUNCHER_PID" ] && kill "$LAUNCHER_PID" 2>/dev/null
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "docs-screenshots: $*" >&2; exit 1; }
for tool in Xvfb openbox picom xdotool xprop import convert curl; do
    command -v $tool >/dev/null || fail "$tool is missing"
done
for program in "$LAUNCHER" "$PUBLISH" "$UPDATE"; do [ -x "$program" ] || fail "no $program"; done

BASE=$(grep -E '^ZORV_UPDATE_BASE_URL:' "$BUILD/CMakeCache.txt" | cut -d= -f2)
PORT=${BASE##*:}
[[ "$BASE" =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || fail "the build's update address is not local: $BASE"
python3 -c "import socket; s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $PORT))" 2>/dev/null ||
    fail "port $PORT is in use"

# A site of version 1 (four packs) installed into a game folder, then a version 2 that changes
# all four: the launcher's Play fetches four files at once.
pack() { head -c $((3 * 1024 * 1024 + 777)) /dev/urandom >"$1"; }
mkdir -p "$WORK/empty" "$WORK/v1/data" "$WORK/game"
for i in 1 2 3 4; do pack "$WORK/v1/data/pack$i.dds"; done
printf '#!/bin/sh\necho "client.exe $*"\n' >"$WORK/v1/client.exe" && chmod 755 "$WORK/v1/client.exe"
cp -r "$WORK/v1" "$WORK/v2"
for i in 1 2 3 4; do pack "$WORK/v2/data/pack$i.dds"; done
printf '1,Kiếm Rồng\n' >"$WORK/item.csv"
publish() { "$PUBLISH" "$@" >>"$WORK/publish.log" 2>&1 || fail "zorv-publish $1: $(tail -3 "$WORK/publish.log")"; }
publish init "$WORK/site"
publish version "$WORK/site" --from "$WORK/empty" --to "$WORK/v1"
publish server "$WORK/site" --name "Rồng Thiêng" --item-table "$WORK/item.csv" --arg "-s 1"
cp -r "$ROOT/tools/demo/site/." "$WORK/site/"
python3 "$ROOT/tests/http_test_server.py" --root "$WORK/site" --port "$PORT" >"$WORK/server.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do grep -q PORT "$WORK/server.log" && break; sleep 0.1; done
rules() { curl -s -X POST --data "$1" "$BASE/__rules" >/dev/null || fail "no rules"; }
reset() { curl -s -X POST "$BASE/__reset" >/dev/null; }
"$UPDATE" --base-url "$BASE" --dir "$WORK/game" --server 1 --no-launch --no-retry \
    >"$WORK/update.log" 2>&1 || fail "install: $(tail -3 "$WORK/update.log")"
publish version "$WORK/site" --from "$WORK/v1" --to "$WORK/v2"

export DISPLAY=:$DISPLAY_NUMBER QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1
Xvfb "$DISPLAY" -screen 0 1600x900x24 -nolisten tcp -noreset >/dev/null 2>&1 & PIDS+=($!)
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & PIDS+=($!)
picom --backend xrender >/dev/null 2>&1 & PIDS+=($!)
sleep 1

start_launcher() {
    "$LAUNCHER" --dir "$WORK/game" >"$WORK/launcher.log" 2>&1 &
    LAUNCHER_PID=$!
    WINDOW=$(find_window '^ZORV$') || fail "no launcher window: $(tail -5 "$WORK/launcher.log")"
    sleep 4  # the web views load their pages
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
}
stop_launcher() {
    kill "$LAUNCHER_PID" 2>/dev/null
    wait "$LAUNCHER_PID" 2>/dev/null
    LAUNCHER_PID=
}
# The status line, the bar and Play, cut from the screen: PNG under OUT, with a border of the skin.
shot() {
    import -window root -crop "${3:-660x110}+$((X + 470))+$((Y + ${2:-480}))" "$WORK/$1" ||
        fail "no screenshot"
    convert "$WORK/$1" -strip -colors 256 "PNG8:$OUT/$1"
}

start_launcher
# The icon on every window the launcher shows: the skin and the panel over it.
shown=0
for id in $(xdotool search --onlyvisible --pid "$LAUNCHER_PID" 2>/dev/null); do
    xprop -id "$id" _NET_WM_ICON | grep -q 'Icon (16 x 16)' ||
        fail "window $id has no icon: $(xprop -id "$id" WM_NAME _NET_WM_ICON | head -c 200)"
    shown=$((shown + 1))
done
[ $shown -ge 2 ] || fail "only $shown visible windows of the launcher"
echo "docs-screenshots: _NET_WM_ICON set on $shown windows"

# Play: the update fetches slowly until every connection drops (at about 4 s), and from then on
# the server drops every connection it takes.
rules '{"/Launcher/delivery/*": {"trickle": 150000, "drop_after": 600000}}'
xdotool mousemove $((X + 482 + 71)) $((Y + 499 + 26)) click 1
sleep 3
reset
rules '{"*": {"drop_after": 0}}'
sleep 11  # the first tries: waits of 1, 2 and 4 s, then the fifth try's 8 s
shot retry-countdown.png
# Eight tries in all (about 90 s of waits), then the run ends in the player's words; the
# tooltip of the status line holds curl's text.
sleep 100
xdotool mousemove $((X + 700)) $((Y + 548))
sleep 2.5
shot failed-run.png 480 700x150
stop_launcher
reset

# A repair: two damaged pieces of one pack, fetched back slowly by range.
dd if=/dev/zero of="$WORK/game/data/pack1.dds" bs=1M seek=1 count=2 conv=notrunc 2>/dev/null
rules '{"/Launcher/delivery/objects/*": {"trickle": 250000}}'
start_launcher
xdotool mousemove $((X + 300)) $((Y + 300)) click 3
sleep 0.7
xdotool key Down Down Return  # "Kiểm tra và sửa tập tin game"
sleep 2                        # the check, then the question with the size
xdotool key Return             # "Có"
sleep 4
shot repair-half-way.png
stop_launcher
grep -q "Đã sửa xong\|Downloading" "$WORK/game/launcher.log" || fail "no repair in the log"
echo "docs-screenshots: retry-countdown.png failed-run.png repair-half-way.png in $OUT"
