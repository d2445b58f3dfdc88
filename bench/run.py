#!/usr/bin/env python3
"""Whole-process benchmark of standcheck against grep and cat.

For each configuration (list entries, share of unregistered display lines) it
generates a seeded corpus (script.txt, list.txt, tokens.txt) in a scratch folder,
first checks on a smaller corpus that the tool's output equals that of the plain
reference build byte for byte, then times, interleaved round by round with
hyperfine:

  standcheck script.txt              (the tool copied next to the corpus's list.txt)
  grep -c -F -f tokens.txt script.txt  (LC_ALL=C, the list's distinct tokens)
  cat script.txt

All three write to a fresh file each round (GNU grep stops early when its output is
/dev/null); the tool runs once more per round with its output through a pipe.
It prints medians, MB/s, peak RSS and the ratios standcheck/grep and standcheck/cat
as a Markdown table, then the peak RSS of the tool on a larger corpus.

  bench/run.py --tool build/release/standcheck \\
      --reference build/release/bench/standcheck_reference \\
      --generator build/release/bench/standcheck_gen_corpus [--scratch DIR]

--smoke runs a few small corpora once each, without hyperfine: seconds, for CI.
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MB = 1000 * 1000


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--scratch", default="/tmp/standcheck-bench")
    parser.add_argument("--size-mb", type=int, default=200)
    parser.add_argument("--large-mb", type=int, default=1000,
                        help="corpus for the memory check at 50,000 entries (0: skip)")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--smoke", action="store_true")
    return parser.parse_args()


def generate(generator, folder, entries, size, unregistered, seed=7):
    """Writes the corpus unless the folder already holds one made with these arguments."""
    stamp = os.path.join(folder, "made-with")
    args = [str(entries), str(size), str(unregistered), str(seed)]
    if os.path.exists(stamp) and open(stamp).read() == " ".join(args):
        return
    os.makedirs(folder, exist_ok=True)
    subprocess.run([generator, folder] + args, check=True, stdout=subprocess.DEVNULL)
    with open(stamp, "w") as f:
        f.write(" ".join(args))


def install(binary, folder, name):
    """Copies a build of the tool next to the corpus's list.txt, where it looks for it."""
    target = os.path.join(folder, name)
    shutil.copy2(binary, target)
    return target


def run_once(argv, cwd, env=None):
    """Runs with standard input at its end and output to a pipe; returns the output,
    the wall time and the peak resident set size in KiB."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE)
    chunks = []
    while True:
        chunk = process.stdout.read(1 << 16)
        if not chunk:
            break
        chunks.append(chunk)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0 and "grep" not in argv:
        sys.exit(f"{argv} exited with {process.returncode}")
    return b"".join(chunks), elapsed, usage.ru_maxrss


def check_output(folder, tool, reference):
    produced, _, _ = run_once([tool, "script.txt"], folder)
    expected, _, _ = run_once([reference, "script.txt"], folder)
    if produced != expected:
        at = next((i for i, (a, b) in enumerate(zip(produced, expected)) if a != b),
                  min(len(produced), len(expected)))
        sys.exit(f"{folder}: output differs from the reference at byte {at} "
                 f"({len(produced)} against {len(expected)} bytes)")
    reports = produced.count(b"\r\n") - 6  # start, empty, heading, 2 empty, prompt
    return len(produced), reports


C_ENV = dict(os.environ, LC_ALL="C")


def commands(tool):
    return {
        "standcheck": [tool, "script.txt"],
        "grep": ["grep", "-c", "-F", "-f", "tokens.txt", "script.txt"],
        "cat": ["cat", "script.txt"],
    }


def hyperfine(folder, argvs, output):
    """One hyperfine run of each command, in order; their seconds."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        subprocess.run(
            ["hyperfine", "-N", "--runs", "1", "--output", output, "--style", "none",
             "--export-json", export.name] + [" ".join(argv) for argv in argvs],
            cwd=folder, env=C_ENV, check=True, stdout=subprocess.DEVNULL)
        return [result["times"][0] for result in json.load(open(export.name))["results"]]


def time_interleaved(folder, tool, runs, smoke):
    """Median seconds per command, the rounds interleaving the commands. The three
    commands write to a fresh file each round; "standcheck|pipe" is the tool once more
    with its output through a pipe, where each small write wakes the reader."""
    cmds = commands(tool)
    times = {name: [] for name in list(cmds) + ["standcheck|pipe"]}
    for _ in range(runs):
        if smoke:
            for name, argv in cmds.items():
                times[name].append(run_once(argv, folder, C_ENV)[1])
            times["standcheck|pipe"].append(times["standcheck"][-1])
            continue
        output = os.path.join(folder, "output.tmp")
        try:
            for name, seconds in zip(cmds, hyperfine(folder, cmds.values(), output)):
                times[name].append(seconds)
        finally:
            os.remove(output)
        times["standcheck|pipe"].extend(hyperfine(folder, [cmds["standcheck"]], "pipe"))
    return {name: statistics.median(values) for name, values in times.items()}


