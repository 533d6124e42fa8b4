// libFuzzer target: random VstEvents (types, sizes, frame offsets, MIDI bytes)
// and random block lengths through the MIDI intake and its voice loop. Voices
// write every frame they are given, so a wrong offset shows as an overrun.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/AudioEffectX.h"
#include "engine/voice/MidiProcessor.h"

namespace {

// Turns the input into a stream of choices. Past the end every read gives zero, so the setup needs
// no length checks and a short input still runs with defaults.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data(data), size(size) {}
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
  // The first byte ends up highest: 0, 0, 1, 0 gives 256. The shifts are done unsigned so that a
  // set top bit can't overflow.
  int32_t int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return static_cast<int32_t>(v);
  }
  bool more() const { return pos < size; }

 private:
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

// The behaviour byte scripts each voice: bit 0 is the answer to release, bit 1 the answer to
// steal, bit 2 ends the voice in the first render after its release. With all three set it is
// finished as soon as it starts. The upper five bits give a level from 0 to 1.
class WritingVoice : public VoiceBase {
 public:
  explicit WritingVoice(uint8_t behaviour) : VoiceBase(0), behaviour(behaviour) {}
  uint8_t behaviour;
  void start(int32_t key, double v) noexcept override {
    VoiceBase::start(key, v);
    if ((behaviour & 7) == 7) state = kFinished;
    level = (behaviour >> 3) / 31.0;
  }
  bool release(double) noexcept override { return behaviour & 1; }
  bool steal() noexcept override { return behaviour & 2; }
  void render(float** inputs, float** outputs, int32_t frames, int32_t) noexcept override {
    for (int32_t i = 0; i < frames; ++i) {
      if (inputs[0]) outputs[0][i] += inputs[0][i];
      outputs[0][i] += 1.0f;
      outputs[1][i] += 0.5f;
    }
    if (behaviour & 4 && released) state = kFinished;
  }
};

class FuzzSynth : public AudioEffectX {
 public:
  FuzzSynth() : AudioEffectX(nullptr, 1, 0) {
    setNumInputs(1);
    setNumOutputs(2);
  }
  void processReplacing(float**, float**, int32_t) noexcept override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  FuzzSynth synth;
  MidiProcessor processor(synth.getAeffect(), 0);
  int32_t voices = in.byte() % 24;
  for (int32_t i = 0; i < voices; ++i) processor.addVoice(new WritingVoice(in.byte()));
  uint8_t settings = in.byte();
  processor.stealMode = settings & 3;
  processor.keyOverlap = (settings >> 2) & 1;
  processor.multiChannel = (settings >> 3) & 1;
  processor.setVoiceLimit((settings >> 4) & 7);
  processor.splitKey = in.byte() & 0x7F;
  processor.maxBelowSplit = in.byte() & 7;
  for (int32_t c = 0; c < MidiProcessor::kChannels; ++c) {
    uint8_t flags = in.byte();
    processor.setMonoMode(c, flags & 1);
    processor.sostenutoEnabled[c] = (flags >> 1) & 1;
    processor.softPedalEnabled[c] = (flags >> 2) & 1;
    processor.sustainEnabled[c] = (flags >> 3) & 1;
  }
  // The remainder keeps the sign, so the second argument runs from -4 to 4: byte 0x80 is -128 and
  // gives -3.
  processor.setVelocityCurve(in.byte() % 20, static_cast<int8_t>(in.byte()) % 5, nullptr);
  processor.setVolumeCurve(in.byte() % 5);

  // Each pass takes at least the count byte, so the loop ends with the input.
  while (in.more()) {
    int32_t count = in.byte() % 12;
    std::vector<VstMidiEvent> store(static_cast<size_t>(count));
    // VstEvents ends in an open pointer array, so its memory is sized by hand in pointer-wide,
    // aligned words: two for the header, one per event, two spare. Three events take seven.
    std::vector<intptr_t> block(2 + static_cast<size_t>(count) + 2, 0);
    auto* events = reinterpret_cast<VstEvents*>(block.data());
    events->numEvents = count;
    VstEvent** list = events->events;
    for (int32_t i = 0; i < count; ++i) {
      VstMidiEvent& e = store[static_cast<size_t>(i)];
      uint8_t kind = in.byte();
      e.type = (kind & 7) == 0 ? kVstSysExType : kVstMidiType;
      e.byteSize = in.byte();
      // Offsets may be negative or lie beyond the block: byte 200 gives 600, while a block has at
      // most 510 frames.
      e.deltaFrames = (kind & 8) ? in.int32() : in.byte() * 3;
      for (char& b : e.midiData) b = static_cast<char>(in.byte());
      e.detune = static_cast<char>(in.byte());
      // A null entry still counts in numEvents.
      list[i] = (kind & 0xF0) == 0xF0 ? nullptr : reinterpret_cast<VstEvent*>(&e);
    }
    processor.processEvents(events);

    int32_t frames = in.byte() * 2;
    // Buffers hold exactly the block's frames, so a write past them leaves the allocation.
    std::vector<float> input(static_cast<size_t>(frames), 0.25f);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* inputs[] = {frames ? input.data() : nullptr};
    float* outputs[] = {frames ? left.data() : nullptr, frames ? right.data() : nullptr};
    if (frames) processor.processReplacing(inputs, outputs, frames);
    else processor.process(inputs, outputs, 0);

    // The lists stay consistent: counted voices match the links.
    int32_t active = 0;
    for (VoiceBase* v = processor.activeHead; v; v = v->next) {
      ++active;
      if (v->next && v->next->previous != v) __builtin_trap();
    }
    // Checked after every block, so a broken list stops close to the events that caused it.
    if (active != processor.activeCount || active > processor.voiceTotal) __builtin_trap();
  }
  return 0;
}
