#!/usr/bin/env python3
"""Writes the pictures of the sample's question dialogs (the leave question first):
- assets/images/dialog/panel.png: a 440 x 220 night-blue panel with rounded corners, a thin
  lantern-gold rim and a warm glow under its top edge, where a small lantern hangs;
- assets/images/dialog/button_up.png, button_over.png, button_down.png: a 130 x 40 answer
  button, a dark wooden plank with a gold rim that warms under the pointer and sinks when
  pressed;
- assets/images/dialog/endcard.png: the 540 x 420 card that ends the chapter: a night panel with a
  brass rim, stars over a band of sky and the opened chest with the lantern's light rising from
  it; the game writes the card's texts below the picture;
- assets/images/dialog/notice.png: the 520 x 60 band of a notice over the top of the screen (a
  save the disk refused): an opaque night board with a brass rim and a faint warm glow behind
  the line the game writes on it.

Run from the repository root: python3 scripts/make_dialog_images.py (needs python3-cairo).
"""
import math
import os

import cairo

from nightdraw import rounded

OUT = os.path.join("assets", "images", "dialog")


def lantern(ctx, cx, top):
    """A small lit lantern hanging from its ring, top at top."""
    ctx.set_source_rgb(0.55, 0.42, 0.22)
    ctx.set_line_width(2)
    ctx.arc(cx, top + 4, 4, 0, 2 * math.pi)
    ctx.stroke()
    glow = cairo.RadialGradient(cx, top + 24, 2, cx, top + 24, 26)
    glow.add_color_stop_rgba(0, 1.0, 0.85, 0.45, 0.9)
    glow.add_color_stop_rgba(1, 1.0, 0.7, 0.3, 0.0)
    ctx.set_source(glow)
    ctx.arc(cx, top + 24, 26, 0, 2 * math.pi)
    ctx.fill()
    ctx.set_source_rgb(0.30, 0.22, 0.12)
    ctx.move_to(cx - 8, top + 10)
    ctx.line_to(cx + 8, top + 10)
    ctx.line_to(cx + 6, top + 14)
    ctx.line_to(cx - 6, top + 14)
    ctx.close_path()
    ctx.fill()
    body = cairo.LinearGradient(cx - 7, 0, cx + 7, 0)
    body.add_color_stop_rgb(0, 0.95, 0.66, 0.28)
    body.add_color_stop_rgb(0.5, 1.0, 0.90, 0.60)
    body.add_color_stop_rgb(1, 0.95, 0.66, 0.28)
    ctx.set_source(body)
    rounded(ctx, cx - 7, top + 14, 14, 18, 3)
    ctx.fill()
    ctx.set_source_rgb(0.30, 0.22, 0.12)
    ctx.set_line_width(1.5)
    for dx in (-7, 0, 7):
        ctx.move_to(cx + dx, top + 14)
        ctx.line_to(cx + dx, top + 32)
    ctx.stroke()
    ctx.rectangle(cx - 8, top + 32, 16, 3)
    ctx.fill()


def panel(width=440, height=220):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    rounded(ctx, 1, 1, width - 2, height - 2, 22)
    fill = cairo.LinearGradient(0, 0, 0, height)
    fill.add_color_stop_rgba(0, 0.12, 0.14, 0.26, 0.97)
    fill.add_color_stop_rgba(1, 0.05, 0.06, 0.13, 0.97)
    ctx.set_source(fill)
    ctx.fill_preserve()
    ctx.set_source_rgba(0.88, 0.68, 0.34, 1.0)
    ctx.set_line_width(2)
    ctx.stroke()
    rounded(ctx, 7, 7, width - 14, height - 14, 17)
    ctx.set_source_rgba(0.88, 0.68, 0.34, 0.35)
    ctx.set_line_width(1)
    ctx.stroke()
    # The lantern's light spreads under the top edge.
    warm = cairo.RadialGradient(width / 2, 26, 4, width / 2, 26, 170)
    warm.add_color_stop_rgba(0, 1.0, 0.78, 0.40, 0.30)
    warm.add_color_stop_rgba(1, 1.0, 0.78, 0.40, 0.0)
    rounded(ctx, 8, 8, width - 16, height - 16, 16)
    ctx.set_source(warm)
    ctx.fill()
    lantern(ctx, width / 2, 6)
    return surface


