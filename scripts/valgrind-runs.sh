#!/usr/bin/env bash
# End-to-end runs of `ham4q export` under valgrind memcheck on damaged
# pictures made here from the sample (each format cut short, and a header
# that claims more pixels than the file holds): each must end with status 2,
# write nothing and draw no valgrind report; one good export must succeed.
# Valgrind sees what ASan cannot: bytes read before they were ever written.
# A document name left without its NUL goes through the classic module's
# Save dialog under valgrind too.
# Then the fuzz targets' regression corpora are replayed under valgrind.
# Each run is one process of its own; JOBS of them run at once, and their
# verdicts are printed in order.
#   scripts/valgrind-runs.sh [BUILD-DIR [JOBS]]        (default build, nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
jobs=${2:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
memcheck=(valgrind -q --error-exitcode=99 --track-origins=yes --leak-check=no)

# The pictures: 32 x 24, each format cut to about half its length.
pngtopnm samples/sample.png | pamscale -xsize 32 -ysize 24 > "$work/good.ppm"
make_damaged() {  # NAME FILE: FILE cut to half as NAME
  local size
  size=$(stat -c %s "$2")
  head -c $(( size / 2 )) "$2" > "$work/$1"
}
ppmtopgm "$work/good.ppm" > "$work/full.pgm"
pnmtopng "$work/good.ppm" > "$work/full.png" 2>/dev/null
pnmtojpeg "$work/good.ppm" > "$work/full.jpg" 2>/dev/null
ppmtobmp "$work/good.ppm" > "$work/full.bmp" 2>/dev/null
pamtotga -rgb "$work/good.ppm" > "$work/full.tga" 2>/dev/null
pnmquant 64 "$work/good.ppm" 2>/dev/null | pamtogif > "$work/full.gif" 2>/dev/null
convert-im6.q16 "$work/good.ppm" "$work/full.psd"
for format in tif webp jxl; do vips copy "$work/good.ppm" "$work/full.$format"; done
for format in ppm pgm png jpg bmp tga gif psd tif webp jxl; do
  source=$work/full.$format
  [ "$format" = ppm ] && source=$work/good.ppm
  make_damaged "truncated.$format" "$source"
done
# A PPM header that claims 64 rows over the pixels of 24.
{ printf 'P6\n32 64\n255\n'; tail -c $(( 32 * 24 * 3 )) "$work/good.ppm"; } > "$work/lying-header.ppm"

# Each run N leaves its verdict in $work/runs/N.verdict and, when it is
# not ok, its log in $work/runs/N.log.
mkdir "$work/runs"
count=0
running=0
start() {  # COMMAND...: runs COMMAND in the background, at most $jobs at once
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$(( running - 1 )); fi
  count=$(( count + 1 ))
  "$@" "$work/runs/$count" &
  running=$(( running + 1 ))
}
export_run() {  # EXPECTED-STATUS INPUT [OPTION...] RUN-PREFIX
  local prefix=${*: -1} expected=$1 input=$2
  local output=$prefix.ham status=0 verdict=ok
  "${memcheck[@]}" "$build/ham4q" export --yes --quiet -o "$output" "$input" "${@:3:$#-3}" >"$prefix.out" 2>&1 ||
    status=$?
  if [ "$status" -eq 99 ]; then
    verdict="valgrind report"
  elif [ "$status" -ne "$expected" ]; then
    verdict="status $status, expected $expected"
  elif [ "$expected" -ne 0 ] && [ -e "$output" ]; then
    verdict="wrote output from a damaged input"
  fi
  [ "$verdict" = ok ] || mv "$prefix.out" "$prefix.log"
  printf 'valgrind: %-22s %s\n' "$(basename "$input")" "$verdict" >"$prefix.verdict"
}
replay_run() {  # TARGET RUN-PREFIX
  local target=$1 prefix=$2 status=0
  "${memcheck[@]}" "$build/fuzz/${target}_replay" "fuzz/regressions/$target" >"$prefix.out" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    printf 'valgrind: %-22s ok\n' "$target" >"$prefix.verdict"
  else
    printf 'valgrind: %-22s status %s\n' "$target" "$status" >"$prefix.verdict"
    mv "$prefix.out" "$prefix.log"
  fi
}

gtest_run() {  # TEST-PROGRAM FILTER RUN-PREFIX
  local program=$1 filter=$2 prefix=$3 status=0
  "${memcheck[@]}" "$build/$program" --gtest_filter="$filter" >"$prefix.out" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    printf 'valgrind: %-22s ok\n' "$filter" >"$prefix.verdict"
  else
    printf 'valgrind: %-22s status %s\n' "$filter" "$status" >"$prefix.verdict"
    mv "$prefix.out" "$prefix.log"
  fi
}

start export_run 0 "$work/good.ppm"
for input in "$work"/truncated.* "$work/lying-header.ppm"; do start export_run 2 "$input"; done
# Scaled to a screen: through libvips, the JPEG decoded at a reduced size.
for input in "$work/full.jpg" "$work/full.png" "$work/full.tif"; do start export_run 0 "$input" --mode pal; done
for input in "$work/truncated.jpg" "$work/truncated.png" "$work/truncated.webp"; do
  start export_run 2 "$input" --mode pal
done
# A document name of 256 bytes without its NUL, into the Save dialog.
start gtest_run tests/modules/classic/driver/export_flow_test 'StartTest.AnUnterminatedDocumentNameIsCutAt255Bytes'
# The regression corpora through the targets' entries, built with gcc.
for replay in "$build"/fuzz/*_replay; do start replay_run "$(basename "$replay" _replay)"; done
wait

failures=0
for (( n = 1; n <= count; n++ )); do
  if [ -f "$work/runs/$n.verdict" ]; then cat "$work/runs/$n.verdict"; else echo "valgrind: run $n gave no verdict"; fi
  if [ -f "$work/runs/$n.log" ] || [ ! -f "$work/runs/$n.verdict" ]; then
    failures=$(( failures + 1 ))
    [ -f "$work/runs/$n.log" ] && sed 's/^/    /' "$work/runs/$n.log"
  fi
done
[ "$failures" -eq 0 ] || { echo "valgrind: $failures failed" >&2; exit 1; }
