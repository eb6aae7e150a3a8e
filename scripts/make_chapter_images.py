#!/usr/bin/env python3
"""Writes the pictures of the sample chapter "Lantern Night":
- assets/images/chapter/square.png: the village square at night (1024 x 768, opaque), the game
  window's backdrop: a starry sky with a moon, house fronts with lit windows, a cobbled square
  and the well in its middle under a soft lantern glow.
- assets/images/chapter/items/*.png: the square's items on transparent ground, at the sizes the
  game draws them: the oil can, the lantern unlit and lit, the cellar door, the cobweb, the
  well bucket and the pebble that tumbles into it, and the inn's sign that sways on its chains.
- assets/images/chapter/items/bucket_swing.png and bucket_swing.xml: the well bucket swinging on
  its rope, four 64 x 64 frames side by side, which the square blends two at a time.
- assets/images/chapter/items/lantern_trace.png: the unlit lantern's outline as a hit mask
  (56 x 80, opaque white where the lantern is, transparent elsewhere).
- assets/images/chapter/wellwater.png: the water in the well's mouth (180 x 32, transparent
  outside the ellipse of the mouth), which the square's "Water" window ripples.
- assets/images/chapter/darkness.png: the flashlight's darkness (1024 x 768, RGBA): deep blue
  night, nearly opaque, with a soft round hole of light in its middle that the overlay moves
  onto its spot.
- assets/images/cursors/pointer.png, hand.png, look.png: the game's cursor sprites (32 x 32,
  RGBA): an arrow with its tip at the top left, an open hand and a magnifying glass.
- assets/cursor/cursor.xml, hand.xml, use.xml with their .png: the custom cursors the chapter
  chooses by name (the pointer, the open hand and the use cursor, a pointer with a drop of oil),
  each one 32 x 32 frame in an animation "main".
- assets/images/common/red.png: the plain red square that fetch windows show without an image.
- assets/images/chapter/clouds.png: thin night clouds over the square's sky (1024 x 192, RGBA),
  tileable across and fading out towards the roofs, which the square's "Sky" window scrolls.
- assets/images/common/progress_back.png, progress_bar.png: the progress-bar pair (200 x 16,
  RGBA): a dark rounded groove and the warm lantern-light bar that fills it.
- assets/images/chapter/hint_meter_back.png, hint_meter.png: the hint button's recharge meter
  (100 x 6, RGBA): a thin dark groove along the button's foot and the lantern light that fills it.
- assets/images/chapter/signboard.png: the signboard let down over the square once the lantern
  burns (120 x 120, RGBA): a wooden board hung from its two top rings, a lit lantern painted on it
  in gold and an arrow pointing down to the cellar door.
- assets/images/chapter/lock.png: the click-flood lock (184 x 184, RGBA, transparent but for a
  padlock in a soft glow at its centre), which the lock centres on the last click.
- assets/images/chapter/inventory/bar.png: the inventory bar (340 x 88, RGBA), a dark wooden
  shelf with three sunken slots; arrow_left.png and arrow_right.png (28 x 40), its scroll
  buttons; glow.png (40 x 52), the soft light behind a scroll button that can be used.
- assets/images/chapter/moth.xml + moth_sheet.png: the moth that flies over the square, four
  wing beats of 48 x 40 around its body, the head to the left (the path turns it to its heading).
- assets/images/chapter/flame.xml + flame_sheet.png: the flame of the lamp under the well's roof,
  four flickers of 24 x 40 standing on its wick, which the item cross-fades.
- assets/images/chapter/winch/crank.png, gear.png, drum.png: the well winch's three gears (100,
  60 and 140 pixels across, RGBA): brass and iron wheels with teeth and spokes, the crank with its
  handle and the drum with its coiled rope; they turn about their centres.
- assets/images/chapter/chest/lid.png (400 x 300): the cellar chest's lid seen from above, with
  the empty round recess of its emblem; emblem_1.png .. emblem_4.png (100 x 100): the quarters of
  the lid's lantern emblem (top left, top right, bottom left, bottom right), and emblem_N_glow.png
  (116 x 116): the warm glow around each quarter when it is set in; inside.png (400 x 300): the
  chest opened, its lantern light showing once the lid has swung away.

- assets/images/fx/hint_glow.png, trail.png, glint.png: the particles of the game's own effects
  (RGBA, white light on transparent ground, tinted by the effects): the hint's soft round glow
  (32 x 32), the inventory trail's small glint (16 x 16) and the found item's four-pointed star
  (24 x 24).

- the cellar's search: chapter_cellar.py says what it draws.
- the well close-up's backdrop and the open cellar door: chapter_well.py says what it draws.

Needs Debian's python3-cairo. Run from the repository root: python3 scripts/make_chapter_images.py
The drawing is deterministic (fixed seed): running it again gives the same bytes.
"""
import math
import os
import random

import cairo

import chapter_cellar
import chapter_well

from nightdraw import rounded, store_unfiltered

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


def new_item(width, height):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    return surface, cairo.Context(surface)


