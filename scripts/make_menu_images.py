#!/usr/bin/env python3
"""Writes the pictures of the front end (the first menu, the player choice and their dialogs):
- assets/images/menu/background.png: the first menu's backdrop (1024 x 768, opaque): the night
  sky over Wispvale with its moon, the village's roofs on a hill with lit windows, a lantern's
  warm glow and a few fireflies over the marsh;
- assets/images/menu/title.png: the game's title "Wispvale" (520 x 140, RGBA) in warm lantern
  gold with a soft glow, and ornament.png: the leaf curl drawn under it (240 x 28);
- assets/images/menu/panel.png (480 x 240), panel_tall.png (440 x 570) and panel_wide.png
  (640 x 480): the dialogs' panels, dark night-blue boards with a thin brass frame (RGBA,
  transparent round corners);
- assets/images/menu/button_up.png, button_down.png, button_over.png: the menu's 260 x 44
  buttons (deep blue with a brass rim; the rollover glows with lantern light);
- assets/images/menu/small_up.png, small_down.png, small_over.png: 120 x 36 buttons of the same
  look for the dialogs' answers;
- assets/images/menu/row_up.png, row_down.png, row_over.png: the 270 x 34 buttons of the player
  choice's names, of the same look;
- assets/images/menu/delete_up.png, delete_down.png, delete_over.png: the 34 x 34 round button
  that deletes a player (a cross);
- assets/images/menu/field.png: the name box (280 x 40): a dark sunken field with a brass edge;
- assets/images/menu/tip.png: the tooltip's back (280 x 34);
- assets/images/menu/achievements/<id>.png and <id>_locked.png (64 x 64): the picture of each
  achievement of assets/scripts/achievements.lua, earned and not yet earned (greyed);
- assets/images/menu/achievements/notice.png (400 x 88): the banner of the notice that shows over
  the game when an achievement is earned: a night-blue board with a brass frame, lantern light
  from its left and a round socket there for the achievement's picture.

Needs Debian's python3-cairo. Run from the repository root: python3 scripts/make_menu_images.py
The drawing is deterministic (fixed seed): running it again gives the same bytes.
"""
import math
import os
import random

import cairo

from nightdraw import rounded, store_unfiltered

OUT = os.path.join("assets", "images", "menu")
WIDTH, HEIGHT = 1024, 768
BRASS = (0.80, 0.62, 0.32)
LANTERN = (1.0, 0.78, 0.38)


def glow(cr, x, y, radius, colour, alpha):
    gradient = cairo.RadialGradient(x, y, 0, x, y, radius)
    gradient.add_color_stop_rgba(0.0, *colour, alpha)
    gradient.add_color_stop_rgba(1.0, *colour, 0.0)
    cr.set_source(gradient)
    cr.arc(x, y, radius, 0, 2 * math.pi)
    cr.fill()


