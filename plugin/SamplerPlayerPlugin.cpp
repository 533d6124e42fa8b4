// SamplerPlayerPlugin: one program and the 3920 parameter indices, and the player's editor.
#include "plugin/SamplerPlayerPlugin.h"

#include "plugin/AEffEditor.h"
#include "plugin/InstrumentEditorFactory.h"

SamplerPlayerPlugin::SamplerPlayerPlugin(audioMasterCallback audioMaster, const PluginIdentity& libraryIdentity)
    : SamplerPlayerBase(audioMaster, 1, kParameterCount, libraryIdentity) {
  if (!audioMaster) return;
  if (AEffEditor* editor = makeInstrumentEditor(this)) setEditor(editor);
}

SamplerPlayerPlugin::~SamplerPlayerPlugin() { setEditor(nullptr); }
