// VoiceGroupList: the voices of one voice group of a program, with their limit.
// Stand-in until the voice allocation subsystem is built.
#pragma once

#include <cstdint>

#include "engine/model/VoiceGroupRecord.h"

class VoiceGroupList : public VoiceGroupRecord {
 public:
  explicit VoiceGroupList(int32_t limit = 16) : VoiceGroupRecord(limit) {}

  int32_t count = 0;
  int32_t stealMode = 0;
  uint8_t overflow = 0;
};
