#!/usr/bin/env python3
"""Draws the pictures and the click sound of Resources.dll, and the program's own icon.

    python3 standins/resources/art/draw.py

Rewrites, beside this script: pictures/*.png, click.wav, tessivo.ico and Resources.rc. The output
is committed, so a build needs no Python; run the script again after changing a drawing.

Pictures are drawn with a few vector shapes on a 96 x 96 design grid, antialiased by
supersampling. Every picture but the about banner is stored as a one-entry icon whose entry is
PNG data: the group and the entry carry the picture's id, so the program finds the picture both as
an icon and as a raw RT_ICON resource. The banner is not square and is stored as RT_RCDATA PNG bytes.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
GRID = 96          # design units of every square picture
SUPERSAMPLE = 4    # subsamples per pixel along each axis

INK = (38, 42, 50)
ACCENT = (28, 132, 168)
LIGHT = (155, 211, 218)
WHITE = (255, 255, 255)
RED = (214, 48, 49)
GREEN = (46, 160, 67)
YELLOW = (246, 190, 0)
GREY = (150, 150, 150)


# ---------------------------------------------------------------------------------------------
# Shapes: (bounding box, inside test) in design units.

def circle(cx, cy, r):
    return (cx - r, cy - r, cx + r, cy + r), lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return (cx - rx, cy - ry, cx + rx, cy + ry), \
        lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def ring(cx, cy, r, width):
    outer, inner = (r + width / 2) ** 2, (r - width / 2) ** 2
    return (cx - r - width, cy - r - width, cx + r + width, cy + r + width), \
        lambda x, y: inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer


def rect(x0, y0, x1, y1):
    return (x0, y0, x1, y1), lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0.0, x - (x1 - r))
        dy = max(y0 + r - y, 0.0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return (x0, y0, x1, y1), inside


def line(x0, y0, x1, y1, width):
    """A stroke with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9
    half2 = (width / 2) ** 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= half2
    w = width / 2
    return (min(x0, x1) - w, min(y0, y1) - w, max(x0, x1) + w, max(y0, y1) + w), inside


def polyline(points, width, closed=False):
    pairs = list(zip(points, points[1:] + (points[:1] if closed else [])))
    return union(*[line(a[0], a[1], b[0], b[1], width) for a, b in pairs])


def polygon(points):
    """Filled with the non-zero winding rule."""
    edges = list(zip(points, points[1:] + points[:1]))

    def inside(x, y):
        winding = 0
        for (ax, ay), (bx, by) in edges:
            if ay <= y < by or by <= y < ay:
                cross = (bx - ax) * (y - ay) - (x - ax) * (by - ay)
                if ay <= y < by and cross > 0:
                    winding += 1
                elif by <= y < ay and cross < 0:
                    winding -= 1
        return winding != 0
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys)), inside


def arc(cx, cy, r, width, start, end):
    """A stroke along a circle from angle start to end (degrees, clockwise from +x), round ends."""
    span = (end - start) % 360 or 360

    def on_arc(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if not (r - width / 2) ** 2 <= d2 <= (r + width / 2) ** 2:
            return False
        return (math.degrees(math.atan2(y - cy, x - cx)) - start) % 360 <= span
    ends = [circle(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)), width / 2)
            for a in (start, start + span)]
    w = r + width
    return union(((cx - w, cy - w, cx + w, cy + w), on_arc), *ends)


def union(*shapes):
    boxes = [s[0] for s in shapes]
    tests = [s[1] for s in shapes]
    box = (min(b[0] for b in boxes), min(b[1] for b in boxes),
           max(b[2] for b in boxes), max(b[3] for b in boxes))
    return box, lambda x, y: any(t(x, y) for t in tests)


def intersect(a, b):
    box = (max(a[0][0], b[0][0]), max(a[0][1], b[0][1]), min(a[0][2], b[0][2]), min(a[0][3], b[0][3]))
    return box, lambda x, y: a[1](x, y) and b[1](x, y)


def subtract(a, b):
    return a[0], lambda x, y: a[1](x, y) and not b[1](x, y)


def rotate(points, angle, cx, cy):
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def star_points(cx, cy, outer, inner):
    return [(cx + (outer if i % 2 == 0 else inner) * math.cos(math.radians(-90 + 36 * i)),
             cy + (outer if i % 2 == 0 else inner) * math.sin(math.radians(-90 + 36 * i))) for i in range(10)]


