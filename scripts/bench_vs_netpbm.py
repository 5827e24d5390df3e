#!/usr/bin/env python3
"""Whole-run comparison of `ham4q export` with netpbm's `ppmtoilbm -ham6`.

Both commands convert the same PPM pictures, alternately, several times in
one run; the script prints per picture the median wall time of each, their
ratio, and each one's peak resident memory.  Pictures are made with netpbm:
a smooth gradient (ppmrainbow), a photo-like plasma (ppmforge -clouds) and
RGB noise (pgmnoise).

  scripts/bench_vs_netpbm.py BUILD [--runs N] [--sizes 2048x2048,8192x4096]
                                   [--threads N] [--jobs-check] [--large]

With --threads N, ham4q runs with `--threads N` (0: all cores).  After the
table it prints the targets for that thread count beside the measured
figures, each met or not met: one thread within 1.2 times netpbm's time;
all cores of a machine with 8 or more, 0.5 (0.35 on noise) at 2048x2048
and 0.3 at 8192x4096; peak memory of 8 MB at 2048x2048; --jobs 15 on
sixteen pictures no slower than xargs -P15 ppmtoilbm.  --large adds one
16384x16384 run of ham4q for its peak memory (12 MB) and the spread of its
time per megapixel against the smaller sizes (15 %), start-up aside.

With --classic-targets it runs instead the thread section of HAM.4QE:
per picture (320x256, and smooth, photo and noise at 2048x2048 and
8192x4096) rounds of three runs side by side, ham4q with its default
thread count, ppmtoilbm, ham4q with one thread; as they are, under a
2-CPU affinity mask (taskset -c with the first two usable processors) and
under a competing load of one busy process per usable core.  It prints
the medians of the rounds' ratios with the load average beside them and
the threads the default started in one more run (counted by strace, when
there is one), then the targets, each met or not.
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


def ham4q_export(ham4q, threads, *args):
    argv = [ham4q, "export", "--yes", "--quiet"]
    if threads is not None:
        argv += ["--threads", str(threads)]
    return argv + list(args)


def compare(ham4q, threads, picture, out_dir, runs, env):
    ours_out = os.path.join(out_dir, "ours.ham")
    theirs_out = os.path.join(out_dir, "theirs.ilbm")
    ours, theirs, ours_mem, theirs_mem = [], [], 0.0, 0.0
    for _ in range(runs + 1):  # the first pair warms the caches
        wall, mem = timed_run(ham4q_export(ham4q, threads, picture, "-o", ours_out), env=env)
        ours.append(wall)
        ours_mem = max(ours_mem, mem)
        with open(theirs_out, "wb") as sink:
            wall, mem = timed_run(["ppmtoilbm", "-ham6", picture], stdout=sink)
        theirs.append(wall)
        theirs_mem = max(theirs_mem, mem)
    ratios = [a / b for a, b in zip(ours[1:], theirs[1:])]
    return (statistics.median(ours[1:]), statistics.median(theirs[1:]),
            statistics.median(ratios), ours_mem, theirs_mem)


def jobs_check(ham4q, threads, work, runs, env):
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
        ours.append(timed_run(ham4q_export(ham4q, threads, "--jobs", "15", *pictures), env=env)[0])
        theirs.append(timed_run(["sh", "-c", f"ls {folder}/*.ppm | xargs -P15 -I{{}} sh -c "
                                 "'ppmtoilbm -ham6 {} > {}.ilbm 2>/dev/null'"])[0])
    a, b = statistics.median(ours[1:]), statistics.median(theirs[1:])
    print(f"  --jobs 15, 16 pictures 2048x2048: {a:.3f} s against xargs -P15 {b:.3f} s, ratio {a / b:.2f}")
    return a / b


def startup_seconds(ham4q, threads, work, runs, env):
    """Median wall time of exporting a 320x200 picture: the start-up."""
    picture = os.path.join(work, "startup.ppm")
    make_picture("smooth", 320, 200, picture)
    walls = [timed_run(ham4q_export(ham4q, threads, picture, "-o", os.path.join(work, "s.ham")), env=env)[0]
             for _ in range(runs + 1)]
    return statistics.median(walls[1:])


def verdict(value, limit):
    return "met" if value <= limit else "NOT met"


def print_targets(threads, cores, results, startup, jobs_ratio, large):
    """results: {(kind, size): (ratio, ours_mem, ours_seconds)}."""
    print("  targets:")
    one_thread = threads == 1
    all_cores = threads == 0 or threads is None
    for (kind, size), (ratio, mem, _) in results.items():
        if one_thread:
            print(f"    1 thread, {kind} {size}: ratio {ratio:.2f} <= 1.20  {verdict(ratio, 1.2)}")
        elif all_cores:
            limit = 0.3 if size != "2048x2048" else (0.35 if kind == "noise" else 0.5)
            note = verdict(ratio, limit) if cores >= 8 else f"n/a ({cores} cores, target for 8 or more)"
            print(f"    all cores, {kind} {size}: ratio {ratio:.2f} <= {limit:.2f}  {note}")
        if size == "2048x2048":
            print(f"    memory, {kind} {size}: {mem:.1f} MiB <= 8  {verdict(mem, 8.0)}")
    if jobs_ratio is not None:
        print(f"    --jobs 15 against xargs -P15: ratio {jobs_ratio:.2f} <= 1.00  {verdict(jobs_ratio, 1.0)}")
    if large is not None:
        mem, per_mp = large
        print(f"    memory, smooth 16384x16384: {mem:.1f} MiB <= 12  {verdict(mem, 12.0)}")
        smallest = results.get(("smooth", "2048x2048"))
        if smallest:
            base = (smallest[2] - startup) / (2048 * 2048 / 1e6)
            spread = per_mp / base - 1
            print(f"    time per megapixel, smooth 16384x16384 against 2048x2048: "
                  f"{spread * 100:+.0f} % within 15 %  {verdict(abs(spread), 0.15)}")


def busy_processes(count):
    """One process spinning on each of `count` cores; stopped by stop_busy."""
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]


def stop_busy(processes):
    for process in processes:
        process.kill()
    for process in processes:
        process.wait()


def classic_round_medians(ham4q, picture, out_dir, runs, env, prefix):
    """Rounds of ham4q (default threads), ppmtoilbm and ham4q --threads 1,
    or the other way round, the first round a warm-up; medians of the per-round ratios, of our
    default's wall time, and its peak memory."""
    ours_out = os.path.join(out_dir, "ours.ham")
    theirs_out = os.path.join(out_dir, "theirs.ilbm")
    default_vs_peer, one_vs_peer, default_vs_one, walls, peak = [], [], [], [], 0.0
    for round_number in range(runs + 1):
        # The two of ours take turns at coming first, so that neither gains
        # from running right after the other.
        for threads in ((None, 1) if round_number % 2 == 0 else (1, None)):
            wall, mem = timed_run(prefix + ham4q_export(ham4q, threads, picture, "-o", ours_out), env=env)
            if threads is None:
                default, default_mem = wall, mem
            else:
                one = wall
            if threads == (None, 1)[round_number % 2]:
                with open(theirs_out, "wb") as sink:
                    peer, _ = timed_run(prefix + ["ppmtoilbm", "-ham6", picture], stdout=sink)
        if round_number == 0:
            continue
        default_vs_peer.append(default / peer)
        one_vs_peer.append(one / peer)
        default_vs_one.append(default / one)
        walls.append(default)
        peak = max(peak, default_mem)
    median = statistics.median
    return (median(default_vs_peer), median(one_vs_peer), median(default_vs_one), median(walls), peak,
            threads_started(prefix + ham4q_export(ham4q, None, picture, "-o", ours_out), env))


