#!/usr/bin/env python3
"""Benchmark driver: generates the data sets if needed, checks that every tool finds the same
results, then times interleaved runs on a warm page cache and prints medians, ratios, targets and
"ok" or "MISSED", each with the load average it was measured under.

Usage: bench/run.sh [--runs N] [--data DIR] [--build DIR] [--only GROUPS] [--quick]
GROUPS (comma-separated): dupes, million, large, walk, clean, junk, cli, space, window, page, merge
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TIME = "/usr/bin/time"
ALL_GROUPS = "dupes,million,large,walk,clean,junk,cli,space,window,page,merge"
LARGE_MIN = 52_428_800
# Which data sets each group needs.
NEEDS = {"dupes": ("mixed", "big"), "million": ("million",), "large": ("tree",), "walk": ("tree",),
         "clean": ("clean",), "junk": ("cache",), "cli": ("mixed", "big", "tree"),
         "space": ("cache-million",)}


def load():
    return os.getloadavg()[0]


class Case:
    """One timed command. `prepare` runs before each timed run and `after` after it, untimed."""

    def __init__(self, cmd, prepare=None, after=None, runs=None):
        self.cmd, self.prepare, self.after, self.runs = cmd, prepare, after, runs
        self.wall, self.cpu, self.rss_kib, self.load = [], [], [], []


def run_measured(cmd, capture=False):
    """Runs a command; returns (wall seconds, CPU seconds, peak RSS in KiB, stdout, stderr).

    Peak RSS comes from GNU time rather than from this driver's own wait4: a child forked from
    Python keeps the driver's resident pages until it execs, and the kernel counts them in its
    high-water mark, so every tool would read at least the driver's size."""
    if capture:
        start = time.perf_counter()
        proc = subprocess.run(cmd, shell=isinstance(cmd, str), capture_output=True)
        wall = time.perf_counter() - start
        if proc.returncode != 0:
            raise subprocess.CalledProcessError(proc.returncode, cmd, proc.stdout, proc.stderr)
        return wall, 0.0, 0, proc.stdout, proc.stderr
    argv = ["sh", "-c", cmd] if isinstance(cmd, str) else list(cmd)
    with tempfile.NamedTemporaryFile("r", prefix="dw-bench-rss-") as rss_file:
        start = time.perf_counter()
        proc = subprocess.Popen([TIME, "-f", "%M", "-o", rss_file.name, "--"] + argv,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise subprocess.CalledProcessError(proc.returncode, cmd)
        lines = [line for line in rss_file.read().splitlines() if line.strip().isdigit()]
        rss_kib = int(lines[-1]) if lines else usage.ru_maxrss
    return wall, usage.ru_utime + usage.ru_stime, rss_kib, b"", b""


def capture(cmd):
    return run_measured(cmd, capture=True)[3]


def ensure_data(data, build, names):
    for name in names:
        folder = os.path.join(data, name)
        marker = folder + ".complete"
        if os.path.exists(marker):
            continue
        shutil.rmtree(folder, ignore_errors=True)
        print(f"generating {name} into {folder} ...", flush=True)
        started = time.perf_counter()
        subprocess.run([os.path.join(build, "bench", "dw_bench_generate"), name, folder], check=True)
        open(marker, "w").close()
        print(f"  {time.perf_counter() - started:.0f} s", flush=True)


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


def stats_of(stderr):
    fields = stderr.decode().split()
    return dict(zip(fields[0::2], map(int, fields[1::2])))


class Verdicts:
    """Collects the closing table: figure, ours, peer, ratio, target, verdict, load."""

    def __init__(self):
        self.rows = []

    def add(self, figure, value, target, unit="x", ours="", peer="", load_avg=None):
        """A figure; with no target (None) it is shown for reference, with no verdict."""
        ok = value is not None and target is not None and value <= target
        verdict = "" if target is None else "ok" if ok else "MISSED"
        self.rows.append((figure, ours, peer, value, unit, target, verdict, load_avg))

    def print(self):
        print("\nfigures (ratios are wall-time medians of one interleaved run; measured under the load shown):")
        width = max([50] + [len(row[0]) for row in self.rows])
        print(f"  {'figure':{width}s} {'ours':>12s} {'peer':>12s} {'value':>9s} {'target':>9s}  verdict  load")
        for figure, ours, peer, value, unit, target, verdict, load_avg in self.rows:
            shown = "-" if value is None else f"{value:.2f}{unit}"
            load_text = "" if load_avg is None else f"{load_avg:.1f}"
            limit = "(none)" if target is None else "<= " + format(target, "g") + unit
            print(f"  {figure:{width}s} {ours:>12s} {peer:>12s} {shown:>9s} {limit:>9s}"
                  f"  {verdict:7s}  {load_text}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--data", default=os.environ.get("DW_BENCH_DATA", os.path.join(HERE, "data")))
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--only", default=ALL_GROUPS)
    parser.add_argument("--quick", action="store_true", help="one run each, no window or page figures")
    parser.add_argument("--skip-checks", action="store_true",
                        help="time without checking first that the tools agree (after a run that checked)")
    args = parser.parse_args()
    only = set(args.only.split(","))
    if args.quick:
        args.runs = 1
        only -= {"window", "page"}
    build, data = os.path.abspath(args.build), os.path.abspath(args.data)
    tool = lambda name: os.path.join(build, "bench", name)
    ensure_data(data, build, sorted({n for g in only for n in NEEDS.get(g, ())}))
    path = lambda name: os.path.join(data, name)
    mixed, big, tree, million = path("mixed"), path("big"), path("tree"), path("million")
    verdicts = Verdicts()
    work = os.path.join(data, "work")
    os.makedirs(work, exist_ok=True)

    cases = {}
    if "dupes" in only:
        for label, folder in (("mixed", mixed), ("big", big)):
            cases[f"engine {label}"] = Case([tool("dw_bench_dupes"), folder])
            cases[f"jdupes {label}"] = Case(["jdupes", "-r", "-q", folder])
            cases[f"fdupes {label}"] = Case(["fdupes", "-r", "-q", folder])
            cases[f"rmlint {label}"] = Case(["rmlint", "-T", "df", "-o", "fdupes", folder])
            cases[f"walker {label}"] = Case([tool("dw_bench_walk"), folder])
    if "million" in only:
        # jdupes takes about a minute here: three runs are enough for a median.
        cases["engine million"] = Case([tool("dw_bench_dupes"), million], runs=3)
        cases["jdupes million"] = Case(["jdupes", "-r", "-q", million], runs=3)
    if "large" in only:
        cases["large-files tree"] = Case([tool("dw_bench_large"), tree])
        cases["find -size tree"] = Case(["find", tree, "-size", "+50M"])
        cases["gdu tree"] = Case(["gdu", "-n", "-p", "-c", tree])
    if "walk" in only:
        cases["walker tree"] = Case([tool("dw_bench_walk"), tree])
        cases["find -printf tree"] = Case(f"find '{tree}' -printf '%s %T@\\n' > /dev/null")
    if "junk" in only:
        cases["junk scan cache"] = Case([tool("dw_bench_junk"), path("cache")])
        cases["du -s cache"] = Case(["du", "-s", path("cache")])
        add_junk_one_thread_case(cases, tool, path("cache"))
    if "clean" in only:
        copy = os.path.join(work, "clean-copy")
        trash_home = os.path.join(work, "xdg-data")
        os.environ["XDG_DATA_HOME"] = trash_home  # the desktop trash, on the same disk as the copy
        folders_list, files_list = os.path.join(work, "clean-folders.txt"), os.path.join(work, "clean-files.txt")
        folders = sorted(os.listdir(path("clean")))
        with open(folders_list, "w") as f:
            f.writelines(name + "\n" for name in folders)
        with open(files_list, "w") as f:
            for name in folders:
                f.writelines(f"{name}/{item}\n" for item in sorted(os.listdir(os.path.join(path("clean"), name))))

        def fresh_copy():
            shutil.rmtree(copy, ignore_errors=True)
            subprocess.run(["cp", "-a", path("clean"), copy], check=True)
            subprocess.run(["sync"], check=True)

        def empty_trash():
            shutil.rmtree(trash_home, ignore_errors=True)
            os.makedirs(trash_home)

        cases["rm -rf copy"] = Case(["rm", "-rf", copy], prepare=fresh_copy)
        cases["clean 1,000 folders"] = Case([tool("dw_bench_clean"), "permanent", copy, folders_list],
                                            prepare=fresh_copy)
        cases["clean 100,000 files"] = Case([tool("dw_bench_clean"), "permanent", copy, files_list],
                                            prepare=fresh_copy)
        cases["clean to trash 1,000 folders"] = Case([tool("dw_bench_clean"), "trash", copy, folders_list],
                                                     prepare=fresh_copy, after=empty_trash)
        cases["gio trash 1,000 folders"] = Case(f"cd '{copy}' && gio trash folder*", prepare=fresh_copy,
                                                after=empty_trash)
        empty_trash()

    if "cli" in only:
        add_cli_cases(cases, build, tool, mixed, big, tree)

    # Checks first (these runs also warm the page cache).
    print("checking that the tools agree ..." if not args.skip_checks else "checks skipped", flush=True)
    problems = []
    counters = {}
    for label, folder, peers in () if args.skip_checks else (("mixed", mixed, ("jdupes", "fdupes", "rmlint")),
                                 ("big", big, ("jdupes", "fdupes", "rmlint")), ("million", million, ("jdupes",))):
        if f"engine {label}" not in cases:
            continue
        _, _, _, out, err = run_measured([tool("dw_bench_dupes"), folder, "--stats"], capture=True)
        ours = groups_from_engine(out)
        counters[label] = stats_of(err)
        print(f"  {label}: {len(ours)} groups, {counters[label]}", flush=True)
        for peer in peers:
            theirs = groups_from_blank_separated(capture(cases[f"{peer} {label}"].cmd))
            print(f"    {peer}: {len(theirs)} groups of files >= 1,024 bytes", flush=True)
            if not same_groups(ours, theirs):
                problems.append(f"{peer} on {label}: {len(theirs)} groups, "
                                f"{len(theirs - ours)} not ours, {len(ours - theirs)} missing")
    if args.skip_checks:
        for label, folder in (("mixed", mixed), ("big", big), ("million", million)):
            if f"engine {label}" in cases:
                counters[label] = stats_of(run_measured([tool("dw_bench_dupes"), folder, "--stats"], capture=True)[4])
        only_checked = set()
    else:
        only_checked = only
    if "large" in only_checked:
        out = capture(cases["large-files tree"].cmd)
        ours = {line.split(b"\t", 1)[1] for line in out.split(b"\n") if line}
        theirs = {line for line in capture(cases["find -size tree"].cmd).split(b"\n") if line}
        print(f"  large files: {len(ours)} ours, {len(theirs)} find")
        if ours != theirs:
            problems.append("large-files walk and find -size +50M disagree")
    if "walk" in only_checked:
        entries = int(capture([tool("dw_bench_walk"), tree]).split()[1])
        found = capture(["find", tree, "-printf", "x\\n"]).count(b"\n")
        if entries != found:
            problems.append(f"walker saw {entries} entries, find {found}")
        print(f"  walker: {entries} entries on tree")
    if "junk" in only_checked:
        ours = capture(cases["junk scan cache"].cmd).split()
        on_disk = int(capture(["du", "-s", "-b", path("cache")]).split()[0])
        file_bytes = sum(os.lstat(os.path.join(d, f)).st_size for d, _, fs in os.walk(path("cache")) for f in fs)
        print(f"  junk scan: {ours[1].decode()} bytes in {ours[5].decode()} files; du -b {on_disk}")
        if int(ours[1]) != file_bytes:
            problems.append(f"junk scan counted {int(ours[1])} bytes, the files hold {file_bytes}")
    if "clean" in only_checked:
        for name in ("clean 1,000 folders", "clean 100,000 files", "clean to trash 1,000 folders"):
            case = cases[name]
            case.prepare()
            out = capture(case.cmd).split()
            if case.after:
                case.after()
            # Cleaning the files one by one leaves their (empty) folders; nothing else may stay.
            left = [os.path.join(d, f) for d, _, fs in os.walk(copy) for f in fs] if "files" in name else (
                os.listdir(copy) if os.path.exists(copy) else [])
            if left:
                problems.append(f"{name} left {len(left)} entries behind")
            print(f"  {name}: freed {out[1].decode()} bytes, {out[3].decode()} deleted, {out[5].decode()} failed")
    if "cli" in only_checked:
        problems += cli_checks(cases)
    if problems:
        print("DISAGREEMENT, times not trusted:\n  " + "\n  ".join(problems))
        return 1

    def blake3_speed():
        return float(capture([tool("dw_bench_blake3")]).split()[1])

    speeds = []
    for r in range(args.runs):
        for name, case in cases.items():
            if case.runs is not None and r >= case.runs:
                continue
            if case.prepare:
                case.prepare()
            wall, cpu, rss, _, _ = run_measured(case.cmd)
            case.wall.append(wall)
            case.cpu.append(cpu)
            case.rss_kib.append(rss)
            case.load.append(load())
            print(f"    {name}: {wall:.3f} s, {rss / 1024:.0f} MB, load {case.load[-1]:.1f}", flush=True)
            if case.after:
                case.after()
        if counters:
            speeds.append(blake3_speed())  # measured under the same load as the runs
        print(f"  run {r + 1}/{args.runs} done (load average {load():.1f})", flush=True)
    if "clean" in only:
        shutil.rmtree(copy, ignore_errors=True)
        shutil.rmtree(trash_home, ignore_errors=True)
    speed = statistics.median(speeds) if speeds else 0.0
    if speeds:
        print(f"single-thread BLAKE3 (median of {len(speeds)}): {speed / 1e9:.2f} GB/s")

    med = {name: statistics.median(c.wall) for name, c in cases.items()}
    cpu = {name: statistics.median(c.cpu) for name, c in cases.items()}
    peak = {name: max(c.rss_kib) for name, c in cases.items()}
    loads = {name: statistics.median(c.load) for name, c in cases.items()}
    if cases:
        print(f"\nmedians in seconds ({os.cpu_count()} cores; load average at the end of each run, median):")
        print(f"  {'case':30s} {'wall':>8s}   {'wall range':13s} {'CPU':>8s} {'peak RSS':>10s}  load")
        for name, c in cases.items():
            spread = f"{min(c.wall):.3f}-{max(c.wall):.3f}"
            print(f"  {name:30s} {med[name]:8.3f}   {spread:13s} {cpu[name]:8.3f} {peak[name] / 1024:8.0f} MB"
                  f"  {loads[name]:.1f}")

    def ratio(label, ours, theirs, target=None):
        value = med[ours] / med[theirs]
        by_cpu = cpu[ours] / cpu[theirs] if cpu[theirs] else float("nan")
        both = statistics.median(cases[ours].load + cases[theirs].load)
        if target is not None:
            verdicts.add(label, value, target, ours=f"{med[ours]:.3f} s", peer=f"{med[theirs]:.3f} s", load_avg=both)
        else:
            print(f"  {label:50s} {value:5.2f}x wall  {by_cpu:5.2f}x CPU  (no target)  load {both:.1f}")

    if cases:
        print("\nratios without a target:")
    if "dupes" in only:
        for label in ("mixed", "big"):
            ratio(f"engine / fdupes, {label}", f"engine {label}", f"fdupes {label}")
            ratio(f"engine / rmlint, {label}", f"engine {label}", f"rmlint {label}")
        ratio("duplicate finder / jdupes, mixed (many small)", "engine mixed", "jdupes mixed", 0.35)
        ratio("duplicate finder / jdupes, big (large files)", "engine big", "jdupes big", 0.8)
        for label in ("mixed", "big"):
            floor = med[f"walker {label}"] + counters[label]["bytes_read"] / speed
            value = med[f"engine {label}"] / floor
            print(f"  floor, {label}: {floor:.3f} s = walk {med['walker ' + label]:.3f} + "
                  f"{counters[label]['bytes_read'] / 1e9:.2f} GB at {speed / 1e9:.2f} GB/s")
            verdicts.add(f"duplicate finder / (walk + hash floor), {label}", value, 1.3, ours=f"{med['engine ' + label]:.3f} s",
                         peer=f"{floor:.3f} s", load_avg=loads[f"engine {label}"])
            verdicts.add(f"duplicate finder peak RSS / jdupes', {label}", peak[f"engine {label}"] / peak[f"jdupes {label}"],
                         1.0, ours=f"{peak['engine ' + label] / 1024:.0f} MB",
                         peer=f"{peak['jdupes ' + label] / 1024:.0f} MB", load_avg=loads[f"engine {label}"])
    if "million" in only:
        ratio("duplicate finder / jdupes, a million small files", "engine million", "jdupes million", 1.0)
        verdicts.add("duplicate finder peak RSS / jdupes', a million files", peak["engine million"] / peak["jdupes million"],
                     1.0, ours=f"{peak['engine million'] / 1024:.0f} MB", peer=f"{peak['jdupes million'] / 1024:.0f} MB",
                     load_avg=loads["engine million"])
        kept = counters["million"].get("rss_after_kib", 0)
        verdicts.add("memory kept after the report, a million files", kept / 1024, 32, unit=" MB",
                     ours=f"{kept / 1024:.0f} MB", peer=f"{peak['engine million'] / 1024:.0f} MB peak")
    if "clean" in only:
        ratio("permanent clean, 1,000 folders / rm -rf", "clean 1,000 folders", "rm -rf copy", 0.9)
        ratio("permanent clean, 100,000 files / rm -rf", "clean 100,000 files", "rm -rf copy", 0.9)
        ratio("clean to trash, 1,000 folders / gio trash", "clean to trash 1,000 folders", "gio trash 1,000 folders")
    if "junk" in only:
        ratio("junk scan, 300,000-file cache / du -s", "junk scan cache", "du -s cache", 0.7)
        junk_one_thread_ratios(ratio)
    if "large" in only:
        ratio("large-files scan / find -size +50M", "large-files tree", "find -size tree", 1.1)
        ratio("large-files scan / gdu -n", "large-files tree", "gdu tree")
    if "walk" in only:
        ratio("walker / find -printf", "walker tree", "find -printf tree", 1.1)
    if "cli" in only:
        cli_ratios(ratio)

    if "cli" in only:
        cli_start_figures(build, verdicts)
    if "merge" in only:
        merge_figures(build, verdicts, work)
    if "space" in only:
        space_figures(build, path("cache-million"), verdicts, args.runs, args.skip_checks)
    if "window" in only:
        window_figures(build, verdicts, max(args.runs, 5))
    if "page" in only:
        # Each run of the two suites takes a minute or two: three are enough for a median.
        page_figures(build, verdicts, min(args.runs, 3))
    verdicts.print()
    return 0


def add_junk_one_thread_case(cases, tool, cache):
    """The junk scan with its folders summed on one thread: what the cores add, under the same load."""
    cases["junk scan cache, one thread"] = Case([tool("dw_bench_junk"), cache, "1"])


def junk_one_thread_ratios(ratio):
    ratio("junk scan / the same on one thread", "junk scan cache", "junk scan cache, one thread")
    ratio("junk scan on one thread / du -s", "junk scan cache, one thread", "du -s cache")


def cli_program(build):
    return os.path.join(build, "src", "shell", "dustwick-cli")


# The command-line front end's scans, each timed right after the bench program it must match (the
# same engine, called through the command bridge as the page calls it), on the same data.
CLI_SCANS = (("dupes", "mixed"), ("dupes", "big"), ("large", "tree"))


def add_cli_cases(cases, build, tool, mixed, big, tree):
    folders = {"mixed": mixed, "big": big, "tree": tree}
    for command, label in CLI_SCANS:
        folder = folders[label]
        if command == "dupes":
            cases[f"bench dupes {label}"] = Case([tool("dw_bench_dupes"), folder])
            cases[f"cli dupes {label}"] = Case([cli_program(build), "dupes", folder, "--json"])
        else:
            cases[f"bench large {label}"] = Case([tool("dw_bench_large"), folder, str(LARGE_MIN)])
            cases[f"cli large {label}"] = Case([cli_program(build), "large", folder, "--min-size", str(LARGE_MIN),
                                                "--json"])


def cli_checks(cases):
    """The command-line front end must report what the bench programs report."""
    import json
    problems = []
    for command, label in CLI_SCANS:
        reply = json.loads(capture(cases[f"cli {command} {label}"].cmd))
        ours = capture(cases[f"bench {command} {label}"].cmd)
        if command == "dupes":
            theirs = {frozenset(group["paths"]) for group in reply["groups"]}
            same = theirs == groups_from_engine(ours)
            found = f"{len(theirs)} groups"
        else:
            theirs = {entry["path"] for entry in reply["files"]}
            same = theirs == {os.fsdecode(line.split(b"\t", 1)[1]) for line in ours.split(b"\n") if line}
            found = f"{len(theirs)} files"
        print(f"  dustwick-cli {command} {label}: {found}")
        if not same:
            problems.append(f"dustwick-cli {command} on {label} disagrees with the bench program")
    return problems


def cli_ratios(ratio):
    for command, label in CLI_SCANS:
        ratio(f"dustwick-cli {command} --json / bench program, {label}", f"cli {command} {label}",
              f"bench {command} {label}", 1.1)


def cli_start_figures(build, verdicts, runs=50):
    """Start to exit of `dustwick-cli --help` and `dustwick-cli version`, median of hyperfine's runs
    (no shell in between, a few warm-up runs first)."""
    import json
    print("\ndustwick-cli start time (hyperfine) ...", flush=True)
    for words in (["--help"], ["version"]):
        with tempfile.NamedTemporaryFile("r", prefix="dw-bench-hyperfine-", suffix=".json") as exported:
            subprocess.run(["hyperfine", "-N", "--warmup", "5", "--runs", str(runs), "--export-json", exported.name,
                            " ".join([cli_program(build)] + words)], check=True, stdout=subprocess.DEVNULL)
            result = json.load(exported)["results"][0]
        median, low, high = (result[key] * 1000 for key in ("median", "min", "max"))
        print(f"  dustwick-cli {' '.join(words)}: median {median:.1f} ms ({low:.1f}-{high:.1f})")
        verdicts.add(f"dustwick-cli {' '.join(words)}, start to exit (median)", median, 20, unit=" ms",
                     ours=f"{low:.0f}-{high:.0f} ms", load_avg=load())
MERGE_SETS, MERGE_COPIES = 1000, 10  # 10,000 copies of 1 MiB, each set with its kept file


def merge_figures(build, verdicts, work, sets=MERGE_SETS, copies=MERGE_COPIES):
    """Storing 10,000 copies of 1 MiB once on a Btrfs volume (a loop device; needs root): the
    merge against duperemove fed the same known sets and against jdupes -B, which finds the sets
    itself. Each tool gets freshly written data on a fresh volume, and the space gained is what
    the file system reports free after a sync. One run each: writing the data dominates."""
    if os.geteuid() != 0:
        print("\nmerge: skipped (a loop-device volume needs root)")
        return
    print("\nthe duplicate merge on a loop Btrfs ...", flush=True)
    image, mount = os.path.join(work, "merge.img"), os.path.join(work, "merge-mnt")
    os.makedirs(mount, exist_ok=True)
    size_gib = (sets * (copies + 1)) // 1024 + 3
    tools = {
        "merge": lambda root, listing: [os.path.join(build, "bench", "dw_bench_merge"), root, listing],
        "duperemove": lambda root, listing: f"duperemove -d -q --fdupes < '{listing}'",
        "jdupes -B": lambda root, listing: ["jdupes", "-r", "-q", "-B", root],
    }
    results = {}
    for name, command in tools.items():
        device = None
        try:
            subprocess.run(["truncate", "-s", "0", image], check=True)
            subprocess.run(["truncate", "-s", f"{size_gib}G", image], check=True)
            subprocess.run(["mkfs.btrfs", "-q", "-f", image], check=True, stdout=subprocess.DEVNULL)
            device = capture(["losetup", "--find", "--show", image]).strip()
            subprocess.run(["mount", device, mount], check=True)
            root = os.path.join(mount, "sets")
            subprocess.run([os.path.join(build, "bench", "dw_bench_generate_merge"), root, str(sets), str(copies)],
                           check=True)
            listing = os.path.join(mount, "sets.txt")
            os.sync()
            before = shutil.disk_usage(mount).free
            load_avg = load()
            start = time.perf_counter()
            proc = subprocess.run(command(root, listing), shell=isinstance(command(root, listing), str),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            wall = time.perf_counter() - start
            os.sync()
            gained = shutil.disk_usage(mount).free - before
            results[name] = (wall, gained, (load_avg + load()) / 2, proc.returncode)
            print(f"  {name}: {wall:.2f} s, gained {gained / 2**20:.0f} MiB, exit {proc.returncode}, "
                  f"load {results[name][2]:.1f}", flush=True)
        finally:
            subprocess.run(["umount", mount], stderr=subprocess.DEVNULL)
            if device:
                subprocess.run(["losetup", "-d", device], stderr=subprocess.DEVNULL)
            if os.path.exists(image):
                os.remove(image)
    ours = results.get("merge")
    for peer in ("duperemove", "jdupes -B"):
        theirs = results.get(peer)
        if not ours or not theirs:
            continue
        verdicts.add(f"merge, {copies * sets:,} copies of 1 MiB on Btrfs / {peer}", ours[0] / theirs[0], 1.0,
                     ours=f"{ours[0]:.2f} s, {ours[1] / 2**20:.0f} MiB gained",
                     peer=f"{theirs[0]:.2f} s, {theirs[1] / 2**20:.0f} MiB gained", load_avg=ours[2])
def space_figures(build, folder, verdicts, runs, skip_checks):
    """The Space Map's scan of the million-file tree against du -s and gdu -n, interleaved: time,
    peak memory per file, and the memory left once the map is freed."""
    ours = [os.path.join(build, "bench", "dw_bench_space"), folder]
    peers = {"du -s": ["du", "-s", "-x", folder], "gdu -n": ["gdu", "-n", "-p", "-c", "-x", folder]}
    _, _, _, out, err = run_measured(ours + ["--stats"], capture=True)
    stats = stats_of(err)
    print(f"space map: {stats}", flush=True)
    if not skip_checks:
        theirs = int(capture(["du", "-s", "-x", "-B1", folder]).split()[0])
        if int(out.split()[0]) != theirs:
            print(f"DISAGREEMENT: the space map counts {int(out.split()[0])} bytes, du -B1 {theirs}")
            verdicts.add("space map scan / du -s, a million files", None, 1.0)
            return
    cases = {"space map": Case(ours)}
    cases.update({name: Case(cmd) for name, cmd in peers.items()})
    for r in range(runs):
        for name, case in cases.items():
            wall, cpu, rss, _, _ = run_measured(case.cmd)
            case.wall.append(wall)
            case.cpu.append(cpu)
            case.rss_kib.append(rss)
            case.load.append(load())
            print(f"    {name}: {wall:.3f} s, CPU {cpu:.3f} s, {rss / 1024:.0f} MB, load {case.load[-1]:.1f}", flush=True)
    med = {name: statistics.median(c.wall) for name, c in cases.items()}
    for name, c in cases.items():
        print(f"  {name:12s} median {med[name]:.3f} s (range {min(c.wall):.3f}-{max(c.wall):.3f}), "
              f"CPU {statistics.median(c.cpu):.3f} s, peak {max(c.rss_kib) / 1024:.0f} MB")
    for peer in peers:
        both = statistics.median(cases["space map"].load + cases[peer].load)
        verdicts.add(f"space map scan / {peer}, a million files", med["space map"] / med[peer], 1.0,
                     ours=f"{med['space map']:.3f} s", peer=f"{med[peer]:.3f} s", load_avg=both)
    files = stats.get("files", 0) + stats.get("folders", 0)
    peak_bytes = max(cases["space map"].rss_kib) * 1024
    verdicts.add("space map peak memory per file", peak_bytes / files if files else None, 100, unit=" B",
                 ours=f"{peak_bytes / 2**20:.0f} MB", peer=f"{files} entries",
                 load_avg=statistics.median(cases["space map"].load))
    kept = stats.get("rss_after_kib", 0)
    verdicts.add("memory kept after the map is freed", kept / 1024, 16, unit=" MB", ours=f"{kept / 1024:.0f} MB",
                 peer=f"{stats.get('rss_held_kib', 0) / 1024:.0f} MB held")


def window_figures(build, verdicts, runs):
    """The desktop window: start to first rendered page and the process tree's PSS (probe build,
    under Xvfb with a private session bus, as the desktop suite runs it). The start's target is
    0.6 s on a quiet machine and 1.0 s at load 4, in a straight line between (1.0 s above load 4):
    the figure is all CPU-bound process start-up, which slows with the load on two cores."""
    print("\nthe desktop window ...", flush=True)
    out = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", "dbus-run-session", "--",
                          "/usr/bin/python3", os.path.join(HERE, "window_start.py"), build, str(runs)],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    figures = {}
    for line in out.stdout.splitlines():
        print("  " + line)
        if "=" in line and line.startswith("figure "):
            key, value = line[len("figure "):].split("=", 1)
            figures[key] = value.split()
    if "start_s" not in figures:
        verdicts.add("desktop window, start to first rendered page", None, 0.6, unit=" s")
        return
    start, low, high, load_avg = map(float, figures["start_s"])
    pss, pss_low, pss_high = map(float, figures["pss_mb"])
    target = round(0.6 + 0.1 * min(max(load_avg, 0.0), 4.0), 2)
    verdicts.add("desktop window, start to first render (median; 0.6 s quiet, 1.0 s at load 4)", start, target,
                 unit=" s", ours=f"{low:.2f}-{high:.2f} s", load_avg=load_avg)
    verdicts.add("desktop window, process-tree PSS (median)", pss, 180, unit=" MB",
                 ours=f"{pss_low:.0f}-{pss_high:.0f} MB", load_avg=load_avg)
    if "bare_start_s" in figures:
        bare, bare_low, bare_high = map(float, figures["bare_start_s"])
        bare_pss, _, _ = map(float, figures["bare_pss_mb"])
        verdicts.add("bare view, one-line page, same toolkit and engine: start to first render (the floor)", bare,
                     None, unit=" s", ours=f"{bare_low:.2f}-{bare_high:.2f} s", load_avg=load_avg)
        verdicts.add("bare view: process-tree PSS (the floor)", bare_pss, None, unit=" MB", load_avg=load_avg)


# "[perf] {figure}: {values} ms (median {m} ms, target …)"; the figure's name may hold colons too.
PERF_LINE = re.compile(r"\[perf\] (.*): [\d, ]+ ms \(median (\d+) ms, target (\d+) ms")


def page_figures(build, verdicts, runs):
    """The page with the largest reports, measured by the browser tests that hold them: each figure
    is the median over `runs` runs of the median a test prints, with the range beside it."""
    print("\nthe page with the largest reports (browser tests) ...", flush=True)
    env = dict(os.environ, PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD="1", DW_E2E_BUILD=build,
               DW_E2E_SHELL=os.path.join(build, "src", "shell", "dustwick-web"), DW_E2E_CHROMIUM="/usr/bin/chromium",
               DW_E2E_SCREENSHOTS=os.path.join(build, "e2e-screenshots"), DW_E2E_SCRATCH=os.path.join(build, "e2e-bench"))
    medians, targets, loads = {}, {}, []
    for run in range(runs):
        out = subprocess.run(["npx", "vitest", "run", "--config", "e2e/vitest.config.ts", "e2e/folders.e2e.ts",
                              "e2e/largest.e2e.ts", "e2e/spacemap.e2e.ts"], cwd=os.path.join(ROOT, "ui"), env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        loads.append(load())
        seen = False
        for line in out.stdout.splitlines():
            found = PERF_LINE.search(line)
            if not found:
                continue
            seen = True
            print("  " + line.split("[perf] ", 1)[1])
            # The figure's name without the note in brackets on how it was taken.
            figure = found.group(1).split(" (")[0]
            medians.setdefault(figure, []).append(float(found.group(2)))
            targets[figure] = float(found.group(3))
        if not seen:
            print(out.stdout[-3000:])
    if not medians:
        verdicts.add("the page with the largest reports", None, 100, unit=" ms")
        return
    load_avg = statistics.median(loads)
    for figure, values in medians.items():
        verdicts.add(figure, statistics.median(values), targets[figure], unit=" ms", load_avg=load_avg,
                     ours=f"{min(values):.0f}-{max(values):.0f} ms")

if __name__ == "__main__":
    sys.exit(main())
