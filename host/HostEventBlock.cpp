/*
 * Holds a reusable VST event list whose memory is allocated once, so filling it needs no
 * allocation. The constructor ties each slot to its own record, and the setters only rewrite
 * records in place; neither checks the index.
 */
#include "host/HostEventBlock.h"

#include <cstring>
#include <new>

HostEventBlock::HostEventBlock(int32_t capacity)
    : capacity(capacity), records(new (std::nothrow) Record[static_cast<size_t>(capacity)]()) {
  // The declaration already contains two slots, so a capacity of 10 adds room for 8 more pointers.
  const size_t bytes = sizeof(VstEvents) + sizeof(VstEvent*) * static_cast<size_t>(capacity > 2 ? capacity - 2 : 0);
  storage.reset(new (std::nothrow) unsigned char[bytes]());
  if (!records || !storage) {
    // A failed allocation shows as capacity 0.
    this->capacity = 0;
    return;
  }
  header = new (storage.get()) VstEvents{};
  // The records run past the two slots the declaration names: address them through a pointer.
  VstEvent** slots = header->events;
  for (int32_t i = 0; i < capacity; ++i) {
    records[static_cast<size_t>(i)].midi.type = kVstMidiType;
    records[static_cast<size_t>(i)].midi.byteSize = 24;
    slots[i] = reinterpret_cast<VstEvent*>(&records[static_cast<size_t>(i)]);
  }
}

void HostEventBlock::setMidi(int32_t index, uint8_t status, uint8_t data1, uint8_t data2) {
  VstMidiEvent& midi = records[static_cast<size_t>(index)].midi;
  // A record that carried a system-exclusive event last time is made a plain MIDI one again.
  if (midi.type != kVstMidiType) {
    std::memset(&records[static_cast<size_t>(index)], 0, sizeof(Record));
    midi.type = kVstMidiType;
    midi.byteSize = 24;
  }
  midi.midiData[0] = static_cast<char>(status);
  midi.midiData[1] = static_cast<char>(data1);
  midi.midiData[2] = static_cast<char>(data2);
}

// The bytes are referenced, not copied, so they must stay valid until the plug-in has handled the
// event. Clearing the record first removes leftovers of a MIDI event.
void HostEventBlock::setSysex(int32_t index, const uint8_t* bytes, int32_t size) {
  std::memset(&records[static_cast<size_t>(index)], 0, sizeof(Record));
  VstMidiSysexEvent& sysex = records[static_cast<size_t>(index)].sysex;
  sysex.type = kVstSysExType;
  sysex.byteSize = static_cast<int32_t>(sizeof(VstMidiSysexEvent));
  sysex.dumpBytes = size;
  sysex.sysexDump = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
}
