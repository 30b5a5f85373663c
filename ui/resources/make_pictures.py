#!/usr/bin/env python3
"""Draws the window's pictures: the program icon, the five button pictures, the busy cursor and
"pdf-word.bmp". Standard library only; the output is committed, so building never runs this.

Every picture is a list of shapes in unit coordinates (0..1 across the picture, y downward),
rendered at each size it is needed in with 4 x 4 samples per pixel, so that the 16-pixel and the
32-pixel (scale factor 2) versions come from the same drawing.

    python3 ui/resources/make_pictures.py [output folder, default: this script's folder]
"""
import math
import os
import struct
import sys
import zlib

SAMPLES = 4  # samples per pixel along each axis


# ---- Shapes: each is (bounding box, inside(x, y)) in unit coordinates ---------------------------

def rect(x0, y0, x1, y1):
    return (x0, y0, x1, y1), lambda x, y: x0 <= x < x1 and y0 <= y < y1


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return (x0, y0, x1, y1), inside


def polygon(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]

    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return (min(xs), min(ys), max(xs), max(ys)), inside


def circle(cx, cy, r):
    return (cx - r, cy - r, cx + r, cy + r), lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_outer, r_inner):
    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        return r_inner * r_inner <= d <= r_outer * r_outer
    return (cx - r_outer, cy - r_outer, cx + r_outer, cy + r_outer), inside


def segment(p, q, width):
    """A stroke from p to q with round ends."""
    (px, py), (qx, qy) = p, q
    h = width / 2
    dx, dy = qx - px, qy - py
    length2 = dx * dx + dy * dy or 1e-12

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - px) * dx + (y - py) * dy) / length2))
        ex, ey = px + t * dx - x, py + t * dy - y
        return ex * ex + ey * ey <= h * h
    return (min(px, qx) - h, min(py, qy) - h, max(px, qx) + h, max(py, qy) + h), inside


def polyline(points, width):
    return [segment(points[i], points[i + 1], width) for i in range(len(points) - 1)]


def gear(cx, cy, r_outer, r_root, r_hole, teeth):
    def inside(x, y):
        dx, dy = x - cx, y - cy
        d = math.hypot(dx, dy)
        if d < r_hole:
            return False
        angle = (math.atan2(dy, dx) / (2 * math.pi) * teeth) % 1.0
        return d <= (r_outer if 0.25 <= angle < 0.75 else r_root)
    return (cx - r_outer, cy - r_outer, cx + r_outer, cy + r_outer), inside


def outline_of(points, width):
    return polyline(points + [points[0]], width)


# ---- Rendering ---------------------------------------------------------------------------------

def render(layers, width, height=None):
    """layers: (colour (r, g, b, a), shape or list of shapes); later layers paint over earlier."""
    height = height or width
    pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]
    for colour, shapes in layers:
        if not isinstance(shapes, list):
            shapes = [shapes]
        r, g, b, a = (c / 255.0 for c in colour)
        for (bx0, by0, bx1, by1), inside in shapes:
            px0 = max(0, int(math.floor(bx0 * width)))
            px1 = min(width, int(math.ceil(bx1 * width)))
            py0 = max(0, int(math.floor(by0 * height)))
            py1 = min(height, int(math.ceil(by1 * height)))
            for py in range(py0, py1):
                row = pixels[py]
                for px in range(px0, px1):
                    hits = 0
                    for sy in range(SAMPLES):
                        y = (py + (sy + 0.5) / SAMPLES) / height
                        for sx in range(SAMPLES):
                            if inside((px + (sx + 0.5) / SAMPLES) / width, y):
                                hits += 1
                    if hits:
                        cover = a * hits / (SAMPLES * SAMPLES)
                        dr, dg, db, da = row[px]
                        out_a = cover + da * (1 - cover)
                        if out_a > 0:
                            row[px] = (
                                (r * cover + dr * da * (1 - cover)) / out_a,
                                (g * cover + dg * da * (1 - cover)) / out_a,
                                (b * cover + db * da * (1 - cover)) / out_a,
                                out_a,
                            )
    return pixels


def to_bytes(value):
    return max(0, min(255, int(round(value * 255))))


