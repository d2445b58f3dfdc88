"""Runs the built tool the way a writer does: the executable and its list.txt in one
folder, the scripts in another that is the working directory, standard input at its
end. Shared by the golden cases and the behaviour tests."""

import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass, field

CRLF = b"\r\n"

# The tool's fixed texts, Shift-JIS bytes.
LIST_MISSING = bytes.fromhex(
    "97A782BF8A47838A8358836782AA82DD82C282A982E882DC82B982F1")
NO_FILES = bytes.fromhex(
    "93C782DD8D9E82DE837483408343838B82AA82D082C682C282E082A082E882DC82B982F1")
START = bytes.fromhex(
    "97A782BF8A47836083468362834E82F08A4A8E6E82B582DC82B7")
NOT_TEXT = bytes.fromhex(
    "20208365834C83588367837483408343838B82C582CD82A082E882DC82B982F1")
FILE_MISSING = bytes.fromhex("82AA8CA982C282A982E882DC82B982F1")
PROMPT = bytes.fromhex("456E746572834C815B82F0899F82B782C68F4997B982B582DC82B7")


def sj(text):
    """Shift-JIS bytes of a text written in the test source."""
    return text.encode("cp932")


def lines(*parts):
    return b"".join(part + CRLF for part in parts)


def closing():
    return CRLF + CRLF + PROMPT + CRLF


def checked(*parts):
    """The whole output of a check run whose headings and reports are `parts`."""
    return START + CRLF + CRLF + lines(*parts) + closing()


def report(number, text):
    return b"  " + str(number).encode() + b":" + text


def missing(path):
    return b"  " + path + FILE_MISSING


@dataclass
class Tool:
    """How to start the tool: the binary, and an emulator command before it."""
    binary: str
    emulator: list = field(default_factory=list)
    platform: str = "posix"

    @property
    def exe_name(self):
        return os.path.basename(self.binary)


class Sandbox:
    """A temporary folder with bin/ (the tool and maybe list.txt) and work/ (the
    scripts, and the working directory of every run)."""

    def __init__(self, tool, list_txt=None, files=None):
        self.tool = tool
        self.root = tempfile.mkdtemp(prefix="standcheck-")
        self.bin = os.path.join(self.root, "bin")
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.bin)
        os.makedirs(self.work)
        self.exe = os.path.join(self.bin, tool.exe_name)
        shutil.copy2(tool.binary, self.exe)
        if list_txt is not None:
            put(os.path.join(self.bin, "list.txt"), list_txt)
        for name, content in (files or {}).items():
            name = name if isinstance(name, bytes) else sj(name)
            put(os.path.join(os.fsencode(self.work), name), content)

    def command(self, args):
        work = os.fsencode(self.work)
        return self.tool.emulator + [self.exe] + [a.replace(b"@WORK@", work) for a in args]

    def run(self, args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=60):
        return subprocess.run(self.command(args), cwd=self.work, stdin=stdin, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=timeout)

    def popen(self, args, **kwargs):
        return subprocess.Popen(self.command(args), cwd=self.work, **kwargs)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def put(path, content):
    """Writes bytes to `path`; None makes it a directory."""
    if content is None:
        os.makedirs(path, exist_ok=True)
        return
    parent = os.path.dirname(path)
    if parent:
        os.makedirs(parent, exist_ok=True)
    with open(path, "wb") as f:
        f.write(content)


def first_difference(actual, expected):
    """A readable account of where two byte strings part."""
    n = 0
    while n < min(len(actual), len(expected)) and actual[n] == expected[n]:
        n += 1
    lo = max(0, n - 16)
    return (f"outputs differ at byte {n} (actual {len(actual)} bytes, expected "
            f"{len(expected)})\n  expected: {expected[lo:n + 24].hex(' ')}\n"
            f"  actual:   {actual[lo:n + 24].hex(' ')}")


def tool_from_args(argv):
    """--tool PATH [--platform posix|windows] [--emulator CMD]"""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--platform", default="posix", choices=["posix", "windows"])
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("names", nargs="*")
    opts = parser.parse_args(argv)
    return Tool(opts.tool, opts.emulator, opts.platform), opts.names
