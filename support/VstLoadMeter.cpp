// The monotonic clock and the load meter.
#include "support/VstLoadMeter.h"

#include <time.h>

// Measures elapsed work against a monotonic clock, which setting the wall time does not disturb.
// After start or startBlock, load gives the share of one block's time used so far, and accumulate
// adds the elapsed nanoseconds to the sum behind average.
double nowNanoseconds() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0.0;
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

void VstLoadMeter::reset() {
  measurements = 0;
  totalTime = 0.0;
  peakLoad = 0.0;
  blockSize = 1024;
  sampleRate = 44100.0;
}

void VstLoadMeter::start() { startTime = nowNanoseconds(); }

void VstLoadMeter::startBlock(int32_t frames) {
  startTime = nowNanoseconds();
  blockSize = frames;
}

void VstLoadMeter::accumulate() {
  const double now = nowNanoseconds();
  lastTime = now;
  ++measurements;
  totalTime += now - startTime;
}

double VstLoadMeter::load() {
  lastTime = nowNanoseconds();
  const double elapsed = lastTime - startTime;
  if (elapsed >= 1e9 || blockSize <= 0) return 0.0;
  // At 48000 Hz a 480-frame block lasts 10 ms, so 5 ms of work gives 100 * 0.005 = 0.5.
  const double value = sampleRate / blockSize * (elapsed * 1e-9);
  if (value > peakLoad) peakLoad = value;
  return value;
}

double VstLoadMeter::average(int32_t* count) const {
  if (count != nullptr) *count = measurements;
  return measurements > 0 ? totalTime / measurements : 0.0;
}
