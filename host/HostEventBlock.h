// The VstEvents block a host hands its plug-in each audio block: made once with room for its
// largest count, every record room enough for a MIDI event of 24 bytes or a system-exclusive
// event, so filling it allocates nothing.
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
  const VstMidiEvent& at(int32_t index) const { return records[static_cast<size_t>(index)].midi; }
  // What record `index` holds: a MIDI event or a system-exclusive one.
  int32_t typeAt(int32_t index) const { return records[static_cast<size_t>(index)].midi.type; }
  const VstMidiSysexEvent& sysexAt(int32_t index) const { return records[static_cast<size_t>(index)].sysex; }

  // Record `index` as a MIDI event at the block's first frame, every field but the bytes 0.
  void setMidi(int32_t index, uint8_t status, uint8_t data1, uint8_t data2);
  // Record `index` as a system-exclusive event over the caller's bytes, which must stay valid
  // until the plug-in's call with the block returns.
  void setSysex(int32_t index, const uint8_t* bytes, int32_t size);

 private:
  union Record {
    VstMidiEvent midi;
    VstMidiSysexEvent sysex;
  };

  int32_t capacity;
  std::unique_ptr<Record[]> records;
  std::unique_ptr<unsigned char[]> storage;
  VstEvents* header = nullptr;
};
