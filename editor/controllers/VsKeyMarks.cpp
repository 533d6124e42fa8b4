// The keyboard's key-switch marks.
#include "editor/controllers/VsKeyMarks.h"

#include <cstring>

#include "engine/model/ProgramNode.h"

void collectKeyMarks(const ProgramNode* program, int8_t marks[128]) {
  std::memset(marks, 0, 128);
  if (!program) return;
  uint8_t switches[128] = {};
  uint8_t resets[128] = {};
  program->markKeySwitchKeys(switches);
  program->markTriggerKeys(resets);
  int32_t nextSwitch = 1;
  int32_t nextReset = -1;
  // The marks are signed bytes: past 127 keys of one kind the numbers stop growing.
  for (int32_t key = 0; key < 128; ++key) {
    if (switches[key]) {
      marks[key] = static_cast<int8_t>(nextSwitch);
      if (nextSwitch < 127) ++nextSwitch;
    } else if (resets[key]) {
      marks[key] = static_cast<int8_t>(nextReset);
      if (nextReset > -127) --nextReset;
    }
  }
}
