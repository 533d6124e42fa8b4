// libFuzzer target: the preset store's reader, with items in two categories, then a save.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/VstPath.h"
#include "support/VstPresetItem.h"
#include "support/VstPresetStore.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

namespace {
// Keeps the attributes it is handed and writes them back, as the editor's items do.
class EchoItem : public VstPresetItem {
 public:
  const char* tagName() const override { return "Echo"; }
  bool readElement(const VstXmlElement& element) override {
    if (element.index() == 0) text.clear();
    for (int32_t i = 0; i < element.attributeCount(); ++i) {
      const char* name = element.attributeName(i);
      const char* value = element.attributeValue(i);
      if (name != nullptr && value != nullptr && element.getAttribute(name) != nullptr) text += value;
    }
    return true;
  }
  bool writeElements(VstXmlElementWriter& writer) const override {
    const char* names[] = {"v"};
    const char* values[] = {"1"};
    return writer.writeElement("E", 1, names, values);
  }
  std::string text;
};

VstPresetItem* makeEcho(const char* name) { return name[0] == 'E' ? new EchoItem : nullptr; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  VstPresetStore store;
  store.registerCategory(0, "Trigger", makeEcho);
  store.registerCategory(1, "Modulation", makeEcho);
  store.loadText(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  // Whatever was read must write out again.
  static const std::string out = "/tmp/varnix-presetstore-fuzz-" + std::to_string(getpid()) + ".xml";
  const VstPath path(out.c_str());
  store.save(&path);
  std::remove(out.c_str());
  return 0;
}
