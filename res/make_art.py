#!/usr/bin/env python3
"""Draws Marl Tav's own artwork: icon 128, the sonar pages' step triangles 170/171, the alarm list's type
icons 178-180, the size-step arrows 183/184, the logo plate 186 and the alarm wave 194. Run from anywhere; writes next to this script. Needs only the standard library."""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def supersample(width, height, shade, n=4):
    """shade(x, y) -> (r, g, b, a) at a point; averaged over n x n samples per pixel."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = shade(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (n * n)
            if acc[3] > 0:
                row.append(tuple(int(round(acc[i] / acc[3])) for i in range(3)) + (int(round(a * 255)),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def app_icon(size):
    """A round sea-blue badge: sonar arcs fanning down from a towed body over a seabed line."""
    s = size / 32.0

    def shade(x, y):
        x, y = x / s, y / s
        cx, cy = 16.0, 16.0
        d = math.hypot(x - cx, y - cy)
        if d > 15.5:
            return (0, 0, 0, 0)
        if d > 14.3:
            return (230, 236, 240, 1)  # light rim
        depth = y / 32.0
        col = (int(20 + 10 * (1 - depth)), int(70 + 60 * (1 - depth)), int(130 + 60 * (1 - depth)), 1)
        # seabed
        bed = 25.0 + 1.5 * math.sin(x * 0.6)
        if y > bed:
            col = (196, 164, 96, 1)
        # sonar arcs below the body
        bx, by = 16.0, 10.0
        r = math.hypot(x - bx, y - by)
        ang = math.degrees(math.atan2(y - by, x - bx))
        if 35 < ang < 145 and y < bed:
            for ring in ((7.0, 12.5) if size < 32 else (6.0, 10.0, 14.0)):
                if abs(r - ring) < (1.3 if size < 32 else 0.8):
                    col = (120, 235, 240, 1)
        # towed body: a yellow capsule with a fin
        if ((x - bx) / 6.0) ** 2 + ((y - by) / 2.2) ** 2 <= 1.0:
            col = (255, 196, 40, 1)
        if 13.0 < x < 16.5 and 6.3 < y < by and (y - 6.3) > (16.5 - x) * 0.9:
            col = (255, 196, 40, 1)
        # tow line
        if size >= 32 and abs((x - 21.0) - (by - 1.5 - y) * 0.9) < 0.45 and y < by - 1.0 and y > 3.0:
            col = (230, 236, 240, 1)
        return col

    return supersample(size, size, shade)


def outlined(up, inside, fill, edge):
    """16 x 16: the shape inside(x, y, grow) in fill, outlined in edge by a pixel's growth, turned upside
    down unless up; transparent elsewhere."""

    def shade(x, y):
        if not up:
            y = 16 - y
        if inside(x, y, 0.0):
            return fill
        if inside(x, y, 1.0):
            return edge
        return (0, 0, 0, 0)

    return supersample(16, 16, shade)


def arrow(up):
    """A light triangle over (or under) a short bar, outlined dark so it reads on light and dark buttons
    alike."""

    def inside(x, y, grow):
        if 1.5 - grow <= y <= 8.0 + grow and abs(x - 8.0) <= (y - 1.5) * 0.9 + grow * 1.3:
            return True
        return 11.5 - grow <= y <= 13.5 + grow and 3.0 - grow <= x <= 13.0 + grow

    return outlined(up, inside, (244, 246, 250, 1), (20, 32, 60, 1))


def triangle(up):
    """A plain light triangle, outlined dark, pointing up (or down)."""

    def inside(x, y, grow):
        return 3.0 - grow <= y <= 12.0 + grow and abs(x - 8.0) <= (y - 3.0) * 0.62 + grow * 1.2

    return outlined(up, inside, (236, 250, 236, 1), (10, 40, 10, 1))


def type_icon(kind):
    """16 x 16 icons of the alarm list's entry types, made to read on its dark green rows: "alarm" a red
    disc with a white exclamation mark, "warning" an amber triangle with a black one, "status" a blue disc
    with a white "i". Each has a thin dark rim so its edge holds on light and dark backgrounds alike."""
    rim = (16, 16, 16, 1)

    def exclamation(x, y):
        bar = abs(x - 8.0) <= 1.15 and 3.6 <= y <= 9.4
        dot = math.hypot(x - 8.0, y - 11.9) <= 1.25
        return bar or dot

    def shade(x, y):
        if kind == "alarm":
            d = math.hypot(x - 8.0, y - 8.0)
            if d > 7.8:
                return (0, 0, 0, 0)
            if d > 6.9:
                return rim
            if exclamation(x, y):
                return (255, 255, 255, 1)
            return (int(235 - 40 * (y / 16.0)), 36, 30, 1)
        if kind == "warning":
            # Apex at the top, base at the bottom; the outline is the triangle grown by about a pixel.
            def inside(grow):
                return 1.0 - grow <= y <= 14.6 + grow * 0.5 and abs(x - 8.0) <= (y - 1.0) * 0.52 + grow
            if not inside(1.0):
                return (0, 0, 0, 0)
            if not inside(0.0):
                return rim
            if abs(x - 8.0) <= 1.0 and 5.2 <= y <= 10.2 or math.hypot(x - 8.0, y - 12.3) <= 1.1:
                return (24, 20, 0, 1)
            return (255, int(200 - 30 * (y / 16.0)), 24, 1)
        d = math.hypot(x - 8.0, y - 8.0)
        if d > 7.8:
            return (0, 0, 0, 0)
        if d > 6.9:
            return rim
        stem = abs(x - 8.0) <= 1.1 and 6.6 <= y <= 12.2
        dot = math.hypot(x - 8.0, y - 4.3) <= 1.2
        if stem or dot:
            return (255, 255, 255, 1)
        return (40, int(120 + 40 * (1 - y / 16.0)), 230, 1)

    return supersample(16, 16, shade)


# A 5 x 7 pixel font, just the letters the logo needs.
GLYPHS = {
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    " ": ["000", "000", "000", "000", "000", "000", "000"],
}


def logo_plate():
    """86 x 32 "MARL TAV" plate; its background is exactly (192, 192, 192), drawn transparent."""
    w, h = 86, 32
    grey = (192, 192, 192, 255)
    img = [[grey for _ in range(w)] for _ in range(h)]
    text = "MARL TAV"
    scale = 2
    width = sum(len(GLYPHS[c][0]) * scale + 1 for c in text) - 1
    x0 = (w - width) // 2
    y0 = 4
    ink = (16, 44, 96, 255)
    shadow = (120, 128, 140, 255)
    x = x0
    for c in text:
        g = GLYPHS[c]
        for gy, line in enumerate(g):
            for gx, bit in enumerate(line):
                if bit != "1":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        px, py = x + gx * scale + dx, y0 + gy * scale + dy
                        if img[py + 1][px + 1] == grey:
                            img[py + 1][px + 1] = shadow
                        img[py][px] = ink
        x += len(g[0]) * scale + 1
    # a sonar trace under the letters
    for px in range(6, w - 6):
        py = int(round(24 + 2.2 * math.sin(px * 0.35) * math.exp(-((px - 43) / 30.0) ** 2)))
        img[py][px] = (0, 128, 160, 255)
        img[py + 1][px] = (0, 96, 128, 255)
    return w, h, img


def alarm_wave(path):
    """0.5 s of two alternating tones, 16-bit PCM mono at 22050 Hz, with short ramps against clicks."""
    rate, seconds = 22050, 0.5
    n = int(rate * seconds)
    seg = n // 4
    ramp = int(rate * 0.004)
    frames = bytearray()
    for i in range(n):
        k = i // seg
        freq = 1046.5 if k % 2 == 0 else 784.0
        j = i - k * seg
        env = min(1.0, j / ramp, (seg - 1 - j) / ramp) if seg > 2 * ramp else 1.0
        v = int(0.55 * 32767 * env * math.sin(2 * math.pi * freq * i / rate))
        frames += struct.pack("<h", v)
    data_len = len(frames)
    header = b"RIFF" + struct.pack("<I", 36 + data_len) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    header += b"data" + struct.pack("<I", data_len)
    with open(path, "wb") as f:
        f.write(header + frames)


def main():
    write_png(os.path.join(HERE, "128.png"), 32, 32, app_icon(32))
    write_png(os.path.join(HERE, "128-16.png"), 16, 16, app_icon(16))
    write_png(os.path.join(HERE, "170.png"), 16, 16, triangle(True))
    write_png(os.path.join(HERE, "171.png"), 16, 16, triangle(False))
    write_png(os.path.join(HERE, "178.png"), 16, 16, type_icon("alarm"))
    write_png(os.path.join(HERE, "179.png"), 16, 16, type_icon("warning"))
    write_png(os.path.join(HERE, "180.png"), 16, 16, type_icon("status"))
    write_png(os.path.join(HERE, "183.png"), 16, 16, arrow(True))
    write_png(os.path.join(HERE, "184.png"), 16, 16, arrow(False))
    w, h, img = logo_plate()
    write_png(os.path.join(HERE, "186.png"), w, h, img)
    alarm_wave(os.path.join(HERE, "194.wav"))


if __name__ == "__main__":
    main()
