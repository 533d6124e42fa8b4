// InstrumentEditorFactory: the one installed editor factory and the editor's preset item creators.
#include "plugin/InstrumentEditorFactory.h"

#include <atomic>

namespace {
// Both start out null through constant initialisation, before any dynamic initialiser runs, so a
// factory installed while a library loads is not overwritten later.
std::atomic<InstrumentEditorFactory> installedFactory{nullptr};
std::atomic<VstPresetItemFactory> itemFactories[VstPresetStore::kCategoryCount] = {};

bool inRange(int32_t category) { return category >= 0 && category < VstPresetStore::kCategoryCount; }
}  // namespace

InstrumentEditorFactory installInstrumentEditorFactory(InstrumentEditorFactory factory) {
  return installedFactory.exchange(factory, std::memory_order_acq_rel);
}

AEffEditor* makeInstrumentEditor(SamplerInstrument* instrument) {
  // Loaded once into a local, so the null test and the call use the same pointer even when another
  // thread installs or removes a factory in between.
  const InstrumentEditorFactory factory = installedFactory.load(std::memory_order_acquire);
  return factory && instrument ? factory(instrument) : nullptr;
}

void installEditorPresetItemFactory(int32_t category, VstPresetItemFactory factory) {
  if (inRange(category)) itemFactories[category].store(factory, std::memory_order_release);
}

VstPresetItemFactory editorPresetItemFactory(int32_t category) {
  // An out-of-range category answers null, just like an empty slot.
  return inRange(category) ? itemFactories[category].load(std::memory_order_acquire) : nullptr;
}
