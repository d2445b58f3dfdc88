"""Worst-case inputs for the check: the lists and scripts that cost an index of tokens
and pairs the most, each written fast and with its expected report lines known without
running any matcher. Used by run.py --worst (time and peak RSS beside the reference)
and by the slow end-to-end tests (bounds on both).

A case writes list.txt and one script; `write` returns the report lines the tool must
print for that script, as (line number, line text) pairs in order.
"""

import os
import random
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass
from typing import Callable, List, Tuple

MIB = 1 << 20
CRLF = b"\r\n"
DISPLAY = bytes.fromhex("834C83838389")  # キャラ
AT = bytes.fromhex("8197")  # ＠
SHOW = AT + DISPLAY + b" "
START = bytes.fromhex("97A782BF8A47836083468362834E82F08A4A8E6E82B582DC82B7")
# 立ち絵チェックを開始します（単語単位）: standcheck-strict's start message.
START_BY_WORDS = START + bytes.fromhex("816992508CEA925088CA816A")
PROMPT = bytes.fromhex("456E746572834C815B82F0899F82B782C68F4997B982B582DC82B7")

Reports = List[Tuple[int, bytes]]


@dataclass
class Case:
    name: str
    about: str
    write: Callable[[str, str], Reports]  # (list path, script path) -> reports
    # Seconds the plain chain built as a 32-bit .exe took under wine on the case (AMD
    # EPYC, wine 8.0, a wineserver kept alive): the floor for the .exe's own bound,
    # where no reference build runs beside it. mingw's 32-bit memchr makes it up to
    # 14 times its native time.
    plain_wine: float = 0.0
    # The program's start message: the tool's, or standcheck-strict's for WORD_CASES.
    start: bytes = START
    # False for an input the tool does not yet meet its bounds on by a margin that a busy
    # machine keeps: timed by run.py --worst, left out of the slow suite until it does.
    slow_test: bool = True


def expected_output(script_name, reports, start=START):
    """The whole output of the tool (or of standcheck-strict, with its `start`) for one
    script argument."""
    parts = [start, CRLF, CRLF, script_name, CRLF]
    for number, text in reports:
        parts += [b"  ", str(number).encode(), b":", text, CRLF]
    parts += [CRLF, CRLF, PROMPT, CRLF]
    return b"".join(parts)


def write_lines(path, lines):
    """Writes (text, faulty) pairs as CR LF lines; returns the report lines of the
    faulty ones."""
    reports = []
    with open(path, "wb") as f:
        for number, (text, faulty) in enumerate(lines, 1):
            f.write(text + CRLF)
            if faulty:
                reports.append((number, text))
    return reports


def put(path, data):
    with open(path, "wb") as f:
        f.write(data)


def letters(rng, count):
    """`count` random bytes from [0-9A-Za-z], quickly."""
    alphabet = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    table = bytes(alphabet[i % len(alphabet)] for i in range(256))
    return rng.randbytes(count).translate(table)


def distinct_letters(rng, count, size, spare=800):
    """`count` distinct random `size`-byte tokens from [0-9A-Za-z], in the order drawn:
    letters for the tokens still missing and `spare` more at a time, cut in `size`
    pieces, the repeats left out."""
    seen = {}
    while len(seen) < count:
        text = letters(rng, size * (count - len(seen)) + spare)
        for at in range(0, len(text), size):
            seen.setdefault(text[at:at + size], None)
            if len(seen) == count:
                break
    return list(seen)


# Each writer below says in its docstring what it attacks.

def long_line(list_path, script_path):
    """List `a a b`; one display line of the marker and 100 MiB of `a`: every byte ends
    an occurrence of `a`, and the line's memory must not grow with them."""
    put(list_path, b"a a b" + CRLF)
    line = SHOW + b"a" * (100 * MIB)
    return write_lines(script_path, [(line, True)])


def plain_match(line, entry):
    """The rule itself: the three tokens at start positions that rise strictly."""
    p = line.find(entry[0])
    q = line.find(entry[1], p + 1) if p >= 0 else -1
    return q >= 0 and line.find(entry[2], q + 1) >= 0


HEX = b"0123456789abcdef"


def hex_entry(k):
    return (b"a%x" % k, b"b%x" % k, b"c%x" % k)


def hex_candidates(line, count):
    """The entries of `count` hex entries whose str1 occurs in `line`: `a` followed by
    k's digits, which must stand right after some `a` of the line."""
    found = set()
    at = line.find(b"a")
    while at >= 0:
        end = at + 1
        while end < len(line) and line[end] in HEX and end - at <= 6:
            end += 1
            digits = line[at + 1:end]
            k = int(digits, 16)
            if k < count and b"%x" % k == digits:
                found.add(k)
        at = line.find(b"a", at + 1)
    return sorted(found)


def many_entries(list_path, script_path):
    """1,000,000 entries of distinct tokens `a%x b%x c%x` (21 MB); 20 lines, half of
    them in the wrong order. Tokens are prefixes of one another and hex digits hold
    `a`, `b` and `c`, so a line meets tokens of many entries; its expected verdict is
    worked out by trying every entry whose str1 it holds."""
    count = 1000000
    with open(list_path, "wb") as f:
        f.write(b"".join(b"a%x b%x c%x\r\n" % (i, i, i) for i in range(count)))
    rng = random.Random(3)
    lines = []
    for _ in range(10):
        i = rng.randrange(count)
        for text in (b"a%x b%x c%x" % (i, i, i), b"a%x c%x b%x" % (i, i, i)):
            line = SHOW + text
            matched = any(plain_match(line, hex_entry(k)) for k in hex_candidates(line, count))
            lines.append((line, not matched))
    return write_lines(script_path, lines)


def long_tokens(list_path, script_path):
    """500,000 entries of distinct 50-200-byte tokens (about 190 MB of list); 20 lines,
    half of them holding an entry's tokens in the wrong order."""
    rng = random.Random(5)
    count = 3 * 500000
    lengths = [rng.randrange(50, 201) for _ in range(count)]
    text = letters(rng, sum(lengths))
    tokens, at = [], 0
    for n in lengths:
        tokens.append(text[at:at + n])
        at += n
    with open(list_path, "wb") as f:
        for i in range(0, count, 3):
            f.write(b" ".join(tokens[i:i + 3]) + CRLF)
    lines = []
    for _ in range(10):
        i = 3 * rng.randrange(500000)
        t1, t2, t3 = tokens[i:i + 3]
        lines.append((SHOW + t1 + b" " + t2 + b" " + t3, False))
        lines.append((SHOW + t1 + b" " + t3 + b" " + t2, True))
    return write_lines(script_path, lines)


def huge_token(list_path, script_path):
    """One list token of 10 MiB, found in one line of its own length and missing from
    many short ones. The other tokens hold brackets, which the big one lacks."""
    big = letters(random.Random(7), 10 * MIB)
    put(list_path, big + b" [b] [c]" + CRLF + b"[x] [y] [z]" + CRLF)
    lines = [(SHOW + b"[x] [y] [z]", False), (SHOW + big + b" [b] [c]", False),
             (SHOW + big + b" [c] [b]", True)]
    lines += [(SHOW + b"[b] [c] %d" % i, True) for i in range(10000)]
    return write_lines(script_path, lines)


