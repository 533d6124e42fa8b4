# Reads a compiled-skin cache of an empty description and two bitmap blocks (raw and compressed)
# with nothing but struct and zlib; exits 0 when every field is what the writer promised.
import struct
import sys
import zlib

cache_path, language, work = sys.argv[1], sys.argv[2].encode(), sys.argv[3]


def fail(why):
    print(why)
    sys.exit(1)


data = open(cache_path, 'rb').read()
magic, version, length = struct.unpack_from('<iii', data, 0)
if data[0:4] != b'UIDC' or version != 0x100A:
    fail('header %r %x' % (data[0:4], version))
if data[12:12 + length] != language + b'\0':
    fail('language %r' % data[12:12 + length])
# An empty description: the four section tags are all 0 and nothing follows.
if data[12 + length:] != b'\0' * 16:
    fail('sections %r' % data[12 + length:])

pixels = open(work + '/pixels', 'rb').read()
for name, packed in (('raw.block', 0), ('packed.block', 1)):
    block = open(work + '/' + name, 'rb').read()
    width, height, depth, size = struct.unpack_from('<iiii', block, 0)
    if (width, height, depth) != (10, 2, 32) or block[16] != packed:
        fail('%s fields %r' % (name, (width, height, depth, block[16])))
    if len(block) != 17 + size or block[-4:] != b'\0\0\0\0':
        fail('%s length %d of %d' % (name, size, len(block)))
    body = block[17:-4]
    if (zlib.decompress(body) if packed else body) != pixels:
        fail('%s pixels' % name)
