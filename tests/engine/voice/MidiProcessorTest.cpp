// The MIDI intake: parsing, note timing within blocks, pedals, mono play, curves and voice stealing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <thread>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/voice/MidiProcessor.h"
#include "platform/system/AudioBlockScope.h"
#include "platform/vst/VstTypes.h"
#include "tests/common/AllocationTrap.h"
#include "tests/common/FakeMidi.h"

namespace {

int liveVoices = 0;

// Writes 1.0 while it plays and 0.5 once released into output 0, from the
// pointer it is handed, so the host's buffer shows where each note sounds.
class RecordingVoice : public VoiceBase {
 public:
  RecordingVoice(std::vector<std::string>* log, int32_t id) : VoiceBase(0), log(log), id(id) {
    ++liveVoices;
  }
  ~RecordingVoice() override { --liveVoices; }

  std::vector<std::string>* log;
  int32_t id;
  bool keepsReleasing = true;
  bool keepsStolen = true;
  int32_t pitchCalls = 0;
  int32_t lastController = -1;

  // The log is the test's own bookkeeping, kept from inside the audio block.
  void start(int32_t k, double v) noexcept override {
    testing_support::AllocationsAllowed bookkeeping;
    log->push_back("start " + std::to_string(k) + " " + std::to_string(velocityValue));
    VoiceBase::start(k, v);
  }
  bool release(double) noexcept override {
    testing_support::AllocationsAllowed bookkeeping;
    log->push_back("release " + std::to_string(key));
    return keepsReleasing;
  }
  bool steal() noexcept override {
    testing_support::AllocationsAllowed bookkeeping;
    log->push_back("steal " + std::to_string(key));
    return keepsStolen;
  }
  void render(float**, float** outputs, int32_t frames, int32_t) noexcept override {
    if (!outputs[0]) return;
    for (int32_t i = 0; i < frames; ++i) outputs[0][i] += released ? 0.5f : 1.0f;
  }
  void setPitchBend(double) noexcept override { ++pitchCalls; }
  void setController(int32_t number, int32_t) noexcept override { lastController = number; }
};

// The intake with its recording voices on two outputs, as an instrument holds it.
struct TestSynth {
  explicit TestSynth(int32_t voices) : processor(&pins, 0) {
    pins.numInputs = 0;
    pins.numOutputs = 2;
    for (int32_t i = 0; i < voices; ++i) processor.addVoice(new RecordingVoice(&log, i));
  }
  AEffect pins{};
  MidiProcessor processor;
  std::vector<std::string> log;
};

// Hands the intake its events and blocks as a host's process calls do, inside an audio block.
struct IntakeHost {
  void sendMidi(TestSynth* synth, std::initializer_list<FakeMidi> messages) {
    std::vector<VstMidiEvent> midi(messages.size());
    size_t i = 0;
    for (const FakeMidi& m : messages) {
      VstMidiEvent& e = midi[i++];
      e.type = kVstMidiType;
      e.byteSize = sizeof(VstMidiEvent);
      e.deltaFrames = m.deltaFrames;
      e.midiData[0] = static_cast<char>(m.status);
      e.midiData[1] = static_cast<char>(m.data1);
      e.midiData[2] = static_cast<char>(m.data2);
      e.detune = static_cast<char>(m.detune);
    }
    // VstEvents ends in a pointer array as long as the host needs.
    std::vector<char> storage(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*));
    auto* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = static_cast<int32_t>(midi.size());
    VstEvent** slots = events->events;
    for (size_t n = 0; n < midi.size(); ++n) slots[n] = reinterpret_cast<VstEvent*>(&midi[n]);
    plat::sys::AudioBlockScope block;
    synth->processor.processEvents(events);
  }
  // processReplacing into the host's own buffers, marked first so untouched frames show.
  void processBlock(TestSynth* synth, int32_t frames) {
    outputs.assign(2, std::vector<float>(static_cast<size_t>(frames), -7.0f));
    float* out[] = {outputs[0].data(), outputs[1].data(), nullptr};
    plat::sys::AudioBlockScope block;
    synth->processor.processReplacing(nullptr, out, frames);
  }
  std::vector<std::vector<float>> outputs;
};

