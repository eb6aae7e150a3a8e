#!/usr/bin/env python3
"""Writes the sample lantern model and its texture:
- assets/models/lantern.p3d: one model file (a serialized LfProtoBuf.P3dFile, protobuf 2 wire
  format, no header) holding
  - the skin "lantern" over the mesh "lanternmesh": a lathed lantern (hook ring, cap, glass,
    base) of 21 x 13 vertices, each weighted to up to two of three bones by height;
  - the model "lantern": that skin drawn by a toon pass followed by an inking pass, its skeleton
    "lantern_rig" (bones Hook > Frame > Base, node names hook, frame, base) and an identity
    transform;
  - the animation "swing": 16 keys over 2 seconds, the lantern swinging about its hook while
    the frame and base lag behind.
- assets/models/lantern.png: the 64 x 64 texture of the toon pass (brass bands, warm glass, dark
  frame bars), named by its full name "models/lantern.png".

Bone matrices transform columns and keep their translation in elements 3, 7 and 11. The engine
turns a quaternion (x, y, z, w) into the transpose of the textbook rotation matrix, so a turn by
+angle about an axis is written as the textbook quaternion of -angle (see part_quaternion).

Only the Python standard library is used: the wire format is written by hand below.
Run from the repository root: python3 scripts/make_lantern_model.py
"""
import math
import os
import struct

from make_sample_images import png

# ---- protobuf 2 wire format ----

VARINT, FIXED32, LENGTH = 0, 5, 2


def varint(value):
    value &= 0xFFFFFFFFFFFFFFFF  # negative int32 and enum values take ten bytes
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def key(number, wire):
    return varint(number << 3 | wire)


def f_varint(number, value):
    return key(number, VARINT) + varint(value)


def f_float(number, value):
    return key(number, FIXED32) + struct.pack("<f", value)


def f_bytes(number, data):
    return key(number, LENGTH) + varint(len(data)) + data


def f_string(number, text):
    return f_bytes(number, text.encode("utf-8"))


def f_packed_varints(number, values):
    return f_bytes(number, b"".join(varint(v) for v in values)) if values else b""


def f_packed_floats(number, values):
    return f_bytes(number, b"".join(struct.pack("<f", v) for v in values)) if values else b""


def vec2(x, y):
    return f_float(1, x) + f_float(2, y)


def vec3(x, y, z):
    return vec2(x, y) + f_float(3, z)


def vec4(x, y, z, w):
    return vec3(x, y, z) + f_float(4, w)


def quat(q):
    return f_bytes(1, vec4(*q))


def mat4(m):
    """Rows of the engine's row-major matrix, elements 0-3 first."""
    return b"".join(f_bytes(r + 1, vec4(*m[4 * r:4 * r + 4])) for r in range(4))


def color(argb):
    return f_varint(1, argb)


# ---- maths ----


def part_quaternion(axis, angle):
    """The quaternion whose engine matrix turns columns by +angle about the axis."""
    length = math.sqrt(sum(c * c for c in axis))
    s = math.sin(-angle / 2) / length
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(-angle / 2))


def translation(x, y, z):
    return [1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1]


IDENTITY = translation(0, 0, 0)

# ---- the lantern ----

SEGMENTS = 20
# (radius, height) from the hook ring at the top down to the base.
PROFILE = [(0.08, 0.0), (0.12, -0.1), (0.15, -0.2), (0.55, -0.45), (0.6, -0.5), (0.45, -0.55), (0.45, -0.75),
           (0.52, -1.15), (0.45, -1.55), (0.6, -1.62), (0.6, -1.78), (0.32, -1.9), (0.02, -1.96)]
# Texture rows (v) of the profile rings: cap, glass and base bands of the texture.
PROFILE_V = [0.0, 0.05, 0.1, 0.2, 0.25, 0.3, 0.35, 0.55, 0.75, 0.8, 0.9, 0.95, 1.0]
# Bones: joint name, node name, parent, rest translation relative to the parent.
BONES = [("Hook", "hook", -1, (0, 0, 0)), ("Frame", "frame", 0, (0, -0.5, 0)), ("Base", "base", 1, (0, -1.1, 0))]
BONE_Y = [0.0, -0.5, -1.6]  # where each bone sits in the model at rest
DURATION = 2.0
KEYS = 16


def weights_at(y):
    """Up to two (bone, weight) pairs by height, blended across the joints."""
    def blend(top, bottom, upper, lower):
        f = (upper - y) / (upper - lower)
        f = min(1.0, max(0.0, f))
        return [(top, 1 - f), (bottom, f)] if 0 < f < 1 else [(bottom if f >= 1 else top, 1.0)]

    if y > -0.55:
        return blend(0, 1, -0.4, -0.55)
    return blend(1, 2, -1.45, -1.65)


def lantern_vertices():
    """(position, (u, v), [(bone, weight), ...]) per vertex, ring by ring from the hook down."""
    vertices = []
    for (radius, y), v in zip(PROFILE, PROFILE_V):
        for s in range(SEGMENTS + 1):
            a = 2 * math.pi * s / SEGMENTS
            vertices.append(((radius * math.cos(a), y, radius * math.sin(a)), (s / SEGMENTS, v), weights_at(y)))
    return vertices


