// SamplerInstrument: MIDI controllers after the engine handled them — MIDI learn, the
// process-wide controller map, and the targets the map drives on a part.
#include "engine/voice/VsMidiTargetList.h"
#include "plugin/MidiControllerMap.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"

void SamplerInstrument::controllerReceived(int32_t channel, int32_t number, int32_t value) noexcept {
  if (!hasOption(kReceiveMidiController)) return;
  const float scaled = MidiControllerMap::controllerValue(value);
  if (hasOption(kMidiLearn)) {
    if (getEditorInterface()) editorEvents.markLearned(channel, number, scaled);
    return;
  }
  PluginParameterTargets targets(*this);
  MidiControllerMap::shared().applyControllerMap(controllerMapBusy, channel, number, scaled, targets);
}

void SamplerInstrument::setParameterFromController(int32_t channel, int32_t parameter, float value, int32_t flag) noexcept {
  setPartZoneParameter(channel, parameter, value, flag != 0);
  // A fader sends hundreds of moves a second. As a record each, they filled the editor's ring,
  // which then dropped the notes and pedals behind them (the keyboard and the pedals showed
  // wrongly until played again): the editor hears of them as of the host's writes, one mark
  // per parameter with the latest value, and shows those of the part that is current then.
  if (channel >= 0 && channel < kParts && parameter >= 0 && parameter < kPartParameters)
    parameterChanged(kGlobalParameters + kPartParameters * channel + parameter, value);
}

void SamplerInstrument::setQuickControlFromController(int32_t channel, int32_t target, float value, int32_t flag) noexcept {
  (void)flag;
  setQuickControl(channel, target, value, true);
}