class MidiIntake : public ::testing::Test {
 protected:
  void SetUp() override { make(8); }
  void make(int32_t voices) {
    synth = std::make_unique<TestSynth>(voices);
    effect = synth.get();
  }
  MidiProcessor& mp() { return synth->processor; }
  // Playing voices, newest first, as "key" or "key*" when released.
  std::string voices() {
    std::string out;
    for (VoiceBase* v = mp().activeHead; v; v = v->next) {
      if (v->state != VoiceBase::kPlaying) continue;
      if (!out.empty()) out += " ";
      out += std::to_string(v->key) + (v->released ? "*" : "");
    }
    return out;
  }
  std::vector<std::string>& log() { return synth->log; }
  // Output 0 of the last block as runs: "0x10 1x20 0.5x34".
  std::string runs() {
    std::string out;
    const std::vector<float>& b = host.outputs.at(0);
    size_t i = 0;
    while (i < b.size()) {
      size_t j = i;
      while (j < b.size() && b[j] == b[i]) ++j;
      char text[32];
      std::snprintf(text, sizeof(text), "%gx%zu", b[i], j - i);
      out += (out.empty() ? "" : " ") + std::string(text);
      i = j;
    }
    return out;
  }

  IntakeHost host;
  std::unique_ptr<TestSynth> synth;
  TestSynth* effect = nullptr;
};

TEST_F(MidiIntake, RunningStatusTurnsAZeroVelocityPairIntoANoteOff) {
  host.sendMidi(effect, {{0, 0x90, 0x3C, 0x64}, {0, 0x3C, 0x00, 0x00}});
  EXPECT_EQ(voices(), "60*");
  EXPECT_DOUBLE_EQ(mp().activeHead->releaseVelocity, 0.0);
  EXPECT_EQ(log(), (std::vector<std::string>{"start 60 100", "release 60"}));
}

TEST_F(MidiIntake, ParserHandlesSystemBytesProgramPairsAndSingleChannelMode) {
  MidiProcessor& p = mp();
  // A real-time byte between data bytes ends running status.
  for (uint8_t b : {0x90, 0x3C, 0xF8, 0x64, 0x40, 0x64}) p.parseByte(b, 0);
  EXPECT_EQ(voices(), "");
  // Running status of program change: each data byte is a message.
  for (uint8_t b : {0xC3, 0x05, 0x07}) p.parseByte(b, 0);
  EXPECT_EQ(p.getChannelProgram(3), 7);
  EXPECT_EQ(p.lastProgram, 7);
  EXPECT_EQ(p.programChangeMask, 1u << 3);
  EXPECT_TRUE(p.takeControllerChanged());
  EXPECT_FALSE(p.takeControllerChanged());
  // Polyphonic pressure is not handled and ends running status.
  for (uint8_t b : {0xA0, 0x3C, 0x40, 0x3C, 0x40}) p.parseByte(b, 0);
  EXPECT_EQ(voices(), "");

  p.multiChannel = 0;
  host.sendMidi(effect, {{0, 0x99, 0x24, 0x50}});
  ASSERT_NE(p.lastStarted, nullptr);
  EXPECT_EQ(p.lastStarted->channel, 0);
  p.multiChannel = 1;
  host.sendMidi(effect, {{0, 0x99, 0x26, 0x50}, {0, 0xD9, 0x30, 0}});
  EXPECT_EQ(p.lastStarted->channel, 9);
}

TEST_F(MidiIntake, KeyOverlapDecidesWhetherARepeatedKeyReleasesTheFirstVoice) {
  host.sendMidi(effect, {{0, 0x90, 60, 100}, {0, 0x90, 60, 90}});
  EXPECT_EQ(voices(), "60 60*");
  host.sendMidi(effect, {{0, 0x80, 60, 0}});
  EXPECT_EQ(voices(), "60* 60*");

  make(8);
  mp().keyOverlap = 1;
  host.sendMidi(effect, {{0, 0x90, 60, 100}, {0, 0x90, 60, 90}});
  EXPECT_EQ(voices(), "60 60");
  host.sendMidi(effect, {{0, 0x80, 60, 0}});
  EXPECT_EQ(voices(), "60 60*");  // only the older voice
  EXPECT_EQ(mp().activeHead->velocityValue, 90);
}

TEST_F(MidiIntake, NotesStartAtTheirFrameAndWaitWholeBlocks) {
  host.sendMidi(effect, {{20, 0x90, 60, 100}});
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "0x20 1x44");

  make(8);
  host.sendMidi(effect, {{150, 0x90, 60, 100}});
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "0x64");
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "0x64");
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "0x22 1x42");
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "1x64");
}

