// Stand-in until the native windows subsystem is built.
// UKeyCode: a key as the framework sees it, three bytes.
#pragma once

#include <cstdint>

struct UKeyCode {
  enum Modifier : uint8_t { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

  uint8_t character = 0;
  uint8_t virtualKey = 0;
  uint8_t modifiers = 0;
};
