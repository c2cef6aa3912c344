#!/usr/bin/env python3
"""Makes the 32-point patterns of the seed gestures from their outlines.

Each outline lists where a hand-drawn stroke starts, turns and ends. The pattern follows the outline in
order (straight pieces, or one smooth centripetal Catmull-Rom curve through the points for the curved
shapes), takes the start, every outline point and the end as samples, shares the other samples among the
pieces in proportion to their length, spaced evenly along each, 32 in all; then it is moved so that its
smallest x and y are 0, its box is mapped onto the stated size with one scale per axis, and it is rounded.

Run once; the output is committed as src/Settings/Seed/SeedGesturePatterns.h and the build never runs
this. Usage:
    generate.py > src/Settings/Seed/SeedGesturePatterns.h
    generate.py --plot shapes.png      # draws every pattern, to look at before committing
"""
import math
import struct
import sys
import zlib

POINTS = 32

# (gesture id, curved, width, height, outline). Ids repeat for shapes with several patterns.
OUTLINES = [
    ("seed-gesture-up-right", False, 241, 240, [(0, 240), (22, 9), (241, 0)]),
    ("seed-gesture-right-up", False, 304, 253, [(0, 253), (288, 236), (303, 0)]),
    ("seed-gesture-right-down", False, 220, 158, [(0, 5), (210, 6), (219, 158)]),
    ("seed-gesture-left-down", False, 224, 197, [(224, 3), (16, 4), (3, 197)]),
    ("seed-gesture-down-right", False, 300, 385, [(38, 0), (1, 368), (300, 385)]),
    ("seed-gesture-up-down", False, 19, 210, [(0, 210), (11, 0), (19, 205)]),
    ("seed-gesture-diagonal-up-right", False, 158, 186, [(0, 186), (158, 0)]),
    ("seed-gesture-diagonal-down-left", False, 189, 151, [(189, 0), (0, 151)]),
    ("seed-gesture-diagonal-up-left", False, 172, 183, [(172, 183), (0, 0)]),
    ("seed-gesture-diagonal-down-right", False, 272, 200, [(0, 0), (272, 200)]),
    ("seed-gesture-diagonal-up-right-back", False, 185, 188, [(0, 186), (185, 0), (25, 188)]),
    ("seed-gesture-diagonal-up-left-back", False, 194, 244, [(175, 238), (156, 182), (0, 0), (76, 136), (194, 244)]),
    ("seed-gesture-letter-c", True, 278, 287,
     [(278, 33), (199, 0), (112, 16), (1, 180), (7, 223), (59, 265), (258, 286)]),
    ("seed-gesture-letter-s", True, 176, 254,
     [(176, 9), (64, 7), (22, 43), (40, 94), (151, 165), (140, 235), (69, 254), (0, 229)]),
    ("seed-gesture-letter-e", True, 368, 136,
     [(0, 34), (333, 44), (368, 35), (301, 8), (80, 10), (4, 77), (95, 131), (354, 128)]),
    ("seed-gesture-letter-e", True, 359, 156,
     [(0, 56), (308, 48), (322, 31), (259, 7), (89, 13), (38, 56), (27, 121), (120, 155), (359, 137)]),
    ("seed-gesture-letter-e", True, 320, 103,
     [(0, 39), (237, 33), (295, 21), (277, 5), (101, 18), (19, 53), (27, 75), (320, 103)]),
    ("seed-gesture-letter-x", False, 167, 213,
     [(0, 213), (127, 97), (129, 23), (81, 0), (36, 34), (35, 72), (167, 211)]),
    ("seed-gesture-letter-w", False, 273, 145, [(0, 0), (41, 137), (128, 14), (198, 145), (273, 0)]),
    ("seed-gesture-letter-r", False, 194, 270,
     [(9, 270), (0, 40), (54, 0), (152, 22), (132, 86), (38, 121), (194, 249)]),
    ("seed-gesture-letter-m", False, 135, 155, [(0, 155), (30, 4), (74, 84), (120, 0), (135, 140)]),
    ("seed-gesture-letter-v", False, 196, 223, [(0, 1), (78, 223), (196, 0)]),
    ("seed-gesture-square", False, 411, 334, [(6, 16), (24, 326), (345, 331), (407, 297), (411, 22), (10, 5)]),
    ("seed-gesture-triangle", False, 504, 329, [(0, 329), (128, 110), (251, 0), (504, 325), (40, 319)]),
    ("seed-gesture-triangle", False, 272, 264,
     [(0, 264), (90, 71), (168, 0), (231, 76), (272, 230), (172, 258), (38, 254)]),
    ("seed-gesture-triangle", False, 475, 345, [(0, 345), (192, 0), (475, 251), (51, 317)]),
    ("seed-gesture-swirl-left", True, 413, 136,
     [(413, 37), (246, 65), (214, 108), (259, 136), (387, 79), (374, 15), (0, 21)]),
    ("seed-gesture-swirl-right", True, 566, 208,
     [(65, 26), (232, 106), (262, 175), (205, 208), (57, 177), (4, 92), (566, 0)]),
]