# ---------------------------------------------------------------------------------------------
# Canvas: premultiplied RGBA in floats, one design unit = scale pixels.

class Canvas:
    def __init__(self, width, height, scale=1.0):
        self.width, self.height, self.scale = width, height, scale
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]
        n = SUPERSAMPLE
        self.offsets = [((i + 0.5) / n, (j + 0.5) / n) for j in range(n) for i in range(n)]

    def fill(self, shape, colour, alpha=1.0):
        (x0, y0, x1, y1), inside = shape
        s = self.scale
        total = len(self.offsets)
        r, g, b = (c / 255.0 for c in colour)
        for py in range(max(0, int(math.floor(y0 * s))), min(self.height, int(math.ceil(y1 * s)) + 1)):
            for px in range(max(0, int(math.floor(x0 * s))), min(self.width, int(math.ceil(x1 * s)) + 1)):
                hits = sum(1 for ox, oy in self.offsets if inside((px + ox) / s, (py + oy) / s))
                if hits:
                    a = alpha * hits / total
                    p = self.pixels[py * self.width + px]
                    keep = 1.0 - a
                    p[0] = r * a + p[0] * keep
                    p[1] = g * a + p[1] * keep
                    p[2] = b * a + p[2] * keep
                    p[3] = a + p[3] * keep

    def rgba(self):
        """Straight (not premultiplied) RGBA bytes, top row first."""
        out = bytearray()
        for p in self.pixels:
            a = p[3]
            if a <= 0.0:
                out += b"\0\0\0\0"
                continue
            out += bytes(min(255, int(round(c / a * 255))) for c in p[:3]) + bytes([int(round(a * 255))])
        return bytes(out)


