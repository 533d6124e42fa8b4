// An engine with its sample manager, program tree and a small instrument, sample files written
// in code, and the tests' render function: a resampling copy with the amplitude envelope.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/effects/EffectRack.h"
#include "engine/model/ModelHost.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/SamplerPart.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "engine/voice/SamplerEngine.h"
#include "platform/system/AudioBlockScope.h"
#include "platform/system/FloatMath.h"
#include "platform/vst/VstTypes.h"
#include "support/VstPath.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/common/TestFolders.h"

namespace engine_fixtures {

// What the render function saw: calls that found the voice freed or without its zone, and
// the frame count of the last call.
struct RenderLog {
  std::atomic<int32_t> badCalls{0};
  std::atomic<int32_t> calls{0};
  std::atomic<int32_t> lastFrames{0};
};
inline RenderLog& renderLog() {
  static RenderLog log;
  return log;
}

// Reads the stream at the voice's pitch in pieces of 64 frames, interpolates linearly, and
// adds the first channel times the amplitude envelope and the voice's gains into buses 0 and
// 1; the voice ends with its sample or its envelope.
template <int Tag>
void copyRender(SamplerVoice& v, float* const* buses, int32_t frames) noexcept {
  RenderLog& log = renderLog();
  log.calls.fetch_add(1, std::memory_order_relaxed);
  log.lastFrames.store(frames, std::memory_order_relaxed);
  if (v.state != VoiceBase::kPlaying || !v.zone || !v.isRendering()) log.badCalls.fetch_add(1);
  if (v.framesRendered == 0) v.readPosition = static_cast<float>(v.streamFrame - v.engine->guardFrames);
  const int32_t channels = std::max(1, v.channelCount);
  double peak = 0.0;
  float envelope[64];
  for (int32_t done = 0; done < frames;) {
    const int32_t chunk = std::min(64, frames - done);
    const double ratio = std::min(
        2.0, SamplerEngine::pitchToRatio(v.pitchOctaves + static_cast<float>(v.engine->masterPitch)) *
                 v.zone->rateRatio * v.engine->stepScale);
    const double position = v.readPosition;
    const int32_t first = static_cast<int32_t>(std::floor(position));
    const int32_t need = static_cast<int32_t>(std::ceil(chunk * ratio)) + 2;
    const bool ok = v.readStream(v.sampleBuffer, first, need);
    v.ampEnvelope.process(envelope, chunk);
    for (int32_t i = 0; i < chunk; ++i) {
      const double x = position - first + i * ratio;
      const int32_t q = static_cast<int32_t>(x);
      const float a = v.sampleBuffer[q * channels];
      const float b = v.sampleBuffer[(q + 1) * channels];
      const float s = static_cast<float>(a + (b - a) * (x - q)) * envelope[i] * v.zoneGain * v.levelScale;
      if (buses[0]) buses[0][done + i] += s * v.filterGainLeft;
      if (buses[1]) buses[1][done + i] += s * v.filterGainRight;
      peak = std::max(peak, static_cast<double>(std::fabs(s)));
    }
    v.readPosition = static_cast<float>(position + chunk * ratio);
    done += chunk;
    if (!ok || v.streamAtEnd() || v.ampEnvelope.isIdle()) {
      v.finish();
      break;
    }
  }
  v.level = peak;
}

// Every special entry is its own instantiation, so a test can tell which one a voice chose;
// all groups share one.
inline const RenderTable& testRenderTable() {
  static const RenderTable table = [] {
    RenderTable t;
    t.special[0] = copyRender<0>;
    t.special[1] = copyRender<1>;
    t.special[2] = copyRender<2>;
    t.special[3] = copyRender<3>;
    t.special[4] = copyRender<4>;
    t.special[5] = copyRender<5>;
    t.special[6] = copyRender<6>;
    t.special[7] = copyRender<7>;
    for (auto& group : t.group)
      for (auto& entry : group) entry = copyRender<100>;
    return t;
  }();
  return table;
}
inline RenderFunction groupRenderer() { return copyRender<100>; }

// The instrument: voice groups on the engine's node pool, outputs and part settings as set.
struct TestInstrument : ModelHost, EngineHost {
  VoiceGroupRecord* createVoiceGroup(int32_t limit) override { return engine ? engine->createVoiceGroup(limit) : nullptr; }
  void clearProgramMaps(ProgramNode* program) override {
    if (engine) engine->clearProgramMaps(program);
  }
  int32_t outputCount() const noexcept override { return outputs; }
  bool isOutputMono(int32_t output) const noexcept override { return output == monoOutput; }
  int32_t partOutput(int32_t part) const noexcept override { return part == overriddenPart ? overrideOutput : -1; }
  int32_t blockSize() const override { return 256; }
  EffectRack* createEffectRack(bool withSendLevels) override {
    auto* rack = new EffectRack(4, withSendLevels ? 4 : 0);
    if (withSendLevels) rack->setOutputBus(0, 0);
    return rack;
  }
  void destroyEffectRack(EffectRack* rack) override { delete rack; }
  bool useGlobalTempo() const noexcept override { return keepGlobalTempo; }
  double globalTempo() const noexcept override { return ownTempo; }
  double hostTempo() const noexcept override {
    ++tempoReads;
    return timeInfoTempo;
  }
  double masterVolume() const noexcept override {
    ++masterVolumeReads;
    return masterLevel;
  }
  void channelSounding(int32_t channel) noexcept override {
    ++soundingReports;
    channelActivity |= 1u << channel;
  }
  void zoneCannotPlay(Zone* zone, const char* reason) override {
    (void)zone;
    refusals.push_back(reason);
  }
  bool insertEffectsOn() const noexcept override { return effectsOn; }
  bool globalEffectsOn() const noexcept override { return effectsOn; }
  EffectRack* masterRack() noexcept override { return &master; }
  SamplerEngine* engine = nullptr;
  EffectRack master{4, 0};
  bool effectsOn = false;
  int32_t outputs = 2;
  int32_t monoOutput = -1;
  int32_t overriddenPart = -1;
  int32_t overrideOutput = -1;
  bool keepGlobalTempo = false;
  double ownTempo = 120.0;
  double timeInfoTempo = 0.0;
  double masterLevel = 1.0;
  uint32_t channelActivity = 0;
  // How often the engine asked (the voices read these once a block through the engine).
  mutable int32_t tempoReads = 0;
  mutable int32_t masterVolumeReads = 0;
  int32_t soundingReports = 0;
  std::vector<std::string> refusals;
};

// An engine of `voices` voices over a tree with one program bound to part 0; blocks run
// with the allocation trap on.
struct EngineRig {
  explicit EngineRig(int32_t voices = 64, int32_t outputs = 2) : manager(nullptr, &instrument) {
    instrument.outputs = outputs;
    pins.numInputs = 0;
    pins.numOutputs = outputs;
    engine = std::make_unique<SamplerEngine>(&instrument, &manager, &pins, voices);
    instrument.engine = engine.get();
    engine->setRenderTable(&testRenderTable());
    root = new ProgramNode(&manager, nullptr, "ROOT");
    manager.setRoot(root);
    program = root->createChild();
    folder = testing_support::makeTempFolder("voice");
    for (auto& channel : buffers) channel.assign(4096, 0.0f);
    engine->resume();
  }
  ~EngineRig() {
    engine->suspend();
    engine->stopAllVoices();
    engine->collectReleasedZones();
    for (int32_t p = 0; p < SamplerEngine::kParts; ++p) engine->clearPartMaps(p);
    // The program's voice groups live on the engine's node pool, so the tree goes first.
    root->release();
    engine.reset();
  }

