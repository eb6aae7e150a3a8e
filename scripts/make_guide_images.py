#!/usr/bin/env python3
"""Writes the pictures of the guide book (assets/guide.xml and its dialog):
- assets/images/guide/panel.png (800 x 580, RGBA): the dialog's board, the pause panel's night
  blue with its brass rim and lantern, a rule under the title and one between the contents and
  the page;
- assets/images/guide/button_up.png, button_down.png, button_over.png (150 x 40, RGBA): the
  dialog's buttons, the pause dialog's wooden pills at the guide's size;
- the guide's page pictures, framed night cards at the size the page draws them:
  square.png (480 x 170): the village square, its houses and well under the moon;
  oilcan.png (230 x 170): the oil can poured on the lantern, which burns;
  cellardoor.png (230 x 170): the lit lantern carried to the cellar door, which stands open;
  cellar.png (480 x 170): the cellar in the dark, a few of its things in the lantern's light.

The square and the cellar are the chapter's own drawings (make_chapter_images.py, chapter_cellar.py)
drawn again at the page's scale, with the same seeds; the items are the chapter's item pictures.
Needs Debian's python3-cairo. Run from the repository root: python3 scripts/make_guide_images.py
The drawing uses no randomness of its own: running it again gives the same bytes.
"""
import math
import os
import random

import cairo

import chapter_cellar
import chapter_well
import make_chapter_images as chapter
import make_pause_images as pause
from nightdraw import rounded

OUT = os.path.join("assets", "images", "guide")
CARD_H = 170
RADIUS = 10


def guide_panel(width=800, height=580):
    surface = pause.panel(width, height)
    cr = cairo.Context(surface)
    # The rule between the contents and the page, fading out at its ends.
    rule = cairo.LinearGradient(0, 120, 0, 500)
    rule.add_color_stop_rgba(0.0, *pause.BRASS, 0.0)
    rule.add_color_stop_rgba(0.5, *pause.BRASS, 0.7)
    rule.add_color_stop_rgba(1.0, *pause.BRASS, 0.0)
    cr.set_source(rule)
    cr.rectangle(262, 120, 1.5, 380)
    cr.fill()
    return surface


def button(look):
    surface, _ = pause.pill(150, 40, *pause.WOOD[look])
    return surface