def background(rng):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, WIDTH, HEIGHT)
    cr = cairo.Context(surface)
    sky = cairo.LinearGradient(0, 0, 0, HEIGHT)
    sky.add_color_stop_rgb(0.0, 0.02, 0.03, 0.10)
    sky.add_color_stop_rgb(0.55, 0.09, 0.09, 0.25)
    sky.add_color_stop_rgb(0.80, 0.20, 0.14, 0.30)
    sky.add_color_stop_rgb(1.0, 0.10, 0.08, 0.16)
    cr.set_source(sky)
    cr.paint()
    for _ in range(220):
        x, y = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT * 0.6)
        cr.set_source_rgba(1.0, 0.97, 0.85, rng.uniform(0.25, 0.9))
        cr.arc(x, y, rng.uniform(0.5, 1.6), 0, 2 * math.pi)
        cr.fill()
    # The moon behind the title's right end.
    glow(cr, 860, 130, 130, (0.95, 0.93, 0.80), 0.28)
    cr.set_source_rgb(0.97, 0.95, 0.84)
    cr.arc(860, 130, 38, 0, 2 * math.pi)
    cr.fill()
    # The far hills, then the village on its hill.
    cr.set_source_rgb(0.06, 0.07, 0.13)
    cr.move_to(0, 560)
    for x in range(0, WIDTH + 16, 16):
        cr.line_to(x, 540 + 22 * math.sin(x / 130.0) + 10 * math.sin(x / 41.0))
    cr.line_to(WIDTH, HEIGHT)
    cr.line_to(0, HEIGHT)
    cr.close_path()
    cr.fill()
    windows = []
    cr.set_source_rgb(0.04, 0.04, 0.08)
    x = 520
    while x < WIDTH:
        width = rng.uniform(60, 110)
        base = 600 - 0.12 * (x - 520)
        height = rng.uniform(70, 130)
        cr.move_to(x, base)
        cr.line_to(x, base - height)
        cr.line_to(x + width / 2, base - height - rng.uniform(30, 55))
        cr.line_to(x + width, base - height)
        cr.line_to(x + width, base)
        cr.close_path()
        cr.fill()
        for _ in range(rng.randint(1, 3)):
            windows.append((x + rng.uniform(10, width - 26), base - rng.uniform(25, height - 15)))
        x += width + rng.uniform(-8, 10)
    cr.move_to(0, HEIGHT)
    cr.line_to(0, 640)
    for x in range(0, WIDTH + 16, 16):
        cr.line_to(x, 640 - 0.09 * x + 8 * math.sin(x / 60.0))
    cr.line_to(WIDTH, HEIGHT)
    cr.close_path()
    cr.fill()
    for wx, wy in windows:
        glow(cr, wx + 7, wy + 9, 26, LANTERN, 0.25)
        cr.set_source_rgb(0.95, 0.66, 0.28)
        cr.rectangle(wx, wy, 14, 18)
        cr.fill()
    # A lantern on its post at the left, its light over the ground.
    glow(cr, 120, 560, 240, LANTERN, 0.22)
    cr.set_source_rgb(0.05, 0.04, 0.06)
    cr.rectangle(116, 560, 8, 150)
    cr.fill()
    cr.rectangle(104, 548, 32, 6)
    cr.fill()
    glow(cr, 120, 575, 28, LANTERN, 0.9)
    cr.set_source_rgb(1.0, 0.86, 0.52)
    rounded(cr, 110, 560, 20, 28, 4)
    cr.fill()
    # Fireflies over the marsh.
    for _ in range(26):
        fx, fy = rng.uniform(0, WIDTH), rng.uniform(470, 740)
        glow(cr, fx, fy, rng.uniform(6, 12), (0.85, 1.0, 0.55), 0.6)
        cr.set_source_rgba(1.0, 1.0, 0.8, 0.9)
        cr.arc(fx, fy, 1.4, 0, 2 * math.pi)
        cr.fill()
    return surface


def title():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 520, 140)
    cr = cairo.Context(surface)
    cr.select_font_face("DejaVu Serif", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(92)
    extents = cr.text_extents("Wispvale")
    x = (520 - extents.width) / 2 - extents.x_bearing
    y = 104
    cr.move_to(x, y)
    cr.text_path("Wispvale")
    path = cr.copy_path()
    # The soft glow: the letters stroked wide and faint, several times.
    for width, alpha in ((18, 0.06), (12, 0.10), (7, 0.16)):
        cr.new_path()
        cr.append_path(path)
        cr.set_line_width(width)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.set_source_rgba(*LANTERN, alpha)
        cr.stroke()
    cr.new_path()
    cr.append_path(path)
    fill = cairo.LinearGradient(0, 20, 0, 110)
    fill.add_color_stop_rgb(0.0, 1.0, 0.93, 0.70)
    fill.add_color_stop_rgb(1.0, 0.90, 0.58, 0.22)
    cr.set_source(fill)
    cr.fill_preserve()
    cr.set_line_width(2)
    cr.set_source_rgb(0.35, 0.20, 0.08)
    cr.stroke()
    return surface


def ornament():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 240, 28)
    cr = cairo.Context(surface)
    cr.set_source_rgb(*BRASS)
    cr.set_line_width(2)
    for side in (-1, 1):
        cr.move_to(120 + side * 14, 14)
        cr.curve_to(120 + side * 60, 4, 120 + side * 80, 24, 120 + side * 112, 14)
        cr.stroke()
        cr.arc(120 + side * 112, 14, 3, 0, 2 * math.pi)
        cr.fill()
    glow(cr, 120, 14, 12, LANTERN, 0.8)
    cr.set_source_rgb(1.0, 0.88, 0.55)
    cr.move_to(120, 5)
    cr.line_to(127, 14)
    cr.line_to(120, 23)
    cr.line_to(113, 14)
    cr.close_path()
    cr.fill()
    return surface


