#!/bin/sh
# Makes the BMP fixtures of the bitmap file tests once with ImageMagick (run in this folder) and
# dumps each picture's pixels as ImageMagick decodes them (NAME.txt, the format of make_fixtures.py).
set -e
python3 - <<'PY'
w, h = 6, 4
data = bytearray()
for y in range(h):
    for x in range(w):
        data += bytes([(x * 40 + 10) % 256, (y * 60 + 5) % 256, (x * 25 + y * 50) % 256])
open("bmp-source.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + data)
PY
convert bmp-source.ppm BMP2:bmp2_24.bmp
convert bmp-source.ppm -type Palette BMP2:bmp2_8.bmp
convert bmp-source.ppm BMP3:bmp3_24.bmp
convert bmp-source.ppm -type Palette -compress None BMP3:bmp3_8.bmp
convert bmp-source.ppm -colors 8 -type Palette BMP3:bmp3_4.bmp
convert bmp-source.ppm -monochrome BMP3:bmp3_1.bmp
convert bmp-source.ppm -define bmp:subtype=RGB555 BMP3:bmp3_16_bitfields.bmp
convert bmp-source.ppm -alpha set -channel A -fx '(i+j+1)/10' +channel -define bmp3:alpha=true BMP3:bmp3_32.bmp
convert bmp-source.ppm BMP:bmp_v5.bmp
convert bmp-source.ppm -type Palette -compress RLE BMP3:bmp3_rle.bmp
rm bmp-source.ppm
for f in bmp2_24 bmp2_8 bmp3_24 bmp3_8 bmp3_4 bmp3_1 bmp3_32; do
  convert "$f.bmp" -depth 8 txt:- | python3 -c '
import sys
lines = sys.stdin.read().splitlines()
pixels = {}
for line in lines[1:]:
    where, rest = line.split(":", 1)
    x, y = map(int, where.split(","))
    hexa = rest.split("#")[1].split()[0]
    pixels[(x, y)] = hexa + ("FF" if len(hexa) == 6 else "")
w = max(x for x, _ in pixels) + 1
h = max(y for _, y in pixels) + 1
print(w, h, 8)
for y in range(h):
    print(" ".join(pixels[(x, y)] for x in range(w)))
' > "$f.txt"
done
