// InstrumentEditorFactory: how the plug-in makes its editor, and the preset items the editor
// brings, without knowing it. The editor's library, which stands above the plug-in, installs its
// factory and its item creators when it is loaded; the plug-in calls the factory right after its
// AudioEffectX base is built and hands the creators to its preset store's categories.
#pragma once

#include <cstdint>

#include "support/VstPresetStore.h"

class AEffEditor;
class SamplerInstrument;

// The editor for the instrument, which then owns it (null when the factory makes none). The
// editor attaches its InstrumentEditorInterface to the instrument itself.
using InstrumentEditorFactory = AEffEditor* (*)(SamplerInstrument* instrument);

// Answers the factory installed before; null removes it.
InstrumentEditorFactory installInstrumentEditorFactory(InstrumentEditorFactory factory);
// The installed factory's editor, or null without one.
AEffEditor* makeInstrumentEditor(SamplerInstrument* instrument);

// The item creator of a preset store category (0..19) that the editor brings; null removes it.
// Categories outside the range are ignored.
void installEditorPresetItemFactory(int32_t category, VstPresetItemFactory factory);
// The installed creator, or null.
VstPresetItemFactory editorPresetItemFactory(int32_t category);
