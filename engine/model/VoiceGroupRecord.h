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

  int32_t limit;
};
