#!/usr/bin/env bash
# VarnixContent import from outside: WAV files made here go into an empty program of a new
# instrument, and the zones it prints carry the keys and velocities of the mapping asked for.
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VARNIX_HOME="$work/home"
# A mono 16-bit 44.1 kHz WAV file of 800 silent frames.
wav() {
  local data=1600
  {
    printf 'RIFF'; printf '%08x' $((36 + data)) | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/' | xargs -0 printf
    printf 'WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00'
    printf 'data'; printf '%08x' $data | sed 's/\(..\)\(..\)\(..\)\(..\)/\\x\4\\x\3\\x\2\\x\1/' | xargs -0 printf
    head -c $data /dev/zero
  } > "$1"
}
for name in a b c d e; do wav "$work/$name.wav"; done
white=$("$tool" import --mode whiteKeys --key 60 --no-root-key "$work"/{a,b,c,d,e}.wav)
expected='zone "a.wav" keys 60-60 velocity 0-127 root 60
zone "b.wav" keys 62-62 velocity 0-127 root 62
zone "c.wav" keys 64-64 velocity 0-127 root 64
zone "d.wav" keys 65-65 velocity 0-127 root 65
zone "e.wav" keys 67-67 velocity 0-127 root 67'
[ "$white" = "$expected" ] || { printf 'white keys gave:\n%s\n' "$white"; exit 1; }
layers=$("$tool" import --mode velocity "$work"/{a,b,c}.wav)
expected='zone "a.wav" keys 36-36 velocity 0-42 root 36
zone "b.wav" keys 36-36 velocity 43-84 root 36
zone "c.wav" keys 36-36 velocity 85-127 root 36'
[ "$layers" = "$expected" ] || { printf 'velocity layers gave:\n%s\n' "$layers"; exit 1; }
chroma=$("$tool" import --mode chroma --key 36 --keys-per-sample 3 --no-root-key "$work"/{a,b,c,d}.wav)
grep -qx 'zone "d.wav" keys 45-47 velocity 0-127 root 45' <<<"$chroma"
stacked=$("$tool" import --mode stack --range 48-60 --velocity 100-20 "$work"/{a,b}.wav)
[ "$(grep -c 'keys 48-60 velocity 20-100' <<<"$stacked")" = 2 ]
if "$tool" import --mode nowhere "$work/a.wav" 2>/dev/null; then echo "an unknown mode was taken"; exit 1; fi
echo "imported white keys, velocity layers, chromatic ranges and stacks"
