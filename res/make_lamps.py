#!/usr/bin/env python3
"""Draws the lamp strip, bitmap 159: 48 x 128 pixels, three 16-pixel columns (lit, dark, grey) by eight
16-pixel rows (circular red, green, yellow, blue, then square in the same colours). Magenta (255, 0, 255)
is the see-through colour, so edges are hard: a soft edge would blend into a pink fringe.
Run from anywhere; writes 159.png next to this script. Needs only the standard library and make_art.py beside it."""

import math
import os

from make_art import write_png

HERE = os.path.dirname(os.path.abspath(__file__))
MAGENTA = (255, 0, 255)

# Lit and dark body colours of each lamp colour, top row first.
COLOURS = [
    ((255, 48, 32), (96, 8, 8)),      # red
    ((40, 240, 64), (0, 80, 8)),      # green
    ((255, 232, 40), (104, 88, 0)),   # yellow
    ((64, 128, 255), (8, 24, 104)),   # blue
]
GREY = (156, 156, 156)
RIM = (32, 32, 32)


def clamp(v):
    return max(0, min(255, int(round(v))))


def shade(body, x, y, lit):
    """Body colour lit from the upper left, with a small glint when lit."""
    dx, dy = x - 5.5, y - 5.5
    d = math.hypot(dx, dy) / 11.0
    k = 1.15 - 0.55 * min(1.0, d)
    r, g, b = (c * k for c in body)
    if lit:
        glint = max(0.0, 1.0 - math.hypot(x - 5.0, y - 5.0) / 2.6)
        r, g, b = (c + (255 - c) * glint * 0.9 for c in (r, g, b))
    return (clamp(r), clamp(g), clamp(b))


def cell(square, body, lit):
    """One 16 x 16 cell, rows from the top."""
    rows = []
    for py in range(16):
        row = []
        for px in range(16):
            x, y = px + 0.5, py + 0.5
            if square:
                inside = 1 <= px <= 14 and 1 <= py <= 14
                rim = inside and (px in (1, 14) or py in (1, 14))
            else:
                d = math.hypot(x - 8.0, y - 8.0)
                inside = d <= 7.2
                rim = inside and d > 6.2
            if not inside:
                row.append(MAGENTA + (255,))
            elif rim:
                row.append(RIM + (255,))
            else:
                row.append(shade(body, x, y, lit) + (255,))
        rows.append(row)
    return rows


def main():
    image = [[MAGENTA + (255,)] * 48 for _ in range(128)]
    for shape in range(2):
        for c, (lit, dark) in enumerate(COLOURS):
            top = (shape * 4 + c) * 16
            for col, (body, glint) in enumerate(((lit, True), (dark, False), (GREY, False))):
                block = cell(shape == 1, body, glint)
                for y in range(16):
                    image[top + y][col * 16:col * 16 + 16] = block[y]
    write_png(os.path.join(HERE, "159.png"), 48, 128, image)


if __name__ == "__main__":
    main()