def panel(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    rounded(cr, 2, 2, width - 4, height - 4, 18)
    board = cairo.LinearGradient(0, 0, 0, height)
    board.add_color_stop_rgb(0.0, 0.10, 0.11, 0.24)
    board.add_color_stop_rgb(1.0, 0.05, 0.05, 0.13)
    cr.set_source(board)
    cr.fill_preserve()
    cr.set_line_width(3)
    cr.set_source_rgb(*BRASS)
    cr.stroke()
    rounded(cr, 9, 9, width - 18, height - 18, 12)
    cr.set_line_width(1)
    cr.set_source_rgba(*BRASS, 0.45)
    cr.stroke()
    # Lantern light falling in from the top.
    cr.save()
    rounded(cr, 10, 10, width - 20, height - 20, 12)
    cr.clip()
    light = cairo.RadialGradient(width / 2, 0, 0, width / 2, 0, max(width, height) * 0.7)
    light.add_color_stop_rgba(0.0, *LANTERN, 0.16)
    light.add_color_stop_rgba(1.0, *LANTERN, 0.0)
    cr.set_source(light)
    cr.paint()
    cr.restore()
    return surface


def pill_button(width, height, look):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    radius = height / 2 - 1
    rounded(cr, 1, 1, width - 2, height - 2, radius)
    top, bottom, rim = {
        "up": ((0.16, 0.20, 0.36), (0.08, 0.10, 0.20), BRASS),
        "down": ((0.06, 0.08, 0.16), (0.12, 0.15, 0.28), (0.60, 0.46, 0.24)),
        "over": ((0.36, 0.30, 0.30), (0.16, 0.14, 0.24), (1.0, 0.82, 0.46)),
    }[look]
    fill = cairo.LinearGradient(0, 0, 0, height)
    fill.add_color_stop_rgb(0.0, *top)
    fill.add_color_stop_rgb(1.0, *bottom)
    cr.set_source(fill)
    cr.fill_preserve()
    cr.set_line_width(2)
    cr.set_source_rgb(*rim)
    cr.stroke()
    if look == "over":
        cr.save()
        rounded(cr, 2, 2, width - 4, height - 4, radius - 1)
        cr.clip()
        glow(cr, width / 2, height, width * 0.55, LANTERN, 0.35)
        cr.restore()
    return surface


def delete_button(look):
    size = 34
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    cr = cairo.Context(surface)
    fill = {"up": (0.20, 0.10, 0.14), "down": (0.12, 0.06, 0.08), "over": (0.42, 0.16, 0.16)}[look]
    cr.arc(size / 2, size / 2, size / 2 - 2, 0, 2 * math.pi)
    cr.set_source_rgb(*fill)
    cr.fill_preserve()
    cr.set_line_width(2)
    cr.set_source_rgb(*(BRASS if look != "over" else (1.0, 0.82, 0.46)))
    cr.stroke()
    cr.set_line_width(3)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.set_source_rgb(0.96, 0.86, 0.70)
    for a, b in (((11, 11), (23, 23)), ((23, 11), (11, 23))):
        cr.move_to(*a)
        cr.line_to(*b)
        cr.stroke()
    return surface


def field():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 280, 40)
    cr = cairo.Context(surface)
    rounded(cr, 1, 1, 278, 38, 6)
    cr.set_source_rgb(0.02, 0.03, 0.07)
    cr.fill_preserve()
    cr.set_line_width(2)
    cr.set_source_rgb(*BRASS)
    cr.stroke()
    # The inner shadow of a sunken field.
    shade = cairo.LinearGradient(0, 2, 0, 12)
    shade.add_color_stop_rgba(0.0, 0, 0, 0, 0.7)
    shade.add_color_stop_rgba(1.0, 0, 0, 0, 0.0)
    rounded(cr, 3, 3, 274, 34, 5)
    cr.set_source(shade)
    cr.fill()
    return surface


def tip():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 280, 34)
    cr = cairo.Context(surface)
    rounded(cr, 1, 1, 278, 32, 8)
    cr.set_source_rgba(0.95, 0.88, 0.70, 0.95)
    cr.fill_preserve()
    cr.set_line_width(2)
    cr.set_source_rgb(0.45, 0.30, 0.12)
    cr.stroke()
    return surface


def eye(cr):
    cr.move_to(10, 32)
    cr.curve_to(22, 14, 42, 14, 54, 32)
    cr.curve_to(42, 50, 22, 50, 10, 32)
    cr.close_path()
    cr.set_source_rgb(0.95, 0.92, 0.82)
    cr.fill_preserve()
    cr.set_line_width(2.5)
    cr.set_source_rgb(0.30, 0.20, 0.10)
    cr.stroke()
    cr.arc(32, 32, 9, 0, 2 * math.pi)
    cr.set_source_rgb(0.25, 0.45, 0.70)
    cr.fill()
    cr.arc(32, 32, 4, 0, 2 * math.pi)
    cr.set_source_rgb(0.05, 0.05, 0.08)
    cr.fill()
    cr.arc(35, 29, 2, 0, 2 * math.pi)
    cr.set_source_rgb(1, 1, 1)
    cr.fill()


