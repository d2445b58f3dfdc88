"""The golden table: each case is the folder contents, the arguments and the exact
bytes the tool must write to standard output."""

import os
from dataclasses import dataclass, field
from typing import Optional

from harness import (FILE_INCOMPLETE, LIST_INCOMPLETE, LIST_MISSING, LIST_SAVED_AS_UTF8,
                     LIST_SAVED_AS_UTF16, NO_FILES, NOT_TEXT, SAVED_AS_UTF8, SAVED_AS_UTF16, Wide,
                     checked, closing, lines, missing, report, sj)

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "examples")
DIST = os.path.join(os.path.dirname(__file__), "..", "..", "dist")


@dataclass
class Case:
    name: str
    expected: bytes
    args: list = field(default_factory=list)
    list_txt: Optional[bytes] = None  # None: no list.txt next to the tool
    list_is_dir: bool = False
    files: dict = field(default_factory=dict)  # name -> bytes, or None for a folder
    platforms: tuple = ("posix", "windows")
    program_length: Optional[int] = None  # bytes in the tool's path, padded with folders
    drive_root: bool = False  # the tool started from the root of a drive of its own
    held_open: tuple = ()  # files another process holds open for writing during the run
    bin_folder: str = "bin"  # the tool's folder (a text: Unix names are UTF-8)
    exe_name: Optional[str] = None  # the tool renamed
    links: dict = field(default_factory=dict)  # name -> target of a symbolic link made
    # there: "list.txt" next to the tool, any other name among the scripts

    def arg_bytes(self):
        return [a if isinstance(a, (bytes, Wide)) else sj(a) for a in self.args]

    def file_bytes(self):
        return {(k if isinstance(k, (bytes, Wide)) else sj(k)): v for k, v in self.files.items()}


def example_file(name, folder=EXAMPLES):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


# What the package's sample script gives with the package's list: its usage text shows it.
SAMPLE_OUTPUT = checked(b"sample.txt", report(5, sj("＠キャラ 美咲 笑顔 制服")),
                        report(7, sj("＠キャラ 蓮 制服 泣き")))


LIST = sj("美咲 制服 笑顔\n蓮 私服 普通\n")
# Four folders of 80 characters: a script in there has a path of over 320 characters.
DEEP = "\\".join(c * 80 for c in "defg")
DISPLAY = sj("キャラ")


def crlf(*texts):
    return b"".join(sj(t) + b"\r\n" for t in texts)


def lf(*texts):
    return b"".join(sj(t) + b"\n" for t in texts)


# A chapter with four unregistered display lines (2, 4, 6, 7), as writers save it.
CHAPTER = "\r\n".join(["＃第一章", "＠キャラ 美咲 制服 泣き", "美咲「おはよう」", "＠キャラ 蓮 制服 普通",
                       "＠キャラ消去 美咲", "＠キャラ 美咲 私服 笑顔", "＠キャラ 蓮 私服 怒り",
                       "＠キャラ 美咲 制服 笑顔", ""])
UTF8 = "キャラ".encode("utf-8")
# Filler lines up to 30 bytes before the first 64 KiB chunk's end: what follows them
# runs across it.
FILL_TO_CHUNK_EDGE = (b"a" * 99 + b"\n") * 655 + b"b" * 30


