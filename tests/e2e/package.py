#!/usr/bin/env python3
"""The Windows zip as a writer gets it: builds it with cpack, then checks its names,
its texts, the .exe's headers and resources, and drops the sample script on the
unpacked .exe (under wine).

  package.py --cpack CPACK --cpack-config CPackConfig.cmake --version X.Y.Z
             --tool PATH --platform windows [--emulator CMD] ...
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(__file__))

from golden_cases import SAMPLE_OUTPUT  # noqa: E402
from harness import START, first_difference, tool_from_args  # noqa: E402
from list_check_cases import NOTHING_FOUND, counts, said  # noqa: E402
from strict_cases import START_BY_WORDS  # noqa: E402

# Each program in the zip, whether the sample script is dropped on it (the checks) or it
# is started with nothing (the list check, as a double click starts it), and what it
# writes then: the sample's faults are found by both rules alike, and the sample list
# holds nothing to point out.
PROGRAMS = {"standcheck.exe": (True, SAMPLE_OUTPUT),
            "standcheck-strict.exe": (True, SAMPLE_OUTPUT.replace(START, START_BY_WORDS, 1)),
            "listcheck.exe": (False, said(NOTHING_FOUND, b"", counts(8, 3, 2, 3)))}

# DLLs that every Windows system has; the .exe must need nothing else.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}
# Windows 7, 8, 8.1, 10 and 11.
SUPPORTED_OS = ["35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"]
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class PeFile:
    """The parts of a PE32 image this test looks at."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        assert data[pe:pe + 4] == b"PE\0\0", "not a PE image"
        (self.machine, sections, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        self.directories = [struct.unpack_from("<II", data, optional + 96 + 8 * i)
                            for i in range(16)]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<IIII", data, table + 40 * i + 8)
                         for i in range(sections)]

    def offset(self, rva):
        for size, address, raw_size, raw in self.sections:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise AssertionError(f"RVA {rva:#x} in no section")

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imported_dlls(self):
        at = self.offset(self.directories[1][0])
        names = []
        while True:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if not any(descriptor):
                return names
            names.append(self.c_string(descriptor[3]))
            at += 20

    def resources(self):
        """{(type, id): bytes} for every resource with numeric type and id."""
        base = self.offset(self.directories[2][0])
        found = {}

        def walk(at, path):
            named, ids = struct.unpack_from("<HH", self.data, base + at + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                if target & 0x80000000:
                    walk(target & 0x7FFFFFFF, path + [key])
                else:
                    rva, size = struct.unpack_from("<II", self.data, base + target)
                    start = self.offset(rva)
                    found[(path[0], path[1])] = self.data[start:start + size]
        walk(0, [])
        return found


def check_exe(data, version, name):
    exe = PeFile(data)
    assert exe.machine == 0x14C and exe.magic == 0x10B, "not a 32-bit x86 PE32 image"
    assert exe.subsystem == 3, f"subsystem {exe.subsystem}, not the console"
    assert exe.characteristics & 0x20, "not large address aware"
    dlls = {name.lower() for name in exe.imported_dlls()}
    assert dlls <= SYSTEM_DLLS, f"imports beyond the system: {sorted(dlls - SYSTEM_DLLS)}"
    res = exe.resources()
    kinds = {kind for kind, _ in res}
    assert {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST} <= kinds, f"resources {kinds}"
    # Keys and values are UTF-16, each padded with zeros to a 32-bit boundary.
    info = res[(RT_VERSION, 1)].decode("utf-16-le", errors="replace")
    for block in ("041104B0", "040904B0"):  # Japanese and English
        assert block in info, f"no version block {block}"
    for key in ("FileVersion", "ProductVersion"):
        found = re.findall(key + "\0+([^\0]*)\0", info)
        assert found == [version, version], f"{key} is {found}, not {version} in both blocks"
    for text in ("ProductName", "立ち絵チェック", "Standing-picture", name):
        assert text in info, f"no {text!r} in the version information"
    manifest = res[(RT_MANIFEST, 1)].decode("utf-8")
    assert 'level="asInvoker"' in manifest, "the manifest does not ask for asInvoker"
    for guid in SUPPORTED_OS:
        assert guid in manifest, f"the manifest lacks supportedOS {guid}"
    # The tool shows names in the system's ANSI code page; the manifest must keep it.
    assert "<activeCodePage" not in manifest, "the manifest changes the ANSI code page"


def check_texts(folder, version):
    with open(os.path.join(folder, "readme.txt"), "rb") as f:
        readme = f.read()
    assert readme.startswith(b"\xef\xbb\xbf"), "readme.txt has no UTF-8 byte-order mark"
    text = readme[3:].decode("utf-8")
    assert "\n" not in text.replace("\r\n", ""), "readme.txt has line ends other than CR LF"
    # configure_file fills @NAME@ in; a batch file's @echo is text of its own.
    assert not re.search(r"@[A-Za-z_]+@", text), "readme.txt holds a placeholder not filled in"
    for words in ("使い方", f"バージョン {version}", "すべて展開", "詳細情報", "sample.txt",
                  "Shift-JIS", "ANSI", "笑顔2", "全角スペース", "フォルダー", "list.txt.txt",
                  "第1章.txt.bak", "テキストファイルではありません", "が見つかりません",
                  "UTF-8で保存されているためチェックできません。Shift-JISで保存し直してください",
                  "立ち絵リストがUTF-8で保存されているため読み込めません。Shift-JISで保存し直してください",
                  "立ち絵リストを最後まで読み込めませんでした", "ファイルを最後まで読み込めませんでした",
                  "「??」", "1903", "ワールドワイド言語サポートで Unicode UTF-8 を使用",
                  "> report.txt", "キャラメル", "笑顔3", "＠キヤラ", "shell:sendto", "< nul",
                  "上書き", "standcheck-strict.exe", "立ち絵チェックを開始します（単語単位）",
                  "listcheck.exe"):
        assert words in text, f"readme.txt does not mention {words}"
    for name in ("sample.txt", "list.txt"):
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        data.decode("cp932")
        assert b"\n" not in data.replace(b"\r\n", b""), f"{name} has line ends other than CR LF"


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--cpack-config", required=True)
    parser.add_argument("--version", required=True)
    opts, rest = parser.parse_known_args(argv)
    tool, _ = tool_from_args(rest)
    root = tempfile.mkdtemp(prefix="standcheck-package-")
    try:
        subprocess.run([opts.cpack, "--config", opts.cpack_config, "-B", root], check=True,
                       stdout=subprocess.DEVNULL)
        zip_path = os.path.join(root, f"standcheck-{opts.version}-win32.zip")
        top = f"standcheck-{opts.version}-win32/"
        with zipfile.ZipFile(zip_path) as z:
            names = sorted(z.namelist())
            assert all(n.isascii() for n in names), f"names that are not ASCII: {names}"
            expected = sorted(top + n for n in
                              list(PROGRAMS) + ["list.txt", "readme.txt", "sample.txt"])
            assert [n for n in names if not n.endswith("/")] == expected, f"contents {names}"
            z.extractall(os.path.join(root, "unpacked"))
        folder = os.path.join(root, "unpacked", top)
        for name in PROGRAMS:
            with open(os.path.join(folder, name), "rb") as f:
                check_exe(f.read(), opts.version, name)
        check_texts(folder, opts.version)
        # A drop: the script's full path as the one argument, the working directory
        # somewhere else.
        elsewhere = os.path.join(root, "elsewhere")
        os.makedirs(elsewhere)
        sample = "Z:" + os.path.join(folder, "sample.txt").replace("/", "\\")
        for name, (drop, output) in PROGRAMS.items():
            result = subprocess.run(tool.emulator + [os.path.join(folder, name)] +
                                    ([sample] if drop else []),
                                    cwd=elsewhere, stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=60)
            assert result.stdout == output, f"{name}: " + first_difference(result.stdout, output)
            assert result.returncode == 0 and not result.stderr, (name, result.returncode,
                                                                  result.stderr)
    except AssertionError as error:
        print(f"package: FAILED\n  {error}")
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("package: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
