#!/usr/bin/env python3
"""Draws the frame's bitmaps and the window icon as PNG files named by number.

  128.png  toolbar images in 16 colours: eight 16x15 images in a strip
  130.png  the same images as 32-bit 16x16 images with an alpha channel
  131.png  the same drawings at 32x32, for large icons
  140.png  the 100x23 picture of the forum link
  icons/128.png  the 32x32 window icon (icons have numbers of their own)

Only the standard library is used, so the pictures can be redrawn anywhere:
  python3 res/bitmaps/draw_bitmaps.py res/bitmaps
"""
import os
import struct
import sys
import zlib

SCALE = 4  # sub-pixels per pixel for the smooth (alpha) images


def png(path, width, height, rows, colour_type, bit_depth=8, palette=None, trns=None):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        out += chunk(b"tRNS", bytes(trns))
    out += chunk(b"IDAT", zlib.compress(raw, 9))
    out += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


class Canvas:
    """RGBA drawing surface in sub-pixels; shapes are given in pixels."""

    def __init__(self, width, height, scale):
        self.w, self.h, self.s = width, height, scale
        self.px = [[(0, 0, 0, 0)] * (width * scale) for _ in range(height * scale)]

    def _cover(self, inside, colour, x0, y0, x1, y1):
        s = self.s
        for sy in range(max(0, int(y0 * s)), min(self.h * s, int(y1 * s) + 1)):
            for sx in range(max(0, int(x0 * s)), min(self.w * s, int(x1 * s) + 1)):
                if inside((sx + 0.5) / s, (sy + 0.5) / s):
                    self.px[sy][sx] = colour

    def zoomed(self, factor):
        """A surface that takes shapes on this grid and draws them factor
        times larger, so one drawing gives the small and the large images."""
        outer = self

        class Zoomed(Canvas):
            def __init__(self):
                pass

            def _cover(self, inside, colour, x0, y0, x1, y1):
                outer._cover(lambda x, y: inside(x / factor, y / factor), colour,
                             x0 * factor, y0 * factor, x1 * factor, y1 * factor)

        return Zoomed()

    def rect(self, x0, y0, x1, y1, colour):
        self._cover(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour, x0, y0, x1, y1)

    def frame(self, x0, y0, x1, y1, colour, fill=None):
        self.rect(x0, y0, x1, y1, colour)
        if fill:
            self.rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)

    def circle(self, cx, cy, r, colour):
        self._cover(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour, cx - r, cy - r, cx + r, cy + r)

    def ring(self, cx, cy, r, width, colour):
        inner = r - width
        self._cover(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour,
                    cx - r, cy - r, cx + r, cy + r)

    def polygon(self, points, colour):
        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i, (xi, yi) in enumerate(points):
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self._cover(inside, colour, min(xs), min(ys), max(xs), max(ys))

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        length = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], colour)

    def pixels(self):
        """Averages the sub-pixels of each pixel, weighting colour by alpha."""
        s = self.s
        out = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                r = g = b = a = 0
                for sy in range(y * s, y * s + s):
                    for sx in range(x * s, x * s + s):
                        pr, pg, pb, pa = self.px[sy][sx]
                        r, g, b, a = r + pr * pa, g + pg * pa, b + pb * pa, a + pa
                if a:
                    row.append((r // a, g // a, b // a, a // (s * s)))
                else:
                    row.append((0, 0, 0, 0))
            out.append(row)
        return out


BLACK = (0, 0, 0, 255)
NAVY = (0, 0, 128, 255)
BLUE = (0, 0, 255, 255)
TEAL = (0, 128, 128, 255)
MAROON = (128, 0, 0, 255)
OLIVE = (128, 128, 0, 255)
GREY = (128, 128, 128, 255)
WHITE = (255, 255, 255, 255)
YELLOW = (255, 255, 0, 255)
RED = (255, 0, 0, 255)
CYAN = (0, 255, 255, 255)


def draw_open(c):
    c.polygon([(1, 4), (6, 4), (7, 5), (13, 5), (13, 13), (1, 13)], OLIVE)
    c.polygon([(2, 6), (6, 6), (7, 7), (12, 7), (12, 12), (2, 12)], YELLOW)
    c.polygon([(3, 13), (5, 8), (15.5, 8), (13.5, 13)], OLIVE)
    c.polygon([(4, 12), (5.7, 9), (14, 9), (12.6, 12)], YELLOW)
    c.line(9, 3.5, 13, 1.5, 1.2, BLACK)
    c.polygon([(13.8, 0.8), (14.5, 4), (11.5, 2.5)], BLACK)


def draw_save(c):
    c.frame(1, 1, 15, 15, BLACK, NAVY)
    c.frame(3, 1, 13, 7, BLACK, WHITE)
    c.rect(4, 3, 12, 4, GREY)
    c.rect(4, 5, 10, 6, GREY)
    c.frame(4, 9, 12, 15, BLACK, GREY)
    c.rect(5, 10, 7, 14, NAVY)


def draw_cut(c):
    c.line(4, 1, 9.5, 10, 1.3, GREY)
    c.line(12, 1, 6.5, 10, 1.3, BLACK)
    c.circle(8, 7.5, 0.8, BLACK)
    c.ring(4.5, 12, 2.8, 1.2, NAVY)
    c.ring(11.5, 12, 2.8, 1.2, NAVY)


def page(c, x0, y0, x1, y1):
    c.polygon([(x0, y0), (x1 - 3, y0), (x1, y0 + 3), (x1, y1), (x0, y1)], BLACK)
    c.polygon([(x0 + 1, y0 + 1), (x1 - 3.5, y0 + 1), (x1 - 1, y0 + 3.5), (x1 - 1, y1 - 1), (x0 + 1, y1 - 1)], WHITE)
    for y in range(int(y0) + 4, int(y1) - 1, 2):
        c.rect(x0 + 2, y, x1 - 2, y + 1, NAVY)


def draw_copy(c):
    page(c, 1, 1, 9, 11)
    page(c, 6, 4, 15, 15)


def draw_paste(c):
    c.frame(1, 2, 12, 15, BLACK, OLIVE)
    c.frame(4, 1, 9, 4, BLACK, GREY)
    page(c, 6, 6, 15, 15)


def draw_print(c):
    c.frame(4, 1, 12, 6, BLACK, WHITE)
    c.frame(1, 6, 15, 12, BLACK, GREY)
    c.rect(2, 7, 14, 8, WHITE)
    c.rect(11, 9, 13, 10, YELLOW)
    c.frame(4, 10, 12, 15, BLACK, WHITE)
    c.rect(5, 12, 11, 13, NAVY)


def draw_about(c):
    c.circle(8, 7.5, 7, NAVY)
    c.circle(8, 7.5, 6, BLUE)
    c.rect(7, 6, 9, 12, WHITE)
    c.rect(6, 6, 7, 7, WHITE)
    c.rect(6, 11, 10, 12, WHITE)
    c.circle(8, 3.8, 1.1, WHITE)


def draw_compare(c):
    # Two pages side by side, a difference marked on each, arrows between.
    c.frame(0, 1, 7, 14, BLACK, WHITE)
    c.frame(9, 1, 16, 14, BLACK, WHITE)
    for y in (3, 7, 11):
        c.rect(1.5, y, 5.5, y + 1, NAVY)
        c.rect(10.5, y, 14.5, y + 1, NAVY)
    c.rect(1.5, 7, 5.5, 8, RED)
    c.rect(10.5, 7, 14.5, 8, RED)
    c.polygon([(6, 5), (10, 5), (8, 3)], TEAL)
    c.polygon([(6, 10), (10, 10), (8, 12)], TEAL)


TOOLBAR = [draw_open, draw_save, draw_cut, draw_copy, draw_paste, draw_print, draw_about, draw_compare]

# The standard 16 colours, in their usual order; index 7 (light grey) is
# the background, so it is marked transparent.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
       (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BACKGROUND = 7


def nearest(rgba):
    r, g, b, a = rgba
    if a < 128:
        return BACKGROUND
    best = min((i for i in range(16) if i != BACKGROUND),
               key=lambda i: (VGA[i][0] - r) ** 2 + (VGA[i][1] - g) ** 2 + (VGA[i][2] - b) ** 2)
    return best


def strip(draws, width, height, scale, zoom=1):
    rows = [[] for _ in range(height * zoom)]
    for draw in draws:
        c = Canvas(width * zoom, height * zoom, scale)
        draw(c.zoomed(zoom) if zoom != 1 else c)
        for y, row in enumerate(c.pixels()):
            rows[y].extend(row)
    return rows


def rgba_rows(rows):
    return [b"".join(bytes(p) for p in row) for row in rows]


def write_toolbar_16(path):
    rows = strip(TOOLBAR, 16, 15, 1)
    packed = []
    for row in rows:
        idx = [nearest(p) for p in row]
        packed.append(bytes((idx[i] << 4) | idx[i + 1] for i in range(0, len(idx), 2)))
    trns = [255] * BACKGROUND + [0]
    png(path, 16 * len(TOOLBAR), 15, packed, 3, 4, VGA, trns)


def write_toolbar_32(path):
    rows = strip(TOOLBAR, 16, 16, SCALE)
    png(path, 16 * len(TOOLBAR), 16, rgba_rows(rows), 6)


def write_toolbar_large(path):
    rows = strip(TOOLBAR, 16, 16, SCALE, zoom=2)
    png(path, 32 * len(TOOLBAR), 32, rgba_rows(rows), 6)


# A 5x7 pixel font for the link picture's words.
GLYPHS = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
}


def text(c, x, y, word, colour):
    for ch in word:
        for gy, bits in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(bits):
                if bit == "1":
                    c.rect(x + gx, y + gy, x + gx + 1, y + gy + 1, colour)
        x += 6


def write_link(path):
    c = Canvas(100, 23, SCALE)
    # A rounded banner fading from deep to light blue, left to right.
    for x in range(100):
        t = x / 99
        colour = (int(20 + 60 * t), int(70 + 100 * t), int(160 + 80 * t), 255)
        c.rect(x, 0, x + 1, 23, colour)
    corner = [(0, 0, 3, 3, 3, 3), (97, 0, 100, 3, 97, 3), (0, 20, 3, 23, 3, 20), (97, 20, 100, 23, 97, 20)]
    for x0, y0, x1, y1, cx, cy in corner:
        c._cover(lambda x, y, cx=cx, cy=cy: (x - cx) ** 2 + (y - cy) ** 2 > 9, (0, 0, 0, 0), x0, y0, x1, y1)
    # A speech bubble: the place where users talk.
    c.circle(11, 10, 7, WHITE)
    c.polygon([(6, 14), (4, 20), (11, 16)], WHITE)
    for dx in (-3, 0, 3):
        c.circle(11 + dx, 10, 1.1, (30, 90, 180, 255))
    text(c, 23, 3, "QUORVEL", WHITE)
    text(c, 23, 13, "FORUM", YELLOW)
    png(path, 100, 23, rgba_rows(c.pixels()), 6)


ICON_SIZE = 32


def draw_icon(c):
    """The program's icon on a 32x32 grid; any surface with polygon, rect
    and circle can take it, so the desktop's larger icons share the drawing."""
    # A page with a folded corner, holding a small key/value tree.
    c.polygon([(5, 1), (21, 1), (28, 8), (28, 31), (5, 31)], (40, 60, 110, 255))
    c.polygon([(6.5, 2.5), (20.5, 2.5), (26.5, 8.5), (26.5, 29.5), (6.5, 29.5)], (250, 250, 255, 255))
    c.polygon([(20.5, 2.5), (26.5, 8.5), (20.5, 8.5)], (190, 200, 225, 255))
    blue = (40, 100, 200, 255)
    orange = (230, 130, 20, 255)
    c.rect(9, 11, 11, 26, (150, 160, 190, 255))
    for y, width, colour in ((11, 12, blue), (16, 9, orange), (21, 11, orange), (26, 7, blue)):
        c.rect(11 if y != 11 else 9, y - 1, 11 + width, y + 1.5, colour)
    c.circle(10, 11, 2, blue)


def write_icon(path):
    c = Canvas(ICON_SIZE, ICON_SIZE, SCALE)
    draw_icon(c)
    png(path, ICON_SIZE, ICON_SIZE, rgba_rows(c.pixels()), 6)


def main(folder):
    os.makedirs(folder + "/icons", exist_ok=True)
    write_toolbar_16(folder + "/128.png")
    write_toolbar_32(folder + "/130.png")
    write_toolbar_large(folder + "/131.png")
    write_link(folder + "/140.png")
    write_icon(folder + "/icons/128.png")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
