#!/usr/bin/env python3
"""Writes the sample lantern of make_lantern_model.py again as a COLLADA 1.4 document:
- assets/models/lantern.dae: the visual scene "lantern" (so the model is named lantern) with
  - the joint nodes hook > frame > base (sids Hook, Frame, Base) whose "matrix" elements hold
    the rest poses of the skeleton;
  - a node instancing the skin controller "lantern-skin", its "skeleton" naming the hook node and
    its material bound to a lambert effect whose diffuse samples the lantern texture;
  the geometry "lanternmesh" (the same vertices, texture coordinates and triangles), the skin's
  bone weights and bind poses, and the swing as one matrix channel per node. The reader names
  every animation library "animation".
- assets/models/textures/lantern.png: the lantern texture, where the reader looks for the images
  of the models in assets/models.
- assets/models/lantern_upright.dae: the same lantern for a camera whose up is +z (the screen
  saver's model items): its joints hang under one more joint, "upright" (sid Upright), whose rest
  pose turns y up into z up and the front (-z) towards -y. The swing's channels name only the
  lantern's own joints, so the animation of lantern.dae plays on it as well.

The engine builds a mesh vertex per distinct index combination, in the order the triangles first
use them, so the mesh's vertex order differs from the .p3d one; the triangles are the same.

The .p3d mesh has no normals and the engine makes smooth ones from its triangles. The document
carries those normals, computed the engine's way: face normals weighted by area, summed per
vertex (the seam's two columns of vertices each get their own side) and normalised.

Matrices are written row by row with their translation in elements 3, 7 and 11; a swing key is
the engine's matrix of the .p3d quaternion, which turns columns the textbook way, so the reader
decomposes it into that same quaternion. The reader spreads a channel's keys evenly over the time
of its last key, as the .p3d spreads its 16 keys over 2 seconds: the key times therefore run from
0 to 2 seconds in 15 steps.

Only the Python standard library is used.
Run from the repository root: python3 scripts/make_lantern_dae.py
"""
import math
import os
import struct
import sys
from xml.sax.saxutils import quoteattr

sys.dont_write_bytecode = True  # no cache folder beside the scripts
import make_lantern_model as lantern  # noqa: E402

TEXCOORD_SET = "UVSET0"


# ---- numbers ----


def number(value):
    """The shortest text that reads back as the same 32-bit float."""
    single = struct.unpack("<f", struct.pack("<f", value))[0]
    for digits in range(6, 10):
        text = "%.*g" % (digits, single)
        if struct.unpack("<f", struct.pack("<f", float(text)))[0] == single:
            return "0" if float(text) == 0 else text
    return repr(single)


def numbers(values):
    return " ".join(number(v) for v in values)


def integers(values):
    return " ".join(str(v) for v in values)


# ---- maths ----


def quaternion_matrix(q, translation):
    """The engine's matrix of a quaternion (x, y, z, w), translation in elements 3, 7 and 11."""
    x, y, z, w = q
    return [1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, translation[0],
            2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x, translation[1],
            2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y, translation[2],
            0, 0, 0, 1]


def smooth_normals(positions, indices):
    sums = [[0.0, 0.0, 0.0] for _ in positions]
    for t in range(0, len(indices), 3):
        corners = indices[t:t + 3]
        p0, p1, p2 = (positions[c] for c in corners)
        e1 = [p1[i] - p0[i] for i in range(3)]
        e2 = [p2[i] - p0[i] for i in range(3)]
        face = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0])
        for c in corners:
            for i in range(3):
                sums[c][i] += face[i]
    normals = []
    for n in sums:
        length = math.sqrt(sum(c * c for c in n))
        normals.append(tuple(c / length for c in n))
    return normals


# ---- the document ----


def element(name, attributes=None, children=None, text=None):
    """An element as indented lines; children are lists of lines."""
    opening = name + "".join(" %s=%s" % (key, quoteattr(str(value))) for key, value in (attributes or {}).items())
    if children is None and text is None:
        return ["<%s/>" % opening]
    if children is None:
        return ["<%s>%s</%s>" % (opening, text, name)]
    return ["<%s>" % opening] + ["  " + line for child in children for line in child] + ["</%s>" % name]


