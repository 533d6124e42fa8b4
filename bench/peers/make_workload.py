#!/usr/bin/env python3
"""Build the common sampler benchmark workload (stdlib only + sox).

Written from scratch for this project; uses only the public SF2 2.01,
RIFF/WAVE and Standard MIDI File layouts.  Nothing here comes from a peer.

Outputs (into the directory given as argv[1], default ./workload):
  saw.wav          mono 16-bit 44.1 kHz, 2.0 s, 262.5 Hz sawtooth (period
                   exactly 168 samples), 'smpl' chunk with one forward loop
                   22008..38807 (inclusive, 100 periods)
  saw.sf2          same sample/loop/keyrange as an SF2 (filter at SF2 default:
                   initialFilterFc=13500 ct, FluidSynth clamps it to 0.45*fs)
  saw_lpf.sf2      same + initialFilterFc=9521 ct (2000 Hz) initialFilterQ=60 cB (6 dB)
"""
import math
import os
import struct
import subprocess
import sys
import wave

RATE = 44100
PERIOD = 168                     # samples; 44100/168 = 262.5 Hz
FREQ = RATE / PERIOD
LOOP_START = 131 * PERIOD        # 22008
LOOP_LEN = 100 * PERIOD          # 16800
LOOP_END_INCL = LOOP_START + LOOP_LEN - 1   # 38807 (SFZ / smpl convention)
LOOP_END_EXCL = LOOP_START + LOOP_LEN       # 38808 (SF2 convention)
ROOT = 60
RELEASE_S = 0.05
VOLUME_DB = -24.0

out = sys.argv[1] if len(sys.argv) > 1 else "workload"
os.makedirs(out, exist_ok=True)


def p(name):
    return os.path.join(out, name)


# ---------------------------------------------------------------- sample
raw = p("saw_raw.wav")
# -r/-c before -n set the *input* rate; after -n sox would synthesise at
# 48 kHz and resample, which breaks the exact 168-sample period.
subprocess.run(["sox", "-D", "-r", str(RATE), "-c", "1", "-n", "-b", "16", raw,
                "synth", "2.0", "sawtooth", repr(FREQ),
                "gain", "-6", "lowpass", "8000", "fade", "t", "0.005"],
               check=True)
with wave.open(raw, "rb") as w:
    assert w.getnchannels() == 1 and w.getsampwidth() == 2 and w.getframerate() == RATE
    frames = w.readframes(w.getnframes())
    nframes = w.getnframes()
os.remove(raw)


def chunk(cid, data):
    b = cid + struct.pack("<I", len(data)) + data
    if len(data) & 1:
        b += b"\0"
    return b


fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
smpl = struct.pack("<9I", 0, 0, round(1e9 / RATE), ROOT, 0, 0, 0, 1, 0)
smpl += struct.pack("<6I", 0, 0, LOOP_START, LOOP_END_INCL, 0, 0)
body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", frames) + chunk(b"smpl", smpl)
with open(p("saw.wav"), "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", len(body)) + body)

# ---------------------------------------------------------------- SF2
def name20(s):
    return s.encode("ascii")[:19].ljust(20, b"\0")


def lst(ltype, *chunks):
    return chunk(b"LIST", ltype + b"".join(chunks))


def gen(oper, amount):
    return struct.pack("<Hh", oper, amount)


def gen_range(oper, lo, hi):
    return struct.pack("<HBB", oper, lo, hi)


def write_sf2(path, with_lpf):
    # sdta: sample followed by 46 zero sample points (SF2 2.01 §7.10)
    smpl_data = frames + b"\0\0" * 46
    info = lst(b"INFO",
               chunk(b"ifil", struct.pack("<HH", 2, 1)),
               chunk(b"isng", b"EMU8000\0"),
               chunk(b"INAM", b"bench saw\0"))
    sdta = lst(b"sdta", chunk(b"smpl", smpl_data))

    # instrument zone generators: keyRange first, sampleID last (§8.1.2)
    igens = [gen_range(43, 0, 127)]
    if with_lpf:
        fc_cents = round(1200 * math.log2(2000.0 / 8.176))   # 9521
        igens += [gen(8, fc_cents), gen(9, 60)]
    release_tc = round(1200 * math.log2(RELEASE_S))           # -5186
    igens += [gen(38, release_tc),
              gen(48, int(round(-VOLUME_DB * 10))),          # initialAttenuation, cB
              gen(54, 1),                                    # sampleModes: loop continuously
              gen(58, ROOT),                                 # overridingRootKey
              gen(53, 0)]                                    # sampleID
    igen = b"".join(igens) + struct.pack("<HH", 0, 0)
    ibag = struct.pack("<HH", 0, 0) + struct.pack("<HH", len(igens), 0)
    imod = b"\0" * 10
    inst = name20("saw") + struct.pack("<H", 0) + name20("EOI") + struct.pack("<H", 1)

    pgen = gen(41, 0) + struct.pack("<HH", 0, 0)               # instrument 0
    pbag = struct.pack("<HH", 0, 0) + struct.pack("<HH", 1, 0)
    pmod = b"\0" * 10
    phdr = (name20("Saw") + struct.pack("<HHHIII", 0, 0, 0, 0, 0, 0) +
            name20("EOP") + struct.pack("<HHHIII", 0, 0, 1, 0, 0, 0))
    shdr = (name20("saw") + struct.pack("<IIIIIBbHH", 0, nframes, LOOP_START, LOOP_END_EXCL,
                                        RATE, ROOT, 0, 0, 1) +
            name20("EOS") + struct.pack("<IIIIIBbHH", 0, 0, 0, 0, 0, 0, 0, 0, 0))
    pdta = lst(b"pdta",
               chunk(b"phdr", phdr), chunk(b"pbag", pbag), chunk(b"pmod", pmod),
               chunk(b"pgen", pgen), chunk(b"inst", inst), chunk(b"ibag", ibag),
               chunk(b"imod", imod), chunk(b"igen", igen), chunk(b"shdr", shdr))
    body = b"sfbk" + info + sdta + pdta
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


write_sf2(p("saw.sf2"), False)
write_sf2(p("saw_lpf.sf2"), True)

print("workload written to", out)
