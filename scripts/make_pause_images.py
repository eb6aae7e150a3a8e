#!/usr/bin/env python3
"""Writes the pictures of the pause dialog and the HUD's menu button:
- assets/images/pause/panel.png (380 x 360, RGBA): the dialog's panel, a rounded board of deep
  night blue lit warmly from the top, with a brass double rim, a small lantern over the title and
  a thin rule under it;
- assets/images/pause/shade.png (64 x 48, RGBA): the veil over the game while the dialog (or the
  leave question) is open, darker towards the edges; it is drawn 16 times enlarged over the whole
  screen;
- assets/images/pause/button_up.png, button_down.png, button_over.png (260 x 44, RGBA): the
  dialog's buttons, dark wooden pills with a brass rim, pressed darker, lit under the pointer;
- assets/images/pause/menu_up.png, menu_down.png, menu_over.png (120 x 36, RGBA): the HUD's menu
  button, a night-blue pill with a brass rim and three short lantern-light bars at its left, the
  label to their right;
- assets/images/pause/guide_up.png, guide_down.png, guide_over.png (120 x 36, RGBA): the HUD's
  guide button, the same pill with an open book in lantern light at its left.

Needs Debian's python3-cairo. Run from the repository root: python3 scripts/make_pause_images.py
The drawing uses no randomness: running it again gives the same bytes.
"""
import math
import os

import cairo

from nightdraw import rounded

OUT = os.path.join("assets", "images", "pause")

BRASS = (0.86, 0.70, 0.42)
BRASS_DARK = (0.45, 0.33, 0.18)
LAMPLIGHT = (1.0, 0.86, 0.55)