def source(source_id, array, values, stride, params, param_type="float"):
    """A source of a float_array or Name_array cut into items of stride values."""
    array_id = source_id + "-array"
    text = numbers(values) if array == "float_array" else " ".join(values)
    accessor = element("accessor", {"source": "#" + array_id, "count": len(values) // stride, "stride": stride},
                       [element("param", {"name": p, "type": param_type}) for p in params])
    return element("source", {"id": source_id},
                   [element(array, {"id": array_id, "count": len(values)}, text=text),
                    element("technique_common", children=[accessor])])


def images():
    image = element("image", {"id": "lantern-image", "name": "lantern"},
                    [element("init_from", text="textures/lantern.png")])
    return element("library_images", children=[image])


def effects():
    surface = element("newparam", {"sid": "lantern-surface"},
                      [element("surface", {"type": "2D"}, [element("init_from", text="lantern-image")])])
    sampler = element("newparam", {"sid": "lantern-sampler"}, [
        element("sampler2D", children=[
            element("source", text="lantern-surface"),
            element("wrap_s", text="WRAP"),
            element("wrap_t", text="WRAP"),
            element("minfilter", text="LINEAR"),
            element("magfilter", text="LINEAR"),
        ])
    ])
    lambert = element("lambert", children=[
        element("emission", children=[element("color", text="0 0 0 1")]),
        element("ambient", children=[element("color", text="1 1 1 1")]),
        element("diffuse", children=[element("texture", {"texture": "lantern-sampler", "texcoord": TEXCOORD_SET})]),
    ])
    technique = element("technique", {"sid": "common"}, [lambert])
    effect = element("effect", {"id": "lantern-effect"}, [element("profile_COMMON", children=[surface, sampler,
                                                                                              technique])])
    return element("library_effects", children=[effect])


def materials():
    material = element("material", {"id": "lantern-material", "name": "lantern"},
                       [element("instance_effect", {"url": "#lantern-effect"})])
    return element("library_materials", children=[material])


def geometry(vertices, indices):
    positions = [p for p, _, _ in vertices]
    normals = smooth_normals(positions, indices)
    # COLLADA's t runs up the image, the engine's v down.
    uvs = [c for _, (u, v), _ in vertices for c in (u, 1 - v)]
    # One index per input and corner, all three the vertex number.
    p = [i for i in indices for _ in range(3)]
    triangles = element("triangles", {"material": "lantern-symbol", "count": len(indices) // 3}, [
        element("input", {"semantic": "VERTEX", "source": "#lanternmesh-vertices", "offset": 0}),
        element("input", {"semantic": "NORMAL", "source": "#lanternmesh-normals", "offset": 1}),
        element("input", {"semantic": "TEXCOORD", "source": "#lanternmesh-uvs", "offset": 2, "set": 0}),
        element("p", text=integers(p)),
    ])
    mesh = element("mesh", children=[
        source("lanternmesh-positions", "float_array", [c for v in positions for c in v], 3, "XYZ"),
        source("lanternmesh-normals", "float_array", [c for n in normals for c in n], 3, "XYZ"),
        source("lanternmesh-uvs", "float_array", uvs, 2, "ST"),
        element("vertices", {"id": "lanternmesh-vertices"},
                [element("input", {"semantic": "POSITION", "source": "#lanternmesh-positions"})]),
        triangles,
    ])
    return element("library_geometries", children=[element("geometry", {"id": "lanternmesh", "name": "lanternmesh"},
                                                            [mesh])])


def controllers(vertices):
    joints = [joint for joint, _, _, _ in lantern.BONES]
    bind_poses = [c for y in lantern.BONE_Y for c in lantern.translation(0, -y, 0)]
    # Each distinct weight once, as the file stores it.
    weights = sorted({number(w) for _, _, pairs in vertices for _, w in pairs}, key=float)
    vcount = [len(pairs) for _, _, pairs in vertices]
    v = [n for _, _, pairs in vertices for bone, w in pairs for n in (bone, weights.index(number(w)))]
    skin = element("skin", {"source": "#lanternmesh"}, [
        element("bind_shape_matrix", text=numbers(lantern.IDENTITY)),
        source("lantern-skin-joints", "Name_array", joints, 1, ["JOINT"], "name"),
        source("lantern-skin-bind-poses", "float_array", bind_poses, 16, ["TRANSFORM"], "float4x4"),
        source("lantern-skin-weights", "float_array", [float(w) for w in weights], 1, ["WEIGHT"]),
        element("joints", children=[
            element("input", {"semantic": "JOINT", "source": "#lantern-skin-joints"}),
            element("input", {"semantic": "INV_BIND_MATRIX", "source": "#lantern-skin-bind-poses"}),
        ]),
        element("vertex_weights", {"count": len(vertices)}, [
            element("input", {"semantic": "JOINT", "source": "#lantern-skin-joints", "offset": 0}),
            element("input", {"semantic": "WEIGHT", "source": "#lantern-skin-weights", "offset": 1}),
            element("vcount", text=integers(vcount)),
            element("v", text=integers(v)),
        ]),
    ])
    return element("library_controllers", children=[element("controller", {"id": "lantern-skin"}, [skin])])


def animations():
    times = [k * lantern.DURATION / (lantern.KEYS - 1) for k in range(lantern.KEYS)]
    channels = []
    for _, node, _, rest in lantern.BONES:
        name = node + "-swing"
        keys = [c for t in lantern.swing_times() for c in quaternion_matrix(lantern.swing_rotation(node, t), rest)]
        channels.append(element("animation", {"id": name}, [
            source(name + "-input", "float_array", times, 1, ["TIME"]),
            source(name + "-output", "float_array", keys, 16, ["TRANSFORM"], "float4x4"),
            source(name + "-interpolation", "Name_array", ["LINEAR"] * lantern.KEYS, 1, ["INTERPOLATION"], "name"),
            element("sampler", {"id": name + "-sampler"}, [
                element("input", {"semantic": "INPUT", "source": "#%s-input" % name}),
                element("input", {"semantic": "OUTPUT", "source": "#%s-output" % name}),
                element("input", {"semantic": "INTERPOLATION", "source": "#%s-interpolation" % name}),
            ]),
            element("channel", {"source": "#%s-sampler" % name, "target": node + "/transform"}),
        ]))
    return element("library_animations", children=channels)


# Column vectors: y goes to z, -z (the front) to -y, and x to -x; a turn (determinant 1).
UPRIGHT = [-1, 0, 0, 0,
           0, 0, 1, 0,
           0, 1, 0, 0,
           0, 0, 0, 1]


def visual_scenes(upright=False):
    def joint(index):
        name, node, _, (x, y, z) = lantern.BONES[index]
        children = [element("matrix", {"sid": "transform"}, text=numbers(lantern.translation(x, y, z)))]
        children += [joint(child) for child, bone in enumerate(lantern.BONES) if bone[2] == index and child != index]
        return element("node", {"id": node, "name": node, "sid": name, "type": "JOINT"}, children)

    binding = element("bind_material", children=[
        element("technique_common", children=[
            element("instance_material", {"symbol": "lantern-symbol", "target": "#lantern-material"}, [
                element("bind_vertex_input", {"semantic": TEXCOORD_SET, "input_semantic": "TEXCOORD", "input_set": 0})
            ])
        ])
    ])
    # The skinned mesh hangs outside the skeleton: a node of the skeleton would move it twice.
    skeleton = joint(0)
    if upright:
        skeleton = element("node", {"id": "upright", "name": "upright", "sid": "Upright", "type": "JOINT"},
                           [element("matrix", {"sid": "transform"}, text=numbers(UPRIGHT)), skeleton])
    body = element("node", {"id": "lantern-body", "name": "lantern-body", "type": "NODE"}, [
        element("instance_controller", {"url": "#lantern-skin"},
                [element("skeleton", text="#upright" if upright else "#hook"), binding])
    ])
    scene = element("visual_scene", {"id": "lantern", "name": "lantern"}, [skeleton, body])
    return element("library_visual_scenes", children=[scene])


def document(upright=False):
    vertices = lantern.lantern_vertices()
    indices = lantern.lantern_indices()
    asset = element("asset", children=[
        element("contributor", children=[element("authoring_tool", text="scripts/make_lantern_dae.py")]),
        element("created", text="2026-01-01T00:00:00Z"),
        element("modified", text="2026-01-01T00:00:00Z"),
        element("unit", {"name": "meter", "meter": 1}),
        element("up_axis", text="Y_UP"),
    ])
    scene = element("scene", children=[element("instance_visual_scene", {"url": "#lantern"})])
    root = element("COLLADA", {"xmlns": "http://www.collada.org/2005/11/COLLADASchema", "version": "1.4.1"}, [
        asset,
        images(),
        effects(),
        materials(),
        geometry(vertices, indices),
        controllers(vertices),
        animations(),
        visual_scenes(upright),
        scene,
    ])
    return '<?xml version="1.0" encoding="utf-8"?>\n' + "\n".join(root) + "\n"


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "models")
    os.makedirs(os.path.join(root, "textures"), exist_ok=True)
    with open(os.path.join(root, "lantern.dae"), "w", encoding="utf-8", newline="\n") as f:
        f.write(document())
    with open(os.path.join(root, "lantern_upright.dae"), "w", encoding="utf-8", newline="\n") as f:
        f.write(document(upright=True))
    with open(os.path.join(root, "textures", "lantern.png"), "wb") as f:
        f.write(lantern.texture())


if __name__ == "__main__":
    main()
