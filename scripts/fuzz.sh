#!/usr/bin/env bash
# Fuzzes the input decoders with libFuzzer (clang, from Debian's clang and
# libclang-rt packages): the HAM6 ILBM decoder and the picture readers.
#   scripts/fuzz.sh [SECONDS-PER-TARGET]      (default 60)
# Crashes are left as crash-* files in build-fuzz/; each one found becomes
# a fixture and a named test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: needs clang++ and libFuzzer (Debian: clang libclang-rt-14-dev)" >&2
  exit 2
fi
out=build-fuzz
mkdir -p "$out"
sources=(host/imaging/*.cpp)
flags=(-std=c++20 -O1 -g -I. -fsanitize=fuzzer,address,undefined)
for target in ham_ilbm_fuzz image_fuzz; do
  clang++ "${flags[@]}" "fuzz/$target.cpp" "${sources[@]}" -lpng -lstb -lz -o "$out/$target"
  mkdir -p "$out/corpus-$target"
done
# Seeds: the sample picture, and HAM files of it, raw and ByteRun1.
cp samples/sample.png "$out/corpus-image_fuzz/"
pngtopnm samples/sample.png | pamscale 0.25 > "$out/seed.ppm"
ppmtoilbm -ham6 "$out/seed.ppm" > "$out/corpus-ham_ilbm_fuzz/packed.ilbm" 2>/dev/null
ppmtoilbm -ham6 -nocompress "$out/seed.ppm" > "$out/corpus-ham_ilbm_fuzz/raw.ilbm" 2>/dev/null
cp "$out/seed.ppm" "$out/corpus-image_fuzz/"
for target in ham_ilbm_fuzz image_fuzz; do
  (cd "$out" && "./$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
     "corpus-$target" 2>&1 | tail -3)
done
