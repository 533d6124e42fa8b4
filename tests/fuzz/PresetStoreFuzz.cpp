// libFuzzer target: the preset store's reader, once with items in two categories that echo what
// they read and once registered as the plug-in registers its store (the editor's items among
// them), then a save; the envelopes read are tabled and the quick-control curves mapped.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/presets/VsZonePresets.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/XFadeEnvelope.h"
#include "plugin/SamplerPlugin.h"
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
    const char* values[] = {text.c_str()};
    return writer.writeElement("E", 1, names, values);
  }
  std::string text;
};

VstPresetItem* makeEcho(const char* name) { return name[0] == 'E' ? new EchoItem : nullptr; }

// Whatever an envelope holds, its table stays within its 128 entries.
void table(const XFadeEnvelope* envelope) {
  if (envelope == nullptr) return;
  auto* levels = new uint16_t[XFadeEnvelope::kTableSize];
  envelope->levelTable(levels);
  delete[] levels;
  if (envelope->unmap(envelope->map(0.5)) > 1.0) std::abort();
}

void useItems(const VstPresetStore& store) {
  for (int32_t category = 0; category < VstPresetStore::kCategoryCount; ++category) {
    for (int32_t i = 0; i < store.entryCount(category); ++i) {
      VstPresetItem* item = store.entryAt(category, i)->item;
      table(dynamic_cast<XFadeEnvelope*>(item));
      if (auto* modulation = dynamic_cast<VsModulationPreset*>(item))
        for (int32_t k = 0; k < VsModulationPreset::kEnvelopes; ++k) table(modulation->envelope(k));
      if (auto* controls = dynamic_cast<VsUserParamSet*>(item))
        for (int32_t k = 0; k < VsUserParamSet::kCount; ++k) table(controls->entry(k)->curve);
    }
  }
}

void readAndSave(VstPresetStore& store, const uint8_t* data, size_t size) {
  store.loadText(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  useItems(store);
  // Whatever was read must write out again.
  static const std::string out = "/tmp/varnix-presetstore-fuzz-" + std::to_string(getpid()) + ".xml";
  const VstPath path(out.c_str());
  store.save(&path);
  std::remove(out.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  {
    VstPresetStore store;
    store.registerCategory(0, "Trigger", makeEcho);
    store.registerCategory(1, "Modulation", makeEcho);
    readAndSave(store, data, size);
  }
  {
    VstPresetStore store;
    SamplerPlugin::registerCategoriesOf(store);
    readAndSave(store, data, size);
  }
  return 0;
}
