"""Runs the built tool the way a writer does: the executable and its list.txt in one
folder, the scripts in another that is the working directory, standard input at its
end. Shared by the golden cases and the behaviour tests."""

import contextlib
import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass, field
from typing import Optional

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
# Under the heading of a script that holds キャラ only as UTF-8 or UTF-16 writes it.
SAVED_AS_UTF8 = bytes.fromhex(
    "20 20 55 54 46 2D 38 82 C5 95 DB 91 B6 82 B3 82 EA 82 C4 82 A2 82 E9 82 BD 82 DF 83 60 83 46"
    " 83 62 83 4E 82 C5 82 AB 82 DC 82 B9 82 F1 81 42 53 68 69 66 74 2D 4A 49 53 82 C5 95 DB 91 B6"
    " 82 B5 92 BC 82 B5 82 C4 82 AD 82 BE 82 B3 82 A2")
SAVED_AS_UTF16 = SAVED_AS_UTF8.replace(b"UTF-8", b"UTF-16", 1)
# After the start message, in place of every script, for a list.txt saved as UTF-8 or
# UTF-16, and for one whose reading failed part-way.
LIST_SAVED_AS_UTF8 = bytes.fromhex(
    "97 A7 82 BF 8A 47 83 8A 83 58 83 67 82 AA 55 54 46 2D 38 82 C5 95 DB 91 B6 82 B3 82 EA 82 C4"
    " 82 A2 82 E9 82 BD 82 DF 93 C7 82 DD 8D 9E 82 DF 82 DC 82 B9 82 F1 81 42 53 68 69 66 74 2D 4A"
    " 49 53 82 C5 95 DB 91 B6 82 B5 92 BC 82 B5 82 C4 82 AD 82 BE 82 B3 82 A2")
LIST_SAVED_AS_UTF16 = LIST_SAVED_AS_UTF8.replace(b"UTF-8", b"UTF-16", 1)
LIST_INCOMPLETE = bytes.fromhex(
    "97 A7 82 BF 8A 47 83 8A 83 58 83 67 82 F0 8D C5 8C E3 82 DC 82 C5 93 C7 82 DD 8D 9E 82 DF 82"
    " DC 82 B9 82 F1 82 C5 82 B5 82 BD")
# The last line under the heading of a script that could not be read to its end.
FILE_INCOMPLETE = bytes.fromhex(
    "20 20 83 74 83 40 83 43 83 8B 82 F0 8D C5 8C E3 82 DC 82 C5 93 C7 82 DD 8D 9E 82 DF 82 DC 82"
    " B9 82 F1 82 C5 82 B5 82 BD")


def sj(text):
    """Shift-JIS bytes of a text written in the test source."""
    return text.encode("cp932")


class Wide(str):
    """A name given as Unicode text, for names that code page 932 cannot hold: the
    Windows tool receives it whole through the wide calls and shows it in code page 932
    with '?' for each character the code page lacks."""

    def shown(self):
        return self.encode("cp932", errors="replace")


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
    holder: Optional[str] = None  # Windows helper that keeps a file open for writing
    wine_prefix: Optional[str] = None

    @property
    def exe_name(self):
        return os.path.basename(self.binary)

    @property
    def under_wine(self):
        return self.platform == "windows" and bool(self.emulator)

    def unix_name(self, name):
        """How a name that the tool is to receive as `name` (Shift-JIS bytes, or a
        Wide text) is spelled on this side of the emulator. The wine wrapper runs in
        ja_JP.UTF-8, so the ANSI code page is 932 and wine hands UTF-8 Unix names to the
        tool as the same characters."""
        if isinstance(name, Wide):
            assert self.under_wine, "Wide names are for the Windows build under wine"
            return name.encode("utf-8")
        if self.under_wine:
            return name.decode("cp932").encode("utf-8")
        return name

    def tool_path(self, unix_path):
        """How the tool itself names the Unix folder `unix_path`."""
        if self.under_wine:
            return b"Z:" + unix_path.replace(b"/", b"\\")
        return unix_path


