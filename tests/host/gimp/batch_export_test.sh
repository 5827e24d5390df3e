#!/usr/bin/env bash
# The plug-in in GIMP's batch mode, in one GIMP session: a table of
# pictures x Interlace -1, 0, 1 x both modules (and a few of the quality
# module's other choices, its screens among them, and GIMP's own choice
# for .ham), each file byte for byte what `ham4q export` writes from the
# same picture as the plug-in gets it; and the calls that must fail: a
# missing directory, a name not ending in .ham, options out of range, OCS
# for HAM8, a HAM8 screen for HAM6 and a laced one not interlaced, each an error on stderr with no
# file written.
#   batch_export_test.sh BUILD-DIR WORK-DIR
set -uo pipefail
build=$(cd "$1" && pwd)
work=$2
source "$(dirname "$0")/gimp_session.sh"
need_programs gimp-console-2.10 convert-im6.q16 timeout cmp

rm -rf "$work"
mkdir -p "$work/out" "$work/reference"
pictures=$work/pictures
mkdir -p "$pictures"

for picture in rgb palette palette-trns grey rgba tall rgb16; do
  test_picture "$picture" "$pictures/$picture.png"
done

# Each row: the output's name, the procedure's call after the drawable,
# and the picture and options that ham4q export is given for it.
rows=()
for picture in rgb palette palette-trns grey rgba tall layered; do
  for interlace in -1 0 1; do
    flag=()
    [ "$interlace" = 0 ] && flag=(--no-interlace)
    [ "$interlace" = 1 ] && flag=(--interlace)
    rows+=("$picture|$picture.classic.$interlace|file-ham-save|$interlace|${flag[*]}")
    rows+=("$picture|$picture.quality.$interlace|file-hamx-save|$interlace -1 -1 -1 -1 -1 -1 -1 -1|--encoder good ${flag[*]}")
  done
done
rows+=("rgb|rgb.fast-ham8-fs-compress|file-hamx-save|0 1 0 1 1 -1 -1 -1 -1|--no-interlace --encoder fast --ham8 --dither fs --compress")
rows+=("palette-trns|palette-trns.best-ordered|file-hamx-save|1 -1 2 2 -1 -1 0 -1 -1|--interlace --encoder best --dither ordered")
rows+=("grey|grey.good-ham8|file-hamx-save|-1 1 1 0 0 -1 -1 -1 -1|--encoder good --ham8 --dither none")
# The chip set a HAM6 picture is made for: OCS's palette is on the 4-bit
# grid, AGA's uses all 8 bits.
rows+=("rgb|rgb.good-ocs|file-hamx-save|-1 0 1 -1 -1 0 -1 -1 -1|--encoder good --display ocs")
rows+=("tall|tall.fast-aga-compress|file-hamx-save|-1 0 0 -1 1 1 -1 -1 -1|--encoder fast --compress --display aga")
# Per-row palettes: a SHAM chunk, and PCHG's changes of at most 4 registers.
rows+=("rgb|rgb.good-rows|file-hamx-save|-1 0 1 0 -1 0 -1 1 -1|--encoder good --dither none --display ocs --palette rows")
rows+=("tall|tall.fast-rows4|file-hamx-save|-1 -1 0 -1 -1 -1 -1 5 -1|--encoder fast --palette rows:4")
# 16 bits a sample: GIMP's rounding to 8 bits is the command's.
rows+=("rgb16|rgb16.classic|file-ham-save|-1|")
rows+=("rgb16|rgb16.quality|file-hamx-save|-1 -1 -1 -1 -1 -1 -1 -1 -1|--encoder good")
# A screen: the picture scaled and padded as ham4q export --mode makes it,
# interlaced as its mode is unless told otherwise; one of the screen's
# size already is taken as it is; a HAM8 screen with HAM8.
rows+=("rgb|rgb.pal|file-hamx-save|-1 -1 -1 -1 -1 -1 1 -1 -1|--encoder good --mode pal")
rows+=("rgb|rgb.pal-lace|file-hamx-save|-1 -1 -1 -1 -1 -1 2 -1 -1|--encoder good --mode pal-lace")
rows+=("rgb|rgb.ntsc-lace|file-hamx-save|1 -1 0 0 1 -1 4 -1 -1|--encoder fast --dither none --compress --mode ntsc-lace --interlace")
rows+=("grey|grey.ntsc|file-hamx-save|-1 -1 -1 -1 -1 1 3 -1 -1|--encoder good --display aga --mode ntsc")
rows+=("tall|tall.ntsc-lace|file-hamx-save|-1 -1 -1 -1 -1 -1 4 -1 -1|--encoder good --mode ntsc-lace")
rows+=("palette|palette.pal-hires|file-hamx-save|-1 1 -1 -1 -1 -1 9 -1 -1|--encoder good --ham8 --mode pal-hires")
rows+=("rgb|rgb.good-sierra-50|file-hamx-save|-1 0 1 3 -1 -1 -1 -1 2|--encoder good --dither sierra --dither-strength 50")
# A name with spaces and UTF-8 is passed as it stands.
rows+=("rgb|rgb, clé à molette|file-ham-save|-1|")

