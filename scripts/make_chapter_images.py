#!/usr/bin/env python3
"""Writes the pictures of the sample chapter "Lantern Night":
- assets/images/chapter/square.png: the village square at night (1024 x 768, opaque), the game
  window's backdrop: a starry sky with a moon, house fronts with lit windows, a cobbled square
  and the well in its middle under a soft lantern glow.
- assets/images/chapter/darkness.png: the flashlight's darkness (1024 x 768, RGBA): deep blue
  night, nearly opaque, with a soft round hole of light in its middle that the overlay moves
  onto its spot.
- assets/images/cursors/pointer.png, hand.png, look.png: the game's cursor sprites (32 x 32,
  RGBA): an arrow with its tip at the top left, an open hand and a magnifying glass.
- assets/images/common/red.png: the plain red square that fetch windows show without an image.

Needs Debian's python3-cairo. Run from the repository root: python3 scripts/make_chapter_images.py
The drawing is deterministic (fixed seed): running it again gives the same bytes.
"""
import math
import os
import random

import cairo

OUT = os.path.join("assets", "images", "chapter")
WIDTH, HEIGHT = 1024, 768
HORIZON = 470


def sky(cr, rng):
    gradient = cairo.LinearGradient(0, 0, 0, HORIZON)
    gradient.add_color_stop_rgb(0.0, 0.03, 0.04, 0.12)
    gradient.add_color_stop_rgb(0.7, 0.10, 0.10, 0.28)
    gradient.add_color_stop_rgb(1.0, 0.22, 0.16, 0.32)
    cr.set_source(gradient)
    cr.rectangle(0, 0, WIDTH, HORIZON)
    cr.fill()
    for _ in range(140):
        x, y = rng.uniform(0, WIDTH), rng.uniform(0, HORIZON - 120)
        cr.set_source_rgba(1.0, 0.97, 0.85, rng.uniform(0.3, 0.9))
        cr.arc(x, y, rng.uniform(0.6, 1.6), 0, 2 * math.pi)
        cr.fill()
    glow = cairo.RadialGradient(820, 110, 20, 820, 110, 110)
    glow.add_color_stop_rgba(0, 0.95, 0.92, 0.75, 0.35)
    glow.add_color_stop_rgba(1, 0.95, 0.92, 0.75, 0.0)
    cr.set_source(glow)
    cr.arc(820, 110, 110, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0.96, 0.94, 0.82)
    cr.arc(820, 110, 34, 0, 2 * math.pi)
    cr.fill()


def houses(cr, rng):
    fronts = [(0, 150, 230), (150, 120, 260), (270, 170, 200), (640, 160, 250), (800, 120, 210), (920, 104, 270)]
    for left, width, height in fronts:
        top = HORIZON - height
        cr.set_source_rgb(0.08, 0.07, 0.11)
        cr.move_to(left, HORIZON)
        cr.line_to(left, top)
        cr.line_to(left + width / 2, top - 60)
        cr.line_to(left + width, top)
        cr.line_to(left + width, HORIZON)
        cr.close_path()
        cr.fill()
        for row in range(2):
            for column in range(2):
                if rng.random() < 0.35:
                    continue
                x = left + width * (0.22 + 0.36 * column)
                y = top + 40 + row * 80
                light = cairo.LinearGradient(x, y, x, y + 40)
                light.add_color_stop_rgb(0, 0.98, 0.78, 0.38)
                light.add_color_stop_rgb(1, 0.80, 0.45, 0.16)
                cr.set_source(light)
                cr.rectangle(x, y, width * 0.2, 40)
                cr.fill()


def ground(cr, rng):
    gradient = cairo.LinearGradient(0, HORIZON, 0, HEIGHT)
    gradient.add_color_stop_rgb(0, 0.16, 0.14, 0.18)
    gradient.add_color_stop_rgb(1, 0.07, 0.06, 0.09)
    cr.set_source(gradient)
    cr.rectangle(0, HORIZON, WIDTH, HEIGHT - HORIZON)
    cr.fill()
    cr.set_line_width(1.2)
    for row in range(14):
        y = HORIZON + 12 + row * (18 + row * 1.5)
        offset = rng.uniform(0, 30)
        for column in range(-1, 40):
            x = offset + column * (30 + row * 2)
            cr.set_source_rgba(0.02, 0.02, 0.03, 0.55)
            cr.save()
            cr.translate(x, y)
            cr.scale(1.0 + row * 0.07, 0.45 + row * 0.03)
            cr.arc(0, 0, 12, 0, 2 * math.pi)
            cr.restore()
            cr.stroke()