def saved_elsewhere_cases():
    """A script saved in another encoding holds no Shift-JIS display line and would look
    clean: the line under its heading says so. Only a line text with the Shift-JIS marker
    makes a file Shift-JIS; the other forms are looked for in every byte read."""
    several = Case(
        "saved_as_utf8_or_utf16",
        checked(b"utf8.txt", SAVED_AS_UTF8,
                b"shift_jis.txt", report(2, sj("＠キャラ 美咲 制服 泣き")),
                report(4, sj("＠キャラ 蓮 制服 普通")), report(6, sj("＠キャラ 美咲 私服 笑顔")),
                report(7, sj("＠キャラ 蓮 私服 怒り")),
                b"utf8_bom.txt", SAVED_AS_UTF8,
                b"talk.txt",
                b"utf16le_bom.txt", SAVED_AS_UTF16,
                b"utf16be_bom.txt", SAVED_AS_UTF16,
                b"notes_utf8.txt",
                b"utf16le.txt", SAVED_AS_UTF16),
        args=["utf8.txt", "shift_jis.txt", "utf8_bom.txt", "talk.txt", "utf16le_bom.txt",
              "utf16be_bom.txt", "notes_utf8.txt", "utf16le.txt"],
        list_txt=LIST,
        files={"utf8.txt": CHAPTER.encode("utf-8"),
               "shift_jis.txt": sj(CHAPTER),
               "utf8_bom.txt": b"\xef\xbb\xbf" + CHAPTER.encode("utf-8"),
               "talk.txt": crlf("美咲「おかえり」"),
               "utf16le_bom.txt": b"\xff\xfe" + CHAPTER.encode("utf-16-le"),
               "utf16be_bom.txt": b"\xfe\xff" + CHAPTER.encode("utf-16-be"),
               # UTF-8 without the marker: nothing to check, nothing said.
               "notes_utf8.txt": "美咲「おかえり」\r\n".encode("utf-8"),
               "utf16le.txt": CHAPTER.encode("utf-16-le")})
    edges = Case(
        "saved_as_utf8_edges",
        checked(b"display_beside.txt", report(9, sj("＠キャラ 謎")),
                b"erase_beside.txt",
                b"after_ctrl_z.txt", SAVED_AS_UTF8,
                b"after_zero_byte.txt", SAVED_AS_UTF8,
                b"marker_after_zero_byte.txt", SAVED_AS_UTF8,
                b"chunk_edge.txt", SAVED_AS_UTF8),
        args=["display_beside.txt", "erase_beside.txt", "after_ctrl_z.txt", "after_zero_byte.txt",
              "marker_after_zero_byte.txt", "chunk_edge.txt"],
        list_txt=LIST,
        files={"display_beside.txt": CHAPTER.encode("utf-8") + sj("＠キャラ 謎\r\n"),
               "erase_beside.txt": sj("＠キャラ消去 美咲\r\n") + CHAPTER.encode("utf-8"),
               # The Ctrl-Z ends the lines, not the search for the other encodings.
               "after_ctrl_z.txt": crlf("美咲「おかえり」") + b"\x1a" + CHAPTER.encode("utf-8"),
               "after_zero_byte.txt": sj("美咲「") + b"\0" + UTF8 + b"\r\n",
               # The Shift-JIS marker after a zero byte is in no line's text.
               "marker_after_zero_byte.txt": b"x\0" + DISPLAY + b"\n" + UTF8,
               "chunk_edge.txt": FILL_TO_CHUNK_EDGE + UTF8 + b"\n"})
    # UTF-16 holds the byte 1A in many characters (： is FF1A, 通 901A, 多 591A), and
    # a Ctrl-Z ends a file's lines: the search for the marker reads on to the end.
    chapter_1a = "\r\n".join(["；担当：山田", "＠背景 通学路", "美咲「多分ね」", "＠キャラ 美咲 制服 笑顔",
                              "＠キャラ 蓮 私服 怒り", ""])
    ctrl_z = Case(
        "saved_as_utf16_with_1a_bytes",
        checked(b"le_bom.txt", SAVED_AS_UTF16,
                b"be_bom.txt", SAVED_AS_UTF16,
                b"le.txt", SAVED_AS_UTF16,
                b"display_then_utf16.txt", report(2, sj("＠キャラ 蓮 私服 怒り")),
                b"binary_after_ctrl_z.txt"),
        args=["le_bom.txt", "be_bom.txt", "le.txt", "display_then_utf16.txt",
              "binary_after_ctrl_z.txt"],
        list_txt=LIST,
        files={"le_bom.txt": b"\xff\xfe" + chapter_1a.encode("utf-16-le"),
               "be_bom.txt": b"\xfe\xff" + chapter_1a.encode("utf-16-be"),
               "le.txt": chapter_1a.encode("utf-16-le"),
               # A Shift-JIS display line before the Ctrl-Z: checked as ever, no line more.
               "display_then_utf16.txt": crlf("＠キャラ 美咲 制服 笑顔", "＠キャラ 蓮 私服 怒り") +
               b"\x1a" + chapter_1a.encode("utf-16-le"),
               # No display line, a Ctrl-Z, then bytes of all kinds: nothing to say.
               "binary_after_ctrl_z.txt": crlf("美咲「おかえり」") + b"\x1a" + bytes(range(256)) * 4})
    return [several, edges, ctrl_z]