# The layered picture: the RGBA picture as a second layer over the RGB one,
# moved and half transparent, saved as XCF and loaded back.  Its merged
# image is saved as a PNG with its alpha and the colour under it, which is
# what the plug-in gets and what ham4q then reads.
pic() { scheme_string "$pictures/$1"; }
commands=()
commands+=("(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE $(pic rgb.png) \"rgb.png\")))
                   (layer (car (gimp-file-load-layer RUN-NONINTERACTIVE image $(pic rgba.png)))))
  (gimp-image-insert-layer image layer 0 -1)
  (gimp-layer-set-offsets layer 9 -5)
  (gimp-layer-set-opacity layer 60)
  (gimp-file-save RUN-NONINTERACTIVE image layer $(pic layered.xcf) \"layered.xcf\")
  (gimp-image-delete image))")
commands+=("(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE $(pic layered.xcf) \"layered.xcf\")))
                   (merged (car (gimp-image-merge-visible-layers image CLIP-TO-IMAGE))))
  (file-png-save2 RUN-NONINTERACTIVE image merged $(pic layered.png) \"layered.png\" 0 9 0 0 0 0 0 0 1)
  (gimp-image-delete image))")

for picture in rgb palette palette-trns grey rgba tall rgb16 layered; do
  file=$picture.png
  [ "$picture" = layered ] && file=layered.xcf
  calls=""
  for row in "${rows[@]}"; do
    IFS='|' read -r source name procedure arguments _ <<<"$row"
    [ "$source" = "$picture" ] || continue
    out=$(scheme_string "$work/out/$name.ham")
    calls+="  ($procedure RUN-NONINTERACTIVE image drawable $out $out $arguments)"$'\n'
  done
  commands+=("(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE $(pic "$file") \"$file\")))
                   (drawable (car (gimp-image-get-active-drawable image))))
$calls  (gimp-image-delete image))")
done

# GIMP's own choice for a name ending in .ham: the quality module, each
# choice given 0 (gimp-file-save passes no others).
by_extension=$(scheme_string "$work/out/rgb.by-extension.ham")
commands+=("(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE $(pic rgb.png) \"rgb.png\")))
                   (drawable (car (gimp-image-get-active-drawable image))))
  (gimp-file-save RUN-NONINTERACTIVE image drawable $by_extension $by_extension)
  (gimp-image-delete image))")
rows+=("rgb|rgb.by-extension|gimp-file-save||--encoder fast --dither none --no-interlace --display ocs")

