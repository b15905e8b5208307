#!/usr/bin/env python3
"""Draws the two pictures the PDFs carry: the product icon for the footer and
the maker's mark (icon and "Brivana") for the maker's own documents.

Run it again only to change the pictures; the build copies the committed PNGs.
"""
import math
import struct
import zlib

BRAND = (0x63, 0x5B, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF)


def segment(x, y, ax, ay, bx, by, half):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) - half


def ring(x, y, cx, cy, r, half):
    return abs(math.hypot(x - cx, y - cy) - r) - half


def rounded_square(x, y, x0, y0, size, radius):
    half = size / 2
    dx = abs(x - x0 - half) - (half - radius)
    dy = abs(y - y0 - half) - (half - radius)
    return math.hypot(max(dx, 0), max(dy, 0)) + min(max(dx, dy), 0) - radius


def letter_b(x, y, left, top, bottom, reach_top, reach_bottom, half):
    mid = top + (bottom - top) * 0.47
    d = segment(x, y, left, top, left, bottom, half)

    def bowl(y0, y1, reach):
        r = (y1 - y0) / 2
        cy, cx = (y0 + y1) / 2, reach - r
        if x < cx:
            return min(segment(x, y, left, y0, cx, y0, half), segment(x, y, left, y1, cx, y1, half))
        return ring(x, y, cx, cy, r, half)

    return min(d, bowl(top, mid, reach_top), bowl(mid, bottom, reach_bottom))


def icon(x, y, x0, size):
    """Distance to the square and to its white B, in a square of `size` at x0."""
    s = size / 100
    u, v = (x - x0) / s, y / s
    square = rounded_square(u, v, 3, 3, 94, 22) * s
    b = letter_b(u, v, 34, 24, 76, 64, 68, 6.5) * s
    return square, b


def wordmark(x, y):
    h = 6.0
    base, xh, cap = 80, 42, 18
    parts = [
        letter_b(x, y, 128, cap, base, 160, 164, h),                       # B
        segment(x, y, 184, xh, 184, base, h),                               # r
        max(ring(x, y, 200, xh + 16, 16, h), y - (xh + 16), x - 212),
        segment(x, y, 228, xh, 228, base, h),                               # i
        math.hypot(x - 228, y - 26) - 7,
        segment(x, y, 246, xh, 264, base, h),                               # v
        segment(x, y, 264, base, 282, xh, h),
        ring(x, y, 312, 61, 15, h),                                         # a
        segment(x, y, 327, xh, 327, base, h),
        segment(x, y, 350, xh, 350, base, h),                               # n
        max(ring(x, y, 366, xh + 16, 16, h), y - (xh + 16)),
        segment(x, y, 382, xh + 16, 382, base, h),
        ring(x, y, 410, 61, 15, h),                                         # a
        segment(x, y, 425, xh, 425, base, h),
    ]
    return min(parts)


def coverage(d):
    return min(max(0.5 - d, 0.0), 1.0)


def over(dst, colour, alpha):
    r, g, b, a = dst
    out_a = alpha + a * (1 - alpha)
    if out_a == 0:
        return (0, 0, 0, 0)
    mix = [(c * alpha + d * a * (1 - alpha)) / out_a for c, d in zip(colour, (r, g, b))]
    return (*mix, out_a)


def png(path, width, height, shade):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            r, g, b, a = shade(x + 0.5, y + 0.5)
            rows += bytes((round(r), round(g), round(b), round(a * 255)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def shade_icon(size):
    def shade(x, y):
        square, b = icon(x, y, 0, size)
        px = over((0, 0, 0, 0), BRAND, coverage(square))
        return over(px, WHITE, coverage(b) * coverage(square))
    return shade


def shade_brand(x, y):
    square, b = icon(x, y, 0, 100)
    px = over((0, 0, 0, 0), BRAND, coverage(square))
    px = over(px, WHITE, coverage(b) * coverage(square))
    return over(px, WHITE, coverage(wordmark(x, y)))


if __name__ == "__main__":
    import os
    here = os.path.dirname(os.path.abspath(__file__))
    png(os.path.join(here, "brivana_icon_pdf.png"), 64, 64, shade_icon(64))
    png(os.path.join(here, "brivana_brand_pdf.png"), 440, 100, shade_brand)