def well(cr):
    cx, base = 512, 600
    glow = cairo.RadialGradient(cx, base - 90, 10, cx, base - 90, 260)
    glow.add_color_stop_rgba(0, 1.0, 0.82, 0.45, 0.45)
    glow.add_color_stop_rgba(1, 1.0, 0.82, 0.45, 0.0)
    cr.set_source(glow)
    cr.rectangle(0, 0, WIDTH, HEIGHT)
    cr.fill()
    stone = cairo.LinearGradient(cx - 90, 0, cx + 90, 0)
    stone.add_color_stop_rgb(0, 0.30, 0.27, 0.30)
    stone.add_color_stop_rgb(0.5, 0.52, 0.47, 0.46)
    stone.add_color_stop_rgb(1, 0.26, 0.23, 0.27)
    cr.set_source(stone)
    cr.rectangle(cx - 90, base - 70, 180, 70)
    cr.fill()
    cr.set_source_rgb(0.12, 0.10, 0.12)
    cr.save()
    cr.translate(cx, base - 70)
    cr.scale(90, 16)
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()
    cr.fill()
    cr.set_source_rgb(0.28, 0.19, 0.12)
    for side in (-1, 1):
        cr.rectangle(cx + side * 80 - 6, base - 190, 12, 125)
        cr.fill()
    cr.move_to(cx - 110, base - 180)
    cr.line_to(cx, base - 240)
    cr.line_to(cx + 110, base - 180)
    cr.close_path()
    cr.set_source_rgb(0.20, 0.13, 0.10)
    cr.fill()


def darkness():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH, HEIGHT)
    cr = cairo.Context(surface)
    cx, cy = WIDTH / 2, HEIGHT / 2
    hole = cairo.RadialGradient(cx, cy, 60, cx, cy, 190)
    hole.add_color_stop_rgba(0.0, 0.01, 0.02, 0.06, 0.0)
    hole.add_color_stop_rgba(0.6, 0.01, 0.02, 0.06, 0.55)
    hole.add_color_stop_rgba(1.0, 0.01, 0.02, 0.06, 0.94)
    cr.set_source(hole)
    cr.rectangle(0, 0, WIDTH, HEIGHT)
    cr.fill()
    return surface


def cursor_surface():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 32, 32)
    cr = cairo.Context(surface)
    cr.set_line_join(cairo.LINE_JOIN_ROUND)
    cr.set_line_width(1.5)
    return surface, cr


def outlined(cr, fill):
    cr.set_source_rgb(*fill)
    cr.fill_preserve()
    cr.set_source_rgb(0.10, 0.07, 0.05)
    cr.stroke()


def pointer():
    surface, cr = cursor_surface()
    cr.move_to(2, 2)
    cr.line_to(2, 24)
    cr.line_to(8, 18)
    cr.line_to(13, 28)
    cr.line_to(17, 26)
    cr.line_to(12, 17)
    cr.line_to(20, 17)
    cr.close_path()
    outlined(cr, (0.98, 0.88, 0.58))
    return surface


def hand():
    surface, cr = cursor_surface()
    for i, height in enumerate((14, 17, 16, 13)):
        x = 8 + i * 5
        cr.rectangle(x, 16 - height + 4, 4.5, height)
    cr.rectangle(8, 14, 19.5, 12)
    cr.move_to(8, 20)
    cr.line_to(3, 14)
    cr.line_to(5, 12)
    cr.line_to(9, 16)
    outlined(cr, (0.96, 0.80, 0.62))
    return surface


def look():
    surface, cr = cursor_surface()
    cr.set_line_width(4)
    cr.move_to(18, 18)
    cr.line_to(29, 29)
    cr.set_source_rgb(0.35, 0.22, 0.12)
    cr.stroke()
    cr.set_line_width(1.5)
    cr.arc(12, 12, 9, 0, 2 * math.pi)
    cr.set_source_rgba(0.70, 0.85, 0.95, 0.45)
    cr.fill_preserve()
    cr.set_source_rgb(0.10, 0.07, 0.05)
    cr.stroke()
    return surface


def red():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 32, 32)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1.0, 0.0, 0.0)
    cr.paint()
    return surface


def write(surface, *path):
    folder = os.path.join("assets", "images", *path[:-1])
    os.makedirs(folder, exist_ok=True)
    surface.write_to_png(os.path.join(folder, path[-1]))


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(1947)
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, WIDTH, HEIGHT)
    cr = cairo.Context(surface)
    sky(cr, rng)
    houses(cr, rng)
    ground(cr, rng)
    well(cr)
    surface.write_to_png(os.path.join(OUT, "square.png"))
    write(darkness(), "chapter", "darkness.png")
    write(pointer(), "cursors", "pointer.png")
    write(hand(), "cursors", "hand.png")
    write(look(), "cursors", "look.png")
    write(red(), "common", "red.png")


if __name__ == "__main__":
    main()
