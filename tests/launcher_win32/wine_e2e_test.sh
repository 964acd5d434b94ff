#!/bin/bash
# The Windows launcher end to end under Wine on a real X desktop (Xvfb, picom, openbox), against
# a site published here by the Linux zorv-publish and served by tests/http_test_server.py on
# 127.0.0.1 at the port the launcher was built for. Driven by the mouse and the keyboard
# (xdotool) and read by the probe (window messages) and the game folder's launcher.log:
#
#   1. the skin composed with its alpha over the desktop, the companion keyed and owned;
#   2. a server chosen by a click on its radio button, Play installs the site (a folder and files
#      named in Vietnamese) and starts client.exe with "<argument> <stamp>"; the launcher ends, 1;
#   3. Close during a download asks "Hủy bỏ cập nhật?": No goes on, Yes stops the run;
#   4. a second start on the same folder brings the first to the front and ends, 0;
#   5. from the window's menu (right click, Shift+F10): pause and resume, the settings (the
#      limit changed and saved to the player's settings file) and the repair of a damaged file;
# and on the way the window's place, icon and offline faces, Play without a server, Minimise and
# restore, and no crash.
#
# Usage: wine_e2e_test.sh LAUNCHER.exe PROBE.exe CLIENT_STANDIN.exe LINUX_BUILD [PORT]
#   LINUX_BUILD: the Linux build folder, for tools/zorv-publish; PORT: the port of the launcher's
#   update address (8717). WINEPREFIX names the prefix (made when missing; a new one in the
#   scratch folder when unset), WINE the wine program. Exit status 77: something it needs is missing (skipped). On a failure the scratch
#   folder is kept: its path, a screenshot and the tail of launcher.log are printed.
set -u
for f in "$1" "$2" "$3"; do
    [ -f "$f" ] || { echo "SKIP: $f is not built"; exit 77; }
done
launcher_exe=$(realpath "$1")
probe=$(realpath "$2")
standin=$(realpath "$3")
publish=$(realpath "$4")/tools/zorv-publish
port=${5:-8717}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WINE=${WINE:-wine}
export WINEDEBUG=-all
# No Gecko here: the web views show the launcher's offline face.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export LANG=C.UTF-8 no_proxy=127.0.0.1,localhost

. "$ROOT/tests/support/wine_desktop.sh"
. "$ROOT/tests/support/x11_window.sh"
. "$ROOT/tests/support/skin_picture.sh"
desktop_tools cmp dd
[ -x "$publish" ] || { echo "SKIP: no Linux zorv-publish at $publish"; exit 77; }

work=$(mktemp -d /tmp/zorv-wine-e2e-XXXXXX)
# The test writes the player's settings of its Wine user: never those of the default prefix.
export WINEPREFIX=${WINEPREFIX:-$work/wineprefix}
pids=()
launcher_pid=
game=
failed=0
cleanup() {
    local pid
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    if [ "$failed" = 0 ]; then rm -rf "$work"; else echo "the scratch folder is kept: $work"; fi
}
trap cleanup EXIT

