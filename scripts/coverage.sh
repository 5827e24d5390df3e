#!/usr/bin/env bash
# Line coverage of the picture readers: the picture_reader fuzz target runs
# for a fixed time (60 s by default) from the seeds and the regression
# corpus, built with clang's source-based coverage in build-coverage/, and
# llvm-cov reports the lines of the readers it reached.
#   scripts/coverage.sh [SECONDS [JOBS]]
# The lines not reached are listed in build-coverage/readers-not-reached.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-$(nproc)}
for tool in clang++ llvm-profdata llvm-cov; do
  if ! command -v "$tool" >/dev/null; then
    echo "coverage: needs $tool (Debian: clang libclang-rt-14-dev llvm)" >&2
    exit 2
  fi
done
out=build-coverage
# The coverage preset of CMakePresets.json: clang, no tests.
cmake --preset coverage -B "$out" >/dev/null
cmake --build "$out" -j "$jobs" --target picture_reader_fuzz -- --no-print-directory >"$out/build.log" 2>&1 || {
  cat "$out/build.log" >&2
  exit 1
}

rm -rf "$out/seeds" "$out/corpus" "$out/profiles"
mkdir -p "$out/corpus" "$out/profiles" "$out/tmp"
scripts/fuzz-seeds.sh "$out/seeds"
program=$out/fuzz/picture_reader_fuzz
# The same bounds as scripts/fuzz.sh.
TMPDIR=$PWD/$out/tmp LLVM_PROFILE_FILE="$PWD/$out/profiles/%p.profraw" \
  "$program" -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$PWD/$out/" \
  "$out/corpus" fuzz/regressions/picture_reader_fuzz "$out/seeds/picture_reader_fuzz" >"$out/fuzz.log" 2>&1 || {
  echo "coverage: the fuzz run stopped on a finding; see $out/fuzz.log" >&2
  exit 1
}
llvm-profdata merge -sparse "$out"/profiles/*.profraw -o "$out/readers.profdata"

# Every reader, with what they share (block_reader.cpp is among *_reader.cpp).
readers=(host/imaging/*_reader.cpp host/imaging/file_bytes.cpp host/imaging/byterun1.cpp host/imaging/image_limits.cpp)
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz.log" | tail -1)
echo "coverage: picture_reader_fuzz, $seconds s, ${execs:-?} inputs"
echo "line coverage of the readers:"
llvm-cov report "$program" -instr-profile="$out/readers.profdata" "${readers[@]}" |
  awk 'NR == 1 { print "file lines missed cover"; next } !/^-/ { print $1, $8, $9, $10 }' | column -t
llvm-cov show "$program" -instr-profile="$out/readers.profdata" "${readers[@]}" -show-line-counts |
  awk '/^\/.*:$/ { file = $0 } / *[0-9]+\| *0\|/ { print file " " $0 }' >"$out/readers-not-reached.txt"
echo "coverage: lines not reached: $out/readers-not-reached.txt"
