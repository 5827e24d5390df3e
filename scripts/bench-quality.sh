#!/usr/bin/env bash
# The quality encoder against netpbm's ppmtoilbm, the classic module and the
# rounding ceilings, on photographs that Debian ships (scikit-image's sample
# pictures, taken from the package without installing it), at full size and
# at 320 x 256. Prints PSNR, plain and as a person sees it (Gaussian blur
# of sigma 1 pixel first), each file decoded as the chip set it is made for
# shows it (HAM6 as OCS and as AGA, HAM8 as AGA; see
# display/ham_display.h), CPU seconds per megapixel on one thread and wall
# seconds per megapixel on all cores, per picture and mean, and whether
# the targets are met.
#   scripts/bench-quality.sh [BUILD]
# HAMX_BENCH_SIZES="320x256" runs only the small size (default: "full 320x256").
# Writes docs/row-palettes.png: a crop of one photograph at 320 x 256,
# magnified, as the source, fast, best and best --palette rows show it
# (undithered, HAM6 on OCS).
set -euo pipefail
build=${1:-build}
bench="$build/bench/hamx_quality"
if [ ! -x "$bench" ]; then
  echo "bench-quality.sh: $bench not found; build the project first" >&2
  exit 1
fi
cache="$build/quality-corpus"
data="$cache/pkg/usr/lib/python3/dist-packages/skimage/data"
if [ ! -d "$data" ]; then
  mkdir -p "$cache"
  (cd "$cache" && apt-get download python3-skimage >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get download python3-skimage >/dev/null; })
  dpkg-deb -x "$cache"/python3-skimage_*.deb "$cache/pkg"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
photos="astronaut.png chelsea.png coffee.png motorcycle_left.png rocket.jpg hubble_deep_field.jpg retina.jpg ihc.png"
results="$work/results.tsv"
: >"$results"
for photo in $photos; do
  base=${photo%.*}
  for size in ${HAMX_BENCH_SIZES:-full 320x256}; do
    name="$base-$size"
    ppm="$work/$name.ppm"
    if [ $size = full ]; then
      convert-im6.q16 "$data/$photo" -alpha off -depth 8 "$ppm"
    else
      convert-im6.q16 "$data/$photo" -alpha off -resize '320x256!' -depth 8 "$ppm"
    fi
    pixels=$(identify-im6.q16 -format '%w %h' "$ppm" | awk '{print $1 * $2}')
    extra=()
    for tool in "ppmtoilbm -ham6" "ppmtoilbm -ham8" "$build/ham4q export"; do
      label=$(echo "$tool" | sed 's|.*/ham4q export|classic|; s| -|-|; s| ||g')
      out="$work/$name.$label.ham"
      TIMEFORMAT='%U %S'
      if [ "$label" = classic ]; then
        times=$( { time "$build/ham4q" export "$ppm" -o "$out" --yes --quiet >/dev/null 2>&1; } 2>&1 )
      else
        times=$( { time $tool "$ppm" >"$out" 2>/dev/null; } 2>&1 )
      fi
      echo -e "$name.ppm\t$label\t$(echo "$times" | awk -v p="$pixels" '{printf "%.4f", ($1 + $2) / (p / 1e6)}')" >>"$work/times.tsv"
      extra+=("$label=$out")
    done
    "$bench" "$ppm" "${extra[@]}" >>"$results"
    # Compressed BODY sizes: ppmtoilbm's, the same rows packed by our
    # writer, and the quality module's own file (good, through ham4q).
    for planes in 6 8; do
      theirs="$work/$name.ppmtoilbm$planes.c.ham"
      ours="$work/$name.hamx$planes.c.ham"
      ppmtoilbm -ham$planes -compress "$ppm" >"$theirs" 2>/dev/null
      flag=()
      [ $planes = 8 ] && flag=(--ham8)
      "$build/ham4q" export "$ppm" -o "$ours" --yes --quiet --encoder good --compress "${flag[@]}"
      read -r body repacked < <("$bench" --repack "$theirs")
      read -r hamx _ < <("$bench" --repack "$ours")
      echo -e "$name.ppm\tham$planes\t$body\t$repacked\t$hamx" >>"$work/sizes.tsv"
    done
  done
done

# The crop sheet: source | fast | best | best --palette rows.
sheet_photo=astronaut.png
convert-im6.q16 "$data/$sheet_photo" -alpha off -resize '320x256!' -depth 8 "$work/sheet.ppm"
crop="96x64+110+10"
convert-im6.q16 "$work/sheet.ppm" -crop "$crop" +repage -filter point -resize 400% "$work/sheet-0.png"
i=1
for choice in "fast" "best" "best --palette rows"; do
  # shellcheck disable=SC2086
  "$build/ham4q" export "$work/sheet.ppm" -o "$work/sheet.ham" --yes --quiet --dither none --encoder $choice
  "$build/ham4q" view "$work/sheet.ham" -o "$work/sheet-view.png" --yes >/dev/null
  convert-im6.q16 "$work/sheet-view.png" -crop "$crop" +repage -filter point -resize 400% "$work/sheet-$i.png"
  i=$((i + 1))
