// SamplerInstrument: MIDI controllers after the engine handled them — MIDI learn, the
// process-wide controller map, and the targets the map drives on a part.
#include "engine/voice/VsMidiTargetList.h"
#include "plugin/MidiControllerMap.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"

void SamplerInstrument::controllerReceived(int32_t channel, int32_t number, int32_t value) noexcept {
  if (!hasOption(kReceiveMidiController)) return;
  const float scaled = MidiControllerMap::controllerValue(value);
  const bool editor = getEditorInterface() != nullptr;
  if (hasOption(kMidiLearn)) {
    if (editor) pushEditorEvent(EditorEvent{EditorEvent::kControllerLearned, 0, static_cast<int16_t>(channel),
                                            static_cast<int16_t>(number), 0, scaled});
    return;
  }
  PluginParameterTargets targets(*this);
  const int32_t target = MidiControllerMap::shared().applyControllerMap(controllerMapBusy, channel, number, scaled, targets);
  if (target >= 0 && channel == currentPart && editor)
    pushEditorEvent(EditorEvent{EditorEvent::kParameter, 0, static_cast<int16_t>(channel),
                                static_cast<int16_t>(VsMidiTargetList::kFirstPartParameter + target), 0, scaled});
}

void SamplerInstrument::setParameterFromController(int32_t channel, int32_t parameter, float value, int32_t flag) noexcept {
  setPartZoneParameter(channel, parameter, value, flag != 0);
}

void SamplerInstrument::setQuickControlFromController(int32_t channel, int32_t target, float value, int32_t flag) noexcept {
  (void)flag;
  setQuickControl(channel, target, value, true);
}
