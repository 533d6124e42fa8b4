# Writes zone and program records of the older versions, field by field from the record
# tables, big-endian as chunks and program files hold them. Usage: record_fixtures.py <folder>
import struct
import sys


class Out:
    def __init__(self):
        self.data = bytearray()

    def put(self, fmt, *values):
        self.data += struct.pack(">" + fmt, *values)
        return self

    def i32(self, *v): return self.put("%di" % len(v), *v)
    def i16(self, *v): return self.put("%dh" % len(v), *v)
    def f32(self, *v): return self.put("%df" % len(v), *v)
    def f64(self, *v): return self.put("%dd" % len(v), *v)
    def byte(self, *v): return self.put("%dB" % len(v), *v)
    def text(self, s): self.data += s + b"\0"; return self
    def raw(self, b): self.data += b; return self

    def size_at(self, at):
        struct.pack_into(">i", self.data, at, len(self.data) - at - 4)


def tag(s):
    return struct.unpack(">i", s)[0]


def legacy_envelope(out):
    # version 1: count, capacity, 8 points of duration and level, sustain, three reserved.
    out.i32(1, 3, 32, 8)
    for k in range(8):
        out.f64(0.1 * k, 1.0 if k < 2 else 0.0)
    out.i32(1, 0, 0, 0)


def envelope(out):
    # version 2: capacity, count, points of duration, level and curve, sustain, flags, loop.
    out.i32(2, 32, 3)
    for k in range(3):
        out.f64(0.2 * k, 1.0, 0.0)
    out.i32(1, 0).i16(1, 0).i32(0)


def step_envelope(out):
    out.i32(1, 0, 4).f64(1.0).i32(16)
    out.f64(*([0.5] * 16))
    out.i32(-1)


def loop(out, start, end, mode):
    out.f64(start, end, 0.0, 0.0).i32(0, 0, 10, mode)


def legacy_zone(version, name=b"Legacy", path=b"C:/legacy.wav", voice_group=0, output=0, limit_name=False):
    out = Out()
    out.i32(tag(b"VaSm"), 0, version, 7)
    if version == 4105:
        out.raw(path.ljust(1024, b"\0"))
        # A 64-byte name without its terminator: the reader keeps it bounded.
        out.raw((b"N" * 64) if limit_name else name.ljust(64, b"\0"))
    else:
        out.text(path).text(name)
    for k in range(4):
        loop(out, 100.0, 5000.0 if k == 0 else 0.0, 1 if k == 0 else 0)
    legacy_envelope(out)
    legacy_envelope(out)
    for row in range(6):
        out.i32(4 if row == 0 else 0, 22 if row == 0 else 0, 0)
    out.f64(0.8, 0.25)                  # volume, pan
    out.f32(0.0).i32(0).f64(0.0)        # dropped
    out.f32(0.5, 0.5, 0.75, 0.1)        # tuneFine, velocityAmount, cutoff, resonance
    out.f32(0.9)                        # dcfAmount as stored
    out.f32(1.0, 0.0, 0.0)              # dcaAmount, spread, fatness
    out.f64(0.0, 0.0)                   # sampleStart, sampleEnd (0: the largest loop end)
    out.i32(voice_group).f32(0.0)
    out.i32(1)                          # sampleChannels
    out.i32(output)
    out.i32(8000)                       # revision below 8226: shapers converted
    out.i32(36, 60, 0, 127)
    out.i32(5, 0)                       # octave, filterType
    out.i32(1)                          # selected
    out.i32(48)                         # rootKey
    out.f32(0.3, 0.4).i32(1, 2)
    out.f32(0.5, 2.0, -1.0, 0.25)       # modValue rows 1-4 (clamped)
    out.f32(0.5, 0.5, 0.0, 0.0)
    out.i32(0)
    out.f32(0.0).i32(3)                 # filterDb, tuneCoarse
    out.i32(7, 10, 74, 71)
    out.i32(0, 0, 0, 0, 0)
    out.i32(0)                          # startRange
    out.i32(10, 20, 5, 5)               # key crossfade on, velocity crossfade off (equal)
    for row in range(12):
        out.f32(0.3, 0.3)               # equal pairs become 0..1
    out.f32(*([0.5] * 8))
    for row in range(6):
        out.i32(0, 0, 0)
    out.f32(0.2)                        # dcfVelocity
    for k in range(8):
        out.f32(0.0, 0.0)               # offsets 0, ranges 0
    out.i32(*([1] * 8))
    out.f64(*([0.5] * 8))
    out.f64(*([-3.0] * 8))              # curves clamped to -1
    if version >= 4107:
        for k in range(3):
            out.f32(0.0, 1.0).i32(k + 1)
        out.i32(1, 0, 0).i32(0, 0)
    if version >= 4109:
        out.f32(0.0, 0.1, 0.2)
    if version >= 4110:
        out.i16(1).i16(2, 1).i32(1).put("BhBhBhBh", 0, 0, 10, 100, 20, 200, 127, 32000).f32(0.0, 0.0)
    if version == 4105:
        assert len(out.data) <= 4096, len(out.data)
        out.raw(b"\xAB" * (4096 - len(out.data)))
    else:
        out.size_at(4)
    return out.data