done
sheet="$(dirname "$0")/../docs/row-palettes.png"
convert-im6.q16 "$work"/sheet-0.png "$work"/sheet-1.png "$work"/sheet-2.png "$work"/sheet-3.png -bordercolor white \
  -border 4 +append "$sheet"
echo "crop sheet (source | fast | best | best --palette rows): $sheet"

python3 - "$results" "$work/times.tsv" "$work/sizes.tsv" <<'PY'
import sys, collections
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
times = {(p, e): float(t) for p, e, t in (l.rstrip("\n").split("\t") for l in open(sys.argv[2]) if l.strip())}
order, pictures = [], []
table = collections.defaultdict(dict)
for picture, encoder, psnr, seen, cpu, wall in rows:
    if encoder not in order: order.append(encoder)
    if picture not in pictures: pictures.append(picture)
    cpu = times.get((picture, encoder), times.get((picture, encoder.rsplit("-", 1)[0]), float(cpu)))
    table[encoder][picture] = (float(psnr), cpu, float(wall), float(seen))
print()
print("Quality encoders on %d photographs (PSNR over RGB, each file decoded as the chip set" % len(pictures))
print("it is made for shows it: -ocs HAM6 on OCS, -aga HAM6 on AGA, ham8 on AGA; seen: both")
print("pictures blurred by a Gaussian of sigma 1 pixel first)")
print("%-32s %8s %8s %14s %16s %14s" % ("encoder", "mean dB", "seen dB", "vs ceiling dB", "CPU s/MP 1 thr", "wall s/MP all"))
def ceiling_of(encoder):
    return "ceiling-18bit" if "ham8" in encoder else "ceiling-12bit"
def mean(encoder, i):
    v = [table[encoder][p][i] for p in pictures if p in table[encoder]]
    return sum(v) / len(v)
for encoder in order:
    ceiling = ceiling_of(encoder)
    gap = mean(encoder, 0) - mean(ceiling, 0)
    print("%-32s %8.2f %8.2f %14.2f %16.3f %14.3f" % (encoder, mean(encoder, 0), mean(encoder, 3), gap, mean(encoder, 1), mean(encoder, 2)))
print()
print("Per picture, PSNR dB:")
short = [e for e in order if not any(k in e for k in ("sierra", "atkinson", "jjn", "ordered", "-75", "-50", "-25"))]
print("%-26s" % "picture" + "".join("%9s" % e.replace("hamx-", "").replace("ceiling-", "c")[:8] for e in short))
for p in pictures:
    print("%-26s" % p + "".join("%9.2f" % table[e][p][0] if p in table[e] else "%9s" % "-" for e in short))
print("columns: " + ", ".join(short))
print()
print("Compressed BODY bytes (ByteRun1): ppmtoilbm -compress, the same rows packed by")
print("the writer, and HAMX good --compress; the writer is never larger for the same rows.")
sizes = [l.rstrip("\n").split("\t") for l in open(sys.argv[3]) if l.strip()]
print("%-26s %5s %12s %12s %12s" % ("picture", "mode", "ppmtoilbm", "repacked", "hamx-good"))
larger = 0
for picture, mode, theirs, repacked, hamx in sizes:
    larger += int(repacked) > int(theirs)
    print("%-26s %5s %12s %12s %12s" % (picture, mode, theirs, repacked, hamx))
for mode in ("ham6", "ham8"):
    rows = [r for r in sizes if r[1] == mode]
    if rows:
        print("%-26s %5s %12.0f %12.0f %12.0f" % ("mean", mode, *(sum(int(r[i]) for r in rows) / len(rows) for i in (2, 3, 4))))
print("repacked larger than ppmtoilbm's: %d of %d" % (larger, len(sizes)))
print()
print("Targets:")
def have(*es): return all(e in table and table[e] for e in es)
def check(what, ok): print("  %-72s %s" % (what, "met" if ok else "MISSED"))
c6 = mean("ceiling-12bit", 0)
c8 = mean("ceiling-18bit", 0)
if have("hamx-ham6-ocs-best", "ppmtoilbm-ham6-ocs"):
    gap, gain = c6 - mean("hamx-ham6-ocs-best", 0), mean("hamx-ham6-ocs-best", 0) - mean("ppmtoilbm-ham6-ocs", 0)
    check("OCS HAM6 best within 1.4 dB of the 12-bit ceiling (%.2f dB)" % gap, gap <= 1.4)
    check("OCS HAM6 best >= ppmtoilbm -ham6 + 3 dB (%+.2f dB)" % gain, gain >= 3)
