#!/usr/bin/env python3
"""Makes the Windows icon (brevanto.ico) from the program's SVG icon.

Draws the SVG's shapes (rounded rectangles and circles, with fill, stroke,
stroke-width and fill-opacity, as packaging/brevanto.svg uses them) at every size
Windows asks for, 4 x 4 samples a pixel, and stores each as a PNG in one .ico.
Run it again when the SVG changes:
    packaging/windows/make-icon.py packaging/brevanto.svg packaging/windows/brevanto.ico
"""
import math
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)
SAMPLES = 4
NS = "{http://www.w3.org/2000/svg}"


def colour(text):
    if text in (None, "none"):
        return None
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def shapes(svg):
    """The drawn shapes in order: (distance function, fill, fill alpha, stroke, width)."""
    root = ET.parse(svg).getroot()
    size = float(root.get("viewBox").split()[2])
    found = []

    def walk(node, inherited):
        style = dict(inherited)
        for key in ("fill", "stroke", "stroke-width", "fill-opacity"):
            if node.get(key) is not None:
                style[key] = node.get(key)
        tag = node.tag.replace(NS, "")
        if tag == "rect":
            x, y = float(node.get("x", 0)), float(node.get("y", 0))
            w, h = float(node.get("width")), float(node.get("height"))
            r = float(node.get("rx", 0))
            cx, cy, hx, hy = x + w / 2, y + h / 2, w / 2 - r, h / 2 - r

            def dist(px, py, cx=cx, cy=cy, hx=hx, hy=hy, r=r):
                qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
                outside = math.hypot(max(qx, 0), max(qy, 0))
                return outside + min(max(qx, qy), 0) - r
        elif tag == "circle":
            cx, cy, r = (float(node.get(k)) for k in ("cx", "cy", "r"))

            def dist(px, py, cx=cx, cy=cy, r=r):
                return math.hypot(px - cx, py - cy) - r
        elif tag in ("svg", "g"):
            for child in node:
                walk(child, style)
            return
        else:
            raise SystemExit("make-icon: cannot draw <%s>" % tag)
        found.append((dist, colour(style.get("fill", "#000000")),
                      float(style.get("fill-opacity", 1)), colour(style.get("stroke")),
                      float(style.get("stroke-width", 1))))

    walk(root, {})
    return size, found


def draw(size, pixels, found):
    scale = size / pixels
    rows = []
    for py in range(pixels):
        row = bytearray()
        for px in range(pixels):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * scale
                    y = (py + (sy + 0.5) / SAMPLES) * scale
                    r = g = b = a = 0.0
                    for dist, fill, fill_alpha, stroke, width in found:
                        d = dist(x, y)
                        for paint, alpha, inside in ((fill, fill_alpha, d <= 0),
                                                     (stroke, 1.0, abs(d) <= width / 2)):
                            if paint and inside:
                                r = paint[0] * alpha + r * (1 - alpha)
                                g = paint[1] * alpha + g * (1 - alpha)
                                b = paint[2] * alpha + b * (1 - alpha)
                                a = alpha + a * (1 - alpha)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes(round(min(1.0, c / n / alpha) * 255) for c in acc[:3])
            else:
                row += b"\0\0\0"
            row.append(round(alpha * 255))
        rows.append(bytes(row))
    return rows


def png(pixels, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", pixels, pixels, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: make-icon.py ICON.svg OUT.ico")
    size, found = shapes(sys.argv[1])
    images = [(pixels, png(pixels, draw(size, pixels, found))) for pixels in SIZES]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for pixels, data in images:
        entries += struct.pack("<BBBBHHII", pixels % 256, pixels % 256, 0, 0, 1, 32,
                               len(data), offset)
        offset += len(data)
    with open(sys.argv[2], "wb") as out:
        out.write(header + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