def lantern(cr):
    glow(cr, 32, 36, 28, LANTERN, 0.7)
    cr.set_source_rgb(0.20, 0.14, 0.10)
    cr.arc(32, 10, 5, math.pi, 2 * math.pi)
    cr.set_line_width(2.5)
    cr.stroke()
    cr.rectangle(20, 14, 24, 5)
    cr.fill()
    rounded(cr, 22, 19, 20, 28, 4)
    cr.set_source_rgb(1.0, 0.84, 0.45)
    cr.fill_preserve()
    cr.set_line_width(2.5)
    cr.set_source_rgb(0.20, 0.14, 0.10)
    cr.stroke()
    cr.move_to(32, 40)
    cr.curve_to(26, 33, 31, 28, 32, 23)
    cr.curve_to(34, 29, 38, 33, 32, 40)
    cr.set_source_rgb(0.95, 0.45, 0.12)
    cr.fill()
    cr.set_source_rgb(0.20, 0.14, 0.10)
    cr.rectangle(20, 47, 24, 5)
    cr.fill()


def achievement(draw, locked):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 64, 64)
    cr = cairo.Context(surface)
    cr.arc(32, 32, 30, 0, 2 * math.pi)
    cr.set_source_rgb(0.10, 0.11, 0.24)
    cr.fill_preserve()
    cr.set_line_width(3)
    cr.set_source_rgb(*BRASS)
    cr.stroke()
    cr.save()
    cr.arc(32, 32, 28, 0, 2 * math.pi)
    cr.clip()
    draw(cr)
    cr.restore()
    if locked:
        # Greyed: the colour taken out and darkened, the rim kept faint.
        cr.set_operator(cairo.OPERATOR_HSL_SATURATION)
        cr.set_source_rgb(0.5, 0.5, 0.5)
        cr.mask_surface(surface, 0, 0)
        cr.set_operator(cairo.OPERATOR_ATOP)
        cr.set_source_rgba(0.05, 0.05, 0.10, 0.55)
        cr.paint()
    return surface


def notice():
    width, height = 400, 88
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    rounded(cr, 2, 2, width - 4, height - 4, 16)
    board = cairo.LinearGradient(0, 0, 0, height)
    board.add_color_stop_rgba(0.0, 0.11, 0.12, 0.27, 0.94)
    board.add_color_stop_rgba(1.0, 0.05, 0.05, 0.14, 0.94)
    cr.set_source(board)
    cr.fill_preserve()
    cr.set_line_width(3)
    cr.set_source_rgb(*BRASS)
    cr.stroke()
    rounded(cr, 8, 8, width - 16, height - 16, 11)
    cr.set_line_width(1)
    cr.set_source_rgba(*BRASS, 0.45)
    cr.stroke()
    # The achievement's picture sits in the socket; its light spills over the board.
    cr.save()
    rounded(cr, 9, 9, width - 18, height - 18, 11)
    cr.clip()
    glow(cr, 44, 44, 170, LANTERN, 0.22)
    cr.restore()
    cr.arc(44, 44, 33, 0, 2 * math.pi)
    cr.set_source_rgb(0.04, 0.04, 0.10)
    cr.fill_preserve()
    cr.set_line_width(2)
    cr.set_source_rgba(*BRASS, 0.8)
    cr.stroke()
    # A thin brass rule between the heading and the text.
    rule = cairo.LinearGradient(88, 0, width - 20, 0)
    rule.add_color_stop_rgba(0.0, *BRASS, 0.8)
    rule.add_color_stop_rgba(1.0, *BRASS, 0.0)
    cr.set_source(rule)
    cr.rectangle(88, 37, width - 108, 1.5)
    cr.fill()
    return surface


def write(surface, *path):
    folder = os.path.join(OUT, *path[:-1])
    os.makedirs(folder, exist_ok=True)
    surface.write_to_png(os.path.join(folder, path[-1]))


def main():
    write(background(random.Random(2026)), "background.png")
    store_unfiltered(os.path.join(OUT, "background.png"))
    write(title(), "title.png")
    write(ornament(), "ornament.png")
    write(panel(480, 240), "panel.png")
    write(panel(440, 570), "panel_tall.png")
    write(panel(640, 480), "panel_wide.png")
    for look in ("up", "down", "over"):
        write(pill_button(260, 44, look), "button_%s.png" % look)
        write(pill_button(120, 36, look), "small_%s.png" % look)
        write(pill_button(270, 34, look), "row_%s.png" % look)
        write(delete_button(look), "delete_%s.png" % look)
    write(field(), "field.png")
    write(tip(), "tip.png")
    for name, draw in (("quickeyes", eye), ("lamplighter", lantern)):
        write(achievement(draw, False), "achievements", name + ".png")
        write(achievement(draw, True), "achievements", name + "_locked.png")
    write(notice(), "achievements", "notice.png")


if __name__ == "__main__":
    main()
