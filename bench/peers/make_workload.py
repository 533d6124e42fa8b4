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
  saw_stereo.wav   the saw as a stereo sample, the right channel a quarter period
                   (42 samples) late, same loop
  saw_lpf_mod.sf2  saw_lpf.sf2 with a modulation envelope on the cutoff (attack
                   0.01 s, decay 1 s, sustain 30 %, +2400 ct) and a 5 Hz, 10 ct vibrato
  saw_mod.fxp      only with --program-maker MakeDefaultBank: the instrument's own
                   program of the same kind, one zone over all keys on saw_stereo.wav
                   with the 24 dB ladder at 2000 Hz and resonance 0.3, an envelope row
                   on the cutoff and an LFO row on the pitch, release 0.05 s
  saw.fxp          only with --program-maker: the plain saw.wav as the instrument's
                   default zone over all keys, as a WAV loads it, but with room for
                   128 voices (a WAV's 16-voice group would steal every note past 16)

usage: make_workload.py [DIR] [--program-maker PATH]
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

args = sys.argv[1:]
maker = None
if "--program-maker" in args:
    i = args.index("--program-maker")
    maker = args[i + 1]
    del args[i:i + 2]
out = args[0] if args else "workload"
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


smpl = struct.pack("<9I", 0, 0, round(1e9 / RATE), ROOT, 0, 0, 0, 1, 0)
smpl += struct.pack("<6I", 0, 0, LOOP_START, LOOP_END_INCL, 0, 0)


def write_wav(path, channels, data):
    fmt = struct.pack("<HHIIHH", 1, channels, RATE, RATE * 2 * channels, 2 * channels, 16)
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", data) + chunk(b"smpl", smpl)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


write_wav(p("saw.wav"), 1, frames)
# The right channel a quarter period late: the two differ, so a voice cannot fold them into one.
QUARTER = PERIOD // 4
left = struct.unpack("<%dh" % nframes, frames)
right = (0,) * QUARTER + left[:nframes - QUARTER]
write_wav(p("saw_stereo.wav"), 2, struct.pack("<%dh" % (2 * nframes), *[x for pair in zip(left, right) for x in pair]))

# ---------------------------------------------------------------- SF2
def name20(s):
    return s.encode("ascii")[:19].ljust(20, b"\0")


def lst(ltype, *chunks):
    return chunk(b"LIST", ltype + b"".join(chunks))


def gen(oper, amount):
    return struct.pack("<Hh", oper, amount)


def gen_range(oper, lo, hi):
    return struct.pack("<HBB", oper, lo, hi)


def timecents(seconds):
    return round(1200 * math.log2(seconds))


# The modulation of the program: an envelope sweeping the cutoff two octaves up and back to 30 %
# of that, and a vibrato.
ENV_ATTACK_S, ENV_DECAY_S, ENV_SUSTAIN, ENV_CENTS = 0.01, 1.0, 0.3, 2400
VIBRATO_HZ, VIBRATO_CENTS = 5.0, 10


def write_sf2(path, with_lpf, with_mod=False):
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
    if with_mod:
        igens += [gen(6, VIBRATO_CENTS),                            # vibLfoToPitch
                  gen(11, ENV_CENTS),                               # modEnvToFilterFc
                  gen(22, round(1200 * math.log2(VIBRATO_HZ / 8.176))),  # freqVibLFO
                  gen(25, -12000),                                  # delayModEnv: none
                  gen(26, timecents(ENV_ATTACK_S)),                 # attackModEnv
                  gen(27, -12000),                                  # holdModEnv: none
                  gen(28, timecents(ENV_DECAY_S)),                  # decayModEnv
                  gen(29, round((1.0 - ENV_SUSTAIN) * 1000)),       # sustainModEnv, 0.1 % below peak
                  gen(30, timecents(RELEASE_S))]                    # releaseModEnv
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
write_sf2(p("saw_lpf_mod.sf2"), True, True)

if maker:
    # The ladder's cutoff in the instrument's own terms: 2^(7.8 x + 23/6) octaves above 8.1758 Hz.
    cutoff = (math.log2(2000.0 / 8.1757982601) - 23.0 / 6.0) / 7.8
    # A row adds (2 a - 1) x source; the ladder's cutoff is hertz x pi / (2 x rate), so the sweep
    # of two octaves adds 3 x 2000 Hz in those units at the envelope's peak.
    sweep = 3 * 2000.0 * math.pi / (2 * RATE)
    vibrato = VIBRATO_CENTS / 1200.0                  # octaves at the LFO's peak
    # The zone's voice group holds 128 voices (16 by default): every note of the run sounds.
    zone = [("Voices", "128"), ("Filter Vendor", "Varnix"), ("Filter dB", "24 dB"), ("Resonance", "30"),
            ("DCF Attack", repr(ENV_ATTACK_S)), ("DCF Decay", repr(ENV_DECAY_S)),
            ("DCF Sustain", repr(20 * math.log10(ENV_SUSTAIN))), ("DCA Release", repr(RELEASE_S)),
            ("Lfo1 Frequency", repr(VIBRATO_HZ)), ("Lfo1 Waveform", "Sine"),
            # Row 1: filter envelope (source 13) x value 1 (23) onto the cutoff (2).
            ("Source1", "13"), ("Amount1", "23"), ("Destination1", "2"),
            ("Mod Value1", repr(100.0 * sweep)),
            # Row 2: LFO 1 (2) x value 2 (24) onto the pitch (6).
            ("Source2", "2"), ("Amount2", "24"), ("Destination2", "6"),
            ("Mod Value2", repr(100.0 * vibrato))]
    cmd = [maker, p("saw_mod.fxp"), "--program", "Saw ladder, swept, vibrato", p("saw_stereo.wav"),
           "--zone-value", "Note Low=0", "--zone-value", "Note High=1"]
    for name, text in zone:
        cmd += ["--zone", "%s=%s" % (name, text)]
    cmd += ["--zone-value", "Cutoff=%r" % cutoff]
    subprocess.run(cmd, check=True)
    # The plain saw: the default zone, every note sounding.
    subprocess.run([maker, p("saw.fxp"), "--program", "Saw", p("saw.wav"), "--zone-value", "Note Low=0",
                    "--zone-value", "Note High=1", "--zone", "Voices=128"], check=True)

print("workload written to", out)
