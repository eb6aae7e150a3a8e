"""The well's pictures for make_chapter_images.py:
- assets/images/chapter/wellcloseup.png: the well close-up's backdrop (1024 x 768, opaque): the
  winch frame under the well's roof against the night sky, its beam with the three axles the
  gears turn on (the middle one bare until the loose gear is set on it), the dark shaft in which
  the bucket hangs, and the stone rim in front, in the warm light of the lamp under the roof.
- assets/images/chapter/items/cellardoor_open.png (120 x 100, RGBA): the cellar door flung open
  on its frame, the steps going down into the dark with the lantern's glow on them.
"""
import math
import os
import random

import cairo

from nightdraw import rounded, store_unfiltered

WIDTH, HEIGHT = 1024, 768
FOLDER = os.path.join("assets", "images", "chapter")

# The winch's axles (the gears' centres in the close-up: crank, loose gear's slot, drum) and the
# shaft's mouth (centre and half axes), where the bucket hangs.
AXLES = [(390, 150, 9), (464, 150, 6), (558, 150, 30)]
MOUTH = (512, 470, 330, 112)


def _sky(cr):
    sky = cairo.LinearGradient(0, 0, 0, 420)
    sky.add_color_stop_rgb(0.0, 0.03, 0.04, 0.12)
    sky.add_color_stop_rgb(1.0, 0.14, 0.12, 0.28)
    cr.set_source(sky)
    cr.paint()


def _stars(cr, rng):
    for _ in range(70):
        x, y = rng.uniform(0, WIDTH), rng.uniform(0, 380)
        cr.set_source_rgba(0.95, 0.95, 1.0, rng.uniform(0.25, 0.8))
        cr.arc(x, y, rng.uniform(0.6, 1.5), 0, 2 * math.pi)
        cr.fill()


def _wood(cr, x, y, width, height, across):
    """A timber of the frame, its grain lit from the lamp's side."""
    grain = cairo.LinearGradient(x, y, x + (0 if across else width), y + (height if across else 0))
    grain.add_color_stop_rgb(0, 0.22, 0.14, 0.09)
    grain.add_color_stop_rgb(0.45, 0.40, 0.26, 0.15)
    grain.add_color_stop_rgb(1, 0.17, 0.11, 0.08)
    cr.set_source(grain)
    cr.rectangle(x, y, width, height)
    cr.fill()
    cr.set_source_rgba(0.08, 0.05, 0.03, 0.5)
    cr.set_line_width(1)
    for k in range(1, 4):
        if across:
            cr.move_to(x, y + height * k / 4)
            cr.line_to(x + width, y + height * k / 4 + 2)
        else:
            cr.move_to(x + width * k / 4, y)
            cr.line_to(x + width * k / 4 + 2, y + height)
    cr.stroke()


