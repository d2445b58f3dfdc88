"""The golden table of standcheck-strict, the check by whole words: each case is the
folder contents, the arguments and the exact bytes the program must write. Only the rule
and the start message are its own; a few cases show that the rest of the run is the
tool's."""

from golden_cases import CHAPTER, UTF8, Case
from harness import (CRLF, LIST_MISSING, NO_FILES, SAVED_AS_UTF8, closing, lines, missing,
                     report, sj)

# 立ち絵チェックを開始します（単語単位）
START_BY_WORDS = bytes.fromhex(
    "97 A7 82 BF 8A 47 83 60 83 46 83 62 83 4E 82 F0 8A 4A 8E 6E 82 B5 82 DC 82 B7 81 69 92 50"
    " 8C EA 92 50 88 CA 81 6A")

LIST = sj("美咲 制服 笑顔\r\n美咲 制服 笑顔2\r\n美咲 私服 普通\r\n蓮 制服 普通\r\nmiku p01 f02\r\n")


def checked_by_words(*parts):
    """The whole output of a run by words whose headings and reports are `parts`."""
    return START_BY_WORDS + CRLF + CRLF + lines(*parts) + closing()


def lf(*texts):
    return b"".join((t if isinstance(t, bytes) else sj(t)) + b"\n" for t in texts)


# Each of these passes the tool's rule, which finds tokens inside longer words; by whole
# words every one is reported.
TYPOS = ["＠キャラ 美咲 制服 笑顔3",
         "＠キャラ 美咲 制服 笑顔２",
         "＠キャラ miku p01 f022",
         "＠キャラ 美咲 私服服 普通",
         "＠キャラ 美咲 制服 笑顔顔",
         "＠キャラ 美咲 冬制服 笑顔",
         "＠キャラ 美咲制服 笑顔",
         "＠キャラ 蓮 制服 泣き 速度=普通",
         # A second command written straight after the first, and wrong.
         "＠キャラ 美咲 制服 笑顔＠キャラ 蓮 制服 泣き"]

STRICT_CASES = [
    Case("by_words_registered_lines",
         checked_by_words(b"a.txt"),
         args=["a.txt"], list_txt=LIST,
         files={"a.txt": lf("＠キャラ 美咲 制服 笑顔",
                            "＠キャラ\t美咲\t制服\t笑顔2",
                            "＠キャラ　美咲　私服　普通",  # full-width spaces
                            "＠キャラ\v美咲\f私服 普通\r",  # vertical tab, form feed, CR LF
                            "  ＠キャラ  蓮   制服 　普通  ",
                            # Other words between and around the tokens.
                            "＠キャラ 美咲 位置=左 制服 x 笑顔 速度=1",
                            "；＠キャラ 美咲 制服 笑顔 ←コメント")}),
    Case("by_words_typos_inside_words",
         checked_by_words(b"typos.txt", *(report(i + 1, sj(t)) for i, t in enumerate(TYPOS))),
         args=["typos.txt"], list_txt=LIST, files={"typos.txt": lf(*TYPOS)}),
    Case("by_words_order_and_shift_jis_characters",
         checked_by_words(b"a.txt",
                          report(1, sj("＠キャラ 制服 美咲 笑顔")),
                          # ＝ is 81 81: with @ (40) after it, its trail byte and the @ are
                          # no full-width space, and ＝@笑顔 is one word.
                          report(2, sj("＠キャラ 美咲 制服 ＝@笑顔")),
                          report(5, sj("＠キャラ 美咲 制服"))),
         args=["a.txt"], list_txt=LIST,
         files={"a.txt": lf("＠キャラ 制服 美咲 笑顔",
                            "＠キャラ 美咲 制服 ＝@笑顔",
                            # ＝ then a real full-width space: the words are cut there.
                            "＠キャラ＝　美咲 制服 笑顔",
                            # The text ends at the zero byte: what follows is not a word.
                            sj("＠キャラ 美咲 制服 笑顔") + b"\0 tail",
                            sj("＠キャラ 美咲 制服") + b"\0 " + sj("笑顔"))}),
    Case("by_words_erase_lines_and_dialogue",
         checked_by_words(b"a.txt", report(2, sj("美咲「キャラメル、食べる？」")),
                          report(4, sj("＠キャラ全消去"))),
         args=["a.txt"], list_txt=LIST,
         files={"a.txt": lf("＠キャラ消去 美咲", "美咲「キャラメル、食べる？」", "＠背景 教室",
                            "＠キャラ全消去", "＠キャラ消去 蓮 ＠キャラ 謎")}),
    # The run is the tool's: its messages, headings and the notes under them.
    Case("by_words_list_missing", lines(LIST_MISSING) + closing(), args=["a.txt"],
         files={"a.txt": lf("＠キャラ 謎")}),
    Case("by_words_no_files", lines(NO_FILES) + closing(), list_txt=LIST),
    Case("by_words_shared_run",
         checked_by_words(b"utf8.txt", SAVED_AS_UTF8,
                          b"gone.txt", missing(b"gone.txt"),
                          b"ch.txt", report(2, sj("＠キャラ 美咲 制服 泣き")),
                          report(4, sj("＠キャラ 蓮 制服 普通")),
                          report(6, sj("＠キャラ 美咲 私服 笑顔")),
                          report(7, sj("＠キャラ 蓮 私服 怒り"))),
         args=["utf8.txt", "gone.txt", "ch.txt"],
         list_txt=sj("美咲 制服 笑顔\r\n"),
         files={"utf8.txt": CHAPTER.encode("utf-8") + UTF8, "ch.txt": sj(CHAPTER)}),
]
