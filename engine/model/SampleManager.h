// SampleManager: the single owner of zones, shared sample paths and sample streams.
// Stand-in until the sample manager subsystem is built.
#pragma once

#include <cstdint>

class Zone;
class ProgramNode;
class VstPath;
class SampleStream;

class SampleManager {
 public:
  SampleManager(double sampleRate = 44100.0, int32_t blockSize = 512, int32_t outputs = 2)
      : sampleRate(sampleRate), blockSize(blockSize), outputs(outputs) {}

  // A counted zone of this manager with its parent link set; null when it can't be made.
  Zone* allocateZone(ProgramNode* parent);
  // Gives up the node's hold on the zone; null is ignored.
  void freeZone(Zone* zone);
  void releasePath(VstPath* path);
  void releaseSample(SampleStream* stream);
  // The instrument's total output channel count; zones wrap their bus number with it.
  int32_t outputCount() const { return outputs; }
  int32_t zoneCount() const { return zones; }

  double sampleRate;
  int32_t blockSize;

 private:
  int32_t outputs;
  int32_t zones = 0;
};