def oil_can():
    surface, cr = new_item(64, 64)
    body = cairo.LinearGradient(12, 0, 46, 0)
    body.add_color_stop_rgb(0, 0.35, 0.12, 0.08)
    body.add_color_stop_rgb(0.45, 0.72, 0.30, 0.16)
    body.add_color_stop_rgb(1, 0.30, 0.10, 0.07)
    cr.set_source(body)
    cr.move_to(12, 60)
    cr.line_to(14, 28)
    cr.curve_to(16, 22, 42, 22, 44, 28)
    cr.line_to(46, 60)
    cr.close_path()
    cr.fill()
    # The spout reaches up and out to the right.
    cr.set_source_rgb(0.55, 0.50, 0.42)
    cr.set_line_width(4)
    cr.move_to(40, 30)
    cr.line_to(58, 8)
    cr.stroke()
    cr.set_line_width(3)
    cr.set_source_rgb(0.20, 0.16, 0.14)
    cr.arc(22, 20, 8, math.pi, 2 * math.pi)
    cr.stroke()
    cr.set_source_rgba(1.0, 0.85, 0.55, 0.35)
    cr.rectangle(18, 32, 4, 24)
    cr.fill()
    return surface


def lantern(lit):
    surface, cr = new_item(56, 80)
    if lit:
        glow = cairo.RadialGradient(28, 46, 4, 28, 46, 28)
        glow.add_color_stop_rgba(0, 1.0, 0.85, 0.45, 0.9)
        glow.add_color_stop_rgba(1, 1.0, 0.70, 0.30, 0.0)
        cr.set_source(glow)
        cr.rectangle(0, 0, 56, 80)
        cr.fill()
    cr.set_source_rgb(0.18, 0.16, 0.15)
    cr.set_line_width(3)
    cr.arc(28, 14, 9, math.pi, 2 * math.pi)
    cr.stroke()
    cr.rectangle(14, 18, 28, 6)
    cr.fill()
    cr.rectangle(12, 70, 32, 7)
    cr.fill()
    glass = cairo.LinearGradient(16, 0, 40, 0)
    if lit:
        glass.add_color_stop_rgb(0, 0.95, 0.62, 0.22)
        glass.add_color_stop_rgb(0.5, 1.0, 0.93, 0.70)
        glass.add_color_stop_rgb(1, 0.92, 0.58, 0.20)
    else:
        glass.add_color_stop_rgba(0, 0.40, 0.46, 0.52, 0.85)
        glass.add_color_stop_rgba(0.5, 0.62, 0.68, 0.74, 0.85)
        glass.add_color_stop_rgba(1, 0.36, 0.42, 0.48, 0.85)
    cr.set_source(glass)
    cr.rectangle(16, 24, 24, 46)
    cr.fill()
    cr.set_source_rgb(0.18, 0.16, 0.15)
    for x in (16, 27, 38):
        cr.rectangle(x, 24, 2, 46)
        cr.fill()
    if lit:
        cr.set_source_rgb(1.0, 1.0, 0.85)
        cr.move_to(28, 38)
        cr.curve_to(34, 48, 32, 56, 28, 58)
        cr.curve_to(24, 56, 22, 48, 28, 38)
        cr.fill()
    return surface


def cellar_door():
    surface, cr = new_item(120, 100)
    cr.set_source_rgb(0.14, 0.11, 0.10)
    cr.move_to(4, 96)
    cr.line_to(14, 10)
    cr.line_to(106, 10)
    cr.line_to(116, 96)
    cr.close_path()
    cr.fill()
    for i in range(6):
        x = 18 + i * 14
        wood = cairo.LinearGradient(x, 0, x + 13, 0)
        wood.add_color_stop_rgb(0, 0.30, 0.19, 0.11)
        wood.add_color_stop_rgb(0.5, 0.44, 0.29, 0.16)
        wood.add_color_stop_rgb(1, 0.26, 0.16, 0.10)
        cr.set_source(wood)
        cr.move_to(x - (i - 2.5) * 1.5, 92)
        cr.line_to(x + 1, 14)
        cr.line_to(x + 13, 14)
        cr.line_to(x + 13 - (i - 2.5) * 1.5, 92)
        cr.close_path()
        cr.fill()
    cr.set_source_rgb(0.42, 0.40, 0.38)
    for y in (30, 70):
        cr.rectangle(14, y, 92, 6)
        cr.fill()
    cr.set_line_width(3)
    cr.arc(60, 52, 7, 0, 2 * math.pi)
    cr.stroke()
    return surface


def cobweb(rng):
    surface, cr = new_item(96, 96)
    cr.set_source_rgba(0.92, 0.92, 0.95, 0.75)
    cr.set_line_width(1.1)
    spokes = 9
    for i in range(spokes):
        angle = math.pi / 2 * i / (spokes - 1)
        cr.move_to(0, 0)
        cr.line_to(94 * math.cos(angle), 94 * math.sin(angle))
        cr.stroke()
    for ring in range(1, 7):
        radius = ring * 14 + rng.uniform(-2, 2)
        cr.move_to(radius, 0)
        for i in range(1, spokes):
            angle = math.pi / 2 * i / (spokes - 1)
            sag = radius - 3
            middle = math.pi / 2 * (i - 0.5) / (spokes - 1)
            cr.curve_to(sag * math.cos(middle), sag * math.sin(middle), sag * math.cos(middle),
                        sag * math.sin(middle), radius * math.cos(angle), radius * math.sin(angle))
        cr.stroke()
    return surface


