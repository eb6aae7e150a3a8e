"""The cellar's pictures for make_chapter_images.py:
- assets/images/chapter/cellar.png: the cellar under the square (1024 x 768, opaque): stone
  walls, a barrel rack, shelves and a flagged floor in the lantern's warm light.
- assets/images/chapter/cellar/*.png: the hidden objects on transparent ground, each 48 x 48:
  bottle, candle, horseshoe, spoon, book, cup, bell, and the two the crate hides, coin and ring;
  crate.png (120 x 96), the crate that hides them; back_1..back_3.png, the dark covers over the
  three areas of the cellar that finds reveal (RGBA, soft-edged, nearly opaque).
"""
import math
import os
import random

import cairo

from nightdraw import store_unfiltered

WIDTH, HEIGHT = 1024, 768
FOLDER = os.path.join("assets", "images", "chapter")

# Where the objects stand (left, top) and the three dark areas (left, top, width, height); the
# level's polygons follow the same rectangles.
PLACES = {
    "bottle": (150, 300), "candle": (300, 180), "horseshoe": (470, 420), "spoon": (640, 240),
    "book": (790, 390), "cup": (220, 560), "bell": (560, 600), "coin": (860, 560), "ring": (900, 600),
}
AREAS = [(100, 150, 300, 300), (420, 150, 300, 300), (740, 150, 260, 300)]


def _item():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 48, 48)
    return surface, cairo.Context(surface)


def background(rng):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, WIDTH, HEIGHT)
    cr = cairo.Context(surface)
    wall = cairo.LinearGradient(0, 0, 0, 520)
    wall.add_color_stop_rgb(0, 0.10, 0.08, 0.09)
    wall.add_color_stop_rgb(1, 0.22, 0.17, 0.14)
    cr.set_source(wall)
    cr.paint()
    # Stone courses.
    for row in range(12):
        y = row * 44
        offset = (row % 2) * 40
        for col in range(-1, 14):
            x = col * 80 + offset
            shade = 0.16 + rng.random() * 0.06
            cr.set_source_rgb(shade, shade * 0.85, shade * 0.75)
            cr.rectangle(x + 2, y + 2, 76, 40)
            cr.fill()
    floor = cairo.LinearGradient(0, 520, 0, HEIGHT)
    floor.add_color_stop_rgb(0, 0.18, 0.14, 0.11)
    floor.add_color_stop_rgb(1, 0.08, 0.06, 0.05)
    cr.set_source(floor)
    cr.rectangle(0, 520, WIDTH, HEIGHT - 520)
    cr.fill()
    # Shelves along the wall.
    cr.set_source_rgb(0.30, 0.19, 0.10)
    for y in (260, 370):
        cr.rectangle(80, y, 880, 12)
        cr.fill()
    # Barrels on the right.
    for x in (40, 950):
        cr.set_source_rgb(0.28, 0.17, 0.09)
        cr.arc(x, 600, 60, 0, 2 * math.pi)
        cr.fill()
    # The lantern's glow from above.
    glow = cairo.RadialGradient(512, 200, 20, 512, 300, 600)
    glow.add_color_stop_rgba(0, 1.0, 0.8, 0.45, 0.30)
    glow.add_color_stop_rgba(1, 1.0, 0.8, 0.45, 0.0)
    cr.set_source(glow)
    cr.paint()
    return surface


def bottle():
    s, cr = _item()
    cr.set_source_rgb(0.15, 0.45, 0.25)
    cr.rectangle(16, 18, 16, 28)
    cr.fill()
    cr.rectangle(21, 4, 6, 16)
    cr.fill()
    cr.set_source_rgba(1, 1, 1, 0.4)
    cr.rectangle(19, 22, 3, 20)
    cr.fill()
    return s


def candle():
    s, cr = _item()
    cr.set_source_rgb(0.93, 0.88, 0.72)
    cr.rectangle(18, 16, 12, 30)
    cr.fill()
    cr.set_source_rgb(1.0, 0.75, 0.2)
    cr.move_to(24, 2)
    cr.curve_to(30, 10, 28, 15, 24, 15)
    cr.curve_to(20, 15, 18, 10, 24, 2)
    cr.fill()
    return s


def horseshoe():
    s, cr = _item()
    cr.set_source_rgb(0.6, 0.6, 0.62)
    cr.set_line_width(8)
    cr.arc(24, 22, 14, math.pi * 0.9, math.pi * 2.1)
    cr.stroke()
    return s