def first_token(i):
    """The i-th distinct 7-byte token: a printable first byte other than b and c (so
    that a plain search meets a token's first byte only now and then), six digits."""
    firsts = bytes(x for x in range(0x21, 0x7F) if x not in b"bc")
    return firsts[i % len(firsts):][:1] + b"%06d" % (i // len(firsts))


def first_tokens(k):
    """K entries (t_i, b, c) and one line that holds every t_i and no b or c: every
    entry is a candidate, and each must fail at once. Time must grow linearly with K."""
    def write(list_path, script_path):
        tokens = [first_token(i) for i in range(k)]
        with open(list_path, "wb") as f:
            f.write(b"".join(t + b" b c\r\n" for t in tokens))
        return write_lines(script_path, [(SHOW + b" ".join(tokens), True)])
    return write


def first_tokens_after(k):
    """K entries (t_i, b, c) and one line `c b` followed by every t_i: every entry is a
    candidate whose b occurs only before it. Time must grow about linearly with K."""
    def write(list_path, script_path):
        tokens = [first_token(i) for i in range(k)]
        with open(list_path, "wb") as f:
            f.write(b"".join(t + b" b c\r\n" for t in tokens))
        return write_lines(script_path, [(SHOW + b"c b " + b" ".join(tokens), True)])
    return write


def nested_runs(list_path, script_path):
    """Tokens a, aa, ..., a^200 as entries (a^i, a^i, b) against 16 lines of 512 KiB of
    `a`: at every byte 200 tokens end, nested in each other and overlapping
    themselves."""
    with open(list_path, "wb") as f:
        for i in range(1, 201):
            f.write(b"a" * i + b" " + b"a" * i + b" b" + CRLF)
    line = SHOW + b"a" * (512 * 1024)
    return write_lines(script_path, [(line, True)] * 16)


def suffix_chain(list_path, script_path):
    """The 200 suffixes of one 200-byte word as entries (s, s, #), against lines that
    repeat the word: at each of its ends all 200 tokens end at once."""
    word = letters(random.Random(11), 200)
    with open(list_path, "wb") as f:
        for i in range(200):
            f.write(word[i:] + b" " + word[i:] + b" #" + CRLF)
    line = SHOW + word * 80000  # 16 MB
    return write_lines(script_path, [(line, True)] * 2 + [(line + b" #", False)])


def dense_lines(list_path, script_path):
    """Lines holding thousands of tokens. 3,000 entries (u, v, w) and lines holding all
    9,000 tokens in the order w, v, u (so no entry matches); then 70 x 70 entries
    (x_i, y_j, z) and lines holding every x and y but no z: all 4,900 are candidates."""
    with open(list_path, "wb") as f:
        f.write(b"".join(b"u%04d v%04d w%04d\r\n" % (i, i, i) for i in range(3000)))
        f.write(b"".join(b"x%02d y%02d z\r\n" % (i, j) for i in range(70) for j in range(70)))
    reversed_line = SHOW + b" ".join(
        [b"w%04d" % i for i in range(3000)] + [b"v%04d" % i for i in range(3000)] +
        [b"u%04d" % i for i in range(3000)])
    pairs_line = SHOW + b" ".join([b"x%02d" % i for i in range(70)] +
                                  [b"y%02d" % j for j in range(70)])
    lines = [(reversed_line, True)] * 20 + [(pairs_line, True)] * 200
    lines.append((pairs_line + b" z", False))
    return write_lines(script_path, lines)


def repeated_token(list_path, script_path):
    """One token 10 million times in a 20 MB line; entries (ab, ab, c) and (ab, c, ab)."""
    put(list_path, b"ab ab c" + CRLF + b"ab c ab" + CRLF)
    line = SHOW + b"ab" * (10 * 1000 * 1000)
    return write_lines(script_path, [(line, True), (SHOW + b"c" + line[len(SHOW):], True),
                                     (line + b"c", False)])


def shared_prefix(list_path, script_path):
    """100 tokens of 64 KiB that differ only in their last 8 bytes, as entries
    (t_i, t_i+1, t_i+2), against 400 lines that hold three of them, half in the wrong
    order: every occurrence of the prefix begins 100 tokens."""
    prefix = letters(random.Random(13), 64 * 1024)
    tokens = [prefix + b"%08x" % i for i in range(102)]
    with open(list_path, "wb") as f:
        for i in range(100):
            f.write(tokens[i] + b" " + tokens[i + 1] + b" " + tokens[i + 2] + CRLF)
    rng = random.Random(17)
    lines = []
    for _ in range(200):
        i = rng.randrange(100)
        a, b, c = tokens[i:i + 3]
        lines.append((SHOW + a + b" " + b + b" " + c, False))
        lines.append((SHOW + a + b" " + c + b" " + b, True))
    return write_lines(script_path, lines)


def late_first(list_path, script_path):
    """2,000 entries (x_i, yy, zz); lines of 50,000 yy, then every x_i, then 50,000 yy,
    and zz at the end of every other one: str2 occurs many times before str1 and after
    it, so finding the first str2 after str1 must not walk the earlier ones."""
    with open(list_path, "wb") as f:
        f.write(b"".join(b"x%04d yy zz\r\n" % i for i in range(2000)))
    run = b"yy " * 50000
    line = SHOW + run + b" ".join(b"x%04d" % i for i in range(2000)) + b" " + run
    return write_lines(script_path, [(line, True), (line + b"zz", False)] * 20)


# The plain chain decides each line of the cases below with the list's first entries;
# the engine must not do more than a few times that work either.

def early_long_firsts(list_path, script_path):
    """4,000 first tokens longer than the automaton's depth, sharing a 64-byte prefix
    that every line holds: all are candidates of every line, and each would need a
    search of it. The list's first entry matches (its str1 comes last among the
    candidates), so the plain chain needs three short searches."""
    rng = random.Random(19)
    prefix = letters(rng, 64)
    with open(list_path, "wb") as f:
        f.write(prefix + b"~ [b] [c]" + CRLF)
        f.write(b"".join(prefix + b"%04d [b] [c]\r\n" % i for i in range(1, 4000)))
    tail = letters(rng, 200)
    lines = [(SHOW + prefix + b"~ [b] [c] " + tail + b"%d" % i, False) for i in range(20000)]
    lines[5] = (SHOW + prefix + b"~ [c] [b]", True)
    return write_lines(script_path, lines)


def early_pairs_filler(list_path, script_path):
    """2,000 pairs (a, q_j) whose second tokens occur before and after `a`, with 10,000
    bytes of `q` (their first byte) between: each next start of a q_j after `a` is a
    search through the filler, every byte of it a false start. No third token follows;
    the list's first entry (A, B, C) matches at the line's end."""
    seconds = [b"q%04d" % j for j in range(2000)]
    with open(list_path, "wb") as f:
        f.write(b"A B C" + CRLF)
        f.write(b"".join(b"a " + s + b" c" + CRLF for s in seconds))
    run = b" ".join(seconds)
    line = SHOW + b"c " + run + b" a " + b"q" * 10000 + b" " + run
    lines = [(line + b" A B C", False)] * 80 + [(line + b" A C B", True)]
    return write_lines(script_path, lines)


def early_long_thirds(list_path, script_path):
    """200,000 third tokens longer than the automaton's depth, sharing a 64-byte
    prefix; short lines hold the prefix and the list's first entry ([a], [b], [c]), so each
    line makes every long token a candidate while the plain chain needs three
    searches."""
    rng = random.Random(23)
    prefix = letters(rng, 64)
    with open(list_path, "wb") as f:
        f.write(b"[a] [b] [c]" + CRLF)
        f.write(b"".join(b"[a] [b] " + prefix + b"%06d\r\n" % i for i in range(200000)))
    # No spaces between the tokens: as words of their own the word shortcut would take
    # them before the finder is asked.
    lines = [(SHOW + b"[a][b][c]" + prefix + b" %d" % i, False) for i in range(10000)]
    lines.append((SHOW + b"[a][c][b]" + prefix, True))
    return write_lines(script_path, lines)


def big_automaton(list_path, script_path):
    """900,000 random 7-letter tokens over 16 letters as 300,000 entries, the first of
    them repeated as entries of short tokens that random text holds, against 50 MB of
    display lines of random text over the same letters: the automaton is far bigger
    than the processor's caches, and every byte walks it deep, while the plain chain
    decides all lines but four with one of the first entries."""
    rng = random.Random(29)
    alphabet = b"ABCDEFGHIJKLMNOP"
    table = bytes(alphabet[i % 16] for i in range(256))
    words = rng.randbytes(7 * 900000).translate(table)
    with open(list_path, "wb") as f:
        f.write(b"A B C" + CRLF + b"C B A" + CRLF)
        for i in range(0, 7 * 900000, 21):
            f.write(words[i:i + 7] + b" " + words[i + 7:i + 14] + b" " + words[i + 14:i + 21]
                    + CRLF)
    lines = []
    text = rng.randbytes(50 * 1000 * 1000).translate(table)
    at = 0
    while at < len(text):
        n = 30 + text[at] % 31
        body = text[at:at + n]
        at += n
        lines.append((SHOW + body, not (plain_match(body, (b"A", b"B", b"C")) or
                                        plain_match(body, (b"C", b"B", b"A")))))
    # A line that neither short entry matches gets one at its end, but for a few: the
    # plain chain tries every entry on those.
    lines = [(text + b"ABC", False) if faulty else (text, False) for text, faulty in lines]
    for k in range(0, len(lines), len(lines) // 4):
        lines[k] = (SHOW + b"A", True)
    return write_lines(script_path, lines)
def early_long_lines(list_path, script_path):
    """5,001 entries of random 6-letter tokens, the first (A, B, C); 200 MB of display
    lines of 20,000 random letters that begin with the first entry: the plain chain
    decides each with three short searches, while a scan of the line walks an automaton
    of 15,000 tokens through every byte."""
    rng = random.Random(31)
    alphabet = b"abcdefghijklmnopqrstuvwxyz"
    table = bytes(alphabet[i % 26] for i in range(256))
    with open(list_path, "wb") as f:
        f.write(b"A B C" + CRLF)
        for _ in range(5000):
            f.write(b" ".join(rng.randbytes(6).translate(table) for _ in range(3)) + CRLF)
    body = rng.randbytes(20000).translate(table)
    lines = [(SHOW + b"A B C " + body[i % 100:], False) for i in range(10000)]
    lines[7] = (SHOW + b"A C B " + body, True)
    return write_lines(script_path, lines)


def early_words(list_path, script_path):
    """(ab, c, d) first, then 5,000 entries (t_i, u_i, v_i); 800,000 lines of seven token
    words that make no entry, then abcd, which the first entry matches: the plain chain
    decides each line with three short searches, the word shortcut would look up every
    word and try every three in a row."""
    with open(list_path, "wb") as f:
        f.write(b"ab c d" + CRLF)
        f.write(b"".join(b"t%d u%d v%d\r\n" % (i, i, i) for i in range(5000)))
    lines = [(SHOW + b"t%d u%d t%d u%d t%d u%d t%d abcd" % ((i % 5000,) * 7), False)
             for i in range(800000)]
    lines[3] = (SHOW + b"t3 u3 t3 u3 t3 u3 t3 abdc", True)
    return write_lines(script_path, lines)


def pair_words(thirds):
    """(w000, w000, c) first, then an entry for every pair of 1,000 tokens w_i, whose third
    is one of the w (`thirds`) or one of 50 others; 400,000 lines of eight random w and
    then w000 w000 c, which the first entry matches. Every two words in a row make a
    pair of a large index, and with `thirds` every third word may end one: the word
    shortcut's bisections miss the caches, while the plain chain decides each line at
    its first entry."""
    def write(list_path, script_path):
        w = [b"w%03d" % i for i in range(1000)]
        with open(list_path, "wb") as f:
            f.write(b"w000 w000 c" + CRLF)
            for i in range(1000):
                f.write(b"".join(
                    w[i] + b" " + w[j] + b" " +
                    (w[(7 * i + 13 * j) % 1000] if thirds else b"c%d" % ((7 * i + j) % 50)) +
                    CRLF for j in range(1000)))
        rng = random.Random(59)
        lines = [(SHOW + b" ".join(rng.choice(w[1:]) for _ in range(8)) + b" w000 w000 c %d" % n,
                  False) for n in range(400000)]
        # No three of w001 and w000 in a row make an entry, and no c follows.
        lines[3] = (SHOW + b"w001 " * 8 + b"w000 w000 d 3", True)
        return write_lines(script_path, lines)
    return write


# Lines where a scan of the line costs more than the plain chain needs, and the lines
# before would tell the engine otherwise: the scan must be charged as it goes, never by
# what earlier lines cost.

SIXTEEN = bytes(b"ABCDEFGHIJKLMNOP"[i % 16] for i in range(256))


def random_tokens(rng, count, size=7):
    """`count` random tokens of `size` letters over A-P."""
    words = rng.randbytes(size * count).translate(SIXTEEN)
    return [words[i:i + size] for i in range(0, size * count, size)]


def write_list(list_path, entries):
    with open(list_path, "wb") as f:
        f.write(b"".join(b" ".join(entry) + CRLF for entry in entries))


def probe_timed(tokens, depth, megabytes, line_size=200):
    """`tokens` random 7-letter tokens over 16 letters as entries after a first entry
    (x, y, z); display lines of random text over the same letters. The line first and
    then every 64th holds only the tokens of the entry `depth` deep, which the plain
    chain reaches after `depth` searches of the line; all others begin with xyz, which
    the first entry decides at once; a few hold zyx and match nothing. With hundreds of
    thousands of tokens the automaton is beyond the processor's caches."""
    def write(list_path, script_path):
        rng = random.Random(37)
        words = random_tokens(rng, tokens)
        entries = [(b"x", b"y", b"z")] + [tuple(words[i:i + 3]) for i in range(0, tokens - 2, 3)]
        write_list(list_path, entries)
        deep = b" ".join(entries[depth])
        count = megabytes * 1000 * 1000 // line_size
        text = rng.randbytes(count * line_size).translate(SIXTEEN)
        lines = []
        for k in range(count):
            body = text[k * line_size:(k + 1) * line_size]
            if k % 64 == 0:
                lines.append((SHOW + body + deep, False))
            elif k % 10007 == 5:
                lines.append((SHOW + b"zyx" + body, True))
            else:
                lines.append((SHOW + b"xyz" + body, False))
        return write_lines(script_path, lines)
    return write


def forty_deep(tokens, megabytes, long_thirds=False, line_size=4000, depth=34):
    """`tokens` random 7-letter tokens over 16 letters as entries; lines of `line_size`
    random letters that end in the tokens of the entry `depth` deep: the plain chain
    searches each line through for the first tokens of the entries before it, a little
    over two steps a byte in all. With long_thirds every third token is a 64-letter
    prefix and six digits, and each line holds the prefix, so that every third token is
    a candidate of every line. A line in 5,000 ends in the entry's tokens reversed and
    matches nothing."""
    def write(list_path, script_path):
        rng = random.Random(41)
        words = random_tokens(rng, tokens)
        prefix = rng.randbytes(64).translate(SIXTEEN)
        entries = [tuple(words[i:i + 3]) for i in range(0, tokens - 2, 3)]
        if long_thirds:
            entries = [(a, b, prefix + b"%06d" % i) for i, (a, b, _) in enumerate(entries)]
        write_list(list_path, entries)
        a, b, c = entries[depth]
        count = megabytes * 1000 * 1000 // line_size
        text = rng.randbytes(count * line_size).translate(SIXTEEN)
        lines = []
        for k in range(count):
            body = text[k * line_size:(k + 1) * line_size]
            if long_thirds:
                body = body[:line_size // 2] + prefix + body[line_size // 2:]
            if k % 5000 == 3:
                lines.append((SHOW + body + b" " + c + b" " + b + b" " + a, True))
            else:
                lines.append((SHOW + body + b" " + a + b" " + b + b" " + c, False))
        return write_lines(script_path, lines)
    return write


# Lines where the plain chain's own searches, or a piece of the engine's work, cost more
# time than the steps they are counted in, while the plain way stays quick.

def absent_first_bytes(list_path, script_path):
    """37 entries whose first tokens begin with bytes no line holds (q-z, A-Z but L, 0,
    1), then ([a], [b], [c]); 110,000 display lines of 3,500 random letters a-p that end
    in it (reversed, matching nothing, in one line of 5,000). The plain way finds each
    absent first byte with memchr, through the whole line 37 times; the plain chain
    looks at every start of the line for each of them."""
    firsts = b"qrstuvwxyzABCDEFGHIJKMNOPQRSTUVWXYZ01"
    entries = [(bytes([x]) + b"x", b"[y]", b"[z]") for x in firsts]
    entries.append((b"[a]", b"[b]", b"[c]"))
    write_list(list_path, entries)
    rng = random.Random(73)
    table = bytes(b"abcdefghijklmnop"[i % 16] for i in range(256))
    pool = rng.randbytes(1 << 20).translate(table)
    lines = []
    for k in range(110000):
        at = (k * 4099) % (len(pool) - 3500)
        body = pool[at:at + 3500]
        if k % 5000 == 3:
            lines.append((SHOW + body + b" [c] [b] [a]", True))
        else:
            lines.append((SHOW + body + b" [a] [b] [c]", False))
    return write_lines(script_path, lines)


def token_lines(rng, pool, count, size):
    """`count` bodies of list tokens from `pool` written back to back, at least `size`
    bytes each."""
    average = sum(len(t) for t in pool[:1000]) / 1000
    bodies = []
    for _ in range(count):
        words = rng.choices(pool, k=int(size / average) + 1)
        body = b"".join(words)
        while len(body) < size:
            body += rng.choice(pool)
        bodies.append(body)
    return bodies


def scattered_automaton(tokens, megabytes, depth=34, line_size=4000):
    """`tokens` distinct random tokens of 10 or 11 letters over 16 letters as entries (at
    120,000 the finder holds just under 16 MiB; at 600,000 far more), against display
    lines of list tokens written back to back that end in the tokens of the entry
    `depth` deep: every byte of the scan walks deep into the automaton, to states
    scattered over all of it, while the plain chain needs `depth` searches of the line.
    A line in 5,000 ends in the entry's tokens reversed; whether it matches is worked
    out over every entry."""
    def write(list_path, script_path):
        rng = random.Random(79)
        seen = {}
        while len(seen) < tokens:
            size = 11 if rng.random() < 0.6 else 10
            seen.setdefault(rng.randbytes(size).translate(SIXTEEN), None)
        words = list(seen)
        entries = [tuple(words[i:i + 3]) for i in range(0, tokens - 2, 3)]
        write_list(list_path, entries)
        # The lines hold no token of the entries up to the deciding one.
        pool = [t for e in entries[depth + 1:] for t in e]
        a, b, c = entries[depth]
        count = megabytes * 1000 * 1000 // line_size
        lines = []
        for k, body in enumerate(token_lines(rng, pool, count, line_size)):
            if k % 5000 == 3:
                text = SHOW + body + b" " + c + b" " + b + b" " + a
                lines.append((text, not any(plain_match(text, e) for e in entries)))
            else:
                lines.append((SHOW + body + b" " + a + b" " + b + b" " + c, False))
        return write_lines(script_path, lines)
    return write


def bisected_pairs(list_path, script_path):
    """96 entries (random 8 letters over 16, [x], [y]), then ([a], [b], [c]),
    then eight first tokens [f0]..[f7] with 4,096 pairs each (second tokens random 8
    letters over 16, third ~t); 4,000 display lines `~t [f0] .. [f7]`, 512 of the second
    tokens back to back (4 KB), then the deciding entry (reversed in one line of 1,000).
    Every first token finds each of the line's 512 seconds by bisection of its 4,096
    pairs, none with a third after it, while the plain chain reaches the deciding entry
    after 96 searches of the line."""
    rng = random.Random(83)
    seconds = list(dict.fromkeys(rng.randbytes(8).translate(SIXTEEN) for _ in range(4200)))[:4096]
    absent = [rng.randbytes(8).translate(SIXTEEN) for _ in range(96)]
    firsts = [b"[f%d]" % k for k in range(8)]
    entries = [(t, b"[x]", b"[y]") for t in absent] + [(b"[a]", b"[b]", b"[c]")]
    entries += [(f, s, b"~t") for f in firsts for s in seconds]
    write_list(list_path, entries)
    head = SHOW + b"~t " + b" ".join(firsts) + b" "
    lines = []
    for k in range(4000):
        body = b"".join(rng.sample(seconds, 512))
        if k % 1000 == 3:
            # No line holds [x], and ~t stands before every pair.
            lines.append((head + body + b" [c] [b] [a]", True))
        else:
            lines.append((head + body + b" [a] [b] [c]", False))
    return write_lines(script_path, lines)


def gathered_in_vain(list_path, script_path):
    """Nine entries for each of the 62 letters and digits, of a first token of that byte
    and three random ones, no line holding their other tokens; one display line of 4 MiB
    of random letters and digits. Most searches for a first token fail (a quarter find
    theirs, and then not the second), and every byte follows every other somewhere: the
    bytes the plain chain gathers after a first byte's failed searches pass over no
    entry."""
    rng = random.Random(97)
    firsts = letters(rng, 62 * 9 * 4)
    alphabet = b"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    entries = []
    for n, byte in enumerate(alphabet):
        for k in range(9):
            at = 4 * (9 * n + k)
            entries.append((bytes([byte]) + firsts[at + 1:at + 4], b"\xff\xfe", b"\xfd"))
    write_list(list_path, entries)
    return write_lines(script_path, [(SHOW + letters(rng, 4 << 20), True)])


def early_lookups(line_count):
    """(#, $, %) first, then 1,000,000 distinct random 8-byte tokens as entries; a display
    line of 4,000 bytes that no token begins in, which the plain chain pays the build
    with; then LINE_COUNT lines of four random token words and #$%, which the first entry
    decides (one in 100,000 ends in #%$ instead). The word shortcut looks up the four
    words in a table of a million tokens, a miss of the caches each, where the plain
    chain needs three searches of a short line."""
    def write(list_path, script_path):
        rng = random.Random(89)
        words = distinct_letters(rng, 1000000, 8)[:999999]
        entries = [(b"#", b"$", b"%")] + [tuple(words[i:i + 3]) for i in range(0, len(words), 3)]
        write_list(list_path, entries)
        field = {t: (i // 3, i % 3) for i, t in enumerate(words)}
        lines = [(SHOW + b"-" * 4000, True)]
        for k in range(line_count):
            picked = rng.choices(words, k=4)
            if k % 100000 == 7:
                # A token is a whole word (8 bytes, no space), so only the words make entries.
                spots = [field[t] for t in picked]
                matched = any(spots[i][0] == spots[j][0] == spots[m][0] and
                              (spots[i][1], spots[j][1], spots[m][1]) == (0, 1, 2)
                              for i in range(4) for j in range(i + 1, 4) for m in range(j + 1, 4))
                lines.append((SHOW + b" ".join(picked) + b" #%$", not matched))
            else:
                lines.append((SHOW + b" ".join(picked) + b" #$%", False))
        return write_lines(script_path, lines)
    return write


def word_phases(line_count, block):
    """(#, $, %) and (h, u, s) first, then 1,000,000 distinct random 8-byte tokens as
    entries; 110 distinct short display lines that no token begins in, which the plain
    chain pays the build with (passing over every entry by its first byte); then
    LINE_COUNT display lines, each followed by a 200-byte line of no marker, in blocks of
    BLOCK that alternate: SHOW h u s and a number (words the caches keep, which the word
    shortcut takes in four lookups), and four random token words and #$%, which the
    first entry decides and whose lookups each miss the caches. A word price timed on the lines learns the cheap words in one
    block and meets the dear ones in the next; the lines between give the engine a
    slack of a word or two."""
    def write(list_path, script_path):
        rng = random.Random(97)
        words = distinct_letters(rng, 1000000, 8)[:999999]  # none is h, u or s
        entries = [(b"#", b"$", b"%"), (b"h", b"u", b"s")] + [
            tuple(words[i:i + 3]) for i in range(0, len(words), 3)]
        write_list(list_path, entries)
        filler = (b"x" * 200, False)
        lines = [(SHOW + format(k, "07b").encode().translate(bytes.maketrans(b"01", b"-.")), True)
                 for k in range(110)]
        for k in range(line_count):
            if k // block % 2 == 0:
                lines.append((SHOW + b"h u s %d" % k, False))
            else:
                lines.append((SHOW + b" ".join(rng.choices(words, k=4)) + b" #$%", False))
            lines.append(filler)
        return write_lines(script_path, lines)
    return write


def two_long_groups(list_path, script_path):
    """400,000 entries (P_g + six digits, [b], [c]), the group g alternating between two
    random 64-letter prefixes: two groups of 200,000 tokens longer than the automaton's
    depth. 80 display lines of 4,000 random letters over the same 16 that hold both
    prefixes, followed by letters, then the entry 2,000 deep (reversed in one line of
    40): both groups are candidates of every line, while the plain chain decides it
    after 2,000 searches."""
    rng = random.Random(97)
    prefixes = [rng.randbytes(64).translate(SIXTEEN) for _ in range(2)]
    count, depth = 400000, 2000
    with open(list_path, "wb") as f:
        for begin in range(0, count, 50000):
            f.write(b"".join(prefixes[i % 2] + b"%06d [b] [c]\r\n" % i
                             for i in range(begin, begin + 50000)))
    deciding = prefixes[depth % 2] + b"%06d" % depth
    lines = []
    for k in range(80):
        body = rng.randbytes(4000).translate(SIXTEEN)
        body = body[:1000] + prefixes[0] + body[1000:2500] + prefixes[1] + body[2500:]
        # No digit is in the body: of the long tokens only the deciding one stands there.
        if k % 40 == 3:
            lines.append((SHOW + body + b" " + deciding + b" [c] [b]", True))
        else:
            lines.append((SHOW + body + b" " + deciding + b" [b] [c]", False))
    return write_lines(script_path, lines)


# Lists that cost the load itself the most: the automaton's build, and the memory held
# per token while the list is read and indexed.

def three_token_lines(rng, tokens, count):
    """`count` lines that hold the tokens of one entry (t_3i, t_3i+1, t_3i+2) apart,
    half in list order and half reversed. Every token is in one entry only and none
    spans a space, so the line in order is the one match."""
    lines = []
    for _ in range(count // 2):
        i = 3 * rng.randrange(len(tokens) // 3)
        a, b, c = tokens[i:i + 3]
        lines.append((SHOW + a + b" " + b + b" " + c, False))
        lines.append((SHOW + c + b" " + b + b" " + a, True))
    return lines


def write_entries(list_path, tokens):
    with open(list_path, "wb") as f:
        for i in range(0, len(tokens) - len(tokens) % 3, 3):
            f.write(b" ".join(tokens[i:i + 3]) + CRLF)


def prefix_load(count):
    """`count` distinct tokens, a 64-byte prefix and 8 hex digits, as entries of three;
    six lines of one entry and a line of the prefix alone. The automaton's deepest
    levels each hold every token: a build that reads each token once per level makes 64
    passes of random reads over the list."""
    def write(list_path, script_path):
        prefix = letters(random.Random(19), 64)
        tokens = [prefix + b"%08x" % i for i in range(count)]
        write_entries(list_path, tokens)
        lines = three_token_lines(random.Random(23), tokens, 6)
        lines.append((SHOW + prefix, True))
        return write_lines(script_path, lines)
    return write


FNV_PRIME = 16777619
FNV_BASIS = 2166136261


def fnv1a(state, data):
    """FNV-1a over 32 bits, going on from `state`."""
    for byte in data:
        state = ((state ^ byte) * FNV_PRIME) & 0xFFFFFFFF
    return state


def fnv_block_pairs(count, seed=19):
    """`count` pairs of distinct 4-letter blocks, found by a birthday search, such that
    from the state the pairs before leave, both blocks of a pair lead to one state: any
    choice of one block from each pair gives a string of one FNV-1a value."""
    rng = random.Random(seed)
    state, pairs = FNV_BASIS, []
    while len(pairs) < count:
        # About 77,000 blocks find a pair of 32-bit states on average.
        text = letters(rng, 4 * 400000)
        seen = {}
        for at in range(0, len(text), 4):
            h = state
            for byte in text[at:at + 4]:
                h = ((h ^ byte) * FNV_PRIME) & 0xFFFFFFFF
            other = seen.setdefault(h, at)
            if text[other:other + 4] != text[at:at + 4]:
                pairs.append((text[other:other + 4], text[at:at + 4]))
                state = h
                break
    return pairs


def flood_tokens(k):
    """2^k distinct tokens of 4k letters that all share one FNV-1a value."""
    tokens = [b""]
    for a, b in fnv_block_pairs(k):
        tokens = [t + a for t in tokens] + [t + b for t in tokens]
    return tokens


def hash_flood(k):
    """2^k list tokens of one FNV-1a value, three to an entry: a table hashed by FNV (and
    anything after it, which cannot part equal values) puts them all in one chain, and
    interning them grows with the square of their number. 20 lines, half of them holding
    an entry's tokens in the wrong order."""
    def write(list_path, script_path):
        tokens = flood_tokens(k)
        entries = [tokens[i:i + 3] for i in range(0, len(tokens) - 2, 3)]
        with open(list_path, "wb") as f:
            f.write(b"".join(b" ".join(e) + CRLF for e in entries))
        rng = random.Random(23)
        lines = []
        for _ in range(10):
            a, b, c = entries[rng.randrange(len(entries))]
            lines.append((SHOW + a + b" " + b + b" " + c, False))
            lines.append((SHOW + a + b" " + c + b" " + b, True))
        return write_lines(script_path, lines)
    return write


def token_memory(count):
    """`count` distinct random 4-byte tokens over [0-9A-Za-z] as entries of three, 5
    bytes of list per token; 20 lines of one entry. What the load holds per token
    beside the list is all its memory."""
    def write(list_path, script_path):
        rng = random.Random(29)
        tokens = distinct_letters(rng, count, 4, spare=4096)
        write_entries(list_path, tokens)
        return write_lines(script_path, three_token_lines(rng, tokens, 20))
    return write


def first_entry_lines(first):
    """10 lines of the entry `first` and 10 lines of no list byte, so that the plain chain
    decides each line at once or by one failed search an entry."""
    lines = []
    for i in range(10):
        lines.append((SHOW + b" ".join(first) + b" %d" % i, False))
        lines.append((SHOW + b"-" * (i + 1), True))
    return lines


def random_list(entries, size, alphabet, seed):
    """`entries` entries of three random `size`-byte tokens over `alphabet`, written in
    pieces; the lines of first_entry_lines. A list of many distinct tokens is then all
    load: the token table, the automaton and the index built for it."""
    def write(list_path, script_path):
        rng = random.Random(seed)
        table = bytes(alphabet[i % len(alphabet)] for i in range(256))
        width = 3 * size
        first = None
        with open(list_path, "wb") as f:
            for begin in range(0, entries, 100000):
                count = min(100000, entries - begin)
                raw = rng.randbytes(width * count).translate(table)
                f.write(b"".join(raw[at:at + size] + b" " + raw[at + size:at + 2 * size] + b" " +
                                 raw[at + 2 * size:at + width] + CRLF
                                 for at in range(0, len(raw), width)))
                first = first or [raw[at:at + size] for at in range(0, width, size)]
        return write_lines(script_path, first_entry_lines(first))
    return write


def spaced_list(entries, shortest, longest, gap, seed):
    """`entries` entries of random lowercase tokens of `shortest` to `longest` bytes, each
    followed by `gap` spaces (a line end after every third): the shapes that make the
    list's reading, not its tables, the work. Tokens longer than the reader's chunk cut
    nearly every chunk; one-byte tokens between long runs of spaces leave most windows
    without a token; short tokens with single spaces give the most tokens a window. The
    lines of first_entry_lines."""
    def write(list_path, script_path):
        rng = random.Random(seed)
        alphabet = b"abcdefghijklmnopqrstuvwxyz"
        table = bytes(alphabet[i % len(alphabet)] for i in range(256))
        first = None
        with open(list_path, "wb") as f:
            for begin in range(0, entries, 100000):
                count = min(100000, entries - begin)
                sizes = [rng.randint(shortest, longest) for _ in range(3 * count)]
                raw = rng.randbytes(sum(sizes)).translate(table)
                tokens, at = [], 0
                for n in sizes:
                    tokens.append(raw[at:at + n])
                    at += n
                space = b" " * gap
                f.write(b"".join(tokens[i] + space + tokens[i + 1] + space + tokens[i + 2] +
                                 space + CRLF for i in range(0, len(tokens), 3)))
                first = first or tokens[:3]
        return write_lines(script_path, first_entry_lines(first))
    return write

def quick_hash_variants(rng, words, flipped, count):
    """`count` groups of 2^(flipped-1) tokens of `words` 8-byte words over 16 letters:
    each group one random token and its variants, where among its last `flipped` words
    the top bit of byte 7 of some words is flipped and, with it, the top bits of bytes 3
    and 7 of the word after (never bytes next to each other, so that no run of high
    bytes reads as UTF-8). A hash that multiplies a state by an odd constant per word
    and folds its high half down cannot tell a group's tokens apart under any seed: the
    flip of the top bit passes the multiplication as itself, and the next word cancels
    it. A group's tokens share their first words."""
    groups = []
    for _ in range(count):
        base = rng.randbytes(8 * words).translate(SIXTEEN)
        group = []
        for mask in range(1 << (flipped - 1)):
            token = bytearray(base)
            for i in range(flipped - 1):
                if mask >> i & 1:
                    word = words - flipped + i
                    for at in (8 * word + 7, 8 * word + 11, 8 * word + 15):
                        token[at] ^= 0x80
            group.append(bytes(token))
        groups.append(group)
    return groups


def hash_variants(list_path, script_path):
    """Four groups of 2,048 216-byte tokens sharing their first 120 bytes that a per-word
    multiply-and-fold hash gives one value whatever its seed (quick_hash_variants): 500
    of each group, among 150,000 random 7-letter tokens, as entries of three; 400,000
    lines of a token of some group that the list lacks as a word, then the tokens of the
    entry 30 deep, which decides them. A table hashed that way holds each group's 500 in
    one run, and every lookup of a word walks it to its end, the slots' tags alike and
    the tokens compared through their shared bytes, where the plain chain needs 30
    searches of the line."""
    rng = random.Random(67)
    groups = quick_hash_variants(rng, 27, 12, 4)
    listed = [token for group in groups for token in group[:500]]
    missing = [token for group in groups for token in group[500:]]
    words = random_tokens(rng, 150000)
    entries = [tuple(words[i:i + 3]) for i in range(0, len(words), 3)]
    entries += [tuple(listed[i:i + 3]) for i in range(0, len(listed) - 2, 3)]
    write_list(list_path, entries)
    a, b, c = entries[30]
    tail = b" " + a + b" " + b + b" " + c
    lines = [(SHOW + rng.choice(missing) + tail, False) for _ in range(400000)]
    text = SHOW + listed[0] + b" " + c + b" " + b + b" " + a
    lines[5] = (text, not any(plain_match(text, entry) for entry in entries))
    return write_lines(script_path, lines)


def automaton_memory(list_path, script_path):
    """36,000 random 64-byte tokens over [0-9A-Za-z] (2.3 MB of list) as entries of
    three; 400 lines of 200 bytes of no list byte, then lines of an entry: the tokens
    share little, so an automaton over their first bytes has a state for nearly every
    byte, and a cap of states fixed whatever the list holds many times the list's own
    memory. The plain chain pays for the finder's build within the first lines."""
    rng = random.Random(71)
    text = letters(rng, 64 * 36000)
    tokens = [text[at:at + 64] for at in range(0, len(text), 64)]
    write_entries(list_path, tokens)
    lines = [(SHOW + b"-" * 200 + b"%d" % n, True) for n in range(400)]
    lines += three_token_lines(rng, tokens, 20)
    return write_lines(script_path, lines)


def repeated_load(list_path, script_path):
    """4,194,304 distinct 7-hex-digit tokens, each in three of 4,194,304 entries (once in
    every field, in scattered orders: 117 MB of list); 40 lines of no list byte. All is
    the load and the plain chain's first lines, which try every entry: an entry whose
    tokens are read through a table of ids at scattered places costs misses of the
    caches that a list holding its tokens in its entries does not."""
    count = 1 << 22
    mask = (1 << 28) - 1
    def token(i):
        return b"%07x" % ((i * 0x9E3779B1) & mask)
    with open(list_path, "wb") as f:
        for begin in range(0, count, 1 << 16):
            f.write(b"".join(
                token(j) + b" " + token((j * 0x2545F491 + 1) % count) + b" " +
                token((j * 0x6C8E9CF5 + 2) % count) + CRLF for j in range(begin, begin + (1 << 16))))
    lines = [(SHOW + b"-" * 100 + b"%d" % n, True) for n in range(40)]
    return write_lines(script_path, lines)


CASES = [
    Case("long_line", "list a a b; one display line of 100 MiB of a", long_line,
         plain_wine=0.95),
    Case("many_entries", "1,000,000 entries a%x b%x c%x", many_entries, plain_wine=0.74),
    Case("long_tokens", "500,000 entries of 50-200-byte tokens", long_tokens, plain_wine=4.45),
    Case("huge_token", "one list token of 10 MiB", huge_token, plain_wine=0.29),
    Case("first_tokens_20k", "20,000 entries (t_i, b, c), one line of every t_i",
         first_tokens(20000)),
    Case("first_tokens_160k", "160,000 entries (t_i, b, c), one line of every t_i",
         first_tokens(160000)),
    Case("first_tokens_after_100k", "100,000 entries (t_i, b, c), one line `c b` then every t_i",
         first_tokens_after(100000)),
    Case("first_tokens_after_160k", "160,000 entries (t_i, b, c), one line `c b` then every t_i",
         first_tokens_after(160000)),
    Case("nested_runs", "a .. a^200 against 8 MiB of a", nested_runs, plain_wine=0.99),
    Case("suffix_chain", "the 200 suffixes of a word against 16 MB lines of it",
         suffix_chain, plain_wine=3.65),
    Case("dense_lines", "lines of 9,000 tokens; 4,900 candidate entries per line",
         dense_lines, plain_wine=4.56),
    Case("repeated_token", "one token 10 million times in a line", repeated_token,
         plain_wine=0.32),
    Case("shared_prefix", "100 tokens of 64 KiB sharing all but 8 bytes, 400 lines",
         shared_prefix, plain_wine=3.05),
    Case("late_first", "str2 50,000 times before and after str1, 40 lines", late_first,
         plain_wine=5.4),
    Case("early_long_firsts", "4,000 long first tokens sharing the line's 64-byte prefix",
         early_long_firsts),
    Case("early_pairs_filler", "2,000 pairs searched through 10,000 bytes of their first byte",
         early_pairs_filler),
    Case("early_long_thirds", "200,000 long third tokens sharing a prefix short lines hold",
         early_long_thirds),
    Case("big_automaton", "900,000 random 7-letter tokens, 50 MB of random lines",
         big_automaton),
    Case("early_long_lines", "200 MB of 20,000-byte lines the first of 5,001 entries matches",
         early_long_lines),
    Case("early_words", "800,000 lines of seven token words the first entry matches",
         early_words),
    Case("pair_words", "400,000 lines of 8 words making pairs of 1,000,000 entries, no third",
         pair_words(False)),
    Case("pair_third_words", "as pair_words, every word some entry's third token too",
         pair_words(True)),
    # The engine may take up to twice the plain chain on these lines, as it scans while
    # the plain chain goes on: their .exe bounds follow the plain chain's own time.
    Case("probe_timed_600k", "600,000 random tokens; every 64th line matched 3,000 entries deep",
         probe_timed(600000, 3000, 50), plain_wine=5.1),
    Case("probe_timed_300k", "300,000 random tokens; every 64th line matched 1,000 entries deep",
         probe_timed(300000, 1000, 20, line_size=1000)),
    Case("forty_deep", "100,000 random tokens; 4,000-byte lines matched 34 entries deep",
         forty_deep(100000, 60), plain_wine=4.6),
    Case("forty_deep_600k", "600,000 random tokens; 4,000-byte lines matched 34 entries deep",
         forty_deep(600000, 30), plain_wine=4.5),
    Case("forty_deep_600k_68", "600,000 random tokens; 4,000-byte lines matched 68 entries deep",
         forty_deep(600000, 30, depth=68), plain_wine=6.1),
    Case("forty_deep_long_thirds", "as forty_deep, every third token long, sharing a prefix",
         forty_deep(100000, 40, long_thirds=True), plain_wine=3.1),
    Case("absent_first_bytes", "37 entries of first bytes no line holds before the deciding "
         "one; 110,000 lines of 3,500 letters", absent_first_bytes),
    Case("gathered_in_vain", "9 entries for each letter and digit that no line matches; one "
         "line of 4 MiB of random letters and digits", gathered_in_vain),
    Case("scattered_automaton", "120,000 random tokens (finder just under 16 MiB); lines of "
         "tokens back to back, 34 entries deep", scattered_automaton(120000, 60)),
    Case("scattered_automaton_600k", "600,000 random tokens; lines of tokens back to back, "
         "34 entries deep", scattered_automaton(600000, 30)),
    Case("bisected_pairs", "8 first tokens of 4,096 pairs; 4 KB lines of 512 seconds, 97 "
         "entries deep", bisected_pairs),
    # Words that miss the caches on lines the first entry decides: a word charged less
    # than it costs lets the shortcut's lookups pass the plain chain's time, by more than
    # the bound's second at 8,000,000 lines (the size).
    Case("early_lookups", "1,000,000 random 8-byte tokens; 3,000,000 lines of four token "
         "words the first entry matches", early_lookups(3000000)),
    Case("early_lookups_8m", "1,000,000 random 8-byte tokens; 8,000,000 lines of four token "
         "words the first entry matches", early_lookups(8000000)),
    # A word price timed on the lines, against words that turn dear after a block of cheap
    # ones.
    Case("word_phases", "1,000,000 random 8-byte tokens; 1,000,000 display lines in blocks "
         "of 2,000 that alternate words the caches keep and words they miss",
         word_phases(1000000, 2000)),
    Case("two_long_groups", "two groups of 200,000 long first tokens; lines 2,000 entries "
         "deep", two_long_groups),
    Case("prefix_load", "1,500,000 tokens sharing a 64-byte prefix (110 MB list)",
         prefix_load(1500000)),
    Case("token_memory", "3,000,000 distinct random 4-byte tokens (15 MB list)",
         token_memory(3000000)),
    Case("hash_flood", "2^16 tokens of one FNV-1a value, 21,845 entries", hash_flood(16)),
    Case("hash_variants", "2,000 216-byte tokens one multiply-and-fold hash cannot part; "
         "400,000 lines of their like as words", hash_variants),
    Case("automaton_memory", "36,000 random 64-byte tokens (2.3 MB list), 420 lines",
         automaton_memory),
    # Loading alone is 2.8 times the plain way's here (interning every token use into a
    # table of 4 M tokens, then entries read through scattered ids): within 3 times + 1 s
    # only by a few tenths of a second.
    Case("repeated_load", "4,194,304 tokens, each in three of 4,194,304 entries; 40 lines "
         "of no list byte", repeated_load, slow_test=False),
    # Loading large lists of random tokens.
    Case("load_four_letters", "1,048,570 entries of random 15-letter tokens over four letters",
         random_list(1048570, 15, b"abcd", 31)),
    Case("load_two_letters", "1,000,000 entries of random 64-byte tokens over two letters",
         random_list(1000000, 64, b"ab", 37)),
    Case("load_many_entries", "4,194,300 entries of random 15-byte tokens",
         random_list(4194300, 15, bytes(range(ord("a"), ord("z") + 1)) * 2 + b"0123456789", 41)),
    # Reading the list: tokens cut by the reader's chunks, windows without a token, the
    # most tokens a window.
    Case("read_cut_tokens", "1,000 entries of 21,000-byte tokens (63 MB list)",
         spaced_list(1000, 21000, 21000, 1, 43)),
    Case("read_sparse_tokens", "30,000 entries of 1-byte tokens after 333 spaces each",
         spaced_list(30000, 1, 1, 333, 47)),
    Case("read_tiny_tokens", "3,000,000 entries of 1-2-byte tokens",
         spaced_list(3000000, 1, 2, 1, 53)),
]
BY_NAME = {case.name: case for case in CASES}


# The check by whole words (standcheck-strict) against its own plain way: entries in list
# order, each token looked for as a whole word. Each writer says what it attacks.

def word_match(words, entries_by_first):
    """Whether some entry is three words of `words` in order, worked out from the words'
    positions: the rule itself, without trying every entry."""
    last = {}
    for at, word in enumerate(words):
        last[word] = at
    firsts_seen = set()
    for j, word in enumerate(words):
        for first in firsts_seen:
            for second, third in entries_by_first.get(first, ()):
                if second == word and last.get(third, -1) > j:
                    return True
        firsts_seen.add(word)
    return False


def every_word_a_token(list_path, script_path):
    """300,000 random 7-letter tokens as 100,000 entries; 1,000 lines of 12 random tokens
    of the list: every word is a token, pairs open everywhere, and the plain way tries
    every entry on nearly every line."""
    rng = random.Random(61)
    tokens = random_tokens(rng, 300000)
    entries = [tuple(tokens[i:i + 3]) for i in range(0, 300000, 3)]
    write_list(list_path, entries)
    by_first = {}
    for a, b, c in entries:
        by_first.setdefault(a, []).append((b, c))
    lines = []
    for n in range(1000):
        words = [rng.choice(tokens) for _ in range(12)]
        if n % 50 == 0:  # now and then an entry among them
            a, b, c = entries[rng.randrange(len(entries))]
            words[2], words[6], words[10] = a, b, c
        lines.append((SHOW + b" ".join(words), not word_match(words, by_first)))
    return write_lines(script_path, lines)


def million_word_line(list_path, script_path):
    """100 entries (a_i, b_i, c_i); one line of a million words, every one a token: all
    the thirds, then all the seconds, then all the firsts, over and over within each
    block, so that no entry stands in order; then a line that the last entry matches."""
    k = 100
    entries = [(b"a%d" % i, b"b%d" % i, b"c%d" % i) for i in range(k)]
    write_list(list_path, entries)
    per_block = 1000000 // 3
    blocks = [b" ".join(entries[i % k][field] for i in range(per_block)) for field in (2, 1, 0)]
    lines = [(SHOW + b" ".join(blocks), True),
             (SHOW + b"a99 b99 c99", False)]
    return write_lines(script_path, lines)


def shared_first_words(list_path, script_path):
    """1,500,000 entries (a, s_i, t_i) sharing their first token; 40 lines: a with seconds
    whose thirds are missing, with 300 seconds and no third, with words that are no
    tokens, and with an entry near the list's end: one first token leads to millions of
    pairs, and the plain way tries them all on nearly every line."""
    count = 1500000
    with open(list_path, "wb") as f:
        f.write(b"".join(b"a s%d t%d\r\n" % (i, i) for i in range(count)))
    lines = []
    for n in range(40):
        i = (n * 48611) % count
        if n % 4 == 0:
            lines.append((SHOW + b"a s%d x t%d" % (i, count - 1 - i), i != count - 1 - i))
        elif n == 1:
            lines.append((SHOW + b"a " + b" ".join(b"s%d" % (i + j) for j in range(300)), True))
        elif n % 4 == 1:
            lines.append((SHOW + b"a b%d c%d d%d" % (n, n, n), True))
        elif n % 4 == 2:
            lines.append((SHOW + b"a s%d t%d" % (count - 3, count - 3), False))
        else:
            lines.append((SHOW + b"x a t%d s%d" % (i, i), True))
    return write_lines(script_path, lines)


def long_token_words(list_path, script_path):
    """20,000 entries of 2,000-byte tokens sharing all but their last 5 bytes; 100 lines
    of three words that are tokens but for a last byte, and one of an entry: every
    comparison of a word with a token runs through the shared prefix."""
    prefix = b"p" * 1995
    entries = [tuple(prefix + b"%d%04d" % (field, i) for field in (1, 2, 3)) for i in range(20000)]
    write_list(list_path, entries)
    lines = []
    for n in range(100):
        i = (n * 197) % 20000
        words = [entries[i][0][:-1] + b"x", entries[i][1], entries[i][2]]
        lines.append((SHOW + b" ".join(words), True))
    lines.append((SHOW + b" ".join(entries[19999]), False))
    return write_lines(script_path, lines)


WORD_CASES = [
    Case("words_every_token", "100,000 entries of random tokens; 1,000 lines of 12 token words",
         every_word_a_token, start=START_BY_WORDS),
    Case("words_million_word_line", "100 entries; one line of a million token words, none "
         "in order", million_word_line, start=START_BY_WORDS),
    Case("words_shared_first", "1,500,000 entries sharing a first token; 40 lines, pairs "
         "without thirds", shared_first_words, start=START_BY_WORDS),
    Case("words_long_tokens", "20,000 entries of 2,000-byte tokens sharing a prefix; near-miss "
         "words", long_token_words, start=START_BY_WORDS),
]
BY_NAME.update({case.name: case for case in WORD_CASES})


def prepare(case, folder):
    """Writes the case into `folder` (list.txt, s.txt); returns the expected output."""
    os.makedirs(folder, exist_ok=True)
    list_path = os.path.join(folder, "list.txt")
    script_path = os.path.join(folder, "s.txt")
    reports = case.write(list_path, script_path)
    return expected_output(b"s.txt", reports, case.start)


@dataclass
class Measured:
    output: bytes
    error: bytes
    status: int
    seconds: float
    peak: int  # bytes
    stopped: str  # why the run was stopped, or ""


def peak_memory(pid, field="VmHWM"):
    """A field of /proc/PID/status in bytes (0 once the process is gone)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def measure(argv, cwd, out_path, seconds_limit, bytes_limit, env=None):
    """Runs argv with its output in out_path until it writes its closing prompt and waits
    for its key, then gives it one. Wall time is taken when the prompt is there and peak
    memory (VmHWM, of the process started) just then, so both cover the whole check and
    nothing of a process that starts us. A run that passes either limit is stopped."""
    err_path = out_path + ".err"
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.PIPE, stdout=out,
                                stderr=err)
    stopped, peak, seconds = "", 0, 0.0
    tail = PROMPT + CRLF
    try:
        with open(out_path, "rb") as watch:
            while True:
                seconds = time.perf_counter() - start
                size = os.fstat(watch.fileno()).st_size
                if size >= len(tail):
                    watch.seek(size - len(tail))
                    if watch.read() == tail:
                        peak = max(peak, peak_memory(proc.pid))
                        break
                if proc.poll() is not None:
                    stopped = f"ended (status {proc.returncode}) before its closing prompt"
                    break
                peak = max(peak, peak_memory(proc.pid))
                if peak > bytes_limit:
                    stopped = f"stopped at {peak / MIB:.0f} MiB"
                    break
                if seconds > seconds_limit:
                    stopped = f"stopped after {seconds:.1f} s"
                    break
                time.sleep(0.005)
        if not stopped:
            proc.communicate(b"\n", timeout=60)
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()
    with open(out_path, "rb") as f:
        output = f.read()
    with open(err_path, "rb") as f:
        error = f.read()
    return Measured(output, error, proc.returncode, seconds, peak, stopped)


def benchmark(args, wine=None):
    """run.py --worst: each case once with the tool and once with the reference, once
    with the plain chain build when given, and with the .exe under `wine` when given
    (wine's start-up included)."""
    names = args.cases or [case.name for case in (WORD_CASES if args.strict else CASES)]
    scratch = os.path.join(os.path.abspath(args.scratch), "worst")
    limit = args.worst_memory_mb * MIB
    builds = [("standcheck", args.tool, None), ("reference", args.reference, None)]
    if getattr(args, "plain_chain", None) and not args.strict:
        builds.append(("plain chain", args.plain_chain, None))
    if wine:
        builds.append(("standcheck.exe", wine.exe, wine))
    if args.strict:
        # standcheck-strict beside its own plain build (and its .exe beside standcheck.exe).
        builds = [("standcheck-strict", args.strict, None),
                  ("reference", args.strict_reference, None)]
        if wine:
            builds.append(("standcheck-strict.exe",
                           os.path.join(os.path.dirname(wine.exe), "standcheck-strict.exe"),
                           wine))
    print("| input | " + " | ".join(f"{label} s | {label} peak MiB" for label, _, _ in builds) +
          " | output |")
    print("|---|" + "---:|---:|" * len(builds) + "---|")
    failed = 0
    for name in names:
        case = BY_NAME[name]
        folder = os.path.join(scratch, name)
        expected = prepare(case, folder)
        cells, verdicts = [], []
        for label, binary, emulator in builds:
            program = os.path.join(folder, label.replace(" ", "_"))
            shutil.copy2(binary, program)
            argv = emulator.argv(program, ["s.txt"]) if emulator else [program, "s.txt"]
            run = measure(argv, folder, os.path.join(folder, label.replace(" ", "_") + ".out"),
                          args.worst_timeout, limit, emulator.env if emulator else None)
            if run.stopped:
                cells += [f"({run.stopped})", f"{run.peak / MIB:.0f}"]
                verdicts.append(f"{label} {run.stopped}")
                continue
            cells += [f"{run.seconds:.2f}", f"{run.peak / MIB:.0f}"]
            if run.output != expected or run.error:
                verdicts.append(f"{label} differs" if run.output != expected
                                else f"{label} wrote to standard error")
        failed += bool(verdicts)
        print(f"| {case.about} | {' | '.join(cells)} | "
              f"{'; '.join(verdicts) or 'equal, as expected'} |", flush=True)
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit("use bench/run.py --worst")
