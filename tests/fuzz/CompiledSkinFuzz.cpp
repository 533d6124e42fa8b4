// libFuzzer target: compiled-skin cache content read from bytes, header only and whole; a
// description that reads must write its sections again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/skin/UICompiledSkin.h"
#include "framework/ui/skin/UIDescription.h"
#include "platform/ui/Window.h"

namespace {
bool start() {
  if (!plat::ui::init(plat::ui::BackendKind::Headless)) std::abort();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = start();
  (void)started;
  if (size > (1u << 20)) return 0;
  for (bool headerOnly : {true, false}) {
    CmRef<FMemoryStream> in(new FMemoryStream(const_cast<uint8_t*>(data), static_cast<int64_t>(size)));
    CmRef<UIDescription> description(readCompiledDescription(*in, headerOnly, nullptr));
    if (!description) continue;
    CmRef<FMemoryStream> out(new FMemoryStream());
    if (!description->writeXml(*out)) std::abort();
  }
  return 0;
}
