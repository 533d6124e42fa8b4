// The editor library's registration with the plug-in: the player's editor for each instrument and
// the preset items the editor brings.
#include "editor/VarnixPlayerEditor.h"
#include "editor/presets/VsZonePresets.h"
#include "plugin/InstrumentEditorFactory.h"
#include "plugin/SamplerInstrument.h"

namespace {

AEffEditor* makePlayerEditor(SamplerInstrument* instrument) { return new VarnixPlayerEditor(instrument); }

[[maybe_unused]] const bool gInstalled = (installInstrumentEditorFactory(&makePlayerEditor), true);
[[maybe_unused]] const bool gPresetItemsInstalled = (installEditorPresetItems(), true);

}  // namespace
