#!/bin/sh
# The long differential run of the fixed-point library: both arithmetic
# paths compared on many millions of argument sets.
# Usage: scripts/long-tests.sh [build-dir] (default "build"); the count of
# random sets per routine can be changed with FIXMATH_LONG_COUNT.
set -eu
build=${1:-build}
count=${FIXMATH_LONG_COUNT:-2000000}
program="$build/tests/fixmath/fixmath_differential"
if [ ! -x "$program" ]; then
    echo "long-tests: $program not found; build first (make build)" >&2
    exit 1
fi
exec "$program" "$count"
