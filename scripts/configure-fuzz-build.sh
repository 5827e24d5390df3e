#!/usr/bin/env bash
# Configures a clang build of the fuzz targets (HAM4Q_FUZZ=ON, no tests) in
# BUILD-DIR, with the whole project compiled with COMPILE-FLAGS and linked
# with LINK-FLAGS: the libFuzzer build of scripts/fuzz.sh and the coverage
# build of scripts/coverage.sh.
#   scripts/configure-fuzz-build.sh BUILD-DIR COMPILE-FLAGS LINK-FLAGS
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHAM4Q_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$2" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$2" \
  -DCMAKE_EXE_LINKER_FLAGS="$3" -DCMAKE_SHARED_LINKER_FLAGS="$3" >/dev/null
