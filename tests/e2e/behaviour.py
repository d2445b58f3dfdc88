#!/usr/bin/env python3
"""Behaviour of the whole process beyond its output bytes: the closing wait, standard
output that cannot be written, standard input that is closed or ends, and script files
that cannot be opened or read.

  behaviour.py --tool PATH [--platform posix|windows] [--emulator CMD] NAME ...
  behaviour.py --list [--platform ...]
"""

import contextlib
import os
import random
import resource
import select
import subprocess
import sys
import threading
import time
from functools import partial

sys.path.insert(0, os.path.dirname(__file__))

from harness import (CRLF, FILE_INCOMPLETE, PROMPT, START, Sandbox, checked,  # noqa: E402
                     first_difference, missing, report, sj, tool_from_args)

# Exit status that tells ctest a test was skipped (SKIP_RETURN_CODE).
SKIPPED = 77


class Skip(Exception):
    """The test cannot be made on this machine; the message says why."""

LIST = sj("美咲 制服 笑顔\n")
DISPLAY = sj("キャラ")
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


def wait_until_waiting(proc, tool, timeout=30):
    """Returns once the run is blocked reading its standard input, a pipe: the closing
    wait. Natively the kernel tells (/proc/PID/wchan); under an emulator, a run still
    alive after a few seconds is taken as waiting."""
    wchan = f"/proc/{proc.pid}/wchan"
    if tool.emulator or not os.path.exists(wchan):
        time.sleep(3)
        assert proc.poll() is None, f"the run ended with status {proc.returncode} without waiting"
        return
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        assert proc.poll() is None, f"the run ended with status {proc.returncode} without waiting"
        with open(wchan) as f:
            if "pipe_read" in f.read():
                return
        time.sleep(0.02)
    raise AssertionError(f"the run did not come to read standard input within {timeout} s")


def run_through_the_wait(box, args, tool, **popen_args):
    """Runs the tool with standard input on a pipe, checks that it comes to wait, sends
    one byte and returns the finished run (exit status and standard error)."""
    proc = box.popen(args, stdin=subprocess.PIPE, stderr=subprocess.PIPE, **popen_args)
    try:
        wait_until_waiting(proc, tool)
        _, err = proc.communicate(b"\n", timeout=30)
        return subprocess.CompletedProcess(args, proc.returncode, stderr=err)
    finally:
        proc.kill()
        proc.wait()


def expect_clean_exit(proc_or_result, stderr=None):
    code = proc_or_result.returncode
    assert code == 0, f"exit status {code}"
    err = stderr if stderr is not None else proc_or_result.stderr
    assert not err, f"standard error is not empty: {err[:200]!r}"


def press_a_key(stdin):
    """One byte, and standard input stays open."""
    stdin.write(b"\n")
    stdin.flush()


def end_the_input(stdin):
    stdin.close()


