#!/usr/bin/env bash
# Writes the small seed corpora of the fuzz targets into DIR/<target>/:
# the sample picture, shrunk, in every input format, HAM files of it raw
# and ByteRun1, and short scripts for the targets that read choices.
#   scripts/fuzz-seeds.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
out=$1
for target in picture_reader_fuzz ham_ilbm_fuzz module_entry_fuzz save_name_fuzz \
              fixmath_paths_fuzz whole_export_fuzz quality_export_fuzz vips_decode_fuzz; do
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
# Every reader path: each format's variants, so the fuzzer starts from
# inside each decoder instead of having to find its way there.
p=$pictures
convert-im6.q16 "$p/seed.ppm" -compress RLE "$p/packbits.psd"
pamdepth 1000 "$p/seed.ppm" | convert-im6.q16 - -depth 16 "$p/16-bit.psd"
convert-im6.q16 "$p/seed.pgm" "$p/gray.psd"
pamdepth 1000 "$p/seed.pgm" | convert-im6.q16 - -depth 16 -compress RLE "$p/gray-16-bit-packbits.psd"
convert-im6.q16 "$p/seed.ppm" -interlace PNG "$p/interlaced.png"
pamdepth 1000 "$p/seed.ppm" | convert-im6.q16 - -depth 16 "$p/16-bit.png"
convert-im6.q16 "$p/seed.ppm" "$p/seed.pgm" -alpha off -compose copy-opacity -composite png32:"$p/rgba.png"
pamditherbw "$p/seed.pgm" 2>/dev/null | pamtopnm | pnmtopng > "$p/1-bit.png" 2>/dev/null
convert-im6.q16 "$p/seed.ppm" -interlace JPEG "$p/progressive.jpg"
convert-im6.q16 "$p/seed.pgm" "$p/gray.jpg"
convert-im6.q16 "$p/seed.ppm" -sampling-factor 2x1 "$p/422.jpg"
pnmquant 16 "$p/seed.ppm" 2>/dev/null | pamtogif -interlace > "$p/interlaced.gif" 2>/dev/null
convert-im6.q16 "$p/seed.ppm" "$p/seed.pgm" "$p/animated.gif"
convert-im6.q16 "$p/seed.ppm" -colors 100 -type Palette -compress RLE bmp3:"$p/rle8.bmp"
convert-im6.q16 "$p/seed.ppm" -colors 16 -type Palette bmp3:"$p/4-bit.bmp"
convert-im6.q16 "$p/seed.ppm" -define bmp:subtype=RGB565 "$p/bitfields-565.bmp"
convert-im6.q16 "$p/seed.ppm" "$p/seed.pgm" -alpha off -compose copy-opacity -composite "$p/32-bit.bmp"
pamditherbw "$p/seed.pgm" 2>/dev/null | pamtopnm | ppmtobmp > "$p/1-bit.bmp" 2>/dev/null
ppmtobmp -bpp 24 "$p/seed.ppm" > "$p/24-bit.bmp" 2>/dev/null
convert-im6.q16 "$p/seed.ppm" -colorspace CMYK "$p/cmyk.jpg"
pnmquant 16 "$p/seed.ppm" 2>/dev/null | ppmtobmp -os2 -bpp 4 > "$p/os2.bmp" 2>/dev/null
pamtotga -rgb -norle "$p/seed.ppm" > "$p/raw.tga" 2>/dev/null
pamtotga -mono "$p/seed.pgm" > "$p/gray-rle.tga" 2>/dev/null
pnmquant 200 "$p/seed.ppm" 2>/dev/null | pamtotga -cmap > "$p/mapped.tga" 2>/dev/null
convert-im6.q16 "$p/seed.ppm" -compress RLE "$p/top-down.tga"
pnmtopnm -plain "$p/seed.ppm" > "$p/plain.ppm"
pamdepth 30 "$p/seed.pgm" | pnmtopnm -plain > "$p/plain.pgm"
pamditherbw "$p/seed.pgm" 2>/dev/null | pamtopnm > "$p/raw.pbm"
pamditherbw "$p/seed.pgm" 2>/dev/null | pamtopnm | pnmtopnm -plain > "$p/plain.pbm"
pamdepth 1000 "$p/seed.pgm" > "$p/16-bit.pgm"
pamdepth 100 "$p/seed.ppm" > "$p/maxval-100.ppm"
pamstack -tupletype=RGB_ALPHA "$p/seed.ppm" "$p/seed.pgm" > "$p/rgb-alpha.pam" 2>/dev/null
pamditherbw "$p/seed.pgm" 2>/dev/null | pamtopam > "$p/blackandwhite.pam"
# libvips's formats, those its loaders call untrusted (JPEG 2000, JPEG XL)
# among them.
for format in tif webp jxl heic avif jp2; do vips copy "$pictures/seed.ppm" "$pictures/seed.$format"; done

# libvips's side in process: its formats, and their variants its reader
# converts (CMYK, CIELAB, 16-bit, alpha, grey, tiled and compressed TIFF),
# and a picture of each other format for the screen path.
v=$out/vips_decode_fuzz
for format in tif webp jxl heic avif jp2; do cp "$pictures/seed.$format" "$v/"; done
cp "$p/cmyk.jpg" "$p/seed.jpg" "$p/seed.png" "$p/palette.png" "$p/seed.gif" "$p/seed.pgm" "$v/"
vips colourspace "$p/seed.ppm" "$v/lab.tif" lab
vips colourspace "$p/seed.ppm" "$v/cmyk.v" cmyk
vips copy "$v/cmyk.v" "$v/cmyk.tif[strip]" && rm "$v/cmyk.v"
vips copy "$p/16-bit.png" "$v/16-bit.tif"
vips copy "$p/rgba.png" "$v/rgba.tif"
vips copy "$p/rgba.png" "$v/rgba.webp"
vips copy "$p/seed.pgm" "$v/gray.tif"
vips copy "$p/seed.pgm" "$v/gray.jp2"
vips copy "$p/seed.ppm" "$v/tiled-deflate.tif[tile,tile-width=16,tile-height=16,compression=deflate]"
vips copy "$p/seed.ppm" "$v/jpeg.tif[compression=jpeg]"
vips copy "$p/seed.ppm" "$v/lossless.webp[lossless]"
vips copy "$p/seed.ppm" "$v/lossless.jxl[lossless]"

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
