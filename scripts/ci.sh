#!/usr/bin/env bash
# The whole check that `make test` runs (and CI with it), in five stages:
# the suite; the suite again under ASan + UBSan + LSan; the threaded tests
# under ThreadSanitizer; the end-to-end
# valgrind runs on damaged pictures; a short run of every fuzz target.
# Every stage runs even when an earlier one fails; any failure or
# sanitizer report makes the whole run fail.
#   scripts/ci.sh BUILD-DIR JOBS            (FUZZ_SECONDS, default 20)
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1
jobs=$2
failed=()
stage() {  # NAME COMMAND...
  local name=$1 start=$SECONDS
  shift
  echo "==== $name"
  if "$@"; then
    echo "==== $name: passed ($(( SECONDS - start )) s)"
  else
    echo "==== $name: FAILED ($(( SECONDS - start )) s)"
    failed+=("$name")
  fi
}
# ctest starts the tests that took longest first, from the times it kept
# of the last run; the instrumented builds, on their first run, take the
# suite's times, so that no long test starts last with the other jobs idle.
seed_test_times() {  # FROM-BUILD TO-BUILD
  local times=Testing/Temporary/CTestCostData.txt
  [ -f "$1/$times" ] && [ ! -f "$2/$times" ] || return 0
  mkdir -p "$2/Testing/Temporary" && cp "$1/$times" "$2/$times"
}
stage "tests" ctest --test-dir "$build" --output-on-failure -j "$jobs"
seed_test_times "$build" build-sanitize
stage "sanitizers" scripts/sanitize.sh build-sanitize "$jobs"
seed_test_times "$build" build-tsan
stage "threads" scripts/tsan.sh build-tsan "$jobs"
stage "valgrind" scripts/valgrind-runs.sh "$build" "$jobs"
stage "fuzzing" scripts/fuzz.sh "${FUZZ_SECONDS:-20}" "$jobs"
if [ ${#failed[@]} -gt 0 ]; then
  echo "make test: failed: ${failed[*]}" >&2
  exit 1
fi
echo "make test: all passed"
