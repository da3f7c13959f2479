#!/usr/bin/python3
"""Draws the door pictures and the built-in chime that ship with Velmora.

Writes into gui/door/resources/:
  normal.bmp  40 x 40, 24-bit: the closed door (no upload running)
  open.bmp    40 x 40, 24-bit: the open door (connected to the server)
  door48.bmp  48 x 48, 24-bit: the about box's picture
  chime.wav   the sound played when an account folder has no ding.wav

and the desktop icons into dist/linux/icons/:
  velmora-48.png, velmora-256.png  the closed door on a transparent ground
  velmora.svg                      the same door as vector shapes

Shapes are given in a 0..1 square and filled with 4 x 4 supersampling, so every size gets smooth
edges. Standard library only; run it again after changing a shape and commit the results.
"""
import math
import os
import struct
import wave
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "app", "gui", "resources")
ICONS = os.path.join(ROOT, "dist", "linux", "icons")

BACK = (0xF0, 0xF0, 0xF0)  # close to the usual button face, so the door sits in its window
WALL_SHADOW = (0xC8, 0xC8, 0xC8)
FRAME = (0x5A, 0x3A, 0x22)
FRAME_LIGHT = (0x8A, 0x5E, 0x3A)
DOOR = (0xA8, 0x6A, 0x3A)
DOOR_DARK = (0x86, 0x52, 0x2C)
PANEL = (0x96, 0x5C, 0x30)
PANEL_LIGHT = (0xC0, 0x84, 0x52)
KNOB = (0xF2, 0xC2, 0x3A)
KNOB_DARK = (0xB0, 0x84, 0x18)
LIGHT = (0xFF, 0xF4, 0xC8)
LIGHT_FLOOR = (0xFF, 0xE2, 0x8A)
STEP = (0x9A, 0x9A, 0x9A)


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def inside(poly, x, y):
    hit = False
    n = len(poly)
    for i in range(n):
        (ax, ay), (bx, by) = poly[i], poly[(i + 1) % n]
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


def circle(cx, cy, r):
    return [(cx + r * math.cos(a * math.pi / 16), cy + r * math.sin(a * math.pi / 16)) for a in range(32)]


# Door frame: outer edge and the opening it surrounds.
FX0, FY0, FX1, FY1 = 0.22, 0.07, 0.78, 0.94
OX0, OY0, OX1, OY1 = 0.27, 0.12, 0.73, 0.94


def common():
    return [
        (BACK, rect(0, 0, 1, 1)),
        (STEP, rect(0.14, 0.94, 0.86, 1.0)),
        (WALL_SHADOW, rect(FX0 + 0.03, FY0 + 0.03, FX1 + 0.03, FY1)),
        (FRAME, rect(FX0, FY0, FX1, FY1)),
        (FRAME_LIGHT, rect(FX0 + 0.015, FY0 + 0.015, FX1 - 0.015, FY0 + 0.035)),
    ]


def closed_door():
    shapes = common()
    shapes += [
        (DOOR_DARK, rect(OX0, OY0, OX1, OY1)),
        (DOOR, rect(OX0 + 0.015, OY0 + 0.015, OX1 - 0.015, OY1)),
        # two raised panels
        (PANEL_LIGHT, rect(0.33, 0.18, 0.67, 0.47)),
        (PANEL, rect(0.345, 0.195, 0.67, 0.47)),
        (PANEL_LIGHT, rect(0.33, 0.55, 0.67, 0.88)),
        (PANEL, rect(0.345, 0.565, 0.67, 0.88)),
        (KNOB_DARK, circle(0.645, 0.52, 0.045)),
        (KNOB, circle(0.638, 0.512, 0.03)),
    ]
    return shapes