def lantern_indices():
    """The triangle list, clockwise seen from outside, the side the device keeps."""
    indices = []
    row = SEGMENTS + 1
    for ring in range(len(PROFILE) - 1):
        for s in range(SEGMENTS):
            a, b = ring * row + s, ring * row + s + 1
            c, d = a + row, b + row
            indices += [a, b, c, b, d, c]
    return indices


def lantern_mesh():
    vertices, skin_data = [], []
    for position, uv, pairs in lantern_vertices():
        # No normal: the engine makes smooth ones from the triangles.
        vertices.append(f_bytes(1, vec3(*position)) + f_bytes(3, vec2(*uv)))
        skin_data.append(f_packed_varints(1, [b for b, _ in pairs]) + f_packed_floats(2, [w for _, w in pairs]))
    mesh = f_string(1, "lanternmesh") + b"".join(f_bytes(2, v) for v in vertices)
    mesh += f_varint(3, 1) + f_packed_varints(4, lantern_indices()) + f_varint(5, 1)
    return mesh, skin_data


def skin():
    mesh, skin_data = lantern_mesh()
    out = f_string(1, "lantern") + b"".join(f_bytes(2, d) for d in skin_data) + f_bytes(3, mesh)
    out += b"".join(f_string(4, joint) for joint, _, _, _ in BONES)
    out += b"".join(f_bytes(5, mat4(translation(0, -y, 0))) for y in BONE_Y)
    return out


def skeleton():
    out = f_string(1, "lantern_rig")
    for joint, node, parent, (x, y, z) in BONES:
        bone = f_string(1, joint) + f_string(2, node)
        if parent != 0:
            bone += f_varint(3, parent)
        bone += f_bytes(5, vec3(x, y, z)) + f_bytes(6, quat((0, 0, 0, 1)))
        out += f_bytes(2, bone)
    return out


def swing_angle(t, lag=0.0):
    return math.radians(25) * math.sin(2 * math.pi * (t - lag) / DURATION)


def swing_rotation(node, t):
    """The quaternion of the node's swing key at t seconds."""
    if node == "hook":
        return part_quaternion((0, 0, 1), swing_angle(t))
    if node == "frame":
        return part_quaternion((0, 0, 1), -0.4 * swing_angle(t, 0.25))
    return part_quaternion((0.3, 0, 1), -0.5 * swing_angle(t, 0.4))


def swing_times():
    return [k * DURATION / KEYS for k in range(KEYS)]


def animation():
    channels = []
    for _, node, _, rest in BONES:
        keys = b"".join(f_bytes(2, quat(swing_rotation(node, t))) for t in swing_times())
        translations = b"".join(f_bytes(3, vec3(*rest)) for _ in range(KEYS))
        scales = b"".join(f_bytes(4, vec3(1, 1, 1)) for _ in range(KEYS))
        channels.append(f_string(1, node) + keys + translations + scales)
    return f_string(1, "swing") + b"".join(f_bytes(2, c) for c in channels) + f_float(3, DURATION)


def abstract():
    # Depth write and test, colour write, normal blending, counter-clockwise faces culled.
    return f_bytes(1, f_varint(1, 1) + f_varint(2, 1) + f_varint(3, 1) + f_varint(4, 2) + f_varint(5, 4))


def effects():
    inking = abstract() + f_bytes(4, f_varint(2, 2)) + f_bytes(6, f_bytes(2, color(0xFF2A1A0E)) + f_float(3, 2.5))
    toon = abstract() + f_bytes(5, f_string(1, "models/lantern.png") + f_bytes(3, color(0xFFFFFFFF)))
    return toon + f_bytes(7, inking)


def model():
    part = f_string(1, "lantern") + f_bytes(3, effects())
    return f_string(1, "lantern") + f_bytes(2, part) + f_bytes(3, skeleton()) + f_bytes(4, mat4(IDENTITY))


def p3d_file():
    return f_bytes(1, animation()) + f_bytes(4, skin()) + f_bytes(5, model())


# ---- the texture ----


def texture(size=64):
    brass, dark = (196, 140, 58, 255), (70, 46, 30, 255)
    rows = []
    for y in range(size):
        v = (y + 0.5) / size
        row = []
        for x in range(size):
            u = (x + 0.5) / size
            if v < 0.3 or v > 0.78:
                shade = 0.8 + 0.2 * math.cos(2 * math.pi * (v * 6))
                row.append(tuple(int(c * shade) for c in brass[:3]) + (255,))
            elif (u * 5) % 1.0 < 0.12:
                row.append(dark)
            else:
                glow = 1.0 - abs(v - 0.55) / 0.3
                row.append((255, int(170 + 70 * glow), int(60 + 90 * glow), 255))
        rows.append(row)
    return png(size, size, rows)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "models")
    os.makedirs(root, exist_ok=True)
    with open(os.path.join(root, "lantern.p3d"), "wb") as f:
        f.write(p3d_file())
    with open(os.path.join(root, "lantern.png"), "wb") as f:
        f.write(texture())


if __name__ == "__main__":
    main()
