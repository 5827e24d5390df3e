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
stage "tests" ctest --test-dir "$build" --output-on-failure -j "$jobs"
stage "sanitizers" scripts/sanitize.sh build-sanitize "$jobs"
stage "threads" scripts/tsan.sh build-tsan "$jobs"
stage "valgrind" scripts/valgrind-runs.sh "$build"
stage "fuzzing" scripts/fuzz.sh "${FUZZ_SECONDS:-20}" "$jobs"
if [ ${#failed[@]} -gt 0 ]; then
  echo "make test: failed: ${failed[*]}" >&2
  exit 1
fi
echo "make test: all passed"
