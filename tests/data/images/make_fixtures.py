# Makes the image fixtures of the codec tests once (Pillow, and ImageMagick for the interlaced PNG) and dumps their pixels.
import os
import subprocess
from PIL import Image


def dump(name, img, bits=8):
    w, h = img.size
    with open(name + ".txt", "w") as out:
        out.write(f"{w} {h} {bits}\n")
        for y in range(h):
            if bits == 16:
                out.write(" ".join(f"{img.getpixel((x, y)):04X}" for x in range(w)) + "\n")
            else:
                out.write(" ".join("%02X%02X%02X%02X" % img.getpixel((x, y)) for x in range(w)) + "\n")


# RGBA with alpha from clear to opaque, over several colours.
rgba = Image.new("RGBA", (5, 3))
alphas = [0, 1, 128, 254, 255]
colours = [(255, 0, 0), (0, 200, 50), (17, 34, 250)]
for y, c in enumerate(colours):
    for x, a in enumerate(alphas):
        rgba.putpixel((x, y), c + (a,))
rgba.save("rgba_partial.png")
dump("rgba_partial", Image.open("rgba_partial.png").convert("RGBA"))

# Palette with one transparent entry.
pal = Image.new("P", (4, 2))
pal.putpalette([0, 0, 0, 255, 255, 255, 200, 10, 20, 5, 90, 160])
for i, v in enumerate([0, 1, 2, 3, 3, 2, 1, 0]):
    pal.putpixel((i % 4, i // 4), v)
pal.save("palette.png", transparency=2)
dump("palette", Image.open("palette.png").convert("RGBA"))

# 16-bit grey: the dump keeps the 16-bit samples.
grey = Image.new("I;16", (3, 2))
for i, v in enumerate([0, 1, 0x7FFF, 0x8080, 0xFF7F, 0xFFFF]):
    grey.putpixel((i % 3, i // 3), v)
grey.save("grey16.png")
dump("grey16", Image.open("grey16.png"), 16)

# Interlaced (Adam7) RGB from ImageMagick, dumped by ImageMagick.
source = Image.new("RGB", (9, 7))
for y in range(7):
    for x in range(9):
        source.putpixel((x, y), (x * 28, y * 36, (x * 7 + y * 13) % 256))
source.save("interlaced-source.ppm")
subprocess.run(["/usr/bin/convert", "interlaced-source.ppm", "-depth", "8", "-interlace", "PNG", "PNG24:interlaced.png"], check=True)
os.remove("interlaced-source.ppm")
text = subprocess.run(["/usr/bin/convert", "interlaced.png", "-depth", "8", "txt:-"], check=True, capture_output=True, text=True).stdout
pixels = {}
for line in text.splitlines()[1:]:
    where, rest = line.split(":", 1)
    x, y = map(int, where.split(","))
    pixels[(x, y)] = rest.split("#")[1][:6] + "FF"
with open("interlaced.txt", "w") as out:
    out.write("9 7 8\n")
    for y in range(7):
        out.write(" ".join(pixels[(x, y)] for x in range(9)) + "\n")

# JPEG, baseline and progressive, of a smooth picture; dumped as Pillow decodes them.
smooth = Image.new("RGB", (16, 12))
for y in range(12):
    for x in range(16):
        smooth.putpixel((x, y), (x * 16, y * 20, 128 + x * 4 - y * 4))
smooth.save("baseline.jpg", quality=90)
smooth.save("progressive.jpg", quality=90, progressive=True)
dump("baseline", Image.open("baseline.jpg").convert("RGBA"))
dump("progressive", Image.open("progressive.jpg").convert("RGBA"))
