#!/usr/bin/env python3
"""Writes the cursor and icon file fixtures of this folder (standard library only)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def info_header(width, height, bits):
    return struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, 0, 0, 0, 0, 0)


def mono_image(size, ink):
    """Black where ink(x, y), transparent elsewhere; rows bottom-up."""
    stride = (size + 31) // 32 * 4
    xor_rows = bytes(stride * size)
    and_rows = bytearray(stride * size)
    for y in range(size):
        for x in range(size):
            if not ink(x, y):
                and_rows[(size - 1 - y) * stride + x // 8] |= 0x80 >> (x % 8)
    return info_header(size, size, 1) + struct.pack("<II", 0, 0xFFFFFF) + xor_rows + bytes(and_rows)


def alpha_image(size, pixel):
    rows = b"".join(struct.pack("<I", pixel(x, y)) for y in reversed(range(size)) for x in range(size))
    stride = (size + 31) // 32 * 4
    mask = bytearray(stride * size)
    for y in range(size):
        for x in range(size):
            if pixel(x, y) >> 24 == 0:
                mask[(size - 1 - y) * stride + x // 8] |= 0x80 >> (x % 8)
    return info_header(size, size, 32) + rows + bytes(mask)


def directory_file(kind, entries):
    """entries: (width, height, field1, field2, image); fields are the hot spot or planes and bits."""
    out = struct.pack("<HHH", 0, kind, len(entries))
    offset = 6 + 16 * len(entries)
    for w, h, a, b, image in entries:
        out += struct.pack("<BBBBHHII", w, h, 0, 0, a, b, len(image), offset)
        offset += len(image)
    return out + b"".join(e[4] for e in entries)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


diagonal = lambda x, y: x == y or x + 1 == y
write("two-sizes.cur", directory_file(2, [(16, 16, 1, 1, mono_image(16, diagonal)),
                                          (32, 32, 5, 7, mono_image(32, diagonal))]))
write("small-only.cur", directory_file(2, [(16, 16, 1, 1, mono_image(16, diagonal))]))
disc = lambda x, y: 0xFF2060C0 if (x - 7.5) ** 2 + (y - 7.5) ** 2 <= 49 else 0
write("two-icons.ico", directory_file(1, [(16, 16, 1, 32, alpha_image(16, disc)),
                                          (16, 16, 1, 1, mono_image(16, diagonal))]))


def png_chunk(kind, data):
    import zlib
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def palette_png(width, height, palette, index):
    """An 8-bit palette PNG: index(x, y) picks the palette entry of each pixel."""
    import zlib
    raw = b"".join(b"\0" + bytes(index(x, y) for x in range(width)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)) +
            png_chunk(b"PLTE", b"".join(bytes(c) for c in palette)) + png_chunk(b"IDAT", zlib.compress(raw)) +
            png_chunk(b"IEND", b""))


with open(os.path.join(HERE, "..", "images", "palette8.png"), "wb") as f:
    f.write(palette_png(4, 2, [(255, 0, 0), (0, 160, 0), (0, 0, 255), (255, 255, 255)], lambda x, y: (x + y) % 4))

with open(os.path.join(HERE, "..", "images", "palette8.png"), "rb") as f:
    write("png-entry.ico", directory_file(1, [(4, 2, 1, 32, f.read())]))
