#!/usr/bin/env python3
"""Draws the four tray pictures (icon groups 200-203) as 16x16 and 32x32 32-bit icons: a rounded tile
with a swept gesture stroke; the tile's colour tells the state (active, recording, attention, off)."""
import math
import os
import struct
import sys

STATES = {
    "TrayActive.ico": ((0x1F, 0x7A, 0xE0), None),        # blue tile
    "TrayRecording.ico": ((0x1F, 0x7A, 0xE0), (0xE5, 0x39, 0x35)),  # blue tile, red dot
    "TrayAttention.ico": ((0xE0, 0x9A, 0x1F), None),     # amber tile
    "TrayDisabled.ico": ((0x8A, 0x8F, 0x98), None),      # grey tile
}


def coverage(size, inside):
    """Antialiased coverage of a shape per pixel, 4x4 samples."""
    grid = [[0.0] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            hits = 0
            for sy in range(4):
                for sx in range(4):
                    if inside((x + (sx + 0.5) / 4) / size, (y + (sy + 0.5) / 4) / size):
                        hits += 1
            grid[y][x] = hits / 16
    return grid


def tile(u, v):
    r = 0.22
    cx = min(max(u, r + 0.03), 0.97 - r)
    cy = min(max(v, r + 0.03), 0.97 - r)
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r and 0.03 <= u <= 0.97 and 0.03 <= v <= 0.97


def stroke(u, v):
    # A sine-like swoop across the tile.
    for i in range(41):
        t = i / 40
        px = 0.2 + 0.6 * t
        py = 0.55 - 0.22 * math.sin(t * math.pi * 1.6)
        if (u - px) ** 2 + (v - py) ** 2 <= 0.075 ** 2:
            return True
    return False


def dot(u, v):
    return (u - 0.74) ** 2 + (v - 0.74) ** 2 <= 0.2 ** 2


def image(size, colour, dot_colour):
    t, s = coverage(size, tile), coverage(size, stroke)
    d = coverage(size, dot) if dot_colour else None
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(size):
            a = t[y][x]
            r, g, b = colour
            w = s[y][x]
            r, g, b = (r + (255 - r) * w, g + (255 - g) * w, b + (255 - b) * w)
            if d and d[y][x] > 0:
                k = d[y][x]
                r, g, b = (r * (1 - k) + dot_colour[0] * k, g * (1 - k) + dot_colour[1] * k, b * (1 - k) + dot_colour[2] * k)
                a = max(a, k)
            row += struct.pack("BBBB", int(b), int(g), int(r), int(round(a * 255)))
        rows.append(row)
    pixels = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + mask_row * size, 0, 0, 0, 0)
    return header + pixels + b"\0" * (mask_row * size)


def icon(colour, dot_colour):
    images = [image(n, colour, dot_colour) for n in (16, 32)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src", "Resources", "Tray")
for name, (colour, dot_colour) in STATES.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(icon(colour, dot_colour))
