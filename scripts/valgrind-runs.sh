#!/usr/bin/env bash
# End-to-end runs of `ham4q export` under valgrind memcheck on damaged
# pictures made here from the sample (each format cut short, and a header
# that claims more pixels than the file holds): each must end with status 2,
# write nothing and draw no valgrind report; one good export must succeed.
# Valgrind sees what ASan cannot: bytes read before they were ever written.
# Then the fuzz targets' regression corpora are replayed under valgrind.
#   scripts/valgrind-runs.sh [BUILD-DIR]        (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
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

failures=0
run() {  # EXPECTED-STATUS INPUT [OPTION...]
  local expected=$1 input=$2 output=$work/out.ham status=0
  rm -f "$output"
  "${memcheck[@]}" "$build/ham4q" export --yes --quiet -o "$output" "$input" "${@:3}" >"$work/log" 2>&1 || status=$?
  local verdict=ok
  if [ "$status" -eq 99 ]; then
    verdict="valgrind report"
  elif [ "$status" -ne "$expected" ]; then
    verdict="status $status, expected $expected"
  elif [ "$expected" -ne 0 ] && [ -e "$output" ]; then
    verdict="wrote output from a damaged input"
  fi
  printf 'valgrind: %-22s %s\n' "$(basename "$input")" "$verdict"
  if [ "$verdict" != ok ]; then
    failures=$(( failures + 1 ))
    sed 's/^/    /' "$work/log"
  fi
}
run 0 "$work/good.ppm"
for input in "$work"/truncated.* "$work/lying-header.ppm"; do run 2 "$input"; done
# Scaled to a screen: through libvips, the JPEG decoded at a reduced size.
for input in "$work/full.jpg" "$work/full.png" "$work/full.tif"; do run 0 "$input" --mode pal; done
for input in "$work/truncated.jpg" "$work/truncated.png" "$work/truncated.webp"; do run 2 "$input" --mode pal; done

# The regression corpora through the targets' entries, built with gcc.
for replay in "$build"/fuzz/*_replay; do
  target=$(basename "$replay" _replay)
  status=0
  "${memcheck[@]}" "$replay" "fuzz/regressions/$target" >"$work/log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    printf 'valgrind: %-22s ok\n' "$target"
  else
    printf 'valgrind: %-22s status %s\n' "$target" "$status"
    sed 's/^/    /' "$work/log"
    failures=$(( failures + 1 ))
  fi
done
[ "$failures" -eq 0 ] || { echo "valgrind: $failures failed" >&2; exit 1; }
