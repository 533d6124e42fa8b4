// SampleInfoPanel: the values of the browser's sample info panel ("sampleInfo"): what one
// sample is (channels, format, size, length, pitch, tune) and its loop, or "No Selection".
#pragma once

#include <cstdint>

#include "browser/BrowserNode.h"
#include "framework/ui/views/values/FValueTable.h"

class SampleInfoPanel : public FController {
 public:
  CM_CLASS_NAME_OPERATIONS(SampleInfoPanel, FController)

  // "state": 0 nothing selected, 1 a sample without audio, 2 a sample shown in full.
  static constexpr int32_t kNothing = 0;
  static constexpr int32_t kNoAudio = 1;
  static constexpr int32_t kShown = 2;

  SampleInfoPanel();

  UValue* findValue(const char* name) override { return values.findValue(name); }
  bool testCondition(const char* name) override;

  // Null info or name: "No Selection".
  void show(const browser::SampleInfo* info, const char* name);

  FValueTable& getValues() { return values; }

 private:
  FValueTable values;
};
