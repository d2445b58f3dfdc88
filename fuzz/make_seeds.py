#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the golden cases.

  make_seeds.py OUT_DIR

OUT_DIR/list_load holds every list.txt; OUT_DIR/script_scan, OUT_DIR/matcher,
OUT_DIR/word_matcher and OUT_DIR/token_finder hold
each script of a case after its list and a Ctrl-Z (the targets split their input at
the first Ctrl-Z), and each script alone."""

import hashlib
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

from golden_cases import CASES  # noqa: E402

CTRL_Z = b"\x1a"


def seeds():
    """(target, bytes) pairs, one per seed."""
    for case in CASES:
        list_txt = case.list_txt if case.list_txt is not None else b""
        if case.list_txt is not None:
            yield "list_load", list_txt
        for content in case.file_bytes().values():
            if content is None:
                continue
            for target in ("script_scan", "matcher", "word_matcher", "token_finder"):
                yield target, list_txt + CTRL_Z + content
                yield target, content


def main(argv):
    out = argv[0]
    shutil.rmtree(out, ignore_errors=True)
    for target, data in seeds():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        # Named by content, so the same bytes from two cases are one seed.
        with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
            f.write(data)
    for target in sorted(os.listdir(out)):
        print(f"{target}: {len(os.listdir(os.path.join(out, target)))} seeds")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
