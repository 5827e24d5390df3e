#!/usr/bin/env bash
# Writes the small seed corpora of the fuzz targets into DIR/<target>/:
# the sample picture, shrunk, in every input format, HAM files of it raw
# and ByteRun1, and short scripts for the targets that read choices.
#   scripts/fuzz-seeds.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1
for target in picture_reader_fuzz ham_ilbm_fuzz module_entry_fuzz save_name_fuzz \
              fixmath_paths_fuzz whole_export_fuzz quality_export_fuzz; do
  mkdir -p "$out/$target"
done

pictures=$out/picture_reader_fuzz
pngtopnm samples/sample.png | pamscale -xsize 12 -ysize 8 > "$pictures/seed.ppm"
ppmtopgm "$pictures/seed.ppm" > "$pictures/seed.pgm"
pamtopam < "$pictures/seed.ppm" > "$pictures/seed.pam"
pnmtopng "$pictures/seed.ppm" > "$pictures/seed.png" 2>/dev/null
pnmtopng "$pictures/seed.pgm" > "$pictures/gray.png" 2>/dev/null
pnmquant 16 "$pictures/seed.ppm" 2>/dev/null | pnmtopng > "$pictures/palette.png" 2>/dev/null
pnmtojpeg "$pictures/seed.ppm" > "$pictures/seed.jpg" 2>/dev/null
ppmtobmp "$pictures/seed.ppm" > "$pictures/seed.bmp" 2>/dev/null
pamtotga "$pictures/seed.ppm" > "$pictures/seed.tga" 2>/dev/null
pnmquant 16 "$pictures/seed.ppm" 2>/dev/null | pamtogif > "$pictures/seed.gif" 2>/dev/null
convert-im6.q16 "$pictures/seed.ppm" "$pictures/seed.psd"

ham=$out/ham_ilbm_fuzz
ppmtoilbm -ham6 "$pictures/seed.ppm" > "$ham/packed.ilbm" 2>/dev/null
ppmtoilbm -ham6 -nocompress "$pictures/seed.ppm" > "$ham/raw.ilbm" 2>/dev/null

# Scripts of choices: a plain export (Start, rows to the end, Finish), and
# the protocol's odd orders.
entry=$out/module_entry_fuzz
printf '\x00\x00\x00\x02\x03\x00\x04\x00\x00\x01\x04\x05' > "$entry/export"
printf '\x00\x00\x00\x03\x02\x00\x02\x00\x00\x02\x01\x01\x04\x05\x05\x02' > "$entry/odd-order"
printf '\x01\x00\x00\x01\x01\x00\x03\x00\x04abcd\x00\x41\x04\x85\x22\x01\x02' > "$entry/edits"

names=$out/save_name_fuzz
printf '\x02\x01\x03\x00\x00\x00' > "$names/plain"
printf '\x04\x07\x01\x06\x03\x00\x01\x00\x00' > "$names/separators"
printf '\x03\xf5\x01\x2c\x03\x00\x00\x01' > "$names/long"

printf '\x09\x00\x00\x01\x00\x00\x00\x02\x00\x0c\xff\xff\xff\xff\x03\x00\x00\x00' > "$out/fixmath_paths_fuzz/mixed"
printf '\x16\x00\x00\x00\x80\x01\x00\x00\x00\x11\xff\xff\xff\x7f\xff\xff\xff\x7f' > "$out/fixmath_paths_fuzz/edges"

printf '\x02\x07\x00\x05\x00\x00\x10\x80\xf0\x20\x40\x60' > "$out/whole_export_fuzz/rgb"
printf '\x00\x03\x00\x09\x00\x01\x00\x40\x80\xc0\xff' > "$out/whole_export_fuzz/gray-tall"

# The quality module's choices (HAM8, compress, interlace, quality, dither
# in the first byte; threads; mode), the size, then the pixels.
quality=$out/quality_export_fuzz
printf '\x08\x02\x02\x06\x00\x04\x00\x10\x80\xf0\x20\x40\x60' > "$quality/good-rgb"
printf '\x37\x03\x00\x0b\x00\x08\x00\x00\x40\x80\xc0\xff\x21' > "$quality/ham8-best-fs-compressed-gray"
{ printf '\x4a\x00\x01\x04\x00\x03\x00'; head -c 768 /dev/zero | tr '\0' '\125'; printf '\x00\x01\x02\x03'; } \
  > "$quality/fast-ordered-indexed"