  // A zone over the keys with a sine of `frames` frames (root key 60: played at key 60 it
  // plays at its own rate), opened and in the program; with `distinctChannels`, each channel
  // plays its own tone.
  Zone* addZone(int32_t low = 0, int32_t high = 127, int32_t frames = 20000, int32_t channels = 1,
                bool distinctChannels = false) {
    return addZoneOf(sample_files::sine(frames, channels, distinctChannels), low, high);
  }
  // The same over a sample of the given content. A zone that cannot be made fails the test:
  // null only then.
  Zone* addZoneOf(const sample_files::Pcm16& content, int32_t low = 0, int32_t high = 127) {
    const std::string file = sample_files::writeSample(folder + "/s" + std::to_string(fileCount++), content);
    if (file.empty()) {
      ADD_FAILURE() << "cannot write a sample file in " << folder;
      return nullptr;
    }
    Zone* zone = manager.allocateZone(program);
    VstPath path(file.c_str());
    if (!zone->loadSampleFile(&path, ZoneRange(low, high, 0, 127), false, false)) {
      ADD_FAILURE() << "the zone does not load " << file;
      return nullptr;
    }
    zone->startKey = low;
    zone->endKey = high;
    zone->rootKey = 60;
    zone->orderIndex = program->getZoneCount();
    program->addZone(zone);
    if (!zone->openSample(false)) {
      ADD_FAILURE() << "the zone does not open " << file;
      return nullptr;
    }
    return zone;
  }
  // Binds the program again after zone edits (the part's table is a copy).
  void bind() { engine->bindPart(0, program, true); }

