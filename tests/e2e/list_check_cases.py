"""The golden table of listcheck, the list check: each case is the folder contents, the
files dropped on it and the exact bytes the program must write. Each finding is shown
by a small list that has it."""

from golden_cases import EXAMPLES, Case, example_file
from harness import (CRLF, LIST_INCOMPLETE, LIST_MISSING, LIST_SAVED_AS_UTF8,
                     LIST_SAVED_AS_UTF16, NOT_TEXT, PROMPT, missing, report, sj)

START = sj("立ち絵リストのチェックを開始します")
LIST_MISSING_HINT = sj("list.txtをこのプログラムと同じフォルダに置いてください")
LIST_INCOMPLETE_HINT = sj("プログラムとlist.txtをローカルのフォルダにコピーして、もう一度実行してください")
ODD_LINES = sj("3語でない行があります。1行に「キャラ ポーズ 表情」の3語を書いてください")
LEFTOVER = sj("リストの最後の語が3語そろわず、登録になりません。足りない語を書き足すか、消してください")
EMPTY = sj("立ち絵リストに登録がひとつもありません。1行に「キャラ ポーズ 表情」の3語を書いてください")
DUPLICATES = sj("同じ登録が2回以上あります。後の行を消してください")
SEPARATORS = sj("区切りにならない文字を含む語があります。語と語の間は半角スペースかタブで区切ってください")
COMMA = sj("    カンマや読点（, 、 ，）は区切りにならず、語の一部になります")
FULL_WIDTH_SPACE = sj("    全角スペースは区切りにならず、語の一部になります")
LONE_CR = sj("    改行がCRだけのため、次の行とつながって読まれます。改行をCR LFにして保存し直してください")
CONTAINED = sj("ほかの語を含む語があります（このままでも使えます）。"
               "打ち間違いを見逃したくないときは、語の名前を変えてください")
SCRIPTS_UNREAD = sj("読み込めなかったスクリプトがあります。使われていない登録は、読み込めたスクリプトだけで調べています")
UNUSED = sj("スクリプトのどの立ち絵の行にも使われていない登録があります。いらなければ消してください")
NOTHING_FOUND = sj("問題は見つかりませんでした")


def shifted(*tokens):
    return sj("    この行から登録がずれて読まれます（最初のずれた登録：" + " ".join(tokens) + "）")


def not_registered(*tokens):
    return sj("    登録にならない語：" + " ".join(tokens))


def same_as(line):
    return b"    " + str(line).encode() + sj("行目と同じ登録です")


def holds(token, inner, near_miss):
    return sj(f"    「{token}」は「{inner}」を含むため、「{near_miss}」のような打ち間違いも「{inner}」の登録で通ります")


def counts(entries, characters, poses, expressions):
    return sj(f"登録 {entries}件、キャラ {characters}人、ポーズ {poses}種類、表情 {expressions}種類")


def line(number, text):
    return report(number, sj(text))


def said(*lines):
    """The whole output of a run whose lines after the start are `lines` (bytes each)."""
    return b"".join(part + CRLF for part in (START, b"") + lines) + CRLF + CRLF + PROMPT + CRLF


def found(*groups, totals):
    """A run with findings: each group its lines, an empty line after each."""
    body = []
    for group in groups:
        body += list(group) + [b""]
    return said(*body, totals)


def crlf(*texts):
    return b"".join(sj(t) + b"\r\n" for t in texts)


CLEAN = crlf("美咲 制服 笑顔", "美咲 制服 普通", "蓮   私服 普通")


def case(name, expected, list_txt, **kwargs):
    return Case(name, expected, list_txt=list_txt, **kwargs)


