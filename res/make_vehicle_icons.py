#!/usr/bin/env python3
"""Draws the two row icons of the vehicle data table: 209 marks a value (a reading dial), 210 a rate (a
turning arrow). Both 16 x 16, light green on clear, for the table's dark green ground. Writes next to this
script; needs only the standard library and make_art.py beside it."""

import math
import os

from make_art import HERE, supersample, write_png

INK = (150, 235, 140)


def ring_distance(x, y, cx, cy, r):
    return abs(math.hypot(x - cx, y - cy) - r)


def value_icon():
    """A dial: a ring with a short needle to the upper right and a hub."""

    def shade(x, y):
        cx = cy = 8.0
        if ring_distance(x, y, cx, cy, 5.6) < 0.75:
            return INK + (1.0,)
        # Needle from the hub towards 45 degrees.
        dx, dy = x - cx, y - cy
        ux, uy = math.cos(-math.pi / 4), math.sin(-math.pi / 4)
        along = dx * ux + dy * uy
        across = abs(-dx * uy + dy * ux)
        if 0.0 <= along <= 4.2 and across < 0.7:
            return INK + (1.0,)
        if math.hypot(dx, dy) < 1.3:
            return INK + (1.0,)
        return (0, 0, 0, 0.0)

    return supersample(16, 16, shade)


def rate_icon():
    """A three-quarter turn with an arrow head: how fast something changes."""

    def shade(x, y):
        cx = cy = 8.0
        a = math.atan2(y - cy, x - cx)
        # The arc runs from the top clockwise round to the left (screen y grows downwards).
        if ring_distance(x, y, cx, cy, 5.0) < 0.8 and not (-math.pi < a < -math.pi / 2):
            return INK + (1.0,)
        # Arrow head at the top of the arc, pointing to the right.
        tx, ty = 8.0, 3.0
        if x >= tx - 0.5 and abs(y - ty) <= 3.2 - (x - (tx - 0.5)) * 0.9 and x <= tx + 3.2:
            return INK + (1.0,)
        return (0, 0, 0, 0.0)

    return supersample(16, 16, shade)


def main():
    write_png(os.path.join(HERE, "209.png"), 16, 16, value_icon())
    write_png(os.path.join(HERE, "210.png"), 16, 16, rate_icon())


if __name__ == "__main__":
    main()