def test_the_wait_ends(tool, end_the_wait):
    """The report stays on screen until `end_the_wait` does something to standard input
    (a key arrives, or the input reaches its end), then the run ends with 0."""
    with Sandbox(tool, LIST, {"a.txt": FAULTY + b"\r\n"}) as box:
        proc = box.popen([b"a.txt"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
        try:
            out = read_until(proc.stdout, PROMPT + CRLF, 30)
            wait_until_waiting(proc, tool)
            end_the_wait(proc.stdin)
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
            wait_until_waiting(proc, tool)
            proc.stdin.write(b"x")
            proc.stdin.close()
            proc.wait(timeout=30)
            expect_clean_exit(proc, proc.stderr.read())
        finally:
            proc.kill()
            proc.wait()


def test_non_blocking_pipe_read_late(tool):
    """A pipe in non-blocking mode whose reader starts late still gets every byte: the
    writes that find it full go on once there is room."""
    with Sandbox(tool, LIST, MANY) as box:
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        with os.fdopen(read_end, "rb", buffering=0) as reader:
            try:
                proc = box.popen([b"a.txt"], stdin=subprocess.PIPE, stdout=write_end,
                                 stderr=subprocess.PIPE)
            finally:
                os.close(write_end)
            try:
                time.sleep(1)
                out = read_until(reader, PROMPT + CRLF, 60)
                proc.stdin.write(b"\n")
                proc.stdin.close()
                proc.wait(timeout=30)
                out += reader.read()
                expect_clean_exit(proc, proc.stderr.read())
            finally:
                proc.kill()
                proc.wait()
        lines = [report(n, FAULTY) for n in range(1, 20001)]
        expected = checked(b"a.txt", *lines)
        assert out == expected, first_difference(out, expected)


@contextlib.contextmanager
def pipe_closed_before_start():
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        yield {"stdout": write_end}
    finally:
        os.close(write_end)


@contextlib.contextmanager
def no_standard_output():
    """Like `>&-`: the tool starts with no file descriptor 1 at all."""
    yield {"preexec_fn": lambda: os.close(1)}


@contextlib.contextmanager
def disk_full():
    with open("/dev/full", "wb") as full:
        yield {"stdout": full}


def test_output_fails_from_the_start(tool, unwritable):
    """Standard output that takes no byte (`unwritable` gives the run's Popen arguments)
    neither kills the run nor stops it from waiting; it ends with 0, nothing on standard
    error."""
    with Sandbox(tool, LIST, MANY) as box, unwritable() as popen_args:
        expect_clean_exit(run_through_the_wait(box, [b"a.txt", b"a.txt"], tool, **popen_args))


def test_standard_input_closed(tool):
    with Sandbox(tool, LIST, {"a.txt": FAULTY + b"\n"}) as box:
        result = subprocess.run(box.command([b"a.txt"]), cwd=box.work, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=lambda: os.close(0),
                                timeout=60)
        expect_clean_exit(result)
        assert result.stdout == checked(b"a.txt", report(1, FAULTY)), f"output {result.stdout!r}"


def as_unprivileged_user():
    """Drops to the user nobody (65534) in the child before the tool starts."""
    os.setgroups([])
    os.setgid(65534)
    os.setuid(65534)


def test_unreadable_script(tool):
    """A script that may not be read gets the file-missing message, and the run goes on.
    Permissions do not stop root from reading, so as root the tool runs as nobody."""
    files = {"secret.txt": FAULTY + b"\n", "a.txt": FAULTY + b"\n"}
    with Sandbox(tool, LIST, files) as box:
        os.chmod(os.path.join(box.work, "secret.txt"), 0)
        preexec = None
        if os.geteuid() == 0:
            for folder in (box.root, box.bin, box.work):
                os.chmod(folder, 0o755)
            preexec = as_unprivileged_user
            try:
                subprocess.run(["true"], preexec_fn=preexec, check=True)
            except (subprocess.SubprocessError, OSError) as error:
                raise Skip(f"running as root and cannot switch to the user nobody: {error}")
        result = subprocess.run(box.command([b"secret.txt", b"a.txt"]), cwd=box.work,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=preexec, timeout=60)
        expect_clean_exit(result)
        expected = checked(b"secret.txt", missing(b"secret.txt"), b"a.txt", report(1, FAULTY))
        assert result.stdout == expected, f"output {result.stdout!r}"


def test_read_fault_is_reported(tool):
    """A script that opens but whose first read fails (the process's own memory at
    address 0, an I/O error) ends there with the line that says so, and the next file is
    checked."""
    if not os.path.exists("/proc/self/mem"):
        raise Skip("no /proc/self/mem")
    with Sandbox(tool, LIST, {"a.txt": FAULTY + b"\n"}) as box:
        os.symlink("/proc/self/mem", os.path.join(box.work, "mem.txt"))
        result = box.run([b"mem.txt", b"a.txt"])
        expect_clean_exit(result)
        expected = checked(b"mem.txt", FILE_INCOMPLETE, b"a.txt", report(1, FAULTY))
        assert result.stdout == expected, f"output {result.stdout!r}"


def test_out_of_memory_mid_scan(tool):
    """A list of 72,000 long random tokens, whose finder takes tens of MiB once the plain
    chain has paid for it, part-way through the script; under an address-space limit
    below that, the tool decides every line with the plain chain alone: every report
    line, the closing, exit 0, nothing on standard error."""
    limit = 30 << 20
    rng = random.Random(5)
    letters = b"abcdefghijklmnopqrstuvwxyz"
    tokens = [bytes(rng.choice(letters) for _ in range(64)) for _ in range(72000)]
    listed = b"".join(b" ".join(tokens[i:i + 3]) + CRLF for i in range(0, len(tokens), 3))
    lines = [DISPLAY + b" x%d " % n + bytes(rng.choice(letters) for _ in range(200))
             for n in range(300)]
    expected = checked(b"s.txt", *(report(n, line) for n, line in enumerate(lines, 1)))

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    with Sandbox(tool, listed, {"s.txt": b"".join(line + CRLF for line in lines)}) as box:
        probe = subprocess.run(box.command([]), cwd=box.work, stdin=subprocess.DEVNULL,
                               capture_output=True, preexec_fn=limited, timeout=60)
        if probe.returncode != 0:
            raise Skip("the tool does not start under a 30 MiB address-space limit "
                       "(a sanitizer build)")
        # Unlimited, the run takes more than the limit: the finder is built part-way.
        proc = box.popen([b"s.txt"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
        out = proc.stdout.read()
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        assert out == expected and proc.returncode == 0, "the unlimited run differs"
        assert usage.ru_maxrss * 1024 > limit, (
            f"the unlimited run peaks at {usage.ru_maxrss} KiB: the limit tests nothing")
        result = subprocess.run(box.command([b"s.txt"]), cwd=box.work, stdin=subprocess.DEVNULL,
                                capture_output=True, preexec_fn=limited, timeout=120)
        expect_clean_exit(result)
        assert result.stdout == expected, first_difference(result.stdout, expected)


def test_report_line_over_2_gib(tool):
    """A report line longer than one write(2) takes (2,147,479,552 bytes on Linux) still
    arrives whole, and the closing after it. The script comes through a named pipe, so
    the 2 GiB line needs no disk; the output goes to a pipe and is checked as it comes."""
    size = (1 << 31) + 4096  # bytes of the line's text: the marker, then 'a' bytes
    with Sandbox(tool, LIST) as box:
        fifo = os.path.join(box.work, "huge.txt")
        os.mkfifo(fifo)

        def feed():
            piece = b"a" * (1 << 24)
            with open(fifo, "wb") as f:
                f.write(DISPLAY)
                left = size - len(DISPLAY)
                while left > 0:
                    f.write(piece[:left])
                    left -= len(piece)
                f.write(b"\n")
        feeder = threading.Thread(target=feed, daemon=True)
        feeder.start()
        head = START + CRLF + CRLF + b"huge.txt" + CRLF + b"  1:" + DISPLAY
        tail = CRLF + CRLF + CRLF + PROMPT + CRLF
        total = len(head) + size - len(DISPLAY) + len(tail)
        proc = box.popen([b"huge.txt"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
        try:
            got = 0
            start = b""
            end = b""
            while got < total:
                if not select.select([proc.stdout], [], [], 120)[0]:
                    raise AssertionError(f"output stopped after {got} of {total} bytes")
                chunk = os.read(proc.stdout.fileno(), 1 << 20)
                if not chunk:
                    raise AssertionError(f"output ended after {got} of {total} bytes")
                if got < len(head):
                    start += chunk[:len(head) - got]
                # The bytes between the head and the tail are all 'a'.
                middle = chunk[max(0, len(head) - got):max(0, total - len(tail) - got)]
                assert middle.count(b"a") == len(middle), f"a byte other than 'a' near {got}"
                end = (end + chunk)[-len(tail):]
                got += len(chunk)
            proc.stdin.write(b"\n")
            proc.stdin.close()
            proc.wait(timeout=60)
            rest = proc.stdout.read()
            expect_clean_exit(proc, proc.stderr.read())
        finally:
            proc.kill()
            proc.wait()
        feeder.join(timeout=60)
        assert start == head, first_difference(start, head)
        assert end == tail and not rest, f"ends with {end!r}, then {rest[:80]!r}"


BOTH = ("posix", "windows")
TESTS = {
    "waits_for_one_byte": (partial(test_the_wait_ends, end_the_wait=press_a_key), BOTH),
    "reader_goes_away": (test_reader_goes_away, BOTH),
    "non_blocking_pipe_read_late": (test_non_blocking_pipe_read_late, BOTH),
    "pipe_closed_before_start":
        (partial(test_output_fails_from_the_start, unwritable=pipe_closed_before_start), BOTH),
    "standard_output_closed":
        (partial(test_output_fails_from_the_start, unwritable=no_standard_output), BOTH),
    "disk_full": (partial(test_output_fails_from_the_start, unwritable=disk_full), BOTH),
    "standard_input_closed": (test_standard_input_closed, BOTH),
    "input_ends_during_the_wait": (partial(test_the_wait_ends, end_the_wait=end_the_input), BOTH),
    "unreadable_script": (test_unreadable_script, ("posix",)),
    "read_fault_is_reported": (test_read_fault_is_reported, ("posix",)),
    # An address-space limit is the process's own on Linux; under wine it would be wine's.
    "out_of_memory_mid_scan": (test_out_of_memory_mid_scan, ("posix",)),
}

# Slow ones, run with the label "slow". A 2 GiB line does not fit a 32-bit process.
SLOW_TESTS = {
    "report_line_over_2_gib": (test_report_line_over_2_gib, ("posix",)),
}


def main(argv):
    for option, table in (("--list", TESTS), ("--list-slow", SLOW_TESTS)):
        if option in argv:
            platform = argv[argv.index("--platform") + 1] if "--platform" in argv else "posix"
            print("\n".join(name for name, (_, where) in table.items() if platform in where))
            return 0
    tool, names = tool_from_args(argv)
    everything = {**TESTS, **SLOW_TESTS}
    chosen = names or [n for n, (_, where) in TESTS.items() if tool.platform in where]
    failed = skipped = 0
    for name in chosen:
        try:
            everything[name][0](tool)
            print(f"{name}: ok")
        except Skip as reason:
            print(f"{name}: skipped: {reason}")
            skipped += 1
        except AssertionError as error:
            print(f"{name}: FAILED\n  {error}")
            failed += 1
    print(f"{len(chosen) - failed - skipped} passed, {failed} failed, {skipped} skipped")
    if failed:
        return 1
    return SKIPPED if skipped == len(chosen) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