def bucket(angle=0.0):
    surface, cr = new_item(64, 64)
    # The bucket swings about the top of its rope, just above the picture.
    cr.translate(32, -8)
    cr.rotate(angle)
    cr.translate(-32, 8)
    cr.set_source_rgb(0.25, 0.22, 0.20)
    cr.set_line_width(3)
    cr.arc(32, 24, 22, math.pi, 2 * math.pi)
    cr.stroke()
    wood = cairo.LinearGradient(10, 0, 54, 0)
    wood.add_color_stop_rgb(0, 0.28, 0.18, 0.10)
    wood.add_color_stop_rgb(0.5, 0.50, 0.34, 0.19)
    wood.add_color_stop_rgb(1, 0.26, 0.16, 0.09)
    cr.set_source(wood)
    cr.move_to(10, 24)
    cr.line_to(54, 24)
    cr.line_to(48, 60)
    cr.line_to(16, 60)
    cr.close_path()
    cr.fill()
    cr.set_source_rgb(0.45, 0.43, 0.40)
    for y in (30, 52):
        cr.rectangle(11 + (y - 24) / 6, y, 42 - (y - 24) / 3, 4)
        cr.fill()
    return surface


BUCKET_SWING = (0.0, 0.10, 0.0, -0.10)


def bucket_swing():
    sheet = cairo.ImageSurface(cairo.FORMAT_ARGB32, 64 * len(BUCKET_SWING), 64)
    cr = cairo.Context(sheet)
    for index, angle in enumerate(BUCKET_SWING):
        cr.set_source_surface(bucket(angle), 64 * index, 0)
        cr.paint()
    return sheet


def bucket_swing_xml():
    lines = ['<sequence name="bucket_swing" source="scripts/make_chapter_images.py">',
             '  <img w="%d" h="64" name="bucket_swing.png"/>' % (64 * len(BUCKET_SWING)),
             '  <framelist>']
    for index in range(len(BUCKET_SWING)):
        lines.append('    <frame name="swing%d" x="%d" y="0" w="64" h="64"/>' % (index + 1, 64 * index))
    lines += ['  </framelist>', '</sequence>', '']
    return "\n".join(lines)


def trace(surface):
    # Opaque white wherever the picture is more than faintly there.
    width, height = surface.get_width(), surface.get_height()
    mask = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    source = surface.get_data()
    target = mask.get_data()
    stride = surface.get_stride()
    for y in range(height):
        for x in range(width):
            at = y * stride + 4 * x
            value = 255 if source[at + 3] > 32 else 0
            target[at:at + 4] = bytes((value, value, value, value))
    mask.mark_dirty()
    return mask


def pebble():
    surface, cr = new_item(16, 16)
    stone = cairo.RadialGradient(6, 5, 1, 8, 8, 8)
    stone.add_color_stop_rgb(0, 0.78, 0.74, 0.68)
    stone.add_color_stop_rgb(0.6, 0.50, 0.47, 0.44)
    stone.add_color_stop_rgb(1, 0.30, 0.28, 0.27)
    cr.set_source(stone)
    cr.save()
    cr.translate(8, 8)
    cr.scale(7.5, 6.5)
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()
    cr.fill()
    return surface


def inn_sign():
    """The inn's sign (96 x 72): a painted board on two chains, a lantern on it in gold."""
    surface, cr = new_item(96, 72)
    cr.set_source_rgb(0.36, 0.34, 0.32)
    cr.set_line_width(2)
    for x in (20, 76):
        for y in range(0, 16, 5):
            cr.arc(x, y + 2, 2.2, 0, 2 * math.pi)
            cr.stroke()
    wood = cairo.LinearGradient(0, 16, 0, 70)
    wood.add_color_stop_rgb(0, 0.42, 0.25, 0.13)
    wood.add_color_stop_rgb(0.5, 0.52, 0.32, 0.17)
    wood.add_color_stop_rgb(1, 0.32, 0.19, 0.10)
    rounded(cr, 6, 16, 84, 54, 8)
    cr.set_source(wood)
    cr.fill_preserve()
    cr.set_source_rgb(0.20, 0.12, 0.07)
    cr.set_line_width(3)
    cr.stroke()
    # The lantern painted on the board, with a warm halo.
    halo = cairo.RadialGradient(48, 44, 2, 48, 44, 22)
    halo.add_color_stop_rgba(0, 1.0, 0.85, 0.45, 0.55)
    halo.add_color_stop_rgba(1, 1.0, 0.70, 0.30, 0.0)
    cr.set_source(halo)
    cr.arc(48, 44, 22, 0, 2 * math.pi)
    cr.fill()
    cr.set_source_rgb(0.93, 0.76, 0.36)
    cr.set_line_width(2)
    cr.arc(48, 30, 4, math.pi, 2 * math.pi)
    cr.stroke()
    cr.rectangle(41, 32, 14, 3)
    cr.fill()
    cr.rectangle(43, 35, 10, 17)
    cr.stroke()
    cr.rectangle(40, 52, 16, 3)
    cr.fill()
    cr.move_to(48, 39)
    cr.curve_to(51, 44, 50, 48, 48, 49)
    cr.curve_to(46, 48, 45, 44, 48, 39)
    cr.fill()
    return surface


