#!/usr/bin/env bash
# Runs the colour engine's benchmarks from build directory $1 (default
# "build") and prints the figures: pixels (or distance evaluations) per
# second, and the census speed-up of the cached candidate search over the
# plain scan, both measured in this same run.  Then whole exports against
# netpbm's ppmtoilbm -ham6 with one thread and with all cores, with the
# targets met or not (scripts/bench_vs_netpbm.py).
#   HAM4Q_BENCH_NETPBM=0  skips the comparison with netpbm
#   HAM4Q_BENCH_LARGE=1   adds a 16384x16384 export (peak memory, time per
#                         megapixel; about 1 GB of scratch space)
#   HAM4Q_BENCH_CLASSIC=0 skips the thread section of HAM.4QE: default
#                         threads against one thread and ppmtoilbm, as the
#                         machine is, under a 2-CPU mask and under load
set -euo pipefail
build=${1:-build}
bench="$build/bench/ham_engine_bench"
if [ ! -x "$bench" ]; then
  echo "bench.sh: $bench not found; build the project first" >&2
  exit 1
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ "$build_type" != "Release" ]; then
  echo "bench.sh: warning: $build is a '${build_type:-unset}' build; figures need Release" >&2
fi

json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_out="$json" --benchmark_out_format=json "${@:2}"

python3 - "$json" <<'PY'
import json, sys

runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("run_type", "iteration") == "iteration"}

def rate(name):
    return runs[name]["items_per_second"] if name in runs else None

print()
print("Colour engine figures")
labels = [
    ("BM_CensusSmooth_Cached", "census, smooth 320x200", "pixels/s"),
    ("BM_CensusNoise_Cached", "census, RGB noise 320x200", "pixels/s"),
    ("BM_CensusNoise640x480_Cached", "census, RGB noise 640x480", "pixels/s"),
    ("BM_EncodeSmooth", "encoding pass, smooth 320x200", "pixels/s"),
    ("BM_EncodeNoise", "encoding pass, RGB noise 320x200", "pixels/s"),
    ("BM_EncodeSpanSmooth", "span encoder, smooth 320x200", "pixels/s"),
    ("BM_EncodeSpanNoise", "span encoder, RGB noise 320x200", "pixels/s"),
    ("BM_BuildNearestTable", "nearest-colour table build", "evaluations/s"),
]
for name, label, unit in labels:
    r = rate(name)
    if r is not None:
        print(f"  {label:36s} {r / 1e6:9.2f} M {unit}")
print("Census speed-up, cached search over the plain scan:")
for picture in ("Smooth", "Noise", "Noise640x480"):
    fast, plain = rate(f"BM_Census{picture}_Cached"), rate(f"BM_Census{picture}_Scalar")
    if fast and plain:
        print(f"  {picture:36s} {fast / plain:9.1f} x  (plain {plain / 1e6:.2f} M pixels/s)")
PY

if [ "${HAM4Q_BENCH_NETPBM:-1}" = 0 ]; then
  exit 0
fi
if ! command -v ppmtoilbm >/dev/null; then
  echo "bench.sh: ppmtoilbm (netpbm) not found; skipping the comparison with netpbm" >&2
  exit 0
fi
compare="$(dirname "$0")/bench_vs_netpbm.py"
large=()
if [ "${HAM4Q_BENCH_LARGE:-0}" = 1 ]; then
  large=(--large)
fi
echo
python3 "$compare" "$build" --threads 1
echo
python3 "$compare" "$build" --threads 0 --jobs-check "${large[@]}"
if [ "${HAM4Q_BENCH_CLASSIC:-1}" != 0 ]; then
  echo
  python3 "$compare" "$build" --classic-targets --runs 3
fi
