#!/bin/sh
# Runs fuzz targets of a ZORV_FUZZ build, each for a while, from a copy of its committed seeds
# (the committed corpus is never written to). An input that fails a target is kept under
# <build>/fuzz-findings/<target>/ and the target's log is shown.
#
#   sh fuzz/run_fuzzers.sh BUILD_DIR [SECONDS_EACH] [TARGET...]
#
# Targets are named as the folders of fuzz/corpus/ (default: all of them); 30 s each by default.
# Prints one line per target and a last line "fuzz: N passed, N failed"; exits 1 if any failed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [SECONDS_EACH] [TARGET...]" >&2; exit 2; }
build=$(cd "$1" && pwd) || exit 2
seconds=${2:-30}
if [ $# -ge 2 ]; then shift 2; else shift $#; fi
targets=${*:-$(ls "$here/corpus")}

# Any finding stops the target at once, with a stack.
# libarchive 3.6.2 asks for whatever a hostile 7z header claims (17 GB seen) when our own
# reader leaves such an archive to it: a request that is refused, or reserved and never
# touched, is no fault; the RSS limit still catches memory really used.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

work=$(mktemp -d "${TMPDIR:-/tmp}/zorv-fuzz-run.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
passed=0
failed=0
for name in $targets; do
    binary="$build/fuzz/fuzz_$name"
    findings="$build/fuzz-findings/$name"
    mkdir -p "$work/$name/corpus" "$work/$name/tmp" "$findings"
    cp "$here/corpus/$name/"* "$work/$name/corpus/" 2>/dev/null
    log="$work/$name/log"
    if [ ! -x "$binary" ]; then
        echo "fuzz_$name: FAILED (no program $binary)"
        failed=$((failed + 1))
        continue
    fi
    # Scratch files of the targets live on a memory file system when there is one.
    scratch=/dev/shm
    [ -d "$scratch" ] && [ -w "$scratch" ] || scratch=$work/$name/tmp
    scratch=$(mktemp -d "$scratch/zorv-fuzz-$name.XXXXXX")
    if ZORV_FUZZ_TMP=$scratch "$binary" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=4096 -malloc_limit_mb=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work/$name/corpus" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz_$name: passed (${runs:-?} inputs in ${seconds} s)"
        passed=$((passed + 1))
    else
        echo "fuzz_$name: FAILED; the input is kept in $findings/. The end of its log:"
        tail -n 60 "$log"
        failed=$((failed + 1))
    fi
    rm -rf "$scratch"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
