#!/usr/bin/env python3
"""Writes the sample content's images (8-bit RGBA PNGs): assets/images/lantern.png, a 64 x 64
amber lantern glow with a soft alpha edge, and assets/images/fireflies/firefly1..4.png, small
tinted glows that the start screen's spec packs into one atlas with the lantern.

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


if __name__ == "__main__":
    os.makedirs("assets/images/fireflies", exist_ok=True)
    with open("assets/images/lantern.png", "wb") as out:
        out.write(lantern())
    for number, (size, tint) in enumerate(FIREFLIES, 1):
        with open("assets/images/fireflies/firefly%d.png" % number, "wb") as out:
            out.write(firefly(size, tint))
