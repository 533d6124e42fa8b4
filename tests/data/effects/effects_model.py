#!/usr/bin/env python3
"""Reference model of the insert effects, written from their descriptions alone.

Writes one file per case into the folder given as the only argument. A case file starts with
header lines ("# type NAME", "# rate FS", "# tempo BPM", "# param INDEX VALUE", "# input KIND",
"# frames N", "# figure NAME VALUE"), then one line per frame with the left and right outputs.
Every effect runs in blocks of 256 frames, as the tests drive them. Arithmetic is in double
precision except where a length or position is derived (those are rounded to single precision
first, as the effects hold them), so the tests compare within a tolerance.
"""
import math
import os
import sys

import numpy as np
from scipy import signal

BLOCK = 256


def f32(x):
    return float(np.float32(x))


def trunc(x):
    return int(math.trunc(x))


def one_pole(omega, fs):
    return 1.0 - math.exp(-omega / fs)


def hf(x, fs):
    return one_pole(10000.0 + 90000.0 * x ** 3, fs)


DIVISIONS = [0.125, 0.142857, 0.166667, 0.2, 0.25, 0.333333, 0.375, 0.5, 0.666667, 0.75, 1.0,
             1.333333, 1.5, 2.0, 2.6666667, 3.0, 4.0, 5.3333335, 6.0, 8.0, 16.0]


def sync_value(x):
    i = trunc(float(np.float64(np.float32(x))) * float(np.float32(20.9)))
    return f32(DIVISIONS[i]) if 0 <= i < 20 else 16.0


class Effect:
    defaults = {}

    def __init__(self):
        self.p = [0.0] * 12
        self.p[0], self.p[2], self.p[3] = 0.5, 0.5, 0.5
        for k, v in self.defaults.items():
            self.p[k] = v
        self.eps = 1e-8
        self.fs = 44100.0

    def set(self, index, x):
        self.p[index] = x
        self.derive(index, x)

    def derive(self, index, x):
        pass

    def refresh(self):
        for i in range(12):
            self.set(i, self.p[i])

    def beat(self, tempo, beats_per_frame):
        pass

    def end_block(self):
        self.eps = -self.eps


class Line:
    """A ring whose write position and taps step down by one per frame."""

    def __init__(self, n, extra=0):
        self.n = n
        self.d = [0.0] * (n + extra)

    def wrap(self, pos):
        return pos - self.n if pos > self.n - 1 else pos

    def step(self, pos):
        return self.n - 1 if pos - 1 < 0 else pos - 1


