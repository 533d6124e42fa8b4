// The built VarnixPlayer.so driven through dlopen as a host drives it: it sounds out of the box
// with its default bank, plays notes at their pitch, and an instrument restored from another's
// chunk renders the same blocks bit for bit.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audiofile/AudioFile.h"
#include "support/VstNoteHelpers.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/plugin/FakeHost.h"
#include "tests/plugin/InstrumentFixture.h"

namespace {

// One loaded copy of the library for the whole suite, as a host keeps it.
struct Library {
  explicit Library(const char* path) : module(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (module) entry = reinterpret_cast<FakeHost::Entry>(dlsym(module, "VSTPluginMain"));
  }
  ~Library() {
    if (module) dlclose(module);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  void* module;
  FakeHost::Entry entry = nullptr;
};

// A phrase of notes on channel 1 and a render of the first stereo pair.
struct Session {
  explicit Session(FakeHost::Entry entry) {
    host.calls.reserve(1 << 16);
    effect = host.load(entry);
    if (effect) host.start(effect, 44100.0f, 256);
  }
  ~Session() {
    if (effect) host.close(effect);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void playPhrase(int32_t blocks) {
    for (int32_t b = 0; b < blocks; ++b) {
      if (b == 0) host.sendMidi(effect, {{0, 0x90, 60, 100}, {17, 0x90, 64, 90}});
      if (b == 4) host.sendMidi(effect, {{100, 0x90, 67, 110}, {120, 0xB0, 7, 90}});
      if (b == 12) host.sendMidi(effect, {{3, 0x80, 60, 0}, {200, 0x80, 64, 0}});
      if (b == 20) host.sendMidi(effect, {{0, 0x80, 67, 0}});
      host.processBlock(effect, 256);
      for (int32_t c = 0; c < 2; ++c)
        rendered[c].insert(rendered[c].end(), host.outputs[c].begin(), host.outputs[c].end());
      for (size_t c = 2; c < host.outputs.size(); ++c)
        for (float sample : host.outputs[c]) silentElsewhere = silentElsewhere && sample == 0.0f;
    }
  }
  std::vector<uint8_t> chunk(bool isPreset) {
    void* data = nullptr;
    const auto size = static_cast<int32_t>(host.dispatch(effect, effGetChunk, isPreset ? 1 : 0, 0, &data));
    const auto* bytes = static_cast<const uint8_t*>(data);
    return size > 0 && bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
  }
  intptr_t setChunk(std::vector<uint8_t> bytes, bool isPreset) {
    return host.dispatch(effect, effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t>(bytes.size()), bytes.data());
  }

  FakeHost host;
  AEffect* effect = nullptr;
  std::vector<float> rendered[2];
  bool silentElsewhere = true;
};

float peakOf(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::fmax(peak, std::fabs(s));
  return peak;
}

// The frequency near `expected` of a steady tone: the lag of best self-similarity over as many
// periods as make some 2000 frames (at most 16, so that the window holds one peak), searched 3%
// either side, so a tone off by a semitone lands at the window's edge.
double frequencyNear(const std::vector<float>& samples, size_t from, double expected) {
  const double period = 44100.0 / expected;
  const int32_t periods = std::clamp(static_cast<int32_t>(std::lround(2000.0 / period)), 1, 16);
  const auto low = static_cast<size_t>(periods * period * 0.97);
  const auto high = static_cast<size_t>(periods * period * 1.03) + 1;
  const size_t span = 4096;
  if (samples.size() < from + span + high) return 0.0;
  size_t best = low;
  double bestScore = -1e30;
  for (size_t lag = low; lag <= high; ++lag) {
    double score = 0.0;
    for (size_t i = from; i < from + span; ++i) score += static_cast<double>(samples[i]) * samples[i + lag];
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return 44100.0 * periods / static_cast<double>(best);
}

TEST(VarnixPlayerHost, SoundsOutOfTheBoxAtThePitchOfEachKey) {
  Library library(VARNIX_PLAYER_LIBRARY);
  ASSERT_NE(library.entry, nullptr) << dlerror();
  Session session(library.entry);
  ASSERT_NE(session.effect, nullptr);
  EXPECT_EQ(session.effect->numOutputs, 18);
  struct KeyCase {
    int32_t key;
    double hertz;
  };
  for (const KeyCase& c : {KeyCase{45, 110.0}, KeyCase{60, 261.626}, KeyCase{69, 440.0}, KeyCase{81, 880.0}, KeyCase{84, 1046.5}, KeyCase{77, 698.46}, KeyCase{78, 739.99}, KeyCase{72, 523.25}}) {
    session.rendered[0].clear();
    session.host.sendMidi(session.effect, {{0, 0x90, static_cast<uint8_t>(c.key), 100}});
    for (int32_t b = 0; b < 64; ++b) {
      session.host.processBlock(session.effect, 256);
      session.rendered[0].insert(session.rendered[0].end(), session.host.outputs[0].begin(),
                                 session.host.outputs[0].end());
    }
    session.host.sendMidi(session.effect, {{0, 0x80, static_cast<uint8_t>(c.key), 0}});
    for (int32_t b = 0; b < 40; ++b) session.host.processBlock(session.effect, 256);
    EXPECT_GT(peakOf(session.rendered[0]), 0.05f) << c.key;
    // Past the attack, over the steady part of the sample and its loop.
    const double measured = frequencyNear(session.rendered[0], 4410, c.hertz);
    EXPECT_NEAR(measured, c.hertz, c.hertz * 0.01) << c.key;
  }
}

TEST(VarnixPlayerHost, TheDefaultSamplesAreNamedAfterTheirKeyAsTheInstrumentNamesKeys) {
  // A sample name that reads "c2" for the key the instrument calls "C  1" sends an import by
  // name to the wrong octave.
  const std::filesystem::path folder = std::filesystem::path(VARNIX_PLAYER_LIBRARY).parent_path() / "varnixdef";
  int32_t samples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".wav") continue;
    ++samples;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    VstPath path(entry.path().c_str());
    AudioFile audio(&path);
    const int32_t root = audio.getSampleInfo()->rootKey;
    EXPECT_EQ(findNoteInText(name.c_str(), false), root);
    char spoken[8] = {};
    formatNoteName(root, spoken);
    std::string compact;
    for (const char* c = spoken; *c; ++c)
      if (*c != ' ') compact += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    EXPECT_EQ(name, "varnix-" + compact) << "the instrument calls the key " << spoken;
  }
  EXPECT_GE(samples, 5);
}

TEST(VarnixPlayerHost, AnInstrumentRestoredFromTheChunkRendersTheSameBlocks) {
  Library library(VARNIX_PLAYER_LIBRARY);
  ASSERT_NE(library.entry, nullptr) << dlerror();
  std::vector<uint8_t> bank;
  std::vector<float> first[2];
  {
    Session a(library.entry);
    ASSERT_NE(a.effect, nullptr);
    // A state of its own: another master volume, part 1 playing program 1 too, a pan.
    a.effect->setParameter(a.effect, 0, 0.3f);
    a.effect->setParameter(a.effect, 128 + 1, 0.2f);
    a.playPhrase(32);
    EXPECT_GT(peakOf(a.rendered[0]), 0.02f);
    EXPECT_TRUE(a.silentElsewhere);
    bank = a.chunk(false);
    ASSERT_GT(bank.size(), 33792u);
    first[0] = a.rendered[0];
    first[1] = a.rendered[1];
  }
  // A second instance starts from the default bank and so sounds otherwise...
  Session fresh(library.entry);
  fresh.playPhrase(32);
  EXPECT_NE(fresh.rendered[0], first[0]);
  // ...until it takes the first one's chunk.
  Session b(library.entry);
  ASSERT_EQ(b.setChunk(bank, false), 1);
  EXPECT_FLOAT_EQ(b.effect->getParameter(b.effect, 0), 0.3f);
  b.playPhrase(32);
  EXPECT_EQ(b.rendered[0], first[0]);
  EXPECT_EQ(b.rendered[1], first[1]);

  // A program chunk carries the current part's program into another instance's.
  const std::vector<uint8_t> program = b.chunk(true);
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(fresh.setChunk(program, true), 1);
  EXPECT_FLOAT_EQ(fresh.effect->getParameter(fresh.effect, 128 + 1), 0.2f);

  // Damaged chunks are refused and leave a working instrument.
  std::vector<uint8_t> cut(bank.begin(), bank.begin() + static_cast<long>(bank.size() / 2));
  EXPECT_EQ(b.setChunk(cut, false), 0);
  EXPECT_EQ(b.setChunk(std::vector<uint8_t>(64, 0xEE), false), 0);
  EXPECT_EQ(b.setChunk(std::vector<uint8_t>(64, 0xEE), true), 0);
  b.rendered[0].clear();
  b.playPhrase(8);
  for (float s : b.rendered[0]) ASSERT_TRUE(std::isfinite(s));
}

TEST(VarnixPlayerHost, ACopiedPluginFolderFindsItsDefaultSamples) {
  namespace fs = std::filesystem;
  // A default bank saved while its sample sat elsewhere, beside a copy of the library with the
  // sample in a folder of its own; the place the bank names is gone.
  const fs::path work(testing_support::makeTempFolder("player"));
  const fs::path saved = work / "saved";
  const fs::path copy = work / "Instruments";
  fs::create_directories(saved);
  fs::create_directories(copy / "sounds");
  fs::copy_file(instrument_fixture::resource("varnix-tone.wav"), saved / "moved-tone.wav");
  {
    instrument_fixture::Instrument maker;
    SamplerInstrument& in = *maker.instrument;
    ASSERT_TRUE(in.importSample(VstPath((saved / "moved-tone.wav").c_str()), in.programAt(0), true));
    ASSERT_TRUE(in.saveBankFile(VstPath((copy / "varnixdef.fxb").c_str()), nullptr));
  }
  fs::rename(saved / "moved-tone.wav", copy / "sounds" / "moved-tone.wav");
  const fs::path built(VARNIX_PLAYER_LIBRARY);
  fs::copy_file(built, copy / built.filename());

  Library library((copy / built.filename()).c_str());
  ASSERT_NE(library.entry, nullptr) << dlerror();
  Session session(library.entry);
  session.host.sendMidi(session.effect, {{0, 0x90, 60, 100}});
  session.playPhrase(8);
  EXPECT_GT(peakOf(session.rendered[0]), 0.05f);
}

}  // namespace
