#!/usr/bin/env python3
"""Writes the sample content's images: assets/images/lantern.png, a 64 x 64 amber lantern glow
with a soft alpha edge, and assets/images/firefly_sheet.png, the six 32 x 32 frames of a pulsing
firefly side by side (its frames and timeline are described by assets/images/firefly.xml); both
8-bit RGBA PNGs.

Run from the repository root: python3 scripts/make_sample_images.py
"""
import math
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
    with open("assets/images/lantern.png", "wb") as out:
        out.write(lantern())
    with open("assets/images/firefly_sheet.png", "wb") as out:
        out.write(firefly_sheet())