LIST_CHECK_CASES = [
    case("clean", said(NOTHING_FOUND, b"", counts(3, 2, 2, 2)), CLEAN),
    Case("no_list", said(LIST_MISSING, LIST_MISSING_HINT)),
    # The tool's own test and message; nothing else is looked at.
    case("saved_as_utf8", said(LIST_SAVED_AS_UTF8),
         "美咲 制服 笑顔\r\n蓮 私服\r\n".encode("utf-8")),
    case("saved_as_utf16", said(LIST_SAVED_AS_UTF16),
         b"\xff\xfe" + "美咲 制服 笑顔\r\n".encode("utf-16-le")),
    Case("read_fails", said(LIST_INCOMPLETE, LIST_INCOMPLETE_HINT),
         links={"list.txt": "/proc/self/mem"}),
    # A line of two words in the middle: every later entry is read one token off, and
    # the last two tokens are left over.
    case("odd_lines_and_shift",
         found([ODD_LINES, line(2, "蓮 私服"), shifted("蓮", "私服", "美咲")],
               [LEFTOVER, line(5, "千尋 制服 普通"), not_registered("制服", "普通")],
               totals=counts(3, 3, 3, 3)),
         crlf("美咲 制服 笑顔", "蓮 私服", "美咲 制服 普通", "", "千尋 制服 普通")),
    case("two_words_left_over",
         found([ODD_LINES, line(2, "蓮 私服")], [LEFTOVER, line(2, "蓮 私服"),
                                                   not_registered("蓮", "私服")],
               totals=counts(1, 1, 1, 1)),
         crlf("美咲 制服 笑顔", "蓮 私服")),
    case("empty", found([EMPTY], totals=counts(0, 0, 0, 0)), crlf("", "  ")),
    case("registered_twice",
         found([DUPLICATES, line(4, "美咲 制服 笑顔"), same_as(1)], totals=counts(4, 2, 2, 2)),
         crlf("美咲 制服 笑顔", "美咲 制服 普通", "蓮 私服 普通", "美咲 制服 笑顔")),
    # Commas and full-width spaces are token bytes; a CR-only line end joins two lines
    # into one line and one token (普通千尋).
    case("separators",
         found([ODD_LINES, line(5, "千尋 夏服 普通千尋 私服 眠い")],
               [LEFTOVER, line(5, "千尋 夏服 普通千尋 私服 眠い"), not_registered("私服", "眠い")],
               [SEPARATORS, line(1, "美咲 制服,夏 笑顔"), COMMA, line(2, "美咲 私服 泣き、怒り"), COMMA,
                line(3, "蓮 私服 普通，困り"), COMMA, line(4, "蓮 冬服　赤 笑顔"), FULL_WIDTH_SPACE,
                line(5, "千尋 夏服 普通千尋 私服 眠い"), LONE_CR],
               totals=counts(5, 3, 4, 4)),
         sj("美咲 制服,夏 笑顔\r\n美咲 私服 泣き、怒り\r\n蓮 私服 普通，困り\r\n蓮 冬服　赤 笑顔\r\n"
            "千尋 夏服 普通\r千尋 私服 眠い\r\n")),
    case("holds_another_token",
         found([CONTAINED, line(2, "美咲 制服 笑顔2"), holds("笑顔2", "笑顔", "笑顔3"),
                line(3, "美咲 冬制服 笑顔"), holds("冬制服", "制服", "冬冬制服"),
                line(4, "miku p01 f01"), holds("f01", "f0", "f02")],
               totals=counts(5, 2, 3, 4)),
         crlf("美咲 制服 笑顔", "美咲 制服 笑顔2", "美咲 冬制服 笑顔", "miku p01 f01",
              "miku 制服 f0")),
    # Dropped scripts: the entries that none of their display lines matches, by the
    # tool's rule (笑顔2 matches the line with 笑顔22), and the files not read.
    case("scripts_dropped",
         found([CONTAINED, line(2, "美咲 制服 笑顔2"), holds("笑顔2", "笑顔", "笑顔3")],
               [SCRIPTS_UNREAD, b"  memo.doc", b"  " + NOT_TEXT, b"  gone.txt",
                b"  " + missing(b"gone.txt")],
               [UNUSED, line(3, "美咲 私服 普通"), line(5, "千尋 制服 普通")],
               totals=counts(5, 3, 2, 3)),
         crlf("美咲 制服 笑顔", "美咲 制服 笑顔2", "美咲 私服 普通", "蓮 私服 普通",
              "千尋 制服 普通"),
         args=["ch1.txt", "memo.doc", "gone.txt", "ch2.txt"],
         files={"ch1.txt": crlf("＠キャラ 美咲 制服 笑顔22", "＠キャラ消去 千尋 制服 普通"),
                "memo.doc": crlf("＠キャラ 美咲 私服 普通"),
                "ch2.txt": crlf("＠キャラ 蓮 私服 普通 位置=左", "千尋 制服 普通")}),
    # The sample project: its chapters leave two entries unused.
    case("example_project",
         found([UNUSED, line(3, "美咲 制服 怒り"), line(4, "美咲 私服 普通")],
               totals=counts(8, 3, 2, 3)),
         example_file("list.txt"), args=["ch1.txt", "ch2.txt"],
         files={"ch1.txt": example_file("ch1.txt"), "ch2.txt": example_file("ch2.txt")}),
]
