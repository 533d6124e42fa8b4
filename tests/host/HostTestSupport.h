// A text receiver for the host tests, and their pitch measure.
#pragma once

#include <string>

#include "host/PPort.h"
#include "tests/host/PitchMeasure.h"

namespace host_test {

struct TextResult final : ITextReceiver {
  void setText(const char* value) override { text = value ? value : ""; }
  std::string text;
};

}  // namespace host_test
