#!/usr/bin/env python3
"""Draws the two row icons of the vehicle data table: 209 marks a value and the blank rows between the
groups (a short dim bar, so the blank rows read as separators), 210 a rate (a turning arrow). Both 16 x 16
on clear, for the table's dark green ground. Writes next to this
script; needs only the standard library and make_art.py beside it."""

import math
import os

from make_art import HERE, supersample, write_png

INK = (150, 235, 140)


def ring_distance(x, y, cx, cy, r):
    return abs(math.hypot(x - cx, y - cy) - r)


DIM = (60, 130, 60)


def value_icon():
    """A short bar across the middle, rounded at its ends."""

    def shade(x, y):
        if 3.0 <= x <= 13.0 and abs(y - 8.0) <= 0.9:
            return DIM + (1.0,)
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
