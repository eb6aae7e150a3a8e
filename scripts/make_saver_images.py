#!/usr/bin/env python3
"""Draws the saver's own pictures: the black texture its debug window keeps
("images/common/black", found for the name "images/common/black.jpg" by the asset search).

Written with the standard library alone, byte for byte the same at every run. Run from the
repository root."""
import os
import struct
import zlib

OUT = os.path.join("assets", "images", "common")


def png(path, width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                  chunk(b"IEND", b""))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "black.png"), 8, 8, (0, 0, 0))
