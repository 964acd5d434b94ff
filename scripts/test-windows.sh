#!/bin/sh
# Builds the engine, zorv-update, the Win32 toolkits, the installer and the tests for Windows
# (scripts/build-windows.sh), then runs the tests under Wine in a fresh Wine prefix under the
# build folder: the engine's and the installer's headless, the toolkits' on an X desktop of their
# own. The test HTTP server and 7-Zip run on the Linux side, started for the tests by
# tests/support/linux_side.py on 127.0.0.1 (ZORV_LINUX_SIDE tells the tests where it listens).
# The last line counts the test programs that passed and failed.
#
#   WINDOWS_BUILD_DIR    build folder (build-windows)
set -e
cd "$(dirname "$0")/.."
BUILD=${WINDOWS_BUILD_DIR:-build-windows}
sh scripts/build-windows.sh

export WINEPREFIX="$(pwd)/$BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko to install: nothing here needs them
unset DISPLAY                              # headless: no window is ever opened
WINE=wine
command -v wine >/dev/null || WINE=/usr/lib/wine/wine64
rm -rf "$WINEPREFIX"
t0=$(date +%s)
$WINE wineboot -i >/dev/null 2>&1
# \\localhost\c$ and \\localhost\z$, the shares Windows gives every drive, for the tests of game
# folders on a network path: Wine finds \\server\share\ under dosdevices/unc/.
mkdir -p "$WINEPREFIX/dosdevices/unc/localhost"
ln -s ../../c: "$WINEPREFIX/dosdevices/unc/localhost/c\$"
ln -s ../../z: "$WINEPREFIX/dosdevices/unc/localhost/z\$"

# Tests left out under Wine, each with its reason. (Whole test files that need what only Linux
# has here are not built for Windows at all: tests/windows_tests.cmake.)
EXCLUDED=
# A publisher's secret key is kept private by its POSIX mode (0600), which Windows does not have;
# keys are made by zorv-publish, a Linux tool.
EXCLUDED="$EXCLUDED:SecretKeyFile.CreatedPrivateNeverOverAnythingAndReadBack"
# Its client stand-in is a shell script, which Wine starts as a Linux program: it reports its
# folder by its Linux name, not comparable with the Windows one. ClientStart, with a Windows
# stand-in, checks the same start.
EXCLUDED="$EXCLUDED:Flow.LaunchesTheClientWithArgumentWordsAndStamp"
# Its names pass; the staged file's Unix mode (0755) it then checks has no place on Windows, which
# keeps only read-only (README: limits).
EXCLUDED="$EXCLUDED:SevenZipCorpus.EntriesCarryNamesAndModes"
# Installs an archive of 70,000 files: through Wine's file layer that takes well over ten minutes
# (under a second on Linux); the budget it checks is the same code on both systems.
EXCLUDED="$EXCLUDED:StreamingInstall.ArchivesBeyondTheUncheckedBudgetWaitForTheWholeFile"
# The launcher's log refuses a symbolic link in its place and takes write access from group and
# others: the test makes a link, which Wine cannot here, and checks POSIX modes.
EXCLUDED="$EXCLUDED:RunLog.NeverWritesThroughALink:RunLog.OnlyItsOwnerWritesIt"

SIDE_OUT=$(mktemp)
python3 tests/support/linux_side.py --wineprefix "$WINEPREFIX" >"$SIDE_OUT" &
SIDE_PID=$!
trap 'kill $SIDE_PID 2>/dev/null; rm -f "$SIDE_OUT"' EXIT
while ! grep -q '^PORT' "$SIDE_OUT"; do
    kill -0 $SIDE_PID 2>/dev/null || { echo "the Linux side did not start" >&2; exit 1; }
    sleep 0.1