# The list as Notepad saves it: UTF-8 (the default since Windows 10 1903) or "Unicode".
LIST_TEXT = "美咲 制服 笑顔\r\n蓮 私服 普通\r\n"
SCRIPTS = {"a.txt": lf("キャラ 美咲 制服 笑顔", "キャラ 謎"), "b.txt": lf("キャラ 蓮 私服 普通")}
# What the two scripts give with a list that is read.
CHECKED_AS_BEFORE = (b"a.txt", report(2, sj("キャラ 謎")), b"b.txt")


def list_unusable_cases():
    """A list that is read only in part, or in an encoding that no Shift-JIS line can
    match, would flag registered lines: one line says so and no script is checked, so no
    heading is written either (a heading alone reads as a clean file). Lists that are
    Shift-JIS or ASCII, or only look like UTF-8 in part, are checked as before."""
    def unusable(name, list_txt, message, args=("a.txt", "b.txt")):
        return Case(name, checked(message), args=list(args), list_txt=list_txt,
                    files=SCRIPTS)

    def as_before(name, list_txt):
        """An ASCII list of one entry, n1 p1 e1, with what `list_txt` adds to it."""
        return Case(name, checked(b"c.txt", report(2, sj("キャラ n2 p2 e2"))), args=["c.txt"],
                    list_txt=b"n1 p1 e1\r\n" + list_txt,
                    files={"c.txt": lf("キャラ n1 p1 e1", "キャラ n2 p2 e2")})

    utf8 = LIST_TEXT.encode("utf-8")
    return [
        unusable("list_saved_as_utf8", utf8.replace(b"\r\n", b"\n"), LIST_SAVED_AS_UTF8),
        unusable("list_saved_as_utf8_crlf_several_scripts", utf8, LIST_SAVED_AS_UTF8,
                 args=("a.txt", "memo.doc", "missing.txt", "b.txt")),
        unusable("list_saved_as_utf8_with_bom", b"\xef\xbb\xbf" + utf8, LIST_SAVED_AS_UTF8),
        # The mark says what the file is, whatever follows it.
        unusable("list_bom_then_ascii", b"\xef\xbb\xbfa b c\r\n", LIST_SAVED_AS_UTF8),
        # Carriage returns are dropped first: 美 cut by one is still UTF-8.
        unusable("list_utf8_cut_by_cr", utf8.replace("美".encode("utf-8"), b"\xe7\r\xbe\x8e"),
                 LIST_SAVED_AS_UTF8),
        unusable("list_saved_as_utf16le", b"\xff\xfe" + LIST_TEXT.encode("utf-16-le"),
                 LIST_SAVED_AS_UTF16),
        unusable("list_saved_as_utf16be", b"\xfe\xff" + LIST_TEXT.encode("utf-16-be"),
                 LIST_SAVED_AS_UTF16),
        # The other outcomes come first and are as before.
        Case("list_saved_as_utf8_no_files", lines(NO_FILES) + closing(), list_txt=utf8),
        Case("list_shift_jis", checked(*CHECKED_AS_BEFORE), args=["a.txt", "b.txt"],
             list_txt=sj(LIST_TEXT), files=SCRIPTS),
        as_before("list_ascii", b""),
        # What follows a Ctrl-Z is not the list's text.
        as_before("list_utf8_after_ctrl_z", b"\x1a" + utf8),
        # Not well-formed UTF-8 as a whole: a sequence cut short by the end, an overlong
        # form (C0 AF), a surrogate (ED A0 80).
        as_before("list_utf8_cut_short", b"\xe7\xbe"),
        as_before("list_utf8_overlong", b"\xc0\xaf\r\n"),
        as_before("list_utf8_surrogate", b"\xed\xa0\x80\r\n"),
        # Two-byte UTF-8 alone is what Shift-JIS half-width katakana after ASCII looks like
        # (ﾐｸ is D0 B8): such a list is read. Every kana and kanji of a list saved as UTF-8
        # is three bytes, and a four-byte character (an emoji) makes it UTF-8 too.
        Case("list_half_width_katakana",
             checked(b"c.txt", report(2, sj("＠キャラ ﾐｸ p01 f02")), report(4, sj("＠キャラ ﾅｷ p02"))),
             args=["c.txt"], list_txt=sj("ﾐｸ p01 f01\r\nﾐｸ p02 f01\r\nﾅｷ p01 f01\r\n"),
             files={"c.txt": crlf("＠キャラ ﾐｸ p01 f01", "＠キャラ ﾐｸ p01 f02", "＠キャラ ﾅｷ p01 f01",
                                  "＠キャラ ﾅｷ p02")}),
        as_before("list_two_byte_utf8_only", "Zoë p1 e1\r\n".encode("utf-8")),
        unusable("list_two_byte_utf8_with_bom", b"\xef\xbb\xbf" + "Zoë p1 e1\r\n".encode("utf-8"),
                 LIST_SAVED_AS_UTF8),
        unusable("list_utf8_emoji", "Zoë😀 p1 e1\r\nn1 p1 e1\r\n".encode("utf-8"),
                 LIST_SAVED_AS_UTF8),
        # A list whose first read fails (an I/O error), and a script after a registered
        # one whose reading fails: the process's own memory at address 0.
        Case("list_read_fails", checked(LIST_INCOMPLETE), args=["a.txt"],
             links={"list.txt": "/proc/self/mem"}, files=SCRIPTS),
        Case("script_read_fails",
             checked(b"a.txt", report(2, sj("キャラ 謎")), b"mem.txt", FILE_INCOMPLETE,
                     b"b.txt"),
             args=["a.txt", "mem.txt", "b.txt"], list_txt=sj(LIST_TEXT),
             links={"mem.txt": "/proc/self/mem"}, files=SCRIPTS),
    ]


