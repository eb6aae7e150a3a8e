#!/usr/bin/env python3
"""Writes the options dialog's pictures and the loading animation of the sample content:
- assets/images/options/button_up.png, button_down.png, button_over.png: a 120 x 36 pill
  button in three looks, and button_mask.png, its click mask (black outside the pill);
- assets/images/options/check_off.png, check_on.png, check_off_over.png, check_on_over.png:
  the 28 x 28 looks of the toggle buttons: a dark box framed in gold, a glowing tick when on,
  a lantern halo under the pointer;
- assets/images/options/rail_top.png, rail_mid.png, rail_bot.png: the slider's groove pieces
  (12 across: rounded end caps 6 long, the middle piece stretched; drawn upright, the slider
  turns them for a horizontal rail), thumb.png and thumb_over.png (20 x 28): a brass lantern
  knob, lit brighter under the pointer;
- assets/images/options/panel.png (440 x 500), page_panel.png (640 x 380) and credits_panel.png
  (600 x 720): the night-blue backing of the options dialog, of the cross-sell page (both with a
  rule under the title) and of the credits, with a gold rim;
- assets/images/loading/spinner_sheet.png: eight 32 x 32 frames of a dot circling, looped by the
  "main" timeline of assets/images/loading/spinner.xml.

Needs Debian's python3-cairo. Run from the repository root: python3 scripts/make_option_images.py
The drawing is deterministic (fixed seeds): running it again gives the same bytes.
"""
import io
import math
import os
import random

import cairo

from make_sample_images import png

from nightdraw import rounded

OPTIONS = os.path.join("assets", "images", "options")
LOADING = os.path.join("assets", "images", "loading")


def inside_pill(x, y, width, height):
    r = height / 2.0
    cx = min(max(x + 0.5, r), width - r)
    return math.hypot(x + 0.5 - cx, y + 0.5 - r) <= r


def pill(width, height, colour):
    rows = []
    for y in range(height):
        shade = 1.0 - 0.3 * y / (height - 1)
        rows.append([tuple(int(c * shade) for c in colour) + (255,) if inside_pill(x, y, width, height)
                     else (0, 0, 0, 0) for x in range(width)])
    return png(width, height, rows)


def pill_mask(width, height):
    rows = [[(255, 255, 255, 255) if inside_pill(x, y, width, height) else (0, 0, 0, 255)
             for x in range(width)] for y in range(height)]
    return png(width, height, rows)


# The night palette of the chapter: deep blue ink, warm lantern gold, pale parchment text.
INK = (0.05, 0.06, 0.15)
GOLD = (0.86, 0.66, 0.34)
LAMP = (1.0, 0.80, 0.42)


def surface_png(surface):
    out = io.BytesIO()
    surface.write_to_png(out)
    return out.getvalue()


