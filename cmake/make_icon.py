#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico file:

  make_icon.py OUT.ico

A sheet of script paper with a standing figure on it and a green check mark, so that
the program stands out among a game's files. Sizes 16, 32 and 48 (bitmaps) and 256
(PNG). Plain Python: no image library needed."""

import math
import struct
import sys
import zlib

PAPER = (250, 250, 246)
EDGE = (90, 98, 120)
FIGURE = (226, 110, 140)
CHECK_BACK = (46, 160, 90)
CHECK = (255, 255, 255)


def rounded_box(x, y, left, top, right, bottom, radius):
    """Signed distance-like test: True inside a rounded rectangle."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def near_segment(x, y, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= width


def colour_at(x, y):
    """The colour at (x, y) in the unit square, or None where the icon is clear."""
    # The check mark's badge, bottom right, in front of everything.
    if math.hypot(x - 0.72, y - 0.72) <= 0.25:
        if near_segment(x, y, 0.60, 0.72, 0.69, 0.81, 0.045) or \
                near_segment(x, y, 0.69, 0.81, 0.85, 0.62, 0.045):
            return CHECK
        return CHECK_BACK
    # The standing figure: head and body.
    if math.hypot(x - 0.42, y - 0.33) <= 0.11:
        return FIGURE
    if rounded_box(x, y, 0.25, 0.47, 0.59, 0.92, 0.1) and y <= 0.86:
        return FIGURE
    # The sheet with its edge.
    if rounded_box(x, y, 0.10, 0.04, 0.80, 0.94, 0.06):
        if not rounded_box(x, y, 0.14, 0.08, 0.76, 0.90, 0.03):
            return EDGE
        return PAPER
    return None


def render(size):
    """Rows of (r, g, b, a) for a size x size image, several samples per pixel."""
    samples = 4 if size <= 48 else 2
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) / size,
                                  (py + (sy + 0.5) / samples) / size)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def bitmap(rows):
    """An icon image as a 32-bit DIB: header, BGRA rows bottom up, empty AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    return header + pixels + mask


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(out):
    images = [(s, bitmap(render(s))) for s in (16, 32, 48)] + [(256, png(render(256)))]
    offset = 6 + 16 * len(images)
    head = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(head + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    main(sys.argv[1])