TEST_F(MidiIntake, NoteOffInsideTheBlockReleasesAtItsFrame) {
  host.sendMidi(effect, {{10, 0x90, 60, 100}, {40, 0x80, 60, 64}});
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "0x10 1x30 0.5x24");
  EXPECT_EQ(voices(), "60*");
  EXPECT_DOUBLE_EQ(mp().activeHead->releaseVelocity, 0.5);  // controller centre maps to exactly 0.5

  // Split across blocks: on in the first, off in the second.
  make(8);
  host.sendMidi(effect, {{50, 0x90, 62, 100}});
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "0x50 1x14");
  host.sendMidi(effect, {{16, 0x80, 62, 0}});
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "1x16 0.5x48");
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "0.5x64");
  EXPECT_EQ(std::count(log().begin(), log().end(), "release 62"), 1);

  // A note-off the host placed before its note-on ends the note at its start.
  make(8);
  host.sendMidi(effect, {{30, 0x90, 64, 100}, {10, 0x80, 64, 0}});
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "0x30 0.5x34");
}

TEST_F(MidiIntake, SustainHoldsNotesUntilThePedalLiftsAtItsFrame) {
  host.sendMidi(effect, {{0, 0x90, 60, 100}, {0, 0xB0, 64, 127}, {0, 0x80, 60, 0}});
  EXPECT_EQ(voices(), "60");
  EXPECT_TRUE(mp().activeHead->sustained);
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "1x64");
  host.sendMidi(effect, {{24, 0xB0, 64, 0}});
  host.processBlock(effect, 64);
  EXPECT_EQ(runs(), "1x24 0.5x40");
  EXPECT_FALSE(mp().activeHead->sustained);
}

TEST_F(MidiIntake, SostenutoHoldsOnlyTheKeysDownWhenItWentDown) {
  mp().sostenutoEnabled[0] = 1;
  host.sendMidi(effect, {{0, 0x90, 60, 100}, {0, 0xB0, 66, 127}, {0, 0x90, 64, 100}});
  host.sendMidi(effect, {{0, 0x80, 60, 0}, {0, 0x80, 64, 0}});
  EXPECT_EQ(voices(), "64* 60");
  host.sendMidi(effect, {{0, 0xB0, 66, 0}});
  EXPECT_EQ(voices(), "64* 60*");
}

TEST_F(MidiIntake, MonoStackReplaysThePreviousHeldKey) {
  mp().setMonoMode(0, true);
  host.sendMidi(effect, {{0, 0x90, 60, 90}, {0, 0x90, 64, 91}, {0, 0x90, 67, 92}});
  host.sendMidi(effect, {{0, 0x80, 67, 0}});
  EXPECT_EQ(log().back(), "start 64 91");
  const MidiProcessor::MonoStack& stack = mp().monoStacks[0];
  ASSERT_EQ(stack.count, 2);
  EXPECT_EQ(stack.entries[1][0], 64);

  // Releasing a key below the top leaves it out without a replay.
  host.sendMidi(effect, {{0, 0x90, 67, 92}});
  size_t starts = log().size();
  host.sendMidi(effect, {{0, 0x80, 64, 0}});
  EXPECT_EQ(log().size(), starts + 1);  // only the release of the 64 voice
  ASSERT_EQ(stack.count, 2);
  EXPECT_EQ(stack.entries[0][0], 60);
  EXPECT_EQ(stack.entries[1][0], 67);
  // A key that never reached the stack leaves it as it is.
  host.sendMidi(effect, {{0, 0x80, 30, 0}});
  EXPECT_EQ(stack.count, 2);
  mp().setMonoMode(0, false);
  EXPECT_EQ(stack.count, 0);
}

