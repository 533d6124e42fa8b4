// SampleManager: the single owner of zones, shared sample paths and sample streams.
// Stand-in until the sample manager subsystem is built.
#include "engine/model/SampleManager.h"

#include "engine/model/Zone.h"
#include "support/VstPath.h"

Zone* SampleManager::allocateZone(ProgramNode* parent) {
  Zone* zone = new Zone(this, sampleRate, blockSize);
  if (zone == nullptr) return nullptr;
  zone->parent = parent;
  ++zones;
  return zone;
}

void SampleManager::freeZone(Zone* zone) {
  if (zone == nullptr) return;
  --zones;
  zone->release();
}

void SampleManager::releasePath(VstPath* path) {
  if (path != nullptr) path->release();
}

void SampleManager::releaseSample(SampleStream*) {}
