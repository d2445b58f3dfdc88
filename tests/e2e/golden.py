#!/usr/bin/env python3
"""Runs golden cases against a built program and compares standard output byte for byte.

  golden.py [--table NAME] --tool PATH [--platform posix|windows] [--emulator CMD] [NAME ...]
  golden.py [--table NAME] --list [--platform ...]   prints the case names for that platform

The table is the program's: standcheck (the default), strict (standcheck-strict) or
listcheck.
"""

import contextlib
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))

from golden_cases import CASES  # noqa: E402
from harness import Sandbox, first_difference, put, sj, tool_from_args  # noqa: E402
from list_check_cases import LIST_CHECK_CASES  # noqa: E402
from strict_cases import STRICT_CASES  # noqa: E402

TABLES = {"standcheck": CASES, "strict": STRICT_CASES, "listcheck": LIST_CHECK_CASES}


def run_case(tool, case):
    with Sandbox(tool, case.list_txt, case.file_bytes(), case.program_length, case.bin_folder,
                 case.exe_name) as box:
        if case.list_is_dir:
            put(os.path.join(box.bin, "list.txt", "inside.txt"), b"a b c\n")
        for name, target in case.links.items():
            folder = box.bin if name == "list.txt" else box.work
            os.symlink(target, os.path.join(folder, name))
        if case.drive_root and not box.start_from_drive_root():
            return ["cannot start the tool from the root of a drive here"]
        with contextlib.ExitStack() as held:
            for name in case.held_open:
                held.enter_context(box.held_open(sj(name)))
            result = box.run(case.arg_bytes())
        expected = case.expected.replace(b"@WORK@", box.work_for_tool)
        problems = []
        if result.stdout != expected:
            problems.append(first_difference(result.stdout, expected))
        if result.stderr:
            problems.append(f"standard error is not empty: {result.stderr[:200]!r}")
        if result.returncode != 0:
            problems.append(f"exit status {result.returncode}")
        return problems


def main(argv):
    cases = CASES
    if "--table" in argv:
        at = argv.index("--table")
        cases = TABLES[argv[at + 1]]
        argv = argv[:at] + argv[at + 2:]
    if "--list" in argv:
        platform = argv[argv.index("--platform") + 1] if "--platform" in argv else "posix"
        for case in cases:
            if platform in case.platforms:
                print(case.name)
        return 0
    tool, names = tool_from_args(argv)
    chosen = [c for c in cases if tool.platform in c.platforms and (not names or c.name in names)]
    if names and len(chosen) != len(names):
        print(f"unknown case among {names}", file=sys.stderr)
        return 2
    failed = 0
    for case in chosen:
        problems = run_case(tool, case)
        status = "ok" if not problems else "FAILED"
        print(f"{case.name}: {status}")
        for problem in problems:
            print("  " + problem.replace("\n", "\n  "))
        failed += bool(problems)
    print(f"{len(chosen) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