# Given in full; passed through as it is.
UP_LEFT = ("seed-gesture-up-left", [
    (153, 217), (153, 205), (154, 194), (154, 182), (154, 171), (154, 159), (153, 148), (153, 136), (152, 125),
    (151, 113), (150, 102), (150, 90), (149, 79), (149, 67), (149, 56), (149, 44), (149, 33), (149, 21), (148, 10),
    (138, 5), (127, 4), (115, 4), (104, 4), (92, 3), (81, 3), (69, 3), (57, 3), (46, 2), (35, 0), (23, 0), (11, 0),
    (0, 1)])

# The order of the gesture table; the patterns come out grouped by gesture in this order.
ORDER = [
    "seed-gesture-up-left", "seed-gesture-up-right", "seed-gesture-right-up", "seed-gesture-right-down",
    "seed-gesture-left-down", "seed-gesture-down-right", "seed-gesture-up-down", "seed-gesture-diagonal-up-right",
    "seed-gesture-diagonal-down-left", "seed-gesture-diagonal-up-left", "seed-gesture-diagonal-down-right",
    "seed-gesture-diagonal-up-right-back", "seed-gesture-diagonal-up-left-back", "seed-gesture-letter-c",
    "seed-gesture-letter-s", "seed-gesture-letter-e", "seed-gesture-letter-x", "seed-gesture-letter-w",
    "seed-gesture-letter-r", "seed-gesture-letter-m", "seed-gesture-letter-v", "seed-gesture-square",
    "seed-gesture-triangle", "seed-gesture-swirl-left", "seed-gesture-swirl-right",
]


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def dist(a, b):
    return math.hypot(b[0] - a[0], b[1] - a[1])


def catmull_rom(p0, p1, p2, p3, t):
    """Centripetal Catmull-Rom (alpha 0.5) between p1 and p2, t in [0, 1]."""
    def knot(ti, a, b):
        return ti + max(dist(a, b), 1e-6) ** 0.5
    t0 = 0.0
    t1 = knot(t0, p0, p1)
    t2 = knot(t1, p1, p2)
    t3 = knot(t2, p2, p3)
    u = t1 + (t2 - t1) * t
    a1 = lerp(p0, p1, (u - t0) / (t1 - t0))
    a2 = lerp(p1, p2, (u - t1) / (t2 - t1))
    a3 = lerp(p2, p3, (u - t2) / (t3 - t2))
    b1 = lerp(a1, a2, (u - t0) / (t2 - t0))
    b2 = lerp(a2, a3, (u - t1) / (t3 - t1))
    return lerp(b1, b2, (u - t1) / (t2 - t1))


def pieces(outline, curved, fine=400):
    """Each piece between two consecutive outline points as a dense polyline."""
    result = []
    n = len(outline)
    for i in range(n - 1):
        a, b = outline[i], outline[i + 1]
        if not curved:
            result.append([a, b])
            continue
        before = outline[i - 1] if i > 0 else (2 * a[0] - b[0], 2 * a[1] - b[1])
        after = outline[i + 2] if i + 2 < n else (2 * b[0] - a[0], 2 * b[1] - a[1])
        result.append([catmull_rom(before, a, b, after, k / fine) for k in range(fine + 1)])
    return result


def length(polyline):
    return sum(dist(polyline[k], polyline[k + 1]) for k in range(len(polyline) - 1))


def point_at(polyline, s):
    """The point at arc length s along the polyline."""
    for k in range(len(polyline) - 1):
        d = dist(polyline[k], polyline[k + 1])
        if s <= d or k == len(polyline) - 2:
            return lerp(polyline[k], polyline[k + 1], min(1.0, s / d) if d > 0 else 0.0)
        s -= d
    return polyline[-1]


