// The high-resolution clock and the processing-load meter.
#pragma once

#include <cstdint>

// A monotonic clock in nanoseconds.
double nowNanoseconds();

// How much of one block's playing time the work since start took.
class VstLoadMeter {
 public:
  VstLoadMeter() { reset(); }
  void reset();
  void start();
  void startBlock(int32_t frames);
  void accumulate();
  // The share of a block's playing time spent since the start (peak kept); 0 after a gap of a
  // second or more.
  double load();
  // The mean of the accumulated times in nanoseconds; 0 before the first.
  double average(int32_t* count) const;
  double peak() const { return peakLoad; }
  void setSampleRate(double rate) { sampleRate = rate; }

 private:
  double startTime = 0.0;
  double lastTime = 0.0;
  double totalTime = 0.0;
  double peakLoad = 0.0;
  int32_t measurements = 0;
  int32_t blockSize = 1024;
  double sampleRate = 44100.0;
};
