// VoiceGroupRecord: the part of a program's voice group that the zone model reads and edits (its limit).
#pragma once

#include <cstdint>

// The voice layer's VoiceGroupList derives from this record, so the program tree can hold its voice
// groups and the zone parameter "Voices" can edit their limit without the model knowing the voices.
class VoiceGroupRecord {
 public:
  explicit VoiceGroupRecord(int32_t limit = 16) : limit(limit) {}
  // Program nodes delete their lists through this record.
  virtual ~VoiceGroupRecord() = default;

  // The steal mode travels with the program record; the voice layer's list may keep its own
  // copy, so it goes through these two.
  virtual int32_t getStealMode() const { return stealMode; }
  virtual void setStealMode(int32_t mode) { stealMode = mode; }

  int32_t limit;

 private:
  int32_t stealMode = 0;
};