def open_door():
    shapes = common()
    shapes += [
        # light from inside, brighter on the floor
        (LIGHT, rect(OX0, OY0, OX1, OY1)),
        (LIGHT_FLOOR, [(OX0, 0.82), (OX1, 0.82), (OX1, OY1), (OX0, OY1)]),
        # the door leaf swung towards the viewer on its left hinge, seen in perspective
        (DOOR_DARK, [(OX0, OY0), (0.06, 0.02), (0.06, 0.99), (OX0, OY1)]),
        (DOOR, [(OX0 - 0.01, OY0 + 0.02), (0.085, 0.045), (0.085, 0.965), (OX0 - 0.01, OY1 - 0.005)]),
        (PANEL, [(0.235, 0.19), (0.12, 0.13), (0.12, 0.46), (0.235, 0.47)]),
        (PANEL, [(0.235, 0.55), (0.12, 0.55), (0.12, 0.90), (0.235, 0.87)]),
        (KNOB_DARK, circle(0.105, 0.52, 0.04)),
        (KNOB, circle(0.10, 0.512, 0.026)),
    ]
    return shapes


def coverage(shapes, size, ss):
    """Per pixel, the colour of the topmost shape at each of its ss x ss samples (None: no shape)."""
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            samples = []
            for sy in range(ss):
                for sx in range(ss):
                    x = (px + (sx + 0.5) / ss) / size
                    y = (py + (sy + 0.5) / ss) / size
                    colour = None
                    for c, poly in shapes:
                        if inside(poly, x, y):
                            colour = c
                    samples.append(colour)
            row.append(samples)
        pixels.append(row)
    return pixels


def average(colours):
    return tuple(round(sum(c[i] for c in colours) / len(colours)) for i in range(3))


def render(shapes, size, ss=4):
    return [[average([c or BACK for c in samples]) for samples in row] for row in coverage(shapes, size, ss)]


def write_bmp(path, pixels):
    h, w = len(pixels), len(pixels[0])
    stride = (w * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):  # bottom-up rows
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        body += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def icon_shapes():
    # The closed door without the wall behind it: an icon stands on the desktop's own ground.
    return [(c, poly) for c, poly in closed_door() if poly != rect(0, 0, 1, 1)]


def render_rgba(shapes, size, ss=4):
    """Like render, but what no shape covers is transparent (straight alpha)."""
    pixels = []
    for row in coverage(shapes, size, ss):
        out = []
        for samples in row:
            covered = [c for c in samples if c is not None]
            if covered:
                out.append(average(covered) + (round(255 * len(covered) / len(samples)),))
            else:
                out.append((0, 0, 0, 0))
        pixels.append(out)
    return pixels


def write_png(path, pixels):
    h, w = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for px in row:
            raw += bytes(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_svg(path, shapes, size=256):
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">',
        "  <title>Velmora</title>",
    ]
    for (r, g, b), poly in shapes:
        points = " ".join(f"{x * size:.2f},{y * size:.2f}" for x, y in poly)
        lines.append(f'  <polygon fill="#{r:02x}{g:02x}{b:02x}" points="{points}"/>')
    lines.append("</svg>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def write_chime(path, rate=44100):
    # Two bell-like notes (E6, then B5) with a soft attack and an exponential decay, followed by
    # silence: some players cut the last fraction of a second of a clip.
    notes = [(1318.5, 0.0), (987.8, 0.16)]
    length = 0.9
    frames = bytearray()
    for i in range(int(rate * (length + 0.3))):
        t = i / rate
        v = 0.0
        for freq, start in notes:
            u = t - start
            if 0 <= u <= length - start:
                env = min(1.0, u / 0.004) * math.exp(-u * 5.5)
                v += env * (math.sin(2 * math.pi * freq * u) + 0.25 * math.sin(4 * math.pi * freq * u))
        frames += struct.pack("<h", int(max(-1.0, min(1.0, v * 0.35)) * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_bmp(os.path.join(OUT, "normal.bmp"), render(closed_door(), 40))
    write_bmp(os.path.join(OUT, "open.bmp"), render(open_door(), 40))
    write_bmp(os.path.join(OUT, "door48.bmp"), render(closed_door(), 48))
    write_chime(os.path.join(OUT, "chime.wav"))
    os.makedirs(ICONS, exist_ok=True)
    write_png(os.path.join(ICONS, "velmora-48.png"), render_rgba(icon_shapes(), 48))
    write_png(os.path.join(ICONS, "velmora-256.png"), render_rgba(icon_shapes(), 256, ss=3))
    write_svg(os.path.join(ICONS, "velmora.svg"), icon_shapes())
