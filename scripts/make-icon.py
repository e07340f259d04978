#!/usr/bin/env python3
"""Draws the program icon: a 32 x 32 picture of a radio mast sending waves, in 24-bit colour with
a transparency mask. Writes ui/resources/tunerix.ico (one image, for the Windows resources) and
ui/resources/tunerix.png (the same picture, for the window on every platform); and for the desktop's
icon theme the same drawing at 48, 64, 128 and 256 pixels, smoothed (ui/resources/icons/), and as
SVG.

    python3 scripts/make-icon.py
"""
import math
import os
import struct
import zlib

SIZE = 32
BACKGROUND = (0x1E, 0x3A, 0x8A)  # deep blue disc
WAVES = (0xFF, 0xFF, 0xFF)
MAST = (0xFB, 0xBF, 0x24)  # amber


def pixel(x, y):
    """The colour at pixel centre (x, y), or None where the icon is transparent."""
    cx, cy = x + 0.5 - 16, y + 0.5 - 16
    r = math.hypot(cx, cy)
    if r > 15.5:
        return None
    # The mast: a narrow triangle from the antenna tip down to the bottom.
    tip_y, base_y = -2.0, 13.0
    if tip_y <= cy <= base_y and abs(cx) <= 0.8 + (cy - tip_y) * 0.28:
        return MAST
    # Waves: arcs around the tip, above it, on both sides.
    wx, wy = cx, cy - tip_y
    d = math.hypot(wx, wy)
    angle = math.degrees(math.atan2(-wy, abs(wx)))
    if -35 <= angle <= 35 and any(abs(d - ring) <= 0.9 for ring in (5.0, 8.5, 12.0)):
        return WAVES
    if d <= 1.8:
        return WAVES
    return BACKGROUND


def rows():
    return [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]


def smooth_rows(size, samples=4):
    """The drawing at size x size, each pixel the mean of samples x samples points: RGBA."""
    picture = []
    for y in range(size):
        row = []
        for x in range(size):
            covered = []
            for sy in range(samples):
                for sx in range(samples):
                    # pixel() takes the 32-pixel grid's corner and adds half a pixel itself
                    px = (x + (sx + 0.5) / samples) * SIZE / size - 0.5
                    py = (y + (sy + 0.5) / samples) * SIZE / size - 0.5
                    colour = pixel(px, py)
                    if colour:
                        covered.append(colour)
            if not covered:
                row.append((0, 0, 0, 0))
                continue
            mean = tuple(round(sum(c[i] for c in covered) / len(covered)) for i in range(3))
            row.append(mean + (round(255 * len(covered) / samples ** 2),))
        picture.append(row)
    return picture


SVG = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <circle cx="16" cy="16" r="15.5" fill="#1e3a8a"/>
  <g fill="none" stroke="#ffffff" stroke-width="1.8">
    <path d="M20.10,11.13 A5,5 0 0 1 20.10,16.87 M11.90,11.13 A5,5 0 0 0 11.90,16.87"/>
    <path d="M22.96,9.12 A8.5,8.5 0 0 1 22.96,18.88 M9.04,9.12 A8.5,8.5 0 0 0 9.04,18.88"/>
    <path d="M25.83,7.12 A12,12 0 0 1 25.83,20.88 M6.17,7.12 A12,12 0 0 0 6.17,20.88"/>
  </g>
  <circle cx="16" cy="14" r="1.8" fill="#ffffff"/>
  <polygon points="15.2,14 16.8,14 21,29 11,29" fill="#fbbf24"/>
</svg>
"""


def ico(picture):
    xor = bytearray()
    mask = bytearray()
    for row in reversed(picture):  # bitmaps run bottom-up
        for colour in row:
            r, g, b = colour or (0, 0, 0)
            xor += bytes((b, g, r))
        bits = 0
        for x, colour in enumerate(row):
            if colour is None:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0, len(xor) + len(mask), 0, 0,
                         0, 0)
    image = header + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


def png(picture):
    size = len(picture)
    raw = bytearray()
    for row in picture:
        raw.append(0)
        for colour in row:
            if colour is None:
                raw += b"\0\0\0\0"
            else:
                raw += bytes(colour) + (b"\xff" if len(colour) == 3 else b"")

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "resources")
    picture = rows()
    with open(os.path.join(here, "tunerix.ico"), "wb") as f:
        f.write(ico(picture))
    with open(os.path.join(here, "tunerix.png"), "wb") as f:
        f.write(png(picture))
    icons = os.path.join(here, "icons")
    os.makedirs(icons, exist_ok=True)
    for size in (48, 64, 128, 256):
        with open(os.path.join(icons, "tunerix-%d.png" % size), "wb") as f:
            f.write(png(smooth_rows(size)))
    with open(os.path.join(icons, "tunerix.svg"), "w") as f:
        f.write(SVG)


if __name__ == "__main__":
    main()
