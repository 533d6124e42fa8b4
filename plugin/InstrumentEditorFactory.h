// InstrumentEditorFactory: how the plug-in makes its editor without knowing it. The editor's
// library, which stands above the plug-in, installs its factory when it is loaded; the plug-in
// calls it right after its AudioEffectX base is built.
#pragma once

class AEffEditor;
class SamplerInstrument;

// The editor for the instrument, which then owns it (null when the factory makes none). The
// editor attaches its InstrumentEditorInterface to the instrument itself.
using InstrumentEditorFactory = AEffEditor* (*)(SamplerInstrument* instrument);

// Answers the factory installed before; null removes it.
InstrumentEditorFactory installInstrumentEditorFactory(InstrumentEditorFactory factory);
// The installed factory's editor, or null without one.
AEffEditor* makeInstrumentEditor(SamplerInstrument* instrument);
