#!/bin/sh
# Installs what is needed, builds everything and runs every test: the whole build with the GUI
# and its tests; then the engine, the tools and their tests again with AddressSanitizer and
# UndefinedBehaviorSanitizer (the GUI stays uninstrumented); then every fuzz target for a while
# from its committed seeds. The last line counts the stages that passed and failed; the exit
# status is non-zero when any failed.
#
# Last, the engine, zorv-update and the engine's tests built for Windows (mingw-w64) and run
# under Wine (scripts/test-windows.sh).
#
# Build folders: BUILD_DIR (build), ASAN_BUILD_DIR (build-asan), FUZZ_BUILD_DIR (build-fuzz),
# WINDOWS_BUILD_DIR (build-windows). FUZZ_SECONDS (30) is the time each fuzz target runs;
# ZORV_NO_SANITIZERS=1 leaves out the sanitizer and fuzz stages, ZORV_NO_WINDOWS=1 the Windows one.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
ASAN_BUILD=${ASAN_BUILD_DIR:-build-asan}
FUZZ_BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
JOBS=$(nproc)

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_BUILD_GUI=ON -DZORV_BUILD_TESTS=ON
cmake --build "$BUILD" -j"$JOBS"
# Web views need this when run as root (test environment only); the GUI tests draw offscreen.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen

passed=0
failed=0
failures=
stage() {
    name=$1
    shift
    echo "== $name"
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        failures="$failures $name"
    fi
}

all_tests() {
    (cd "$BUILD" && ctest --output-on-failure --timeout 600)
}

sanitized_tests() {
    cmake -S . -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_BUILD_GUI=OFF \
        -DZORV_BUILD_BENCH=OFF -DZORV_BUILD_TESTS=ON -DZORV_SANITIZE=ON &&
        cmake --build "$ASAN_BUILD" -j"$JOBS" &&
        (cd "$ASAN_BUILD" &&
            ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
            UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            ctest --output-on-failure --timeout 900)
}

fuzz_targets() {
    cmake -S . -B "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DZORV_FUZZ=ON -DZORV_BUILD_TESTS=OFF -DZORV_BUILD_BENCH=OFF &&
        cmake --build "$FUZZ_BUILD" -j"$JOBS" --target zorv_fuzzers &&
        sh fuzz/run_fuzzers.sh "$FUZZ_BUILD" "$FUZZ_SECONDS"
}

stage "tests" all_tests
if [ "${ZORV_NO_SANITIZERS:-0}" != 1 ]; then
    stage "sanitizer tests" sanitized_tests
    stage "fuzz" fuzz_targets
fi

if [ "${ZORV_NO_WINDOWS:-0}" != 1 ]; then
    stage "windows tests under wine" sh scripts/test-windows.sh
fi

[ -z "$failures" ] || echo "failed stages:$failures"
echo "test stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
