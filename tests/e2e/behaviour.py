#!/usr/bin/env python3
"""Behaviour of the whole process beyond its output bytes: the closing wait, and
standard output that cannot be written.

  behaviour.py --tool PATH [--platform posix|windows] [--emulator CMD] NAME ...
  behaviour.py --list [--platform ...]
"""

import os
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))

from harness import CRLF, PROMPT, Sandbox, checked, report, sj, tool_from_args  # noqa: E402

LIST = sj("美咲 制服 笑顔\n")
FAULTY = sj("キャラ 蓮 私服 泣き")
# Enough report lines to fill any pipe buffer, so that writes are still going on when
# the reader goes away.
MANY = {"a.txt": (FAULTY + b"\r\n") * 20000}


def read_until(stream, marker, timeout):
    """Reads from a pipe until `marker` has arrived; returns all bytes read."""
    data = b""
    deadline = time.monotonic() + timeout
    while marker not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise AssertionError(f"no {marker!r} within {timeout} s; got {data[-80:]!r}")
        chunk = os.read(stream.fileno(), 65536)
        if not chunk:
            raise AssertionError(f"output ended before {marker!r}; got {data[-80:]!r}")
        data += chunk
    return data


def expect_clean_exit(proc_or_result, stderr=None):
    code = proc_or_result.returncode
    assert code == 0, f"exit status {code}"
    err = stderr if stderr is not None else proc_or_result.stderr
    assert not err, f"standard error is not empty: {err[:200]!r}"


def test_waits_for_one_byte(tool):
    """The report stays on screen until a key arrives, then the run ends with 0."""
    with Sandbox(tool, LIST, {"a.txt": FAULTY + b"\r\n"}) as box:
        proc = box.popen([b"a.txt"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
        try:
            out = read_until(proc.stdout, PROMPT + CRLF, 30)
            time.sleep(0.5)
            assert proc.poll() is None, "the run ended without waiting for a key"
            proc.stdin.write(b"\n")
            proc.stdin.flush()
            proc.wait(timeout=30)
            out += proc.stdout.read()
            expect_clean_exit(proc, proc.stderr.read())
            assert out == checked(b"a.txt", report(1, FAULTY)), f"output {out!r}"
        finally:
            proc.kill()
            proc.wait()


def test_reader_goes_away(tool):
    """A pipe closed by its reader after the first bytes neither kills the run nor
    stops it from waiting."""
    with Sandbox(tool, LIST, MANY) as box:
        proc = box.popen([b"a.txt"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
        try:
            first = os.read(proc.stdout.fileno(), 1)
            assert first, "no output at all"
            proc.stdout.close()
            time.sleep(0.5)
            assert proc.poll() is None, f"the run ended early with status {proc.returncode}"
            proc.stdin.write(b"x")
            proc.stdin.close()
            proc.wait(timeout=30)
            expect_clean_exit(proc, proc.stderr.read())
        finally:
            proc.kill()
            proc.wait()


def test_pipe_closed_before_start(tool):
    with Sandbox(tool, LIST, MANY) as box:
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            result = box.run([b"a.txt", b"a.txt"], stdout=write_end)
        finally:
            os.close(write_end)
        expect_clean_exit(result)


def test_standard_output_closed(tool):
    with Sandbox(tool, LIST, MANY) as box:
        result = subprocess.run(box.command([b"a.txt"]), cwd=box.work, stdin=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, preexec_fn=lambda: os.close(1),
                                timeout=60)
        expect_clean_exit(result)


def test_disk_full(tool):
    with Sandbox(tool, LIST, MANY) as box, open("/dev/full", "wb") as full:
        expect_clean_exit(box.run([b"a.txt"], stdout=full))


def test_standard_input_closed(tool):
    with Sandbox(tool, LIST, {"a.txt": FAULTY + b"\n"}) as box:
        result = subprocess.run(box.command([b"a.txt"]), cwd=box.work, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=lambda: os.close(0),
                                timeout=60)
        expect_clean_exit(result)
        assert result.stdout == checked(b"a.txt", report(1, FAULTY)), f"output {result.stdout!r}"


TESTS = {
    "waits_for_one_byte": (test_waits_for_one_byte, ("posix", "windows")),
    "reader_goes_away": (test_reader_goes_away, ("posix", "windows")),
    "pipe_closed_before_start": (test_pipe_closed_before_start, ("posix", "windows")),
    "standard_output_closed": (test_standard_output_closed, ("posix", "windows")),
    "disk_full": (test_disk_full, ("posix", "windows")),
    "standard_input_closed": (test_standard_input_closed, ("posix", "windows")),
}


def main(argv):
    if "--list" in argv:
        platform = argv[argv.index("--platform") + 1] if "--platform" in argv else "posix"
        print("\n".join(name for name, (_, where) in TESTS.items() if platform in where))
        return 0
    tool, names = tool_from_args(argv)
    failed = 0
    for name in names or [n for n, (_, where) in TESTS.items() if tool.platform in where]:
        try:
            TESTS[name][0](tool)
            print(f"{name}: ok")
        except AssertionError as error:
            print(f"{name}: FAILED\n  {error}")
            failed += 1
    print(f"{len(names or TESTS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
