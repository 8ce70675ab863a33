#!/usr/bin/env python3
"""Draws the notice picture (194x323, 24-bit RGB) and writes it as a PNG.

Usage: make_notice_picture.py OUTPUT.png
The drawing is plain geometry, so the output is the same byte for byte on every run.
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 194, 323


def blend(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def draw():
    px = [[(0, 0, 0)] * WIDTH for _ in range(HEIGHT)]
    top, bottom = (232, 244, 252), (188, 216, 238)
    for y in range(HEIGHT):
        row = blend(top, bottom, y / (HEIGHT - 1))
        for x in range(WIDTH):
            px[y][x] = row

    def rect(x0, y0, x1, y1, colour, radius=0):
        for y in range(max(0, y0), min(HEIGHT, y1)):
            for x in range(max(0, x0), min(WIDTH, x1)):
                if radius:
                    cx = min(max(x, x0 + radius), x1 - 1 - radius)
                    cy = min(max(y, y0 + radius), y1 - 1 - radius)
                    if (x - cx) ** 2 + (y - cy) ** 2 > radius * radius:
                        continue
                px[y][x] = colour

    def disc(cx, cy, r, colour):
        for y in range(max(0, cy - r), min(HEIGHT, cy + r + 1)):
            for x in range(max(0, cx - r), min(WIDTH, cx + r + 1)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    px[y][x] = colour

    # An identity card with a photo, text lines and the number strip.
    rect(18, 26, 178, 130, (120, 150, 180), 10)
    rect(20, 28, 176, 128, (250, 246, 236), 9)
    rect(30, 42, 74, 96, (200, 214, 228), 3)
    disc(52, 60, 10, (120, 140, 170))
    rect(37, 74, 67, 96, (120, 140, 170), 8)
    for i, length in enumerate((84, 70, 90, 60)):
        rect(84, 44 + i * 14, 84 + length, 50 + i * 14, (150, 160, 176), 2)
    rect(30, 108, 166, 116, (90, 110, 150), 3)

    # A magnifier over the card: the lookup that found nothing.
    cx, cy, r = 128, 168, 30
    for y in range(cy - r - 6, cy + r + 7):
        for x in range(cx - r - 6, cx + r + 7):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if (r - 2) ** 2 <= d <= (r + 4) ** 2:
                px[y][x] = (70, 80, 100)
            elif d < (r - 2) ** 2:
                px[y][x] = blend(px[y][x], (255, 255, 255), 0.55)
    for t in range(0, 40):
        x, y = cx + 22 + t, cy + 22 + t
        rect(x - 5, y - 5, x + 6, y + 6, (70, 80, 100))

    # A warning sign: a red disc with an exclamation mark.
    disc(56, 250, 36, (214, 40, 40))
    disc(56, 250, 31, (236, 64, 56))
    rect(51, 224, 62, 262, (255, 255, 255), 4)
    disc(56, 273, 6, (255, 255, 255))

    # Three coins: topping up the service.
    for i in range(3):
        y = 292 - i * 12
        rect(116, y - 9, 176, y + 9, (190, 140, 30), 9)
        rect(118, y - 8, 174, y + 6, (240, 196, 64), 8)
    rect(0, HEIGHT - 4, WIDTH, HEIGHT, (120, 150, 180))
    return px


def png(px):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(png(draw()))