def _frame(cr):
    # The roof's eaves over the winch and the two posts that carry its beam.
    cr.move_to(0, 0)
    cr.line_to(WIDTH, 0)
    cr.line_to(WIDTH, 30)
    cr.line_to(512, 58)
    cr.line_to(0, 30)
    cr.close_path()
    cr.set_source_rgb(0.16, 0.10, 0.08)
    cr.fill()
    for x in (230, 762):
        _wood(cr, x, 30, 32, 400, False)
    _wood(cr, 216, 126, 592, 48, True)
    # Iron plates under the axles; the loose gear's axle stands bare.
    for x, y, hub in AXLES:
        plate = cairo.RadialGradient(x - 4, y - 4, 1, x, y, hub + 14)
        plate.add_color_stop_rgb(0, 0.50, 0.48, 0.46)
        plate.add_color_stop_rgb(1, 0.18, 0.17, 0.17)
        cr.set_source(plate)
        cr.arc(x, y, hub + 12, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgb(0.08, 0.07, 0.07)
        cr.arc(x, y, max(3, hub * 0.4), 0, 2 * math.pi)
        cr.fill()


def _shaft(cr):
    cx, cy, rx, ry = MOUTH
    cr.save()
    cr.translate(cx, cy)
    cr.scale(rx, ry)
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()
    deep = cairo.RadialGradient(cx, cy + 20, 10, cx, cy, rx)
    deep.add_color_stop_rgb(0, 0.01, 0.01, 0.03)
    deep.add_color_stop_rgb(0.7, 0.05, 0.05, 0.09)
    deep.add_color_stop_rgb(1, 0.16, 0.14, 0.17)
    cr.set_source(deep)
    cr.fill()
    # The far wall's courses fading into the dark, and the water's glint far below.
    cr.set_source_rgba(0.30, 0.27, 0.30, 0.35)
    cr.set_line_width(2)
    for k in range(3):
        cr.save()
        cr.translate(cx, cy - ry * 0.55 + k * 22)
        cr.scale(rx * (0.92 - k * 0.12), ry * (0.35 - k * 0.06))
        cr.arc(0, 0, 1, math.pi * 1.05, math.pi * 1.95)
        cr.restore()
        cr.stroke()
    glint = cairo.RadialGradient(cx, cy + 40, 2, cx, cy + 40, 90)
    glint.add_color_stop_rgba(0, 0.55, 0.65, 0.85, 0.45)
    glint.add_color_stop_rgba(1, 0.55, 0.65, 0.85, 0.0)
    cr.set_source(glint)
    cr.save()
    cr.translate(cx, cy + 40)
    cr.scale(1, 0.3)
    cr.arc(0, 0, 90, 0, 2 * math.pi)
    cr.restore()
    cr.fill()
    # The capstones round the back of the mouth, over the posts' feet.
    cr.set_line_width(12)
    cr.set_source_rgb(0.30, 0.28, 0.31)
    cr.save()
    cr.translate(cx, cy)
    cr.scale(rx, ry)
    cr.arc(0, 0, 1, math.pi, 2 * math.pi)
    cr.restore()
    cr.stroke()


def _rim(cr, rng):
    cx, cy, rx, ry = MOUTH
    # The wall's face below the mouth's front edge, down to the bottom of the picture.
    cr.move_to(cx - rx, cy)
    cr.save()
    cr.translate(cx, cy)
    cr.scale(rx, ry)
    cr.arc_negative(0, 0, 1, math.pi, 0)
    cr.restore()
    cr.line_to(cx + rx + 140, HEIGHT)
    cr.line_to(cx - rx - 140, HEIGHT)
    cr.close_path()
    face = cairo.LinearGradient(0, cy, 0, HEIGHT)
    face.add_color_stop_rgb(0, 0.24, 0.22, 0.26)
    face.add_color_stop_rgb(1, 0.09, 0.08, 0.11)
    cr.set_source(face)
    cr.fill()
    # Its stones, course by course, each course following the curve of the mouth's front edge.
    for row in range(6):
        spread = rx - 6 + row * 22
        count = 9 + row
        offset = (row % 2) * 0.5
        for k in range(count):
            t0 = (k + offset) / count
            t1 = (k + offset + 0.92) / count
            if t1 > 1:
                continue
            x0 = cx - spread + 2 * spread * t0
            x1 = cx - spread + 2 * spread * t1
            across = ((x0 + x1) / 2 - cx) / spread
            edge = ry * math.sqrt(max(0.0, 1 - across * across))
            top = cy + edge + 16 + row * 46
            shade = 0.30 + rng.uniform(-0.05, 0.05)
            stone = cairo.LinearGradient(0, top, 0, top + 42)
            stone.add_color_stop_rgb(0, shade * 1.15, shade * 1.05, shade * 1.1)
            stone.add_color_stop_rgb(1, shade * 0.6, shade * 0.55, shade * 0.62)
            cr.set_source(stone)
            rounded(cr, x0, top, x1 - x0, 40, 9)
            cr.fill()
    # The lip of the mouth: a ring of capstones in front of the shaft.
    cr.set_line_width(20)
    cr.set_source_rgb(0.36, 0.33, 0.36)
    cr.save()
    cr.translate(cx, cy)
    cr.scale(rx, ry)
    cr.arc(0, 0, 1, 0, math.pi)
    cr.restore()
    cr.stroke()


def _lamplight(cr):
    # The lamp under the roof lights the rim and the beam; the corners sink into the night.
    light = cairo.RadialGradient(512, 260, 30, 512, 360, 620)
    light.add_color_stop_rgba(0, 1.0, 0.82, 0.45, 0.28)
    light.add_color_stop_rgba(1, 1.0, 0.82, 0.45, 0.0)
    cr.set_source(light)
    cr.paint()
    dusk = cairo.RadialGradient(512, 384, 420, 512, 384, 760)
    dusk.add_color_stop_rgba(0, 0.01, 0.01, 0.04, 0.0)
    dusk.add_color_stop_rgba(1, 0.01, 0.01, 0.04, 0.7)
    cr.set_source(dusk)
    cr.paint()


def closeup(rng):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, WIDTH, HEIGHT)
    cr = cairo.Context(surface)
    _sky(cr)
    _stars(cr, rng)
    _frame(cr)
    _shaft(cr)
    _rim(cr, rng)
    _lamplight(cr)
    return surface


def cellar_door_open():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 120, 100)
    cr = cairo.Context(surface)
    # The frame's opening, and the steps going down into it.
    cr.move_to(4, 96)
    cr.line_to(14, 10)
    cr.line_to(106, 10)
    cr.line_to(116, 96)
    cr.close_path()
    cr.set_source_rgb(0.05, 0.04, 0.05)
    cr.fill()
    for step in range(5):
        y = 84 - step * 15
        inset = 16 + step * 4
        glow = 0.16 + (4 - step) * 0.05
        cr.set_source_rgb(glow, glow * 0.78, glow * 0.52)
        cr.rectangle(inset, y, 120 - 2 * inset, 5)
        cr.fill()
    light = cairo.RadialGradient(60, 40, 4, 60, 40, 46)
    light.add_color_stop_rgba(0, 1.0, 0.75, 0.38, 0.45)
    light.add_color_stop_rgba(1, 1.0, 0.75, 0.38, 0.0)
    cr.set_source(light)
    cr.rectangle(14, 10, 92, 86)
    cr.fill()
    # The two leaves laid back on the cobbles either side, seen edge on.
    for x0, x1 in ((0, 12), (108, 120)):
        wood = cairo.LinearGradient(x0, 0, x1, 0)
        wood.add_color_stop_rgb(0, 0.26, 0.16, 0.10)
        wood.add_color_stop_rgb(1, 0.42, 0.28, 0.15)
        cr.set_source(wood)
        cr.rectangle(x0, 6, x1 - x0, 92)
        cr.fill()
        cr.set_source_rgb(0.42, 0.40, 0.38)
        for y in (26, 70):
            cr.rectangle(x0, y, x1 - x0, 5)
            cr.fill()
    return surface


def write_all():
    closeup(random.Random(1951)).write_to_png(os.path.join(FOLDER, "wellcloseup.png"))
    store_unfiltered(os.path.join(FOLDER, "wellcloseup.png"))
    cellar_door_open().write_to_png(os.path.join(FOLDER, "items", "cellardoor_open.png"))
