#!/usr/bin/env python3
"""Writes the options dialog's pictures and the loading animation of the sample content:
- assets/images/options/button_up.png, button_down.png, button_over.png: a 120 x 36 pill
  button in three looks, and button_mask.png, its click mask (black outside the pill);
- assets/images/options/check_off.png, check_on.png, check_off_over.png, check_on_over.png:
  the 28 x 28 looks of the toggle and radio buttons;
- assets/images/options/rail_top.png, rail_mid.png, rail_bot.png: the slider's rail pieces
  (12 wide: end caps 6 high, the middle piece stretched), thumb.png and thumb_over.png (20 x 28);
- assets/images/loading/spinner_sheet.png: eight 32 x 32 frames of a dot circling, looped by the
  "main" timeline of assets/images/loading/spinner.xml.

Run from the repository root: python3 scripts/make_option_images.py
"""
import math
import os

from make_sample_images import png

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


def check(size, on, over):
    edge = (240, 220, 160) if over else (200, 180, 120)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            border = x < 3 or y < 3 or x >= size - 3 or y >= size - 3
            mark = on and abs(x - y) < 3 and 6 <= x < size - 6
            if border:
                row.append(edge + (255,))
            elif mark:
                row.append((60, 120, 40, 255))
            else:
                row.append((250, 240, 215, 255))
        rows.append(row)
    return png(size, size, rows)


def flat(width, height, colour):
    return png(width, height, [[colour + (255,)] * width for _ in range(height)])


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
        "rail_top.png": flat(12, 6, (90, 70, 50)),
        "rail_mid.png": flat(12, 8, (130, 100, 70)),
        "rail_bot.png": flat(12, 6, (90, 70, 50)),
        "thumb.png": flat(20, 28, (200, 170, 90)),
        "thumb_over.png": flat(20, 28, (240, 210, 120)),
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