def threads_started(argv, env):
    """Threads one run of argv starts (its default's choice: 0 is the host's
    thread alone), counted by strace; None without strace."""
    if shutil.which("strace") is None:
        return None
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as trace:
        subprocess.run(["strace", "-f", "-qq", "-e", "trace=clone,clone3", "-o", trace.name, *argv],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=True)
        return sum(1 for line in trace if "clone" in line and "= -1" not in line)


def classic_targets(ham4q, runs, env, sizes):
    usable = sorted(os.sched_getaffinity(0))
    cores = len(usable)
    settings = [("as it is", [], 0)]
    if cores >= 2:
        settings.append((f"2 CPUs (taskset -c {usable[0]},{usable[1]})",
                         ["taskset", "-c", f"{usable[0]},{usable[1]}"], 0))
    settings.append((f"{cores} busy processes", [], cores))
    pictures = [("smooth", 320, 256)] + [(kind, *size) for size in sizes for kind in ("smooth", "photo", "noise")]
    results = {}
    with tempfile.TemporaryDirectory(prefix="ham4q-bench-") as work:
        paths = {}
        for kind, width, height in pictures:
            paths[(kind, width, height)] = os.path.join(work, f"{kind}-{width}x{height}.ppm")
            make_picture(kind, width, height, paths[(kind, width, height)])
        print(f"HAM.4QE threads against ppmtoilbm -ham6, {cores} usable cores, medians of {runs} rounds "
              "(default threads, ppmtoilbm, 1 thread, then the other way round; ratios per round)")
        for label, prefix, busy in settings:
            load = busy_processes(busy)
            try:
                if busy:
                    time.sleep(1.0)  # the busy processes get going
                print(f"  {label}: load average {os.getloadavg()[0]:.1f} at the start")
                print(f"    {'picture':22s} {'default/peer':>12s} {'1 thread/peer':>13s} {'default/1':>9s} "
                      f"{'default s':>9s} {'MiB':>6s} {'threads':>7s} {'load':>5s}")
                for key in pictures:
                    kind, width, height = key
                    if busy == 0 and prefix and width * height <= 320 * 256:
                        continue
                    figures = classic_round_medians(ham4q, paths[key], work, runs, env, prefix)
                    results[(label, key)] = figures
                    name = f"{kind} {width}x{height}"
                    threads = "?" if figures[5] is None else str(figures[5])
                    print(f"    {name:22s} {figures[0]:12.2f} {figures[1]:13.2f} {figures[2]:9.2f} "
                          f"{figures[3]:9.3f} {figures[4]:6.1f} {threads:>7s} {os.getloadavg()[0]:5.1f}", flush=True)
            finally:
                stop_busy(load)
    print("  targets:")
    plain = settings[0][0]
    for (label, (kind, width, height)), (d_peer, one_peer, d_one, _, mem, _) in results.items():
        name = f"{kind} {width}x{height}, {label}"
        print(f"    default no slower than 1 thread, {name}: {d_one:.2f} <= 1.00  {verdict(d_one, 1.0)}")
        if label == plain and (width, height) == (2048, 2048):
            limit = {"smooth": 1.1, "photo": 0.8, "noise": 0.7}[kind]
            print(f"    1 thread, {name}: {one_peer:.2f} <= {limit:.2f}  {verdict(one_peer, limit)}")
        if label == plain and width * height > 320 * 256:
            limit = 0.25 if width > 2048 else (0.3 if kind == "noise" else 0.5)
            note = verdict(d_peer, limit) if cores >= 8 else f"n/a ({cores} cores, target for 8 or more)"
            print(f"    default, {name}: {d_peer:.2f} <= {limit:.2f}  {note}")
        if label == plain and width * height <= 320 * 256:
            print(f"    {name}: {d_peer:.2f} <= 1.20  {verdict(d_peer, 1.2)}")
        if label.startswith("2 CPUs") and width > 2048:
            print(f"    default, {name}: {d_peer:.2f} <= 0.80  {verdict(d_peer, 0.8)}")
        print(f"    memory, {name}: {mem:.1f} MiB <= 8  {verdict(mem, 8.0)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="2048x2048,8192x4096")
    parser.add_argument("--threads", type=int, default=None,
                        help="ham4q's --threads (0: all cores); default: its own default")
    parser.add_argument("--jobs-check", action="store_true")
    parser.add_argument("--large", action="store_true")
    parser.add_argument("--classic-targets", action="store_true")
    args = parser.parse_args()

    ham4q = os.path.join(args.build, "ham4q")
    if not os.access(ham4q, os.X_OK):
        sys.exit(f"bench: {ham4q} not found; build the project first")
    if shutil.which("ppmtoilbm") is None:
        sys.exit("bench: ppmtoilbm (netpbm) not found")
    env = dict(os.environ)
    env.pop("HAM4Q_THREADS", None)
    if args.classic_targets:
        classic_targets(ham4q, args.runs, env, [tuple(int(v) for v in size.split("x"))
                                                for size in args.sizes.split(",")])
        return
    cores = len(os.sched_getaffinity(0))
    if args.threads is None:
        label = "default threads"
    elif args.threads == 0:
        label = f"all {cores} cores"
    else:
        label = f"{args.threads} thread(s)"

    with tempfile.TemporaryDirectory(prefix="ham4q-bench-") as work:
        startup = startup_seconds(ham4q, args.threads, work, args.runs, env)
        print(f"ham4q export against ppmtoilbm -ham6, {label}, medians of {args.runs}")
        print(f"  start-up (320x200 export): {startup * 1000:.1f} ms")
        print(f"  {'picture':22s} {'ham4q s':>9s} {'netpbm s':>9s} {'ratio':>6s} "
              f"{'ham4q MiB':>10s} {'netpbm MiB':>10s}")
        results = {}
        for size in args.sizes.split(","):
            width, height = (int(v) for v in size.split("x"))
            for kind in ("smooth", "photo", "noise"):
                picture = os.path.join(work, f"{kind}-{size}.ppm")
                make_picture(kind, width, height, picture)
                ours, theirs, ratio, ours_mem, theirs_mem = compare(ham4q, args.threads, picture, work,
                                                                    args.runs, env)
                print(f"  {kind + ' ' + size:22s} {ours:9.3f} {theirs:9.3f} {ratio:6.2f} "
                      f"{ours_mem:10.1f} {theirs_mem:10.1f}", flush=True)
                results[(kind, size)] = (ratio, ours_mem, ours)
                os.remove(picture)
        jobs_ratio = jobs_check(ham4q, args.threads, work, args.runs, env) if args.jobs_check else None
        large = None
        if args.large:
            picture = os.path.join(work, "smooth-16384.ppm")
            make_picture("smooth", 16384, 16384, picture)
            wall, mem = timed_run(ham4q_export(ham4q, args.threads, picture, "-o",
                                               os.path.join(work, "large.ham")), env=env)
            os.remove(picture)
            print(f"  {'smooth 16384x16384':22s} {wall:9.3f} {'':>9s} {'':>6s} {mem:10.1f}  (one run)")
            large = (mem, (wall - startup) / (16384 * 16384 / 1e6))
        print_targets(args.threads, cores, results, startup, jobs_ratio, large)


if __name__ == "__main__":
    main()
