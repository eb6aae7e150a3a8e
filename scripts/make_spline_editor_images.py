#!/usr/bin/env python3
"""Writes the spline editor's pictures into assets/splines/editor/:
- the 24 button pictures (32 x 32, RGBA): a square night-blue tile with a brass rim, lit in
  lantern gold while the button is on, its sign drawn in shapes (no font): btnaddon/off (a plus),
  btnaddcrosson/off (a plus on a curve), btndel (a cross), btnsetanchoron/off (an anchor mark),
  btnmovedefaulton/off (a straight arrow), btnmovetangenton/off (an arrow that bends),
  btnsave (a floppy disk), btnplayon/off (a triangle), btninfoon/off (an "i"),
  btnsplineon/off (a curve), btnbasepointson/off (three dots on a line), btnspeedandtimeon/off
  (a clock face), btneditparamon/off (three sliders). The tiles are opaque inside their rim, so
  the editor's pixel hit test (alpha 255) takes a click anywhere on them;
- the three cursors (20 x 20, RGBA): cursoradd (a plus), cursoraddcross (a plus on a curve) and
  cursoranchor (an anchor mark), white with a dark edge.

Needs Debian's python3-cairo. Run from the repository root:
/usr/bin/python3 scripts/make_spline_editor_images.py
The drawing uses no randomness: running it again gives the same bytes.
"""
import math
import os

import cairo

from nightdraw import rounded

OUT = os.path.join("assets", "splines", "editor")

BRASS = (0.86, 0.70, 0.42)
NIGHT = (0.10, 0.13, 0.25)
LAMPLIGHT = (1.0, 0.80, 0.40)
INK_ON = (0.18, 0.10, 0.02)
INK_OFF = (0.86, 0.88, 0.95)

SIZE = 32
# Added to every line's width while a cursor's dark edge is drawn.
EDGE = 0


def lw(cr, width):
    cr.set_line_width(width + EDGE)


def tile(cr, on):
    cr.set_source_rgb(*(LAMPLIGHT if on else NIGHT))
    cr.rectangle(0, 0, SIZE, SIZE)
    cr.fill()
    cr.set_source_rgb(*BRASS)
    cr.set_line_width(2)
    rounded(cr, 1, 1, SIZE - 2, SIZE - 2, 4)
    cr.stroke()


def plus(cr, cx, cy, r):
    cr.move_to(cx - r, cy)
    cr.line_to(cx + r, cy)
    cr.move_to(cx, cy - r)
    cr.line_to(cx, cy + r)
    cr.stroke()


def curve(cr):
    cr.move_to(6, 24)
    cr.curve_to(12, 6, 20, 28, 26, 10)
    cr.stroke()


def sign_add(cr):
    lw(cr, 3)
    plus(cr, 16, 16, 8)


def sign_add_cross(cr):
    lw(cr, 1.5)
    curve(cr)
    lw(cr, 2.5)
    plus(cr, 16, 16, 6)


def sign_del(cr):
    lw(cr, 3)
    cr.move_to(9, 9)
    cr.line_to(23, 23)
    cr.move_to(23, 9)
    cr.line_to(9, 23)
    cr.stroke()


def anchor_mark(cr, cx, cy, r):
    cr.arc(cx, cy, r * 0.55, 0, 2 * math.pi)
    cr.stroke()
    plus(cr, cx, cy, r)


def sign_anchor(cr):
    lw(cr, 2)
    anchor_mark(cr, 16, 16, 10)


def arrow_head(cr, x, y, angle):
    cr.move_to(x, y)
    cr.line_to(x - 7 * math.cos(angle - 0.5), y - 7 * math.sin(angle - 0.5))
    cr.line_to(x - 7 * math.cos(angle + 0.5), y - 7 * math.sin(angle + 0.5))
    cr.close_path()
    cr.fill()