done
export ZORV_LINUX_SIDE="http://127.0.0.1:$(awk '/^PORT/ {print $2}' "$SIDE_OUT")"
export no_proxy=127.0.0.1,localhost
# The Linux build's zorv-publish makes the delivery site of the flow test (on the Linux side).
LINUX_PUBLISH=${ZORV_LINUX_PUBLISH:-$(pwd)/${BUILD_DIR:-build}/tools/zorv-publish}
if [ -x "$LINUX_PUBLISH" ]; then
    export ZORV_LINUX_PUBLISH="$LINUX_PUBLISH"
else
    echo "no Linux zorv-publish at $LINUX_PUBLISH: the delivery flow test is skipped"
fi

passed=0
failed=0
for program in windows_engine_tests windows_network_tests windows_sevenzip_tests \
    windows_launcher_core_tests; do
    echo "== wine $program"
    if $WINE "$BUILD/tests/$program.exe" --gtest_filter="*${EXCLUDED:+-${EXCLUDED#:}}"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
done
WINESERVER=wineserver
command -v wineserver >/dev/null || WINESERVER=/usr/lib/wine/wineserver
$WINESERVER -k 2>/dev/null || true

# The programs' manifest read back from them (and from a probe built with the other level), then
# the installer, silent, in the same prefix: installed, started where installed, uninstalled.
# Wine's menu builder stays off: it would copy the shortcuts into the Linux desktop's menus.
echo "== windows manifest"
if sh tests/windows_manifest/test_manifest.sh "$BUILD"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
fi
echo "== wine installer"
if WINE=$WINE WINESERVER=$WINESERVER WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=" \
    python3 tests/windows_installer/wine_install_test.py "$BUILD"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
fi
$WINESERVER -k 2>/dev/null || true

# The Win32 toolkits' own tests need a display for their windows (no window manager), and the
# browser host the system's HTML library (left out above) to fetch pages; Wine has no Gecko here,
# so pages are fetched but never shown.
for program in translucent_win32/windows_translucent_tests webview_win32/windows_webview_tests; do
    echo "== wine ${program#*/}"
    if command -v xvfb-run >/dev/null &&
        WINEDLLOVERRIDES="mscoree=" xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
            $WINE "$BUILD/tests/$program.exe"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
    $WINESERVER -k 2>/dev/null || true
done

# The Win32 toolkits on a real X desktop of their own (the script starts Xvfb, a compositor and a
# window manager), in the same prefix: its Wine server starts anew with the display.
echo "== wine translucent toolkit on an X desktop"
status=0
WINE=$WINE bash tests/translucent_win32/wine_desktop_test.sh \
    "$BUILD/tools/translucent_demo_win32/translucent_demo.exe" \
    "$BUILD/tests/translucent_win32/win32_probe.exe" || status=$?
case $status in
    0) passed=$((passed + 1)) ;;
    77) echo "(skipped)" ;;
    *) failed=$((failed + 1)) ;;
esac
$WINESERVER -k 2>/dev/null || true

# The launcher end to end on an X desktop of its own, against a site published by the Linux
# zorv-publish and served on 127.0.0.1 at the port of the launcher's built-in update address.
echo "== wine launcher end to end on an X desktop"
update_url=$(sed -n 's/^ZORV_UPDATE_BASE_URL:STRING=//p' "$BUILD/CMakeCache.txt")
status=0
case $update_url in
    http://127.0.0.1:[0-9]*)
        WINE=$WINE bash tests/launcher_win32/wine_e2e_test.sh \
            "$BUILD/launcher/win32/zorv-launcher.exe" \
            "$BUILD/tests/translucent_win32/win32_probe.exe" "$BUILD/tests/client_standin.exe" \
            "$(pwd)/${BUILD_DIR:-build}" "${update_url##*:}" || status=$?
        ;;
    *)
        echo "the launcher's update address $update_url is not on 127.0.0.1"
        status=77
        ;;
esac
case $status in
    0) passed=$((passed + 1)) ;;
    77) echo "(skipped)" ;;
    *) failed=$((failed + 1)) ;;
esac
$WINESERVER -k 2>/dev/null || true
echo "== windows: tests under Wine took $(($(date +%s) - t0)) s"
echo "windows test programs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