def button(look, width=130, height=40):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    sink = 1 if look == "down" else 0
    rounded(ctx, 1.5, 1.5 + sink, width - 3, height - 3 - sink, 12)
    wood = cairo.LinearGradient(0, 0, 0, height)
    if look == "down":
        wood.add_color_stop_rgb(0, 0.20, 0.13, 0.08)
        wood.add_color_stop_rgb(1, 0.30, 0.20, 0.11)
    else:
        lift = 0.06 if look == "over" else 0.0
        wood.add_color_stop_rgb(0, 0.42 + lift, 0.28 + lift, 0.15 + lift / 2)
        wood.add_color_stop_rgb(1, 0.24 + lift, 0.15 + lift, 0.08)
    ctx.set_source(wood)
    ctx.fill_preserve()
    rim = (1.0, 0.84, 0.50) if look == "over" else (0.85, 0.64, 0.32)
    ctx.set_source_rgb(*rim)
    ctx.set_line_width(2)
    ctx.stroke()
    # The plank's grain.
    ctx.set_source_rgba(0.0, 0.0, 0.0, 0.18)
    ctx.set_line_width(1)
    for i, y in enumerate((12, 20, 28)):
        ctx.move_to(14, y + sink)
        ctx.curve_to(width * 0.35, y - 2 + i, width * 0.65, y + 2 - i, width - 14, y + sink)
        ctx.stroke()
    if look == "over":
        glow = cairo.RadialGradient(width / 2, height / 2, 4, width / 2, height / 2, width / 2)
        glow.add_color_stop_rgba(0, 1.0, 0.8, 0.45, 0.25)
        glow.add_color_stop_rgba(1, 1.0, 0.8, 0.45, 0.0)
        rounded(ctx, 3, 3, width - 6, height - 6, 10)
        ctx.set_source(glow)
        ctx.fill()
    return surface


