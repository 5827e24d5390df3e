#!/usr/bin/env bash
# The main job: what the module can show so far.
set -euo pipefail
build=${1:-build}
if [ -x "$build/ham4q" ]; then
  "$build/ham4q" about
else
  echo "HAM.4QE built at $build/HAM.4QE"
fi
