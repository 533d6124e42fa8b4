#include "editor/VstSamplerParameter.h"

#include "engine/model/Zone.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"

namespace {
const char* const kLfoWaveforms[] = {"Sine",    "Triangle", "Pulse",       "Sawtooth", "SawPulse", "Pulse15",
                                     "Pulse30", "SineComplex", "Log Pos", "Log Neg", nullptr};
const char* const kReleaseModes[] = {"No Mode",
                                     "NoteOff Env. at current Pos.",
                                     "NoteOn Env. at Sustain",
                                     "NoteOff Velocity",
                                     "Current Amplitude",
                                     "Decay",
                                     nullptr};

// Ids first..last share a range and default; a menu takes both from its texts.
struct Range {
  int32_t first;
  int32_t last;
  int32_t maximum;
  int32_t fallback;
  bool stepped;
  const char* const* menu;
};

constexpr Range kRanges[] = {
    {0, 0, 32768, 16384, false, nullptr},     // M. Volume
    {2, 2, 32768, 0, false, nullptr},         // Volume Sensitivity
    {128, 128, 32768, 16384, true, nullptr},  // Volume
    {129, 129, 128, 64, false, nullptr},      // Pan
    {130, 130, 100, 100, false, nullptr},     // DCA Amount
    {131, 131, 100, 50, false, nullptr},      // Velocity Amount
    {132, 132, 100, 0, false, nullptr},       // Spread
    {135, 135, 100, 100, false, nullptr},     // Cutoff
    {136, 136, 100, 0, false, nullptr},       // Resonance
    {137, 137, 200, 100, true, nullptr},      // DCF Amount
    {138, 138, 100, 50, false, nullptr},      // DCF Velocity
    {142, 142, 100, 0, false, nullptr},       // Fatness
    {143, 143, 10, 5, false, nullptr},        // Octave
    {144, 144, 22, 11, false, nullptr},       // Tune Coarse
    {145, 145, 200, 100, true, nullptr},      // Tune Fine
    {146, 146, 300, 0, true, nullptr},        // Glide
    {147, 147, 127, 36, false, nullptr},      // Root Key
    {148, 148, 16, 1, false, nullptr},        // Voice Group
    {149, 149, 127, 15, false, nullptr},      // Voices
    {152, 152, 3000, 750, false, nullptr},    // Lfo1 Frequency
    {153, 153, 600, 300, false, nullptr},     // Lfo1 Delay
    {155, 155, 0, 0, false, kLfoWaveforms},   // Lfo1 Waveform
    {156, 156, 1000, 250, false, nullptr},    // Lfo2 Frequency
    {157, 157, 600, 300, false, nullptr},     // Lfo2 Delay
    {159, 159, 0, 0, false, kLfoWaveforms},   // Lfo2 Waveform
    {160, 171, 20000, 10000, false, nullptr}, // Mod Value1-12
    {172, 183, 100, 0, false, nullptr},       // Mod Value1-12 Lo (offset)
    {184, 195, 100, 100, false, nullptr},     // Mod Value1-12 Hi (range)
    {202, 202, 127, 0, false, nullptr},       // Velocity Low
    {203, 203, 127, 127, false, nullptr},     // Velocity High
    {204, 205, 127, 36, false, nullptr},      // Note Low, Note High
    {356, 356, 1000, 0, false, nullptr},      // Key Off Decay
    {359, 359, 100, 100, false, nullptr},     // Release Amount
    {360, 360, 0, 0, false, kReleaseModes},   // Release Mode
};

const Range* rangeOf(int32_t id) {
  for (const Range& range : kRanges)
    if (id >= range.first && id <= range.last) return &range;
  return nullptr;
}

// The key and velocity range ends (ids 202-205), whose edits move the program's maps.
bool isRangeEdge(int32_t id) {
  return id >= VstSamplerParameter::kFirstPartId && id <= VstSamplerParameter::kLastPartId &&
         (Zone::parameterEffects(id - VstSamplerParameter::kFirstPartId) & Zone::kRemapsProgram) != 0;
}
}  // namespace

VstSamplerParameter::VstSamplerParameter(SamplerInstrument* instrument, int32_t id)
    : VSTParameterProxy(instrument, id) {
  const Range* range = rangeOf(id);
  if (!range) return;
  if (range->menu) {
    // The texts give the range; the default is the middle entry, rounded down.
    addNames(range->menu);
  } else {
    setMax(range->maximum);
    setDefault(range->fallback);
  }
  if (range->stepped) setStepped(true);
}

SamplerInstrument* VstSamplerParameter::getInstrument() const { return static_cast<SamplerInstrument*>(effect); }

void VstSamplerParameter::refreshSelectorFor() const {
  if (isRangeEdge(getTag()) && effect) getInstrument()->refreshProgramSelector();
}

void VstSamplerParameter::tellEditor(float position) const {
  if (!effect) return;
  if (InstrumentEditorInterface* editor = getInstrument()->getEditorInterface())
    editor->partParameterChanged(getTag(), position);
}

float VstSamplerParameter::getNormalized() {
  if (!effect) return 0.0f;
  const int32_t id = getTag();
  if (id < kFirstPartId) return effect->getParameter(id);
  return getInstrument()->getCurrentZoneParameter(id - kFirstPartId);
}

void VstSamplerParameter::sendToPlugin(float position) {
  if (!effect) return;
  const int32_t id = getTag();
  // The host records the change under the proxy's own id first, whatever the id stands for.
  getInstrument()->reportAutomation(id, position);
  if (id < kFirstPartId) {
    effect->setParameter(id, position);
    return;
  }
  if (id > kLastPartId) return;
  refreshSelectorFor();
  // Applied to the current part's program, which reports it to the host under that part's index.
  getInstrument()->setCurrentZoneParameter(id - kFirstPartId, position, false);
  tellEditor(position);
}

void VstSamplerParameter::editText(const char* text) {
  refreshSelectorFor();
  VSTParameterProxy::editText(text);
  tellEditor(getNormalized());
}

void VstSamplerParameter::decrement() {
  beginEdit();
  VSTParameterProxy::decrement();
  endEdit();
}

void VstSamplerParameter::increment() {
  beginEdit();
  VSTParameterProxy::increment();
  endEdit();
}