def share(lengths, count):
    """Largest-remainder split of count samples in proportion to the lengths."""
    total = sum(lengths)
    exact = [count * l / total for l in lengths]
    given = [int(e) for e in exact]
    rest = sorted(range(len(lengths)), key=lambda i: exact[i] - given[i], reverse=True)
    for i in rest[:count - sum(given)]:
        given[i] += 1
    return given


def resample(outline, curved):
    parts = pieces(outline, curved)
    lengths = [length(p) for p in parts]
    interior = share(lengths, POINTS - len(outline))
    samples = [outline[0]]
    for part, inner, total in zip(parts, interior, lengths):
        for k in range(1, inner + 1):
            samples.append(point_at(part, total * k / (inner + 1)))
        samples.append(part[-1])
    assert len(samples) == POINTS, len(samples)
    return samples


def fit(samples, width, height):
    xs = [p[0] for p in samples]
    ys = [p[1] for p in samples]
    x0, y0 = min(xs), min(ys)
    sx = width / (max(xs) - x0)
    sy = height / (max(ys) - y0)
    return [(round((x - x0) * sx), round((y - y0) * sy)) for x, y in samples]


def patterns():
    made = {UP_LEFT[0]: [UP_LEFT[1]]}
    for gesture, curved, width, height, outline in OUTLINES:
        points = fit(resample(outline, curved), width, height)
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        assert min(xs) == 0 and min(ys) == 0 and max(xs) == width and max(ys) == height, gesture
        made.setdefault(gesture, []).append(points)
    return [(gesture, made[gesture]) for gesture in ORDER]


def write_header(out):
    out.write("#pragma once\n")
    out.write("// The 32-point patterns of the seed gestures drawn from an outline, written by\n")
    out.write("// tools/seed-gestures/generate.py: change the generator and run it again rather than edit this.\n")
    out.write("#include <array>\n#include <string_view>\n\n#include \"Settings/Gesture.h\"\n\n")
    out.write("namespace vn::config {\n\n")
    out.write("struct SeedPatternRow {\n    std::string_view gestureId;\n")
    out.write("    std::array<PatternPoint, %d> points;\n};\n\n" % POINTS)
    out.write("// Grouped by gesture, in the order of the gesture table.\n")
    out.write("inline constexpr SeedPatternRow kSeedGesturePatterns[] = {\n")
    for gesture, pats in patterns():
        for points in pats:
            out.write('    {"%s",\n     {{' % gesture)
            for k, (x, y) in enumerate(points):
                if k and k % 8 == 0:
                    out.write("\n       ")
                elif k:
                    out.write(" ")
                out.write("{%d, %d}%s" % (x, y, "," if k < POINTS - 1 else ""))
            out.write("}}},\n")
    out.write("};\n\n}  // namespace vn::config\n")


def write_png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 3:(y + 1) * width * 3]) for y in range(height))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def plot(path):
    cell, margin, columns = 220, 20, 6
    all_patterns = [(g, p) for g, pats in patterns() for p in pats]
    rows = (len(all_patterns) + columns - 1) // columns
    width, height = columns * cell, rows * cell
    pixels = bytearray([255] * (width * height * 3))

    def put(x, y, colour):
        if 0 <= x < width and 0 <= y < height:
            i = (y * width + x) * 3
            pixels[i:i + 3] = bytes(colour)

    for index, (gesture, points) in enumerate(all_patterns):
        ox, oy = (index % columns) * cell, (index // columns) * cell
        for x in range(cell):
            put(ox + x, oy, (200, 200, 200))
        for y in range(cell):
            put(ox, oy + y, (200, 200, 200))
        span = max(max(p[0] for p in points), max(p[1] for p in points), 1)
        scale = (cell - 2 * margin) / span
        screen = [(ox + margin + int(x * scale), oy + margin + int(y * scale)) for x, y in points]
        for (ax, ay), (bx, by) in zip(screen, screen[1:]):
            steps = max(abs(bx - ax), abs(by - ay), 1)
            for k in range(steps + 1):
                put(ax + (bx - ax) * k // steps, ay + (by - ay) * k // steps, (90, 90, 220))
        for k, (x, y) in enumerate(screen):
            colour = (0, 170, 0) if k == 0 else (220, 0, 0) if k == len(screen) - 1 else (0, 0, 0)
            size = 3 if k in (0, len(screen) - 1) else 1
            for dx in range(-size, size + 1):
                for dy in range(-size, size + 1):
                    put(x + dx, y + dy, colour)
    write_png(path, width, height, pixels)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--plot":
        plot(sys.argv[2])
    else:
        write_header(sys.stdout)
