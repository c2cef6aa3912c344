#!/usr/bin/env python3
"""Draws the console's toolbar pictures (icon groups 220-233) as 16, 20, 24 and 32-pixel 32-bit icons.

Each picture is a few simple shapes (rounded boxes, strokes, a triangle) in unit coordinates, covered
with 4x4 samples per pixel. The light pictures use a dark ink on the light toolbar, the dark ones a light
ink; Run and Stop All keep one colour in both themes. Output: src/Resources/Toolbar/<Name>.ico."""
import math
import os
import struct
import sys

SIZES = (16, 20, 24, 32)
SAMPLES = 4

INK = {"light": (0x4A, 0x45, 0x3E), "dark": (0xD6, 0xD2, 0xCB)}
ACCENT = {"light": (0x21, 0x5E, 0xED), "dark": (0x5B, 0x8C, 0xFF)}
RUN = (0x2E, 0x9E, 0x4F)
STOP = (0xD6, 0x45, 0x41)


# Shapes: each returns True when the unit point (u, v) is inside. Stroke widths are in unit lengths,
# at least one pixel wide at 16 pixels.
def rounded_box(left, top, right, bottom, radius):
    def inside(u, v):
        if not (left <= u <= right and top <= v <= bottom):
            return False
        cx = min(max(u, left + radius), right - radius)
        cy = min(max(v, top + radius), bottom - radius)
        return (u - cx) ** 2 + (v - cy) ** 2 <= radius * radius
    return inside


def box_outline(left, top, right, bottom, radius, width):
    outer = rounded_box(left, top, right, bottom, radius)
    inner = rounded_box(left + width, top + width, right - width, bottom - width, max(0.0, radius - width))
    return lambda u, v: outer(u, v) and not inner(u, v)


def segment(x1, y1, x2, y2, width):
    def inside(u, v):
        dx, dy = x2 - x1, y2 - y1
        length = dx * dx + dy * dy
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((u - x1) * dx + (v - y1) * dy) / length))
        px, py = x1 + t * dx, y1 + t * dy
        return (u - px) ** 2 + (v - py) ** 2 <= (width / 2) ** 2
    return inside


def arc(cx, cy, radius, start, end, width):
    """Angles in degrees, clockwise from three o'clock (v grows downwards)."""
    def inside(u, v):
        d = math.hypot(u - cx, v - cy)
        if abs(d - radius) > width / 2:
            return False
        angle = math.degrees(math.atan2(v - cy, u - cx)) % 360
        return (angle - start) % 360 <= (end - start) % 360
    return inside


def disc(cx, cy, radius):
    return lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= radius * radius


def triangle(a, b, c):
    def side(p, q, u, v):
        return (q[0] - p[0]) * (v - p[1]) - (q[1] - p[1]) * (u - p[0])
    def inside(u, v):
        s1, s2, s3 = side(a, b, u, v), side(b, c, u, v), side(c, a, u, v)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def minus(shape, hole):
    return lambda u, v: shape(u, v) and not hole(u, v)


W = 0.095  # stroke width


def copy_picture(ink, accent):
    back = box_outline(0.12, 0.08, 0.64, 0.70, 0.10, W)
    front_fill = rounded_box(0.36, 0.30, 0.90, 0.92, 0.10)
    front = box_outline(0.36, 0.30, 0.90, 0.92, 0.10, W)
    return [(minus(back, front_fill), ink), (front, accent)]


def clear_picture(ink, accent):
    return [(segment(0.14, 0.22, 0.86, 0.22, W), ink),
            (segment(0.38, 0.10, 0.62, 0.10, W), ink),
            (segment(0.22, 0.22, 0.30, 0.90, W), ink),
            (segment(0.78, 0.22, 0.70, 0.90, W), ink),
            (segment(0.30, 0.90, 0.70, 0.90, W), ink),
            (segment(0.42, 0.38, 0.43, 0.74, W * 0.9), accent),
            (segment(0.58, 0.38, 0.57, 0.74, W * 0.9), accent)]


def paste_picture(ink, accent):
    board = box_outline(0.16, 0.14, 0.84, 0.92, 0.10, W)
    clip = rounded_box(0.34, 0.04, 0.66, 0.24, 0.06)
    return [(minus(board, clip), ink), (clip, accent),
            (segment(0.32, 0.48, 0.68, 0.48, W * 0.9), ink),
            (segment(0.32, 0.68, 0.58, 0.68, W * 0.9), ink)]


