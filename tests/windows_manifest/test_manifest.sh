#!/bin/sh
# The Windows programs' manifest read back from the programs themselves: those of the Windows
# build ask the level it was configured with (asInvoker by default), a program built with
# requireAdministrator asks that, any other level stops the configuration, and the installer asks
# for the user's own rights.
#
#   test_manifest.sh BUILD_DIR
set -e
cd "$(dirname "$0")/../.."
BUILD=$1
LOCK=${ZORV_BUILD_LOCK:-/tmp/zorv-build.lock}
CHECK="python3 tests/windows_manifest/check_manifest.py"
LEVEL=$(sed -n 's/^ZORV_WINDOWS_EXECUTION_LEVEL:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
$CHECK "$BUILD/tools/zorv-update.exe" "$LEVEL"
if [ -f "$BUILD/launcher/win32/zorv-launcher.exe" ]; then
    $CHECK "$BUILD/launcher/win32/zorv-launcher.exe" "$LEVEL"
fi
# The installer asks for the user's own rights whatever the build's level: the folder it installs
# into is the user's.
$CHECK "$BUILD/zorv-launcher-setup.exe" asInvoker --themed

PROBE=$BUILD/manifest-probe
rm -rf "$PROBE"
configure() {  # LEVEL
    flock "$LOCK" cmake -S tests/windows_manifest -B "$PROBE/level-$1" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64-x86_64.cmake" \
        -DZORV_WINDOWS_EXECUTION_LEVEL="$1" >"$PROBE/level-$1.log" 2>&1
}
mkdir -p "$PROBE"
configure requireAdministrator || { cat "$PROBE/level-requireAdministrator.log" >&2; exit 1; }
flock "$LOCK" cmake --build "$PROBE/level-requireAdministrator" >/dev/null
$CHECK "$PROBE/level-requireAdministrator/manifest_probe.exe" requireAdministrator

for level in highestAvailable asinvoker ""; do
    if configure "$level" || ! grep -q "ZORV_WINDOWS_EXECUTION_LEVEL: asInvoker or" "$PROBE/level-$level.log"; then
        echo "level '$level' was not refused at configuration" >&2
        exit 1
    fi
done
echo "execution level: $LEVEL in the build, requireAdministrator on request, others refused"