def write_png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((to_bytes(r), to_bytes(g), to_bytes(b), to_bytes(a)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_bmp(path, pixels, background=(255, 255, 255)):
    """A 24-bit bottom-up BMP, transparent parts laid on `background`."""
    height, width = len(pixels), len(pixels[0])
    row_size = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for r, g, b, a in row:
            mix = [c * a + bg / 255.0 * (1 - a) for c, bg in zip((r, g, b), background)]
            line += bytes((to_bytes(mix[2]), to_bytes(mix[1]), to_bytes(mix[0])))
        line += b"\0" * (row_size - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


# ---- The drawings ------------------------------------------------------------------------------

RED = (211, 47, 47, 255)
DARK_RED = (150, 28, 28, 255)
BLUE = (30, 90, 168, 255)
DARK_BLUE = (18, 56, 110, 255)
WHITE = (255, 255, 255, 255)
PAPER_EDGE = (120, 120, 120, 255)


def letter_w(x0, y0, x1, y1, width):
    w, h = x1 - x0, y1 - y0
    points = [(x0, y0), (x0 + 0.25 * w, y1), (x0 + 0.5 * w, y0 + 0.35 * h),
              (x0 + 0.75 * w, y1), (x1, y0)]
    return polyline(points, width)


def program_icon():
    """A PDF page with its red band, and in front of it a blue Word page with a white W."""
    back = [(0.06, 0.03), (0.50, 0.03), (0.62, 0.15), (0.62, 0.72), (0.06, 0.72)]
    return [
        (PAPER_EDGE, outline_of(back, 0.05)),
        (WHITE, polygon(back)),
        ((200, 200, 200, 255), polygon([(0.50, 0.03), (0.50, 0.15), (0.62, 0.15)])),
        (RED, rect(0.06, 0.22, 0.62, 0.40)),
        ((150, 150, 150, 255), [rect(0.13, 0.48, 0.34, 0.52), rect(0.13, 0.58, 0.34, 0.62)]),
        (DARK_BLUE, round_rect(0.34, 0.30, 0.97, 0.97, 0.06)),
        (BLUE, round_rect(0.37, 0.33, 0.94, 0.94, 0.045)),
        (WHITE, letter_w(0.45, 0.47, 0.86, 0.80, 0.085)),
    ]


def open_picture():
    """A yellow folder, its front flap open."""
    return [
        ((168, 120, 24, 255), polygon([(0.04, 0.16), (0.38, 0.16), (0.46, 0.26), (0.88, 0.26),
                                       (0.88, 0.88), (0.04, 0.88)])),
        ((232, 184, 74, 255), polygon([(0.10, 0.24), (0.35, 0.24), (0.43, 0.34), (0.82, 0.34),
                                       (0.82, 0.82), (0.10, 0.82)])),
        ((168, 120, 24, 255), polygon([(0.18, 0.42), (1.00, 0.42), (0.86, 0.90), (0.02, 0.90)])),
        ((250, 214, 120, 255), polygon([(0.23, 0.48), (0.92, 0.48), (0.81, 0.84), (0.10, 0.84)])),
    ]


def options_picture():
    """A grey gear."""
    return [
        ((70, 80, 94, 255), gear(0.5, 0.5, 0.48, 0.36, 0.15, 8)),
        ((130, 142, 158, 255), ring(0.5, 0.5, 0.28, 0.15)),
    ]


def pause_picture():
    """Two blue bars."""
    return [
        (DARK_BLUE, [round_rect(0.16, 0.10, 0.44, 0.90, 0.06), round_rect(0.56, 0.10, 0.84, 0.90, 0.06)]),
        ((66, 133, 214, 255), [rect(0.22, 0.16, 0.38, 0.84), rect(0.62, 0.16, 0.78, 0.84)]),
    ]


def close_picture():
    """A door left ajar with an arrow leaving through it."""
    return [
        ((90, 62, 36, 255), rect(0.10, 0.04, 0.60, 0.96)),
        ((181, 131, 80, 255), rect(0.16, 0.10, 0.54, 0.96)),
        ((90, 62, 36, 255), circle(0.46, 0.54, 0.05)),
        ((46, 125, 50, 255), segment((0.40, 0.54), (0.84, 0.54), 0.16)),
        ((46, 125, 50, 255), polygon([(0.70, 0.30), (0.99, 0.54), (0.70, 0.78)])),
    ]


def stop_picture():
    """A red octagon with a white bar."""
    octagon = [(0.5 + 0.48 * math.cos(math.pi / 8 + i * math.pi / 4),
                0.5 + 0.48 * math.sin(math.pi / 8 + i * math.pi / 4)) for i in range(8)]
    inner = [(0.5 + 0.40 * math.cos(math.pi / 8 + i * math.pi / 4),
              0.5 + 0.40 * math.sin(math.pi / 8 + i * math.pi / 4)) for i in range(8)]
    return [
        (DARK_RED, polygon(octagon)),
        (RED, polygon(inner)),
        (WHITE, rect(0.24, 0.42, 0.76, 0.58)),
    ]


def busy_cursor():
    """An hourglass with sand running, black outline on white, as large cursors are drawn."""
    glass = [(0.22, 0.06), (0.78, 0.06), (0.78, 0.14), (0.56, 0.46), (0.56, 0.54), (0.78, 0.86),
             (0.78, 0.94), (0.22, 0.94), (0.22, 0.86), (0.44, 0.54), (0.44, 0.46), (0.22, 0.14)]
    return [
        ((0, 0, 0, 255), outline_of(glass, 0.09)),
        (WHITE, polygon(glass)),
        ((0, 0, 0, 255), outline_of(glass, 0.045)),
        ((214, 160, 40, 255), polygon([(0.34, 0.26), (0.66, 0.26), (0.52, 0.44), (0.48, 0.44)])),
        ((214, 160, 40, 255), polygon([(0.50, 0.66), (0.70, 0.88), (0.30, 0.88)])),
        ((214, 160, 40, 255), rect(0.485, 0.44, 0.515, 0.80)),
        ((0, 0, 0, 255), [rect(0.16, 0.03, 0.84, 0.08), rect(0.16, 0.92, 0.84, 0.97)]),
    ]


def pdf_word_picture():
    """The PDF page, an arrow, the Word page: the decoration beside the file's details."""
    layers = []
    # The PDF page at the upper left.
    page = [(0.04, 0.04), (0.40, 0.04), (0.50, 0.14), (0.50, 0.62), (0.04, 0.62)]
    layers += [
        (PAPER_EDGE, outline_of(page, 0.02)),
        (WHITE, polygon(page)),
        ((200, 200, 200, 255), polygon([(0.40, 0.04), (0.40, 0.14), (0.50, 0.14)])),
        (PAPER_EDGE, polyline([(0.40, 0.04), (0.40, 0.14), (0.50, 0.14)], 0.015)),
        (RED, rect(0.04, 0.20, 0.50, 0.34)),
        (WHITE, letter_p(0.10, 0.225, 0.17, 0.315, 0.022)),
        (WHITE, letter_d(0.21, 0.225, 0.29, 0.315, 0.022)),
        (WHITE, letter_f(0.33, 0.225, 0.40, 0.315, 0.022)),
        ((160, 160, 160, 255), [rect(0.09, 0.42 + i * 0.05, 0.45, 0.44 + i * 0.05) for i in range(3)]),
    ]
    # The arrow from one to the other.
    layers += [
        ((46, 125, 50, 255), polyline([(0.20, 0.68), (0.20, 0.82), (0.36, 0.82)], 0.07)),
        ((46, 125, 50, 255), polygon([(0.35, 0.73), (0.48, 0.82), (0.35, 0.91)])),
    ]
    # The Word page at the lower right.
    layers += [
        (DARK_BLUE, round_rect(0.50, 0.36, 0.97, 0.97, 0.04)),
        (BLUE, round_rect(0.52, 0.38, 0.95, 0.95, 0.03)),
        (WHITE, letter_w(0.58, 0.50, 0.89, 0.78, 0.06)),
    ]
    return layers


def letter_p(x0, y0, x1, y1, width):
    h = y1 - y0
    return polyline([(x0, y1), (x0, y0), (x1, y0), (x1, y0 + 0.5 * h), (x0, y0 + 0.5 * h)], width)


def letter_d(x0, y0, x1, y1, width):
    return polyline([(x0, y0), (x0, y1), (x1 - 0.02, y1), (x1, y1 - 0.03), (x1, y0 + 0.03),
                     (x1 - 0.02, y0), (x0, y0)], width)


def letter_f(x0, y0, x1, y1, width):
    h = y1 - y0
    return polyline([(x0, y1), (x0, y0), (x1, y0)], width) + [
        segment((x0, y0 + 0.45 * h), (x1 - 0.015, y0 + 0.45 * h), width)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    buttons = {"open": open_picture, "options": options_picture, "pause": pause_picture,
               "close": close_picture, "stop": stop_picture}
    for name, drawing in buttons.items():
        write_png(os.path.join(out, name + ".png"), render(drawing(), 16))
        write_png(os.path.join(out, name + "@2x.png"), render(drawing(), 32))
    for size in (16, 24, 32, 48, 64, 128, 256):
        write_png(os.path.join(out, "docmint-%d.png" % size), render(program_icon(), size))
    write_png(os.path.join(out, "busy.png"), render(busy_cursor(), 32))
    write_png(os.path.join(out, "busy@2x.png"), render(busy_cursor(), 64))
    write_bmp(os.path.join(out, "pdf-word.bmp"), render(pdf_word_picture(), 88))
    write_bmp(os.path.join(out, "pdf-word@2x.bmp"), render(pdf_word_picture(), 176))


if __name__ == "__main__":
    main()