def card(width, draw):
    """A picture of the page: draw paints it into the rounded card, then a thin brass frame."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, CARD_H)
    cr = cairo.Context(surface)
    cr.save()
    rounded(cr, 1, 1, width - 2, CARD_H - 2, RADIUS)
    cr.clip()
    night = cairo.LinearGradient(0, 0, 0, CARD_H)
    night.add_color_stop_rgb(0.0, 0.08, 0.09, 0.20)
    night.add_color_stop_rgb(1.0, 0.03, 0.04, 0.10)
    cr.set_source(night)
    cr.paint()
    draw(cr, width)
    cr.restore()
    cr.set_source_rgba(*pause.BRASS, 0.9)
    cr.set_line_width(2)
    rounded(cr, 1, 1, width - 2, CARD_H - 2, RADIUS)
    cr.stroke()
    return surface


def place(cr, picture, x, y, scale):
    """The item picture with its top left at (x, y), enlarged smoothly by scale."""
    cr.save()
    cr.translate(x, y)
    cr.scale(scale, scale)
    cr.set_source_surface(picture, 0, 0)
    cr.get_source().set_filter(cairo.FILTER_BEST)
    cr.paint()
    cr.restore()


def glow(cr, x, y, radius, alpha):
    light = cairo.RadialGradient(x, y, 0, x, y, radius)
    light.add_color_stop_rgba(0.0, 1.0, 0.80, 0.45, alpha)
    light.add_color_stop_rgba(1.0, 1.0, 0.80, 0.45, 0.0)
    cr.set_source(light)
    cr.arc(x, y, radius, 0, 2 * math.pi)
    cr.fill()


def arrow(cr, x0, y0, x1, y1):
    """A dotted arc of lamplight from one item to the next, with its head at the end."""
    cr.set_source_rgba(*pause.LAMPLIGHT, 0.85)
    middle_x, middle_y = (x0 + x1) / 2, min(y0, y1) - 26
    for i in range(1, 10):
        t = i / 10
        x = (1 - t) ** 2 * x0 + 2 * t * (1 - t) * middle_x + t * t * x1
        y = (1 - t) ** 2 * y0 + 2 * t * (1 - t) * middle_y + t * t * y1
        cr.arc(x, y, 2.2, 0, 2 * math.pi)
        cr.fill()
    angle = math.atan2(y1 - middle_y, x1 - middle_x)
    cr.move_to(x1 + 7 * math.cos(angle), y1 + 7 * math.sin(angle))
    for turn in (2.5, -2.5):
        cr.line_to(x1 + 7 * math.cos(angle + turn), y1 + 7 * math.sin(angle + turn))
    cr.close_path()
    cr.fill()


def square(cr, width):
    # The square as the game draws it, scaled to the card's width, from the roofs to the well.
    scale = width / chapter.WIDTH
    cr.save()
    cr.scale(scale, scale)
    cr.translate(0, -250)
    rng = random.Random(1947)
    chapter.sky(cr, rng)
    chapter.houses(cr, rng)
    chapter.ground(cr, rng)
    chapter.well(cr)
    cr.restore()


def oil_on_the_lantern(cr, width):
    place(cr, chapter.oil_can(), 14, 52, 1.5)
    glow(cr, 170, 92, 70, 0.45)
    place(cr, chapter.lantern(True), 128, 32, 1.5)
    arrow(cr, 72, 60, 134, 70)


def lantern_at_the_door(cr, width):
    glow(cr, 46, 96, 54, 0.40)
    place(cr, chapter.lantern(True), 18, 46, 1.2)
    place(cr, chapter_well.cellar_door_open(), 92, 44, 1.1)
    arrow(cr, 60, 56, 104, 62)


def cellar(cr, width):
    # The cellar as the search shows it, scaled to the card's width round its middle shelves, with
    # a few of its things at their places, drawn larger to be seen, dark but for the lantern's
    # pool of light.
    scale = width / chapter_cellar.WIDTH
    top = 170
    cr.save()
    cr.scale(scale, scale)
    cr.translate(0, -top)
    cr.set_source_surface(chapter_cellar.background(random.Random(1950)), 0, 0)
    cr.paint()
    cr.restore()
    for name in ("bottle", "candle", "spoon", "horseshoe", "book"):
        x, y = chapter_cellar.PLACES[name]
        place(cr, getattr(chapter_cellar, name)(), x * scale, (y - top) * scale, 0.8)
    dark = cairo.RadialGradient(width * 0.5, CARD_H * 0.55, 40, width * 0.5, CARD_H * 0.55, width * 0.5)
    dark.add_color_stop_rgba(0.0, 0.01, 0.02, 0.06, 0.0)
    dark.add_color_stop_rgba(0.7, 0.01, 0.02, 0.06, 0.35)
    dark.add_color_stop_rgba(1.0, 0.01, 0.02, 0.06, 0.85)
    cr.set_source(dark)
    cr.paint()


def main():
    os.makedirs(OUT, exist_ok=True)
    guide_panel().write_to_png(os.path.join(OUT, "panel.png"))
    for look in ("up", "down", "over"):
        button(look).write_to_png(os.path.join(OUT, "button_%s.png" % look))
    card(480, square).write_to_png(os.path.join(OUT, "square.png"))
    card(230, oil_on_the_lantern).write_to_png(os.path.join(OUT, "oilcan.png"))
    card(230, lantern_at_the_door).write_to_png(os.path.join(OUT, "cellardoor.png"))
    card(480, cellar).write_to_png(os.path.join(OUT, "cellar.png"))


if __name__ == "__main__":
    main()