TEST_F(MidiIntake, ChannelModeMessagesAndResetControllers) {
  host.sendMidi(effect, {{0, 0x90, 60, 100}, {0, 0x91, 62, 100}, {0, 0x92, 64, 100}});
  host.sendMidi(effect, {{0, 0xE0, 0x00, 0x60}, {0, 0xE1, 0x00, 0x60}, {0, 0xB1, 1, 127}, {0, 0xB1, 64, 127}});
  EXPECT_DOUBLE_EQ(mp().channelPitchBends[0], (0x60 * 128) / 8192.0 - 1.0);
  EXPECT_DOUBLE_EQ(mp().channelModWheels[1], 1.0);
  EXPECT_EQ(mp().controllerValues[1][1], 127);

  host.sendMidi(effect, {{0, 0xB1, 121, 0}});
  EXPECT_DOUBLE_EQ(mp().channelPitchBends[1], 0.0);
  EXPECT_DOUBLE_EQ(mp().channelModWheels[1], 0.0);
  EXPECT_EQ(mp().sustainDown[1], 0);
  EXPECT_DOUBLE_EQ(mp().channelPitchBends[0], (0x60 * 128) / 8192.0 - 1.0);  // other channel kept

  host.sendMidi(effect, {{0, 0xB2, 120, 0}});  // all sound off: channel 2 stops at once
  EXPECT_EQ(voices(), "62 60");
  host.sendMidi(effect, {{0, 0xB5, 123, 0}});  // all notes off: every channel
  EXPECT_EQ(voices(), "62* 60*");

  host.sendMidi(effect, {{0, 0x90, 70, 100}, {0, 0xB0, 74, 33}});
  EXPECT_EQ(static_cast<RecordingVoice*>(mp().lastStarted)->lastController, 74);
}

TEST_F(MidiIntake, VolumeCurveKeepsEachChannelAtItsControllerPosition) {
  EXPECT_DOUBLE_EQ(mp().channelVolumes[0], 99 / 127.0);
  host.sendMidi(effect, {{0, 0xB0, 7, 127}, {0, 0xB1, 7, 64}, {0, 0xB2, 10, 64}});
  EXPECT_DOUBLE_EQ(mp().channelPans[2], 0.5);
  mp().setVolumeCurve(2);
  EXPECT_DOUBLE_EQ(mp().channelVolumes[0], 1.0);  // handed over, not yet applied
  host.sendMidi(effect, {});
  EXPECT_DOUBLE_EQ(mp().channelVolumes[0], 1.0);
  EXPECT_DOUBLE_EQ(mp().channelVolumes[1], (64 / 127.0) * (64 / 127.0));
  EXPECT_EQ(mp().volumeCurveType, 2);
}

TEST_F(MidiIntake, VelocityCurvesAndTheSoftPedal) {
  mp().setVelocityCurve(0, 3, nullptr);
  uint8_t half[128];
  for (int i = 0; i < 128; ++i) half[i] = static_cast<uint8_t>(i / 2);
  mp().setVelocityCurve(1, -1, half);
  mp().setVelocityCurve(99, 3, nullptr);  // ignored
  host.sendMidi(effect, {{0, 0x90, 60, 10}, {0, 0x91, 61, 100}});
  EXPECT_EQ(log()[0], "start 60 127");
  EXPECT_EQ(log()[1], "start 61 50");
  EXPECT_EQ(mp().velocityCurveTypes[1], -1);

  mp().softPedalEnabled[2] = 1;
  host.sendMidi(effect, {{0, 0xB2, 67, 127}, {0, 0x92, 62, 100}, {0, 0x82, 62, 100}});
  EXPECT_EQ(log()[2], "start 62 85");
  EXPECT_DOUBLE_EQ(mp().releaseVelocity, 85 / 127.0);
}

TEST_F(MidiIntake, StealingTakesTheOldestTheQuietestOrRespectsTheSplit) {
  // 8 voices: from the fifth active voice on one is stolen per note.
  for (int k = 0; k < 4; ++k) host.sendMidi(effect, {{0, 0x90, static_cast<uint8_t>(60 + k), 100}});
  host.sendMidi(effect, {{0, 0x90, 70, 100}});
  EXPECT_EQ(log().back(), "start 70 100");
  EXPECT_EQ(log()[log().size() - 2], "steal 60");  // oldest

  make(8);
  mp().stealMode = 1;
  for (int k = 0; k < 4; ++k) host.sendMidi(effect, {{0, 0x90, static_cast<uint8_t>(60 + k), 100}});
  int level = 0;
  for (VoiceBase* v = mp().activeHead; v; v = v->next) v->level = 1.0 - 0.1 * level++;
  mp().activeHead->next->level = 0.2;  // key 62 is quieter than the oldest
  host.sendMidi(effect, {{0, 0x90, 70, 100}});
  EXPECT_EQ(log()[log().size() - 2], "steal 62");

  make(8);
  mp().stealMode = 2;
  mp().splitKey = 60;
  mp().maxBelowSplit = 1;
  for (uint8_t k : {40, 41, 72, 73}) host.sendMidi(effect, {{0, 0x90, k, 100}});
  for (VoiceBase* v = mp().activeHead; v; v = v->next) v->level = v->key == 41 ? 0.1 : (v->key == 73 ? 0.3 : 0.5);
  host.sendMidi(effect, {{0, 0x90, 80, 100}});
  EXPECT_EQ(log()[log().size() - 2], "steal 41");  // two below the split, more than allowed

  // A voice that cannot fade is freed at once; with no free voice the oldest is taken over.
  make(2);
  static_cast<RecordingVoice*>(mp().freeHead)->keepsStolen = false;
  static_cast<RecordingVoice*>(mp().freeHead->next)->keepsStolen = false;
  host.sendMidi(effect, {{0, 0x90, 60, 100}, {0, 0x90, 61, 100}, {0, 0x90, 62, 100}});
  EXPECT_EQ(voices(), "62");
  EXPECT_EQ(mp().activeCount, 1);
}

