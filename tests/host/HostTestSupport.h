// A text receiver for the host tests.
#pragma once

#include <string>

#include "host/PPort.h"

namespace host_test {

struct TextResult final : ITextReceiver {
  void setText(const char* value) override { text = value ? value : ""; }
  std::string text;
};

}  // namespace host_test