pass() { echo "ok: $*"; }
report_failure() {
    echo "FAIL: $*"
    failed=$((failed + 1))
    [ -n "${DISPLAY:-}" ] && import -window root "$work/failure-$failed.png" 2>/dev/null &&
        echo "  screenshot: $work/failure-$failed.png"
    crash_report
    if [ -n "$game" ] && [ -f "$game/launcher.log" ]; then
        echo "  --- the last lines of $game/launcher.log"
        tail -n 12 "$game/launcher.log" | sed 's/^/  /'
    fi
}
# A launcher that crashed: Wine's line about it, with the function of the faulting address when
# the cross tools can tell it.
crash_report() {
    local line address symbol
    while read -r line; do
        echo "  the launcher crashed: $line"
        address=$(sed -n 's/.* at address \([0-9A-Fa-f]*\).*/\1/p' <<<"$line")
        command -v x86_64-w64-mingw32-nm >/dev/null && [ -n "$address" ] || continue
        symbol=$(x86_64-w64-mingw32-nm -C "$launcher_exe" 2>/dev/null | sort |
            awk -v a="$(printf '%016x' "0x$address")" '$1 <= a {s = $0} END {print s}')
        [ -n "$symbol" ] && echo "  in: $symbol"
    done < <(grep -h '^wine: Unhandled' "$work"/*.out 2>/dev/null | sort -u)
}
fail() { report_failure "$*"; }
die() {
    report_failure "$*"
    exit 1
}
# check DESCRIPTION COMMAND...: passes or fails (and goes on).
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# --- The site: one version whose files are named in Vietnamese, two servers.
src=$work/publish-src
site=$work/site
big="dữ liệu/bản đồ.dat"
table="dữ liệu/bảng vật phẩm.csv"
mkdir -p "$src/v0" "$src/v1/dữ liệu"
# Eight MB that do not compress: long enough to watch under a speed limit.
head -c 8388608 /dev/urandom >"$src/v1/$big"
printf 'id,tên,giá\n1,Kiếm Rồng,1200\n2,Giáp Thiêng,900\n' >"$src/v1/$table"
printf 'id,name\n1,item\n' >"$src/items.csv"
# A newer build of the launcher itself (the same program with bytes after it): the update puts
# it in place of the one that runs it.
{ cat "$launcher_exe"; head -c 65536 /dev/zero | tr '\0' Z; } >"$src/v1/zorv-launcher.exe"
cp -r "$ROOT/tools/demo/site" "$site"  # the web pages (not shown under Wine: no Gecko)
{
    "$publish" init "$site" &&
        "$publish" version "$site" --from "$src/v0" --to "$src/v1" &&
        "$publish" server "$site" --name "Rồng Thiêng" --item-table "$src/items.csv" \
            --arg "-server 1 -port 7001" &&
        "$publish" server "$site" --name "Phượng Hoàng" --item-table "$src/items.csv" \
            --arg "-server 2 -port 7002"
} >"$work/publish.log" 2>&1 || die "zorv-publish: $(tail -n 5 "$work/publish.log")"

# The launcher's update address is built in: the port is waited for while another test holds it.
server_started() {
    python3 "$ROOT/tests/http_test_server.py" --root "$site" --port "$port" >"$work/server.out" \
        2>"$work/server.err" &
    server_pid=$!
    while kill -0 "$server_pid" 2>/dev/null; do
        grep -q '^PORT' "$work/server.out" && return 0
        sleep 0.1
    done
    sleep 0.5
    return 1
}
server_deadline=$((SECONDS + 60))
until server_started || [ "$SECONDS" -ge "$server_deadline" ]; do :; done
kill -0 "$server_pid" 2>/dev/null ||
    die "no update server on 127.0.0.1:$port for a minute: $(tail -n 1 "$work/server.err")"
pids+=("$server_pid")
# server_get PATH, server_post PATH: the test server's own requests (its log, its reset).
server_get() { python3 -c 'import sys, urllib.request
sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().decode())' "http://127.0.0.1:$port/$1"; }
server_post() { python3 -c 'import sys, urllib.request
urllib.request.urlopen(urllib.request.Request(sys.argv[1], data=b""))' "http://127.0.0.1:$port/$1"; }

desktop_start 1600x900
# A window of one colour under everything: what the skin's transparent pixels must show.
$WINE "$probe" backdrop "$(winpath "$work/backdrop.log")" >/dev/null 2>&1 &
pids+=($!)
wait_for "the backdrop" grep -q '^ready' "$work/backdrop.log"
backdrop="40 110 180"

# The player's settings file of this Wine user (%APPDATA%\zorv\zorv-launcher.ini).
appdata=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming
ini=$appdata/zorv/zorv-launcher.ini
write_settings() {  # LIMIT (bytes a second)
    mkdir -p "$(dirname "$ini")"
    printf '[download]\r\nspeed_limit=%s\r\n\r\n[client]\r\nrunner=\r\n' "$1" >"$ini"
}
saved_limit() {  # the speed limit of the settings file (UTF-8 or UTF-16)
    tr -d '\000\r' <"$ini" | sed 's/^\xef\xbb\xbf//; s/^\xff\xfe//' |
        awk -F= '/^\[/ {section = $0} section == "[download]" && $1 == "speed_limit" {print $2}'
}

# --- The launcher and what it writes.
# new_game DIR: a game folder with the launcher and the client stand-in, as a player has it.
new_game() {
    mkdir -p "$1"
    cp "$launcher_exe" "$1/zorv-launcher.exe"
    cp "$standin" "$1/client.exe"
}
log_mark=0
# start_launcher NAME DIR [ARGS...]: starts DIR's launcher from DIR with ARGS; waits for its window.
start_launcher() {
    local name=$1
    game=$2
    shift 2
    log_mark=$(cat "$game/launcher.log" 2>/dev/null | wc -l)
    (cd "$game" && exec $WINE ./zorv-launcher.exe "$@" >"$work/$name.out" 2>&1) &
    launcher_pid=$!
    pids+=("$launcher_pid")
    wait_for -t 30 "the launcher's window (run $name)" log_has "cửa sổ đã hiện"
    wait_for "the window ZORV" run_probe rect ZORV
    wait_for "the companion panel" run_probe rect @ZORV 1000
}
# log_has TEXT: a line of this run of launcher.log holds TEXT.
log_has() { tail -n +$((log_mark + 1)) "$game/launcher.log" 2>/dev/null | grep -qF -- "$1"; }
launcher_alive() { kill -0 "$launcher_pid" 2>/dev/null; }
launcher_ended() { ! launcher_alive; }
# wait_end SECONDS: waits for the launcher to end; its exit code in `code`.
wait_end() {
    wait_for -t "$1" "the launcher to end" launcher_ended
    code=0
    wait "$launcher_pid" || code=$?
    launcher_pid=
}

progress() { run_probe pos @ZORV 1000; }
progress_above() { [ "$(progress)" -gt "$1" ]; }
# A message box of the launcher (titled with the program's name) showing TEXT.
box_says() { [ "$(run_probe text zorv-launcher 65535)" = "$1" ]; }
box_starts() { case "$(run_probe text zorv-launcher 65535)" in "$1"*) return 0 ;; esac; return 1; }
box_gone() { [ "$(run_probe exists zorv-launcher)" = 0 ]; }
# get_rect TITLE [ID]: the screen rectangle of a window or control into rl rt rr rb, or dies.
get_rect() {
    local answer
    answer=$(run_probe rect "$@") || die "no $* ($answer)"
    read -r rl rt rr rb <<<"$answer"
}
click_control() {  # TITLE ID: a click of the mouse in its middle
    get_rect "$1" "$2"
    press $(((rl + rr) / 2)) $(((rt + rb) / 2))
}
click_radio() {  # ID: a click on the radio button's circle, at its left
    get_rect @ZORV "$1"
    press $((rl + 6)) $(((rt + rb) / 2))
}
# answer ID: a click on the message box's button (IDOK 1, IDYES 6, IDNO 7); waits for it to go.
# A button the mouse cannot reach (another window over it) is a failure; the answer is then
# given by BM_CLICK, so that the rest can go on.
answer() {
    local x y below
    get_rect zorv-launcher "$1"
    x=$(((rl + rr) / 2)) y=$(((rt + rb) / 2))
    below=$(run_probe at "$x" "$y")
    press "$x" "$y"
    poll 3 box_gone && return 0
    fail "a click on the button $1 of \"$(run_probe text zorv-launcher 65535)\" did not reach it; at that point Windows had \"$below\" on top, and has \"$(run_probe at "$x" "$y")\" after the click"
    run_probe click zorv-launcher "$1"
    wait_for "the message box to close" box_gone
}
menu_open() { [ "$(run_probe menu | cut -d' ' -f1)" = 1 ]; }
menu_closed() { [ "$(run_probe menu)" = 0 ]; }
activate_launcher() { timeout 5 xdotool windowactivate --sync "$(find_window '^ZORV$')" >/dev/null 2>&1; }
# menu_choose HOW KEY: opens the window's menu (HOW: "right" clicks the skin, "keys" presses
# Shift+F10) and chooses its first (Home) or last (End) entry with the keyboard.
menu_choose() {
    activate_launcher
    if [ "$1" = right ]; then
        press $((left + spot_x)) $((top + spot_y)) 3
    else
        xdotool key shift+F10
    fi
    wait_for "the window's menu to open" menu_open
    xdotool key "$2"
    sleep 0.1
    xdotool key Return
    wait_for "the menu to close" menu_closed
}

# skin_spot: a point of opaque skin (window coordinates) that no control of the window or of its
# companion covers, for the right click.
skin_spot() {
    local rects x y l t r b free
    rects=$( (run_probe children ZORV; run_probe children @ZORV) | awk '$6 == 1 {print $2, $3, $4, $5}')
    for point in "200 200" "645 341" "300 150" "1000 150" "150 400" "645 600" "900 500"; do
        read -r x y <<<"$point"
        [ "$(convert "$ROOT/resources/png/131.png" -format "%[fx:int(255*p{$x,$y}.a)]" info:)" = 255 ] ||
            continue
        free=1
        while read -r l t r b; do
            [ -n "$l" ] || continue
            if [ $((left + x)) -ge "$l" ] && [ $((left + x)) -lt "$r" ] &&
                [ $((top + y)) -ge "$t" ] && [ $((top + y)) -lt "$b" ]; then free=0; fi
        done <<<"$rects"
        [ "$free" = 1 ] && { echo "$x $y"; return 0; }
    done
    return 1
}

# ======== Run A: a fresh folder, slowed by the player's speed limit (200 KB/s).
gameA=$work/game
new_game "$gameA"
write_settings 204800
start_launcher A "$gameA"
sleep 0.5  # the compositor's first frame
get_rect ZORV
left=$rl top=$rt right=$rr bottom=$rb
[ "$((right - left))x$((bottom - top))" = 1290x682 ] && pass "the window is the skin's 1290x682" ||
    fail "the window is $((right - left))x$((bottom - top)), not 1290x682"
# Centred on the work area as the dialog it was made from, with a caption and frame (its
# template's style) that then go: above and left of the exact centre by half of what they add.
read -r al at ar ab < <(run_probe workarea)
read -r fw fh < <(run_probe framed 1290 682)
centred="$((al + (ar - al - fw) / 2)) $((at + (ab - at - fh) / 2))"
[ "$left $top" = "$centred" ] && pass "the window is centred on the work area ($centred)" ||
    fail "the window is at $left $top, not centred on the work area $al $at $ar $ab as a ${fw}x$fh dialog ($centred)"
read -r spot_x spot_y < <(skin_spot) || die "no free point of opaque skin"

# 1. The composed picture.
check "the skin is composed with its alpha over the desktop" \
    composed_check "$ROOT/resources/png/131.png" ZORV @ZORV
check "no pixel of the key colour shows" no_key_colour
# The application's icon on the window, for the taskbar and Alt+Tab.
has_icon() { xprop -id "$(find_window '^ZORV$')" _NET_WM_ICON | grep -q 'Icon ('; }
check "the window carries the application's icon" has_icon
case "$(run_probe layered ZORV)" in "layered 1 "*) pass "the window is layered" ;;
    *) fail "the window: $(run_probe layered ZORV)" ;; esac
[ "$(run_probe layered @ZORV)" = "layered 1 key 00ff00 flags 1" ] &&
    pass "the companion is keyed by pure green" || fail "the companion: $(run_probe layered @ZORV)"
[ "$(run_probe owner @ZORV)" = ZORV ] && pass "the companion is owned by the window" ||
    fail "the companion's owner: $(run_probe owner @ZORV)"

# 2. A server chosen by a click, Play.
click_radio 1011
[ "$(run_probe check @ZORV 1011)" = 1 ] && pass "a click chose the second server" ||
    fail "the second server's radio button after the click: $(run_probe check @ZORV 1011)"
click_control ZORV 1002
wait_for "Play to start the run" log_has "Play: máy chủ 2"
wait_for -t 30 "the download to show on the progress bar" progress_above 0
pass "Play started the download"

# 3. Close during the download: No goes on.
click_control ZORV 1003
wait_for "the question on Close" box_says "Hủy bỏ cập nhật?"
pass "Close during the download asks \"Hủy bỏ cập nhật?\""
answer 7
before=$(progress)
wait_for -t 20 "the download to go on after No" progress_above "$before"
launcher_alive && pass "No keeps the download going" || die "the launcher ended after No"

# The web views cannot show the site under Wine (no Gecko): once their pages have failed, each
# shows the launcher's offline face, a picture of many colours, never the key colour's hole nor
# a blank pane.
offline_face() {  # ID
    local rect l t r b colours
    rect=$(run_probe rect @ZORV "$1") || return 1
    read -r l t r b <<<"$rect"
    import -window root "$work/face.png" || return 1
    colours=$(convert "$work/face.png" -crop "$((r - l))x$((b - t))+$l+$t" +repage -format "%k" info:)
    echo "web view $1: $((r - l))x$((b - t)), $colours colours" >"$work/face-$1.txt"
    [ "$((r - l))" -gt 0 ] && [ "$((b - t))" -gt 0 ] && [ "$colours" -gt 8 ]
}
for view in "1020 news" "1021 slide"; do
    read -r id name <<<"$view"
    poll 15 offline_face "$id" && pass "the $name view shows the offline face ($(cat "$work/face-$id.txt"))" ||
        fail "the $name view shows no offline face: $(cat "$work/face-$id.txt" 2>/dev/null)"
done

# 5a. Pause and resume from the menu: the last entry while a run goes.
menu_choose keys End
wait_for "the pause in the log" log_has "tạm dừng tải về"
sleep 0.5  # what was already on its way
paused_at=$(progress)
sleep 1.5  # at 200 KB/s the bar moves on by about 3% in this time, unless paused
[ "$(progress)" = "$paused_at" ] && pass "paused from the menu (Shift+F10): the progress stops at $paused_at" ||
    fail "the progress moved while paused: $paused_at, then $(progress)"
menu_choose right End
wait_for "the resume in the log" log_has "tiếp tục tải về"
wait_for -t 20 "the download to go on after the resume" progress_above "$paused_at"
pass "resumed from the menu (right click): the progress goes on"

# 5b. The settings from the menu (its first entry): the limit raised to 5000 KB/s.
menu_choose right Home
wait_for "the settings dialog" run_probe rect "Cài đặt" 1201
[ "$(run_probe text "Cài đặt" 1201)" = 200 ] && pass "the settings show the limit, 200 KB/s" ||
    fail "the settings' limit reads \"$(run_probe text "Cài đặt" 1201)\", not 200"
settings_ids=$(run_probe children "Cài đặt" | awk '{print $1}' | sort -n | tr '\n' ' ')
for id in 1 2 1201 1203 1204; do
    [[ " $settings_ids" == *" $id "* ]] || fail "the settings dialog has no control $id (it has $settings_ids)"
done
main_disabled() {  # WS_DISABLED
    local style
    style=$(run_probe style ZORV | awk '{print $2}')
    [ -n "$style" ] && (((0x$style & 0x08000000) != 0))
}
main_disabled && pass "the settings dialog is modal" ||
    fail "the window still takes input under the settings dialog: $(run_probe style ZORV)"
click_control "Cài đặt" 1201
xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xdotool type 5000
[ "$(run_probe text "Cài đặt" 1201)" = 5000 ] || fail "typed 5000, the edit reads $(run_probe text "Cài đặt" 1201)"
click_control "Cài đặt" 1
dialog_gone() { [ "$(run_probe exists "Cài đặt")" = 0 ]; }
wait_for "the settings dialog to close on Save" dialog_gone
wait_for "the settings in the log" log_has "cài đặt: giới hạn tốc độ 5120000 byte/giây"
[ "$(saved_limit)" = 5120000 ] && pass "Save kept 5000 KB/s in the settings file" ||
    fail "the settings file holds speed_limit $(saved_limit): $(tr -d '\000' <"$ini")"

# 2. The run ends with the client started.
wait_end 60
[ "$code" = 1 ] && pass "the launcher ended with code 1 after starting the client" ||
    fail "the launcher ended with code $code, not 1"
log_has "kết thúc, mã 1" || fail "no \"kết thúc, mã 1\" in the log"
for f in "$big" "$table"; do
    cmp -s "$src/v1/$f" "$gameA/$f" && pass "installed $f" || fail "$f is not installed whole"
done
[ "$(cat "$gameA/game.ver" 2>/dev/null)" = 1 ] || fail "game.ver holds $(cat "$gameA/game.ver" 2>/dev/null)"
wait_for "the client's started.txt" test -f "$gameA/started.txt"
read -r command_line < <(tr -d '\r' <"$gameA/started.txt")
folder=$(tr -d '\r' <"$gameA/started.txt" | sed -n 2p)
[[ "$command_line" =~ ^\"?[^\"]*client\.exe\"?\ -server\ 2\ -port\ 7002\ -?[0-9]+$ ]] &&
    pass "client.exe was started with the argument and the stamp: $command_line" ||
    fail "client.exe's command line: $command_line"
# The stamp: the time of the start in seconds, UTC plus the build's offset (the game client's
# clock), within the minutes this test takes.
offset=$(sed -n 's/^ZORV_LAUNCH_STAMP_OFFSET:STRING=//p' "$(dirname "$launcher_exe")/../../CMakeCache.txt" 2>/dev/null)
stamp=${command_line##* }
if [ -n "$offset" ] && [[ "$stamp" =~ ^-?[0-9]+$ ]]; then
    drift=$((stamp - $(date +%s) - offset))
    [ "${drift#-}" -le 300 ] && pass "the stamp is the time of the start with the offset $offset" ||
        fail "the stamp $stamp is $drift s off the time now plus the offset $offset"
fi
[ "$folder" = "$(winpath "$gameA")" ] && pass "client.exe started in the game folder" ||
    fail "client.exe started in $folder, not $(winpath "$gameA")"
# The launcher updated itself: the new build in its place, the running one moved aside.
old_copies() { find "$gameA" -maxdepth 1 -name '.zorv-old-*' | sort; }
cmp -s "$src/v1/zorv-launcher.exe" "$gameA/zorv-launcher.exe" &&
    pass "the update put the new zorv-launcher.exe in place of the running one" ||
    fail "zorv-launcher.exe is not the new build after the update"
copies=$(old_copies)
[ "$(grep -c . <<<"$copies")" = 1 ] && cmp -s "$launcher_exe" "$copies" &&
    pass "the running launcher was moved aside ($(basename "$copies"))" ||
    fail "the old launcher's copies: ${copies:-none}"

# ======== Run B: the installed folder.
start_launcher B "$gameA"
no_old_copy() { [ -z "$(old_copies)" ]; }
wait_for "the old launcher's copy to be removed" no_old_copy
pass "the next start (the new build) removed the old copy"
# 4. A second start on the same folder, while another window is in front.
timeout 5 xdotool windowactivate --sync "$(find_window '^Probe backdrop$')" >/dev/null 2>&1
backdrop_in_front() { [ "$(run_probe foreground)" = "Probe backdrop" ]; }
wait_for "another window to be in front of the launcher" backdrop_in_front
first_pid=$launcher_pid
(cd "$work" && exec $WINE "$gameA/zorv-launcher.exe" --dir "$(winpath "$gameA")" >"$work/B2.out" 2>&1) &
launcher_pid=$!
pids+=("$launcher_pid")
wait_end 30
launcher_pid=$first_pid
[ "$code" = 0 ] && pass "a second start on the folder ended with code 0" ||
    fail "the second start ended with code $code, not 0"
wait_for "the first to hear of the second" log_has "một trình khởi động khác yêu cầu đưa cửa sổ lên trước"
in_front() { [ "$(run_probe foreground)" = ZORV ]; }
wait_for "the first window to come to the front" in_front
pass "the second start brought the first window to the front"
launcher_alive || die "the first launcher ended"

# 5c. The repair from the menu (its last entry when no run goes): a damaged piece is mended.
[ -f "$gameA/$big" ] || die "$big is not there to be damaged"
printf 'Z%.0s' $(seq 4096) | dd of="$gameA/$big" bs=1 seek=1048586 conv=notrunc status=none
cmp -s "$src/v1/$big" "$gameA/$big" && die "the file was not damaged"
server_post __reset || fail "the test server's log was not reset"
menu_choose right End
wait_for "the repair in the log" log_has "menu: kiểm tra và sửa tập tin game"
wait_for -t 30 "the repair's question" box_starts "Cần tải về"
pass "the repair asks first: $(run_probe text zorv-launcher 65535 | head -n1)"
answer 6
mended() { cmp -s "$src/v1/$big" "$gameA/$big"; }
wait_for -t 30 "the damaged file to be mended" mended
pass "Yes to the repair mended $big"
wait_for -t 30 "the end of the repair" log_has "kết thúc lượt cập nhật:"
# Only the damaged piece came again, not the whole file.
repair_bytes=$(server_get __log | python3 -c 'import json, sys
print(sum(r["sent"] for r in json.load(sys.stdin) if "/delivery/objects/" in r["path"]))')
[ "$repair_bytes" -gt 0 ] && [ "$repair_bytes" -lt 2097152 ] &&
    pass "the repair fetched $repair_bytes bytes of the 8 MB file" ||
    fail "the repair fetched $repair_bytes bytes of objects (one piece expected)"
# Minimise (its button) takes the companion along; restored, both are back in their place.
click_control ZORV 1009
# The companion went with it: hidden, or moved to the minimised place and shrunk to nothing.
companion_gone() {
    local l t r b
    [ "$(run_probe exists @ZORV)" = 0 ] && return 0
    read -r l t r b < <(run_probe rect @ZORV)
    [ "$l" -le -30000 ] || [ "$r" -le "$l" ] || [ "$b" -le "$t" ]
}
minimised() { [ "$(run_probe shown ZORV)" = 0 ] && companion_gone; }
poll 5 minimised && pass "Minimise hides the window and its companion" ||
    fail "after Minimise: window shown $(run_probe shown ZORV), companion at $(run_probe rect @ZORV)"
sleep 0.5  # the window manager's part of the minimise; a restore at once races it (see below)
run_probe command ZORV restore
restored() {
    [ "$(run_probe rect ZORV)" = "$left $top $right $bottom" ] &&
        [ "$(run_probe rect @ZORV)" = "$left $top $right $bottom" ]
}
# A restore that came within a moment of the minimise has been seen to leave the companion 1x1
# at the window's corner; a failure here prints the companion's rectangle.
poll 5 restored && pass "restored, the window and its companion are back in their place" ||
    fail "after the restore: window $(run_probe rect ZORV), companion $(run_probe rect @ZORV 2>&1)"
click_control ZORV 1003
wait_end 20
[ "$code" = 0 ] && pass "Close ended the launcher with code 0" || fail "Close: exit code $code, not 0"

# ======== Run C: a fresh folder named in Vietnamese, started with --dir from elsewhere, 100 KB/s.
gameC="$work/Trò chơi"
new_game "$gameC"
write_settings 102400
game=$gameC
log_mark=0
(cd "$work" && exec $WINE "$gameC/zorv-launcher.exe" --dir "$(winpath "$gameC")" >"$work/C.out" 2>&1) &
launcher_pid=$!
pids+=("$launcher_pid")
wait_for -t 30 "the launcher's window (run C)" log_has "cửa sổ đã hiện"
wait_for "the companion panel" run_probe rect @ZORV 1000
# Play without a server.
click_control ZORV 1002
wait_for "the message on Play without a server" box_says "Vui lòng chọn máy chủ để vào game"
pass "Play without a server says \"Vui lòng chọn máy chủ để vào game\""
answer 1
click_radio 1010
[ "$(run_probe check @ZORV 1010)" = 1 ] || fail "the first server's radio button after the click"
click_control ZORV 1002
wait_for "Play to start the run" log_has "Play: máy chủ 1"
wait_for -t 30 "the download to show on the progress bar" progress_above 0
# 3. Close, Yes: the run stops, the window stays.
click_control ZORV 1003
wait_for "the question on Close" box_says "Hủy bỏ cập nhật?"
answer 6
wait_for -t 20 "the cancelled run's end" log_has "kết thúc lượt cập nhật: đã hủy"
play_back() { [ "$(run_probe enabled ZORV 1002)" = 1 ]; }
wait_for "Play to be offered again" play_back
launcher_alive && pass "Yes stopped the download; the window stays with Play" || fail "the launcher ended on Yes"
# What had come whole before the cancel may be in place; the big file and the version not.
[ ! -e "$gameC/started.txt" ] && [ ! -e "$gameC/$big" ] && [ "$(cat "$gameC/game.ver" 2>/dev/null)" != 1 ] &&
    pass "the cancelled run started nothing and did not finish the version" ||
    fail "after the cancel: game.ver $(cat "$gameC/game.ver" 2>/dev/null), $(ls "$gameC" "$gameC/dữ liệu" | tr '\n' ' ')"
click_control ZORV 1003
wait_end 20
[ "$code" = 0 ] || fail "Close after the cancel: exit code $code, not 0"

grep -q '^wine: Unhandled' "$work"/*.out && fail "a launcher crashed"
echo "Windows launcher under Wine: $failed failures"
[ "$failed" = 0 ]