def help_picture(ink, accent):
    return [(box_outline(0.06, 0.06, 0.94, 0.94, 0.44, W), ink),
            (arc(0.50, 0.39, 0.15, 180, 90, W * 1.1), accent),
            (segment(0.50, 0.54, 0.50, 0.62, W * 1.1), accent),
            (disc(0.50, 0.77, 0.07), accent)]


def message_picture(ink, accent):
    bubble = box_outline(0.08, 0.12, 0.92, 0.70, 0.14, W)
    tail = triangle((0.26, 0.64), (0.46, 0.64), (0.24, 0.90))
    tail_hole = triangle((0.30, 0.60), (0.40, 0.60), (0.29, 0.75))
    return [(bubble, ink), (minus(tail, tail_hole), ink),
            (disc(0.32, 0.41, 0.055), accent), (disc(0.50, 0.41, 0.055), accent), (disc(0.68, 0.41, 0.055), accent)]


def hide_pane_picture(ink, accent):
    frame = box_outline(0.08, 0.10, 0.92, 0.90, 0.10, W)
    pane = rounded_box(0.08, 0.58, 0.92, 0.90, 0.10)
    return [(frame, ink), (pane, accent), (segment(0.12, 0.58, 0.88, 0.58, W), ink),
            (segment(0.36, 0.30, 0.50, 0.42, W), ink), (segment(0.50, 0.42, 0.64, 0.30, W), ink)]


def run_picture(ink, accent):
    return [(triangle((0.22, 0.10), (0.22, 0.90), (0.88, 0.50)), RUN)]


def stop_picture(ink, accent):
    return [(rounded_box(0.16, 0.16, 0.84, 0.84, 0.12), STOP)]


# Resource id, file name, picture, theme (None: one picture for both themes).
ICONS = [
    (220, "CopyLight", copy_picture, "light"), (221, "CopyDark", copy_picture, "dark"),
    (222, "ClearLight", clear_picture, "light"), (223, "ClearDark", clear_picture, "dark"),
    (224, "PasteLight", paste_picture, "light"), (225, "PasteDark", paste_picture, "dark"),
    (226, "ScriptHelpLight", help_picture, "light"), (227, "ScriptHelpDark", help_picture, "dark"),
    (228, "OnMessageLight", message_picture, "light"), (229, "OnMessageDark", message_picture, "dark"),
    (230, "HideConsoleLight", hide_pane_picture, "light"), (231, "HideConsoleDark", hide_pane_picture, "dark"),
    (232, "Execute", run_picture, "light"), (233, "StopAll", stop_picture, "light"),
]


def render(size, shapes):
    """Bottom-up BGRA rows; later shapes cover earlier ones."""
    rows = []
    for y in range(size - 1, -1, -1):
        row = b""
        for x in range(size):
            r = g = b = a = 0.0
            for shape, colour in shapes:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape((x + (sx + 0.5) / SAMPLES) / size, (y + (sy + 0.5) / SAMPLES) / size):
                            hits += 1
                k = hits / (SAMPLES * SAMPLES)
                if k == 0:
                    continue
                # Premultiplied "over".
                r, g, b = colour[0] * k + r * (1 - k), colour[1] * k + g * (1 - k), colour[2] * k + b * (1 - k)
                a = k + a * (1 - k)
            if a > 0:
                r, g, b = r / a, g / a, b / a
            row += struct.pack("BBBB", int(round(b)), int(round(g)), int(round(r)), int(round(a * 255)))
        rows.append(row)
    return b"".join(rows)


def image(size, shapes):
    pixels = render(size, shapes)
    mask_row = ((size + 31) // 32) * 4
    # The AND mask marks fully transparent pixels, for readers that ignore the alpha channel.
    mask = b""
    for y in range(size):
        row = bytearray(mask_row)
        for x in range(size):
            if pixels[(y * size + x) * 4 + 3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def icon(shapes):
    images = [image(n, shapes) for n in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src", "Resources", "Toolbar")
os.makedirs(folder, exist_ok=True)
for _, name, picture, theme in ICONS:
    with open(os.path.join(folder, name + ".ico"), "wb") as f:
        f.write(icon(picture(INK[theme], ACCENT[theme])))