def argument_cases(platform, sep):
    """How arguments are named, tested and opened where `sep` separates path parts:
    headings are cut at its last occurrence, and a missing file is shown as given. On
    POSIX ('/') a backslash is part of a name; on Windows it is the separator."""
    def path(*parts):
        return sep.join(parts)
    if sep == "/":
        # A backslash is part of a name, and CH1.TXT and ch1.Txt are two files.
        backslash_heading = b"back\\slash.txt"
        own_files = {"back\\slash.txt": b"", "ch1.Txt": lf("キャラ 謎")}
    else:
        # The backslash separates, and names ignore case: CH1.TXT is ch1.Txt as well.
        backslash_heading = b"slash.txt"
        own_files = {"back/slash.txt": b""}
    arguments = Case(
        "arguments",
        checked(b"a.txt",
                b"memo.doc", NOT_TEXT,
                b"missing.txt", missing(b"missing.txt"),
                b"b.txt", report(1, sj("キャラ 蓮 制服 普通")),
                b"b.txt", report(1, sj("キャラ 蓮 制服 普通")),
                b"CH1.TXT", NOT_TEXT,
                b"ch1.Txt", NOT_TEXT,
                b"notes.txtx", report(2, sj("キャラ 謎")),
                b"c.txt.bak",
                b"readme", NOT_TEXT,
                b"*.txt", missing(b"*.txt"),  # a.txt, ab.txt ... are there: no expansion
                b"a?.txt", missing(b"a?.txt"),
                b"", NOT_TEXT,
                b"", NOT_TEXT,
                b"dir.txt", missing(b"dir.txt"),
                b"a.txt",
                b"my script.txt", report(1, sj("キャラ 謎")),
                backslash_heading,
                sj("表.txt"), report(1, sj("キャラ 表")),
                b"missing.txt", missing(path("sub", "missing.txt").encode())),
        args=["a.txt", "memo.doc", "missing.txt", path("sub", "b.txt"),
              path("@WORK@", "sub", "b.txt"), "CH1.TXT", "ch1.Txt", "notes.txtx", "c.txt.bak",
              path("old.txt", "readme"), "*.txt", "a?.txt", "", path("sub", ""), "dir.txt",
              "a.txt", "my script.txt", "back\\slash.txt", "表.txt", path("sub", "missing.txt")],
        list_txt=LIST,
        files={"a.txt": lf("キャラ 美咲 制服 笑顔"), "ab.txt": lf("キャラ 謎"),
               "sub/b.txt": lf("キャラ 蓮 制服 普通"), "CH1.TXT": lf("キャラ 謎"),
               "memo.doc": lf("キャラ 謎"), "notes.txtx": lf("", "キャラ 謎"), "c.txt.bak": b"",
               "old.txt/readme": lf("キャラ"), "dir.txt": None, "my script.txt": lf("キャラ 謎"),
               "表.txt": lf("キャラ 表"), **own_files},
        platforms=(platform,))
    missing_file = Case(
        "missing_file_shows_the_whole_path",
        checked(b"gone.txt", missing(path("@WORK@", "gone.txt").encode())),
        args=[path("@WORK@", "gone.txt")], list_txt=LIST, platforms=(platform,))
    return [arguments, missing_file]


