#!/usr/bin/env python3
"""Slow: scripts far larger than memory needs to be, read to their end by the built
tool with small peak memory.

  large_input.py --tool PATH [--platform posix|windows] [--emulator CMD] [NAME ...]

Peak memory is the peak resident set of the process the harness starts (with an
emulator, the emulator's own process, so the limit is wider there)."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))

from harness import (CRLF, PROMPT, Sandbox, checked, first_difference, report, sj,  # noqa: E402
                     run_each, tool_from_args)

LIST = sj("美咲 制服 笑顔\n")
FAULTY = sj("キャラ 蓮 私服 泣き")
GOOD = sj("＠キャラ 美咲 制服 笑顔")
MIB = 1 << 20


def peak_limit(tool):
    return (256 if tool.emulator else 32) * MIB


def peak_memory(pid):
    """The process's peak resident set so far (VmHWM), in bytes."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM in /proc/PID/status")


def run_measured(box, args, timeout=900):
    """Runs the tool to its end; returns (stdout, stderr, exit status, peak bytes).
    The peak is read while the run waits for its key, the last thing it does, so it
    covers the whole run (and nothing of the harness, as the rusage of a child would)."""
    out_path = os.path.join(box.root, "stdout")
    with open(out_path, "wb") as out:
        proc = box.popen(args, stdin=subprocess.PIPE, stdout=out, stderr=subprocess.PIPE)
    try:
        deadline = time.monotonic() + timeout
        while True:
            with open(out_path, "rb") as f:
                f.seek(0, os.SEEK_END)
                f.seek(max(0, f.tell() - len(PROMPT) - 2))
                if f.read() == PROMPT + CRLF:
                    break
            assert proc.poll() is None, f"the run ended before its closing prompt"
            assert time.monotonic() < deadline, f"no closing prompt within {timeout} s"
            time.sleep(0.05)
        peak = peak_memory(proc.pid)
        _, err = proc.communicate(b"\n", timeout=60)
    finally:
        proc.kill()
        proc.wait()
    with open(out_path, "rb") as f:
        return f.read(), err, proc.returncode, peak


def expect(box, args, expected):
    out, err, code, peak = run_measured(box, args)
    assert code == 0, f"exit status {code}"
    assert not err, f"standard error is not empty: {err[:200]!r}"
    assert out == expected, first_difference(out, expected)
    print(f"  peak memory {peak / MIB:.1f} MiB")
    return peak


def test_sparse_zeros_then_faulty_line(tool):
    """4.5 GiB of zero bytes as line 1 (its text is empty: it ends at the first zero
    byte), then a faulty display line, which must be reported as line 2. The bytes after
    a line's first zero byte are never kept, so memory stays small."""
    with Sandbox(tool, LIST) as box:
        path = os.path.join(box.work, "big.txt")
        with open(path, "wb") as f:
            f.truncate(9 * (1 << 29))  # sparse: no disk blocks
            f.seek(0, os.SEEK_END)
            f.write(b"\n" + FAULTY + b"\r\n")
        assert os.path.getsize(path) > 1 << 32
        peak = expect(box, [b"big.txt"], checked(b"big.txt", report(2, FAULTY)))
        assert peak < peak_limit(tool), f"peak memory {peak} bytes"


def test_memory_stays_flat(tool):
    """Ordinary lines: a script 256 times as large needs no more memory."""
    block = (GOOD + b"\r\n") * (MIB // (len(GOOD) + 2))
    peaks = []
    with Sandbox(tool, LIST) as box:
        for blocks in (1, 256):
            with open(os.path.join(box.work, "a.txt"), "wb") as f:
                for _ in range(blocks):
                    f.write(block)
                f.write(FAULTY)
            lines = blocks * block.count(b"\n") + 1
            peaks.append(expect(box, [b"a.txt"], checked(b"a.txt", report(lines, FAULTY))))
    small, large = peaks
    assert large < peak_limit(tool), f"peak memory {large} bytes"
    assert large < small + 4 * MIB, f"peak memory grew from {small} to {large} bytes"


TESTS = {
    "sparse_zeros_then_faulty_line": test_sparse_zeros_then_faulty_line,
    "memory_stays_flat": test_memory_stays_flat,
}


def main(argv):
    tool, names = tool_from_args(argv)
    failed = run_each(names or TESTS, lambda name: TESTS[name](tool))
    print(f"{len(names or TESTS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
