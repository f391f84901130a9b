#!/usr/bin/env python3
"""Draws the images of the proxies page as 12 x 12 GIF files with a transparent background:
test.gif (a green play arrow: test this entry), delete.gif (a red cross) and running.gif (an
hourglass whose sand runs down, looping: a test is running). Run from anywhere; the files are
written to resources/.
"""

import os
import struct

SIZE = 12
TRANSPARENT = 0
PALETTE = [
    (255, 255, 255),  # 0 transparent
    (0, 0, 0),        # 1 outline
    (40, 150, 60),    # 2 green
    (200, 40, 40),    # 3 red
    (235, 180, 40),   # 4 sand
    (110, 110, 110),  # 5 grey
    (150, 220, 150),  # 6 light green
    (250, 150, 150),  # 7 light red
]


def blank():
    return [[TRANSPARENT] * SIZE for _ in range(SIZE)]


def draw_test():
    px = blank()
    for y in range(1, 11):
        half = y - 1 if y <= 5 else 10 - y
        for x in range(2, 3 + 2 * half):
            if x < 11:
                px[y][x] = 2
        px[y][2] = 1
        edge = min(10, 2 + 2 * half)
        px[y][edge] = 1
    px[5][3] = 6
    px[4][3] = 6
    return px


def draw_delete():
    px = blank()
    for i in range(1, 11):
        for d in (-1, 0, 1):
            for x, y in ((i + d, i), (11 - i + d, i)):
                if 0 <= x < SIZE:
                    px[y][x] = 3 if d == 0 else 7
    return px


RUNNING_FRAMES = 4
RUNNING_DELAY = 25  # hundredths of a second per frame


def draw_running(frame):
    """The hourglass after `frame` quarter-turns of sand: the top empties row by row while the
    bottom fills, and a stream falls through the neck."""
    px = blank()
    for x in range(2, 10):
        px[0][x] = 1
        px[11][x] = 1
    top_rows = [r for r in range(2, 5)][frame:] if frame < 3 else []
    bottom_rows = [r for r in range(10, 6, -1)][:frame + 1]
    for y in range(1, 11):
        half = (5 - y) if y <= 5 else (y - 6)
        left = 5 - max(half, 0) - (1 if y in (1, 10) else 0)
        right = 6 + max(half, 0) + (1 if y in (1, 10) else 0)
        left = max(left, 2)
        right = min(right, 9)
        px[y][left] = 5
        px[y][right] = 5
        sand = y in top_rows or y in bottom_rows
        for x in range(left + 1, right):
            if sand:
                px[y][x] = 4
    # The falling stream, one grain wide, below the neck.
    if frame < RUNNING_FRAMES - 1:
        for y in range(5, 10 - frame):
            if px[y][5] == TRANSPARENT or px[y][5] == 4:
                px[y][5] = 4
    return px


def lzw_literal(pixels, min_code_size):
    """Every pixel as a literal code; a clear code before the table would widen the codes."""
    clear = 1 << min_code_size
    end = clear + 1
    code_size = min_code_size + 1
    limit = (1 << min_code_size) - 2
    codes = [clear]
    run = 0
    for p in pixels:
        if run == limit:
            codes.append(clear)
            run = 0
        codes.append(p)
        run += 1
    codes.append(end)
    out = bytearray()
    acc = 0
    bits = 0
    for c in codes:
        acc |= c << bits
        bits += code_size
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def image_block(px, delay=0):
    data = bytearray()
    # Graphic control: transparent colour 0; frames of an animation replace the whole image.
    packed = 0x01 | (0x08 if delay else 0)
    data += bytes((0x21, 0xF9, 4, packed)) + struct.pack("<H", delay) + bytes((TRANSPARENT, 0))
    data += b"," + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    min_code_size = 3
    data.append(min_code_size)
    stream = lzw_literal([p for row in px for p in row], min_code_size)
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data.append(0)
    return bytes(data)


def header():
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0xF2, 0, 0)  # global table of 8 colours
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    return data


def gif(px):
    return bytes(header() + image_block(px) + b";")


def animated_gif(frames, delay):
    data = header()
    # Loop for ever.
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for px in frames:
        data += image_block(px, delay)
    return bytes(data + b";")


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    images = (("test.gif", gif(draw_test())), ("delete.gif", gif(draw_delete())),
              ("running.gif",
               animated_gif([draw_running(f) for f in range(RUNNING_FRAMES)], RUNNING_DELAY)))
    for name, data in images:
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
