// The VstEvents block a host hands its plug-in each audio block: made once with room for its
// largest count, every record a MIDI event of 24 bytes, so filling it allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/vst/VstTypes.h"

class HostEventBlock {
 public:
  explicit HostEventBlock(int32_t capacity);
  HostEventBlock(const HostEventBlock&) = delete;
  HostEventBlock& operator=(const HostEventBlock&) = delete;

  VstEvents* get() { return header; }
  int32_t getCapacity() const { return capacity; }
  const VstMidiEvent& at(int32_t index) const { return records[static_cast<size_t>(index)]; }

 private:
  int32_t capacity;
  std::unique_ptr<VstMidiEvent[]> records;
  std::unique_ptr<unsigned char[]> storage;
  VstEvents* header = nullptr;
};