def png_bytes(canvas):
    rgba = canvas.rgba()
    stride = canvas.width * 4
    raw = b"".join(b"\0" + rgba[y * stride:(y + 1) * stride] for y in range(canvas.height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def bmp_icon_entry(canvas):
    """A 32-bit icon image: header, bottom-up BGRA rows, then the 1-bit AND mask."""
    w, h = canvas.width, canvas.height
    rgba = canvas.rgba()
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((w + 31) // 32) * 4
    for y in reversed(range(h)):
        row_mask = bytearray(mask_stride)
        for x in range(w):
            r, g, b, a = rgba[(y * w + x) * 4:(y * w + x) * 4 + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                row_mask[x // 8] |= 0x80 >> (x % 8)
        mask += row_mask
    return header + colour + mask


def ico_bytes(entries):
    """entries: (width, height, image bytes) with PNG or BMP image data."""
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for w, h, data in entries:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in entries)


# ---------------------------------------------------------------------------------------------
# Building blocks shared by several pictures.

def stroke(c, points, colour=INK, width=6, closed=False):
    c.fill(polyline(points, width, closed), colour)


def arrow_points(tip_x, tip_y, size):
    """The classic pointer arrow, tip at the top left, size = its height."""
    k = size / 20.0
    shape = [(0, 0), (0, 16), (4, 12.5), (7, 19), (10, 17.6), (7.2, 11.5), (12, 11.5)]
    return [(tip_x + x * k, tip_y + y * k) for x, y in shape]


def pointer(c, tip_x, tip_y, size):
    points = arrow_points(tip_x, tip_y, size)
    c.fill(polygon(points), WHITE)
    stroke(c, points, INK, max(2.5, size / 9), closed=True)


def eye_shape(cx, cy, half_width, half_height):
    """An almond: the overlap of two circles."""
    radius = (half_width ** 2 + half_height ** 2) / (2 * half_height)
    return intersect(circle(cx, cy - half_height + radius, radius), circle(cx, cy + half_height - radius, radius))


def eye(c, cx, cy, half_width, half_height, iris=ACCENT):
    outline = max(2.5, half_height / 7)
    c.fill(eye_shape(cx, cy, half_width, half_height), INK)
    white = eye_shape(cx, cy, half_width - outline * 1.6, half_height - outline)
    c.fill(white, WHITE)
    c.fill(intersect(circle(cx, cy, half_height * 0.7), white), iris)
    c.fill(circle(cx, cy, half_height * 0.32), INK)
    c.fill(circle(cx - half_height * 0.22, cy - half_height * 0.22, half_height * 0.12), WHITE)


def closed_eye(c, cx, cy, half_width, width=6):
    c.fill(arc(cx, cy - half_width * 0.9, half_width * 1.35, width, 48, 132), INK)
    for dx in (-0.55, 0.0, 0.55):
        x = cx + dx * half_width
        y = cy - half_width * 0.9 + math.sqrt((half_width * 1.35) ** 2 - (x - cx) ** 2)
        stroke(c, [(x, y), (x + dx * 6, y + 9)], INK, width * 0.7)


def logo(c):
    eye(c, 44, 40, 40, 24)
    pointer(c, 52, 46, 46)


def mouse_body(c, x0, y0, x1, y1, button_fill=None):
    mid = (x0 + x1) / 2
    split = y0 + (y1 - y0) * 0.42
    if button_fill:
        c.fill(intersect(round_rect(x0, y0, x1, y1, (x1 - x0) / 2), rect(x0, y0, mid, split)), button_fill)
    c.fill(subtract(round_rect(x0, y0, x1, y1, (x1 - x0) / 2),
                    round_rect(x0 + 5, y0 + 5, x1 - 5, y1 - 5, (x1 - x0) / 2 - 5)), INK)
    stroke(c, [(x0 + 2, split), (x1 - 2, split)], INK, 4)
    stroke(c, [(mid, y0 + 2), (mid, split)], INK, 4)


def click_rays(c, x, y, colour=ACCENT):
    for angle in (200, 235, 270):
        a = math.radians(angle)
        stroke(c, [(x + 10 * math.cos(a), y + 10 * math.sin(a)), (x + 20 * math.cos(a), y + 20 * math.sin(a))],
               colour, 5)


def screen_frame(c):
    c.fill(subtract(round_rect(8, 16, 88, 80, 6), rect(13, 21, 83, 75)), INK)


def method_points(c, offsets):
    """Calibration points on the screen frame, as fractions of the inner width and height."""
    screen_frame(c)
    for fx, fy in offsets:
        c.fill(circle(48 + fx * 70, 48 + fy * 54, 5.5), ACCENT)


def padlock(c, locked):
    if locked:
        c.fill(arc(48, 40, 18, 8, 180, 360), INK)
        stroke(c, [(30, 40), (30, 48)], INK, 8)
        stroke(c, [(66, 40), (66, 48)], INK, 8)
    else:
        c.fill(arc(48, 26, 18, 8, 180, 360), INK)
        stroke(c, [(30, 26), (30, 34)], INK, 8)
        stroke(c, [(66, 26), (66, 48)], INK, 8)
    c.fill(round_rect(20, 46, 76, 88, 6), YELLOW if locked else GREY)
    c.fill(subtract(round_rect(20, 46, 76, 88, 6), round_rect(25, 51, 71, 83, 3)), INK)
    c.fill(circle(48, 62, 5), INK)
    stroke(c, [(48, 64), (48, 74)], INK, 5)


def letters(c, text, x, y, height, width=8):
    """Block capitals from strokes, for the few letters the banner uses."""
    w = height * 0.62
    for ch in text:
        top, bottom, mid = y, y + height, y + height / 2
        if ch == "T":
            stroke(c, [(x, top), (x + w, top)], INK, width)
            stroke(c, [(x + w / 2, top), (x + w / 2, bottom)], INK, width)
        elif ch == "E":
            stroke(c, [(x + w, top), (x, top), (x, bottom), (x + w, bottom)], INK, width)
            stroke(c, [(x, mid), (x + w * 0.8, mid)], INK, width)
        elif ch == "S":
            r = height / 4
            c.fill(arc(x + w / 2, top + r, r, width, 90, 360), INK)
            c.fill(arc(x + w / 2, bottom - r, r, width, 270, 180), INK)
        elif ch == "I":
            stroke(c, [(x + w / 4, top), (x + w / 4, bottom)], INK, width)
            x -= w / 2
        elif ch == "V":
            stroke(c, [(x, top), (x + w / 2, bottom), (x + w, top)], INK, width)
        elif ch == "O":
            c.fill(subtract(ellipse(x + w / 2, mid, w / 2 + width / 2, height / 2 + width / 2),
                            ellipse(x + w / 2, mid, w / 2 - width / 2, height / 2 - width / 2)), ACCENT)
        x += w + width * 1.6


# ---------------------------------------------------------------------------------------------
# The pictures. Each takes a canvas whose design grid is 96 x 96.

def gear(c):
    teeth = []
    for i in range(8):
        teeth.append(polygon(rotate([(42, 6), (54, 6), (56, 20), (40, 20)], i * 45, 48, 48)))
    c.fill(subtract(union(circle(48, 48, 31), *teeth), circle(48, 48, 12)), INK)


def pause(c):
    c.fill(round_rect(24, 16, 40, 80, 4), INK)
    c.fill(round_rect(56, 16, 72, 80, 4), INK)


def move_and_click(c):
    click_rays(c, 36, 30)
    pointer(c, 36, 30, 58)


def drag(c):
    c.fill(round_rect(10, 10, 50, 50, 5), LIGHT)
    c.fill(subtract(round_rect(10, 10, 50, 50, 5), round_rect(15, 15, 45, 45, 2)), ACCENT)
    for i in range(3):
        stroke(c, [(58 + i * 9, 58 + i * 9), (62 + i * 9, 62 + i * 9)], GREY, 4)
    pointer(c, 30, 30, 58)


def double_click(c):
    c.fill(arc(36, 30, 13, 4.5, 180, 300), ACCENT)
    c.fill(arc(36, 30, 23, 4.5, 180, 300), ACCENT)
    pointer(c, 36, 30, 58)


def profile(c):
    c.fill(circle(48, 32, 17), INK)
    c.fill(intersect(ellipse(48, 88, 34, 32), rect(0, 0, 96, 86)), INK)


def target(c):
    c.fill(ring(48, 48, 34, 6), INK)
    c.fill(ring(48, 48, 19, 6), INK)
    for x0, y0, x1, y1 in ((48, 4, 48, 24), (48, 72, 48, 92), (4, 48, 24, 48), (72, 48, 92, 48)):
        stroke(c, [(x0, y0), (x1, y1)], INK, 5)
    c.fill(circle(48, 48, 7), RED)


def method_zero(c):
    screen_frame(c)
    c.fill(ring(48, 48, 12, 5), ACCENT)


def computer_mouse(c):
    mouse_body(c, 26, 8, 70, 88)
    c.fill(round_rect(44, 20, 52, 34, 4), ACCENT)


def keyboard(c):
    c.fill(subtract(round_rect(4, 22, 92, 76, 6), round_rect(9, 27, 87, 71, 3)), INK)
    for row in range(3):
        for col in range(7):
            c.fill(rect(14 + col * 10.4, 31 + row * 10, 21 + col * 10.4, 37 + row * 10), INK)
    c.fill(rect(28, 62, 68, 66), INK)


def sliders(c):
    for y, knob in ((24, 64), (48, 32), (72, 52)):
        stroke(c, [(12, y), (84, y)], INK, 5)
        c.fill(circle(knob, y, 9), ACCENT)
        c.fill(ring(knob, y, 9, 3), INK)


def about(c):
    c.fill(ring(48, 48, 38, 6), INK)
    c.fill(circle(48, 28, 6), ACCENT)
    stroke(c, [(48, 44), (48, 72)], ACCENT, 11)


def help_mark(c):
    c.fill(ring(48, 48, 38, 6), INK)
    c.fill(arc(48, 37, 13, 9, 180, 90), ACCENT)
    stroke(c, [(48, 50), (48, 58)], ACCENT, 9)
    c.fill(circle(48, 72, 5.5), ACCENT)


def check_mark(c):
    stroke(c, [(16, 50), (38, 72), (80, 24)], GREEN, 13)


def access(c):
    c.fill(subtract(round_rect(8, 18, 88, 74, 5), rect(13, 23, 83, 69)), INK)
    stroke(c, [(48, 74), (48, 84)], INK, 6)
    stroke(c, [(32, 86), (64, 86)], INK, 6)
    c.fill(round_rect(34, 10, 62, 30, 5), ACCENT)
    eye(c, 48, 50, 20, 11)


def both_eyes(c):
    eye(c, 25, 48, 21, 13)
    eye(c, 71, 48, 21, 13)


def left_eye(c):
    eye(c, 25, 48, 21, 13)
    closed_eye(c, 71, 44, 20, 5)


def right_eye(c):
    closed_eye(c, 25, 44, 20, 5)
    eye(c, 71, 48, 21, 13)


def blink(c):
    closed_eye(c, 48, 36, 38, 7)


def dwell(c):
    c.fill(ring(48, 48, 34, 9), LIGHT)
    c.fill(arc(48, 48, 34, 9, 270, 180), ACCENT)
    c.fill(circle(48, 48, 8), INK)


def switch(c):
    c.fill(round_rect(14, 56, 82, 78, 6), INK)
    c.fill(intersect(circle(48, 58, 26), rect(0, 0, 96, 58)), RED)
    stroke(c, [(82, 67), (92, 67)], INK, 4)


def point_circle(c):
    c.fill(circle(48, 48, 38), ACCENT)
    c.fill(rect(44, 44, 52, 52), WHITE)


def point_crosshair(c):
    for x0, y0, x1, y1 in ((48, 8, 48, 38), (48, 58, 48, 88), (8, 48, 38, 48), (58, 48, 88, 48)):
        stroke(c, [(x0, y0), (x1, y1)], ACCENT, 7)
    c.fill(rect(44, 44, 52, 52), ACCENT)


def point_star(c):
    c.fill(polygon(star_points(48, 51, 44, 18)), ACCENT)


def point_image(c):
    c.fill(round_rect(8, 16, 88, 80, 5), WHITE)
    c.fill(subtract(round_rect(8, 16, 88, 80, 5), round_rect(13, 21, 83, 75, 2)), INK)
    c.fill(circle(66, 36, 8), YELLOW)
    c.fill(polygon([(15, 73), (40, 40), (58, 64), (66, 54), (81, 73)]), GREEN)


def close_wizard(c):
    stroke(c, [(56, 14), (16, 14), (16, 82), (56, 82)], INK, 7)
    stroke(c, [(36, 48), (84, 48)], ACCENT, 8)
    stroke(c, [(68, 32), (84, 48), (68, 64)], ACCENT, 8)


def hide(c):
    stroke(c, [(24, 24), (72, 72)], INK, 8)
    stroke(c, [(72, 24), (24, 72)], INK, 8)


def update(c):
    stroke(c, [(48, 10), (48, 58)], ACCENT, 9)
    stroke(c, [(28, 40), (48, 60), (68, 40)], ACCENT, 9)
    stroke(c, [(12, 62), (12, 84), (84, 84), (84, 62)], INK, 7)


def improve(c):
    c.fill(arc(48, 48, 30, 8, 320, 260), INK)
    c.fill(polygon(rotate([(60, 4), (60, 32), (82, 18)], -10, 60, 18)), INK)
    c.fill(circle(48, 48, 9), GREEN)


def locked(c):
    padlock(c, True)


def unlocked(c):
    padlock(c, False)


# Flags, drawn in a 88 x 58 field centred on the grid.
FX0, FY0, FX1, FY1 = 4, 19, 92, 77


def flag_stripes(c, colours, vertical=False):
    n = len(colours)
    for i, colour in enumerate(colours):
        if vertical:
            c.fill(rect(FX0 + (FX1 - FX0) * i / n, FY0, FX0 + (FX1 - FX0) * (i + 1) / n, FY1), colour)
        else:
            c.fill(rect(FX0, FY0 + (FY1 - FY0) * i / n, FX1, FY0 + (FY1 - FY0) * (i + 1) / n), colour)


def flag_cross(c, field, cross, border=None):
    c.fill(rect(FX0, FY0, FX1, FY1), field)
    x, y = FX0 + 32, (FY0 + FY1) / 2
    if border:
        c.fill(rect(x - 11, FY0, x + 11, FY1), border)
        c.fill(rect(FX0, y - 11, FX1, y + 11), border)
    c.fill(rect(x - 6, FY0, x + 6, FY1), cross)
    c.fill(rect(FX0, y - 6, FX1, y + 6), cross)


def flag_outline(c):
    c.fill(subtract(rect(FX0 - 1, FY0 - 1, FX1 + 1, FY1 + 1), rect(FX0 + 1, FY0 + 1, FX1 - 1, FY1 - 1)), GREY)


def flag_de(c):
    flag_stripes(c, [(0, 0, 0), (221, 0, 0), (255, 206, 0)])


def flag_he(c):
    c.fill(rect(FX0, FY0, FX1, FY1), WHITE)
    c.fill(rect(FX0, FY0 + 6, FX1, FY0 + 14), (0, 56, 184))
    c.fill(rect(FX0, FY1 - 14, FX1, FY1 - 6), (0, 56, 184))
    cx, cy, r = 48, 48, 13
    up = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (-90, 30, 150)]
    down = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (90, 210, 330)]
    stroke(c, up, (0, 56, 184), 3, closed=True)
    stroke(c, down, (0, 56, 184), 3, closed=True)


def flag_chs(c):
    c.fill(rect(FX0, FY0, FX1, FY1), (222, 41, 16))
    c.fill(polygon(star_points(20, 34, 10, 4)), (255, 222, 0))
    for x, y in ((34, 25), (40, 31), (40, 40), (34, 46)):
        c.fill(polygon(star_points(x, y, 3.5, 1.4)), (255, 222, 0))


def flag_uk(c):
    blue, red = (1, 33, 105), (200, 16, 46)
    c.fill(rect(FX0, FY0, FX1, FY1), blue)
    field = rect(FX0, FY0, FX1, FY1)
    c.fill(intersect(union(line(FX0, FY0, FX1, FY1, 12), line(FX0, FY1, FX1, FY0, 12)), field), WHITE)
    c.fill(intersect(union(line(FX0, FY0, FX1, FY1, 4), line(FX0, FY1, FX1, FY0, 4)), field), red)
    c.fill(rect(41, FY0, 55, FY1), WHITE)
    c.fill(rect(FX0, 41, FX1, 55), WHITE)
    c.fill(rect(44, FY0, 52, FY1), red)
    c.fill(rect(FX0, 44, FX1, 52), red)


def flag_fr(c):
    flag_stripes(c, [(0, 85, 164), WHITE, (239, 65, 53)], vertical=True)


def flag_sw(c):
    flag_cross(c, (0, 106, 167), (254, 204, 0))


def flag_no(c):
    flag_cross(c, (186, 12, 47), (0, 32, 91), border=WHITE)


def flag_us(c):
    red = (178, 34, 52)
    flag_stripes(c, [red if i % 2 == 0 else WHITE for i in range(13)])
    c.fill(rect(FX0, FY0, FX0 + 36, FY0 + 31), (60, 59, 110))
    for row in range(4):
        for col in range(5):
            c.fill(circle(FX0 + 5 + col * 6.5, FY0 + 5 + row * 7, 1.6), WHITE)


def flag(draw_flag):
    def draw(c):
        draw_flag(c)
        flag_outline(c)
    return draw


# id, file name, drawing, what it stands for
PICTURES = [
    (101, "logo", logo, "the program: an eye and the pointer (window icons)"),
    (102, "settings", gear, "settings"),
    (103, "move-and-click", move_and_click, "pointer moves and clicks"),
    (105, "drag", drag, "dragging: left button held down"),
    (106, "double-click", double_click, "double click (access button)"),
    (107, "pause", pause, "gaze control paused"),
    (108, "profile", profile, "user profile"),
    (109, "calibration", target, "calibration"),
    (110, "method-0", method_zero, "calibration without points"),
    (111, "method-1", lambda c: method_points(c, [(0, 0)]), "one-point calibration"),
    (112, "method-2", lambda c: method_points(c, [(-0.3, -0.3), (0.3, 0.3)]), "two-point calibration"),
    (113, "method-5", lambda c: method_points(c, [(0, 0), (-0.25, -0.4), (0.4, -0.25), (0.25, 0.4), (-0.4, 0.25)]),
     "five-point calibration"),
    (114, "method-9", lambda c: method_points(c, [(x, y) for y in (-0.4, 0, 0.4) for x in (-0.4, 0, 0.4)]),
     "nine-point calibration"),
    (121, "mouse", computer_mouse, "mouse settings page"),
    (122, "keyboard", keyboard, "shortcut keys page"),
    (127, "general", sliders, "general settings page"),
    (130, "about", about, "about the program"),
    (131, "help", help_mark, "user guide"),
    (132, "double-click-mode", double_click, "double click mode"),
    (134, "selected", check_mark, "the chosen mode"),
    (139, "access", access, "access button and off-screen activation page"),
    (140, "both-eyes", both_eyes, "track both eyes"),
    (141, "left-eye", left_eye, "track the left eye"),
    (142, "right-eye", right_eye, "track the right eye"),
    (144, "blink", blink, "click by blinking"),
    (145, "dwell", dwell, "click by dwelling"),
    (146, "switch", switch, "click with a switch key"),
    (147, "point-circle", point_circle, "calibration point: circle"),
    (148, "point-crosshair", point_crosshair, "calibration point: crosshair"),
    (149, "point-star", point_star, "calibration point: star; a result mark of the wizard"),
    (151, "close", close_wizard, "close the wizard"),
    (152, "point-image", point_image, "calibration point: a picture file"),
    (154, "hide", hide, "hide the window"),
    (155, "update", update, "program update"),
    (156, "improve", improve, "improve the calibration"),
    (201, "flag-de", flag(flag_de), "Deutsch"),
    (202, "flag-he", flag(flag_he), "Hebrew"),
    (203, "flag-chs", flag(flag_chs), "Chinese"),
    (204, "flag-uk", flag(flag_uk), "English UK"),
    (205, "flag-fr", flag(flag_fr), "Francais"),
    (206, "flag-sw", flag(flag_sw), "Svenska"),
    (207, "flag-no", flag(flag_no), "Norsk"),
    (208, "flag-us", flag(flag_us), "English US"),
    (209, "unlocked", unlocked, "settings unlocked"),
    (210, "locked", locked, "settings locked"),
]

BANNER_ID = 200
SOUND_ID = 300


def draw_banner():
    """The about window's banner: the logo and the program's name, 360 x 96."""
    c = Canvas(360, 96)
    logo(c)
    letters(c, "TESSIVO", 110, 30, 36, 7)
    return c


def click_wave():
    """A 6 ms click: a fast-decaying 2.5 kHz tone with a little noise, 16-bit mono PCM."""
    rate, count = 22050, 132
    seed = 12345
    samples = bytearray()
    for i in range(count):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = (seed / 0x7FFFFFFF) * 2 - 1
        t = i / rate
        value = (0.8 * math.sin(2 * math.pi * 2500 * t) + 0.2 * noise) * math.exp(-t * 900)
        samples += struct.pack("<h", int(max(-1.0, min(1.0, value)) * 30000))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def write(path, data):
    with open(os.path.join(HERE, path), "wb") as f:
        f.write(data)


def main():
    os.makedirs(os.path.join(HERE, "pictures"), exist_ok=True)
    rc = ["// Generated by draw.py: the pictures and the click sound of Resources.dll.",
          "// Each icon group and its one PNG entry share the picture's id (types 14 = RT_GROUP_ICON, 3 = RT_ICON).",
          ""]
    for pid, name, draw, meaning in PICTURES:
        c = Canvas(GRID, GRID)
        draw(c)
        data = png_bytes(c)
        path = "pictures/%d-%s.png" % (pid, name)
        write(path, data)
        rc.append("// %s" % meaning)
        rc.append("%d 14 { 0, 1, 1, 0x%04x, 0, 1, 32, %dL, %d }" % (pid, GRID | GRID << 8, len(data), pid))
        rc.append('%d 3 "%s"' % (pid, path))
    write("pictures/%d-banner.png" % BANNER_ID, png_bytes(draw_banner()))
    rc += ["", "// the about window's banner", '%d RCDATA "pictures/%d-banner.png"' % (BANNER_ID, BANNER_ID)]
    write("click.wav", click_wave())
    rc += ["", "// the click of gaze clicks and blink activations", '%d WAVE "click.wav"' % SOUND_ID, ""]
    write("Resources.rc", "\n".join(rc).encode("ascii"))

    icon_entries = []
    for size in (16, 32, 48):
        c = Canvas(size, size, size / GRID)
        logo(c)
        icon_entries.append((size, size, bmp_icon_entry(c)))
    write("tessivo.ico", ico_bytes(icon_entries))


if __name__ == "__main__":
    main()
