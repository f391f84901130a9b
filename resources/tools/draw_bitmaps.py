#!/usr/bin/env python3
"""Draws the toolbar's bitmaps 209 to 221 as 24-bit BMP files.

The logo 209 is 36 x 16, the others 16 x 16. Pixels of the mask colour RGB(240, 240, 226)
are transparent on the toolbar. Run from anywhere; the files are written beside this script's
parent folder, in resources/bitmaps/.
"""

import math
import os
import struct

MASK = (240, 240, 226)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
DARK = (64, 64, 64)
GREY = (128, 128, 128)
LIGHT = (200, 200, 200)
NAVY = (18, 58, 122)
BLUE = (40, 100, 200)
SKY = (110, 170, 235)
GREEN = (40, 150, 60)
RED = (200, 40, 40)
ORANGE = (235, 140, 30)
YELLOW = (250, 210, 40)
BROWN = (110, 60, 20)
TAN = (215, 160, 90)


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[MASK] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1 + 1):
            self.set(x, y0, colour)
            self.set(x, y1, colour)
        for y in range(y0, y1 + 1):
            self.set(x0, y, colour)
            self.set(x1, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, radius, colour, outline=None):
        for y in range(self.height):
            for x in range(self.width):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= radius:
                    edge = outline is not None and d > radius - 1.0
                    self.set(x, y, outline if edge else colour)

    def ellipse(self, cx, cy, rx, ry, colour, outline=None):
        for y in range(self.height):
            for x in range(self.width):
                d = math.hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry)
                if d <= 1.0:
                    edge = outline is not None and d > 1.0 - 1.2 / min(rx, ry)
                    self.set(x, y, outline if edge else colour)

    def glyph(self, x0, y0, rows, colour):
        for dy, row in enumerate(rows):
            for dx, cell in enumerate(row):
                if cell == "X":
                    self.set(x0 + dx, y0 + dy, colour)

    def save(self, path):
        stride = (self.width * 3 + 3) & ~3
        image = bytearray()
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for r, g, b in self.pixels[y]:
                row += bytes((b, g, r))
            row += bytes(stride - len(row))
            image += row
        header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(image),
                           2835, 2835, 0, 0)
        with open(path, "wb") as out:
            out.write(header + info + image)


LETTERS = {
    "L": ["X...", "X...", "X...", "X...", "X...", "X...", "XXXX"],
    "u": ["....", "....", "X..X", "X..X", "X..X", "X..X", ".XXX"],
    "m": [".....", ".....", "XX.X.", "X.X.X", "X.X.X", "X.X.X", "X.X.X"],
    "e": ["....", "....", ".XX.", "X..X", "XXXX", "X...", ".XXX"],
    "x": ["....", "....", "X..X", "X..X", ".XX.", "X..X", "X..X"],
    "o": ["....", "....", ".XX.", "X..X", "X..X", "X..X", ".XX."],
}


def logo():
    """209: the name on a blue badge with rounded corners."""
    c = Canvas(36, 16)
    for y in range(1, 15):
        # A vertical gradient from light to deep blue.
        t = (y - 1) / 13
        colour = tuple(int(a + (b - a) * t) for a, b in zip((70, 140, 230), (20, 70, 170)))
        c.fill(1, y, 34, y, colour)
    c.frame(0, 1, 35, 14, NAVY)
    c.fill(0, 0, 35, 0, MASK)
    for x, y in ((0, 1), (35, 1), (0, 14), (35, 14)):
        c.set(x, y, MASK)
    c.set(1, 2, NAVY)
    c.set(34, 2, NAVY)
    c.set(1, 13, NAVY)
    c.set(34, 13, NAVY)
    x = 3
    for letter in "Lumexo":
        rows = LETTERS[letter]
        c.glyph(x + 1, 5, rows, NAVY)  # shadow
        c.glyph(x, 4, rows, WHITE)
        x += len(rows[0]) + 1
    c.fill(2, 2, 33, 2, (150, 195, 245))  # highlight
    return c


def typed_urls():
    """210: a keyboard."""
    c = Canvas(16, 16)
    c.fill(1, 4, 14, 12, LIGHT)
    c.frame(0, 3, 15, 13, DARK)
    for y in (5, 7):
        for x in range(2, 14, 2):
            c.fill(x, y, x, y, NAVY)
    for x in range(3, 13, 2):
        c.set(x, 9, NAVY)
    c.fill(4, 11, 11, 11, NAVY)
    c.line(7, 0, 7, 2, DARK)  # the cable
    return c


def visited_urls():
    """211: a clock for the history."""
    c = Canvas(16, 16)
    c.disc(8, 8, 7.5, WHITE, NAVY)
    for angle in range(0, 360, 90):
        x = 8 + 5.5 * math.sin(math.radians(angle))
        y = 8 - 5.5 * math.cos(math.radians(angle))
        c.set(int(x), int(y), GREY)
    c.line(8, 8, 8, 3, BLACK)
    c.line(8, 8, 11, 8, BLACK)
    c.set(8, 8, RED)
    return c