def signboard():
    """The signboard (120 x 120): a board hung from two rings at its top edge, the hinge it folds
    down about, with a lit lantern and an arrow to the cellar door painted in gold. Drawn on a
    200-unit grid."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 120, 120)
    cr = cairo.Context(surface)
    cr.scale(0.6, 0.6)
    cr.set_source_rgb(0.36, 0.34, 0.32)
    cr.set_line_width(4)
    for x in (40, 160):
        cr.arc(x, 10, 7, 0, 2 * math.pi)
        cr.stroke()
    wood = cairo.LinearGradient(0, 18, 0, 196)
    wood.add_color_stop_rgb(0, 0.40, 0.24, 0.12)
    wood.add_color_stop_rgb(0.55, 0.50, 0.31, 0.16)
    wood.add_color_stop_rgb(1, 0.30, 0.18, 0.09)
    rounded(cr, 6, 18, 188, 176, 14)
    cr.set_source(wood)
    cr.fill_preserve()
    cr.set_source_rgb(0.20, 0.12, 0.07)
    cr.set_line_width(5)
    cr.stroke()
    # The planks' seams.
    cr.set_source_rgba(0.16, 0.09, 0.05, 0.6)
    cr.set_line_width(2)
    for y in (76, 136):
        cr.move_to(12, y)
        cr.line_to(188, y)
        cr.stroke()
    # The lantern, with the warm halo of its flame.
    halo = cairo.RadialGradient(70, 96, 4, 70, 96, 52)
    halo.add_color_stop_rgba(0, 1.0, 0.85, 0.45, 0.6)
    halo.add_color_stop_rgba(1, 1.0, 0.70, 0.30, 0.0)
    cr.set_source(halo)
    cr.arc(70, 96, 52, 0, 2 * math.pi)
    cr.fill()
    gold = (0.93, 0.76, 0.36)
    cr.set_source_rgb(*gold)
    cr.set_line_width(4)
    cr.arc(70, 58, 9, math.pi, 2 * math.pi)
    cr.stroke()
    cr.rectangle(52, 62, 36, 7)
    cr.fill()
    cr.rectangle(56, 69, 28, 46)
    cr.stroke()
    cr.rectangle(50, 115, 40, 8)
    cr.fill()
    cr.set_source_rgb(1.0, 0.88, 0.55)
    cr.move_to(70, 78)
    cr.curve_to(78, 90, 76, 102, 70, 106)
    cr.curve_to(64, 102, 62, 90, 70, 78)
    cr.fill()
    # The arrow down and to the right, where the cellar door lies.
    cr.set_source_rgb(*gold)
    cr.set_line_width(9)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    cr.move_to(118, 88)
    cr.curve_to(150, 96, 160, 120, 156, 150)
    cr.stroke()
    cr.move_to(138, 140)
    cr.line_to(156, 172)
    cr.line_to(176, 142)
    cr.close_path()
    cr.fill()
    return surface


def items(rng):
    folder = os.path.join(OUT, "items")
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "oilcan": oil_can(),
        "lantern": lantern(False),
        "lantern_lit": lantern(True),
        "cellardoor": cellar_door(),
        "cobweb": cobweb(rng),
        "bucket": bucket(),
        "pebble": pebble(),
        "innsign": inn_sign(),
    }
    pictures["bucket_swing"] = bucket_swing()
    pictures["lantern_trace"] = trace(pictures["lantern"])
    for name, surface in pictures.items():
        surface.write_to_png(os.path.join(folder, name + ".png"))
    with open(os.path.join(folder, "bucket_swing.xml"), "w") as xml:
        xml.write(bucket_swing_xml())
def well_water():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 180, 32)
    cr = cairo.Context(surface)
    cr.save()
    cr.translate(90, 16)
    cr.scale(88, 15)
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()
    water = cairo.LinearGradient(0, 0, 0, 32)
    water.add_color_stop_rgb(0, 0.05, 0.10, 0.20)
    water.add_color_stop_rgb(0.5, 0.12, 0.22, 0.36)
    water.add_color_stop_rgb(1, 0.04, 0.08, 0.16)
    cr.set_source(water)
    cr.fill()
    # The lantern's glow caught on the surface.
    glint = cairo.RadialGradient(110, 12, 1, 110, 12, 30)
    glint.add_color_stop_rgba(0, 1.0, 0.85, 0.5, 0.7)
    glint.add_color_stop_rgba(1, 1.0, 0.85, 0.5, 0.0)
    cr.save()
    cr.translate(90, 16)
    cr.scale(88, 15)
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()
    cr.set_source(glint)
    cr.fill()
    surface.write_to_png(os.path.join(OUT, "wellwater.png"))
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


def use_cursor():
    surface = pointer()
    cr = cairo.Context(surface)
    cr.set_line_width(1.5)
    cr.move_to(24, 14)
    cr.curve_to(27, 19, 30, 22, 30, 25)
    cr.arc(26, 25, 4, 0, math.pi)
    cr.curve_to(22, 22, 25, 19, 24, 14)
    outlined(cr, (0.95, 0.68, 0.20))
    return surface


def cursor_sequence(name, surface):
    folder = os.path.join("assets", "cursor")
    os.makedirs(folder, exist_ok=True)
    surface.write_to_png(os.path.join(folder, name + ".png"))
    lines = ['<sequence name="%s" source="scripts/make_chapter_images.py">' % name,
             '  <img w="32" h="32" name="%s.png"/>' % name,
             '  <framelist>',
             '    <frame x="0" y="0" w="32" h="32" regx="0" regy="0"/>',
             '  </framelist>',
             '  <timeline name="main" frametime="1000">',
             '    <keyframe frame="1" name="first"/>',
             '    <keyframe jumpto="first"/>',
             '  </timeline>',
             '</sequence>']
    with open(os.path.join(folder, name + ".xml"), "w") as out:
        out.write("\n".join(lines) + "\n")


def red():
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 32, 32)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1.0, 0.0, 0.0)
    cr.paint()
    return surface


def clouds(rng):
    width, height = 1024, 192
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    for _ in range(26):
        x, y = rng.uniform(0, width), rng.uniform(20, 150)
        rx, ry = rng.uniform(70, 170), rng.uniform(10, 24)
        alpha = rng.uniform(0.25, 0.45)
        # Drawn again one width to each side, so that the picture tiles across.
        for shift in (-width, 0, width):
            puff = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
            puff.add_color_stop_rgba(0.0, 0.55, 0.55, 0.72, alpha)
            puff.add_color_stop_rgba(1.0, 0.55, 0.55, 0.72, 0.0)
            cr.save()
            cr.translate(x + shift, y)
            cr.scale(rx, ry)
            cr.arc(0, 0, 1, 0, 2 * math.pi)
            cr.set_source(puff)
            cr.fill()
            cr.restore()
    # Nothing drifts in front of the roofs.
    cr.set_operator(cairo.OPERATOR_DEST_IN)
    fade = cairo.LinearGradient(0, 0, 0, height)
    fade.add_color_stop_rgba(0.0, 0, 0, 0, 1)
    fade.add_color_stop_rgba(0.7, 0, 0, 0, 1)
    fade.add_color_stop_rgba(1.0, 0, 0, 0, 0)
    cr.set_source(fade)
    cr.paint()
    return surface


def groove(width, height, radius, fill, rim_alpha):
    """A dark rounded groove with a brass rim: the back of a bar that fills with light."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    rounded(cr, 0.5, 0.5, width - 1, height - 1, radius)
    cr.set_source_rgba(*fill)
    cr.fill_preserve()
    cr.set_line_width(1)
    cr.set_source_rgba(0.55, 0.42, 0.24, rim_alpha)
    cr.stroke()
    return surface


