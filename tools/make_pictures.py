#!/usr/bin/env python3
"""Draws the two pictures of the application and writes them into resources/.

    quorvel_64_64.png  the program icon, 64 x 64, RGBA PNG
    imagevx.bmp        the about box's picture, 200 x 151, 24-bit BMP

Only the Python standard library is used. Shapes are described by distance
functions and drawn with 4 x 4 samples per pixel. Run from anywhere:

    python3 tools/make_pictures.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "resources")
SAMPLES = 4


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def clamp(x, lo=0.0, hi=1.0):
    return lo if x < lo else hi if x > hi else x


def rounded_rect(x, y, left, top, right, bottom, radius):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(dx, 0), max(dy, 0))
    return outside + min(max(dx, dy), 0) - radius


def wave_distance(x, y, x0, x1, mid, amp, periods, decay):
    """Rough distance to a decaying sine drawn from x0 to x1."""
    if x < x0 or x > x1:
        return 1e9
    t = (x - x0) / (x1 - x0)
    envelope = amp * math.exp(-decay * t)
    k = 2 * math.pi * periods / (x1 - x0)
    wy = mid - envelope * math.sin(k * (x - x0))
    slope = -envelope * k * math.cos(k * (x - x0))
    return abs(y - wy) / math.sqrt(1 + slope * slope)


def render(width, height, shade):
    """shade(x, y) gives (r, g, b, a) in 0..1 for a point; returns rows of bytes."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    r, g, b, a = shade(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                color = [acc[i] / acc[3] for i in range(3)]
            else:
                color = [0, 0, 0]
            row.append(tuple(int(round(clamp(c) * 255)) for c in color) + (int(round(alpha * 255)),))
        rows.append(row)
    return rows


def over(base, color, coverage):
    """Paints `color` (r, g, b) with `coverage` over `base` (r, g, b, a)."""
    if coverage <= 0:
        return base
    r, g, b = mix(base[:3], color, coverage)
    return (r, g, b, base[3] + (1 - base[3]) * coverage)


def edge(distance, width=0.7):
    return clamp(0.5 - distance / width)


# --- the program icon -------------------------------------------------------

TOP = (0.10, 0.36, 0.55)
BOTTOM = (0.05, 0.16, 0.30)
ACCENT = (1.00, 0.72, 0.25)
WHITE = (0.97, 0.97, 0.95)
BLACK = (0.08, 0.09, 0.12)


def keys(x, y, left, top, right, bottom, count, color):
    """A row of piano keys: white keys with black ones between some of them."""
    width = (right - left) / count
    if not (left <= x <= right and top <= y <= bottom):
        return color
    i = int((x - left) / width)
    local = x - left - i * width
    c = WHITE
    if local < 0.08 * width or local > width - 0.08 * width:
        c = mix(WHITE, BLACK, 0.35)
    black_after = {0, 1, 3, 4, 5}
    if y < top + (bottom - top) * 0.6:
        # a black key straddles the border after key i when i % 7 is in the set
        if (i % 7) in black_after and local > width * 0.68:
            c = BLACK
        if ((i - 1) % 7) in black_after and i > 0 and local < width * 0.32:
            c = BLACK
    return c


def icon_shade(x, y):
    d = rounded_rect(x, y, 2, 2, 62, 62, 12)
    inside = edge(d)
    if inside <= 0:
        return (0, 0, 0, 0)
    color = mix(TOP, BOTTOM, clamp((y - 2) / 60))
    px = (color[0], color[1], color[2], 1.0)
    # soft light along the top edge
    px = over(px, (1, 1, 1), 0.12 * clamp(1 - (y - 2) / 14))
    # keyboard in the lower part
    if 38 <= y <= 56 and 8 <= x <= 56:
        k = keys(x, y, 8, 38, 56, 56, 7, None)
        key_shape = edge(rounded_rect(x, y, 8, 38, 56, 56, 2.5))
        px = over(px, k, key_shape)
    # the sound wave above it
    w = wave_distance(x, y, 8, 56, 22, 11, 2.5, 1.6)
    px = over(px, ACCENT, edge(w - 1.6))
    # border
    px = over(px, (0.02, 0.08, 0.16), 0.8 * clamp(1 - abs(d + 0.6) / 0.9))
    return (px[0], px[1], px[2], inside)


# --- the about picture ------------------------------------------------------

SKY_TOP = (0.08, 0.20, 0.36)
SKY_BOTTOM = (0.28, 0.52, 0.70)


def about_shade(x, y):
    px = mix(SKY_TOP, SKY_BOTTOM, clamp(y / 151)) + (1.0,)
    # rings of sound from the left
    r = math.hypot(x - 18, y - 58)
    ring = abs(math.fmod(r, 22) - 11)
    px = over(px, (1, 1, 1), 0.10 * edge(ring - 1.0) * clamp(1 - r / 190))
    # three decaying waves, one behind the other
    for mid, amp, periods, color, alpha in (
        (50, 24, 3.5, (0.55, 0.80, 0.95), 0.55),
        (58, 30, 2.5, (0.85, 0.92, 1.00), 0.75),
        (64, 36, 1.5, ACCENT, 1.0),
    ):
        w = wave_distance(x, y, 10, 190, mid, amp, periods, 1.2)
        px = over(px, color, alpha * edge(w - 1.3))
    # keyboard along the bottom
    if 108 <= y <= 145 and 6 <= x <= 194:
        k = keys(x, y, 6, 108, 194, 145, 14, None)
        px = over(px, k, edge(rounded_rect(x, y, 6, 108, 194, 145, 3)))
        px = over(px, BLACK, 0.25 * clamp(1 - (y - 108) / 5) * edge(rounded_rect(x, y, 6, 108, 194, 145, 3)))
    return px


# --- file writers -------------------------------------------------------------


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_bmp(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b, _a in row:
            line += bytes((b, g, r))
        line += b"\x00" * (stride - width * 3)
        pixels += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def main():
    os.makedirs(RESOURCES, exist_ok=True)
    write_png(os.path.join(RESOURCES, "quorvel_64_64.png"), render(64, 64, icon_shade))
    write_bmp(os.path.join(RESOURCES, "imagevx.bmp"), render(200, 151, about_shade))


if __name__ == "__main__":
    main()
