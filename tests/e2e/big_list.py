#!/usr/bin/env python3
"""Slow: a list.txt that does not fit in the memory the tool may have. The run must say
so after the start message and its empty line, check no script, and end with its
closing and its wait: exit status 0, nothing on standard error.

  big_list.py --tool PATH [--platform posix|windows] [--emulator CMD] [NAME ...]
  big_list.py --list --platform posix|windows

Natively the tool runs under an address-space limit (RLIMIT_AS), so that holding the
list really fails: an endless token (list.txt a link to /dev/zero), and more distinct
tokens than the limit holds, so that the tables built on them run out. Under wine the
32-bit .exe gets a sparse list of one 3 GiB token, more than a 32-bit process can
hold (large address aware or not). Skipped (77) where the case cannot run: a limit under
an emulator would cut the emulator's own memory, AddressSanitizer reserves more address
space than any limit here, and a native 64-bit build holds 3 GiB."""

import os
import random
import resource
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))

from harness import (CRLF, START, Sandbox, closing, first_difference, sj,  # noqa: E402
                     run_each, tool_from_args)

MIB = 1 << 20
GIB = 1 << 30
LIMIT = 128 * MIB
TOO_LARGE = bytes.fromhex(  # 立ち絵リストが大きすぎて読み込めません
    "97A782BF8A47838A8358836782AA91E582AB82B782AC82C493C782DD8D9E82DF82DC82B982F1")
FAULTY = sj("＠キャラ 蓮 私服 泣き\r\n")
SKIP = 77

# What a run on a list too large prints: the start, the message, the closing; no
# heading of the scripts named.
EXPECTED = START + CRLF + CRLF + TOO_LARGE + CRLF + closing()


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


def run_checked(box, limit):
    """The tool on two scripts (one with a faulty line, one not a text file)."""
    with open(os.path.join(box.work, "a.txt"), "wb") as f:
        f.write(FAULTY)
    result = subprocess.run(box.command([b"a.txt", b"b.doc"]), cwd=box.work,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=900,
                            preexec_fn=limited if limit else None)
    assert result.returncode == 0, f"exit status {result.returncode}"
    assert not result.stderr, f"standard error is not empty: {result.stderr[:300]!r}"
    assert result.stdout == EXPECTED, first_difference(result.stdout, EXPECTED)


def test_endless_token(tool):
    """list.txt is a link to a device that never ends: one token of zero bytes that
    grows until the memory is gone."""
    with Sandbox(tool) as box:
        os.symlink("/dev/zero", os.path.join(box.bin, "list.txt"))
        run_checked(box, limit=True)


def test_too_many_tokens(tool):
    """48 MB of distinct 7-letter tokens: each read fits, the tables built on them do
    not (their bytes alone are a third of the limit)."""
    with Sandbox(tool) as box:
        rng = random.Random(29)
        alphabet = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
        table = bytes(alphabet[i % len(alphabet)] for i in range(256))
        with open(os.path.join(box.bin, "list.txt"), "wb") as f:
            for _ in range(48):
                text = rng.randbytes(7 * 131072).translate(table)
                f.write(b"".join(text[i:i + 7] + (b"\r\n" if i % 21 == 14 else b" ")
                                 for i in range(0, len(text), 7)))
        run_checked(box, limit=True)


def test_token_of_3_gib(tool):
    """A sparse list.txt of 3 GiB of zero bytes: one token larger than a 32-bit
    process can hold."""
    with Sandbox(tool) as box:
        with open(os.path.join(box.bin, "list.txt"), "wb") as f:
            f.truncate(3 * GIB)
        run_checked(box, limit=False)


NATIVE = {"endless_token": test_endless_token, "too_many_tokens": test_too_many_tokens}
WINE = {"token_of_3_gib": test_token_of_3_gib}


def has_address_sanitizer(binary):
    with open(binary, "rb") as f:
        content = f.read()
    return b"__asan_init" in content or b"AddressSanitizer" in content


def main(argv):
    if argv[:1] == ["--list"]:
        print("\n".join(WINE if "windows" in argv else NATIVE))
        return 0
    tool, names = tool_from_args(argv)
    tests = WINE if tool.under_wine else NATIVE
    if tool.emulator and not tool.under_wine or has_address_sanitizer(tool.binary):
        print("skipped: needs a native build without AddressSanitizer, or the .exe under wine")
        return SKIP
    for name in names:
        if name not in tests:
            print(f"{name}: skipped on this build")
            return SKIP
    return 1 if run_each(names or tests, lambda name: tests[name](tool)) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
