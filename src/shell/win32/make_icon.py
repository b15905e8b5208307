#!/usr/bin/env python3
"""Draws the program icon (256 x 256, 32-bit, stored as PNG) into brivana.ico.

Run it again only to change the picture; the build uses the committed file.
"""
import math
import struct
import sys
import zlib

SIZE = 256
BRAND = (0x63, 0x5B, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF)


def rounded_square(x, y, inset, radius):
    """Signed distance to a rounded square: negative inside."""
    half = SIZE / 2 - inset
    dx = abs(x - SIZE / 2) - (half - radius)
    dy = abs(y - SIZE / 2) - (half - radius)
    outside = math.hypot(max(dx, 0), max(dy, 0))
    return outside + min(max(dx, dy), 0) - radius


def letter_b(x, y):
    """Signed distance to a bold "B": a stem and two bowls drawn as strokes."""
    stroke = 15
    left, top, bottom, mid = 84, 60, 196, 124
    d_stem = max(abs(x - left) - stroke, max(top - y, y - bottom))

    def bowl(y0, y1, reach):
        r = (y1 - y0) / 2
        cy = (y0 + y1) / 2
        cx = reach - r
        if x < cx:  # straight part: the top and bottom strokes of the bowl
            return max(min(abs(y - y0), abs(y - y1)) - stroke, max(left - stroke - x, x - cx))
        return abs(math.hypot(x - cx, y - cy) - r) - stroke

    return min(d_stem, bowl(top, mid, 168), bowl(mid, bottom, 178))


def coverage(d):
    return min(max(0.5 - d, 0.0), 1.0)


def pixels():
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # PNG filter type: none
        for x in range(SIZE):
            cx, cy = x + 0.5, y + 0.5
            shape = coverage(rounded_square(cx, cy, 8, 56))
            ink = coverage(letter_b(cx, cy))
            rgb = [round(b + (w - b) * ink) for b, w in zip(BRAND, WHITE)]
            row += bytes(rgb + [round(255 * shape)])
        rows.append(bytes(row))
    return b"".join(rows)


def png(raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(image):
    # One entry; 0 x 0 in the directory means 256 x 256.
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "brivana.ico"
    with open(out, "wb") as f:
        f.write(ico(png(pixels())))
