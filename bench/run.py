#!/usr/bin/env python3
"""Whole-process benchmark of standcheck against grep and cat.

For each named corpus configuration (by default the realistic projects of 5,000,
50,000 and 500,000 entries: thousands to a hundred thousand distinct tokens, display
lines with parameters, 1 % unregistered; and the cast-shaped projects of the same sizes:
tens to hundreds of characters whose costumes and shared expressions make 558 to 1,065
distinct tokens, a fifth of the display lines distinct; and the coded projects of the
same shape, where some characters number their pictures with ASCII codes such as p86 and
display lines stand without ＠, some indented) it generates a seeded corpus (script.txt,
list.txt, tokens.txt) in a scratch folder, first checks on a smaller corpus of the same
configuration that the tool's output equals that of the plain reference build byte for
byte (the reference tries every entry on every line: the timed corpora would take it
hours), then times, interleaved round by round with hyperfine:

  standcheck script.txt              (the tool copied next to the corpus's list.txt)
  grep -c -F -f tokens.txt script.txt  (LC_ALL=C, the list's distinct tokens)
  cat script.txt

With --strict (and --strict-reference, its plain build), standcheck-strict, the check by
whole words, is checked against its own reference and timed beside them as a fourth
command, its time and memory shown beside the tool's.

All of them write to a fresh file each round (GNU grep stops early when its output is
/dev/null); the tool runs once more per round with its output through a pipe.
It prints medians, peak RSS (/usr/bin/time) and the ratio standcheck/grep as a
Markdown table beside the targets, time(500,000)/time(5,000), then the peak RSS of the
tool on a larger corpus (flat in the script's size).

  bench/run.py --tool build/release/standcheck \\
      --reference build/release/bench/standcheck_reference \\
      --generator build/release/bench/standcheck_gen_corpus [--scratch DIR] \\
      [--configs NAME ...] [--exe build/windows/standcheck.exe]

--configs picks other configurations (--list-configs names them; the classic-* ones
are the small-vocabulary corpora of the first benchmarks; the generator prints the
shape of each corpus it makes, into made.txt beside it).
--exe also times the 32-bit Windows build under wine on each corpus: one wineserver
kept alive, medians of interleaved rounds of the Linux build, the .exe and the .exe on
a one-line script (wine's start-up, subtracted), and the ratio .exe/Linux.
--worst runs the worst-case inputs of worst_inputs.py instead: time, peak RSS and
output of the tool beside the reference on each (and of the .exe, with --exe); a run
past --worst-timeout or --worst-memory-mb is stopped there. --plain-chain adds a column
for bench/standcheck_plain_chain, the tool whose finder is never built: the engine's own
plain chain alone.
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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

MB = 1000 * 1000


# Named corpus configurations: generator options, list entries, unregistered share.
CONFIGS = {
    "realistic-5k": (["--config", "realistic"], 5000, 0.01),
    "realistic-50k": (["--config", "realistic"], 50000, 0.01),
    "realistic-500k": (["--config", "realistic"], 500000, 0.01),
    "realistic-50k-u20": (["--config", "realistic"], 50000, 0.20),
    "realistic-5k-u20": (["--config", "realistic"], 5000, 0.20),
    "cast-5k": (["--config", "cast"], 5000, 0.01),
    "cast-50k": (["--config", "cast"], 50000, 0.01),
    "cast-500k": (["--config", "cast"], 500000, 0.01),
    "coded-5k": (["--config", "coded"], 5000, 0.01),
    "coded-50k": (["--config", "coded"], 50000, 0.01),
    "coded-500k": (["--config", "coded"], 500000, 0.01),
    "classic-256": (["--config", "classic"], 256, 0.01),
    "classic-5k": (["--config", "classic"], 5000, 0.01),
    "classic-50k": (["--config", "classic"], 50000, 0.01),
    "classic-500k": (["--config", "classic"], 500000, 0.01),
    "classic-50k-u20": (["--config", "classic"], 50000, 0.20),
}
DEFAULT_CONFIGS = ["realistic-5k", "realistic-50k", "realistic-500k",
                   "cast-5k", "cast-50k", "cast-500k", "coded-5k", "coded-50k", "coded-500k"]
SMOKE_CONFIGS = ["realistic-5k", "classic-256", "realistic-5k-u20", "cast-5k", "coded-5k"]

# The targets the table shows beside each ratio (standcheck/grep by entries).
GREP_TARGET = {5000: 0.4, 50000: 0.4, 500000: 0.6}


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tool")
    parser.add_argument("--reference")
    parser.add_argument("--generator")
    parser.add_argument("--strict", help="standcheck-strict, timed beside the tool")
    parser.add_argument("--strict-reference", help="its plain build, to check its output")
    parser.add_argument("--scratch", default="/tmp/standcheck-bench")
    parser.add_argument("--configs", nargs="+", default=None, choices=sorted(CONFIGS))
    parser.add_argument("--list-configs", action="store_true")
    parser.add_argument("--size-mb", type=int, default=100)
    parser.add_argument("--large-mb", type=int, default=1000,
                        help="corpus for the memory check at 50,000 entries (0: skip)")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--exe", help="the Windows build, timed under wine")
    parser.add_argument("--wine-emulator",
                        help="wine wrapper of the Windows build (default: wine-emulator "
                             "beside the .exe)")
    parser.add_argument("--worst", action="store_true")
    parser.add_argument("--cases", nargs="+", help="with --worst: only these cases")
    parser.add_argument("--worst-timeout", type=float, default=120,
                        help="with --worst: seconds after which a run is stopped")
    parser.add_argument("--plain-chain",
                        help="with --worst: standcheck_plain_chain, timed beside the tool")
    parser.add_argument("--worst-memory-mb", type=int, default=6000,
                        help="with --worst: peak RSS at which a run is stopped")
    parser.add_argument("--smoke", action="store_true")
    args = parser.parse_args()
    if args.strict and not args.strict_reference and not args.worst:
        parser.error("--strict needs --strict-reference")
    if not args.list_configs:
        for name in ("tool", "reference", "generator"):
            if getattr(args, name) is None and not (args.worst and name == "generator"):
                parser.error(f"--{name} is needed")
    return args


def generate(generator, folder, config, size, seed=7):
    """Writes the corpus unless the folder already holds one made with these arguments;
    returns what the generator said about it (tokens, distinct display lines)."""
    options, entries, unregistered = CONFIGS[config]
    stamp = os.path.join(folder, "made-with")
    args = options + [folder, str(entries), str(size), str(unregistered), str(seed)]
    said = os.path.join(folder, "made.txt")
    if not (os.path.exists(stamp) and open(stamp).read() == " ".join(args)
            and os.path.exists(said)):
        os.makedirs(folder, exist_ok=True)
        made = subprocess.run([generator] + args, check=True, stdout=subprocess.PIPE)
        with open(said, "wb") as f:
            f.write(made.stdout)
        with open(stamp, "w") as f:
            f.write(" ".join(args))
    text = open(said).read()
    facts = {}
    for key in ("tokens", "distinct", "codes", "shortest", "one-character"):
        at = text.find(key + " ")
        if at >= 0:
            facts[key] = text[at + len(key) + 1:].split()[0].rstrip(",")
    return facts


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


def check_output(folder, tool, reference, wine=None, strict=None):
    """Compares the tool's output (and the .exe's, through `wine`) with the reference's,
    and `strict` (a pair: standcheck-strict and its reference) with its own; returns the
    tool's output's size and its number of report lines."""
    if strict:
        produced, _, _ = run_once([strict[0], "script.txt"], folder)
        expected, _, _ = run_once([strict[1], "script.txt"], folder)
        if produced != expected:
            sys.exit(f"{folder}: the output of standcheck-strict differs from its reference "
                     f"({len(produced)} against {len(expected)} bytes)")
    expected, _, _ = run_once([reference, "script.txt"], folder)
    runs = [("standcheck", [tool, "script.txt"], None)]
    if wine:
        runs.append((".exe", wine.argv(install(wine.exe, folder, "standcheck.exe"),
                                       ["script.txt"]), wine.env))
    for name, argv, env in runs:
        produced, _, _ = run_once(argv, folder, env)
        if produced != expected:
            at = next((i for i, (a, b) in enumerate(zip(produced, expected)) if a != b),
                      min(len(produced), len(expected)))
            sys.exit(f"{folder}: the output of {name} differs from the reference at byte "
                     f"{at} ({len(produced)} against {len(expected)} bytes)")
    reports = expected.count(b"\r\n") - 6  # start, empty, heading, 2 empty, prompt
    return len(expected), reports


class Wine:
    """Runs the Windows build with the environment of its build tree's wine wrapper (the
    prefix, a ja_JP.UTF-8 locale), one wineserver kept alive meanwhile so that a run
    starts in a fraction of a second."""

    def __init__(self, exe, wrapper):
        self.exe = os.path.abspath(exe)
        wrapper = wrapper or os.path.join(os.path.dirname(self.exe), "wine-emulator")
        self.env = dict(os.environ, WINEDEBUG="-all", LC_ALL="ja_JP.UTF-8")
        self.env.pop("LANGUAGE", None)
        for line in open(wrapper):
            for name in ("WINEPREFIX", "LOCPATH"):
                if line.startswith(f"export {name}="):
                    self.env[name] = line.split("=", 1)[1].strip().strip("'")
        if "WINEPREFIX" not in self.env:
            sys.exit(f"{wrapper}: no WINEPREFIX in it")
        # The wrapper creates the prefix if need be and boots wine with its helpers
        # detached; then a server that lingers ten minutes after its last client.
        subprocess.run([wrapper, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        subprocess.run(["wineserver", "-p600"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def argv(self, exe, args):
        return ["wine", exe] + args


def time_wine(folder, tool, wine, runs):
    """Median seconds of the Linux build, the .exe and the .exe on a one-line script
    (wine's start-up and the tool's own), interleaved round by round, output to a file."""
    exe = install(wine.exe, folder, "standcheck.exe")
    with open(os.path.join(folder, "one.txt"), "wb") as f:
        f.write(b"a\r\n")
    cmds = {
        "linux": [tool, "script.txt"],
        "exe": wine.argv(exe, ["script.txt"]),
        "start-up": wine.argv(exe, ["one.txt"]),
    }
    times = {name: [] for name in cmds}
    output = os.path.join(folder, "output.tmp")
    try:
        for _ in range(runs):
            for name, seconds in zip(cmds, hyperfine(folder, cmds.values(), output,
                                                     wine.env)):
                times[name].append(seconds)
    finally:
        if os.path.exists(output):
            os.remove(output)
    return {name: statistics.median(values) for name, values in times.items()}


C_ENV = dict(os.environ, LC_ALL="C")


def commands(tool, strict=None):
    cmds = {
        "standcheck": [tool, "script.txt"],
        "grep": ["grep", "-c", "-F", "-f", "tokens.txt", "script.txt"],
        "cat": ["cat", "script.txt"],
    }
    if strict:
        cmds["strict"] = [strict, "script.txt"]
    return cmds


def hyperfine(folder, argvs, output, env=None):
    """One hyperfine run of each command, in order; their seconds."""
    with tempfile.NamedTemporaryFile(suffix=".json") as export:
        subprocess.run(
            ["hyperfine", "-N", "--runs", "1", "--output", output, "--style", "none",
             "--export-json", export.name] + [" ".join(argv) for argv in argvs],
            cwd=folder, env=env or C_ENV, check=True, stdout=subprocess.DEVNULL)
        return [result["times"][0] for result in json.load(open(export.name))["results"]]


def time_interleaved(folder, tool, runs, smoke, strict=None):
    """Median seconds per command, the rounds interleaving the commands. The three
    commands write to a fresh file each round; "standcheck|pipe" is the tool once more
    with its output through a pipe, where each small write wakes the reader."""
    cmds = commands(tool, strict)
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


def peak_rss(folder, cmds, env=C_ENV):
    """Peak resident set size in KiB of one run of each command. Through /usr/bin/time
    when there is one: a child forked from Python starts with Python's size on record."""
    rss = {}
    for name, argv in cmds.items():
        if os.path.exists("/usr/bin/time"):
            with tempfile.NamedTemporaryFile("r", suffix=".txt") as report:
                run_once(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, folder, env)
                rss[name] = int(report.read().split()[-1])
        else:
            rss[name] = run_once(argv, folder, env)[2]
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