TEST_F(MidiIntake, VoiceLimitStealsOnePerBlockAndAllocationSurvivesNoVoices) {
  make(16);
  mp().keyOverlap = 1;
  for (int k = 0; k < 6; ++k) host.sendMidi(effect, {{0, 0x90, static_cast<uint8_t>(50 + k), 100}});
  mp().setVoiceLimit(4);
  host.processBlock(effect, 64);
  EXPECT_EQ(std::count(log().begin(), log().end(), "steal 50"), 1);
  EXPECT_EQ(mp().activeTail->stolen, 1);

  make(0);
  host.sendMidi(effect, {{0, 0x90, 60, 100}, {0, 0x80, 60, 0}});
  host.processBlock(effect, 64);
  EXPECT_EQ(voices(), "");
  EXPECT_EQ(mp().lastStarted, nullptr);
}

TEST_F(MidiIntake, DestructionDeletesPlayingVoicesToo) {
  int before = liveVoices;
  host.sendMidi(effect, {{0, 0x90, 60, 100}, {0, 0x90, 61, 100}});
  synth.reset();
  effect = nullptr;
  EXPECT_EQ(liveVoices, before - 8);
}

TEST(VoiceBasePan, GainsFollowPanVolumeAndVelocity) {
  VoiceBase voice(0);
  voice.configurePan(true, true, false);
  voice.velocity = 0.5;
  voice.setVolume(0.8);
  voice.setPan(0.25);
  EXPECT_DOUBLE_EQ(voice.leftGain, 0.75 * 0.5 * 0.8);
  EXPECT_DOUBLE_EQ(voice.rightGain, 0.25 * 0.5 * 0.8);

  VoiceBase random(0);
  random.configurePan(true, false, true);
  random.setPanRandomDepth(1.0);
  random.setPan(0.9);
  random.start(60, 0.5);
  EXPECT_GE(random.rightGain / random.volume, 0.8);
  EXPECT_LE(random.rightGain / random.volume, 1.0);

  VoiceBase::NoiseReader reader;
  const double* table = VoiceBase::noiseTable();
  EXPECT_DOUBLE_EQ(reader.next(), table[16383]);
  for (int i = 0; i < 16383; ++i) reader.next();
  EXPECT_DOUBLE_EQ(reader.next(), table[0]);  // mirrored on the second pass
}

}  // namespace

namespace {

// The user-interface thread changes curves while the audio thread plays:
// every note sees one whole curve, never a mixture.
TEST(ConcurrentMidiIntake, CurveChangesReachTheAudioThreadWhole) {
  TestSynth synth(4);
  MidiProcessor& p = synth.processor;
  std::atomic<bool> done{false};
  std::thread ui([&] {
    uint8_t table[128];
    for (int round = 0; round < 2000; ++round) {
      for (int i = 0; i < 128; ++i) table[i] = static_cast<uint8_t>(round % 2 ? 127 - i : i);
      p.setVelocityCurve(0, -1, table);
      p.setVolumeCurve(round % 3 + 1);
    }
    done = true;
  });
  VstMidiEvent on{};
  on.type = kVstMidiType;
  on.midiData[0] = static_cast<char>(0x90);
  on.midiData[1] = 60;
  on.midiData[2] = 10;
  VstEvents events{};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&on);
  int notes = 0;
  while (!done.load() || notes < 10) {
    p.processEvents(&events);
    ASSERT_NE(p.lastStarted, nullptr);
    int32_t v = p.lastStarted->velocityValue;
    EXPECT_TRUE(v == 10 || v == 117) << v;
    ++notes;
    p.stopAllVoices();
  }
  ui.join();
  p.applyPendingCurves();
  EXPECT_EQ(p.velocityCurves[0][10], 117);  // the last request wins
}

}  // namespace
