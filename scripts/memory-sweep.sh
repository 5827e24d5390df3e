#!/usr/bin/env bash
# Exports a small picture of every format the command reads under a range
# of address-space limits (ulimit -v), plain and with --mode pal, onto an
# existing file.  Every run must end with status 0, 2 or 4 within the
# time allowed (never a crash or a hang), a status 2 never with a reason
# that says memory or a thread was refused; unless it ended with 0 the old
# file must be byte for byte as it was; and nothing else may be left in
# the file's directory or in $TMPDIR.  Prints a table of the outcomes per
# format and exits 1 when any run broke a rule.
#
#   scripts/memory-sweep.sh [--quick] [BUILD_DIR]
#
# --quick takes three limits per format (for ctest); the whole sweep goes
# from 100 MB to 2 GB.
set -u

quick=0
if [ "${1:-}" = "--quick" ]; then quick=1; shift; fi
build=$(cd "${1:-build}" && pwd) || exit 2
ham4q=$build/ham4q
[ -x "$ham4q" ] || { echo "memory-sweep: no $ham4q" >&2; exit 2; }

if [ $quick = 1 ]; then
    caps_mb=(100 250 600)
else
    caps_mb=(100 150 200 250 300 350 400 500 600 700 800 1000 1200 1500 2000)
fi
formats=(png jpg gif bmp tga psd ppm tif webp heic avif jp2 jxl)
# A run that takes longer than this is a hang.
time_limit=60

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out" "$work/tmp"

# The fixtures: one 640 x 400 picture with detail in every format.
convert-im6.q16 -size 640x400 gradient:red-blue -swirl 120 -noise 3 "$work/base.png" || exit 2
for f in "${formats[@]}"; do
    case $f in
        png) cp "$work/base.png" "$work/in/p.png" ;;
        jpg|gif|bmp|tga|psd|ppm) convert-im6.q16 "$work/base.png" "$work/in/p.$f" ;;
        *) vips copy "$work/base.png" "$work/in/p.$f" ;;
    esac || { echo "memory-sweep: cannot make a .$f fixture" >&2; exit 2; }
done

old="the user's earlier picture"
failures=0
declare -A counts
for f in "${formats[@]}"; do
    for mode in plain pal; do
        for cap in "${caps_mb[@]}"; do
            target=$work/out/p.ham
            printf '%s' "$old" > "$target"
            args=(export "$work/in/p.$f" -o "$target" --yes --quiet)
            [ $mode = pal ] && args+=(--mode pal)
            TMPDIR=$work/tmp timeout -s KILL $time_limit \
                bash -c 'ulimit -v $(( $1 * 1024 )); shift; exec "$@"' sweep "$cap" "$ham4q" "${args[@]}" \
                > "$work/said" 2>&1
            status=$?
            outcome=$status
            problem=""
            case $status in
                0) [ "$(head -c 4 "$target")" = FORM ] || problem="status 0 without a new file" ;;
                2|4) [ "$(cat "$target")" = "$old" ] || problem="the old file was changed"
                     if [ $status = 2 ] && grep -qiE 'out of memory|allocat|creating thread|map segment' "$work/said"
                     then
                         problem="${problem:+$problem; }memory that ran out blamed on the file"
                     fi ;;
                137) outcome=hang; problem="no end within ${time_limit}s" ;;
                *) problem="status $status" ;;
            esac
            left=$(ls -A "$work/out" | grep -vx p.ham)
            [ -n "$left" ] && problem="${problem:+$problem; }left in the directory: $left"
            left=$(ls -A "$work/tmp")
            [ -n "$left" ] && problem="${problem:+$problem; }left in TMPDIR: $left"
            if [ -n "$problem" ]; then
                failures=$((failures + 1))
                outcome=bad
                echo "FAIL .$f $mode ${cap} MB: $problem: $(head -c 300 "$work/said")"
            fi
            counts[$f,$mode,$outcome]=$(( ${counts[$f,$mode,$outcome]:-0} + 1 ))
            rm -rf "$work/out"/* "$work/out"/.[!.]* "$work/tmp"/* "$work/tmp"/.[!.]* 2>/dev/null
        done
    done
done

printf '%-6s %-6s %5s %5s %5s %5s %5s\n' format mode "0" "2" "4" hang bad
for f in "${formats[@]}"; do
    for mode in plain pal; do
        printf '%-6s %-6s' "$f" "$mode"
        for outcome in 0 2 4 hang bad; do printf ' %5s' "${counts[$f,$mode,$outcome]:-0}"; done
        printf '\n'
    done
done
[ $failures = 0 ] || { echo "memory-sweep: $failures runs broke a rule"; exit 1; }