def cache():
    """212: a cylinder of stored pages."""
    c = Canvas(16, 16)
    body = (120, 150, 200)
    c.fill(2, 4, 13, 12, body)

    def lower_arc(cy, colour):
        for x in range(2, 14):
            t = (x + 0.5 - 8) / 6
            c.set(x, int(round(cy + 2 * math.sqrt(max(0.0, 1 - t * t)))), colour)

    for x in range(2, 14):
        t = (x + 0.5 - 8) / 6
        depth = int(round(2 * math.sqrt(max(0.0, 1 - t * t))))
        c.fill(x, 12, x, 12 + depth, body)
    lower_arc(5.5, NAVY)
    lower_arc(8.5, NAVY)
    lower_arc(11.5, NAVY)
    c.ellipse(8, 3.5, 6, 2.5, (210, 225, 245), NAVY)
    c.fill(2, 4, 2, 13, NAVY)
    c.fill(13, 4, 13, 13, NAVY)
    return c


def globe():
    """213: a globe for the proxy servers."""
    c = Canvas(16, 16)
    c.disc(8, 8, 7.5, SKY, NAVY)
    c.ellipse(8, 8, 3, 7, SKY, BLUE)
    c.line(1, 8, 14, 8, BLUE)
    c.line(2, 5, 13, 5, BLUE)
    c.line(2, 11, 13, 11, BLUE)
    for x, y in ((4, 3), (5, 3), (4, 4), (10, 9), (11, 9), (11, 10), (10, 12)):
        c.set(x, y, GREEN)
    return c


def harvest():
    """214: a funnel collecting addresses."""
    c = Canvas(16, 16)
    for y in range(1, 8):
        c.fill(1 + (y - 1), y, 14 - (y - 1), y, ORANGE)
        c.set(1 + (y - 1), y, BROWN)
        c.set(14 - (y - 1), y, BROWN)
    c.fill(1, 1, 14, 1, BROWN)
    c.fill(7, 8, 8, 11, ORANGE)
    c.frame(6, 8, 9, 11, BROWN)
    for x, y in ((4, 3), (8, 2), (11, 4), (7, 5)):
        c.set(x, y, WHITE)
    c.fill(6, 13, 9, 14, NAVY)
    return c


def cookie():
    """215: a bitten cookie."""
    c = Canvas(16, 16)
    c.disc(8, 8, 7.5, TAN, BROWN)
    c.disc(14, 3, 3.5, MASK)
    for x, y in ((5, 5), (9, 7), (4, 10), (8, 11), (11, 10), (6, 8)):
        c.fill(x, y, x + 1, y, BROWN)
    return c


def security(level):
    """216 to 219: the security slider with its thumb at the top (high), in the middle
    (medium), at the bottom (low), or without a thumb (none of the three)."""
    c = Canvas(16, 16)
    c.fill(7, 1, 8, 14, DARK)
    c.set(7, 1, GREY)
    for y in (2, 7, 13):
        c.fill(4, y, 5, y, GREY)
        c.fill(10, y, 11, y, GREY)
    if level is not None:
        y, colour = ((1, RED), (6, ORANGE), (12, GREEN))[level]
        c.fill(3, y, 12, y + 2, colour)
        c.frame(3, y, 12, y + 2, BLACK)
    return c


def details():
    """220: a list of details."""
    c = Canvas(16, 16)
    c.fill(0, 1, 15, 14, WHITE)
    c.frame(0, 1, 15, 14, GREY)
    for y in (4, 8, 12):
        c.fill(2, y - 1, 3, y, BLUE)
        c.fill(5, y, 13, y, DARK)
    return c


def autofill():
    """221: a form field with a sparkle."""
    c = Canvas(16, 16)
    c.fill(0, 6, 12, 13, WHITE)
    c.frame(0, 6, 12, 13, DARK)
    c.fill(2, 9, 8, 10, NAVY)
    c.line(10, 8, 10, 11, BLACK)
    for x, y in ((13, 0), (13, 1), (13, 3), (13, 4), (11, 2), (12, 2), (14, 2), (15, 2)):
        c.set(x, y, ORANGE)
    c.set(13, 2, YELLOW)
    c.line(12, 5, 9, 8, BROWN)
    return c


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bitmaps")
    os.makedirs(folder, exist_ok=True)
    drawings = {
        209: logo(),
        210: typed_urls(),
        211: visited_urls(),
        212: cache(),
        213: globe(),
        214: harvest(),
        215: cookie(),
        216: security(0),
        217: security(1),
        218: security(2),
        219: security(None),
        220: details(),
        221: autofill(),
    }
    for number, canvas in drawings.items():
        canvas.save(os.path.join(folder, "%d.bmp" % number))


if __name__ == "__main__":
    main()
