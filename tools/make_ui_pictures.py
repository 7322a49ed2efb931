#!/usr/bin/env python3
"""Draws the window pictures (logo, button glyph, application icon) as RGBA PNG files and as the
bare pixels the program reads (.rgba), and the application icon for the desktop's icon theme at the
usual sizes and as SVG.

Only the standard library: shapes are predicates sampled 4 x 4 times per pixel for smooth
edges, and the PNG is written with zlib. The icon's shapes also know their SVG form, so the
scalable icon is the same picture. Run from anywhere:
    tools/make_ui_pictures.py src/ui/pictures
    tools/make_ui_pictures.py --icon-theme packaging/icons NAME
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
        # Pixels outside a shape's bounds hold no sample inside it; skipping them keeps large
        # icons quick to draw and changes nothing.
        bx0, by0, bx1, by1 = getattr(inside, "bounds", (0, 0, self.width, self.height))
        xs = range(max(0, math.floor(bx0)), min(self.width, math.ceil(bx1)))
        for y in range(max(0, math.floor(by0)), min(self.height, math.ceil(by1))):
            for x in xs:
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

    def gradient(self, x0, y0, x1, y1, top, bottom):
        """A vertical gradient in one-pixel rows, from top down to (nearly) bottom."""
        steps = max(1, int(y1 - y0))
        for i in range(steps):
            t = i / steps
            colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
            self.fill(rect(x0, y0 + i, x1, y0 + i + 1), colour)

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

    def write_rgba(self, path):
        """The pixels as the program reads them without decoding: width and height as little-endian
        32-bit numbers, then the rows, four bytes (r, g, b, a) a pixel, not premultiplied."""
        with open(path, "wb") as f:
            f.write(struct.pack("<II", self.width, self.height))
            for row in self.pixels:
                f.write(bytes(round(v * 255) for r, g, b, a in row for v in (r, g, b, a)))


class Shape:
    """A predicate over (x, y) with its bounds, its SVG form and a copy scaled by a factor."""

    def __call__(self, x, y):
        return self.inside(x, y)


def svg_colour(colour):
    text = 'fill="#%02x%02x%02x"' % tuple(colour[:3])
    if len(colour) > 3:
        text += ' fill-opacity="%s"' % number(colour[3] / 255.0)
    return text


def number(value):
    return ("%.3f" % value).rstrip("0").rstrip(".")


class rect(Shape):
    def __init__(self, x0, y0, x1, y1):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        self.bounds = (x0, y0, x1, y1)

    def inside(self, x, y):
        return self.x0 <= x < self.x1 and self.y0 <= y < self.y1

    def scaled(self, k):
        return rect(self.x0 * k, self.y0 * k, self.x1 * k, self.y1 * k)

    def svg(self, paint):
        return '<rect x="%s" y="%s" width="%s" height="%s" %s/>' % (
            number(self.x0), number(self.y0), number(self.x1 - self.x0), number(self.y1 - self.y0), paint)


class rounded_rect(Shape):
    def __init__(self, x0, y0, x1, y1, radius):
        self.x0, self.y0, self.x1, self.y1, self.radius = x0, y0, x1, y1, radius
        self.bounds = (x0, y0, x1, y1)

    def inside(self, x, y):
        x0, y0, x1, y1, radius = self.x0, self.y0, self.x1, self.y1, self.radius
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2

    def scaled(self, k):
        return rounded_rect(self.x0 * k, self.y0 * k, self.x1 * k, self.y1 * k, self.radius * k)

    def svg(self, paint):
        return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" %s/>' % (
            number(self.x0), number(self.y0), number(self.x1 - self.x0), number(self.y1 - self.y0),
            number(self.radius), paint)


def disc(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


class ring(Shape):
    def __init__(self, cx, cy, outer, inner):
        self.cx, self.cy, self.outer, self.inner = cx, cy, outer, inner
        self.bounds = (cx - outer, cy - outer, cx + outer, cy + outer)

    def inside(self, x, y):
        return self.inner**2 <= (x - self.cx) ** 2 + (y - self.cy) ** 2 <= self.outer**2

    def scaled(self, k):
        return ring(self.cx * k, self.cy * k, self.outer * k, self.inner * k)

    def svg(self, paint):
        # The band between two circles: the even-odd rule leaves the inner one empty.
        cx, cy, o, i = (number(v) for v in (self.cx, self.cy, self.outer, self.inner))
        circle = lambda r: "M%s,%s m-%s,0 a%s,%s 0 1,0 %s,0 a%s,%s 0 1,0 -%s,0" % (
            cx, cy, r, r, r, number(2 * float(r)), r, r, number(2 * float(r)))
        return '<path fill-rule="evenodd" d="%s %s" %s/>' % (circle(o), circle(i), paint)


class ring_quarters(Shape):
    """Two opposite quarters of a ring: first 0 the right and left ones, 1 the top and bottom ones."""

    def __init__(self, cx, cy, outer, inner, first):
        self.band = ring(cx, cy, outer, inner)
        self.first = first
        self.bounds = self.band.bounds

    def inside(self, x, y):
        if not self.band.inside(x, y):
            return False
        angle = math.atan2(y - self.band.cy, x - self.band.cx) + math.pi / 4
        return int(angle // (math.pi / 2)) % 2 == self.first

    def scaled(self, k):
        b = self.band
        return ring_quarters(b.cx * k, b.cy * k, b.outer * k, b.inner * k, self.first)

    def svg(self, paint):
        b = self.band
        paths = []
        for middle in ((0, math.pi) if self.first == 0 else (math.pi / 2, -math.pi / 2)):
            a0, a1 = middle - math.pi / 4, middle + math.pi / 4
            point = lambda r, a: "%s,%s" % (number(b.cx + r * math.cos(a)), number(b.cy + r * math.sin(a)))
            paths.append("M%s A%s,%s 0 0,1 %s L%s A%s,%s 0 0,0 %s Z" % (
                point(b.outer, a0), number(b.outer), number(b.outer), point(b.outer, a1), point(b.inner, a1),
                number(b.inner), number(b.inner), point(b.inner, a0)))
        return '<path d="%s" %s/>' % (" ".join(paths), paint)


def segment(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2

    return inside


class polygon(Shape):
    def __init__(self, points):
        self.points = points
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.bounds = (min(xs), min(ys), max(xs), max(ys))

    def inside(self, x, y):
        points = self.points
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    def scaled(self, k):
        return polygon([(x * k, y * k) for x, y in self.points])

    def svg(self, paint):
        return '<polygon points="%s" %s/>' % (
            " ".join("%s,%s" % (number(x), number(y)) for x, y in self.points), paint)


class Drawing:
    """The icon's fills recorded, so one picture can be drawn at any size and written as SVG."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.steps = []

    def fill(self, shape, colour):
        self.steps.append(("fill", shape, colour))

    def gradient(self, x0, y0, x1, y1, top, bottom):
        self.steps.append(("gradient", (x0, y0, x1, y1), top, bottom))

    def canvas(self, size):
        k = size / self.width
        c = Canvas(size, round(self.height * k))
        for step in self.steps:
            if step[0] == "fill":
                c.fill(step[1].scaled(k), step[2])
            else:
                c.gradient(*(v * k for v in step[1]), step[2], step[3])
        return c

    def write_svg(self, path):
        body = []
        defs = []
        for step in self.steps:
            if step[0] == "fill":
                body.append(step[1].svg(svg_colour(step[2])))
                continue
            (x0, y0, x1, y1), top, bottom = step[1], step[2], step[3]
            name = "gradient%d" % len(defs)
            defs.append(
                '<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">'
                '<stop offset="0" stop-color="#%02x%02x%02x"/><stop offset="1" stop-color="#%02x%02x%02x"/>'
                "</linearGradient>" % ((name,) + tuple(top) + tuple(bottom)))
            body.append(rect(x0, y0, x1, y1).svg('fill="url(#%s)"' % name))
        with open(path, "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                    % (self.width, self.height, self.width, self.height))
            f.write("<defs>%s</defs>\n" % "".join(defs))
            f.write("\n".join(body) + "\n</svg>\n")


BEZEL = (0x24, 0x3B, 0x6B)
SCREEN_TOP = (0x7F, 0xC4, 0xF0)
STAND = (0x5A, 0x66, 0x78)
RED = (0xD8, 0x25, 0x2B)
WHITE = (0xFF, 0xFF, 0xFF)


def monitor(c, x0, y0, x1, y1, bezel, radius):
    """A monitor with a vertical-gradient screen; returns the screen rectangle."""
    c.fill(rounded_rect(x0, y0, x1, y1, radius), BEZEL)
    sx0, sy0, sx1, sy1 = x0 + bezel, y0 + bezel, x1 - bezel, y1 - bezel
    c.gradient(sx0, sy0, sx1, sy1, SCREEN_TOP, (0x2E, 0x7D, 0xC8))
    return sx0, sy0, sx1, sy1


def lifebuoy(c, cx, cy, outer, inner):
    c.fill(ring(cx, cy, outer + 0.6, inner - 0.6), (0x40, 0x40, 0x40, 0x90))
    c.fill(ring_quarters(cx, cy, outer, inner, 0), RED)
    c.fill(ring_quarters(cx, cy, outer, inner, 1), WHITE)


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


def icon(c=None):
    c = c or Canvas(32, 32)
    monitor(c, 1, 2, 31, 24, 2.5, 2.5)
    lifebuoy(c, 16, 13, 8, 4)
    c.fill(polygon([(12, 24), (20, 24), (21.5, 28), (10.5, 28)]), STAND)
    c.fill(rounded_rect(7, 27.5, 25, 30.5, 1.5), BEZEL)
    return c


# The sizes desktops look for in the hicolor theme.
THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def icon_theme(out, name):
    drawing = icon(Drawing(32, 32))
    for size in THEME_SIZES:
        folder = os.path.join(out, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        drawing.canvas(size).write_png(os.path.join(folder, name + ".png"))
    folder = os.path.join(out, "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    drawing.write_svg(os.path.join(folder, name + ".svg"))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--icon-theme":
        icon_theme(sys.argv[2], sys.argv[3])
        return
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    # The PNG files are the pictures to look at; the program reads the .rgba files.
    for name, draw in (("logo", logo), ("glyph", glyph), ("icon", icon)):
        canvas = draw()
        canvas.write_png(os.path.join(out, name + ".png"))
        canvas.write_rgba(os.path.join(out, name + ".rgba"))


if __name__ == "__main__":
    main()
