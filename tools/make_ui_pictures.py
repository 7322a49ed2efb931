#!/usr/bin/env python3
"""Draws the window pictures (logo, button glyph, application icon) as RGBA PNG files.

Only the standard library: shapes are predicates sampled 4 x 4 times per pixel for smooth
edges, and the PNG is written with zlib. Run from anywhere:
    tools/make_ui_pictures.py src/ui/pictures
"""
import math
import os
import struct
import sys
import zlib

SUB = 4  # sub-samples per pixel along each axis


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0) for _ in range(width)] for _ in range(height)]

    def fill(self, inside, colour):
        """Paints colour (r, g, b[, a]) over every pixel, weighted by how much of it is inside."""
        r, g, b = (c / 255.0 for c in colour[:3])
        alpha = colour[3] / 255.0 if len(colour) > 3 else 1.0
        for y in range(self.height):
            for x in range(self.width):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if inside(x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB):
                            hits += 1
                if not hits:
                    continue
                a = alpha * hits / (SUB * SUB)
                pr, pg, pb, pa = self.pixels[y][x]
                out_a = a + pa * (1 - a)
                mix = lambda src, dst: (src * a + dst * pa * (1 - a)) / out_a
                self.pixels[y][x] = (mix(r, pr), mix(g, pg), mix(b, pb), out_a)

    def write_png(self, path):
        raw = bytearray()
        for row in self.pixels:
            raw.append(0)  # filter: none
            for r, g, b, a in row:
                raw.extend(round(v * 255) for v in (r, g, b, a))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", header))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            f.write(chunk(b"IEND", b""))


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2

    return inside


def disc(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def ring(cx, cy, outer, inner):
    return lambda x, y: inner**2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer**2


def segment(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2

    return inside


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    return inside


def quarter(cx, cy, first):
    """The quarters of a circle around (cx, cy), counted from the upper right: 0, 2 or 1, 3."""

    def inside(x, y):
        angle = math.atan2(y - cy, x - cx) + math.pi / 4
        return int(angle // (math.pi / 2)) % 2 == first

    return inside


BEZEL = (0x24, 0x3B, 0x6B)
SCREEN_TOP = (0x7F, 0xC4, 0xF0)
STAND = (0x5A, 0x66, 0x78)
RED = (0xD8, 0x25, 0x2B)
WHITE = (0xFF, 0xFF, 0xFF)


def monitor(c, x0, y0, x1, y1, bezel, radius):
    """A monitor with a vertical-gradient screen; returns the screen rectangle."""
    c.fill(rounded_rect(x0, y0, x1, y1, radius), BEZEL)
    sx0, sy0, sx1, sy1 = x0 + bezel, y0 + bezel, x1 - bezel, y1 - bezel
    steps = max(1, int(sy1 - sy0))
    for i in range(steps):
        t = i / steps
        colour = tuple(round(a + (b - a) * t) for a, b in zip(SCREEN_TOP, (0x2E, 0x7D, 0xC8)))
        c.fill(rect(sx0, sy0 + i, sx1, sy0 + i + 1), colour)
    return sx0, sy0, sx1, sy1


def lifebuoy(c, cx, cy, outer, inner):
    c.fill(ring(cx, cy, outer + 0.6, inner - 0.6), (0x40, 0x40, 0x40, 0x90))
    c.fill(both(ring(cx, cy, outer, inner), quarter(cx, cy, 0)), RED)
    c.fill(both(ring(cx, cy, outer, inner), quarter(cx, cy, 1)), WHITE)


def logo():
    c = Canvas(100, 77)
    monitor(c, 10, 3, 90, 58, 5, 5)
    lifebuoy(c, 50, 30.5, 17, 9)
    c.fill(polygon([(42, 58), (58, 58), (61, 68), (39, 68)]), STAND)
    c.fill(rounded_rect(28, 67, 72, 73, 2.5), BEZEL)
    return c


def glyph():
    c = Canvas(16, 16)
    lines = (0x30, 0x30, 0x30)
    c.fill(segment(8, 5, 3.5, 11, 1), lines)
    c.fill(segment(8, 5, 12.5, 11, 1), lines)
    c.fill(segment(3.5, 12, 12.5, 12, 1), lines)
    for x0, y0 in ((5, 0), (0, 9), (10, 9)):
        c.fill(rect(x0, y0, x0 + 6, y0 + 5), BEZEL)
        c.fill(rect(x0 + 1, y0 + 1, x0 + 5, y0 + 4), SCREEN_TOP)
        c.fill(rect(x0 + 2, y0 + 5, x0 + 4, y0 + 6), STAND)
    return c


def icon():
    c = Canvas(32, 32)
    monitor(c, 1, 2, 31, 24, 2.5, 2.5)
    lifebuoy(c, 16, 13, 8, 4)
    c.fill(polygon([(12, 24), (20, 24), (21.5, 28), (10.5, 28)]), STAND)
    c.fill(rounded_rect(7, 27.5, 25, 30.5, 1.5), BEZEL)
    return c


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for name, draw in (("logo.png", logo), ("glyph.png", glyph), ("icon.png", icon)):
        draw().write_png(os.path.join(out, name))


if __name__ == "__main__":
    main()
