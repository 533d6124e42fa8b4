#include "host/HostEventBlock.h"

#include <cstring>
#include <new>

HostEventBlock::HostEventBlock(int32_t capacity)
    : capacity(capacity), records(new (std::nothrow) VstMidiEvent[static_cast<size_t>(capacity)]()) {
  const size_t bytes = sizeof(VstEvents) + sizeof(VstEvent*) * static_cast<size_t>(capacity > 2 ? capacity - 2 : 0);
  storage.reset(new (std::nothrow) unsigned char[bytes]());
  if (!records || !storage) {
    this->capacity = 0;
    return;
  }
  header = new (storage.get()) VstEvents{};
  // The records run past the two slots the declaration names: address them through a pointer.
  VstEvent** slots = header->events;
  for (int32_t i = 0; i < capacity; ++i) {
    records[static_cast<size_t>(i)].type = kVstMidiType;
    records[static_cast<size_t>(i)].byteSize = 24;
    slots[i] = reinterpret_cast<VstEvent*>(&records[static_cast<size_t>(i)]);
  }
}