def panel(width, height, seed, rule=True):
    """A dialog's backing: night-blue glass with a lantern glow from above, a gold double rim,
    faint stars and (with rule) a gold rule under the title."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    rounded(cr, 2, 2, width - 4, height - 4, 18)
    body = cairo.LinearGradient(0, 0, 0, height)
    body.add_color_stop_rgba(0.0, 0.10, 0.10, 0.26, 1.0)
    body.add_color_stop_rgba(1.0, 0.04, 0.05, 0.13, 1.0)
    cr.set_source(body)
    cr.fill_preserve()
    cr.save()
    cr.clip()
    glow = cairo.RadialGradient(width / 2, -height * 0.1, 10, width / 2, -height * 0.1, height * 0.8)
    glow.add_color_stop_rgba(0.0, LAMP[0], LAMP[1], LAMP[2], 0.28)
    glow.add_color_stop_rgba(1.0, LAMP[0], LAMP[1], LAMP[2], 0.0)
    cr.set_source(glow)
    cr.paint()
    rng = random.Random(seed)
    for _ in range(width * height // 4000):
        cr.set_source_rgba(1.0, 0.96, 0.85, rng.uniform(0.08, 0.3))
        cr.arc(rng.uniform(12, width - 12), rng.uniform(12, height - 12), rng.uniform(0.5, 1.2), 0, 2 * math.pi)
        cr.fill()
    cr.restore()
    cr.set_line_width(2.5)
    cr.set_source_rgba(GOLD[0], GOLD[1], GOLD[2], 0.95)
    rounded(cr, 3, 3, width - 6, height - 6, 17)
    cr.stroke()
    cr.set_line_width(1.0)
    cr.set_source_rgba(GOLD[0], GOLD[1], GOLD[2], 0.45)
    rounded(cr, 9.5, 9.5, width - 19, height - 19, 12)
    cr.stroke()
    if rule:
        title_rule(cr, width)
    return surface_png(surface)


def title_rule(cr, width):
    """The rule under a dialog's title, with a small diamond in its middle."""
    rule = cairo.LinearGradient(width * 0.2, 0, width * 0.8, 0)
    rule.add_color_stop_rgba(0.0, GOLD[0], GOLD[1], GOLD[2], 0.0)
    rule.add_color_stop_rgba(0.5, GOLD[0], GOLD[1], GOLD[2], 0.9)
    rule.add_color_stop_rgba(1.0, GOLD[0], GOLD[1], GOLD[2], 0.0)
    cr.set_source(rule)
    cr.rectangle(width * 0.2, 63, width * 0.6, 1.5)
    cr.fill()
    cr.set_source_rgb(*LAMP)
    cr.move_to(width / 2, 58)
    cr.line_to(width / 2 + 5, 63.75)
    cr.line_to(width / 2, 69.5)
    cr.line_to(width / 2 - 5, 63.75)
    cr.close_path()
    cr.fill()


def check(size, on, over):
    """A toggle's box: dark ink framed in gold; on, a glowing lantern-gold tick."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    cr = cairo.Context(surface)
    if over:
        halo = cairo.RadialGradient(size / 2, size / 2, 4, size / 2, size / 2, size / 2)
        halo.add_color_stop_rgba(0.0, LAMP[0], LAMP[1], LAMP[2], 0.5)
        halo.add_color_stop_rgba(1.0, LAMP[0], LAMP[1], LAMP[2], 0.0)
        cr.set_source(halo)
        cr.paint()
    rounded(cr, 3, 3, size - 6, size - 6, 5)
    box = cairo.LinearGradient(0, 3, 0, size - 3)
    box.add_color_stop_rgb(0.0, 0.02, 0.03, 0.08)
    box.add_color_stop_rgb(1.0, 0.10, 0.11, 0.24)
    cr.set_source(box)
    cr.fill_preserve()
    cr.set_line_width(2.0)
    edge = LAMP if over else GOLD
    cr.set_source_rgb(*edge)
    cr.stroke()
    if on:
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        for width, alpha in ((7.0, 0.25), (3.5, 1.0)):
            cr.set_line_width(width)
            cr.set_source_rgba(LAMP[0], LAMP[1], LAMP[2], alpha)
            cr.move_to(size * 0.28, size * 0.52)
            cr.line_to(size * 0.44, size * 0.68)
            cr.line_to(size * 0.74, size * 0.32)
            cr.stroke()
    return surface_png(surface)


def rail(length, end):
    """A piece of the slider's groove, 12 across (x) and length along (y); the slider turns it
    for a horizontal rail. A dark channel between two gold edges; the ends are rounded: end is
    "top", "bottom" or None."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 12, length)
    cr = cairo.Context(surface)

    def outline(inset):
        r = 6 - inset
        if end == "top":
            cr.move_to(inset, length)
            cr.arc(6, 6, r, math.pi, 2 * math.pi)
            cr.line_to(12 - inset, length)
        elif end == "bottom":
            cr.move_to(12 - inset, 0)
            cr.arc(6, 0, r, 0, math.pi)
            cr.line_to(inset, 0)
        else:
            cr.move_to(inset, 0)
            cr.line_to(inset, length)
            cr.move_to(12 - inset, 0)
            cr.line_to(12 - inset, length)

    outline(1.0)
    if end is None:
        cr.new_path()
        cr.rectangle(1.0, 0, 10, length)
    else:
        cr.close_path()
    groove = cairo.LinearGradient(1, 0, 11, 0)
    groove.add_color_stop_rgb(0.0, 0.02, 0.02, 0.07)
    groove.add_color_stop_rgb(1.0, 0.16, 0.15, 0.32)
    cr.set_source(groove)
    cr.fill()
    outline(1.0)
    cr.set_line_width(1.6)
    cr.set_source_rgb(*GOLD)
    cr.stroke()
    return surface_png(surface)