# The calls that must fail, each in a command of its own.
missing=$(scheme_string "$work/no such directory/x.ham")
not_ham=$(scheme_string "$work/out/x.iff")
out_of_range=$(scheme_string "$work/out/x.ham")
ocs_ham8=$(scheme_string "$work/out/x-ocs-ham8.ham")
ham6_hires=$(scheme_string "$work/out/x-ham6-hires.ham")
for failing in "file-ham-save RUN-NONINTERACTIVE image drawable $missing $missing -1" \
               "file-hamx-save RUN-NONINTERACTIVE image drawable $not_ham $not_ham -1 -1 -1 -1 -1 -1 -1 -1 -1" \
               "file-hamx-save RUN-NONINTERACTIVE image drawable $out_of_range $out_of_range -1 -1 3 -1 -1 -1 -1 -1 -1" \
               "file-hamx-save RUN-NONINTERACTIVE image drawable $ocs_ham8 $ocs_ham8 -1 1 -1 -1 -1 0 -1 -1 -1" \
               "file-hamx-save RUN-NONINTERACTIVE image drawable $out_of_range $out_of_range -1 -1 -1 -1 -1 -1 17 -1 -1" \
               "file-hamx-save RUN-NONINTERACTIVE image drawable $ham6_hires $ham6_hires -1 -1 -1 -1 -1 -1 9 -1 -1" \
               "file-hamx-save RUN-NONINTERACTIVE image drawable $out_of_range $out_of_range 0 -1 -1 -1 -1 -1 2 -1 -1"; do
  commands+=("(let* ((image (car (gimp-file-load RUN-NONINTERACTIVE $(pic rgb.png) \"rgb.png\")))
                     (drawable (car (gimp-image-get-active-drawable image))))
  ($failing))")
done

batch=()
for command in "${commands[@]}"; do batch+=(-b "$command"); done
gimp_folder "$work/gimp" "$build"
started=$SECONDS
GIMP2_DIRECTORY=$work/gimp timeout 480 gimp-console-2.10 -i -d -f "${batch[@]}" -b '(gimp-quit 0)' \
  >"$work/gimp.out" 2>"$work/gimp.err"
echo "GIMP session: $(( SECONDS - started )) s for ${#rows[@]} exports and 7 refused calls"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$(( failures + 1 ))
}
for row in "${rows[@]}"; do
  IFS='|' read -r source name procedure arguments flags <<<"$row"
  output=$work/out/$name.ham
  reference=$work/reference/$name.ham
  read -ra options <<<"$flags"
  "$build/ham4q" export "$pictures/$source.png" -o "$reference" --quiet --yes "${options[@]}" \
    2>"$work/reference/$name.err" || { fail "$name: ham4q export failed: $(cat "$work/reference/$name.err")"; continue; }
  if [ ! -f "$output" ]; then
    fail "$name: ($procedure ... $arguments) wrote no file"
  elif ! cmp -s "$output" "$reference"; then
    fail "$name: ($procedure ... $arguments) differs from ham4q export ${flags:-with no options}"
  fi
done

errors=$(grep -c 'batch command experienced an execution error' "$work/gimp.err")
[ "$errors" = 7 ] || fail "expected 7 failed batch commands (the refused calls), got $errors"
grep -q 'Path does not exist' "$work/gimp.err" ||
  fail "a missing directory: no 'Path does not exist' on stderr"
grep -q 'x.iff: the file name must end in .ham' "$work/gimp.err" ||
  fail "a .iff name: no refusal on stderr"
grep -q 'quality must be from -1 to 2, not 3' "$work/gimp.err" ||
  fail "quality 3: no refusal on stderr"
grep -q 'display 0 with ham8 1: OCS has no HAM8' "$work/gimp.err" ||
  fail "display 0 (OCS) with HAM8: no refusal on stderr"
grep -q 'screen must be from -1 to 16, not 17' "$work/gimp.err" ||
  fail "screen 17: no refusal on stderr"
grep -q 'screen 9 (pal-hires) is a HAM8 screen: it needs ham8 1' "$work/gimp.err" ||
  fail "a HAM8 screen for HAM6: no refusal on stderr"
grep -q 'interlace 0 with screen 2 (pal-lace): the screen is interlaced' "$work/gimp.err" ||
  fail "a laced screen not interlaced: no refusal on stderr"
[ ! -e "$work/no such directory" ] || fail "a missing directory was made"
written=$(find "$work/out" -name 'x[.-]*')
[ -z "$written" ] || fail "a refused name was written: $written"
leftovers=$(find "$work/out" -name '.*')
[ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"

if [ "$failures" -gt 0 ]; then
  echo "--- GIMP's standard error:"
  cat "$work/gimp.err"
  exit 1
fi
echo "all ${#rows[@]} exports as ham4q writes them; the 7 wrong calls refused"
