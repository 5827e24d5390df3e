#!/usr/bin/env python3
"""Whole-run comparison of `ham4q export` with netpbm's `ppmtoilbm -ham6`.

Both commands convert the same PPM pictures, alternately, several times in
one run; the script prints per picture the median wall time of each, their
ratio, and each one's peak resident memory.  Pictures are made with netpbm:
a smooth gradient (ppmrainbow), a photo-like plasma (ppmforge -clouds) and
RGB noise (pgmnoise).

  scripts/bench_vs_netpbm.py BUILD [--runs N] [--sizes 2048x2048,8192x4096]
                                   [--threads N] [--jobs-check]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_picture(kind, width, height, path):
    if kind == "smooth":
        cmd = f"ppmrainbow -width={width} -height={height} red green blue"
    elif kind == "photo":
        cmd = f"ppmforge -clouds -width={width} -height={height} -seed 7"
    else:
        parts = []
        for seed in (1, 2, 3):
            part = f"{path}.{seed}.pgm"
            subprocess.run(f"pgmnoise -randomseed={seed} {width} {height} > {part}",
                           shell=True, check=True, stderr=subprocess.DEVNULL)
            parts.append(part)
        cmd = "rgb3toppm " + " ".join(parts)
    subprocess.run(f"{cmd} > {path}", shell=True, check=True, stderr=subprocess.DEVNULL)
    for leftover in (f"{path}.{seed}.pgm" for seed in (1, 2, 3)):
        if os.path.exists(leftover):
            os.remove(leftover)


def timed_run(argv, stdout=None, env=None):
    """Wall seconds and peak resident MiB of one run of argv, measured by
    /usr/bin/time so that this script's own memory is not counted."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        start = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *argv],
                                stdout=stdout or subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=env).returncode
        wall = time.perf_counter() - start
        if status != 0:
            sys.exit(f"bench: {' '.join(argv)} failed with status {status}")
        peak_kib = report.read().split()[-1]
    return wall, int(peak_kib) / 1024.0


def compare(ham4q, picture, out_dir, runs, env):
    ours_out = os.path.join(out_dir, "ours.ham")
    theirs_out = os.path.join(out_dir, "theirs.ilbm")
    ours, theirs, ours_mem, theirs_mem = [], [], 0.0, 0.0
    for _ in range(runs + 1):  # the first pair warms the caches
        wall, mem = timed_run([ham4q, "export", "--yes", "--quiet", picture, "-o", ours_out], env=env)
        ours.append(wall)
        ours_mem = max(ours_mem, mem)
        with open(theirs_out, "wb") as sink:
            wall, mem = timed_run(["ppmtoilbm", "-ham6", picture], stdout=sink)
        theirs.append(wall)
        theirs_mem = max(theirs_mem, mem)
    ratios = [a / b for a, b in zip(ours[1:], theirs[1:])]
    return (statistics.median(ours[1:]), statistics.median(theirs[1:]),
            statistics.median(ratios), ours_mem, theirs_mem)


def jobs_check(ham4q, work, runs, env):
    """--jobs 15 on sixteen 2048x2048 pictures against xargs -P15 ppmtoilbm."""
    folder = os.path.join(work, "jobs")
    os.makedirs(folder, exist_ok=True)
    pictures = []
    for i in range(16):
        path = os.path.join(folder, f"p{i:02d}.ppm")
        make_picture(("smooth", "photo", "noise")[i % 3], 2048, 2048, path)
        pictures.append(path)
    ours, theirs = [], []
    for _ in range(runs + 1):
        ours.append(timed_run([ham4q, "export", "--yes", "--quiet", "--jobs", "15", *pictures], env=env)[0])
        theirs.append(timed_run(["sh", "-c", f"ls {folder}/*.ppm | xargs -P15 -I{{}} sh -c "
                                 "'ppmtoilbm -ham6 {} > {}.ilbm 2>/dev/null'"])[0])
    a, b = statistics.median(ours[1:]), statistics.median(theirs[1:])
    print(f"  --jobs 15, 16 pictures 2048x2048: {a:.3f} s against xargs -P15 {b:.3f} s, ratio {a / b:.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="2048x2048,8192x4096")
    parser.add_argument("--threads", default=None, help="HAM4Q_THREADS for ham4q")
    parser.add_argument("--jobs-check", action="store_true")
    args = parser.parse_args()

    ham4q = os.path.join(args.build, "ham4q")
    if not os.access(ham4q, os.X_OK):
        sys.exit(f"bench: {ham4q} not found; build the project first")
    if shutil.which("ppmtoilbm") is None:
        sys.exit("bench: ppmtoilbm (netpbm) not found")
    env = dict(os.environ)
    if args.threads is not None:
        env["HAM4Q_THREADS"] = args.threads
    label = f"{args.threads} thread(s)" if args.threads is not None else "default threads"

    with tempfile.TemporaryDirectory(prefix="ham4q-bench-") as work:
        print(f"ham4q export against ppmtoilbm -ham6, {label}, medians of {args.runs}")
        print(f"  {'picture':22s} {'ham4q s':>9s} {'netpbm s':>9s} {'ratio':>6s} "
              f"{'ham4q MiB':>10s} {'netpbm MiB':>10s}")
        for size in args.sizes.split(","):
            width, height = (int(v) for v in size.split("x"))
            for kind in ("smooth", "photo", "noise"):
                picture = os.path.join(work, f"{kind}-{size}.ppm")
                make_picture(kind, width, height, picture)
                ours, theirs, ratio, ours_mem, theirs_mem = compare(ham4q, picture, work, args.runs, env)
                print(f"  {kind + ' ' + size:22s} {ours:9.3f} {theirs:9.3f} {ratio:6.2f} "
                      f"{ours_mem:10.1f} {theirs_mem:10.1f}", flush=True)
                os.remove(picture)
        if args.jobs_check:
            jobs_check(ham4q, work, args.runs, env)


if __name__ == "__main__":
    main()
