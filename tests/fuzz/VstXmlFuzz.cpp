// libFuzzer target: the parameter-structure document reader, then a walk that evaluates every id.
#include <cstddef>
#include <cstdint>

#include "plugin/VSTParamStructure.h"

namespace {
class Sink : public IVSTParamClient {
 public:
  void param(VSTParamNode*, int32_t id, VSTValueType* valueType, void*) override {
    // The id is added before the null test, so a parameter without a value type still counts.
    sum += id;
    char text[16];
    if (valueType != nullptr) valueType->getEntryName(0.5f, text, sizeof text);
  }
  void* group(VSTParamNode*, VSTParamNode*, void* context) override { return context; }
  void message(const char*) override {}
  // At 64 bits the sum cannot overflow: under 2^20 ids of at most 2^31 each stay below 2^51.
  int64_t sum = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  VSTParamStructure structure;
  // Only an accepted text is walked; for a rejected one the run ends by destroying whatever the
  // parser had built.
  if (structure.parseText(reinterpret_cast<const char*>(data), static_cast<int32_t>(size))) {
    Sink sink;
    structure.walk(&sink, nullptr);
    uint32_t first = 0, second = 0;
    structure.getCategoryMasks(&first, &second);
  }
  return 0;
}