def spoon():
    s, cr = _item()
    cr.set_source_rgb(0.78, 0.78, 0.8)
    cr.save()
    cr.translate(16, 14)
    cr.scale(1.0, 1.4)
    cr.arc(0, 0, 8, 0, 2 * math.pi)
    cr.restore()
    cr.fill()
    cr.set_line_width(4)
    cr.move_to(20, 24)
    cr.line_to(40, 44)
    cr.stroke()
    return s


def book():
    s, cr = _item()
    cr.set_source_rgb(0.55, 0.12, 0.10)
    cr.rectangle(8, 10, 32, 30)
    cr.fill()
    cr.set_source_rgb(0.95, 0.9, 0.75)
    cr.rectangle(10, 38, 30, 4)
    cr.fill()
    cr.set_source_rgb(0.9, 0.75, 0.3)
    cr.rectangle(14, 18, 20, 3)
    cr.fill()
    return s


def cup():
    s, cr = _item()
    cr.set_source_rgb(0.3, 0.45, 0.7)
    cr.move_to(10, 14)
    cr.line_to(34, 14)
    cr.line_to(31, 42)
    cr.line_to(13, 42)
    cr.close_path()
    cr.fill()
    cr.set_line_width(4)
    cr.arc(36, 26, 7, -math.pi / 2, math.pi / 2)
    cr.stroke()
    return s


def bell():
    s, cr = _item()
    cr.set_source_rgb(0.85, 0.65, 0.2)
    cr.move_to(8, 40)
    cr.curve_to(10, 10, 38, 10, 40, 40)
    cr.close_path()
    cr.fill()
    cr.arc(24, 42, 4, 0, 2 * math.pi)
    cr.fill()
    return s


def coin():
    s, cr = _item()
    cr.set_source_rgb(0.95, 0.78, 0.25)
    cr.arc(24, 24, 14, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0.75, 0.55, 0.15)
    cr.set_line_width(2)
    cr.arc(24, 24, 10, 0, 2 * math.pi)
    cr.stroke()
    return s


def ring():
    s, cr = _item()
    cr.set_source_rgb(0.9, 0.8, 0.4)
    cr.set_line_width(5)
    cr.arc(24, 28, 12, 0, 2 * math.pi)
    cr.stroke()
    cr.set_source_rgb(0.5, 0.8, 1.0)
    cr.arc(24, 14, 5, 0, 2 * math.pi)
    cr.fill()
    return s


def crate():
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, 120, 96)
    cr = cairo.Context(s)
    cr.set_source_rgb(0.45, 0.30, 0.15)
    cr.rectangle(4, 8, 112, 84)
    cr.fill()
    cr.set_source_rgb(0.30, 0.19, 0.09)
    cr.set_line_width(5)
    for y in (30, 60):
        cr.move_to(4, y)
        cr.line_to(116, y)
    cr.move_to(4, 8)
    cr.line_to(116, 92)
    cr.stroke()
    return s


def cover(width, height):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(s)
    shade = cairo.RadialGradient(width / 2, height / 2, min(width, height) * 0.3, width / 2, height / 2,
                                 max(width, height) * 0.7)
    shade.add_color_stop_rgba(0, 0.02, 0.02, 0.05, 0.85)
    shade.add_color_stop_rgba(1, 0.02, 0.02, 0.05, 0.0)
    cr.set_source(shade)
    cr.paint()
    return s


def write_all():
    os.makedirs(os.path.join(FOLDER, "cellar"), exist_ok=True)
    background(random.Random(1950)).write_to_png(os.path.join(FOLDER, "cellar.png"))
    store_unfiltered(os.path.join(FOLDER, "cellar.png"))
    drawings = {"bottle": bottle, "candle": candle, "horseshoe": horseshoe, "spoon": spoon, "book": book,
                "cup": cup, "bell": bell, "coin": coin, "ring": ring}
    for name, draw in drawings.items():
        draw().write_to_png(os.path.join(FOLDER, "cellar", name + ".png"))
    crate().write_to_png(os.path.join(FOLDER, "cellar", "crate.png"))
    for number, (_, _, width, height) in enumerate(AREAS, 1):
        cover(width, height).write_to_png(os.path.join(FOLDER, "cellar", "back_%d.png" % number))
