#!/usr/bin/env python3
"""Slow: a line longer than the memory the tool may have. The tool runs under an
address-space limit (RLIMIT_AS), so that holding the line really fails: the scan of
that file must end there with the line that says the file was not read to its end,
the memory must be given back, and the run must go on with the next file, its closing
and its wait, exit status 0, nothing on standard error.

  long_line.py --tool PATH [--platform posix|windows] [--emulator CMD]

Exits 77 (skipped) under an emulator, whose own memory the limit would cut, and for a
build with AddressSanitizer, which reserves more address space than any limit here."""

import os
import resource
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))

from harness import (FILE_INCOMPLETE, Sandbox, checked, first_difference, report, sj,  # noqa: E402
                     tool_from_args)

MIB = 1 << 20
LIMIT = 128 * MIB
LIST = sj("美咲 制服 笑顔\n")
FAULTY = sj("＠キャラ 蓮 私服 泣き")
SKIP = 77


def write_line(path, head, size, tail):
    """`head`, then `size` bytes of 'a' (no LF, no zero byte), then `tail`."""
    with open(path, "wb") as f:
        f.write(head)
        block = b"a" * MIB
        for _ in range(size // MIB):
            f.write(block)
        f.write(tail)


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


def test_line_beyond_memory_ends_its_file(tool):
    """a.txt: a faulty line, then a 300 MiB display line that cannot be held under the
    limit, then a faulty line that must not be reported. b.txt: a 40 MiB line, which
    fits only if the memory of the first one was given back, then a faulty line that
    must be reported."""
    with Sandbox(tool, LIST) as box:
        write_line(os.path.join(box.work, "a.txt"), FAULTY + b"\r\n" + FAULTY, 300 * MIB,
                   b"\r\n" + FAULTY + b"\r\n")
        write_line(os.path.join(box.work, "b.txt"), b"", 40 * MIB, b"\r\n" + FAULTY + b"\r\n")
        result = subprocess.run(box.command([b"a.txt", b"b.txt"]), cwd=box.work,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=300, preexec_fn=limited)
        expected = checked(b"a.txt", report(1, FAULTY), FILE_INCOMPLETE, b"b.txt",
                           report(2, FAULTY))
        assert result.returncode == 0, f"exit status {result.returncode}"
        assert not result.stderr, f"standard error is not empty: {result.stderr[:300]!r}"
        assert result.stdout == expected, first_difference(result.stdout, expected)


def has_address_sanitizer(binary):
    with open(binary, "rb") as f:
        content = f.read()
    return b"__asan_init" in content or b"AddressSanitizer" in content


def main(argv):
    tool, _ = tool_from_args(argv)
    if tool.emulator or has_address_sanitizer(tool.binary):
        print("skipped: needs a native build without AddressSanitizer")
        return SKIP
    try:
        test_line_beyond_memory_ends_its_file(tool)
    except AssertionError as error:
        print(f"line_beyond_memory_ends_its_file: FAILED\n  {error}")
        return 1
    print("line_beyond_memory_ends_its_file: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