def current_zone(version, start_range=0, rows_used=2, voice_group=0, keys=(36, 60)):
    out = Out()
    out.i32(tag(b"VaSm"), 0, version, 1)
    out.text(b"C:/current.wav").text(b"Current")
    out.f64(0.7, 0.5).f32(0.0, 1.0).i32(2).f32(0.0).i32(-1)
    out.i32(50, 5, 0).f32(0.5).i32(0, 0)
    envelope(out)
    out.f32(0.5).i32(0, 0).f32(0.0)
    envelope(out)
    out.f32(1.0).i32(0, 0).f32(0.5)
    step_envelope(out)
    out.i16(12)
    for row in range(12):
        out.i32(*((4, 22, 1) if row < rows_used else (0, 0, 0)))
    out.i16(12)
    for row in range(12):
        out.f32(0.5, 0.0, 1.0)
    for k in range(4):
        out.i32(7 + k)
        if version > 4111:
            out.f32(0.5, 1.0).i32(0)
    for k in range(8):
        out.f32(0.5, 1.0).i32(0)
    out.f32(1.0, 0.0, 0.0).i32(0, 1).f32(0.0)
    out.i16(4)
    for k in range(4):
        loop(out, 0.0, 0.0, 0)
    out.f64(0.0, 8000.0).i32(start_range).i32(voice_group).f32(0.0, 0.0).i32(0)
    out.i32(keys[0], keys[1], 0, 127)
    out.f32(0.2).i32(0).f32(0.5, 0.0)
    out.f32(0.2).i32(0).f32(0.5, 0.0)
    out.i32(0, 0, 0, 0)
    for k in range(3):
        out.f32(0.0, 1.0).i32(k + 1)
    out.i32(1, 0, 0, 0).i32(0, 0, 0)
    out.i32(0).f32(1.0, 0.0)
    out.i16(0)
    out.i32(0, 1)
    if version <= 4112:
        out.i32(0, 0)
    else:
        out.byte(0, 0).i16(0).i32(3).f32(0.5, 1.0).i32(0).i16(4).f32(0.1, 0.2, 0.3, 0.4)
        if version >= 4114:
            out.byte(0)
        if version >= 4117:
            out.i32(1)
    out.size_at(4)
    return out.data


def program(version, name=b"Old", zones=(), children=(), limit=16, key_cycle=False, top=True):
    out = Out()
    out.i32(tag(b"VaPa"), 0, version, 0, len(zones), len(children), 5, 0, 1)
    if version >= 4108:
        out.i16(8, 16)
    else:
        out.i32(0)
    out.put("HH", 3, 4).i32(0)
    for b in range(8):
        out.f64(0.1 * b, 0.2, 0.3, 0.4)
    out.i32(*([limit] * 16))
    out.raw(name.ljust(64, b"\0"))
    out.i32(0)
    out.raw(b"\0" * (2048 - len(out.data)))
    for z in zones:
        out.raw(z)
    for c in children:
        out.raw(c)
    # Only a top program (or a node of no tree) carries the key-cycle marker.
    if 4110 <= version <= 4112 and top:
        if key_cycle:
            out.i16(1).i32(1).i16(1).put("16b", *([1, 60, 0, 3] * 4))
        else:
            out.i16(0)
    if version >= 4113:
        out.i16(0).i32(*([2] * 16)).i16(0)
        out.i32(tag(b"VsFx"), 0).i32(tag(b"VsFx"), 0)
    if version >= 4115:
        out.i32(tag(b"VsQC"), 8, 1, 0)
    if version >= 4119:
        out.f32(0.5)
    out.size_at(4)
    return out.data


def main(folder):
    files = {
        "zone4105.bin": legacy_zone(4105, limit_name=True),
        "zone4108.bin": legacy_zone(4108, output=20),
        "zone4110.bin": legacy_zone(4110),
        "zone4112.bin": current_zone(4112, start_range=-300),
        "zone4111.bin": current_zone(4111),
        "zone4116.bin": current_zone(4116),
        "zone4119.bin": current_zone(4119, voice_group=2000000),
        "program4112.bin": program(4112, zones=[current_zone(4112)], key_cycle=True, limit=500,
                                   children=[program(4112, name=b"Child %d" % i, top=False) for i in range(130)]),
        "program4114.bin": program(4114, zones=[current_zone(4114), legacy_zone(4110)]),
        "program4107.bin": program(4107, zones=[legacy_zone(4105)]),
    }
    for name, data in files.items():
        with open(folder + "/" + name, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
