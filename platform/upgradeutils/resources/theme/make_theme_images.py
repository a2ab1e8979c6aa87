#!/usr/bin/env python3
"""Draws the theme images of the upgrade window (standard library only).

    python3 make_theme_images.py [output folder]    (default: the folder of this script)

Writes every image at 1x and 2x ("name.png", "name@2x.png"). Shapes are signed distance fields,
so edges are anti-aliased at any scale without supersampling. The PNGs are committed beside this
script; run it again after changing a drawing.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, rows, alpha):
    """rows: list of bytearrays, RGB or RGBA, 8 bits per channel."""
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    colour_type = 6 if alpha else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def clamp(value, low=0.0, high=1.0):
    return low if value < low else high if value > high else value


def coverage(distance, pixel):
    """Area of the pixel inside a shape, from the signed distance (negative inside)."""
    return clamp(0.5 - distance / pixel)


# Signed distances, in logical pixels.
def circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def segment(px, py, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) - width / 2


def rounded_rect(px, py, cx, cy, half_w, half_h, radius):
    qx = abs(px - cx) - half_w + radius
    qy = abs(py - cy) - half_h + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


class Canvas:
    """Premultiplied RGBA in floats, one logical pixel = `scale` device pixels."""

    def __init__(self, width, height, scale):
        self.width, self.height, self.scale = width, height, scale
        self.size = (width * scale, height * scale)
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(self.size[0] * self.size[1])]

    def paint(self, colour_at):
        """colour_at(x, y, pixel) -> (r, g, b, a) straight alpha, or None; drawn over."""
        pixel = 1.0 / self.scale
        w, h = self.size
        for j in range(h):
            y = (j + 0.5) * pixel
            for i in range(w):
                x = (i + 0.5) * pixel
                colour = colour_at(x, y, pixel)
                if colour is None or colour[3] <= 0.0:
                    continue
                r, g, b, a = colour
                dst = self.pixels[j * w + i]
                keep = 1.0 - a
                dst[0] = r * a + dst[0] * keep
                dst[1] = g * a + dst[1] * keep
                dst[2] = b * a + dst[2] * keep
                dst[3] = a + dst[3] * keep

    def fill(self, distance_at, rgb, alpha=1.0):
        def colour_at(x, y, pixel):
            c = coverage(distance_at(x, y), pixel)
            return (rgb[0], rgb[1], rgb[2], c * alpha) if c > 0 else None
        self.paint(colour_at)

    def save(self, path, alpha):
        w, h = self.size
        rows = []
        for j in range(h):
            row = bytearray()
            for i in range(w):
                r, g, b, a = self.pixels[j * w + i]
                if alpha:
                    if a > 0:
                        r, g, b = r / a, g / a, b / a
                    row += bytes(int(round(clamp(v) * 255)) for v in (r, g, b, a))
                else:
                    row += bytes(int(round(clamp(v) * 255)) for v in (r, g, b))
            rows.append(row)
        write_png(path, w, h, rows, alpha)


BLUE_DEEP = hex_colour("#2953FF")
BLUE_LIGHT = hex_colour("#4F8DFF")
WHITE = (1.0, 1.0, 1.0)


def draw_banner(scale):
    """The picture at the top of the upgrade window: a blue field with an upgrade emblem.

    400 x 186, the emblem centred so that cropping a few pixels at either side (the window's shadow
    margin) keeps the picture balanced.
    """
    width, height = 400, 186
    canvas = Canvas(width, height, scale)
    cx, cy = width / 2, height / 2 + 2

    def background(x, y, _pixel):
        # Diagonal gradient, brighter towards the lower right, with a soft glow behind the emblem.
        t = clamp((x / width) * 0.65 + (y / height) * 0.35)
        glow = math.exp(-((x - cx) ** 2 + (y - cy) ** 2) / (2 * 70.0 ** 2)) * 0.18
        return tuple(BLUE_DEEP[k] + (BLUE_LIGHT[k] - BLUE_DEEP[k]) * t + (1 - BLUE_LIGHT[k]) * glow
                     for k in range(3)) + (1.0,)
    canvas.paint(background)

    # Large faint discs that leave the frame, for depth.
    for (dx, dy, r, a) in ((-30, 170, 120, 0.07), (395, -20, 95, 0.08), (360, 210, 70, 0.05),
                           (40, -40, 60, 0.05)):
        canvas.fill(lambda x, y, dx=dx, dy=dy, r=r: circle(x, y, dx, dy, r), WHITE, a)

    # Concentric rings around the emblem; the outer one is broken into an arc like a progress ring.
    canvas.fill(lambda x, y: abs(circle(x, y, cx, cy, 62)) - 0.6, WHITE, 0.18)

    def arc(x, y):
        angle = math.atan2(y - cy, x - cx)          # 0 at three o'clock, clockwise on screen
        ring = abs(circle(x, y, cx, cy, 50)) - 1.5
        start, end = -math.pi / 2, math.pi * 0.95   # from twelve o'clock, most of the way round
        inside = start <= angle <= end
        if inside:
            return ring
        # Round caps at both ends of the arc.
        ends = [(cx + 50 * math.cos(a), cy + 50 * math.sin(a)) for a in (start, end)]
        return min(math.hypot(x - ex, y - ey) - 1.5 for ex, ey in ends)
    canvas.fill(arc, WHITE, 0.75)

    # Soft shadow, then the white disc that carries the arrow.
    def disc_shadow(x, y, _pixel):
        d = max(circle(x, y, cx, cy + 3, 36), 0.0)
        return (0.05, 0.12, 0.45, 0.28 * math.exp(-(d / 7.0) ** 2))
    canvas.paint(disc_shadow)
    canvas.fill(lambda x, y: circle(x, y, cx, cy, 36), WHITE)

    # Upward arrow in the window's accent blue, with round caps.
    stroke = 6.0
    arrow = [((cx, cy + 15), (cx, cy - 13)),
             ((cx, cy - 15), (cx - 12, cy - 3)),
             ((cx, cy - 15), (cx + 12, cy - 3))]
    canvas.fill(lambda x, y: min(segment(x, y, a[0], a[1], b[0], b[1], stroke) for a, b in arrow),
                BLUE_DEEP)

    # A few small sparkles.
    for (sx, sy, r, a) in ((118, 58, 2.2, 0.7), (286, 46, 1.6, 0.6), (300, 134, 2.6, 0.55),
                           (96, 128, 1.4, 0.5), (262, 150, 1.2, 0.45), (146, 30, 1.2, 0.4)):
        canvas.fill(lambda x, y, sx=sx, sy=sy, r=r: circle(x, y, sx, sy, r), WHITE, a)
    return canvas


def glyph_cross(x, y, cx, cy, half, stroke):
    return min(segment(x, y, cx - half, cy - half, cx + half, cy + half, stroke),
               segment(x, y, cx - half, cy + half, cx + half, cy - half, stroke))


def glyph_line(x, y, cx, cy, half, stroke):
    return segment(x, y, cx - half, cy, cx + half, cy, stroke)


def glyph_square(x, y, cx, cy, half, stroke):
    return abs(rounded_rect(x, y, cx, cy, half, half, 1.0)) - stroke / 2


def draw_button_icon(scale, glyph, glyph_rgb, glyph_alpha, halo_rgb, halo_alpha):
    """A 30 x 30 button face: an optional round halo (hover, pressed) under a line glyph."""
    canvas = Canvas(30, 30, scale)
    if halo_alpha > 0:
        canvas.fill(lambda x, y: circle(x, y, 15, 15, 12), halo_rgb, halo_alpha)
    canvas.fill(lambda x, y: glyph(x, y, 15, 15, 5.0, 1.6), glyph_rgb, glyph_alpha)
    return canvas


# Button faces per state: (suffix, glyph alpha, halo alpha).
ON_BANNER_STATES = (("", 0.92, 0.0), ("_hover", 1.0, 0.22), ("_pressed", 1.0, 0.34))
ON_SURFACE_STATES = (("", 0.85, 0.0), ("_hover", 1.0, 0.07), ("_pressed", 1.0, 0.12))
GREY_GLYPH = hex_colour("#5B6478")
DARK_HALO = hex_colour("#1B2440")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for scale, suffix in ((1, ""), (2, "@2x")):
        draw_banner(scale).save(os.path.join(folder, "upgrading_bg%s.png" % suffix), alpha=False)
        # "small_close" sits on the banner: white. The title bar icons sit on the white surface: grey.
        icons = [("small_close", glyph_cross, WHITE, WHITE, ON_BANNER_STATES),
                 ("title_close", glyph_cross, GREY_GLYPH, DARK_HALO, ON_SURFACE_STATES),
                 ("title_minimize", glyph_line, GREY_GLYPH, DARK_HALO, ON_SURFACE_STATES),
                 ("title_maximize", glyph_square, GREY_GLYPH, DARK_HALO, ON_SURFACE_STATES)]
        for name, glyph, glyph_rgb, halo_rgb, states in icons:
            for state, glyph_alpha, halo_alpha in states:
                canvas = draw_button_icon(scale, glyph, glyph_rgb, glyph_alpha, halo_rgb, halo_alpha)
                canvas.save(os.path.join(folder, "%s%s%s.png" % (name, state, suffix)), alpha=True)


if __name__ == "__main__":
    main()
