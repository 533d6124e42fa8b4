// PluginParameterTargets: names and values of controller targets through the instrument.
#include "engine/voice/VsMidiTargetList.h"

#include <cstdio>
#include <cstring>

#include "engine/voice/EngineHost.h"

// The number shown counts from 1. Text longer than size is cut and still terminated.
void VsMidiTargetList::quickControlName(int32_t number, char* text, int32_t size) {
  std::snprintf(text, static_cast<size_t>(size), "Quick Control %d", number);
}

bool PluginParameterTargets::setTargetValue(int32_t channel, int32_t target, float value) {
  if (target < kFirstQuickControl) {
    plugin.setParameterFromController(channel, target, value, 0);
  } else {
    plugin.setQuickControlFromController(channel, target, value, 1);
  }
  return true;
}

void PluginParameterTargets::parameterName(int32_t n) {
  // The instrument's names are short, but the scratch is roomy so a long one cannot overrun.
  char text[256] = {};
  plugin.targetParameterName(kFirstPartParameter + n, text);
  // Terminating at the last byte that is copied cuts a long name to kNameSize - 1 characters and
  // keeps name a valid string.
  text[kNameSize - 1] = 0;
  std::memcpy(name, text, kNameSize);
}

// Matches exactly, including case, by writing one candidate after another into name. The wanted
// text must therefore not be the pointer targetName() returned.
int32_t PluginParameterTargets::findTarget(const char* wanted) {
  if (wanted == nullptr) return -1;
  for (int32_t n = 0; n < kPartParameters; ++n) {
    parameterName(n);
    if (std::strcmp(name, wanted) == 0) return n;
  }
  for (int32_t k = 1; k <= kQuickControls; ++k) {
    quickControlName(k, name, kNameSize);
    // k counts from 1, so "Quick Control 1" maps to kFirstQuickControl itself.
    if (std::strcmp(name, wanted) == 0) return kFirstQuickControl - 1 + k;
  }
  return -1;
}

// The result points into this object and is overwritten by the next name lookup; copy it to keep
// it. A negative target gives an empty string.
const char* PluginParameterTargets::targetName(int32_t target) {
  name[0] = 0;
  if (target < kFirstQuickControl) {
    if (target >= 0) parameterName(target);
  } else {
    quickControlName(target - (kFirstQuickControl - 1), name, kNameSize);
  }
  return name;
}

// Here the index counts from 0, unlike the number in the displayed name.
int32_t PluginParameterTargets::extraTarget(int32_t index) {
  return index >= 0 && index < kQuickControls ? kFirstQuickControl + index : -1;
}
