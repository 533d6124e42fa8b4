#!/usr/bin/env python3
"""Writes the bitmaps of the elements fixture skin (Python's standard library only): the page's
background, a 16-frame knob film strip and a four-frame switch strip."""
import math
import struct
import zlib


def png(path, width, height, pixel):
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBB", *pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def back(x, y):
    """A dark vertical gradient with a lighter band behind the knobs and switches."""
    g = int(40 + y * 30 / 180)
    if 32 <= y <= 80:
        g += 14
    return (g - 6, g, g + 10)


FRAMES = 16


def knob(x, y):
    """A ring with an indicator turning from -135 to +135 degrees over the frames."""
    frame, yy = y // 32, y % 32
    dx, dy = x - 15.5, yy - 15.5
    r = math.hypot(dx, dy)
    if r > 14.5:
        return (46, 52, 62)
    angle = math.radians(-135 + 270 * frame / (FRAMES - 1))
    ix, iy = math.sin(angle), -math.cos(angle)
    along, across = dx * ix + dy * iy, abs(dx * iy - dy * ix)
    if 4 <= along <= 13 and across <= 1.5:
        return (240, 170, 60)
    return (120, 128, 140) if r > 12.5 else (70, 76, 88)


def switch(x, y):
    """A lamp: off, off pressed, on, on pressed."""
    frame, yy = y // 20, y % 20
    on, pressed = frame >= 2, frame % 2 == 1
    if x in (0, 39) or yy in (0, 19):
        return (20, 22, 26)
    if 6 <= x <= 33 and 5 <= yy <= 14:
        if on:
            return (40, 150, 70) if pressed else (60, 200, 90)
        return (30, 44, 36) if pressed else (40, 60, 48)
    return (70, 74, 82) if pressed else (90, 96, 106)


png("back.png", 320, 180, back)
png("knob.png", 32, 32 * FRAMES, knob)
png("switch.png", 40, 80, switch)
