#!/usr/bin/env python3
"""Draws Norvane's icon: a dark rounded square with an equalizer curve and
five band markers in the accent colour. Writes linux/norvane.png (256 x 256),
linux/icons/norvane-N.png in the hicolor sizes the package installs (16 to 512)
and windows/norvane.ico (16, 24, 32, 48, 64 and 256 pixels, PNG-compressed
entries) next to this script. Standard library only; run it again after
changing the drawing."""

import math
import struct
import zlib
from pathlib import Path

BACKGROUND = (0x1D, 0x20, 0x26)
BORDER = (0x2C, 0x31, 0x3A)
GRID = (0x33, 0x39, 0x44)
ACCENT = (0xF5, 0x79, 0x5E)  # 0xFFF5795E


def curve(x):
    """The equalizer curve across the icon, x and result in 0..1 of the side."""
    return (0.55
            - 0.16 * math.exp(-((x - 0.27) / 0.11) ** 2)
            + 0.20 * math.exp(-((x - 0.62) / 0.10) ** 2)
            - 0.06 * math.exp(-((x - 0.88) / 0.08) ** 2))


MARKERS = [0.14, 0.27, 0.45, 0.62, 0.80]


def rounded_square_distance(x, y, inset, radius):
    """Signed distance (in side units) from the rounded square's edge; < 0 inside."""
    half = 0.5 - inset
    qx = abs(x - 0.5) - (half - radius)
    qy = abs(y - 0.5) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def curve_distance(x, y):
    """Approximate distance from the curve: the vertical gap scaled by the slope."""
    step = 1e-3
    slope = (curve(x + step) - curve(x - step)) / (2 * step)
    return abs(y - curve(x)) / math.sqrt(1 + slope * slope)


def colour_at(x, y, pixel):
    """Colour and coverage of one sample point; `pixel` is one pixel in side units."""
    if rounded_square_distance(x, y, 0.02, 0.20) > 0:
        return None
    colour = BACKGROUND
    if rounded_square_distance(x, y, 0.02, 0.20) > -max(0.012, pixel):
        colour = BORDER
    inside_plot = 0.10 < x < 0.90 and 0.18 < y < 0.82
    if inside_plot and any(abs(y - line) < max(0.004, pixel * 0.5)
                           for line in (0.30, 0.55, 0.80)):
        colour = GRID
    width = max(0.022, pixel * 0.8)
    if 0.11 < x < 0.89 and curve_distance(x, y) < width:
        colour = ACCENT
    if any(math.hypot(x - end, y - curve(end)) < width for end in (0.11, 0.89)):
        colour = ACCENT
    for marker in MARKERS:
        distance = math.hypot(x - marker, y - curve(marker))
        if distance < max(0.045, 1.5 * pixel):
            colour = BACKGROUND if distance < max(0.024, 0.6 * pixel) else ACCENT
    return colour


def render(size):
    """RGBA rows of the icon at `size` x `size`, 4 x 4 samples per pixel."""
    samples = 4
    pixel = 1.0 / size
    rows = []
    for row in range(size):
        line = bytearray()
        for column in range(size):
            red = green = blue = covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (column + (sx + 0.5) / samples) / size
                    y = (row + (sy + 0.5) / samples) / size
                    colour = colour_at(x, y, pixel)
                    if colour is None:
                        continue
                    red += colour[0]
                    green += colour[1]
                    blue += colour[2]
                    covered += 1
            if covered == 0:
                line += bytes(4)
            else:
                line += bytes((red // covered, green // covered, blue // covered,
                               covered * 255 // (samples * samples)))
        rows.append(bytes(line))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    """An icon file whose entries are PNG images (Windows Vista and later)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory = b""
    data = b""
    for size, image in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image),
                                 offset + len(data))
        data += image
    return header + directory + data


def main():
    here = Path(__file__).resolve().parent
    images = {size: png(size, render(size)) for size in (16, 24, 32, 48, 64, 128, 256, 512)}
    (here / "linux" / "norvane.png").write_bytes(images[256])
    for size, image in images.items():
        (here / "linux" / "icons" / f"norvane-{size}.png").write_bytes(image)
    (here / "windows" / "norvane.ico").write_bytes(
        ico([(size, images[size]) for size in (16, 24, 32, 48, 64, 256)]))


if __name__ == "__main__":
    main()