class HallReverb(Effect):
    defaults = {1: 0.0, 4: 0.75, 5: 0.0, 6: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.n = trunc(f32(0.1 * fs))
        self.pre = Line(4 * self.n)
        self.dif = Line(self.n)
        self.comb = [Line(self.n) for _ in range(6)]
        self.i = self.j = 0
        self.lp = self.hs = 0.0
        self.z = [0.0] * 6
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.wet = x
        elif index == 2:
            self.s = f32(0.09 * fs)
            self.g = f32(-0.58 - 0.4 * x)
        elif index == 3: self.D = trunc(f32(f32(x * x) * fs * f32(0.399)))
        elif index == 4: self.k = hf(x, fs)
        elif index == 5: self.cLo = x * 2000.0 / fs
        elif index == 6: self.cHi = hf(x, fs)

    def process(self, L, R):
        dif, i = self.dif, self.i
        sd = f32(0.39 * self.s)
        a = []
        at = i
        for r in (0.3747, 0.2823, 0.7309, 1.0):
            at = dif.wrap(at + trunc(f32(f32(r) * sd)))
            a.append(at)
        lengths = [self.s]
        for r in (0.9231, 0.9444, 0.8971, 0.918, 0.8929):
            lengths.append(f32(lengths[-1] * f32(r)))
        t = [dif.wrap(i + trunc(l)) for l in lengths]
        r = self.pre.wrap(self.j + self.D)
        d = dif.d
        for f in range(len(L)):
            x, y0 = L[f], R[f]
            self.pre.d[self.j] = x + y0
            self.j = self.pre.step(self.j)
            p = self.pre.d[r]
            r = self.pre.step(r)
            self.lp = self.lp + (0.2 * p - self.lp) * self.cHi + self.eps
            y = self.lp - self.hs
            self.hs = self.hs + y * self.cLo
            m1 = d[a[0]] - 0.833 * y; d[i] = y + 0.833 * m1
            m2 = d[a[1]] - 0.833 * m1; d[a[0]] = m1 + 0.833 * m2
            m3 = d[a[2]] - 0.65 * m2; d[a[1]] = m2 + 0.65 * m3
            m4 = d[a[3]] - 0.65 * m3; d[a[2]] = m3 + 0.65 * m4
            i = dif.step(i)
            a = [dif.step(v) for v in a]
            e = [0.0] * 6
            for k in range(5, -1, -1):
                t[k] = dif.step(t[k])
                e[k] = self.g * self.comb[k].d[t[k]]
                self.z[k] = self.z[k] + (e[k] - self.z[k]) * self.k
                self.comb[k].d[i] = m4 + self.z[k]
            L[f] = x + self.wet * (m4 + e[0] + e[2] + e[4] - x)
            R[f] = y0 + self.wet * (m4 + e[1] + e[3] + e[5] - y0)
        self.i = i
        self.end_block()


def flush(v):
    return 0.0 if abs(v) < 1e-8 else v


class NonLinearReverb(Effect):
    defaults = {1: 0.0, 3: 0.5, 4: 0.75}

    def rate(self, fs):
        self.fs = fs
        self.dif = Line(trunc(f32(0.5 * fs)))
        self.lines = [Line(trunc(fs)) for _ in range(5)]
        self.id = self.im = 0
        self.lp = self.hs = 0.0
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.w = x
        elif index == 2:
            v = trunc(f32(f32(f32(0.45 * x) + f32(0.05)) * fs * f32(0.0003968254)))
            self.v = v if v else 1
            self.dl = math.floor(f32(f32(fs * f32(f32(0.44 * x) + f32(0.1))) * f32(0.05209)))
            self.reset = True
        elif index == 3: self.cLo = x * 2000.0 / fs
        elif index == 4: self.cHi = hf(x, fs)

    def process(self, L, R):
        if self.reset:
            self.dif.d = [0.0] * self.dif.n
            for line in self.lines: line.d = [0.0] * line.n
            self.id = self.im = 0
            self.lp = self.hs = 0.0
            self.reset = False
        dif, d = self.dif, self.dif.d
        taps = []
        at = self.id
        for r in (1.0, 0.79, 0.79 ** 2, 0.79 ** 3):
            at = dif.wrap(at + trunc(f32(f32(r) * self.dl)))
            taps.append(at)
        ve = self.v & ~1 if self.v > 5 else self.v
        vs = ve // 2 if ve > 5 else ve
        nm = self.lines[0].n
        tap = [(self.im + m * span) % nm for m, span in ((ve, 2520), (vs, 504), (vs, 360), (vs, 315), (vs, 280))]
        gw, gd = 0.2 * self.w ** 2, 1.0 - self.w ** 2
        ident, im = self.id, self.im
        for f in range(len(L)):
            x, y0 = L[f], R[f]
            self.lp = flush(self.lp + (x + y0 - self.lp) * self.cHi)
            self.hs = flush(self.hs)
            y = self.lp - self.hs
            self.hs = self.hs + self.cLo * (self.lp - self.hs)
            e, o, t, u = taps
            m1 = d[e] - 0.5 * y; d[ident] = flush(y + 0.5 * m1)
            m2 = d[o] - 0.5 * m1; d[e] = flush(m1 + 0.5 * m2)
            m3 = d[t] - 0.5 * m2; d[o] = flush(m2 + 0.5 * m3)
            S = d[u] - 0.5 * m3; d[t] = flush(m3 + 0.5 * S)
            ident = dif.step(ident)
            taps = [dif.step(v) for v in taps]
            im = nm - 1 if im - 1 < 0 else im - 1
            tap = [nm - 1 if v - 1 < 0 else v - 1 for v in tap]
            M = self.lines[0].d
            q = S - M[tap[0]]
            M[im] = S
            b = [0.0] * 5
            for k in range(1, 5):
                b[k] = self.lines[k].d[tap[k]]
                self.lines[k].d[im] = flush(q + b[k])
            S2 = S + b[1] - b[2]
            L[f] = gd * x + gw * (S2 + b[4])
            R[f] = gd * y0 + gw * (S2 + b[3])
        self.id, self.im = ident, im
        self.end_block()


class EarlyReflections(Effect):
    defaults = {1: 0.0, 3: 0.5, 4: 0.75}

    def rate(self, fs):
        self.fs = fs
        self.line = Line(trunc(f32(0.2 * fs)))
        self.i = 0
        self.lp = self.hs = 0.0
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.wet = x
        elif index == 2:
            self.size = math.floor(f32(f32(x * x) * fs * f32(0.025))) + 10.0
            self.a = f32(0.9 - 0.4 * x)
        elif index == 3: self.cLo = x * 2000.0 / fs
        elif index == 4: self.cHi = hf(x, fs)

    def process(self, L, R):
        line, d = self.line, self.line.d
        taps, at = [], self.i
        for r in (0.3747, 0.2823, 0.7309, 1.0, 0.913):
            at = line.wrap(at + trunc(f32(f32(r) * self.size)))
            taps.append(at)
        a = self.a
        a1 = 0.83333 * a
        eps, i = self.eps, self.i
        for f in range(len(L)):
            x, y0 = L[f], R[f]
            self.lp = self.lp + self.cHi * (x + y0 - self.lp) + eps
            y = self.lp - self.hs
            self.hs = self.hs + self.cLo * y + eps
            e, ff, g, h, m = taps
            B = d[e] - a1 * y; d[i] = y + a1 * B + eps
            C = d[ff] - a1 * B; d[e] = B + a1 * C + eps
            D = d[g] - a * C; d[ff] = C + a * D + eps
            F = d[h] - a * D; d[g] = D + a * F + eps
            G = d[m] - a * D; d[h] = D + a * G + eps
            i = line.step(i)
            taps = [line.step(v) for v in taps]
            L[f] = x + (G - x) * self.wet
            R[f] = y0 + (F - y0) * self.wet
        self.i = i
        self.end_block()


class Delay(Effect):
    max_seconds = 1.51
    stereo = False
    defaults = {1: 0.0, 3: 0.5, 4: 0.5, 5: 1.0}

    def rate(self, fs):
        self.fs = fs
        self.len = trunc(f32(fs * f32(self.max_seconds)))
        self.line = [[0.0, 0.0] for _ in range(self.len)]
        self.w = 0
        self.state = [0.0, 0.0]
        if not self.stereo:
            self.beat_len = 0.0
        self.fraction = 0.0
        self.refresh()

    def beat(self, tempo, bpf):
        self.beat_len = f32(1.0 / bpf) if bpf else math.inf
        self.set(2, self.p[2])

    def taps(self):
        if self.p[1] > 0.5:
            t = f32(self.beat_len / sync_value(f32(1.0 - self.p[2])))
            while t > self.len - 1:
                t = t * 0.5
        else:
            self.fraction = f32(0.001 + f32(0.999 * f32(self.p[2] ** 2)))
            t = f32(self.fraction * (self.len - 1))
        b = self.p[4]
        if b > 0.5:
            self.dL, self.dR = trunc(t), trunc(f32(t * f32(1.5 - b)))
        else:
            self.dR, self.dL = trunc(t), trunc(f32(t * f32(b + 0.5)))

    def derive(self, index, x):
        if index == 0: self.wet = x
        elif index in (1, 2, 4): self.taps()
        elif index == 3: self.fb = 1.98 * x - 0.99 if self.stereo else 0.995 * x
        elif index == 5: self.damp = 1.0 if x >= 0.98 else one_pole(5000.0 + 95000.0 * x ** 3, self.fs)

    def wrap(self, pos):
        return pos - self.len if pos > self.len - 1 else pos

    def step(self, pos):
        return self.len - 1 if pos - 1 < 0 else pos - 1

    def process(self, L, R):
        tL, tR = self.wrap(self.w + self.dL), self.wrap(self.w + self.dR)
        wg, dg = 2 * self.wet - self.wet ** 2, 1 - self.wet ** 2
        w, line, eps, c = self.w, self.line, self.eps, self.damp
        if self.stereo:
            a = abs(self.fb)
            straight = self.fb > 0
        for f in range(len(L)):
            x, y = L[f], R[f]
            if self.stereo:
                vL, vR = line[tL][0], line[tR][1]
                sL, sR = (vL, vR) if straight else (vR, vL)
                self.state[0] += (x + a * sL - self.state[0]) * c
                self.state[1] += (y + a * sR - self.state[1]) * c
                line[w] = [self.state[0] + eps, self.state[1] + eps]
                L[f], R[f] = wg * sL + dg * x, wg * sR + dg * y
            else:
                vL, vR = line[tL][0], line[tR][0]
                vF = vL if self.dL > self.dR else vR
                L[f], R[f] = dg * x + wg * vL, dg * y + wg * vR
                self.state[0] += (self.fb * vF + 0.5 * (x + y) - self.state[0]) * c
                line[w] = [self.state[0] + eps, 0.0]
            w, tL, tR = self.step(w), self.step(tL), self.step(tR)
        self.w = w
        self.end_block()


class LongDelay(Delay):
    max_seconds = 4.01


class StereoDelay(Delay):
    max_seconds = 1.5
    stereo = True
    defaults = {1: 0.0, 3: 0.75, 4: 0.5, 5: 1.0}

    def __init__(self):
        super().__init__()
        self.beat_len = 0.0


class TapeDelay(Effect):
    defaults = {1: 0.0, 3: 0.5}

    def __init__(self):
        super().__init__()
        self.beat_len = 22050.0
        self.rng = 1

    def random_bipolar(self):
        self.rng = (self.rng * 214013 + 2531011) & 0xFFFFFFFF
        return ((self.rng >> 16) & 0x7FFF) * (1.0 / 16384.0) - 1.0

    def rate(self, fs):
        self.fs = fs
        self.rng = 1
        self.len = trunc(f32(3.01 * fs))
        self.line = [0.0] * self.len
        self.wow = [0.0] * 258
        self.w = self.ww = self.wr = 0
        self.frac = 0.0
        self.rate_step = 0.0
        self.s1 = self.s2 = 0.0
        self.env = 1.0
        self.max_drift = f32(0.000125 * fs)
        self.refresh()

    def beat(self, tempo, bpf):
        self.beat_len = f32(1.0 / bpf)
        if self.sync:
            self.B = f32(self.invQ * self.beat_len)
            self.heads()

    def heads(self):
        b = self.B
        while self.len <= b:
            b = f32(0.5 * b)
        self.h = [trunc(f32(b * f32(0.125 + f32(0.875 * self.p[5 + k])))) for k in range(4)]
        self.pan34 = 0.5 - 0.5 * self.p[9]
        self.vol34 = 2 * self.p[10] ** 2

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.wet = x
        elif index in (1, 2):
            self.sync = self.p[1] > 0.5
            self.invQ = f32(1.0 / sync_value(f32(1.0 - self.p[2])))
            self.B = f32(self.invQ * self.beat_len) if self.sync else f32(f32(0.05 + f32(2.95 * f32(self.p[2] ** 2))) * fs)
            self.heads()
        elif index == 3: self.fbBase = 0.25 * x * x
        elif index == 4:
            self.cLow = one_pole(57000 - 50000 * x, fs)
            self.cHigh = one_pole(5000 * x, fs)
            self.cEnv = one_pole(math.exp(6.9 * x), fs)
            self.drift = self.max_drift * x * x
        elif index >= 5: self.heads()

    def process(self, L, R):
        n = self.len
        t = [(self.w + h) % n for h in self.h]
        V = self.p[4]
        dry, G = 1 - self.wet ** 2, 0.25 * self.wet * (1 + V * V)
        FBG = self.fbBase * (1 + V * V)
        line, wow = self.line, self.wow
        for f in range(len(L)):
            x, y = L[f], R[f]
            y4, y3, y2, y1 = line[t[3]], line[t[2]], line[t[1]], line[t[0]]
            t = [n - 1 if v - 1 < 0 else v - 1 for v in t]
            S = y3 + y4
            P = y4 + (y3 - y4) * self.pan34
            L[f] = dry * x + G * (y2 + self.vol34 * P)
            R[f] = dry * y + G * (y1 + self.vol34 * (S - P))
            target = 3 * abs(S) if 3 * abs(S) > self.env else 1.0
            self.env = self.env - (self.env - target) * self.cEnv
            F = S / self.env * FBG
            X = x + y + F - self.s1
            self.s1 = self.s1 + self.cHigh * X + self.eps
            self.s2 = self.s2 + self.cLow * (X + F - self.s2) + self.eps
            wow[self.ww] = self.s2
            self.ww -= 1
            if self.ww < 0:
                self.ww = 255
                wow[256] = wow[0]
                cur = self.wr + self.frac
                tgt = cur + self.random_bipolar() * self.drift
                if tgt < 1: tgt = 1.0
                elif tgt > self.max_drift: tgt = self.max_drift
                self.rate_step = (tgt - cur) / 256 - 1
            self.frac += self.rate_step
            while self.frac < 0:
                self.frac += 1
                self.wr = (self.wr - 1) % 256
            line[self.w] = wow[self.wr] + (wow[self.wr + 1] - wow[self.wr]) * self.frac
            self.w = n - 1 if self.w - 1 < 0 else self.w - 1
        self.end_block()


def mod_rate(x):
    return math.exp(5.991464 * x - 2.995732)


class Glide:
    """A read position that glides to a target distance over a control period, never backward."""

    def __init__(self, pos=0, step=1):
        self.r, self.u, self.delta, self.s = pos, 0.0, 0.0, step

    def value(self, d):
        return d[self.r] + self.u * (d[self.r + self.s] - d[self.r])

    def advance(self, ring):
        self.u += self.delta
        while self.u < 0:
            self.u += 1
            self.r -= self.s
            if self.r < 0:
                self.r += ring

    def aim(self, target, w, ring, period):
        dist = self.r - w
        if dist < 0:
            dist += ring
        self.delta = min(0.0, (target - self.u - dist // self.s) / period - 1)


class Chorus(Effect):
    defaults = {1: 0.0, 4: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.len = trunc(f32(0.05 * fs))
        self.d = [0.0] * (self.len + 2)
        self.w = 0
        self.taps = [Glide(), Glide()]
        self.ph = [0.0, 0.0]
        self.n = 1
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.wet = x
        if index in (1, 2):
            self.rt = mod_rate(x)
            self.inc = self.rt / fs * 677.298828125
        if index in (1, 2, 3):
            self.dep = 0.5 * self.p[3] ** 2 * fs * min(0.02 / self.rt, 0.024)
        if index == 4: self.pd = x * fs * 0.024 + 1

    def process(self, L, R):
        wg, dg = 0.5 * (2 * self.wet - self.wet ** 2), 1 - self.wet ** 2
        funcs = (math.sin, math.cos)
        incs = (self.inc, 1.41 * self.inc)
        for f in range(len(L)):
            self.n -= 1
            if self.n == 0:
                self.n = 256
                for c in range(2):
                    self.ph[c] += incs[c]
                    if self.ph[c] > 2 * math.pi: self.ph[c] -= 2 * math.pi
                    self.taps[c].aim((1 + funcs[c](self.ph[c])) * self.dep + self.pd, self.w, self.len, 256)
            x, y = L[f], R[f]
            out = []
            for c, v in enumerate((x, y)):
                out.append(wg * self.taps[c].value(self.d) + dg * v)
                self.taps[c].advance(self.len)
            L[f], R[f] = out
            self.d[self.w] = x + y
            self.w -= 1
            if self.w < 0:
                self.d[self.len] = self.d[0]
                self.w = self.len - 1


class Phaser(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.5, 6: 0.5}

    def rate(self, fs):
        self.fs = max(fs, 20000.0)
        self.n = 1
        self.a, self.step, self.last = [0.0, 0.0], [0.0, 0.0], [0.0, 0.0]
        self.z = [[0.0] * 4, [0.0] * 4]
        self.phase = 0.0
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.wet = x
        elif index in (1, 2): self.inc = 64 * mod_rate(x) / fs
        elif index == 3: self.depth = (160 * x) ** 2 / fs
        elif index == 4: self.fb = 0.97 * x
        elif index == 5: self.offset = 2 * x
        elif index == 6: self.centre = ((29.5 * x) ** 3 + 500) / fs - 1

    def process(self, L, R):
        wg, dg = 2 * self.wet - self.wet ** 2, 1 - self.wet ** 2
        for f in range(len(L)):
            self.n -= 1
            if self.n == 0:
                self.phase += self.inc
                if self.phase > 1: self.phase -= 2
                q = self.offset + self.phase
                if q > 1: q -= 2
                for c, ph in enumerate((self.phase, q)):
                    self.step[c] = (ph * ph * self.depth + self.centre - self.a[c]) / 32
                self.n = 32
            out = []
            for c, v in enumerate((L[f], R[f])):
                g = v + self.eps
                u = g + self.fb * self.last[c]
                self.a[c] += self.step[c]
                for k in range(4):
                    yk = self.z[c][k] + self.a[c] * u
                    self.z[c][k] = u - self.a[c] * yk
                    u = yk
                self.last[c] = u
                out.append(dg * g + wg * u)
            L[f], R[f] = out
        self.end_block()


class Ensemble(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0}
    voices = ((0, 9, 1.5), (2, 8, 1.5), (4, 7, 1.0))

    def rate(self, fs):
        self.fs = fs
        self.N = trunc(f32(0.05 * fs))
        self.d = [0.0] * (self.N + 2)
        self.w = 0
        self.taps = [Glide() for _ in range(3)]
        self.phi = 0.0
        self.counter = 1
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.m = x
        elif index == 2:
            self.rt = mod_rate(x)
            self.inc = self.rt * (1 / fs) * 169.3247
        if index in (2, 3):
            self.D = min(0.02 / self.rt, 0.024) * fs * self.p[3] ** 2 * 0.25
        if index == 4: self.s = 0.25 * x * x
        if index == 5: self.width = 1.2 * x

    def process(self, L, R):
        e, g = 1 - self.m ** 2, 0.2 * (2 * self.m - self.m ** 2)
        for f in range(len(L)):
            self.counter -= 1
            if self.counter == 0:
                self.counter = 32
                self.phi += self.inc
                if self.phi > 2 * math.pi: self.phi -= 2 * math.pi
                for k, (off, harm, base) in enumerate(self.voices):
                    at = self.phi + off
                    T = self.D * (math.sin(at) + self.s * (math.sin(harm * at) + 1) + base)
                    self.taps[k].aim(T, self.w, self.N, 32)
            x, y = L[f], R[f]
            self.d[self.w] = x + y
            self.w -= 1
            if self.w < 0:
                self.d[self.N] = self.d[0]
                self.w = self.N - 1
            ys = []
            for tap in self.taps:
                ys.append(tap.value(self.d))
                tap.advance(self.N)
            S = (ys[2] + ys[1]) + ys[0]
            Wd = self.width * (ys[0] - ys[1])
            L[f], R[f] = g * (S + Wd) + e * x, g * (S - Wd) + e * y


class Flanger(Effect):
    defaults = {1: 0.0, 4: 0.75, 5: 0.5}

    def rate(self, fs):
        self.fs = fs
        self.N = 2 * trunc(f32(0.025 * fs))
        self.d = [0.0] * (self.N + 2)
        self.w = 1
        self.tap = Glide(1, 2)
        self.phi = 0.0
        self.counter = 1
        self.yL = self.yR = 0.0
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.m = x
        elif index == 2: self.inc = mod_rate(x) * (1 / fs) * 1608.4955
        elif index == 3: self.depth = 0.012 * fs * x
        elif index == 4: self.fb = -0.95 * x
        elif index == 5: self.pre = 0.012 * fs * x

    def process(self, L, R):
        e, g = 1 - self.m ** 2, 0.5 * (2 * self.m - self.m ** 2)
        d, N = self.d, self.N
        for f in range(len(L)):
            self.counter -= 1
            if self.counter == 0:
                self.counter = 256
                self.phi += self.inc
                if self.phi > 2 * math.pi: self.phi -= 2 * math.pi
                self.tap.aim(abs(self.pre + self.depth * math.sin(self.phi)), self.w, N, 256)
            x, y = L[f], R[f]
            d[self.w] = x + self.fb * self.yL + self.eps
            d[self.w - 1] = y + self.fb * self.yR + self.eps
            self.w -= 2
            if self.w < 0:
                d[N], d[N + 1] = d[0], d[1]
                self.w = N - 1
            r, u = self.tap.r, self.tap.u
            self.yL = d[r] + u * (d[r + 2] - d[r])
            self.yR = d[r - 1] + u * (d[r + 1] - d[r - 1])
            L[f], R[f] = e * x - g * self.yL, e * y - g * self.yR
            self.tap.advance(N)
        self.end_block()


class PanTremolo(Effect):
    defaults = {1: 0.0, 4: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.ph = 0.0
        self.g = [0.0, 0.0]
        self.step = [0.0, 0.0]
        self.n = 1
        self.refresh()

    def derive(self, index, x):
        if index == 0: self.m = x
        elif index == 2: self.inc = mod_rate(x) / self.fs * 512
        elif index == 3: self.off = 2 * x
        elif index == 4: self.s = (x - 0.25) * 6

    def process(self, L, R):
        if self.m == 0:
            return
        s = self.s
        k, b, h = abs(s) + 3, (-s if s > 0 else 0.0), s / 8 + 1.5
        tri = lambda p: p if p <= 1 else 2 - p
        target = lambda t: 1 + self.m * (min(max(b + k * t, 0.0), h) - 1)
        for f in range(len(L)):
            self.n -= 1
            if self.n == 0:
                self.n = 256
                self.ph += self.inc
                if self.ph >= 2: self.ph -= 2
                q = self.ph + self.off
                if q > 2: q -= 2
                for c, t in ((0, tri(self.ph)), (1, tri(q))):
                    self.step[c] = (target(t) - self.g[c]) / 256
            L[f] *= self.g[0]
            R[f] *= self.g[1]
            self.g[0] += self.step[0]
            self.g[1] += self.step[1]


class StereoWidth(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0, 6: 0.0, 7: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.N = trunc(f32(0.02 * fs))
        self.line = [0.0] * self.N
        self.w = 0
        self.B = self.C = 0.0
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.og = math.exp(2.77588 * x - 2.07944)
        elif index == 2: self.d = trunc(f32(fs * x * x * 0.016))
        elif index == 3: self.w0 = 4 * x
        elif index == 4: self.low, self.cC = x, one_pole(2000.0, fs)
        elif index == 5: self.mid, self.cB = x, one_pole(15000.0, fs)
        elif index == 6: self.high = x
        elif index == 7: self.mode = trunc(3.9 * x)

    def process(self, L, R):
        W = -self.w0 if self.mode == 1 else self.w0
        cH, cM, cL = self.high * W, self.mid * W, self.low * W
        N, line = self.N, self.line
        r = self.w + self.d
        if r > N - 1: r -= N
        for f in range(len(L)):
            M, S = L[f] + R[f], L[f] - R[f]
            line[self.w] = (S if self.mode < 2 else M) + self.eps
            self.w = N - 1 if self.w == 0 else self.w - 1
            A = line[r]
            r = N - 1 if r == 0 else r - 1
            self.B += (A - self.B) * self.cB
            self.C += (self.B - self.C) * self.cC
            D = cH * (A - self.B) + cM * (self.B - self.C) + cL * self.C
            if self.mode == 3:
                L[f], R[f] = self.og * M, self.og * D
            else:
                L[f], R[f] = self.og * (M + D), self.og * (M - D)
        self.end_block()


class ShelfEq(Effect):
    defaults = {1: 0.0, 4: 0.5, 5: 0.5, 6: 0.5, 7: 0.5}

    def rate(self, fs):
        self.fs = fs
        self.lb, self.ts = [0.0, 0.0], [0.0, 0.0]
        self.refresh()

    def derive(self, index, x):
        fs, a = self.fs, x - 0.5
        if index == 0: self.og = math.exp(2.7631 * x - 1.38155)
        elif index == 2: self.kb, self.gb = (700.2 / fs, 12 * a * a) if a > 0 else (3500 / fs, 1.9 * a)
        elif index == 3:
            self.kt, self.gt = (67000 / fs, 12 * a * a) if a > 0 else (17000 / fs, 1.8 * a)
            self.kt = min(self.kt, 1.6)

    def response(self, f):
        """The analytic response of the difference equations at f Hz (no clipping)."""
        z1 = np.exp(-2j * np.pi * f / self.fs)
        low = self.kb / (1 - (1 - self.kb) * z1)
        high = 1 - z1 * self.kt / (1 - (1 - self.kt) * z1)
        return self.og * (1 + self.gb * low + self.gt * high)

    def process(self, L, R):
        for ch in (L, R):
            c = 0 if ch is L else 1
            for f in range(len(ch)):
                v = ch[f]
                self.lb[c] = self.lb[c] + self.kb * (v - self.lb[c]) + self.eps
                hp = v - self.ts[c]
                self.ts[c] = self.ts[c] + self.kt * (v - self.ts[c]) + self.eps
                ch[f] = min(max(self.og * (v + self.gb * self.lb[c] + self.gt * hp), -1.0), 1.0)
        self.end_block()


TUNING = [
    [0, 0.314, 0.612, 0.907, 1.169, 1.416, 1.621, 1.777, 1.898],
    [0, 0.312, 0.609, 0.892, 1.151, 1.388, 1.583, 1.730, 1.849],
    [0, 0.310, 0.603, 0.885, 1.132, 1.355, 1.545, 1.686, 1.795],
    [0, 0.308, 0.591, 0.860, 1.092, 1.301, 1.472, 1.597, 1.691],
    [0, 0.300, 0.568, 0.817, 1.016, 1.192, 1.327, 1.426, 1.508],
    [0, 0.292, 0.527, 0.727, 0.878, 1.003, 1.095, 1.158, 1.201],
    [0, 0.269, 0.455, 0.587, 0.672, 0.734, 0.772, 0.800, 0.810],
    [0, 0.230, 0.343, 0.402, 0.433, 0.450, 0.459, 0.465, 0.460],
    [0] * 9,
]


def tuning(w, W, boost):
    c, cf = trunc(w), w - trunc(w)
    rr, rf = trunc(3 * W), 3 * W - trunc(3 * W)
    row = rr + (1 if boost else 4)
    at = lambda r, k: TUNING[min(r, 8)][min(k, 8)]
    e0 = at(row, c) + cf * (at(row, c + 1) - at(row, c))
    e1 = at(row + 1, c) + cf * (at(row + 1, c + 1) - at(row + 1, c))
    return e0 + rf * (e1 - e0)


class ParametricEq(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0, 6: 0.0, 7: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.mode = getattr(self, "mode", 0)
        self.clear()
        self.refresh()
        self.update()

    def clear(self):
        self.st = [[[0.0, 0.0, 0.0] for _ in range(2)] for _ in range(2)]
        self.ks = [0.0, 0.0]

    def derive(self, index, x):
        if index == 0: self.og = math.exp(4.6052 * x - 2.3026)

    def band(self, gain, fx, width):
        k = -0.5 * (math.exp(4.6052 * gain - 2.3026) - 1)
        w = min(20 * math.exp(6.2383 * fx + 3.442) / self.fs, 8)
        boost = k < 0
        dmp = math.exp(2.07944 * width - (2.7726 if boost else 0.69315))
        return [k, dmp, tuning(w, width, boost)]

    def update(self):
        old, mode = self.mode, 0
        p = self.p
        self.b = [self.band(p[2], p[3], p[4]), self.band(p[5], p[6], p[7])]
        if abs(self.b[0][0]) > 0.01: mode = 1
        if abs(self.b[1][0]) > 0.01:
            if mode == 1: mode = 2
            else: self.b[0], mode = list(self.b[1]), 1
        if mode == 0 and abs(self.og - 1) > 0.01: mode = 1
        self.mode = mode
        if mode != old:
            self.clear()

    def band_response(self, b, z1):
        k, dmp, tun = b
        # p(1 - z1 + tun·dmp·z1) + tun²·z1/(1 - z1)·p = -tun·dmp·(1 + z1)·v
        P = -tun * dmp * (1 + z1) / ((1 - z1 + tun * dmp * z1) + tun * tun * z1 / (1 - z1))
        return 1 + k * P

    def response(self, f):
        z1 = np.exp(-2j * np.pi * f / self.fs)
        if self.mode == 0:
            return 1.0
        h = self.band_response(self.b[0], z1)
        if self.mode == 2:
            h *= self.band_response(self.b[1], z1)
        return self.og * h

    def process(self, L, R):
        eps = self.eps
        self.end_block()
        if self.mode == 0:
            return
        for i in range(2 if self.mode == 2 else 1):
            k = self.b[i][0]
            if self.ks[i] != k:
                self.ks[i] += 0.1 * (k - self.ks[i])
                if abs(self.ks[i] - k) < 0.001: self.ks[i] = k
        if self.mode == 1: self.ks[1] = self.b[1][0]
        for c, ch in ((0, L), (1, R)):
            for f in range(len(ch)):
                y = ch[f] + eps
                for i in range(2 if self.mode == 2 else 1):
                    s, (k, dmp, tun) = self.st[c][i], self.b[i]
                    s[0] = s[0] - tun * (s[1] + dmp * (y + s[0] + s[2]))
                    s[1] = s[1] + tun * s[0]
                    s[2] = y
                    y = y + self.ks[i] * s[0]
                ch[f] = self.og * y


class Distortion(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.s = [0.0, 0.0]
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.w = x
        elif index == 2: self.gD = math.exp(6.9 * x)
        elif index == 3: self.B = 4 * x - 1
        elif index == 4: self.gO = 0.5 * x * x
        elif index == 5:
            self.hp = x > 0.51
            if x > 0.51: self.c = 1 - math.exp(-(50000 * (x - 0.51) ** 3 + 50) / fs)
            elif x >= 0.49: self.c = 1.0
            else: self.c = 1 - f32(math.exp(-(300000 * x ** 3 + 500) / fs))

    def process(self, L, R):
        if self.w == 0:
            return
        for c, ch in ((0, L), (1, R)):
            for f in range(len(ch)):
                v = ch[f] + self.eps
                self.s[c] += (v - self.s[c]) * self.c
                p = min(max(((self.s[c] - v) if self.hp else self.s[c]) * self.gD, -1.0), 1.0)
                y = p ** 3 + self.B * (p - p ** 3)
                ch[f] = v + (self.gO * y - v) * self.w
        self.end_block()


class Overdrive(Effect):
    defaults = {1: 0.0, 4: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.d = [0.0, 0.0]
        self.cDC = one_pole(300.0, fs)
        self.refresh()

    def derive(self, index, x):
        if index == 0: self.w = x
        elif index == 2: self.gD = math.exp(3.5 * x)
        elif index == 3:
            self.bV, b = x, x * x - 0.5
            self.b0 = b - b * b if b > 0 else b
        elif index == 4: self.gO = x * x

    def process(self, L, R):
        if self.w == 0:
            return
        for c, ch in ((0, L), (1, R)):
            for f in range(len(ch)):
                x = ch[f]
                u = (x * self.gD + self.bV) ** 2 - 0.5
                u = 0.25 if u > 0.5 else (u - u * u if u > 0 else u)
                e = u - (self.d[c] + self.b0)
                self.d[c] += self.cDC * e
                ch[f] = x + (self.gO * e - x) * self.w


def float_bits(v):
    return int(np.array([v], dtype=np.float32).view(np.uint32)[0])


def bits_float(b):
    return float(np.array([b], dtype=np.uint32).view(np.float32)[0])


class BitReduction(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0}

    def __init__(self):
        super().__init__()
        self.countdown = 1

    def rate(self, fs):
        self.fs = fs
        self.y, self.step = [0.0, 0.0], [0.0, 0.0]
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.w = x
        elif index == 2:
            self.period = trunc(f32(fs / f32(48000 * x ** 3 + 1000))) + 1
            self.kR = 1.5 / self.period
        elif index in (3, 5):
            d, m = self.p[3], self.p[5]
            n = trunc(f32(10.9 * d))
            shift = 14 + n if m > 0.5 else 6 + n
            self.add, self.sub = (0.0, 0.0) if m > 0.5 else (f32(12.5001), 12.5)
            if not d > 0.1: shift = 0
            self.mask = ((0xFFFFFFFF >> shift) << shift) & 0xFFFFFFFF
        elif index == 4: self.lim = 10.0 if x > 0.95 else (19800 * x ** 3 + 200) / fs

    def process(self, L, R):
        if self.w == 0:
            return
        for f in range(len(L)):
            self.countdown -= 1
            if self.countdown <= 0:
                self.countdown = self.period
                for c, x in ((0, L[f]), (1, R[f])):
                    t = bits_float(float_bits(f32(x + self.add)) & self.mask)
                    st = min(max((t - self.sub - self.y[c]) * self.kR, -self.lim), self.lim)
                    self.step[c] = 0.0 if abs(st) < 1e-8 else st
            for c, ch in ((0, L), (1, R)):
                self.y[c] += self.step[c]
                ch[f] = ch[f] + (self.y[c] - ch[f]) * self.w


class Enhancer(Effect):
    defaults = {1: 0.0, 4: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.bypass = fs < 34000
        self.st = [[0.0, 0.0, 0.0], [0.0, 0.0, 0.0]]  # band, low, previous input
        self.s1 = self.s2 = 0.0
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.gH = math.exp(x) - 1
        elif index == 2: self.fH, self.qH, self.mH = (45000 * x + 15000) / fs, 1.2 * (1 - x) ** 2 + 0.6, 1 - x
        elif index == 3: self.gB = math.exp(1.6 * x) - 1
        elif index == 4: self.fB = (1600 * x * x + 400) / fs

    def process(self, L, R):
        if self.bypass:
            return
        k = -2 * self.mH
        for f in range(len(L)):
            o = (self.s2 - 0.15 * self.s1) * self.gB
            xs = []
            for c, ch in ((0, L), (1, R)):
                b, l, p = self.st[c]
                x = ch[f] + self.eps
                h = (x + p) - l - self.qH * b
                b += self.fH * h
                l += self.fH * b
                self.st[c] = [b, l, x]
                ch[f] = x + self.gH * (h + self.mH * (2 * x - l - h) + k * b) + o
                xs.append(x)
            self.s1 += (xs[0] + xs[1] - self.s1) * self.fB
            self.s2 += (self.s1 - self.s2) * self.fB
        self.end_block()


def follow(env, p, ca, cr):
    return env + (p - env) * (ca if p > env else cr)


class Limiter(Effect):
    defaults = {1: 0.0, 4: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.env = 0.0
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.gOut = math.exp(4.6052 * x - 3)
        elif index == 2: self.gIn = 2 * math.exp(3.4539 * x)
        elif index == 3: self.cA = 1 - math.exp(-(50000 * (1 - x) ** 3 + 100) / fs)
        elif index == 4: self.cR = 1 - math.exp(-(50 * (1 - x) ** 3 + 1) / fs)

    def process(self, L, R):
        for f in range(len(L)):
            l, r = L[f] * self.gIn, R[f] * self.gIn
            self.env = follow(self.env, max(abs(l), abs(r)), self.cA, self.cR)
            g = self.gOut / self.env if self.env > 1 else self.gOut
            L[f], R[f] = l * g, r * g


class Compressor(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.env = self.m = 0.0
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.gOut = math.exp(4.6 * x - 2.3)
        elif index == 2: self.thr = math.exp(4.6 * x - 3.5)
        elif index == 3: self.k = 1.2 * x ** 3
        elif index == 4: self.cA = 1 - math.exp(-math.exp(9 - 4 * x) / fs)
        elif index == 5: self.r = math.exp(-math.exp(3.6 - 2.6 * x) / fs)

    def process(self, L, R):
        a, b = 1 / self.thr, 1 - self.r
        for f in range(len(L)):
            p = max(abs(L[f]), abs(R[f]))
            if p > self.env:
                self.env += (p - self.env) * self.cA
                self.m = 1.0
            else:
                self.env *= self.m
                self.m += (self.r - self.m) * b
            g = self.gOut / (self.env * a * self.k + 1 - self.k) if self.thr < self.env else self.gOut
            L[f] *= g
            R[f] *= g


class Multiband(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0, 6: 0.0}

    def rate(self, fs):
        fs = max(fs, 10000.0)
        self.fs = fs
        self.lo, self.hi, self.env = [0.0, 0.0], [0.0, 0.0], [0.0, 0.0, 0.0]
        self.cLo, self.cHi = 250 / fs, min(18000 / fs, 1.8)
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index in (0, 2, 3, 4):
            o, d, b, m = self.p[0], self.p[2], self.p[3], self.p[4]
            self.k = 30 * d ** 3
            A = 2 * math.exp(4.6 * o + 2.4 * d - 2.3)
            self.g = [A - A * b, 0.5 * A * m, A * b]
        elif index == 5: self.cA = 1 - math.exp(-math.exp(9 - 4 * x) / fs)
        elif index == 6: self.cR = 1 - math.exp(-math.exp(3.6 - 2.6 * x) / fs)

    def process(self, L, R):
        for f in range(len(L)):
            x = (L[f], R[f])
            bands = []
            for c in range(2):
                self.hi[c] += (x[c] + self.eps - self.hi[c]) * self.cHi
                self.lo[c] += (self.hi[c] - self.lo[c]) * self.cLo
                bands.append((self.lo[c], self.hi[c] - self.lo[c], x[c] - self.hi[c]))
            out = [0.0, 0.0]
            for band in range(3):
                self.env[band] = follow(self.env[band], abs(bands[0][band] + bands[1][band]), self.cA, self.cR)
                g = self.g[band] / (1 + self.k * self.env[band])
                out[0] += bands[0][band] * g
                out[1] += bands[1][band] * g
            L[f], R[f] = out
        self.end_block()


class Gate(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0}

    def rate(self, fs):
        self.fs = fs
        self.env = self.g = 0.0
        self.count = 0
        self.hold = trunc(f32(0.05 * fs))
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index in (0, 3):
            self.gOpen = math.exp(4.6 * self.p[0] - 2.3)
            self.gClosed = self.gOpen + 1e-10 - self.gOpen * self.p[3]
        elif index == 2: self.thr = math.exp(4.6 * x - 4.6)
        elif index == 4: self.cA = 1 - math.exp(-math.exp(8 - 7 * x) / fs)
        elif index == 5: self.cR = 1 - math.exp(-math.exp(7 - 8 * x) / fs)

    def process(self, L, R):
        D = 1 - 0.2 * self.cR
        for f in range(len(L)):
            p = max(abs(L[f]), abs(R[f]))
            self.env = p if p > self.env else self.env * D
            if self.env > self.thr:
                self.count, is_open = self.hold, True
            elif self.env < 0.7 * self.thr:
                if self.count > 0: self.count -= 1
                is_open = self.count != 0
            else:
                is_open = self.count != 0
            if is_open: self.g += (self.gOpen - self.g) * self.cA
            else: self.g += (self.gClosed - self.g) * self.cR
            L[f] *= self.g
            R[f] *= self.g


class RotarySpeaker(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0, 6: 0.0, 7: 0.0, 8: 0.0, 9: 0.0, 10: 0.0}

    def rate(self, fs):
        fs = max(fs, 24000.0)
        self.fs = fs
        self.p1 = self.p2 = self.spd1 = self.spd2 = 0.0
        self.c, self.inc, self.ap = [0.0, 0.0], [0.0, 0.0], [[0.0] * 5, [0.0] * 5]
        self.gb = [0.0, 0.0]
        self.s1 = self.s2 = self.t1 = self.t2 = 0.0
        self.n = 1
        self.base, self.range = 6600 / fs - 1, 42000 / fs
        self.N = trunc(f32(0.001 * fs))
        self.line = [0.0] * (self.N + 2)
        self.w, self.r, self.u = 0, 0, 0.0
        self.dd = 0.0003 * fs
        self.start = 2
        self.refresh()

    def targets(self):
        gH = 64 * math.exp(2 * (self.p[6] - 0.5)) / self.fs
        gL = 64 * math.exp(2 * (self.p[7] - 0.5)) / self.fs
        mode = trunc(f32(2.9 * self.p[2]))
        self.V1 = (0.0, 0.85, 7.5)[mode] * gH
        self.V2 = (0.0, 1.42, 6.63)[mode] * gL

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.mh = 0.5 * x
        elif index == 1: self.start = 2
        elif index in (2, 6, 7): self.targets()
        elif index == 3: self.dirt = x
        elif index == 4: self.wx = (200 + 2400 * x * x) / fs * 2 * math.pi
        elif index == 5: self.width = x
        elif index == 8: self.a1 = math.exp(4.6 * (x - 0.5)) / fs / fs * 14000
        elif index == 9: self.a2 = math.exp(4.6 * (x - 0.5)) / fs / fs * 7000
        elif index == 10: self.wt = (200 + 2400 * x * x) / fs * 2 * math.pi

    def process(self, L, R):
        g, h = (0.7 - 0.3 * self.dirt) * self.mh, 1 - 2 * self.mh ** 2
        if self.start > 0:
            self.spd1, self.spd2 = self.V1, self.V2
            self.start -= 1
            if self.V1 == 0:
                self.p1 = self.p2 = 0.5 * self.width
        N, d, wd = self.N, self.line, self.width
        for f in range(len(L)):
            self.n -= 1
            if self.n == 0:
                self.n = 32
                self.spd1 = f32(self.spd1 + (self.a1 if self.V1 > self.spd1 else -self.a1))
                self.p1 = f32(self.p1 + self.spd1)
                if self.p1 > 1: self.p1 -= 2
                elif self.p1 <= -1: self.p1 += 2
                self.inc[0] = (self.base + self.range * self.p1 ** 2 - self.c[0]) / 32
                q = wd + self.p1
                if q > 1: q -= 2
                self.inc[1] = (self.base + self.range * q * q - self.c[1]) / 32
                dly = self.dd * (2 + math.cos(math.pi * (self.p1 + 0.5 * wd)))
                k = trunc(dly)
                self.u = dly - k
                self.r = self.w + k
                if self.r > N - 1: self.r -= N
                self.spd2 = f32(self.spd2 + (self.a2 if self.V2 > self.spd2 else -self.a2))
                self.p2 = f32(self.p2 + self.spd2)
                if self.p2 > 2: self.p2 -= 4
                elif self.p2 <= -2: self.p2 += 4
                self.gb[0] = min(abs(self.p2) + 0.7, 2)
                q2 = wd + self.p2
                if q2 > 2: q2 -= 4
                self.gb[1] = min(abs(q2) + 0.7, 2)
            x = L[f] + R[f]
            hp = x + self.s1 + self.s2 + self.eps
            self.s2 -= self.wx * hp
            self.s1 += self.wx * self.s2
            A = min(max(10 * self.dirt * self.s2, -self.dirt), self.dirt)
            d[self.w] = x
            self.w -= 1
            if self.w < 0:
                self.w = N - 1
                d[N], d[N + 1] = d[0], d[1]
            y = d[self.r] + self.u * (d[self.r + 1] - d[self.r])
            self.r = N - 1 if self.r == 0 else self.r - 1
            z = y - self.dirt * A
            self.t1 -= self.wt * (z + self.t1 + self.t2)
            self.t2 += self.wt * self.t1
            e = hp + self.t1
            out = []
            for c, dry in ((0, L[f]), (1, R[f])):
                v = e
                for i in range(5):
                    y5 = self.ap[c][i] + self.c[c] * v
                    self.ap[c][i] = v - self.c[c] * y5
                    v = y5
                self.c[c] += self.inc[c]
                out.append(g * (self.gb[c] * self.s1 - v) + h * dry)
            L[f], R[f] = out
        self.end_block()


def soft_limit(u):
    return 0.25 if u > 0.5 else (u - u * u if u > 0 else u)


class WahPedal(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0, 6: 0.0, 7: 0.0}

    def rate(self, fs):
        fs = max(fs, 10000.0)
        self.fs = fs
        self.n, self.acc, self.env, self.phi = 1, 0.0, 0.0, 0.0
        self.st = [[0.0, 0.0, 0.0], [0.0, 0.0, 0.0]]  # input low-pass, b1, b2
        self.kIn, self.fMin, self.fRange, self.kS = 8000 / fs, 1700 / fs, 13200 / fs, 1500 / fs
        self.F = 0.1
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.m = x
        elif index in (1, 2): self.step = mod_rate(self.p[2]) / fs * 201.06194
        elif index == 3: self.depth = 3 * x - 1.5
        elif index == 4: self.pedal = x * x
        elif index == 5: self.mode = trunc(f32(2.9 * x))
        elif index == 6: self.q = 0.415 - 0.4 * x
        elif index == 7: self.tg, self.cT = 3 * x - 1.5, one_pole(4000 * x * x + 50, fs)

    def process(self, L, R):
        g = 1 - self.m ** 2
        c = self.cT if self.mode == 0 else 0.1 * self.kS
        for f in range(len(L)):
            self.n -= 1
            if self.n == 0:
                self.n = 32
                level = math.log(self.acc + 0.1) + 1.3
                self.env = level if level > self.env else self.env - c * self.env
                d = min(max(1 + self.tg * self.env, 0.5), 2)
                self.phi += d * self.step
                if self.phi > 201.06194: self.phi -= 201.06194
                pos = self.pedal
                if self.mode == 0: pos += self.depth * self.env
                if self.mode == 2: pos += self.depth * min(max(-math.cos(self.phi), -0.5), 0.5)
                pos = min(max(pos, 0.0), 1.0)
                self.F += (self.fMin + self.fRange * pos - self.F) * self.kS
                self.acc = 0.0
            x = (L[f], R[f])
            for c_, ch in ((0, L), (1, R)):
                s = self.st[c_]
                i = 0.5 * x[c_] - s[0] + self.eps
                s[0] += self.kIn * i
                s[1] = soft_limit(s[1])
                s[1] += self.F * s[2]
                s[2] -= self.F * (i + s[1] + self.q * s[2])
                ch[f] = x[c_] + self.m * (g * s[0] + 4 * s[1] - x[c_])
            self.acc += (x[0] + x[1]) ** 2
        self.end_block()


FORMANTS = [(300, 900), (350, 800), (410, 800), (540, 850), (700, 940), (780, 1090), (880, 1400),
            (650, 1700), (550, 1750), (410, 2020), (300, 2450), (300, 2020), (360, 1760), (440, 1350),
            (520, 1030), (550, 880), (450, 680), (300, 770), (300, 900)]


class TalkBox(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0, 6: 0.0, 7: 0.0}

    def rate(self, fs):
        fs = max(fs, 10000.0)
        self.fs, self.w = fs, 2 * math.pi / fs
        self.n, self.k1, self.k2, self.acc, self.env, self.ph = 1, 0.0, 0.0, 0.0, 0.0, 0.0
        self.st = [[0.0] * 4 for _ in range(2)]
        self.refresh()

    def derive(self, index, x):
        w = 2 * math.pi / self.fs
        if index == 0: self.m = x
        elif index in (1, 2): self.step = mod_rate(self.p[2]) * w * 10
        elif index == 3: self.dp = 100 * (x - 0.5) ** 3
        elif index == 4: self.vp = 16 * x
        elif index == 5: self.em = 100 * (x - 0.5) ** 3
        elif index == 6: self.cA = 1 - math.exp(-(125 * (1 - x) ** 2 + 1) * w)
        elif index == 7: self.cR = 1 - math.exp(-(125 * (1 - x) ** 2 + 1) * w)

    def process(self, L, R):
        gw, gd = 0.5 * self.m, 1 - self.m ** 2
        for f in range(len(L)):
            self.n -= 1
            if self.n == 0:
                self.n = 32
                self.env += (self.acc - self.env) * (self.cA if self.env < self.acc else self.cR)
                self.acc = 0.0
                self.ph += self.step
                if self.ph > 1: self.ph -= 2
                A = self.vp + self.em * (math.log(self.env + 0.1) + 2.3) + self.dp * abs(self.ph)
                while A < 0: A += 18
                n = trunc(A)
                i, fr = n % 18, A - n
                F1 = FORMANTS[i][0] + fr * (FORMANTS[i + 1][0] - FORMANTS[i][0])
                F2 = FORMANTS[i][1] + fr * (FORMANTS[i + 1][1] - FORMANTS[i][1])
                self.k1, self.k2 = F1 * self.w, F2 * self.w
            xs = (L[f] + self.eps, R[f] + self.eps)
            for c, ch in ((0, L), (1, R)):
                s, x = self.st[c], xs[c]
                s[0] += self.k1 * s[1]
                s[1] -= self.k1 * (s[0] + 0.07 * s[1] - x)
                s[2] += self.k2 * s[3]
                nh = s[2] + 0.07 * s[3] - x
                s[3] -= self.k2 * nh
                ch[f] = gw * (s[0] - nh) + gd * x
            self.acc += abs(xs[0] + xs[1])
        self.end_block()


AMP_MODELS = [
    (0.5, 22000, 0.8, 628, 1, 1.41, 0.00034, 1.03, 0.00056),
    (1, 17200, 0.84, 208, 0.38, 1.57, 0.0004, -0.18, 0.00036),
    (0.42, 22000, 0.48, 424, 0.55, 0.952, 0.0004, 0.952, 0.00036),
    (0.5, 22000, 0.5, 126, 0.28, 0.76, 0.00088, 1.41, 0.00048),
    (1, 15000, 0.43, 628, 0.22, 0.8, 0.0018, 0.4, 0.001),
    (0.25, 20200, 0.53, 1500, 0.83, 1.52, 0, 0, 0),
    (0.33, 22000, 0.73, 733, 0.44, 0.8, 0.0011, 1, 0.00008),
    (1, 17200, 0.74, 5600, 0.54, 0, 0.00072, -1, 0.00048),
]


class AmpSimulator(Effect):
    defaults = {1: 0.0, 4: 0.0, 5: 0.0, 6: 0.0}

    def rate(self, fs):
        fs = max(fs, 18000.0)
        self.fs = fs
        self.N = trunc(f32(0.005) * fs)
        self.ch = [dict(a=0.0, b=0.0, c=0.0, p=0.0, q=0.0, fb=0.0, fl=0.0, line=[0.0] * self.N) for _ in range(2)]
        self.w = 0
        self.sm = self.t = 0.0
        self.cSm = 2000 / fs
        self.refresh()

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.mix = x
        elif index == 2:
            H, F, E, P, Q, gA, tA, gB, tB = AMP_MODELS[trunc(f32(7.9 * x))]
            self.H, self.F, self.E, self.P, self.Q = H, F / fs, E, P / fs, Q
            self.gA, self.gB = gA, gB
            self.tA, self.tB = trunc(fs * f32(tA)), trunc(fs * f32(tB))
        elif index == 3: self.gD = math.exp(6 * x)
        elif index == 4: self.fbk = 0.06 * x * x
        elif index == 5: self.tr = 0.1 * (x - 0.5) * abs(x - 0.5)
        elif index == 6: self.stereo = x > 0.5

    def run(self, s, v, m, ra, rb):
        h = v + m - s["fl"] - self.Q * s["fb"] + self.eps
        s["fb"] += self.P * h
        s["fl"] += self.P * s["fb"]
        s["line"][self.w] = h
        c = h + self.gA * s["line"][ra] + self.gB * s["line"][rb]
        z = self.E * s["a"] + s["c"] + s["b"] + c + self.eps
        s["a"] -= self.F * z
        s["b"] += self.F * s["a"]
        s["c"] = c
        s["p"] -= self.H * (s["b"] + s["p"] + s["q"])
        s["q"] += self.H * s["p"]
        return 0.05 * s["q"] - self.tr * z

    def process(self, L, R):
        if self.mix == 0:
            return
        N = self.N
        wrap = lambda r: r - N if r > N - 1 else r
        ra, rb = wrap(self.w + self.tA), wrap(self.w + self.tB)
        clip = lambda u: min(max(self.gD * u, -0.3), 0.6)
        step = lambda r: N - 1 if r == 0 else r - 1
        for f in range(len(L)):
            l, r = L[f], R[f]
            if self.stereo:
                uL, uR = 2 * l + self.t, 2 * r + self.t
                oL = self.run(self.ch[0], clip(uL), uL, ra, rb)
                oR = self.run(self.ch[1], clip(uR), uR, ra, rb)
                self.sm += (0.5 * (oL + oR) - self.sm) * self.cSm
            else:
                m = 0.5 * (l + r) + self.t
                oL = oR = self.run(self.ch[0], clip(m), m, ra, rb)
                self.sm += (oL - self.sm) * self.cSm
            self.t = self.fbk * self.sm
            self.w, ra, rb = step(self.w), step(ra), step(rb)
            L[f], R[f] = l + (oL - l) * self.mix, r + (oR - r) * self.mix
        self.end_block()


class ModulateLR(Effect):
    defaults = {1: 0.0, 4: 0.5, 5: 0.5, 6: 0.5, 7: 0.5}

    def rate(self, fs):
        self.fs = fs
        self.s = 0.0
        self.counter = 0
        self.bank = [[0.0] * 12 for _ in range(10)]
        self.refresh()
        self.previous = self.mode

    def derive(self, index, x):
        fs = self.fs
        if index == 0: self.w = x
        elif index == 2: self.mode = trunc(f32(3.9 * x))
        elif index == 3:
            a = 1 - x
            self.cS = 1 - math.exp(-(200000 * a ** 3 + 200) / fs)
            self.cE = 1 - math.exp(-(600 * a ** 2 + 2) / fs)
            self.cV = 1 - math.exp(-math.exp(8 * a + 0.6) / fs)
        elif index == 4: self.gD = math.exp(4.6052 * x)
        elif index == 5: self.thru = trunc(f32(2.9 * x))

    def band(self, k, K, Lc):
        r, up, down = self.bank[k], self.bank[k - 1], self.bank[k + 1]
        m, c = up[3], up[7]
        r[0] = r[0] - Lc * (m + 0.2 * r[0] + r[1]); r[1] = r[1] + Lc * r[0]
        r[2] = r[2] - K * (r[1] + 0.2 * r[2] + r[3]); r[3] = r[3] + K * r[2]
        r[4] = r[4] - Lc * (c + 0.2 * r[4] + r[5]); r[5] = r[5] + Lc * r[4]
        r[6] = r[6] - K * (r[5] + 0.2 * r[6] + r[7]); r[7] = r[7] + K * r[6]
        r[11] = r[11] + (abs(r[2]) - r[11]) * self.cV
        y = r[11] * r[6] - 0.5 * down[9]
        r[8] = r[8] - Lc * (r[9] + r[8] + y + r[10]); r[9] = r[9] + Lc * r[8]; r[10] = y

    def process(self, L, R):
        if self.mode != self.previous:
            self.s, self.previous = 0.0, self.mode
            if self.mode == 3:
                self.bank = [[0.0] * 12 for _ in range(10)]
        w, gD, eps = self.w, self.gD, self.eps
        D, I = 1 - w * w, 0.1 * self.cE
        K = 32000 / self.fs
        Lc = 0.805 * K
        for f in range(len(L)):
            l, r = L[f], R[f]
            if self.mode == 0:
                self.s += (l + eps - self.s) * self.cS
                W = w * gD * r * self.s
            elif self.mode == 1:
                self.s = follow(self.s, abs(l), self.cE, I)
                W = w * gD * r * self.s
            elif self.mode == 2:
                j = 2 - abs(gD * l)
                j = 0.0 if j < 0 else j * j
                self.s = follow(self.s, j, self.cE, I)
                W = w * r * self.s
            else:
                self.counter -= 1
                if self.counter < 0: self.counter = 127
                self.bank[0][3], self.bank[0][7] = l + eps, r + eps
                for k in range(1, 9):
                    self.band(k, K, Lc)
                    if not (self.counter >> (k - 1)) & 1:
                        break
                W = (r + eps - self.s) * self.bank[1][11] * (0.5 * gD) + (0.03 * w * gD) * self.bank[1][9]
                self.s = r + eps
                l, r = l + eps, r + eps
            dl = r if self.thru == 2 else l
            dr = l if self.thru == 0 else r
            L[f], R[f] = W + D * dl, W + D * dr
        self.end_block()


TYPES = {
    "Hall Reverb": HallReverb, "Non-Linear Reverb": NonLinearReverb, "Early Reflections": EarlyReflections,
    "Delay": Delay, "Stereo Delay": StereoDelay, "Long Delay": LongDelay, "Tape Delay": TapeDelay,
    "Chorus": Chorus, "Ensemble": Ensemble, "Flanger": Flanger, "Phaser": Phaser,
    "Pan / Tremolo": PanTremolo, "Stereo Width": StereoWidth, "Rotary Speaker": RotarySpeaker,
    "Wah Pedal": WahPedal, "TalkBox": TalkBox,
    "Shelf EQ": ShelfEq, "Parametric EQ": ParametricEq,
    "Enhancer": Enhancer,
    "Limiter": Limiter, "Compressor": Compressor, "Multiband": Multiband, "Gate": Gate, "Distortion": Distortion, "Overdrive": Overdrive, "Bit Reduction": BitReduction,
    "Amp Simulator": AmpSimulator, "Modulate L/R": ModulateLR,
}


def make_input(kind, frames):
    L, R = [0.0] * frames, [0.0] * frames
    if kind == "impulse":
        L[0] = 1.0
    elif kind == "both":
        L[0] = R[0] = 1.0
    elif kind == "pulses":  # one impulse every 512 frames on the left: the taps' distances over time
        for i in range(0, frames, 512):
            L[i] = 1.0
    elif kind == "steady":  # constant levels: gains and static curves
        L, R = [0.5] * frames, [-0.25] * frames
    elif kind == "noise":  # the tests' 32-bit generator, left and right from two seeds
        L, R = noise(frames, 1), noise(frames, 2)
    elif kind == "steps":  # a square wave that steps from quiet to loud and back: attack and release
        for i in range(frames):
            level = 0.8 if frames // 3 <= i < 2 * frames // 3 else 0.02
            L[i] = level if (i // 20) % 2 else -level
            R[i] = 0.5 * L[i]
    return L, R


def noise(frames, seed):
    out = []
    for _ in range(frames):
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        out.append((seed >> 8) / 8388608.0 - 1.0)
    return out


def run(name, params, frames, kind="impulse", fs=44100.0, tempo=120.0):
    fx = TYPES[name]()
    for index, value in params.items():
        fx.p[index] = value  # derived when the rate applies every parameter
    fx.rate(fs)
    fx.beat(tempo, f32(tempo / (fs * 60.0)))
    L, R = make_input(kind, frames)
    for at in range(0, frames, BLOCK):
        l, r = L[at:at + BLOCK], R[at:at + BLOCK]
        fx.process(l, r)
        L[at:at + BLOCK], R[at:at + BLOCK] = l, r
    return np.array(L), np.array(R)


def rt60(ir, fs):
    """Reverberation time from the Schroeder backward integral, fitted between -5 and -25 dB."""
    energy = np.cumsum((ir ** 2)[::-1])[::-1]
    db = 10 * np.log10(energy / energy[0] + 1e-30)
    start, end = np.argmax(db <= -5), np.argmax(db <= -25)
    slope = np.polyfit(np.arange(start, end) / fs, db[start:end], 1)[0]
    return -60.0 / slope


def notches(ir, fs):
    spectrum = np.abs(np.fft.rfft(ir, 8192))
    freqs = np.fft.rfftfreq(8192, 1 / fs)
    found = signal.argrelmin(20 * np.log10(spectrum + 1e-12), order=40)[0]
    return [float(freqs[i]) for i in found if 50 < freqs[i] < fs / 2 - 200 and spectrum[i] < 0.3]


# (file, type, parameters, frames, input kind, rate, tempo, figures)
CASES = [
    ("hall_time0", "Hall Reverb", {0: 1.0, 2: 0.0, 3: 0.0}, 66150, "impulse", 44100.0, 120.0, "rt60"),
    ("hall_predelay", "Hall Reverb", {0: 0.5, 3: 0.3, 4: 0.2, 5: 0.4, 6: 0.3}, 6000, "impulse", 48000.0, 120.0, ""),
    ("nonlinear_time0", "Non-Linear Reverb", {0: 1.0, 2: 0.0}, 8000, "impulse", 44100.0, 120.0, "tailend"),
    ("nonlinear_time1", "Non-Linear Reverb", {0: 1.0, 2: 1.0, 3: 0.2}, 44100, "impulse", 44100.0, 120.0, "tailend"),
    ("reflections", "Early Reflections", {0: 0.8, 2: 0.6}, 4000, "impulse", 44100.0, 120.0, ""),
    ("delay_short", "Delay", {0: 1.0, 2: 0.0, 3: 0.6, 5: 0.5}, 2000, "impulse", 44100.0, 120.0, ""),
    ("delay_balance", "Delay", {0: 0.7, 2: 0.2, 4: 0.2}, 10000, "impulse", 44100.0, 120.0, ""),
    ("delay_synced", "Delay", {0: 1.0, 1: 1.0, 2: 1.0, 3: 0.0}, 46000, "impulse", 44100.0, 60.0, ""),
    ("stereo_delay_cross", "Stereo Delay", {0: 1.0, 2: 0.1, 3: 0.1}, 4000, "impulse", 44100.0, 120.0, ""),
    ("long_delay", "Long Delay", {0: 0.5, 2: 0.05, 3: 0.8, 4: 0.9}, 6000, "both", 44100.0, 120.0, ""),
    ("tape_defaults", "Tape Delay", {0: 1.0, 3: 1.0, 10: 0.5, 9: 1.0, 8: 0.3}, 16000, "pulses", 44100.0, 120.0, ""),
    ("tape_vintage", "Tape Delay", {0: 1.0, 2: 0.1, 3: 0.8, 4: 0.5, 10: 1.0}, 12000, "pulses", 44100.0, 120.0, ""),
    ("chorus_pulses", "Chorus", {0: 1.0, 2: 0.9, 3: 0.8, 4: 0.3}, 12288, "pulses", 44100.0, 120.0, ""),
    ("phaser_notches", "Phaser", {0: 0.5, 2: 0.0, 3: 0.5, 4: 0.0, 6: 0.5}, 8192, "impulse", 44100.0, 120.0, "notches"),
    ("phaser_feedback", "Phaser", {0: 0.8, 2: 0.7, 4: 0.6, 5: 0.2}, 4096, "both", 48000.0, 120.0, ""),
    ("ensemble_pulses", "Ensemble", {0: 0.8, 2: 0.7, 3: 0.9, 4: 0.5, 5: 0.6}, 12288, "pulses", 44100.0, 120.0, ""),
    ("tremolo_default", "Pan / Tremolo", {0: 0.5}, 30000, "steady", 44100.0, 120.0, ""),
    ("tremolo_shape", "Pan / Tremolo", {0: 1.0, 2: 0.9, 3: 0.1, 4: 0.8}, 8000, "steady", 48000.0, 120.0, ""),
    ("width_comb", "Stereo Width", {0: 0.6, 2: 0.7, 3: 0.8, 4: 0.3, 5: 0.6, 6: 0.9, 7: 0.6}, 4000, "noise", 44100.0, 120.0, ""),
    ("width_haas", "Stereo Width", {2: 0.4, 3: 0.5, 4: 0.5, 5: 0.5, 6: 0.5, 7: 1.0}, 2000, "both", 44100.0, 120.0, ""),
    ("width_swap", "Stereo Width", {2: 0.2, 4: 0.2, 5: 0.7, 6: 0.4, 7: 0.3}, 2000, "noise", 48000.0, 120.0, ""),
    ("shelf_defaults", "Shelf EQ", {}, 1000, "noise", 44100.0, 120.0, "response"),
    ("shelf_cut_boost", "Shelf EQ", {0: 0.4, 2: 0.0, 3: 0.9}, 3000, "impulse", 44100.0, 120.0, "response"),
    ("shelf_boost_cut", "Shelf EQ", {0: 0.6, 2: 1.0, 3: 0.2}, 3000, "noise", 48000.0, 120.0, "response"),
    ("parametric_defaults", "Parametric EQ", {}, 20000, "noise", 44100.0, 120.0, "response"),
    ("parametric_two", "Parametric EQ", {0: 0.45, 2: 0.9, 3: 0.3, 4: 0.6, 5: 0.2, 6: 0.75, 7: 1.0}, 20000,
     "impulse", 44100.0, 120.0, "response"),
    ("parametric_high", "Parametric EQ", {2: 0.8, 3: 0.97, 4: 0.3}, 16000, "noise", 48000.0, 120.0, "response"),
    ("distortion_dark", "Distortion", {0: 0.7, 2: 0.3, 3: 0.2, 4: 0.8, 5: 0.2}, 3000, "noise", 44100.0, 120.0, ""),
    ("distortion_thin", "Distortion", {0: 1.0, 2: 0.6, 3: 0.9, 4: 1.0, 5: 0.8}, 3000, "noise", 48000.0, 120.0, ""),
    ("overdrive", "Overdrive", {0: 0.8, 2: 0.4, 3: 0.7, 4: 0.6}, 3000, "noise", 44100.0, 120.0, ""),
    ("bits_linear", "Bit Reduction", {0: 1.0, 2: 0.3, 3: 0.6, 4: 0.4}, 3000, "noise", 44100.0, 120.0, ""),
    ("bits_compand", "Bit Reduction", {0: 0.6, 2: 0.7, 3: 0.9, 4: 1.0, 5: 1.0}, 3000, "noise", 48000.0, 120.0, ""),
    ("enhancer_defaults", "Enhancer", {}, 3000, "noise", 44100.0, 120.0, ""),
    ("enhancer_bright", "Enhancer", {0: 1.0, 2: 0.9, 3: 0.3, 4: 0.7}, 3000, "impulse", 48000.0, 120.0, ""),
    ("limiter_steps", "Limiter", {}, 9000, "steps", 44100.0, 120.0, ""),
    ("limiter_fast", "Limiter", {0: 0.7, 2: 0.3, 3: 0.9, 4: 0.8}, 6000, "noise", 48000.0, 120.0, ""),
    ("compressor_steps", "Compressor", {}, 9000, "steps", 44100.0, 120.0, ""),
    ("compressor_hard", "Compressor", {0: 0.6, 2: 0.2, 3: 1.0, 4: 0.7, 5: 0.9}, 9000, "steps", 48000.0, 120.0, ""),
    ("multiband_steps", "Multiband", {4: 0.5, 5: 0.3, 6: 0.6}, 9000, "steps", 44100.0, 120.0, ""),
    ("multiband_noise", "Multiband", {0: 0.4, 2: 0.8, 3: 0.3, 4: 1.0}, 4000, "noise", 8000.0, 120.0, ""),
    ("gate_steps", "Gate", {2: 0.8, 3: 1.0, 4: 0.5, 5: 0.5}, 9000, "steps", 44100.0, 120.0, ""),
    ("gate_hold", "Gate", {2: 0.9, 3: 0.7}, 12000, "steps", 48000.0, 120.0, ""),
    ("rotary_slow", "Rotary Speaker", {0: 0.8, 3: 0.3, 4: 0.4, 5: 0.5, 10: 0.6}, 6000, "pulses", 44100.0, 120.0, ""),
    ("rotary_fast", "Rotary Speaker", {0: 1.0, 2: 1.0, 3: 0.7, 6: 0.8, 8: 0.9, 9: 0.2}, 6000, "pulses", 48000.0, 120.0, ""),
    ("rotary_stop", "Rotary Speaker", {2: 0.1, 5: 1.0, 8: 1.0}, 4000, "impulse", 22050.0, 120.0, ""),
    ("wah_defaults", "Wah Pedal", {}, 6000, "noise", 44100.0, 120.0, ""),
    ("wah_pedal", "Wah Pedal", {0: 0.8, 4: 0.6, 5: 0.5, 6: 0.7}, 6000, "noise", 48000.0, 120.0, ""),
    ("wah_auto", "Wah Pedal", {0: 1.0, 3: 0.9, 4: 0.1, 6: 0.5, 7: 0.8}, 9000, "steps", 44100.0, 120.0, ""),
    ("wah_mod", "Wah Pedal", {0: 0.7, 2: 0.8, 3: 0.8, 4: 0.4, 5: 1.0, 6: 0.3}, 6000, "noise", 44100.0, 120.0, ""),
    ("talkbox_vowel", "TalkBox", {0: 1.0, 4: 0.6, 5: 0.5}, 6000, "noise", 44100.0, 120.0, ""),
    ("talkbox_env", "TalkBox", {0: 0.8, 3: 0.8, 4: 0.3, 5: 0.1, 6: 0.7, 7: 0.4}, 9000, "steps", 48000.0, 120.0, ""),
    ("amp_defaults", "Amp Simulator", {}, 4000, "noise", 44100.0, 120.0, ""),
    ("amp_stereo", "Amp Simulator", {0: 0.9, 2: 0.1, 3: 0.3, 4: 0.8, 5: 0.9, 6: 1.0}, 4000, "noise", 48000.0, 120.0, ""),
    ("amp_dark2", "Amp Simulator", {0: 1.0, 2: 0.875, 3: 0.7, 4: 1.0, 5: 0.2}, 4000, "impulse", 16000.0, 120.0, ""),
    ("flanger_pulses", "Flanger", {0: 0.6, 2: 0.8, 3: 0.7, 4: 0.5, 5: 0.2}, 12288, "pulses", 44100.0, 120.0, ""),
    ("modulate_ring", "Modulate L/R", {0: 0.7, 2: 0.0, 3: 0.3, 4: 0.4}, 3000, "noise", 44100.0, 120.0, ""),
    ("modulate_env", "Modulate L/R", {}, 9000, "steps", 44100.0, 120.0, ""),
    ("modulate_duck", "Modulate L/R", {0: 0.8, 2: 0.6, 3: 0.7, 4: 0.6, 5: 0.0}, 9000, "steps", 48000.0, 120.0, ""),
    ("vocoder_noise", "Modulate L/R", {0: 0.9, 2: 1.0, 3: 0.4, 5: 1.0}, 6000, "noise", 44100.0, 120.0, ""),
    ("vocoder_steps", "Modulate L/R", {0: 0.5, 2: 0.9, 3: 0.8, 4: 0.7}, 9000, "steps", 48000.0, 120.0, ""),
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    only = set(sys.argv[2:])
    for file, name, params, frames, kind, fs, tempo, figures in CASES:
        if only and file not in only:
            continue
        L, R = run(name, params, frames, kind, fs, tempo)
        lines = [f"# type {name}", f"# rate {fs}", f"# tempo {tempo}", f"# input {kind}", f"# frames {frames}"]
        lines += [f"# param {i} {v!r}" for i, v in params.items()]
        if figures == "rt60":
            lines.append(f"# figure rt60 {rt60(L, fs)!r}")
        elif figures == "tailend":
            energy = np.cumsum((L ** 2)[::-1])[::-1]
            lines.append(f"# figure tailend {int(np.argmax(energy < energy[0] * 1e-6))}")
        elif figures == "response":
            # The steady response of the difference equations, in dB, from 20 Hz to 20 kHz.
            fx = TYPES[name]()
            for index, value in params.items():
                fx.p[index] = value
            fx.rate(fs)
            for f in (20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000):
                lines.append(f"# figure db@{f} {20 * math.log10(abs(fx.response(f)))!r}")
        elif figures == "notches":
            for f in notches(L, fs):
                lines.append(f"# figure notch {f!r}")
        lines += [f"{l!r} {r!r}" for l, r in zip(L, R)]
        with open(os.path.join(out, file + ".txt"), "w") as handle:
            handle.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
