// libFuzzer target: the XML tokenizer with a reader that walks every element.
#include <cstddef>
#include <cstdint>

#include "support/FxmlParser.h"

namespace {
class Walker : public FxmlParser {
 public:
  using FxmlParser::FxmlParser;
  bool onText(const char*) override { return true; }
  bool onStartElement(const char* name, bool isEmpty, int32_t, const char* const*, const char* const*) override {
    return isEmpty ? true : parse(name);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  Walker walker(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  walker.parse(nullptr);
  return 0;
}
