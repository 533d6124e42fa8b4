#!/usr/bin/env python3
"""The instrument and FluidSynth on the same sample, notes and machine, run in turn.

Each run is one process of render_own (VarnixPlayer.so through its VST 2.4 entry, the default
bank beside it, the plain saw's program saw.fxp loaded: the default zone over all keys with room
for 128 voices, so every note sounds) or render_fs (FluidSynth on the same saw as a
one-zone SF2 with its low-pass), pinned with taskset. Per N: real-time voices per core from the
render loop's process CPU time (every thread), median and best of the runs, and our ratio to
FluidSynth. Start-up (load, open, program, mains on): in-process CPU and wall time, the whole
process's CPU, peak RSS and page faults of a run that renders nothing, with the range of the runs;
--ns "" measures the start-up alone.

With --program the instrument plays its program saw_mod.fxp (the saw in stereo through the 24 dB
ladder at 2000 Hz swept by an envelope, with vibrato) and FluidSynth saw_lpf_mod.sf2 (its low-pass
swept by the modulation envelope, with vibrato of the same shape).

usage: side_by_side.py RENDER_OWN PLUGIN_SO RENDER_FS WORKLOAD_DIR
                       [--reps 7] [--seconds 30] [--ns 32,64,96] [--cores 2,3] [--program]
"""
import argparse
import os
import statistics
import subprocess
import sys

ap = argparse.ArgumentParser()
for name in ("own", "plugin", "fs", "workload"):
    ap.add_argument(name)
ap.add_argument("--reps", type=int, default=7)
ap.add_argument("--seconds", default="30")
ap.add_argument("--ns", default="32,64,96")
ap.add_argument("--cores", default="2,3")
ap.add_argument("--program", action="store_true")
a = ap.parse_args()
NS = [int(x) for x in a.ns.split(",") if x]
PEERS = ("fluidsynth", "varnix")
sf2 = "saw_lpf_mod.sf2" if a.program else "saw_lpf.sf2"
# The plain saw as the default zone with room for 128 voices (saw.wav would load it with the
# default group of 16, and the notes past 16 would be stolen, not played).
own = ["--program", os.path.join(a.workload, "saw_mod.fxp" if a.program else "saw.fxp")]
commands = {
    "fluidsynth": lambda n, s: [a.fs, os.path.join(a.workload, sf2), str(n), s],
    "varnix": lambda n, s: [a.own, a.plugin] + own + [str(n), s],
}


def run(cmd):
    p = subprocess.run(["taskset", "-c", a.cores] + cmd, capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(cmd), p.returncode, p.stderr.strip()))
    f = p.stdout.split()
    return {f[i]: float(f[i + 1]) for i in range(0, len(f) - 1, 2)}


def whole(cmd):
    # The whole process as the system accounts it: CPU, peak RSS and page faults.
    p = subprocess.Popen(["taskset", "-c", a.cores] + cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, ru = os.wait4(p.pid, 0)
    if status != 0:
        sys.exit("%s failed: %s" % (" ".join(cmd), p.stderr.read().decode().strip()))
    return {"cpu": ru.ru_utime + ru.ru_stime, "rss": ru.ru_maxrss / 1024.0, "faults": ru.ru_minflt + ru.ru_majflt}


res = {}
for r in range(a.reps):
    for n in NS:
        for name in PEERS:
            res.setdefault((name, n), []).append(run(commands[name](n, a.seconds)))
    for name in PEERS:
        res.setdefault((name, "startup"), []).append(run(commands[name](0, "0")))
        res.setdefault((name, "process"), []).append(whole(commands[name](0, "0")))

med = statistics.median
print("%d runs of %s s each, cores %s, %s; medians, best in brackets" % (
    a.reps, a.seconds, a.cores, "the modulated program" if a.program else "the plain saw"))
print("%4s  %22s  %22s  %13s" % ("N", "FluidSynth voices/core", "Varnix voices/core", "ratio"))
s = float(a.seconds)
for n in NS:
    row = {}
    for name in PEERS:
        cpus = [x["render_cpu"] for x in res[(name, n)]]
        row[name] = (n * s / med(cpus), n * s / min(cpus))
    ratio = row["varnix"][0] / row["fluidsynth"][0]
    best = row["varnix"][1] / row["fluidsynth"][1]
    print("%4d  %13.0f (%6.0f)  %13.0f (%6.0f)  %5.2f (%5.2f)" % (n, *row["fluidsynth"], *row["varnix"], ratio, best))
print()
print("%-10s  %14s  %14s  %14s  %8s  %12s  %14s" % ("start-up", "in-process CPU", "in-process wall", "process CPU",
                                                   "RSS MB", "page faults", "faults in it"))
startup = {}
for name in PEERS:
    v, w = res[(name, "startup")], res[(name, "process")]
    startup[name] = med([x["startup_cpu"] for x in v])
    print("%-10s  %12.4f s  %12.4f s  %12.4f s  %8.1f  %12.0f  %14.0f" % (
        name, startup[name], med([x["startup_wall"] for x in v]), med([x["cpu"] for x in w]),
        med([x["rss"] for x in w]), med([x["faults"] for x in w]), med([x["startup_faults"] for x in v])))
    # The spread of the runs: lowest and highest.
    span = lambda values: "%.4f-%.4f" % (min(values), max(values))
    print("%-10s  %14s  %14s  %14s  %8s" % (
        "  range", span([x["startup_cpu"] for x in v]), span([x["startup_wall"] for x in v]), span([x["cpu"] for x in w]),
        "%.1f-%.1f" % (min(x["rss"] for x in w), max(x["rss"] for x in w))))
ratios = [o["startup_cpu"] / f["startup_cpu"] for o, f in zip(res[("varnix", "startup")], res[("fluidsynth", "startup")])]
print("start-up ratio (in-process CPU, Varnix / FluidSynth): %.2f (run by run %.2f-%.2f)" % (
    startup["varnix"] / startup["fluidsynth"], min(ratios), max(ratios)))