def peak_rss(folder, tool):
    """Peak resident set size in KiB of one run of each command. Through /usr/bin/time
    when there is one: a child forked from Python starts with Python's size on record."""
    rss = {}
    for name, argv in commands(tool).items():
        if os.path.exists("/usr/bin/time"):
            with tempfile.NamedTemporaryFile("r", suffix=".txt") as report:
                run_once(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, folder, C_ENV)
                rss[name] = int(report.read().split()[-1])
        else:
            rss[name] = run_once(argv, folder, C_ENV)[2]
    return rss


def machine():
    model = platform.processor() or "unknown CPU"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{model}, nproc {os.cpu_count()}"


def main():
    args = parse_args()
    if args.smoke:
        size, check_size, runs, large = 2 * MB, 2 * MB, 1, 0
        configs = [(256, 0.01), (5000, 0.01), (5000, 0.20)]
    else:
        if shutil.which("hyperfine") is None:
            sys.exit("hyperfine is needed for the full run (Debian package hyperfine)")
        size, runs, large = args.size_mb * MB, args.runs, args.large_mb * MB
        check_size = None
        configs = [(256, 0.01), (5000, 0.01), (50000, 0.01), (500000, 0.01), (50000, 0.20)]
    scratch = os.path.abspath(args.scratch)
    os.makedirs(scratch, exist_ok=True)

    print(f"machine: {machine()}")
    rows = []
    for entries, unregistered in configs:
        tag = f"e{entries}-u{round(unregistered * 100)}"
        # The reference tries every entry on every display line: its corpus shrinks as
        # the list grows, to keep it within seconds.
        small = check_size or max(200 * 1000, min(16 * MB, int(1e11 / entries)))
        check_folder = os.path.join(scratch, f"{tag}-check")
        generate(args.generator, check_folder, entries, small, unregistered, seed=11)
        out_bytes, reports = check_output(check_folder,
                                          install(args.tool, check_folder, "standcheck"),
                                          install(args.reference, check_folder,
                                                  "standcheck_reference"))
        print(f"{tag}: output equals the reference on {small / MB:.1f} MB "
              f"({reports} report lines, {out_bytes} bytes)", flush=True)

        folder = os.path.join(scratch, f"{tag}-s{size // MB}")
        generate(args.generator, folder, entries, size, unregistered)
        tool = install(args.tool, folder, "standcheck")
        medians = time_interleaved(folder, tool, runs, args.smoke)
        rss = peak_rss(folder, tool)
        corpus = os.path.getsize(os.path.join(folder, "script.txt"))
        rows.append((entries, unregistered, corpus, medians, rss))
        print(f"{tag}: standcheck {medians['standcheck']:.3f} s, grep {medians['grep']:.3f} s, "
              f"cat {medians['cat']:.3f} s", flush=True)

    print()
    print(f"{size // MB} MB corpora, {runs} interleaved runs each, medians, output to a file; "
          f"the pipe column is standcheck with its output through a pipe; peak RSS in MiB")
    print()
    print("| entries | unregistered | standcheck s | MB/s | grep s | cat s | standcheck/grep "
          "| standcheck/cat | standcheck s, pipe | RSS standcheck | RSS grep | RSS cat |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for entries, unregistered, corpus, m, rss in rows:
        print(f"| {entries:,} | {unregistered:.0%} | {m['standcheck']:.3f} | "
              f"{corpus / MB / m['standcheck']:.0f} | {m['grep']:.3f} | {m['cat']:.3f} | "
              f"{m['standcheck'] / m['grep']:.2f} | {m['standcheck'] / m['cat']:.2f} | "
              f"{m['standcheck|pipe']:.3f} | {rss['standcheck'] / 1024:.1f} | "
              f"{rss['grep'] / 1024:.1f} | {rss['cat'] / 1024:.1f} |")
    by_entries = {(e, u): m["standcheck"] for e, u, _, m, _ in rows}
    if (5000, 0.01) in by_entries and (50000, 0.01) in by_entries:
        print()
        print(f"time(50,000) / time(5,000): "
              f"{by_entries[(50000, 0.01)] / by_entries[(5000, 0.01)]:.2f}")

    if large:
        folder = os.path.join(scratch, f"e50000-u1-s{large // MB}")
        generate(args.generator, folder, 50000, large, 0.01)
        tool = install(args.tool, folder, "standcheck")
        seconds = run_once([tool, "script.txt"], folder)[1]
        kib = peak_rss(folder, tool)["standcheck"]
        print(f"{large // MB} MB corpus, 50,000 entries: standcheck {seconds:.2f} s, "
              f"peak RSS {kib / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