def lantern(cr, cx, top, scale):
    """A small hanging lantern, its light glowing round it."""
    glow = cairo.RadialGradient(cx, top + 20 * scale, 0, cx, top + 20 * scale, 34 * scale)
    glow.add_color_stop_rgba(0.0, 1.0, 0.80, 0.45, 0.55)
    glow.add_color_stop_rgba(1.0, 1.0, 0.80, 0.45, 0.0)
    cr.set_source(glow)
    cr.arc(cx, top + 20 * scale, 34 * scale, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(*BRASS_DARK)
    cr.set_line_width(1.6 * scale)
    cr.arc(cx, top + 3 * scale, 3 * scale, math.pi, 2 * math.pi)
    cr.stroke()
    # Cap, glass and base.
    cr.set_source_rgb(*BRASS)
    cr.move_to(cx - 9 * scale, top + 9 * scale)
    cr.line_to(cx, top + 3 * scale)
    cr.line_to(cx + 9 * scale, top + 9 * scale)
    cr.close_path()
    cr.fill()
    glass = cairo.LinearGradient(0, top + 9 * scale, 0, top + 31 * scale)
    glass.add_color_stop_rgb(0.0, 1.0, 0.93, 0.70)
    glass.add_color_stop_rgb(1.0, 1.0, 0.72, 0.30)
    cr.set_source(glass)
    rounded(cr, cx - 7 * scale, top + 9 * scale, 14 * scale, 22 * scale, 3 * scale)
    cr.fill()
    cr.set_source_rgb(*BRASS_DARK)
    cr.set_line_width(1.2 * scale)
    rounded(cr, cx - 7 * scale, top + 9 * scale, 14 * scale, 22 * scale, 3 * scale)
    cr.stroke()
    cr.move_to(cx, top + 9 * scale)
    cr.line_to(cx, top + 31 * scale)
    cr.stroke()
    cr.set_source_rgb(*BRASS)
    rounded(cr, cx - 10 * scale, top + 31 * scale, 20 * scale, 4 * scale, 1.5 * scale)
    cr.fill()


def panel(width=380, height=360):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    # Soft shadow under the board.
    for i in range(6, 0, -1):
        cr.set_source_rgba(0, 0, 0.02, 0.07)
        rounded(cr, 6 - i + 2, 6 - i + 4, width - 12 + 2 * i - 4, height - 12 + 2 * i - 4, 22 + i)
        cr.fill()
    board = cairo.LinearGradient(0, 6, 0, height - 6)
    board.add_color_stop_rgb(0.0, 0.11, 0.12, 0.25)
    board.add_color_stop_rgb(1.0, 0.04, 0.05, 0.12)
    cr.set_source(board)
    rounded(cr, 6, 6, width - 12, height - 12, 22)
    cr.fill()
    # Lantern light falling from the top of the board.
    cr.save()
    rounded(cr, 6, 6, width - 12, height - 12, 22)
    cr.clip()
    light = cairo.RadialGradient(width / 2, 20, 10, width / 2, 20, height * 0.8)
    light.add_color_stop_rgba(0.0, 1.0, 0.78, 0.42, 0.30)
    light.add_color_stop_rgba(1.0, 1.0, 0.78, 0.42, 0.0)
    cr.set_source(light)
    cr.paint()
    cr.restore()
    # Brass double rim.
    cr.set_source_rgb(*BRASS)
    cr.set_line_width(3)
    rounded(cr, 7.5, 7.5, width - 15, height - 15, 21)
    cr.stroke()
    cr.set_source_rgba(*BRASS, 0.55)
    cr.set_line_width(1)
    rounded(cr, 14.5, 14.5, width - 29, height - 29, 15)
    cr.stroke()
    lantern(cr, width / 2, 14, 1.0)
    # The rule under the title, fading out at its ends.
    rule = cairo.LinearGradient(60, 0, width - 60, 0)
    rule.add_color_stop_rgba(0.0, *BRASS, 0.0)
    rule.add_color_stop_rgba(0.5, *BRASS, 0.9)
    rule.add_color_stop_rgba(1.0, *BRASS, 0.0)
    cr.set_source(rule)
    cr.rectangle(60, 96, width - 120, 1.5)
    cr.fill()
    return surface


def shade(width=64, height=48):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    veil = cairo.RadialGradient(width / 2, height / 2, 4, width / 2, height / 2, width * 0.62)
    veil.add_color_stop_rgba(0.0, 0.01, 0.02, 0.07, 0.50)
    veil.add_color_stop_rgba(1.0, 0.01, 0.02, 0.07, 0.80)
    cr.set_source(veil)
    cr.paint()
    return surface


def pill(width, height, top, bottom, rim, glow):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    radius = height / 2 - 1
    body = cairo.LinearGradient(0, 1, 0, height - 1)
    body.add_color_stop_rgb(0.0, *top)
    body.add_color_stop_rgb(1.0, *bottom)
    cr.set_source(body)
    rounded(cr, 1, 1, width - 2, height - 2, radius)
    cr.fill()
    if glow > 0:
        cr.save()
        rounded(cr, 1, 1, width - 2, height - 2, radius)
        cr.clip()
        light = cairo.RadialGradient(width / 2, height / 2, 2, width / 2, height / 2, width / 2)
        light.add_color_stop_rgba(0.0, 1.0, 0.80, 0.45, glow)
        light.add_color_stop_rgba(1.0, 1.0, 0.80, 0.45, 0.0)
        cr.set_source(light)
        cr.paint()
        cr.restore()
    # A highlight along the upper edge, then the rim.
    cr.set_source_rgba(1, 0.95, 0.85, 0.16)
    rounded(cr, 4, 3, width - 8, height / 2 - 3, radius - 3)
    cr.fill()
    cr.set_source_rgb(*rim)
    cr.set_line_width(2)
    rounded(cr, 2, 2, width - 4, height - 4, radius - 1)
    cr.stroke()
    return surface, cr


WOOD = {
    "up": ((0.36, 0.24, 0.15), (0.20, 0.12, 0.07), BRASS, 0.0),
    "down": ((0.18, 0.11, 0.06), (0.28, 0.18, 0.11), BRASS_DARK, 0.0),
    "over": ((0.44, 0.30, 0.18), (0.24, 0.15, 0.09), LAMPLIGHT, 0.35),
}

NIGHT = {
    "up": ((0.16, 0.19, 0.36), (0.07, 0.08, 0.18), BRASS, 0.0),
    "down": ((0.06, 0.07, 0.15), (0.12, 0.14, 0.28), BRASS_DARK, 0.0),
    "over": ((0.22, 0.25, 0.44), (0.09, 0.10, 0.22), LAMPLIGHT, 0.3),
}


def dialog_button(look):
    surface, _ = pill(260, 44, *WOOD[look])
    return surface


def menu_button(look):
    surface, cr = pill(120, 36, *NIGHT[look])
    # Three bars of lantern light: the sign of a menu.
    cr.set_source_rgb(*(LAMPLIGHT if look != "down" else BRASS))
    for row in range(3):
        rounded(cr, 14, 11 + row * 6, 16, 3, 1.5)
        cr.fill()
    return surface


def guide_button(look):
    surface, cr = pill(120, 36, *NIGHT[look])
    # An open book: two pages rising from the spine, a line of text on each.
    cr.set_source_rgb(*(LAMPLIGHT if look != "down" else BRASS))
    for side in (-1, 1):
        cr.move_to(22, 13)
        cr.curve_to(22 + side * 4, 10, 22 + side * 8, 10, 22 + side * 11, 11)
        cr.line_to(22 + side * 11, 25)
        cr.curve_to(22 + side * 8, 24, 22 + side * 4, 24, 22, 27)
        cr.close_path()
        cr.fill()
    cr.set_source_rgb(*NIGHT[look][1])
    cr.set_line_width(1)
    cr.move_to(22, 13)
    cr.line_to(22, 27)
    cr.stroke()
    for side in (-1, 1):
        for row in range(3):
            cr.move_to(22 + side * 3, 15.5 + row * 3.5)
            cr.line_to(22 + side * 9, 15.5 + row * 3.5)
            cr.stroke()
    return surface


def main():
    os.makedirs(OUT, exist_ok=True)
    panel().write_to_png(os.path.join(OUT, "panel.png"))
    shade().write_to_png(os.path.join(OUT, "shade.png"))
    for look in ("up", "down", "over"):
        dialog_button(look).write_to_png(os.path.join(OUT, "button_%s.png" % look))
        menu_button(look).write_to_png(os.path.join(OUT, "menu_%s.png" % look))
        guide_button(look).write_to_png(os.path.join(OUT, "guide_%s.png" % look))


if __name__ == "__main__":
    main()