class Sandbox:
    """A temporary folder with bin/ (the tool and maybe list.txt) and work/ (the
    scripts, and the working directory of every run)."""

    def __init__(self, tool, list_txt=None, files=None, program_length=None, bin_folder="bin",
                 exe_name=None):
        """`bin_folder` and `exe_name` are texts (Unix names in UTF-8, which the tool
        under wine receives as the same characters)."""
        self.tool = tool
        self.exe_name = exe_name or tool.exe_name
        self.root = tempfile.mkdtemp(prefix="standcheck-")
        self.bin = os.path.join(self.root, bin_folder)
        if program_length:
            self.bin = self._padded(self.bin, program_length)
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.bin)
        os.makedirs(self.work)
        self.exe = os.path.join(self.bin, self.exe_name)
        self.program = self.exe  # how the command line names the tool
        self.drive = None
        shutil.copy2(tool.binary, self.exe)
        if list_txt is not None:
            put(os.path.join(self.bin, "list.txt"), list_txt)
        for name, content in (files or {}).items():
            name = name if isinstance(name, (bytes, Wide)) else sj(name)
            put(os.path.join(os.fsencode(self.work), tool.unix_name(name)), content)

    def _padded(self, folder, program_length):
        """`folder` with subfolders added so that the program's path, as the tool
        receives it, is `program_length` bytes long."""
        def length(path):
            exe = os.path.join(path, self.exe_name)
            return len(self.tool.tool_path(os.fsencode(exe)))
        need = program_length - length(folder) - 1
        assert need > 0, "the temporary folder alone is longer"
        while need > 0:
            part = min(need, 200)  # each component stays within NAME_MAX
            if need - part == 1:
                part -= 1  # a later component needs its separator and one byte
            folder = os.path.join(folder, "p" * part)
            need -= part + 1
        assert length(folder) == program_length
        return folder

    @property
    def work_for_tool(self):
        """The working directory as the tool names it; @WORK@ in arguments and
        expected output stands for it."""
        return self.tool.tool_path(os.fsencode(self.work))

    def command(self, args):
        return self.tool.emulator + [self.program] + [
            self.tool.unix_name(a).replace(b"@WORK@", self.work_for_tool) for a in args]

    def start_from_drive_root(self):
        """Gives bin/ a wine drive letter of its own and starts the tool as X:\\name.exe.
        False where that cannot be done."""
        if not (self.tool.under_wine and self.tool.wine_prefix):
            return False
        devices = os.path.join(self.tool.wine_prefix, "dosdevices")
        for letter in "mnopqrstuvwxy":
            link = os.path.join(devices, letter + ":")
            try:
                os.symlink(self.bin, link)
            except FileExistsError:
                continue
            self.drive = link
            self.program = letter.upper() + ":\\" + self.exe_name
            return True
        return False

    @contextlib.contextmanager
    def held_open(self, name):
        """Another Windows process keeps work/`name` open for writing meanwhile."""
        assert self.tool.holder, "no --holder given"
        command = self.tool.emulator + [self.tool.holder, self.tool.unix_name(name)]
        holder = subprocess.Popen(command, cwd=self.work, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            ready = holder.stdout.readline()
            assert ready == b"held\n", f"the holder did not open {name!r}: {ready!r}"
            yield
        finally:
            holder.stdin.close()
            holder.wait(timeout=30)

    def run(self, args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=60):
        return subprocess.run(self.command(args), cwd=self.work, stdin=stdin, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=timeout)

    def popen(self, args, **kwargs):
        return subprocess.Popen(self.command(args), cwd=self.work, **kwargs)

    def close(self):
        if self.drive:
            os.unlink(self.drive)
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
    """--tool PATH [--platform posix|windows] [--emulator CMD] [--holder EXE]
    [--wine-prefix DIR]"""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--platform", default="posix", choices=["posix", "windows"])
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("--holder")
    parser.add_argument("--wine-prefix")
    parser.add_argument("names", nargs="*")
    opts = parser.parse_args(argv)
    return Tool(opts.tool, opts.emulator, opts.platform, opts.holder, opts.wine_prefix), opts.names


def run_each(names, run):
    """Calls `run(name)` for each name in turn, printing `name: ok` or `name: FAILED` with
    the assertion's message; returns how many failed."""
    failed = 0
    for name in names:
        try:
            run(name)
            print(f"{name}: ok", flush=True)
        except AssertionError as error:
            print(f"{name}: FAILED\n  {error}", flush=True)
            failed += 1
    return failed
