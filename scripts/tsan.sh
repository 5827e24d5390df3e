#!/usr/bin/env bash
# Builds the threaded tests with ThreadSanitizer in a build directory of
# its own (only the programs they need, so that the stage stays short) and
# runs them: both modules' passes on 2, 3 and 8 threads (and the other
# counts those tests use), the quality encoder's shares, and a worker's
# failure carried to the host's thread.  Every report is fatal.
#   scripts/tsan.sh [BUILD-DIR] [JOBS]     (default build-tsan, nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
# The test programs that hold those tests, and the tests' gtest suites.
programs=(export_flow_test hamx_tests hamx_module_test threads_tests)
suites='^(ThreadedExportTest|HamxEncoder|WorkerThreads|QualityModule|RowWavefront|JobCrew|PaletteRefiner|RowPalettes)\.'
build=${1:-build-tsan}
jobs=${2:-$(nproc)}
# The tsan preset of CMakePresets.json (-O1 -g1, as sanitize.sh's).
cmake --preset tsan -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target "${programs[@]}" -- --no-print-directory \
  >/dev/null
export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1:second_deadlock_stack=1
ctest --test-dir "$build" --output-on-failure -j "$jobs" \
  -R "$suites"