def lamp_fill(width, height, inset, radius, light):
    """The lantern light that fills a groove, inset by inset pixels; light is a cairo gradient."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    cr = cairo.Context(surface)
    rounded(cr, inset, inset, width - 2 * inset, height - 2 * inset, radius)
    cr.set_source(light)
    cr.fill()
    return surface


def progress_back():
    return groove(200, 16, 7, (0.06, 0.05, 0.10, 0.85), 1.0)


def progress_bar():
    light = cairo.LinearGradient(0, 2, 0, 14)
    light.add_color_stop_rgb(0.0, 1.0, 0.90, 0.62)
    light.add_color_stop_rgb(0.5, 0.98, 0.68, 0.26)
    light.add_color_stop_rgb(1.0, 0.72, 0.40, 0.12)
    return lamp_fill(200, 16, 2, 6, light)


def hint_meter_back():
    return groove(100, 6, 2.5, (0.04, 0.03, 0.08, 0.9), 0.8)


def hint_meter():
    light = cairo.LinearGradient(0, 0, 100, 0)
    light.add_color_stop_rgb(0.0, 0.72, 0.40, 0.12)
    light.add_color_stop_rgb(0.7, 0.98, 0.68, 0.26)
    light.add_color_stop_rgb(1.0, 1.0, 0.90, 0.62)
    return lamp_fill(100, 6, 1, 2, light)


def lock():
    # The glow reaches 90 pixels each way, and two clear rows and columns more all round: the
    # lock draws the picture at its own size, and the filter then fades its edge to nothing.
    reach = 92
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, 2 * reach, 2 * reach)
    cr = cairo.Context(surface)
    cx, cy = reach, reach
    halo = cairo.RadialGradient(cx, cy, 10, cx, cy, 90)
    halo.add_color_stop_rgba(0, 0.06, 0.05, 0.12, 0.75)
    halo.add_color_stop_rgba(1, 0.06, 0.05, 0.12, 0.0)
    cr.set_source(halo)
    cr.arc(cx, cy, 90, 0, 2 * math.pi)
    cr.fill()
    # The shackle, then the body with its keyhole.
    cr.set_line_width(9)
    cr.arc(cx, cy - 10, 22, math.pi, 2 * math.pi)
    cr.line_to(cx + 22, cy + 4)
    cr.move_to(cx - 22, cy - 10)
    cr.line_to(cx - 22, cy + 4)
    cr.set_source_rgb(0.70, 0.72, 0.78)
    cr.stroke()
    rounded(cr, cx - 36, cy, 72, 56, 8)
    body = cairo.LinearGradient(0, cy, 0, cy + 56)
    body.add_color_stop_rgb(0, 0.98, 0.80, 0.40)
    body.add_color_stop_rgb(1, 0.70, 0.46, 0.16)
    cr.set_source(body)
    cr.fill_preserve()
    cr.set_line_width(2)
    cr.set_source_rgb(0.25, 0.15, 0.06)
    cr.stroke()
    cr.arc(cx, cy + 22, 7, 0, 2 * math.pi)
    cr.move_to(cx - 4, cy + 24)
    cr.line_to(cx + 4, cy + 24)
    cr.line_to(cx + 6, cy + 42)
    cr.line_to(cx - 6, cy + 42)
    cr.close_path()
    cr.set_source_rgb(0.15, 0.09, 0.04)
    cr.fill()
    return surface


def inventory_bar():
    surface, cr = new_item(340, 88)
    wood = cairo.LinearGradient(0, 0, 0, 88)
    wood.add_color_stop_rgba(0, 0.30, 0.20, 0.13, 0.95)
    wood.add_color_stop_rgba(1, 0.16, 0.10, 0.07, 0.95)
    rounded(cr, 2, 2, 336, 84, 12)
    cr.set_source(wood)
    cr.fill_preserve()
    cr.set_line_width(3)
    cr.set_source_rgba(0.62, 0.46, 0.26, 1)
    cr.stroke()
    # The slots: step 100 from 20, each 80 wide, sunk into the shelf.
    for i in range(3):
        x = 20 + 100 * i
        hollow = cairo.RadialGradient(x + 40, 44, 6, x + 40, 44, 46)
        hollow.add_color_stop_rgba(0, 0.10, 0.08, 0.10, 0.9)
        hollow.add_color_stop_rgba(1, 0.05, 0.03, 0.04, 0.9)
        rounded(cr, x, 10, 80, 68, 8)
        cr.set_source(hollow)
        cr.fill()
    return surface


def scroll_arrow(left):
    surface, cr = new_item(28, 40)
    tip, back = (4, 24) if left else (24, 4)
    cr.move_to(back, 4)
    cr.line_to(tip, 20)
    cr.line_to(back, 36)
    cr.close_path()
    cr.set_source_rgba(0.96, 0.80, 0.46, 1)
    cr.fill_preserve()
    cr.set_line_width(2)
    cr.set_source_rgba(0.35, 0.22, 0.10, 1)
    cr.stroke()
    return surface


def scroll_glow():
    surface, cr = new_item(40, 52)
    glow = cairo.RadialGradient(20, 26, 2, 20, 26, 20)
    glow.add_color_stop_rgba(0, 1.0, 0.86, 0.52, 0.8)
    glow.add_color_stop_rgba(1, 1.0, 0.86, 0.52, 0.0)
    cr.set_source(glow)
    cr.paint()
    return surface


def moth_frame(cr, beat):
    # Wings from fully open to folded, seen from above; the body along x, the head to the left.
    spread = [1.0, 0.7, 0.35, 0.7][beat]
    for side in (-1, 1):
        wing = cairo.RadialGradient(24, 20, 2, 24, 20, 20)
        wing.add_color_stop_rgba(0, 0.93, 0.88, 0.74, 0.95)
        wing.add_color_stop_rgba(1, 0.62, 0.55, 0.44, 0.85)
        cr.set_source(wing)
        cr.save()
        cr.translate(26, 20)
        cr.scale(1.0, spread * side)
        cr.move_to(-6, 0)
        cr.curve_to(-14, 14, 6, 20, 12, 16)
        cr.curve_to(16, 10, 10, 2, 4, 0)
        cr.close_path()
        cr.restore()
        cr.fill()
    cr.set_source_rgb(0.32, 0.26, 0.20)
    cr.save()
    cr.translate(24, 20)
    cr.scale(12, 3.5)
    cr.arc(0, 0, 1, 0, 2 * math.pi)
    cr.restore()
    cr.fill()
    cr.set_source_rgb(0.20, 0.16, 0.12)
    cr.set_line_width(1)
    for side in (-1, 1):
        cr.move_to(13, 20)
        cr.curve_to(9, 20 + side * 2, 6, 20 + side * 5, 4, 20 + side * 7)
        cr.stroke()


def flame_frame(cr, flicker, rng):
    lean = [0.0, 1.5, -1.0, 0.5][flicker] + rng.uniform(-0.3, 0.3)
    top = [4, 7, 5, 8][flicker]
    glow = cairo.RadialGradient(12, 26, 1, 12, 26, 14)
    glow.add_color_stop_rgba(0, 1.0, 0.80, 0.40, 0.55)
    glow.add_color_stop_rgba(1, 1.0, 0.60, 0.25, 0.0)
    cr.set_source(glow)
    cr.rectangle(0, 0, 24, 40)
    cr.fill()
    body = cairo.LinearGradient(0, top, 0, 36)
    body.add_color_stop_rgba(0, 1.0, 0.55, 0.15, 0.85)
    body.add_color_stop_rgba(0.6, 1.0, 0.85, 0.45, 1.0)
    body.add_color_stop_rgba(1, 1.0, 0.97, 0.85, 1.0)
    cr.set_source(body)
    cr.move_to(12 + lean, top)
    cr.curve_to(20, 20, 18, 33, 12, 36)
    cr.curve_to(6, 33, 4, 20, 12 + lean, top)
    cr.fill()
    cr.set_source_rgb(0.15, 0.12, 0.10)
    cr.rectangle(11, 35, 2, 5)
    cr.fill()


def animation_sheet(name, width, height, frames, regx, regy, frametime, draw):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, width * frames, height)
    cr = cairo.Context(surface)
    for i in range(frames):
        cr.save()
        cr.translate(width * i, 0)
        draw(cr, i)
        cr.restore()
    surface.write_to_png(os.path.join(OUT, name + "_sheet.png"))
    lines = ['<sequence name="%s" source="scripts/make_chapter_images.py">' % name,
             '  <img w="%d" h="%d" name="%s_sheet.png"/>' % (width * frames, height, name),
             '  <framelist>']
    for i in range(frames):
        lines.append('    <frame x="%d" y="0" w="%d" h="%d" regx="%d" regy="%d"/>'
                     % (width * i, width, height, regx, regy))
    lines.append('  </framelist>')
    lines.append('  <timeline name="main" frametime="%d">' % frametime)
    for i in range(frames):
        lines.append('    <keyframe frame="%d"%s/>' % (i + 1, ' name="first"' if i == 0 else ''))
    lines.append('    <keyframe jumpto="first"/>')
    lines.append('  </timeline>')
    lines.append('</sequence>')
    with open(os.path.join(OUT, name + ".xml"), "w") as out:
        out.write("\n".join(lines) + "\n")


def soft_glow(size, core):
    """A round glow of white light: opaque in its middle, fading to nothing at its rim."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    cr = cairo.Context(surface)
    half = size / 2
    gradient = cairo.RadialGradient(half, half, 0, half, half, half)
    gradient.add_color_stop_rgba(0, 1, 1, 1, 1)
    gradient.add_color_stop_rgba(core, 1, 1, 1, 0.6)
    gradient.add_color_stop_rgba(1, 1, 1, 1, 0)
    cr.set_source(gradient)
    cr.paint()
    return surface


