#!/usr/bin/env python3
"""Draws the about box's picture, bitmap 133: 100x100 pixels, 32-bit with an
alpha channel. The soft shadow and the smoothed edges are partly
transparent, so the picture sits on whatever the dialog's background is.

  python3 res/bitmaps/draw_about.py res/bitmaps
"""
import os
import sys

from draw_bitmaps import SCALE, Canvas, png, rgba_rows

SHADOW = (20, 30, 50, 70)
DISC = (52, 118, 196, 255)
RIM = (31, 78, 146, 255)
PAGE = (252, 252, 250, 255)
FOLD = (205, 214, 226, 255)
TAG = (226, 118, 36, 255)
TEXT = (120, 136, 160, 255)


def draw(c):
    c.circle(53, 55, 45, SHADOW)
    c.circle(50, 50, 43, RIM)
    c.circle(50, 50, 40, DISC)
    # A page with a folded corner, holding the markup of a property list.
    c.polygon([(29, 20), (62, 20), (72, 30), (72, 80), (29, 80)], PAGE)
    c.polygon([(62, 20), (72, 30), (62, 30)], FOLD)
    c.line(40, 38, 34, 44, 3, TAG)
    c.line(34, 44, 40, 50, 3, TAG)
    c.line(52, 36, 47, 52, 3, TAG)
    c.line(59, 38, 65, 44, 3, TAG)
    c.line(65, 44, 59, 50, 3, TAG)
    for y in (60, 66, 72):
        c.rect(35, y, 66 if y != 72 else 55, y + 2, TEXT)


def main(folder):
    c = Canvas(100, 100, SCALE)
    draw(c)
    png(os.path.join(folder, "133.png"), 100, 100, rgba_rows(c.pixels()), 6)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
