#!/usr/bin/env python3
"""Slow: the inputs that cost a matcher the most, each run by the built tool with bounds
on its wall time and peak memory, its output compared byte for byte.

  worst_cases.py [--table strict] --tool PATH [--reference PATH] [--plain-chain PATH]
                 [--platform posix|windows] [--emulator CMD] [NAME ...]
  worst_cases.py [--table strict] --list

With --table strict the inputs are those of the check by whole words, run by
standcheck-strict against its own plain build, with the same bounds.

That the bounds can be met is checked by pointing --tool at the reference build itself,
and at the plain chain with both references given, natively and as .exe under wine:
every case passes but first_tokens_scale, where the plain chain grows quadratically.

With --reference (bench/standcheck_reference, the plain way: every entry tried in list
order) the bounds are relative to that build's own cost on the same input, measured
here: at most 3 times its time plus 1 s, at most twice its peak memory plus 32 MiB. The
plain way's cost is about what the input needs (it holds the longest line and a table
about five times the list); the factors leave room for an index larger than its table,
the constants for start-up, a cold page cache and a machine shared with other jobs.

The reference builds are run as the tool is run: from the tool's folder, with its
list.txt, and for the .exe through the same emulator, so under wine every figure holds
the same wine start-up and the same share of wine in the peak memory. The Windows
build's references are .exe too, built with the same compiler and libraries.

Without --reference the bounds are absolute: time at most 2 s plus 1 s per 20 MB of
input (list and script), or 3 times the plain chain's own .exe under wine on this kind
of machine plus 1 s where that is more (the case table records it: mingw's 32-bit
memchr makes the plain chain up to 14 times slower than natively); memory at most three
times the list and the longest line plus 96 MiB (wine's own share of the process is
about 20 MiB). The plain chain's .exe stays within these bounds on every case but
first_tokens_scale.

With --plain-chain (bench/standcheck_plain_chain: the tool whose finder is never built,
so that every line is decided by the matcher's own plain chain) the tool is also held
within 2 times that build's time plus 1 s on the same input: the engine's work beside
the plain chain must not cost much more time than the plain chain's own, whatever kind
of work it is. Not for the check by whole words.

A run that passes a bound is stopped there, so a faulty engine costs no more than the
bound. first_tokens_scale asks that 8 times the entries cost at most 12 times the
time (plus 0.25 s): linear growth with room for noise; quadratic growth fails it, the
plain chain's included.
"""

import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))

from harness import Sandbox, first_difference, run_each, tool_from_args  # noqa: E402
import worst_inputs  # noqa: E402
from worst_inputs import MIB, expected_output, measure  # noqa: E402

# The reference's own run is stopped only far beyond anything it needs.
REFERENCE_LIMITS = (300, 4096 * MIB)


def case_in(box, case):
    """Writes the case's list next to the tool and its script into the working folder;
    returns the expected output and the bytes of input."""
    list_path = os.path.join(box.bin, "list.txt")
    script_path = os.path.join(box.work, "s.txt")
    reports = case.write(list_path, script_path)
    longest = max([len(text) for _, text in reports] + [0])
    with open(script_path, "rb") as f:
        longest = max([longest] + [len(line) for line in f])
    sizes = os.path.getsize(list_path), os.path.getsize(script_path), longest
    return expected_output(b"s.txt", reports, case.start), sizes


def absolute_limits(sizes, case):
    list_bytes, script_bytes, longest = sizes
    seconds = max(2 + (list_bytes + script_bytes) / 20e6, 3 * case.plain_wine + 1)
    return seconds, 3 * (list_bytes + longest) + 96 * MIB


def run_checked(box, argv, expected, limits, who):
    run = measure(argv, box.work, os.path.join(box.root, who + ".out"), *limits)
    print(f"  {who}: {run.seconds:.2f} s, peak {run.peak / MIB:.1f} MiB "
          f"(bounds {limits[0]:.1f} s, {limits[1] / MIB:.0f} MiB)")
    assert not run.stopped, f"{who} {run.stopped}"
    assert run.status == 0, f"{who}: exit status {run.status}"
    assert not run.error, f"{who}: standard error is not empty: {run.error[:200]!r}"
    assert run.output == expected, f"{who}: " + first_difference(run.output, expected)
    return run


def beside_tool(box, binary):
    """The command that runs another build of the tool as the tool is run: from the same
    folder (so with the same list.txt) and through the same emulator."""
    program = os.path.join(box.bin, os.path.basename(binary))
    shutil.copy2(binary, program)
    return box.tool.emulator + [program, "s.txt"]


def check_case(tool, reference, case, plain_chain=None):
    with Sandbox(tool) as box:
        expected, sizes = case_in(box, case)
        limits = absolute_limits(sizes, case)
        if reference:
            ref = run_checked(box, beside_tool(box, reference), expected, REFERENCE_LIMITS,
                              "reference")
            limits = (3 * ref.seconds + 1, 2 * ref.peak + 32 * MIB)
        if plain_chain:
            chain = run_checked(box, beside_tool(box, plain_chain), expected, REFERENCE_LIMITS,
                                "plain chain")
            limits = (min(limits[0], 2 * chain.seconds + 1), limits[1])
        run_checked(box, box.command([b"s.txt"]), expected, limits, "standcheck")


def check_scaling(tool, reference, plain_chain=None):
    """first_tokens at 20,000 and 160,000 entries: time grows at most linearly."""
    small, large = (worst_inputs.BY_NAME[f"first_tokens_{k}"] for k in ("20k", "160k"))
    with Sandbox(tool) as box:
        expected, sizes = case_in(box, small)
        base = run_checked(box, box.command([b"s.txt"]), expected,
                           absolute_limits(sizes, small), "20,000 entries")
        expected, sizes = case_in(box, large)
        limits = (12 * base.seconds + 0.25, absolute_limits(sizes, large)[1])
        run_checked(box, box.command([b"s.txt"]), expected, limits, "160,000 entries")


# first_tokens at 20,000 and 160,000 entries run as one scaling test: the plain chain
# itself grows quadratically there, so a bound relative to it would hold a faulty engine.
TESTS = {case.name: (lambda case: lambda tool, ref, chain: check_case(tool, ref, case, chain))(case)
         for case in worst_inputs.CASES
         if case.slow_test and not case.name.startswith("first_tokens")}
TESTS["first_tokens_scale"] = check_scaling
WORD_TESTS = {case.name: (lambda case: lambda tool, ref, _: check_case(tool, ref, case))(case)
              for case in worst_inputs.WORD_CASES}


def main(argv):
    tests = TESTS
    if "--table" in argv:
        at = argv.index("--table")
        tests = {"strict": WORD_TESTS}[argv[at + 1]]
        argv = argv[:at] + argv[at + 2:]
    if argv == ["--list"] or argv[:1] == ["--list"]:
        print("\n".join(tests))
        return 0
    reference = None
    if "--reference" in argv:
        at = argv.index("--reference")
        reference = argv[at + 1]
        argv = argv[:at] + argv[at + 2:]
    plain_chain = None
    if "--plain-chain" in argv:
        at = argv.index("--plain-chain")
        plain_chain = argv[at + 1]
        argv = argv[:at] + argv[at + 2:]
    tool, names = tool_from_args(argv)
    def run(name):
        print(f"{name}:", flush=True)
        tests[name](tool, reference, plain_chain)

    failed = run_each(names or tests, run)
    print(f"{len(names or tests) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