  void events(std::initializer_list<std::array<int32_t, 4>> list) {
    std::vector<VstMidiEvent> midi;
    for (const auto& e : list) {
      VstMidiEvent m{};
      m.type = kVstMidiType;
      m.byteSize = sizeof(VstMidiEvent);
      m.deltaFrames = e[3];
      m.midiData[0] = static_cast<char>(e[0]);
      m.midiData[1] = static_cast<char>(e[1]);
      m.midiData[2] = static_cast<char>(e[2]);
      midi.push_back(m);
    }
    std::vector<char> storage(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = static_cast<int32_t>(midi.size());
    VstEvent** slots = events->events;
    for (size_t i = 0; i < midi.size(); ++i) slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    plat::sys::AudioBlockScope block;
    engine->processEvents(events);
  }
  void noteOn(int32_t key, int32_t velocity = 100, int32_t delta = 0) { events({{0x90, key, velocity, delta}}); }
  void noteOff(int32_t key, int32_t delta = 0) { events({{0x80, key, 64, delta}}); }
  void cc(int32_t number, int32_t value, int32_t delta = 0) { events({{0xB0, number, value, delta}}); }

  // One cleared block of `frames` frames, as the host's processReplacing.
  void block(int32_t frames) {
    float* out[kBuffers] = {};
    for (size_t i = 0; i < buffers.size(); ++i) {
      // Zero bits are 0.0f; memset, since a fill loop built without optimisation cost the render
      // suites a twentieth of their time.
      std::memset(buffers[i].data(), 0, buffers[i].size() * sizeof(float));
      out[i] = buffers[i].data();
    }
    plat::sys::AudioBlockScope scope;
    engine->processReplacing(nullptr, out, frames);
  }
  // A call of no frames through each voice's block entry, as the engine would make it (the
  // engine itself skips empty host blocks).
  void emptyCall(std::initializer_list<SamplerVoice*> voices) {
    float* out[kBuffers] = {};
    for (size_t i = 0; i < buffers.size(); ++i) out[i] = buffers[i].data();
    plat::sys::AudioBlockScope scope;
    ScopedDenormalGuard denormals;
    for (SamplerVoice* v : voices) v->render(nullptr, out, 0, 0);
  }
  float peak(int32_t channel, int32_t frames) const {
    float p = 0.0f;
    for (int32_t i = 0; i < frames; ++i) p = std::max(p, std::fabs(buffers[channel][i]));
    return p;
  }
  int32_t playing() const {
    int32_t n = 0;
    for (VoiceBase* v = engine->activeHead; v; v = v->next)
      if (v->state == VoiceBase::kPlaying) ++n;
    return n;
  }
  int32_t sounding() const {
    int32_t n = 0;
    for (VoiceBase* v = engine->activeHead; v; v = v->next)
      if (v->state == VoiceBase::kPlaying && !v->released) ++n;
    return n;
  }
  SamplerVoice* newest() const { return static_cast<SamplerVoice*>(engine->activeHead); }

  TestInstrument instrument;
  SampleManager manager;
  AEffect pins{};
  std::unique_ptr<SamplerEngine> engine;
  ProgramNode* root = nullptr;
  ProgramNode* program = nullptr;
  std::string folder;
  int32_t fileCount = 0;
  // Sixteen: an eight-channel voice and its twin side by side.
  static constexpr size_t kBuffers = 16;
  std::array<std::vector<float>, kBuffers> buffers;
};

}  // namespace engine_fixtures