def thumb(over):
    """The slider's knob: a small brass lantern with a lit window; brighter under the pointer."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 20, 28)
    cr = cairo.Context(surface)
    if over:
        halo = cairo.RadialGradient(10, 14, 3, 10, 14, 14)
        halo.add_color_stop_rgba(0.0, LAMP[0], LAMP[1], LAMP[2], 0.6)
        halo.add_color_stop_rgba(1.0, LAMP[0], LAMP[1], LAMP[2], 0.0)
        cr.set_source(halo)
        cr.paint()
    rounded(cr, 3, 2, 14, 24, 5)
    brass = cairo.LinearGradient(3, 0, 17, 0)
    brass.add_color_stop_rgb(0.0, 0.55, 0.38, 0.16)
    brass.add_color_stop_rgb(0.45, 0.98, 0.82, 0.48)
    brass.add_color_stop_rgb(1.0, 0.50, 0.34, 0.14)
    cr.set_source(brass)
    cr.fill_preserve()
    cr.set_line_width(1.2)
    cr.set_source_rgb(0.22, 0.14, 0.06)
    cr.stroke()
    rounded(cr, 7, 7, 6, 14, 2)
    light = 1.0 if over else 0.85
    cr.set_source_rgb(LAMP[0] * light, LAMP[1] * light, LAMP[2] * light)
    cr.fill()
    return surface_png(surface)


def spinner_sheet(size=32, frames=8):
    rows = []
    for y in range(size):
        row = []
        for f in range(frames):
            angle = 2 * math.pi * f / frames
            dx, dy = size / 2 + 10 * math.cos(angle), size / 2 + 10 * math.sin(angle)
            for x in range(size):
                d = math.hypot(x + 0.5 - dx, y + 0.5 - dy)
                a = max(0, min(255, int(255 * (5.0 - d))))
                row.append((250, 210, 120, a))
        rows.append(row)
    return png(size * frames, size, rows)


SPINNER_XML = """<sequence name="spinner" source="scripts/make_option_images.py">
  <img w="256" h="32" name="spinner_sheet.png"/>
  <framelist>
{frames}
  </framelist>
  <timeline name="main" frametime="80">
{keys}
  </timeline>
</sequence>
"""


def main():
    os.makedirs(OPTIONS, exist_ok=True)
    os.makedirs(LOADING, exist_ok=True)
    pictures = {
        "button_up.png": pill(120, 36, (120, 150, 90)),
        "button_down.png": pill(120, 36, (80, 105, 60)),
        "button_over.png": pill(120, 36, (150, 185, 110)),
        "button_mask.png": pill_mask(120, 36),
        "check_off.png": check(28, False, False),
        "check_on.png": check(28, True, False),
        "check_off_over.png": check(28, False, True),
        "check_on_over.png": check(28, True, True),
        "rail_top.png": rail(6, "top"),
        "rail_mid.png": rail(8, None),
        "rail_bot.png": rail(6, "bottom"),
        "thumb.png": thumb(False),
        "thumb_over.png": thumb(True),
        "panel.png": panel(440, 500, 7),
        "page_panel.png": panel(640, 380, 11),
        "credits_panel.png": panel(600, 720, 13, rule=False),
    }
    for name, data in pictures.items():
        with open(os.path.join(OPTIONS, name), "wb") as f:
            f.write(data)
    with open(os.path.join(LOADING, "spinner_sheet.png"), "wb") as f:
        f.write(spinner_sheet())
    frames = "\n".join(f'    <frame x="{32 * i}" y="0" w="32" h="32"/>' for i in range(8))
    keys = "\n".join(f'    <keyframe frame="{i + 1}"/>' for i in range(8))
    with open(os.path.join(LOADING, "spinner.xml"), "w") as f:
        f.write(SPINNER_XML.format(frames=frames, keys=keys))


if __name__ == "__main__":
    main()
