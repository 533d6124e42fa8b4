// yieldToUserInterface: what long work on the user-interface thread calls now and then, so that
// windows keep painting and a Cancel button or Esc is heard. A full message passes at most every
// 250 ms (at once while a mouse press waits); between them deferred changes, one paint and one
// timer message at most every 30 ms. Tick counts are the controller's.
#pragma once

#include <cstdint>

void yieldToUserInterface();

// How often each kind of pass may run, and the process-wide ticks of the last ones (tests).
struct UUserInterfaceYield {
  static constexpr uint32_t kFullPassMs = 250;
  static constexpr uint32_t kLightPassMs = 30;
  static void reset();
  static uint32_t lastFullPass();
  static uint32_t lastLightPass();
};
