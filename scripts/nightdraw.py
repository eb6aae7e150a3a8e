"""Drawing helpers shared by the image scripts (python3-cairo): imported by the make_*.py scripts
beside it, which Python finds because it runs them from this folder's path."""
import math


def rounded(cr, x, y, width, height, radius):
    """Adds a rectangle with rounded corners to the cairo context's path as a closed sub-path."""
    cr.new_sub_path()
    cr.arc(x + width - radius, y + radius, radius, -math.pi / 2, 0)
    cr.arc(x + width - radius, y + height - radius, radius, 0, math.pi / 2)
    cr.arc(x + radius, y + height - radius, radius, math.pi / 2, math.pi)
    cr.arc(x + radius, y + radius, radius, math.pi, 3 * math.pi / 2)
    cr.close_path()


def store_unfiltered(path):
    """Rewrites the 8-bit RGB or RGBA PNG at path with every row unfiltered, the same pixels.

    A large picture that a scene shows in its first frame is decoded while the frame on screen is
    held: unfiltered rows decode about twice as fast as the writer's own choice (mostly Paeth)."""
    import struct
    import zlib

    with open(path, "rb") as source:
        data = source.read()
    chunks = []
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.append((kind, data[at + 8:at + 8 + length]))
        at += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[0][1][:10])
    if chunks[0][0] != b"IHDR" or depth != 8 or colour not in (2, 6) or chunks[0][1][12] != 0:
        raise ValueError("%s: only 8-bit RGB or RGBA without interlace is rewritten" % path)
    step = 3 if colour == 2 else 4
    stride = width * step
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    previous = bytearray(stride)
    rows = bytearray()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - step] if x >= step else 0
            up = previous[x]
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                corner = previous[x - step] if x >= step else 0
                guess = left + up - corner
                near_left, near_up, near_corner = abs(guess - left), abs(guess - up), abs(guess - corner)
                if near_left <= near_up and near_left <= near_corner:
                    row[x] = (row[x] + left) & 0xFF
                elif near_up <= near_corner:
                    row[x] = (row[x] + up) & 0xFF
                else:
                    row[x] = (row[x] + corner) & 0xFF
        rows += b"\0" + row
        previous = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    out = b"\x89PNG\r\n\x1a\n"
    written = False
    for kind, body in chunks:
        if kind == b"IDAT":
            if not written:
                out += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
                written = True
            continue
        out += chunk(kind, body)
    with open(path, "wb") as target:
        target.write(out)
