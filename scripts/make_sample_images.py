#!/usr/bin/env python3
"""Writes the sample content's images (8-bit RGBA PNGs):
- assets/images/lantern.png: a 64 x 64 amber lantern glow with a soft alpha edge;
- assets/images/signpost.png: a 48 x 96 wooden signpost with a pointing board;
- assets/images/moth.png: a 24 x 16 pale moth, its wings open;
- assets/images/fireflies/firefly1..4.png: small tinted glows;
- assets/images/firefly_sheet.png: the six 32 x 32 frames of a pulsing firefly side by side (its
  frames and timeline are described by assets/images/firefly.xml).
The start screen's spec packs the single images into one atlas.

Run from the repository root: python3 scripts/make_sample_images.py
"""
import math
import os
import struct
import zlib


def png(width, height, rows):
    """An RGBA PNG of rows (lists of (r, g, b, a) tuples)."""
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def lantern(size=64):
    rows = []
    centre = (size - 1) / 2.0
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - centre, y - centre) / (size / 2.0)
            core = max(0.0, 1.0 - d / 0.45)          # the bright flame
            glow = max(0.0, 1.0 - d) ** 0.8          # the halo fading to the edge
            r = min(255, int(255 * (0.95 * glow + 0.05 * core) + 40 * core))
            g = min(255, int(255 * (0.62 * glow + 0.35 * core)))
            b = min(255, int(255 * (0.18 * glow + 0.55 * core)))
            a = min(255, int(255 * max(glow, core)))
            row.append((r, g, b, a))
        rows.append(row)
    return png(size, size, rows)


def signpost(width=48, height=96):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            pole = 20 <= x < 28 and y >= 10
            board = 4 <= x < 44 and 14 <= y < 30 and not (x >= 38 and abs(y - 22) > 44 - x)
            if board:
                grain = 18 if (y - 14) % 5 == 0 else 0
                row.append((150 - grain, 98 - grain, 52 - grain // 2, 255))
            elif pole:
                shade = 20 if x in (20, 27) else 0
                row.append((112 - shade, 74 - shade, 40 - shade // 2, 255))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return png(width, height, rows)


def moth(width=24, height=16):
    rows = []
    cx, cy = (width - 1) / 2.0, (height - 1) / 2.0
    for y in range(height):
        row = []
        for x in range(width):
            body = abs(x - cx) < 1.5 and abs(y - cy) < 6
            wing = ((abs(x - cx) - 6) / 5.5) ** 2 + ((y - cy + 1) / 6.5) ** 2 < 1.0
            if body:
                row.append((90, 80, 70, 255))
            elif wing:
                row.append((235, 228, 205, 230))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return png(width, height, rows)


# Side and (r, g, b) tint of each firefly.
FIREFLIES = [(12, (255, 236, 140)), (16, (190, 255, 150)), (20, (255, 200, 120)), (24, (170, 230, 255))]


def firefly(size, tint):
    rows = []
    centre = (size - 1) / 2.0
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - centre, y - centre) / (size / 2.0)
            glow = max(0.0, 1.0 - d) ** 1.5
            row.append(tint + (min(255, int(255 * glow)),))
        rows.append(row)
    return png(size, size, rows)


FIREFLY_FRAMES = 6
FIREFLY_SIZE = 32


def firefly_sheet(frames=FIREFLY_FRAMES, size=FIREFLY_SIZE):
    """A greenish-yellow glow whose halo swells and shrinks over the frames."""
    rows = [[] for _ in range(size)]
    centre = (size - 1) / 2.0
    for frame in range(frames):
        swell = 0.5 + 0.5 * math.sin(2 * math.pi * frame / frames)
        reach = 0.45 + 0.5 * swell                   # halo radius, fraction of the half size
        for y in range(size):
            for x in range(size):
                d = math.hypot(x - centre, y - centre) / (size / 2.0)
                core = max(0.0, 1.0 - d / 0.25)
                glow = max(0.0, 1.0 - d / reach) ** 1.5
                r = min(255, int(200 * glow + 55 * core))
                g = min(255, int(255 * glow + 40 * core))
                b = min(255, int(60 * glow + 190 * core))
                a = min(255, int(255 * max(glow, core)))
                rows[y].append((r, g, b, a))
    return png(size * frames, size, rows)


if __name__ == "__main__":
    os.makedirs("assets/images/fireflies", exist_ok=True)
    for name, data in (("lantern", lantern()), ("signpost", signpost()), ("moth", moth())):
        with open("assets/images/%s.png" % name, "wb") as out:
            out.write(data)
    for number, (size, tint) in enumerate(FIREFLIES, 1):
        with open("assets/images/fireflies/firefly%d.png" % number, "wb") as out:
            out.write(firefly(size, tint))
    with open("assets/images/firefly_sheet.png", "wb") as out:
        out.write(firefly_sheet())