def star(size):
    """A four-pointed star of white light over a small glow."""
    surface = soft_glow(size, 0.25)
    cr = cairo.Context(surface)
    half = size / 2
    cr.set_source_rgba(1, 1, 1, 1)
    cr.move_to(half, 0)
    for angle in range(1, 8):
        radius = half if angle % 2 == 0 else half * 0.18
        theta = angle * math.pi / 4 - math.pi / 2
        cr.line_to(half + radius * math.cos(theta), half + radius * math.sin(theta))
    cr.close_path()
    cr.fill()
    return surface


def gear(size, teeth, metal, spokes, hub):
    """A toothed wheel filling a size x size picture, spokes and hub drawn over its face."""
    surface, cr = new_item(size, size)
    c = size / 2
    outer, inner = c - 1, c - max(4, size * 0.08)
    cr.new_path()
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = outer if i % 4 in (1, 2) else inner
        cr.line_to(c + r * math.cos(a), c + r * math.sin(a))
    cr.close_path()
    face = cairo.RadialGradient(c - size * 0.15, c - size * 0.15, 1, c, c, outer)
    face.add_color_stop_rgb(0, *[min(1, v * 1.5) for v in metal])
    face.add_color_stop_rgb(1, *[v * 0.6 for v in metal])
    cr.set_source(face)
    cr.fill_preserve()
    cr.set_source_rgba(0.08, 0.06, 0.05, 0.8)
    cr.set_line_width(1.2)
    cr.stroke()
    # The rim's inner edge, the spokes and the hub, darker than the face.
    cr.set_source_rgba(0.10, 0.07, 0.05, 0.55)
    cr.set_line_width(max(2, size * 0.04))
    cr.arc(c, c, inner * 0.78, 0, 2 * math.pi)
    cr.stroke()
    for i in range(spokes):
        a = 2 * math.pi * i / spokes
        cr.move_to(c + hub * math.cos(a), c + hub * math.sin(a))
        cr.line_to(c + inner * 0.78 * math.cos(a), c + inner * 0.78 * math.sin(a))
    cr.stroke()
    cr.arc(c, c, hub, 0, 2 * math.pi)
    cr.set_source_rgb(*[v * 0.45 for v in metal])
    cr.fill()
    return surface, cr


