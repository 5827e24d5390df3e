#!/usr/bin/env bash
# Builds the libFuzzer targets (clang; the whole project instrumented with
# -fsanitize=fuzzer-no-link,address,undefined) in build-fuzz/ and runs each
# for a fixed time, several at once, starting from the project's seeds and
# the checked-in regression corpus.  Every sanitizer report is fatal; a
# target's full report is printed and the script fails.
#   scripts/fuzz.sh [SECONDS-PER-TARGET [JOBS [TARGET...]]]   (default 60, nproc)
# Findings are kept in build-fuzz/findings/<target>/; each one becomes a
# file in fuzz/regressions/<target>/ and a fix.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-$(nproc)}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(picture_reader_fuzz ham_ilbm_fuzz module_entry_fuzz save_name_fuzz
                                    fixmath_paths_fuzz whole_export_fuzz quality_export_fuzz vips_decode_fuzz)
if ! command -v clang++ >/dev/null; then
  echo "fuzz: needs clang++ and libFuzzer (Debian: clang libclang-rt-14-dev)" >&2
  exit 2
fi
out=build-fuzz
# The fuzz preset of CMakePresets.json: clang, no tests, line tables
# only (enough for the reports' stacks, and a faster build).
cmake --preset fuzz -B "$out" >/dev/null
cmake --build "$out" -j "$jobs" --target "${targets[@]}" -- --no-print-directory >/dev/null

rm -rf "$out/seeds"
scripts/fuzz-seeds.sh "$out/seeds"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# The targets' scratch directories, kept out of /tmp when a run stops at a finding.
export TMPDIR=$PWD/$out/tmp
mkdir -p "$TMPDIR"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Inputs: up to 64 KiB (pictures: 1 MiB); 2 GiB of memory or 10 s on one
# input is a finding, so a decompression bomb the readers let through is
# one too.  A quality export is two whole exports of up to 32 x 32 pixels;
# in this instrumented build a HAM8 `best` one refines its palette for
# 15-40 s, so that target's limit is 90 s.  libvips's decoders, in
# process, get 256 KiB inputs (their seeds are small; a larger one only
# slows each run) and 30 s: a picture of up to the default 256 megapixels
# claimed by a small file is decoded row by row until its data runs out,
# and a resize of one to a screen takes a while in this build.  Their
# memory limit is 3 GiB: such a picture's rows take up to 768 MB, and
# the first 256 MB of them are reserved at once.  The decoders under
# libvips (libjxl, libtiff) write their complaints to stderr themselves:
# the target's stderr is closed (libFuzzer's and the sanitizers' reports
# still come).
run_target() {
  local target=$1 max_len=65536 timeout=10 memory=2048 quiet=0
  [ "$target" = picture_reader_fuzz ] && max_len=1048576
  [ "$target" = quality_export_fuzz ] && timeout=90
  if [ "$target" = vips_decode_fuzz ]; then max_len=262144 timeout=30 memory=3072 quiet=2; fi
  mkdir -p "$out/corpus/$target" "$out/findings/$target" "$out/logs"
  "$out/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb="$memory" -timeout="$timeout" -close_fd_mask="$quiet" \
    -print_final_stats=1 -artifact_prefix="$PWD/$out/findings/$target/" \
    "$PWD/$out/corpus/$target" "$PWD/fuzz/regressions/$target" "$PWD/$out/seeds/$target" \
    >"$out/logs/$target.log" 2>&1
}

pids=()
names=()
failed=()
wait_one() {
  local pid=${pids[0]} name=${names[0]}
  pids=("${pids[@]:1}")
  names=("${names[@]:1}")
  if ! wait "$pid"; then failed+=("$name"); fi
}
for target in "${targets[@]}"; do
  [ ${#pids[@]} -lt "$jobs" ] || wait_one
  run_target "$target" &
  pids+=($!)
  names+=("$target")
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done

for target in "${targets[@]}"; do
  log=$out/logs/$target.log
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  printf 'fuzz: %-22s %s s, %s inputs, %s\n' "$target" "$seconds" "${execs:-?}" \
    "$(sed -E 's/^#[0-9]+[[:space:]]+DONE[[:space:]]+//; s/[[:space:]]+exec.*//' <<<"${done_line:-no final line}")"
done
if [ ${#failed[@]} -gt 0 ]; then
  for target in "${failed[@]}"; do
    echo "==== fuzz: $target found a fault; its report:" >&2
    grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|INITED|RELOAD)' "$out/logs/$target.log" >&2
  done
  echo "fuzz: findings in $out/findings/: ${failed[*]}" >&2
  exit 1
fi
