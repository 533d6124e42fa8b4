// The editor library's registration with the plug-in: the player's editor for each instrument.
#include "editor/VarnixPlayerEditor.h"
#include "plugin/InstrumentEditorFactory.h"
#include "plugin/SamplerInstrument.h"

namespace {

AEffEditor* makePlayerEditor(SamplerInstrument* instrument) { return new VarnixPlayerEditor(instrument); }

[[maybe_unused]] const bool gInstalled = (installInstrumentEditorFactory(&makePlayerEditor), true);

}  // namespace
