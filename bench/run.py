#!/usr/bin/env python3
"""Benchmark driver: generates the data sets if needed, checks that every tool finds the same
results, then times interleaved runs on a warm page cache and prints medians and ratios.

Usage: bench/run.sh [--runs N] [--data DIR] [--build DIR] [--only dupes,large,walk]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DATA_SETS = ("mixed", "big", "tree")
LARGE_MIN = 52_428_800


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(cmd, capture=False, cpu=None):
    """Runs a command; returns (wall seconds, stdout) and appends its CPU seconds to `cpu`."""
    cpu_before = children_cpu()
    start = time.perf_counter()
    result = subprocess.run(cmd, shell=isinstance(cmd, str), check=True,
                            stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                            stderr=subprocess.PIPE if capture else subprocess.DEVNULL)
    wall = time.perf_counter() - start
    if cpu is not None:
        cpu.append(children_cpu() - cpu_before)
    return wall, (result.stdout if capture else b"")


def ensure_data(data, build):
    for name in DATA_SETS:
        folder = os.path.join(data, name)
        marker = folder + ".complete"
        if os.path.exists(marker):
            continue
        shutil.rmtree(folder, ignore_errors=True)
        print(f"generating {name} into {folder} ...", flush=True)
        subprocess.run([os.path.join(build, "bench", "dw_bench_generate"), name, folder], check=True)
        open(marker, "w").close()


def file_size(path, cache={}):
    if path not in cache:
        cache[path] = os.lstat(path).st_size
    return cache[path]


def groups_from_blank_separated(output):
    """Parses the fdupes-style output (paths, a blank line between groups) into canonical groups
    of files of at least 1,024 bytes."""
    groups, current = set(), []
    for line in output.split(b"\n") + [b""]:
        line = line.rstrip(b"\r")
        if not line.strip():
            kept = frozenset(p for p in current if file_size(p) >= 1024)
            if len(kept) >= 2:
                groups.add(kept)
            current = []
        elif line.startswith(b"/"):
            current.append(os.fsdecode(line))
    return groups


def groups_from_engine(output):
    groups = set()
    for line in output.split(b"\n"):
        if line:
            groups.add(frozenset(os.fsdecode(p) for p in line.split(b"\t")[1:]))
    return groups


def same_groups(ours, theirs, cap=1000):
    """True when the engine's groups are the peer's, or, when the engine hit its cap of 1,000
    groups, its most wasteful ones: every group it kept is the peer's and every peer group more
    wasteful than the least wasteful kept one was kept."""
    if len(ours) < cap:
        return ours == theirs
    waste = lambda group: (len(group) - 1) * file_size(next(iter(group)))
    if not ours <= theirs:
        return False
    least = min(waste(group) for group in ours)
    return {group for group in theirs if waste(group) > least} <= ours


def median(values):
    return statistics.median(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--data", default=os.path.join(HERE, "data"))
    parser.add_argument("--build", default=os.path.join(os.path.dirname(HERE), "build"))
    parser.add_argument("--only", default="dupes,large,walk")
    args = parser.parse_args()
    only = set(args.only.split(","))
    build, data = args.build, args.data
    tool = lambda name: os.path.join(build, "bench", name)
    ensure_data(data, build)
    mixed, big, tree = (os.path.join(data, n) for n in DATA_SETS)

    cases = {}  # name -> command (output to /dev/null while timed)
    if "dupes" in only:
        for label, folder in (("mixed", mixed), ("big", big)):
            cases[f"engine {label}"] = [tool("dw_bench_dupes"), folder]
            cases[f"jdupes {label}"] = ["jdupes", "-r", "-q", folder]
            cases[f"fdupes {label}"] = ["fdupes", "-r", "-q", folder]
            cases[f"rmlint {label}"] = ["rmlint", "-T", "df", "-o", "fdupes", folder]
            cases[f"walker {label}"] = [tool("dw_bench_walk"), folder]
    if "large" in only:
        cases["large-files tree"] = [tool("dw_bench_large"), tree]
        cases["find -size tree"] = ["find", tree, "-size", "+50M"]
    if "walk" in only:
        cases["walker tree"] = [tool("dw_bench_walk"), tree]
        cases["find -printf tree"] = f"find '{tree}' -printf '%s %T@\\n' > /dev/null"

    # Checks first (these runs also warm the page cache).
    print("checking that the tools agree ...", flush=True)
    problems = []
    counters = {}
    if "dupes" in only:
        for label, folder in (("mixed", mixed), ("big", big)):
            result = subprocess.run([tool("dw_bench_dupes"), folder, "--stats"], check=True,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            ours = groups_from_engine(result.stdout)
            fields = result.stderr.decode().split()
            counters[label] = dict(zip(fields[0::2], map(int, fields[1::2])))
            print(f"  {label}: {len(ours)} groups, {counters[label]}")
            for peer in ("jdupes", "fdupes", "rmlint"):
                _, out = run(cases[f"{peer} {label}"], capture=True)
                theirs = groups_from_blank_separated(out)
                print(f"    {peer}: {len(theirs)} groups of files >= 1,024 bytes")
                if not same_groups(ours, theirs):
                    problems.append(f"{peer} on {label}: {len(theirs)} groups, "
                                    f"{len(theirs - ours)} not ours, {len(ours - theirs)} missing")
    if "large" in only:
        _, out = run(cases["large-files tree"], capture=True)
        ours = {line.split(b"\t", 1)[1] for line in out.split(b"\n") if line}
        _, out = run(cases["find -size tree"], capture=True)
        theirs = {line for line in out.split(b"\n") if line}
        print(f"  large files: {len(ours)} ours, {len(theirs)} find")
        if ours != theirs:
            problems.append("large-files walk and find -size +50M disagree")
    if "walk" in only or "dupes" in only:
        for label, folder in (("tree", tree),) if "walk" in only else ():
            _, out = run([tool("dw_bench_walk"), folder], capture=True)
            entries = int(out.split()[1])
            _, out = run(["find", folder, "-printf", "x\\n"], capture=True)
            found = out.count(b"\n")
            if entries != found:
                problems.append(f"walker saw {entries} entries, find {found}")
            print(f"  walker: {entries} entries on {label}")
    if problems:
        print("DISAGREEMENT, times not trusted:\n  " + "\n  ".join(problems))
        return 1

    def blake3_speed():
        return float(subprocess.run([tool("dw_bench_blake3")], check=True, stdout=subprocess.PIPE)
                     .stdout.split()[1])

    speeds = []

    times = {name: [] for name in cases}
    cpu_times = {name: [] for name in cases}
    for r in range(args.runs):
        for name, cmd in cases.items():
            seconds, _ = run(cmd, cpu=cpu_times[name])
            times[name].append(seconds)
        if "dupes" in only:
            speeds.append(blake3_speed())  # measured under the same load as the runs
        print(f"  run {r + 1}/{args.runs} done", flush=True)
    speed = median(speeds) if speeds else 0.0
    if speeds:
        print(f"single-thread BLAKE3 (median of {len(speeds)}): {speed / 1e9:.2f} GB/s")

    med = {name: median(values) for name, values in times.items()}
    cpu = {name: median(values) for name, values in cpu_times.items()}
    load = os.getloadavg()[0]
    print(f"\nmedians in seconds (load average {load:.1f} on {os.cpu_count()} cores at the end):")
    print(f"  {'case':22s} {'wall':>8s}   {'wall range':13s} {'CPU':>8s}")
    for name in cases:
        spread = f"{min(times[name]):.3f}-{max(times[name]):.3f}"
        print(f"  {name:22s} {med[name]:8.3f}   {spread:13s} {cpu[name]:8.3f}")

    print("\nratios:")

    print("  (targets are judged on wall time; the CPU-time ratio is less sensitive to other load)")

    def ratio(label, ours, theirs, target=None):
        value = med[ours] / med[theirs]
        by_cpu = cpu[ours] / cpu[theirs]
        verdict = "" if target is None else f"(target <= {target}x) {'ok' if value <= target else 'MISSED'}"
        print(f"  {label:42s} {value:5.2f}x wall  {by_cpu:5.2f}x CPU  {verdict}")

    if "dupes" in only:
        ratio("engine / jdupes, mixed", "engine mixed", "jdupes mixed", 0.6)
        ratio("engine / jdupes, big", "engine big", "jdupes big", 1.2)
        for label in ("mixed", "big"):
            ratio(f"engine / fdupes, {label}", f"engine {label}", f"fdupes {label}")
            ratio(f"engine / rmlint, {label}", f"engine {label}", f"rmlint {label}")
            floor = med[f"walker {label}"] + counters[label]["bytes_read"] / speed
            value = med[f"engine {label}"] / floor
            print(f"  {'engine / (walk + hash floor), ' + label:42s} {value:5.2f}x wall  "
                  f"(target <= 1.3x) {'ok' if value <= 1.3 else 'MISSED'}   floor {floor:.3f} s = walk "
                  f"{med['walker ' + label]:.3f} + {counters[label]['bytes_read'] / 1e9:.2f} GB at "
                  f"{speed / 1e9:.2f} GB/s")
    if "large" in only:
        ratio("large-files walk / find -size +50M", "large-files tree", "find -size tree", 1.1)
    if "walk" in only:
        ratio("walker / find -printf", "walker tree", "find -printf tree", 1.1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
