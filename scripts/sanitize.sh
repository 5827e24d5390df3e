#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer in a build directory of its own, and runs all of ctest.
# Every report is fatal: the sanitizers abort at the first one, so the test
# that triggered it fails.
#   scripts/sanitize.sh [BUILD-DIR] [JOBS]     (default build-sanitize, nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
jobs=${2:-$(nproc)}
# The asan preset of CMakePresets.json: -O1 and -g1, line tables only,
# which is all a report's stack needs (inlined frames included); the code
# is the same and it compiles a third faster.
cmake --preset asan -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" -- --no-print-directory
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=${LSAN_OPTIONS:-}
ctest --test-dir "$build" --output-on-failure -j "$jobs"