if have("hamx-ham6-ocs-fast", "ppmtoilbm-ham6-ocs"):
    gap, gain = c6 - mean("hamx-ham6-ocs-fast", 0), mean("hamx-ham6-ocs-fast", 0) - mean("ppmtoilbm-ham6-ocs", 0)
    check("OCS HAM6 fast within 2.6 dB of the ceiling (%.2f dB)" % gap, gap <= 2.6)
    check("OCS HAM6 fast >= ppmtoilbm -ham6 + 2 dB (%+.2f dB)" % gain, gain >= 2)
    check("OCS HAM6 fast <= 0.5 s/MP on one thread (%.3f)" % mean("hamx-ham6-ocs-fast", 1), mean("hamx-ham6-ocs-fast", 1) <= 0.5)
if have("hamx-ham6-ocs-good"):
    check("good <= 2.5 s/MP one thread (%.3f), <= 0.3 s/MP all cores (%.3f)" % (mean("hamx-ham6-ocs-good", 1), mean("hamx-ham6-ocs-good", 2)),
          mean("hamx-ham6-ocs-good", 1) <= 2.5 and mean("hamx-ham6-ocs-good", 2) <= 0.3)
if have("hamx-ham8-best", "ppmtoilbm-ham8"):
    gap, gain = c8 - mean("hamx-ham8-best", 0), mean("hamx-ham8-best", 0) - mean("ppmtoilbm-ham8", 0)
    check("AGA HAM8 best within 5 dB of the 18-bit ceiling (%.2f dB)" % gap, gap <= 5)
    check("AGA HAM8 best >= ppmtoilbm -ham8 + 6 dB (%+.2f dB)" % gain, gain >= 6)
# Dithering, as a person sees it: the best quality's default (Floyd-Steinberg)
# against the fast one's, and its pixel PSNR against the best quality's
# before its beam carried the error along the row (30.16 dB on these
# pictures at 320 x 256).
if have("hamx-ham6-ocs-best-fs", "hamx-ham6-ocs-good-fs", "hamx-ham6-ocs-fast-fs"):
    best, good, fast = (mean("hamx-ham6-ocs-%s-fs" % q, 3) for q in ("best", "good", "fast"))
    check("seen: best fs >= fast fs + 2 dB (%+.2f dB)" % (best - fast), best >= fast + 2)
    check("seen: good fs between fast fs and best fs (%.2f < %.2f < %.2f)" % (fast, good, best), fast < good < best)
    check("pixel: best fs >= 30.16 dB (%.2f)" % mean("hamx-ham6-ocs-best-fs", 0), mean("hamx-ham6-ocs-best-fs", 0) >= 30.16)
for d in ("seen", "sierra"):
    if have("hamx-ham6-ocs-best-" + d, "hamx-ham6-ocs-fast-fs"):
        gain = mean("hamx-ham6-ocs-best-" + d, 3) - mean("hamx-ham6-ocs-fast-fs", 3)
        check("seen: best %s >= fast fs + 2 dB (%+.2f dB), pixel >= 30.16 dB (%.2f)" % (d, gain, mean("hamx-ham6-ocs-best-" + d, 0)),
              gain >= 2 and mean("hamx-ham6-ocs-best-" + d, 0) >= 30.16)
check("compressed never larger than ppmtoilbm's for the same rows", larger == 0)
# Per-row palettes, on the photographs at 320 x 256.
small = [p for p in pictures if "320x256" in p]
def smean(encoder, i):
    v = [table[encoder][p][i] for p in small if p in table[encoder]]
    return sum(v) / len(v) if v else float("nan")
if small and have("hamx-ham6-ocs-best-rows", "hamx-ham6-ocs-best", "ceiling-12bit"):
    rows, best = smean("hamx-ham6-ocs-best-rows", 0), smean("hamx-ham6-ocs-best", 0)
    gap = smean("ceiling-12bit", 0) - rows
    check("OCS HAM6 best --palette rows within 0.7 dB of the 12-bit ceiling (%.2f dB)" % gap, gap <= 0.7)
    check("OCS HAM6 best --palette rows >= best + 0.6 dB (%+.2f dB)" % (rows - best), rows - best >= 0.6)
    cpu, wall = smean("hamx-ham6-ocs-best-rows", 1), smean("hamx-ham6-ocs-best-rows", 2)
    check("best --palette rows <= 7 CPU s/MP one thread (%.3f)" % cpu, cpu <= 7)
    check("best --palette rows <= 0.7 wall s/MP all cores (%.3f)" % wall, wall <= 0.7)
if small and have("hamx-ham6-ocs-best-rows4", "hamx-ham6-ocs-best"):
    d = smean("hamx-ham6-ocs-best-rows4", 0) - smean("hamx-ham6-ocs-best", 0)
    check("OCS HAM6 best --palette rows:4 >= best + 0.5 dB (%+.2f dB)" % d, d >= 0.5)
if small and have("hamx-ham8-best-rows16", "hamx-ham8-best"):
    d = smean("hamx-ham8-best-rows16", 0) - smean("hamx-ham8-best", 0)
    check("AGA HAM8 best --palette rows:16 >= HAM8 best + 2.5 dB (%+.2f dB)" % d, d >= 2.5)
PY
