#!/usr/bin/env python3
"""Draws the desktop's icons of the program from the window icon's own
drawing (res/bitmaps/draw_bitmaps.py), in the hicolor theme's layout:

  <folder>/hicolor/<n>x<n>/apps/quorvel.png   for each size below
  <folder>/hicolor/scalable/apps/quorvel.svg

The drawing is scaled, not the 32x32 picture, so every size stays sharp;
at 32x32 the result is the window icon itself.

  python3 share/icons/draw_icons.py OUTPUT_FOLDER
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res", "bitmaps"))
import draw_bitmaps  # noqa: E402

SIZES = (16, 32, 48, 64, 128, 256)
NAME = "quorvel"


class ScaledCanvas:
    """Takes shapes on the icon's grid and draws them on a larger or smaller
    canvas of its own."""

    def __init__(self, size):
        self.k = size / draw_bitmaps.ICON_SIZE
        self.canvas = draw_bitmaps.Canvas(size, size, draw_bitmaps.SCALE)

    def polygon(self, points, colour):
        self.canvas.polygon([(x * self.k, y * self.k) for x, y in points], colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.canvas.rect(x0 * self.k, y0 * self.k, x1 * self.k, y1 * self.k, colour)

    def circle(self, cx, cy, r, colour):
        self.canvas.circle(cx * self.k, cy * self.k, r * self.k, colour)


def number(v):
    return ("%.3f" % v).rstrip("0").rstrip(".")


class SvgCanvas:
    """The same shapes as SVG elements, painted in the order they are drawn,
    as the raster canvas paints them."""

    def __init__(self):
        self.elements = []

    @staticmethod
    def fill(colour):
        r, g, b, a = colour
        opacity = "" if a == 255 else ' fill-opacity="%s"' % number(a / 255)
        return 'fill="#%02x%02x%02x"%s' % (r, g, b, opacity)

    def polygon(self, points, colour):
        coords = " ".join("%s,%s" % (number(x), number(y)) for x, y in points)
        self.elements.append('<polygon points="%s" %s/>' % (coords, self.fill(colour)))

    def rect(self, x0, y0, x1, y1, colour):
        self.elements.append('<rect x="%s" y="%s" width="%s" height="%s" %s/>' %
                             (number(x0), number(y0), number(x1 - x0), number(y1 - y0), self.fill(colour)))

    def circle(self, cx, cy, r, colour):
        self.elements.append('<circle cx="%s" cy="%s" r="%s" %s/>' %
                             (number(cx), number(cy), number(r), self.fill(colour)))

    def text(self):
        n = draw_bitmaps.ICON_SIZE
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n  %s\n</svg>\n'
                % (n, n, n, n, "\n  ".join(self.elements)))


def main(folder):
    for size in SIZES:
        target = os.path.join(folder, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(target, exist_ok=True)
        c = ScaledCanvas(size)
        draw_bitmaps.draw_icon(c)
        draw_bitmaps.png(os.path.join(target, NAME + ".png"), size, size,
                         draw_bitmaps.rgba_rows(c.canvas.pixels()), 6)
    target = os.path.join(folder, "hicolor", "scalable", "apps")
    os.makedirs(target, exist_ok=True)
    svg = SvgCanvas()
    draw_bitmaps.draw_icon(svg)
    with open(os.path.join(target, NAME + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg.text())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