def winch():
    folder = os.path.join(OUT, "winch")
    os.makedirs(folder, exist_ok=True)
    brass, iron = (0.72, 0.52, 0.24), (0.46, 0.44, 0.42)
    crank, cr = gear(100, 16, brass, 4, 9)
    # The crank's handle: an arm to the rim and a wooden grip.
    cr.set_source_rgb(0.30, 0.22, 0.14)
    cr.set_line_width(6)
    cr.move_to(50, 50)
    cr.line_to(50, 16)
    cr.stroke()
    cr.set_source_rgb(0.55, 0.34, 0.18)
    cr.arc(50, 14, 7, 0, 2 * math.pi)
    cr.fill()
    crank.write_to_png(os.path.join(folder, "crank.png"))
    loose, cr = gear(60, 10, iron, 3, 6)
    loose.write_to_png(os.path.join(folder, "gear.png"))
    drum, cr = gear(140, 22, brass, 6, 30)
    # The rope coiled on the drum's axle.
    cr.set_source_rgb(0.62, 0.52, 0.36)
    cr.set_line_width(2)
    for r in range(8, 28, 4):
        cr.arc(70, 70, r, 0, 2 * math.pi)
        cr.stroke()
    drum.write_to_png(os.path.join(folder, "drum.png"))


def emblem(cr, size):
    """The lantern emblem in a size x size square: a brass disc with a lantern in relief."""
    c = size / 2
    disc = cairo.RadialGradient(c * 0.7, c * 0.7, 4, c, c, c)
    disc.add_color_stop_rgb(0, 0.95, 0.78, 0.42)
    disc.add_color_stop_rgb(0.7, 0.70, 0.50, 0.22)
    disc.add_color_stop_rgb(1, 0.40, 0.27, 0.12)
    cr.arc(c, c, c - 2, 0, 2 * math.pi)
    cr.set_source(disc)
    cr.fill()
    cr.set_source_rgb(0.30, 0.20, 0.10)
    cr.set_line_width(4)
    cr.arc(c, c, c - 10, 0, 2 * math.pi)
    cr.stroke()
    # The lantern: a handle ring, a roof, a glowing glass and a base.
    cr.set_line_width(5)
    cr.arc(c, c - 58, 12, math.pi, 2 * math.pi)
    cr.stroke()
    cr.move_to(c - 34, c - 30)
    cr.line_to(c, c - 58)
    cr.line_to(c + 34, c - 30)
    cr.close_path()
    cr.fill()
    glass = cairo.RadialGradient(c, c + 4, 2, c, c + 4, 36)
    glass.add_color_stop_rgb(0, 1.0, 0.93, 0.62)
    glass.add_color_stop_rgb(1, 0.85, 0.50, 0.16)
    cr.rectangle(c - 26, c - 28, 52, 62)
    cr.set_source(glass)
    cr.fill_preserve()
    cr.set_source_rgb(0.30, 0.20, 0.10)
    cr.stroke()
    cr.move_to(c, c - 28)
    cr.line_to(c, c + 34)
    cr.stroke()
    cr.rectangle(c - 32, c + 34, 64, 10)
    cr.fill()