def sign_move_default(cr):
    lw(cr, 2.5)
    cr.move_to(6, 16)
    cr.line_to(22, 16)
    cr.stroke()
    arrow_head(cr, 27, 16, 0)


def sign_move_tangent(cr):
    lw(cr, 2.5)
    cr.move_to(6, 24)
    cr.curve_to(10, 8, 18, 8, 22, 12)
    cr.stroke()
    arrow_head(cr, 26, 17, math.pi / 4)


def sign_save(cr):
    lw(cr, 2)
    cr.rectangle(8, 8, 16, 16)
    cr.stroke()
    cr.rectangle(12, 8, 8, 5)
    cr.fill()
    cr.rectangle(11, 17, 10, 7)
    cr.stroke()


def sign_play(cr):
    cr.move_to(11, 8)
    cr.line_to(24, 16)
    cr.line_to(11, 24)
    cr.close_path()
    cr.fill()


def sign_info(cr):
    cr.arc(16, 9, 2.5, 0, 2 * math.pi)
    cr.fill()
    cr.rectangle(14, 13, 4, 12)
    cr.fill()


def sign_spline(cr):
    lw(cr, 2.5)
    curve(cr)


def sign_basepoints(cr):
    lw(cr, 1)
    cr.move_to(6, 20)
    cr.line_to(26, 12)
    cr.stroke()
    for x, y in ((7, 20), (16, 16), (25, 12)):
        cr.arc(x, y, 3, 0, 2 * math.pi)
        cr.fill()


def sign_speed_and_time(cr):
    lw(cr, 2)
    cr.arc(16, 16, 9, 0, 2 * math.pi)
    cr.stroke()
    cr.move_to(16, 16)
    cr.line_to(16, 10)
    cr.move_to(16, 16)
    cr.line_to(21, 18)
    cr.stroke()


def sign_edit_param(cr):
    lw(cr, 1.5)
    for y, knob in ((9, 20), (16, 11), (23, 17)):
        cr.move_to(7, y)
        cr.line_to(25, y)
        cr.stroke()
        cr.rectangle(knob - 2, y - 3, 4, 6)
        cr.fill()


BUTTONS = [
    ("btnadd", sign_add, True),
    ("btnaddcross", sign_add_cross, True),
    ("btndel", sign_del, False),
    ("btnsetanchor", sign_anchor, True),
    ("btnmovedefault", sign_move_default, True),
    ("btnmovetangent", sign_move_tangent, True),
    ("btnsave", sign_save, False),
    ("btnplay", sign_play, True),
    ("btninfo", sign_info, True),
    ("btnspline", sign_spline, True),
    ("btnbasepoints", sign_basepoints, True),
    ("btnspeedandtime", sign_speed_and_time, True),
    ("btneditparam", sign_edit_param, True),
]


def button(name, sign, on):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, SIZE, SIZE)
    cr = cairo.Context(surface)
    tile(cr, on)
    cr.set_source_rgb(*(INK_ON if on else INK_OFF))
    sign(cr)
    surface.write_to_png(os.path.join(OUT, name + ".png"))


def cursor(name, sign):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 20, 20)
    cr = cairo.Context(surface)
    cr.scale(20 / SIZE, 20 / SIZE)
    # A dark edge under the white sign keeps it readable on the pale editor.
    global EDGE
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    for colour, edge in (((0.05, 0.05, 0.12), 3), ((1.0, 1.0, 1.0), 0)):
        EDGE = edge
        cr.set_source_rgb(*colour)
        sign(cr)
    EDGE = 0
    surface.write_to_png(os.path.join(OUT, name + ".png"))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, sign, switches in BUTTONS:
        if switches:
            button(name + "on", sign, True)
            button(name + "off", sign, False)
        else:
            button(name, sign, False)
    cursor("cursoradd", sign_add)
    cursor("cursoraddcross", sign_add_cross)
    cursor("cursoranchor", sign_anchor)


if __name__ == "__main__":
    main()
