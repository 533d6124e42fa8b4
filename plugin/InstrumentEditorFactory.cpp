// InstrumentEditorFactory: the one installedFactory factory.
#include "plugin/InstrumentEditorFactory.h"

#include <atomic>

namespace {
std::atomic<InstrumentEditorFactory> installedFactory{nullptr};
}  // namespace

InstrumentEditorFactory installInstrumentEditorFactory(InstrumentEditorFactory factory) {
  return installedFactory.exchange(factory, std::memory_order_acq_rel);
}

AEffEditor* makeInstrumentEditor(SamplerInstrument* instrument) {
  const InstrumentEditorFactory factory = installedFactory.load(std::memory_order_acquire);
  return factory && instrument ? factory(instrument) : nullptr;
}