CASES = [
    # The three outcomes.
    Case("no_list_no_args", lines(LIST_MISSING) + closing()),
    Case("no_list_never_looks_at_args", lines(LIST_MISSING) + closing(),
         args=["a.txt", "memo.doc"], files={"a.txt": lf("キャラ 謎")}),
    Case("list_is_directory", lines(LIST_MISSING) + closing(), args=["a.txt"],
         list_is_dir=True, files={"a.txt": lf("キャラ 謎")}),
    Case("list_in_working_directory_is_not_used", lines(LIST_MISSING) + closing(),
         args=["a.txt"], files={"a.txt": lf("キャラ 謎"), "list.txt": LIST}),
    Case("no_files", lines(NO_FILES) + closing(), list_txt=LIST),
    Case("only_the_list_next_to_the_tool_counts",
         checked(b"a.txt", report(1, sj("キャラ 美咲 制服 笑顔"))),
         args=["a.txt"], list_txt=b"",
         files={"a.txt": lf("キャラ 美咲 制服 笑顔"), "list.txt": LIST}),

    # Which lines are reported.
    Case("scan_rules",
         checked(b"a.txt",
                 report(3, sj("キャラ 美咲 笑顔 制服")),
                 report(6, sj("キャラ 蓮 私服 泣き")),
                 report(9, sj("キャラ 制服 美咲 笑顔")),
                 report(10, sj("キャラ 美咲 私服 笑顔"))),
         args=["a.txt"], list_txt=LIST,
         files={"a.txt": crlf("＃第一章　放課後",
                              "キャラ 美咲 制服 笑顔",
                              "キャラ 美咲 笑顔 制服",     # tokens out of order
                              "キャラ消去 美咲",           # erase lines are never checked
                              "　キャラ　蓮　私服　普通",  # full-width spaces are just bytes
                              "キャラ 蓮 私服 泣き",
                              "「キャラ消去」のあとキャラ 謎",
                              "",
                              "キャラ 制服 美咲 笑顔")    # str2 str1 str3
                  + sj("キャラ 美咲 私服 笑顔")}),        # last line without LF
    Case("empty_and_quiet_files", checked(b"empty.txt", b"blank.txt", b"talk.txt"),
         args=["empty.txt", "blank.txt", "talk.txt"], list_txt=LIST,
         files={"empty.txt": b"", "blank.txt": b"\r\n\n\r\n",
                "talk.txt": crlf("美咲「おかえり」", "蓮「ただいま」")}),
    Case("empty_list_reports_every_display_line",
         checked(b"a.txt", report(1, sj("キャラ 美咲 制服 笑顔")), report(3, sj("キャラ 蓮"))),
         args=["a.txt"], list_txt=b" \r\n\t\n",
         files={"a.txt": lf("キャラ 美咲 制服 笑顔", "キャラ消去 美咲", "キャラ 蓮")}),
    Case("carriage_returns_are_dropped",
         checked(b"a.txt", report(1, sj("キャラ 謎")), report(2, sj("キャラ 謎2")),
                 report(3, sj("ok キャラ 謎3"))),
         args=["a.txt"], list_txt=LIST,
         # A lone CR joins its neighbours: the third line holds キャラ only then.
         files={"a.txt": sj("キャラ 謎\r\r\nキャラ 謎2\r\nok キャ\rラ 謎3\r")}),
    Case("ctrl_z_ends_the_file",
         checked(b"a.txt", report(1, sj("キャラ A")), report(2, sj("キャラ B"))),
         args=["a.txt"], list_txt=b"",
         files={"a.txt": sj("キャラ A\nキャラ B\x1aキャラ C\nキャラ D\n")}),
    Case("zero_byte_ends_the_line_text",
         checked(b"a.txt", report(1, sj("キャラ 謎")), report(4, sj("キャラ 美咲"))),
         args=["a.txt"], list_txt=LIST,
         files={"a.txt": sj("キャラ 謎\0キャラ消去\n前\0キャラ 謎\n\0\0\nキャラ 美咲\0 制服 笑顔")}),
    Case("bytes_not_characters",
         # ャLャラ holds the marker's bytes from its second byte on, and tokens are found
         # inside the marker and across character boundaries.
         checked(b"a.txt", report(2, sj("ャLャラ")), report(5, sj("キャラ 美咲"))),
         args=["a.txt"], list_txt=sj("キ ャ だ\n美咲 制服 笑顔\n"),
         files={"a.txt": lf("キャラ だれ", "ャLャラ", "ャLャラだ", "キャ ラ", "キャラ 美咲")}),
    Case("overlapping_tokens",
         checked(b"a.txt", report(2, sj("キャラ AA B")), report(3, sj("キャラ B AA AA"))),
         args=["a.txt"], list_txt=b"AA AA B\n",
         files={"a.txt": lf("キャラ AAA B", "キャラ AA B", "キャラ B AA AA")}),
    Case("five_digit_line_number", checked(b"a.txt", report(12345, sj("キャラ 謎"))),
         args=["a.txt"], list_txt=LIST, files={"a.txt": b"x\r\n" * 12344 + lf("キャラ 謎")}),
    Case("long_lines_are_checked_whole",
         checked(b"a.txt",
                 report(1, DISPLAY + b"a" * 4994),
                 report(2, DISPLAY + b"b" * 1017),
                 report(3, DISPLAY + b"c" * 1018),
                 report(4, sj("キャラ 謎")),
                 report(6, DISPLAY + b"d" * 99994)),
         args=["a.txt"], list_txt=LIST,
         files={"a.txt": DISPLAY + b"a" * 4994 + b"\n"    # 5000 bytes
                         + DISPLAY + b"b" * 1017 + b"\n"  # 1023 bytes
                         + DISPLAY + b"c" * 1018 + b"\n"  # 1024 bytes
                         + lf("キャラ 謎")
                         + b"e" * 300000 + b"\n"
                         + DISPLAY + b"d" * 99994}),      # 100000 bytes, no LF
    # Registered lines longer than a chunk (line 2 with its tokens on both sides of the
    # first chunk's edge) and one whose first token runs across the second edge, byte
    # 131072, pass: a long line is decided like any other.
    Case("long_registered_lines_pass",
         checked(b"a.txt", report(4, sj("キャラ 謎")), report(6, DISPLAY + b"g" * 70000)),
         args=["a.txt"], list_txt=LIST,
         files={"a.txt": DISPLAY + b"f" * 5000 + sj(" 美咲 制服 笑顔") + b"\n"
                         + sj("キャラ 蓮 ") + b"h" * 70000 + sj(" 私服 普通") + b"\n"
                         + b"p" * (65536 - 5000 - 70000 % 65536 - 101) + b"\n"
                         + lf("キャラ 謎")
                         + DISPLAY + b"i" * 40 + sj(" 美咲 ") + b"j" * 200 + sj(" 制服 笑顔") + b"\n"
                         + DISPLAY + b"g" * 70000 + b"\n"}),
    Case("long_list_matches_its_last_entry",
         checked(b"a.txt", report(2, b"\x83\x4c\x83\x83\x83\x89 n301 p301 e301")),
         args=["a.txt"],
         list_txt=b"".join(b"n%03d p%03d e%03d\r\n" % (i, i, i) for i in range(1, 301)),
         files={"a.txt": b"\x83\x4c\x83\x83\x83\x89 n300 p300 e300\n"
                         b"\x83\x4c\x83\x83\x83\x89 n301 p301 e301\n"}),
    # A list.txt that cannot be read as Shift-JIS, or not to its end.
    *list_unusable_cases(),

    # Scripts saved as UTF-8 or UTF-16.
    *saved_elsewhere_cases(),

    # How arguments are named, tested and opened, on each platform with its separator.
    *argument_cases("posix", "/"),
    *argument_cases("windows", "\\"),

    # Windows alone: the forward slash opens but does not cut, trail bytes, wide names.
    Case("forward_slashes_do_not_separate",
         checked(b"sub/b.txt", report(1, sj("キャラ 蓮 制服 普通")),
                 b"work/sub/b.txt", report(1, sj("キャラ 蓮 制服 普通")),
                 b"old.txt/readme", report(1, sj("キャラ")),  # the whole path is tested
                 b"C:/nowhere/gone.txt", missing(b"C:/nowhere/gone.txt")),
         args=["sub/b.txt", "@WORK@/sub/b.txt", "old.txt/readme", "C:/nowhere/gone.txt"],
         list_txt=LIST,
         files={"sub/b.txt": lf("キャラ 蓮 制服 普通"), "old.txt/readme": lf("キャラ")},
         platforms=("windows",)),
    Case("trail_byte_5c_does_not_separate",
         # 表 is 95 5C, 能 94 5C, ソ 83 5C, 十 8F 5C: that second byte is part of the
         # character, as Windows reads the path, and only a real backslash cuts.
         checked(sj("表.txt"), report(1, sj("キャラ 表")),
                 sj("能書き.txt"), report(1, sj("キャラ 能")),
                 sj("表紙"), NOT_TEXT,
                 sj("予定表.txt"), missing(sj("予定表.txt")),
                 sj("表ルート.txt"), report(1, sj("キャラ ルート")),
                 sj("十.txt"), report(1, sj("キャラ 十")),
                 sj("一覧表"), NOT_TEXT,
                 sj("ソ"), NOT_TEXT,
                 sj("機能"), NOT_TEXT,
                 sj("五十"), NOT_TEXT,
                 sj("一覧表"), NOT_TEXT),
         args=["表.txt", "能書き.txt", "表紙", "予定表.txt", "ソフト表\\表ルート.txt",
               "機能\\十.txt", "一覧表", "ソ", "機能", "五十", "old.txt\\一覧表"],
         list_txt=LIST,
         files={"表.txt": lf("キャラ 表"), "能書き.txt": lf("キャラ 能"), "表紙": lf("キャラ"),
                "ソフト表/表ルート.txt": lf("キャラ ルート"), "機能/十.txt": lf("キャラ 十")},
         platforms=("windows",)),
    Case("program_name_with_trail_byte_5c",
         # チェック表.exe in ソフト表: its list.txt is still the one beside it.
         checked(b"a.txt", report(2, sj("キャラ 謎"))),
         args=["a.txt"], list_txt=LIST,
         files={"a.txt": lf("キャラ 美咲 制服 笑顔", "キャラ 謎")},
         bin_folder="ソフト表", exe_name="チェック表.exe", platforms=("windows",)),
    Case("program_in_a_folder_the_code_page_lacks",
         # A folder named in Hangul (도구): code page 932 holds none of it.
         checked(b"a.txt", report(2, sj("キャラ 謎"))),
         args=["a.txt"], list_txt=LIST,
         files={"a.txt": lf("キャラ 美咲 制服 笑顔", "キャラ 謎")},
         bin_folder="도구", platforms=("windows",)),
    Case("names_the_code_page_lacks",
         # ♡ and Hangul open by their wide names and are shown with '?' for each.
         checked(Wide("おまけ♡.txt").shown(), report(1, sj("キャラ おまけ")),
                 b"??.txt", report(1, sj("キャラ 謎")),
                 b"??.txt", missing(b"??\\??.txt")),
         args=[Wide("おまけ♡.txt"), Wide("한글.txt"), Wide("메모\\없음.txt")], list_txt=LIST,
         files={Wide("おまけ♡.txt"): lf("キャラ おまけ"), Wide("한글.txt"): lf("キャラ 謎"),
                Wide("메모"): None},
         platforms=("windows",)),
    Case("program_in_a_drive_root",
         # Started as X:\standcheck.exe: list.txt is X:\list.txt.
         checked(b"a.txt", report(2, sj("キャラ 謎"))),
         args=["a.txt"], list_txt=LIST,
         files={"a.txt": lf("キャラ 美咲 制服 笑顔", "キャラ 謎")},
         drive_root=True, platforms=("windows",)),
    Case("relative_paths_from_another_working_directory",
         # The working directory's own list.txt, empty, would report line 1 as well.
         checked(b"a.txt", report(2, sj("キャラ 謎")),
                 b"b.txt", report(1, sj("キャラ 蓮")),
                 b"a.txt", report(2, sj("キャラ 謎")),
                 b"a.txt", report(2, sj("キャラ 謎"))),
         args=["a.txt", "sub\\b.txt", "..\\work\\a.txt", ".\\a.txt"], list_txt=LIST,
         files={"a.txt": lf("キャラ 美咲 制服 笑顔", "キャラ 謎"),
                "sub/b.txt": lf("キャラ 蓮", "キャラ 美咲 制服 笑顔"), "list.txt": b""},
         platforms=("windows",)),
    Case("quoted_arguments",
         # Each argument crosses a Windows command line: quoted where it holds spaces or
         # tabs, its quotes escaped, and split again by the C runtime.
         checked(b"my script.txt", report(1, sj("キャラ 謎")),
                 b" two  spaces .txt", report(1, sj("キャラ 謎")),
                 b"tab\there.txt", missing(b"tab\there.txt"),
                 b'say "hi".txt', missing(b'say "hi".txt'),
                 b"", NOT_TEXT,
                 b"b.txt", report(1, sj("キャラ 謎")),
                 sj("x 表"), NOT_TEXT,  # 表 before the closing quote: its 5C escapes nothing
                 b"b.txt", report(1, sj("キャラ 謎"))),
         args=["my script.txt", " two  spaces .txt", "tab\there.txt", 'say "hi".txt',
               "a dir\\", "a dir\\b.txt", "x 表", "a dir\\b.txt"],
         list_txt=LIST,
         files={"my script.txt": lf("キャラ 謎"), " two  spaces .txt": lf("キャラ 謎"),
                "a dir/b.txt": lf("キャラ 謎")},
         platforms=("windows",)),
    Case("script_held_open_for_writing",
         checked(b"a.txt", report(2, sj("キャラ 謎"))),
         args=["a.txt"], list_txt=LIST, files={"a.txt": lf("キャラ 美咲 制服 笑顔", "キャラ 謎")},
         held_open=("a.txt",), platforms=("windows",)),

    # A program path longer than 255 bytes still leads to the list.txt next to it; on
    # Windows the list path is then beyond the 260-character limit of the plain calls.
    Case("long_program_path", lines(NO_FILES) + closing(), list_txt=LIST, program_length=300),
    # A script path beyond that limit, given whole and relative to the working directory.
    Case("long_script_path",
         checked(b"a.txt", report(1, sj("キャラ 謎")),
                 b"a.txt", report(1, sj("キャラ 謎")),
                 b"gone.txt", missing(b"@WORK@\\" + DEEP.encode() + b"\\gone.txt")),
         args=["@WORK@\\" + DEEP + "\\a.txt", DEEP + "\\a.txt", "@WORK@\\" + DEEP + "\\gone.txt"],
         list_txt=LIST, files={DEEP.replace("\\", "/") + "/a.txt": lf("キャラ 謎")},
         platforms=("windows",)),

    # The bundled example, as the README shows it.
    Case("example",
         checked(b"ch1.txt",
                 report(9, sj("＠キャラ 美咲 制服 泣き")),
                 report(15, sj("＠キャラ 蓮 制服 普通")),
                 b"ch2.txt",
                 report(4, sj("＠キャラ 美咲 私服 笑顔")),
                 b"notes.md", NOT_TEXT),
         args=["ch1.txt", "ch2.txt", "notes.md"],
         list_txt=example_file("list.txt"),
         files={"ch1.txt": example_file("ch1.txt"), "ch2.txt": example_file("ch2.txt"),
                "notes.md": b""}),
    Case("package_sample", SAMPLE_OUTPUT, args=["sample.txt"], list_txt=example_file("list.txt"),
         files={"sample.txt": example_file("sample.txt", DIST)}),
]