def chest():
    folder = os.path.join(OUT, "chest")
    os.makedirs(folder, exist_ok=True)
    lid, cr = new_item(400, 300)
    wood = cairo.LinearGradient(0, 0, 0, 300)
    wood.add_color_stop_rgb(0, 0.36, 0.22, 0.12)
    wood.add_color_stop_rgb(1, 0.22, 0.13, 0.07)
    rounded(cr, 2, 2, 396, 296, 18)
    cr.set_source(wood)
    cr.fill()
    cr.set_source_rgba(0.10, 0.06, 0.03, 0.5)
    cr.set_line_width(2)
    for y in range(40, 300, 44):
        cr.move_to(10, y)
        cr.line_to(390, y + 3)
        cr.stroke()
    # Iron bands, and the recess the emblem sits in.
    cr.set_source_rgb(0.28, 0.27, 0.26)
    for x in (40, 340):
        cr.rectangle(x, 2, 20, 296)
        cr.fill()
    cr.arc(200, 150, 104, 0, 2 * math.pi)
    cr.set_source_rgb(0.12, 0.08, 0.05)
    cr.fill()
    lid.write_to_png(os.path.join(folder, "lid.png"))
    # The chest opened: its rim and walls seen from above and the light that lay under the lid.
    inside, cr = new_item(400, 300)
    rounded(cr, 2, 2, 396, 296, 18)
    cr.set_source(wood)
    cr.fill()
    cr.set_source_rgb(0.28, 0.27, 0.26)
    for x in (40, 340):
        cr.rectangle(x, 2, 20, 296)
        cr.fill()
    rounded(cr, 26, 26, 348, 248, 10)
    cr.set_source_rgb(0.10, 0.06, 0.04)
    cr.fill()
    light = cairo.RadialGradient(200, 160, 6, 200, 160, 170)
    light.add_color_stop_rgba(0, 1.0, 0.90, 0.58, 0.95)
    light.add_color_stop_rgba(0.45, 0.98, 0.66, 0.28, 0.55)
    light.add_color_stop_rgba(1, 0.60, 0.30, 0.10, 0.0)
    rounded(cr, 26, 26, 348, 248, 10)
    cr.set_source(light)
    cr.fill()
    inside.write_to_png(os.path.join(folder, "inside.png"))
    whole = cairo.ImageSurface(cairo.FORMAT_ARGB32, 200, 200)
    emblem(cairo.Context(whole), 200)
    for index, (qx, qy) in enumerate(((0, 0), (100, 0), (0, 100), (100, 100)), start=1):
        piece, cr = new_item(100, 100)
        cr.set_source_surface(whole, -qx, -qy)
        cr.paint()
        piece.write_to_png(os.path.join(folder, "emblem_%d.png" % index))
        glow, cr = new_item(116, 116)
        halo = cairo.RadialGradient(58, 58, 30, 58, 58, 58)
        halo.add_color_stop_rgba(0, 1.0, 0.85, 0.45, 0.75)
        halo.add_color_stop_rgba(1, 1.0, 0.70, 0.30, 0.0)
        cr.rectangle(0, 0, 116, 116)
        cr.set_source(halo)
        cr.fill()
        glow.write_to_png(os.path.join(folder, "emblem_%d_glow.png" % index))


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
    store_unfiltered(os.path.join(OUT, "square.png"))
    items(random.Random(1948))
    well_water()
    chapter_cellar.write_all()
    chapter_well.write_all()
    write(darkness(), "chapter", "darkness.png")
    write(pointer(), "cursors", "pointer.png")
    write(hand(), "cursors", "hand.png")
    write(look(), "cursors", "look.png")
    write(red(), "common", "red.png")
    cursor_sequence("cursor", pointer())
    cursor_sequence("hand", hand())
    cursor_sequence("use", use_cursor())
    write(clouds(random.Random(1949)), "chapter", "clouds.png")
    store_unfiltered(os.path.join(OUT, "clouds.png"))
    write(progress_back(), "common", "progress_back.png")
    write(progress_bar(), "common", "progress_bar.png")
    write(hint_meter_back(), "chapter", "hint_meter_back.png")
    write(hint_meter(), "chapter", "hint_meter.png")
    write(lock(), "chapter", "lock.png")
    write(signboard(), "chapter", "signboard.png")
    write(inventory_bar(), "chapter", "inventory", "bar.png")
    write(scroll_arrow(True), "chapter", "inventory", "arrow_left.png")
    write(scroll_arrow(False), "chapter", "inventory", "arrow_right.png")
    write(scroll_glow(), "chapter", "inventory", "glow.png")
    write(soft_glow(32, 0.35), "fx", "hint_glow.png")
    write(soft_glow(16, 0.2), "fx", "trail.png")
    write(star(24), "fx", "glint.png")

    winch()
    chest()
    animation_sheet("moth", 48, 40, 4, 24, 20, 60, moth_frame)
    flicker = random.Random(1949)
    animation_sheet("flame", 24, 40, 4, 12, 38, 120, lambda cr, i: flame_frame(cr, i, flicker))


if __name__ == "__main__":
    main()
