// The rack's 'VsFx' record: slots by effect name with their presets, output buses, send levels.
#include <algorithm>

#include "engine/effects/EffectRack.h"
#include "engine/effects/EffectSlot.h"
#include "engine/effects/VsEffectPreset.h"
#include "support/VstFileStream.h"
#include "support/VstSizedSection.h"

bool EffectRack::write(VstFileStream& stream) {
  stream.writeInt32(kTag);
  VstSizedSection section(&stream);
  section.beginWrite();
  stream.writeInt32(1);
  stream.writeInt32(slots);
  for (int32_t i = 0; i < slots; ++i) {
    EffectSlot* current = slot(i);
    stream.writeInt32(current ? 1 : 0);
    if (current) {
      stream.writeText(current->typeName(), true);
      stream.writeInt32(current->isActive() ? 1 : 0);
      VsEffectPreset preset;
      current->capturePreset(preset);
      preset.writeBinary(stream);
    }
    stream.writeInt32(outputBus[i]);
  }
  stream.writeInt32(reserved);
  // The word after `reserved` was always written 0 and never read: its lowest bit keeps the
  // rack's bypass, so a record from before reads as not bypassed and older readers skip it.
  stream.writeInt32(bypassed ? kBypassedBit : 0);
  stream.writeInt32(sends);
  for (int32_t j = 0; j < sends; ++j) {
    stream.writeFloat(sendLevel[j]);
    stream.writeInt32(0);
  }
  section.endWrite();
  return true;
}

bool EffectRack::read(VstFileStream& stream) {
  removeAll();
  bypassed = false;
  int32_t tag = 0;
  if (!stream.readInt32(&tag) || tag != kTag) return false;
  VstSizedSection section(&stream);
  section.beginRead();
  // The stored size may point behind the size field or past the data; the end is held between.
  const int64_t end = std::max(stream.tell(), std::min(section.end(), stream.size()));
  const bool whole = readBody(stream, end);
  stream.seek(end, 0);
  return whole;
}

// Every stored count is bounded by the bytes left in the record (each entry takes at least 4),
// and the reading stops at the first value the stream cannot give.
bool EffectRack::readBody(VstFileStream& stream, int64_t end) {
  auto bounded = [&](int32_t n) -> int32_t {
    const int64_t left = (end - stream.tell()) / 4;
    return n < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(n, std::max<int64_t>(left, 0)));
  };
  int32_t version = 0;
  int32_t stored = 0;
  if (!stream.readInt32(&version) || !stream.readInt32(&stored)) return false;
  stored = bounded(stored);
  slots = std::min(stored, kMaxSlots);
  for (int32_t i = 0; i < stored; ++i) {
    int32_t present = 0;
    if (!stream.readInt32(&present)) return false;
    if (present != 0) {
      char name[VsEffectPreset::kNameSize];
      stream.readLine(name, VsEffectPreset::kNameSize);
      int32_t on = 0;
      if (!stream.readInt32(&on)) return false;
      VsEffectPreset preset;
      if (!preset.readBinary(stream)) return false;
      if (i < slots) {
        EffectSlot* made = EffectTypeList::shared().createByName(name);
        if (made) made->applyPreset(preset);
        setSlot(i, made);
        if (made) setSlotActive(i, on != 0);
      }
    }
    int32_t bus = 0;
    if (!stream.readInt32(&bus)) return false;
    if (i < slots) outputBus[i] = bus;
  }
  int32_t flags = 0;
  int32_t storedSends = 0;
  if (!stream.readInt32(&reserved) || !stream.readInt32(&flags) || !stream.readInt32(&storedSends)) return false;
  if (flags & kBypassedBit) {
    bypassed = true;
    updateHasEffect();
  }
  int32_t zero = 0;
  storedSends = bounded(storedSends);
  sends = std::min(storedSends, kMaxSlots);
  for (int32_t j = 0; j < storedSends; ++j) {
    float level = 0.0f;
    if (!stream.readFloat(&level) || !stream.readInt32(&zero)) return false;
    if (j < sends) sendLevel[j] = level;
  }
  return true;
}
