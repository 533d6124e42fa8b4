/* The yardstick's side of the side-by-side run: FluidSynth through libfluidsynth.so.3, looked up
   at run time so that building it needs no FluidSynth. Reverb and chorus off, polyphony 512,
   44.1 kHz, one core, 4th-order interpolation; N notes on channel 0 (keys centred on 60,
   velocity 127) through `seconds` of 512-frame blocks. Prints the same line as render_own. */
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

/* Settings and synth are both opaque pointers here, so the compiler will not notice if one is
   passed for the other. */
typedef void fluid;
/* dlsym returns untyped addresses, so these hand-written signatures must match the library's own;
   nothing checks them. */
static struct {
  fluid* (*new_settings)(void);
  int (*setint)(fluid*, const char*, int);
  int (*setnum)(fluid*, const char*, double);
  fluid* (*new_synth)(fluid*);
  int (*sfload)(fluid*, const char*, int);
  int (*noteon)(fluid*, int, int, int);
  int (*set_interp)(fluid*, int, int);
  int (*program_change)(fluid*, int, int);
  int (*write_float)(fluid*, int, void*, int, int, void*, int, int);
  void (*delete_synth)(fluid*);
  void (*delete_settings)(fluid*);
} fs;

/* Returns 0 at the first symbol the library lacks, after naming it on stderr; main then gives up
   before calling anything. */
static int bind(void* lib) {
/* Storing through a void** avoids a cast from an object pointer to a function pointer, which ISO C
   does not define. */
#define BIND(field, name) if (!(*(void**)&fs.field = dlsym(lib, name))) { fprintf(stderr, "missing %s\n", name); return 0; }
  BIND(new_settings, "new_fluid_settings") BIND(setint, "fluid_settings_setint") BIND(setnum, "fluid_settings_setnum")
  BIND(new_synth, "new_fluid_synth") BIND(sfload, "fluid_synth_sfload") BIND(noteon, "fluid_synth_noteon")
  BIND(set_interp, "fluid_synth_set_interp_method") BIND(program_change, "fluid_synth_program_change")
  BIND(write_float, "fluid_synth_write_float") BIND(delete_synth, "delete_fluid_synth")
  BIND(delete_settings, "delete_fluid_settings")
#undef BIND
  return 1;
}

static double clock_of(clockid_t id) { struct timespec t; clock_gettime(id, &t); return t.tv_sec + t.tv_nsec * 1e-9; }
/* Process time adds up all threads, so work the library did on another thread would be counted
   too. */
static double cpu(void) { return clock_of(CLOCK_PROCESS_CPUTIME_ID); }
static double wall(void) { return clock_of(CLOCK_MONOTONIC); }
static long faults(void) { struct rusage ru; getrusage(RUSAGE_SELF, &ru); return ru.ru_minflt + ru.ru_majflt; }
/* On Linux ru_maxrss is in kilobytes. It is a peak and never falls, so the start-up figure has to
   be read before rendering begins. */
static double rss_mb(void) { struct rusage ru; getrusage(RUSAGE_SELF, &ru); return ru.ru_maxrss / 1024.0; }

int main(int argc, char** argv) {
  if (argc < 4) { fprintf(stderr, "usage: %s sound.sf2 N seconds\n", argv[0]); return 1; }
  const int n = atoi(argv[2]);
  const double seconds = atof(argv[3]);
  /* The counters start before dlopen, so loading and binding the library belong to the start-up
     figures. */
  const long f0 = faults();
  const double c0 = cpu(), w0 = wall();
  void* lib = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!lib) { fprintf(stderr, "%s (bench/peers/setup installs it)\n", dlerror()); return 1; }
  if (!bind(lib)) return 1;
  fluid* s = fs.new_settings();
  /* The settings are filled in before the synth is created from them. */
  fs.setint(s, "synth.reverb.active", 0);
  fs.setint(s, "synth.chorus.active", 0);
  fs.setint(s, "synth.polyphony", 512);
  fs.setnum(s, "synth.sample-rate", 44100.0);
  fs.setint(s, "synth.cpu-cores", 1);
  fluid* syn = fs.new_synth(s);
  if (!syn || fs.sfload(syn, argv[1], 1) < 0) { fprintf(stderr, "sf2 not loaded\n"); return 1; }
  /* Channel -1 applies the method to all channels. */
  fs.set_interp(syn, -1, 4);
  fs.program_change(syn, 0, 0);
  const double c1 = cpu(), w1 = wall();
  const long f1 = faults();
  const double startup_rss = rss_mb();
  static float left[512], right[512];
  /* Rounded to whole blocks: 10 seconds give 861 blocks, or 440832 frames. The voices figure below
     uses this length, not `seconds`. */
  const long blocks = lround(seconds * 44100.0 / 512.0);
  double energy = 0;
  long counted = 0;
  const double w2 = wall(), c2 = cpu();
  for (long b = 0; b < blocks; ++b) {
    /* The notes start inside the timed part. Eight notes take keys 56 to 63; up to 121 notes stay
       within MIDI's 0 to 127. */
    if (b == 0) for (int i = 0; i < n; ++i) fs.noteon(syn, 0, 60 - n / 2 + i, 127);
    fs.write_float(syn, 512, left, 0, 1, right, 0, 1);
    /* The level is taken from the left channel of the middle block alone, which shows that the
       notes were sounding. */
    if (b == blocks / 2) { for (int i = 0; i < 512; ++i) energy += (double)left[i] * left[i]; counted += 512; }
  }
  const double c3 = cpu(), w3 = wall();
  /* The synth goes first, because it still refers to its settings. */
  fs.delete_synth(syn);
  fs.delete_settings(s);
  /* voices_per_core is notes times seconds of audio over CPU seconds: 100 notes for 861 blocks in
     2 seconds of CPU give 500. */
  printf("N %d seconds %.1f startup_cpu %.4f startup_wall %.4f startup_faults %ld startup_rss_MB %.1f render_cpu %.4f "
         "render_wall %.4f rms %.4f maxrss_MB %.1f faults %ld voices_per_core %.0f\n",
         n, seconds, c1 - c0, w1 - w0, f1 - f0, startup_rss, c3 - c2, w3 - w2, counted ? sqrt(energy / counted) : 0.0,
         rss_mb(), faults() - f0, n > 0 ? n * (blocks * 512 / 44100.0) / (c3 - c2) : 0.0);
  return 0;
}