def endcard(width=540, height=420):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    rounded(ctx, 1, 1, width - 2, height - 2, 24)
    fill = cairo.LinearGradient(0, 0, 0, height)
    fill.add_color_stop_rgba(0, 0.07, 0.09, 0.20, 0.98)
    fill.add_color_stop_rgba(1, 0.04, 0.05, 0.11, 0.98)
    ctx.set_source(fill)
    ctx.fill_preserve()
    ctx.set_source_rgb(0.88, 0.68, 0.34)
    ctx.set_line_width(3)
    ctx.stroke()
    rounded(ctx, 9, 9, width - 18, height - 18, 18)
    ctx.set_source_rgba(0.88, 0.68, 0.34, 0.4)
    ctx.set_line_width(1)
    ctx.stroke()
    # Stars over the picture's band of sky, placed by a fixed pattern.
    for i in range(34):
        x = 30 + (i * 137) % (width - 60)
        y = 22 + (i * 53) % 110
        r = 0.8 + (i % 3) * 0.5
        ctx.set_source_rgba(0.95, 0.93, 0.80, 0.45 + (i % 4) * 0.12)
        ctx.arc(x, y, r, 0, 2 * math.pi)
        ctx.fill()
    # The lantern's light rising from the open chest.
    cx, top = width / 2, 70
    glow = cairo.RadialGradient(cx, top + 20, 6, cx, top + 20, 120)
    glow.add_color_stop_rgba(0, 1.0, 0.86, 0.50, 0.75)
    glow.add_color_stop_rgba(0.5, 1.0, 0.70, 0.30, 0.22)
    glow.add_color_stop_rgba(1, 1.0, 0.65, 0.25, 0.0)
    ctx.set_source(glow)
    ctx.arc(cx, top + 20, 120, 0, 2 * math.pi)
    ctx.fill()
    # The lid stands open behind the chest, its emblem whole.
    ctx.set_source_rgb(0.30, 0.18, 0.09)
    rounded(ctx, cx - 70, top - 40, 140, 52, 8)
    ctx.fill()
    ctx.set_source_rgb(0.28, 0.27, 0.26)
    for dx in (-58, 48):
        ctx.rectangle(cx + dx, top - 40, 10, 52)
        ctx.fill()
    disc = cairo.RadialGradient(cx - 6, top - 20, 2, cx, top - 14, 20)
    disc.add_color_stop_rgb(0, 0.98, 0.84, 0.48)
    disc.add_color_stop_rgb(1, 0.62, 0.42, 0.18)
    ctx.set_source(disc)
    ctx.arc(cx, top - 14, 18, 0, 2 * math.pi)
    ctx.fill()
    # The chest's body, the light spilling over its rim.
    body = cairo.LinearGradient(0, top + 12, 0, top + 72)
    body.add_color_stop_rgb(0, 0.42, 0.26, 0.13)
    body.add_color_stop_rgb(1, 0.22, 0.13, 0.07)
    rounded(ctx, cx - 78, top + 12, 156, 60, 8)
    ctx.set_source(body)
    ctx.fill()
    ctx.set_source_rgb(0.28, 0.27, 0.26)
    for dx in (-64, 54):
        ctx.rectangle(cx + dx, top + 12, 10, 60)
        ctx.fill()
    inside = cairo.LinearGradient(0, top + 8, 0, top + 20)
    inside.add_color_stop_rgb(0, 1.0, 0.92, 0.62)
    inside.add_color_stop_rgb(1, 0.95, 0.62, 0.24)
    ctx.set_source(inside)
    rounded(ctx, cx - 70, top + 8, 140, 12, 5)
    ctx.fill()
    # A brass line under the picture, above the texts.
    ctx.set_source_rgba(0.88, 0.68, 0.34, 0.6)
    ctx.set_line_width(1.5)
    ctx.move_to(60, 160)
    ctx.line_to(width - 60, 160)
    ctx.stroke()
    return surface


def notice(width=520, height=60):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surface)
    # Opaque inside its rim: whatever holds the top of the screen (a list, a card) does not show
    # through the line.
    rounded(ctx, 1.5, 1.5, width - 3, height - 3, 14)
    fill = cairo.LinearGradient(0, 0, 0, height)
    fill.add_color_stop_rgb(0, 0.11, 0.12, 0.26)
    fill.add_color_stop_rgb(1, 0.05, 0.05, 0.13)
    ctx.set_source(fill)
    ctx.fill_preserve()
    ctx.set_source_rgb(0.88, 0.68, 0.34)
    ctx.set_line_width(3)
    ctx.stroke()
    rounded(ctx, 7, 7, width - 14, height - 14, 10)
    ctx.set_source_rgba(0.88, 0.68, 0.34, 0.4)
    ctx.set_line_width(1)
    ctx.stroke()
    warm = cairo.RadialGradient(width / 2, height / 2, 4, width / 2, height / 2, width / 2)
    warm.add_color_stop_rgba(0, 1.0, 0.78, 0.40, 0.16)
    warm.add_color_stop_rgba(1, 1.0, 0.78, 0.40, 0.0)
    rounded(ctx, 8, 8, width - 16, height - 16, 9)
    ctx.set_source(warm)
    ctx.fill()
    return surface


def main():
    os.makedirs(OUT, exist_ok=True)
    panel().write_to_png(os.path.join(OUT, "panel.png"))
    for look in ("up", "over", "down"):
        button(look).write_to_png(os.path.join(OUT, "button_%s.png" % look))
    endcard().write_to_png(os.path.join(OUT, "endcard.png"))
    notice().write_to_png(os.path.join(OUT, "notice.png"))


if __name__ == "__main__":
    main()