# Distinct tokens of the cast-shaped projects, as real ones have them.
CAST_TOKENS = {5000: 558, 50000: 874, 500000: 1065}


def check_shape(config, facts):
    """A realistic corpus has thousands of distinct tokens at 5,000 entries and 30-60 %
    of its display lines distinct (a little more on the small corpora of --smoke); a
    cast-shaped one has the tokens of CAST_TOKENS and a fifth of its display lines
    distinct; a coded one is cast-shaped, with a quarter to a third of its tokens ASCII
    codes and none shorter than three bytes or of one character."""
    entries = CONFIGS[config][1]
    tokens, distinct = int(facts["tokens"]), float(facts["distinct"])
    if config.startswith("realistic") and (tokens < entries // 5 or not 30 <= distinct <= 66):
        sys.exit(f"{config}: {tokens} tokens, {distinct} % distinct display lines: "
                 f"not the realistic shape")
    cast_shaped = config.startswith("cast") or config.startswith("coded")
    if cast_shaped and (abs(tokens - CAST_TOKENS.get(entries, tokens)) > 10
                        or not 18 <= distinct <= 22):
        sys.exit(f"{config}: {tokens} tokens, {distinct} % distinct display lines: "
                 f"not the cast shape")
    if not config.startswith("coded"):
        return
    codes, shortest = int(facts.get("codes", 0)), int(facts.get("shortest", 0))
    if not 0.25 <= codes / tokens <= 0.33 or shortest < 3 or facts.get("one-character") != "0":
        sys.exit(f"{config}: {codes} of {tokens} tokens codes, shortest {shortest} bytes, "
                 f"{facts['one-character']} of one character: not the coded shape")


def mib(kib):
    return f"{kib / 1024:.1f}"


def print_table(rows, size, runs):
    print()
    print(f"{size / MB:.0f} MB corpora, {runs} interleaved runs each, medians, output to a "
          f"file; the pipe column is standcheck with its output through a pipe; peak RSS "
          f"in MiB; target: standcheck/grep by entries")
    print()
    print("| configuration | entries | tokens | distinct display lines | standcheck s | grep s "
          "| standcheck/grep | target | cat s | standcheck s, pipe | RSS standcheck "
          "| RSS grep |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for config, facts, m, rss, _ in rows:
        entries = CONFIGS[config][1]
        target = GREP_TARGET.get(entries)
        print(f"| {config} | {entries:,} | {facts.get('tokens', '?')} | "
              f"{facts.get('distinct', '?')} % | {m['standcheck']:.3f} | {m['grep']:.3f} | "
              f"{m['standcheck'] / m['grep']:.2f} | {f'<= {target}' if target else ''} | "
              f"{m['cat']:.3f} | {m['standcheck|pipe']:.3f} | {mib(rss['standcheck'])} | "
              f"{mib(rss['grep'])} |")
    if any("strict" in m for _, _, m, _, _ in rows):
        print()
        print("standcheck-strict beside the tool on the same corpora (target: strict/standcheck "
              "<= 1.00)")
        print()
        print("| configuration | standcheck s | strict s | strict/standcheck | RSS standcheck "
              "| RSS strict |")
        print("|---|---:|---:|---:|---:|---:|")
        for config, _, m, rss, _ in rows:
            print(f"| {config} | {m['standcheck']:.3f} | {m['strict']:.3f} | "
                  f"{m['strict'] / m['standcheck']:.2f} | {mib(rss['standcheck'])} | "
                  f"{mib(rss['strict'])} |")
    by_config = {config: m["standcheck"] for config, _, m, _, _ in rows}
    for small, large in (("realistic-5k", "realistic-500k"), ("cast-5k", "cast-500k"),
                         ("coded-5k", "coded-500k"), ("classic-5k", "classic-500k")):
        if small in by_config and large in by_config:
            print()
            print(f"time({large}) / time({small}): "
                  f"{by_config[large] / by_config[small]:.2f} (target <= 1.5)")


def print_wine_table(rows, runs):
    print()
    print(f"The .exe under wine, {runs} interleaved rounds, medians; start-up: the .exe on a "
          f"one-line script; RSS of the wine process in MiB; target: ratio <= 1.5")
    print()
    print("| configuration | Linux s | .exe s | start-up s | .exe less start-up s "
          "| .exe/Linux | RSS .exe |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for config, _, _, _, w in rows:
        if not w:
            continue
        net = w["exe"] - w["start-up"]
        print(f"| {config} | {w['linux']:.3f} | {w['exe']:.3f} | {w['start-up']:.3f} | "
              f"{net:.3f} | {net / w['linux']:.2f} | {mib(w['rss'])} |")


def flat_memory(args, tool, size):
    """Peak RSS at 50,000 entries on the timed corpus and on a larger one."""
    peaks = []
    for mb in (size // MB, args.large_mb):
        folder = os.path.join(os.path.abspath(args.scratch), f"realistic-50k-s{mb}")
        generate(args.generator, folder, "realistic-50k", mb * MB)
        installed = install(tool, folder, "standcheck")
        peaks.append(peak_rss(folder, {"standcheck": [installed, "script.txt"]})["standcheck"])
    print()
    print(f"realistic-50k: peak RSS {mib(peaks[0])} MiB on {size // MB} MB, "
          f"{mib(peaks[1])} MiB on {args.large_mb} MB (target <= 16 MiB, flat)")


def main():
    args = parse_args()
    if args.list_configs:
        for name, (options, entries, unregistered) in CONFIGS.items():
            print(f"{name}: {' '.join(options)}, {entries} entries, "
                  f"{unregistered:.0%} unregistered")
        return
    if args.worst:
        import worst_inputs
        sys.exit(worst_inputs.benchmark(args, Wine(args.exe, args.wine_emulator)
                                        if args.exe else None))
    if args.smoke:
        size, check_size, runs, large = 2 * MB, 1 * MB, 1, 0
        configs = args.configs or SMOKE_CONFIGS
    else:
        if shutil.which("hyperfine") is None:
            sys.exit("hyperfine is needed for the full run (Debian package hyperfine)")
        size, runs, large = args.size_mb * MB, args.runs, args.large_mb
        check_size = None
        configs = args.configs or DEFAULT_CONFIGS
    scratch = os.path.abspath(args.scratch)
    os.makedirs(scratch, exist_ok=True)
    wine = Wine(args.exe, args.wine_emulator) if args.exe else None

    print(f"machine: {machine()}")
    rows = []
    for config in configs:
        entries = CONFIGS[config][1]
        # The reference tries every entry on every display line: its corpus shrinks as
        # the list grows, to keep it within seconds.
        small = check_size or max(200 * 1000, min(16 * MB, int(1e11 / entries)))
        check_folder = os.path.join(scratch, f"{config}-check")
        generate(args.generator, check_folder, config, small, seed=11)
        strict_pair = (install(args.strict, check_folder, "standcheck-strict"),
                       install(args.strict_reference, check_folder,
                               "standcheck_strict_reference")) if args.strict else None
        out_bytes, reports = check_output(check_folder,
                                          install(args.tool, check_folder, "standcheck"),
                                          install(args.reference, check_folder,
                                                  "standcheck_reference"), wine, strict_pair)
        print(f"{config}: output {'and the .exe output ' if wine else ''}equals the "
              f"reference on {small / MB:.1f} MB ({reports} report lines, {out_bytes} bytes)",
              flush=True)

        folder = os.path.join(scratch, f"{config}-s{size // MB}")
        facts = generate(args.generator, folder, config, size)
        check_shape(config, facts)
        tool = install(args.tool, folder, "standcheck")
        strict = install(args.strict, folder, "standcheck-strict") if args.strict else None
        medians = time_interleaved(folder, tool, runs, args.smoke, strict)
        rss = peak_rss(folder, commands(tool, strict))
        print(f"{config}: standcheck {medians['standcheck']:.3f} s, grep {medians['grep']:.3f} "
              f"s, cat {medians['cat']:.3f} s"
              + (f", strict {medians['strict']:.3f} s" if strict else ""), flush=True)
        on_wine = None
        if wine:
            on_wine = time_wine(folder, tool, wine, runs)
            exe = os.path.join(folder, "standcheck.exe")
            on_wine["rss"] = peak_rss(folder, {"exe": wine.argv(exe, ["script.txt"])},
                                      wine.env)["exe"]
            print(f"{config}: .exe {on_wine['exe']:.3f} s, start-up {on_wine['start-up']:.3f} "
                  f"s, Linux {on_wine['linux']:.3f} s", flush=True)
        rows.append((config, facts, medians, rss, on_wine))

    print_table(rows, size, runs)
    if wine:
        print_wine_table(rows, runs)
    if large:
        flat_memory(args, args.tool, size)


if __name__ == "__main__":
    main()
