#!/usr/bin/env python3
"""Writes the instrument's out-of-the-box sounds: a few pitched, looped samples across the
keyboard for the default bank, one sample and a short MIDI phrase for the command-line render.

Usage: make_sounds.py BANK_SAMPLE_FOLDER RESOURCE_FOLDER

Every sample is 16-bit mono at 44.1 kHz with a 'smpl' chunk (root key, one forward loop) and an
'inst' chunk (its key and velocity range), so a zone made from it plays at its pitch with no
set-up. The tone settles on a steady, exactly periodic wave before its loop, so the loop is
seamless. Nothing random: two runs write the same bytes.
"""
import math
import os
import struct
import sys

RATE = 44100
SECONDS = 1.2

# (file name, root key, lowest key, highest key); a name gives its key as the instrument names
# keys (octave = key / 12 - 2, so 36 is C1), which is also how an import by name reads it.
BANK = [("varnix-c1.wav", 36, 0, 41), ("varnix-c2.wav", 48, 42, 53), ("varnix-c3.wav", 60, 54, 65),
        ("varnix-c4.wav", 72, 66, 77), ("varnix-c5.wav", 84, 78, 127)]


def tone(root):
    """A soft harmonic tone: attack, decay to a steady level, a loop of whole periods."""
    nominal = 440.0 * 2.0 ** ((root - 69) / 12.0)
    cycles = max(1, round(nominal * 0.25))
    loop_length = round(cycles * RATE / nominal)
    frequency = cycles * RATE / loop_length  # within a cent of the key, exactly periodic
    total = int(RATE * SECONDS)
    loop_start = total - loop_length
    frames = []
    for n in range(total):
        t = n / RATE
        attack = min(1.0, t / 0.005)
        # The decay has faded to its steady level (0.6) long before the loop begins.
        decay = 0.6 + 0.4 * math.exp(-t / 0.08) if n < loop_start - RATE // 10 else 0.6
        phase = 2.0 * math.pi * frequency * t
        wave = sum(math.sin(k * phase) / k for k in range(1, 7)) / 1.6
        frames.append(int(round(max(-1.0, min(1.0, 0.5 * attack * decay * wave)) * 32767)))
    return frames, loop_start, total


def write_wav(path, frames, root, low, high, loop_start, loop_end):
    data = struct.pack("<%dh" % len(frames), *frames)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    smpl = struct.pack("<9I", 0, 0, int(1e9 / RATE), root, 0, 0, 0, 1, 0)
    smpl += struct.pack("<6I", 0, 0, loop_start, loop_end - 1, 0, 0)
    inst = struct.pack("<bbbbbbb", root, 0, 0, low, high, 1, 127) + b"\0"
    chunks = b"".join(tag + struct.pack("<I", len(body)) + body
                      for tag, body in ((b"fmt ", fmt), (b"smpl", smpl), (b"inst", inst), (b"data", data)))
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def write_phrase(path):
    """A short phrase at 120 bpm: a rising arpeggio, then a held chord (Standard MIDI File 0)."""
    division = 480
    notes = [(0, 480, 48), (480, 480, 55), (960, 480, 60), (1440, 480, 64), (1920, 480, 67), (2400, 480, 72)]
    notes += [(2880, 1440, key) for key in (48, 60, 64, 67)]
    events = []
    for start, length, key in notes:
        events.append((start, 1, bytes([0x90, key, 100])))
        events.append((start + length, 0, bytes([0x80, key, 64])))
    events.sort()
    track = b"\x00\xFF\x51\x03" + (500000).to_bytes(3, "big")
    now = 0
    for when, _, message in events:
        track += variable_length(when - now) + message
        now = when
    track += b"\x00\xFF\x2F\x00"
    with open(path, "wb") as out:
        out.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, division))
        out.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def main():
    bank_folder, resource_folder = sys.argv[1], sys.argv[2]
    os.makedirs(bank_folder, exist_ok=True)
    os.makedirs(resource_folder, exist_ok=True)
    # The folder holds the bank's samples only: names an older build wrote go.
    for stale in os.listdir(bank_folder):
        if stale.startswith("varnix-") and stale.endswith(".wav") and stale not in [b[0] for b in BANK]:
            os.remove(os.path.join(bank_folder, stale))
    for name, root, low, high in BANK:
        frames, loop_start, loop_end = tone(root)
        write_wav(os.path.join(bank_folder, name), frames, root, low, high, loop_start, loop_end)
    frames, loop_start, loop_end = tone(60)
    write_wav(os.path.join(resource_folder, "varnix-tone.wav"), frames, 60, 0, 127, loop_start, loop_end)
    write_phrase(os.path.join(resource_folder, "varnix-phrase.mid"))


if __name__ == "__main__":
    main()
