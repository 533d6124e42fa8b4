# Reads two compiled-skin caches (of an empty description and of a parsed skin) and two bitmap
# blocks (raw and compressed) with nothing but struct and zlib; exits 0 when every field is what
# the writer promised.
import struct
import sys
import zlib

language, work = sys.argv[1].encode(), sys.argv[2]


def fail(why):
    print(why)
    sys.exit(1)


def sections_at(data):
    """Checks the magic, the version and the language; answers where the sections start."""
    magic, version, length = struct.unpack_from('<iii', data, 0)
    if data[0:4] != b'UIDC' or version != 0x100A:
        fail('header %r %x' % (data[0:4], version))
    if data[12:12 + length] != language + b'\0':
        fail('language %r' % data[12:12 + length])
    return 12 + length


empty = open(work + '/empty.compiled', 'rb').read()
# An empty description: the four section tags are all 0 and nothing follows.
if empty[sections_at(empty):] != b'\0' * 16:
    fail('sections %r' % empty[sections_at(empty):])

# The parsed skin: a header node, two resources, a scheme node and one template, in that order;
# each counted section's count is followed by its first node record.
skin = open(work + '/skin.compiled', 'rb').read()
at = sections_at(skin)
if skin[at:at + 8] != b'SHDRNODE':
    fail('header section %r' % skin[at:at + 8])
for tag, count in ((b'RSRC', 2), (b'SCHM', None), (b'TMPL', 1)):
    found = skin.find(tag, at)
    if found < 0:
        fail('no %r after %d' % (tag, at))
    if count is None:
        if skin[found + 4:found + 8] != b'NODE':
            fail('%r without its node' % tag)
    else:
        (listed,) = struct.unpack_from('<i', skin, found + 4)
        if listed != count or skin[found + 8:found + 12] != b'NODE':
            fail('%r lists %d' % (tag, listed))
    at = found
# header, info and include; two bitmaps; the scheme and its colour; the template and its button
if skin.count(b'NODE') != 9:
    fail('%d node records' % skin.count(b'NODE'))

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
