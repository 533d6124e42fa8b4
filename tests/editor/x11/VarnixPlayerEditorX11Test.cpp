// The built VarnixPlayer.so's editor in a Linux host's window (label x11): loaded by dlopen,
// instantiated on the test's thread, its editor opened, idled, clicked and closed from the
// host's own GUI thread and X connection (EditorHost), as a host with an editor thread does.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/ImageCodec.h"
#include "platform/ui/Png.h"
#include "platform/vst/VstTypes.h"
#include "tests/common/TestFolders.h"
#include "tools/probe/EditorHost.h"

namespace {

// The page map the skin keeps: row r's "PatchSelect" of the left column, the LED of
// "midiSelected" n and the header's program name.
constexpr int kRowTop = 44;
constexpr int kRowHeight = 24;
int patchSelectX() { return 4 + 8; }
int patchSelectY(int row) { return kRowTop + (row - 1) * kRowHeight + 12; }
struct Box {
  int left, top, right, bottom;
};
// A lit LED differs from an unlit one only in its bevel: the whole box, border included.
Box midiSelectedLed(int channel) { return {248 + 12 * (channel - 1), 24, 248 + 12 * channel, 36}; }
constexpr Box kProgramName{46, 6, 194, 18};
// The keyboard (4, 360 - 704, 456) at half size, 20 pixels a white key, C2 from x 191 and C3 from
// 331: the lower part of middle C's white key, below its black neighbour and above its label.
constexpr Box kMiddleCLower{337, 416, 351, 432};
// A white key's lower part: A2 (291 - 311), whatever the program plays there, and the bottom of
// that key, where its selection marker shows.
constexpr int kWhiteKeyX = 300, kWhiteKeyY = 440;
constexpr Box kWhiteKeyBottom{291, 440, 309, 456};

// Sends one channel message to the instrument, as a host before its next block.
void sendMidi(AEffect* effect, uint8_t status, uint8_t data1, uint8_t data2) {
  VstMidiEvent midi{};
  midi.type = kVstMidiType;
  midi.byteSize = static_cast<int32_t>(sizeof midi);
  midi.midiData[0] = static_cast<char>(status);
  midi.midiData[1] = static_cast<char>(data1);
  midi.midiData[2] = static_cast<char>(data2);
  VstEvents events{};
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&midi);
  effect->dispatcher(effect, effProcessEvents, 0, 0, &events, 0.0f);
}

// A host's audio thread: blocks at the pace of their sound, each block's peak kept, MIDI sent
// before the next block.
class AudioThread {
 public:
  explicit AudioThread(AEffect* effect) : effect(effect), thread([this] { run(); }) {}
  ~AudioThread() { stop(); }
  void stop() {
    stopping = true;
    if (thread.joinable()) thread.join();
  }
  void send(uint8_t status, uint8_t data1, uint8_t data2) {
    std::lock_guard<std::mutex> lock(mutex);
    pending.push_back({status, data1, data2});
  }
  // The loudest sample of the blocks rendered from `first` on, and how many there are.
  int64_t blocks() const { return rendered.load(); }
  float peakFrom(int64_t first) {
    std::lock_guard<std::mutex> lock(mutex);
    float peak = 0.0f;
    for (size_t i = static_cast<size_t>(std::max<int64_t>(first, 0)); i < peaks.size(); ++i) peak = std::max(peak, peaks[i]);
    return peak;
  }
  // Waits until `count` more blocks are rendered.
  void waitBlocks(int64_t count) {
    const int64_t until = blocks() + count;
    for (int i = 0; i < 1000 && blocks() < until; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

 private:
  static constexpr int kBlock = 512;
  void run() {
    std::vector<std::vector<float>> buffers(static_cast<size_t>(std::max(effect->numOutputs, 2)), std::vector<float>(kBlock));
    std::vector<float*> channels;
    for (auto& buffer : buffers) channels.push_back(buffer.data());
    peaks.reserve(1 << 16);
    auto next = std::chrono::steady_clock::now();
    while (!stopping) {
      std::vector<std::array<uint8_t, 3>> due;
      {
        std::lock_guard<std::mutex> lock(mutex);
        due.swap(pending);
      }
      for (const auto& m : due) sendMidi(effect, m[0], m[1], m[2]);
      effect->processReplacing(effect, nullptr, channels.data(), kBlock);
      float peak = 0.0f;
      for (const auto& buffer : buffers)
        for (float s : buffer) peak = std::max(peak, std::fabs(s));
      {
        std::lock_guard<std::mutex> lock(mutex);
        peaks.push_back(peak);
      }
      ++rendered;
      next += std::chrono::microseconds(static_cast<int64_t>(1e6 * kBlock / 44100.0));
      std::this_thread::sleep_until(next);
    }
  }

  AEffect* effect;
  std::mutex mutex;
  std::vector<std::array<uint8_t, 3>> pending;
  std::vector<float> peaks;
  std::atomic<int64_t> rendered{0};
  std::atomic<bool> stopping{false};
  std::thread thread;
};

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetSampleRate:
      return 44100;
    case audioMasterGetBlockSize:
      return 512;
    case audioMasterCanDo:
      return ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
    default:
      return 0;
  }
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The share of pixels in which any channel differs by more than `delta`.
double differingShare(const plat::ui::Surface& got, const plat::ui::Image& want, int delta, int top = 0,
                      int bottom = -1) {
  if (bottom < 0) bottom = want.height;
  size_t differing = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < want.width; ++x) {
      const uint32_t a = want.pixels[static_cast<size_t>(y) * static_cast<size_t>(want.width) + static_cast<size_t>(x)];
      const uint32_t b = got.rgbAt(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (ca - cb > delta || cb - ca > delta) {
          ++differing;
          break;
        }
      }
    }
  return static_cast<double>(differing) / (static_cast<double>(bottom - top) * static_cast<double>(want.width));
}

bool sameBox(const plat::ui::Surface& a, const plat::ui::Surface& b, const Box& box) {
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (a.rgbAt(x, y) != b.rgbAt(x, y)) return false;
  return true;
}

// As a host does: the library loaded once and one GUI thread for every editor, a fresh instance
// of the instrument for each test.
class VarnixPlayerEditorX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    library = dlopen(VARNIX_PLAYER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    host = new probe::EditorHost(nullptr);
  }
  static void TearDownTestSuite() {
    delete host;
    host = nullptr;
    if (library != nullptr) dlclose(library);
    library = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(library, nullptr);
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    effect = entry(&hostCallback);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->flags & effFlagsHasEditor);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    ASSERT_TRUE(host->setEffect(effect));
  }
  void TearDown() override {
    if (host != nullptr) host->close();
    if (effect != nullptr) {
      effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
      effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
  }

  probe::EditorHost& openedHost() {
    EXPECT_TRUE(host->open()) << host->error();
    return *host;
  }

  // Lets the editor idle until it has had `count` idles.
  void idleFor(int64_t count) {
    for (int i = 0; i < 500 && host->idles() < count; ++i) host->run(20);
    ASSERT_GE(host->idles(), count);
  }

  static void* library;
  static probe::EditorHost* host;
  AEffect* effect = nullptr;
};
void* VarnixPlayerEditorX11::library = nullptr;
probe::EditorHost* VarnixPlayerEditorX11::host = nullptr;

TEST_F(VarnixPlayerEditorX11, OpensFromTheHostsThreadAndTheRectangleResizesTheParent) {
  probe::EditorHost& h = openedHost();
  ASSERT_TRUE(h.isOpen());
  EXPECT_NE(h.guiThread(), std::this_thread::get_id());
  EXPECT_EQ(h.width(), 769);
  EXPECT_EQ(h.height(), 460);
  int width = 0, height = 0;
  ASSERT_TRUE(h.parentSize(width, height));
  EXPECT_EQ(width, 769);
  EXPECT_EQ(height, 460);
  idleFor(h.idles() + 5);
  EXPECT_EQ(h.childWindows(), 1);
  EXPECT_EQ(h.hostErrors(), 0);
  EXPECT_EQ(h.otherErrors(), 0);
}

TEST_F(VarnixPlayerEditorX11, TheCaptureIsTheHeadlessPageWithinTolerance) {
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  plat::ui::Surface shown;
  ASSERT_TRUE(h.capture(shown));
  const std::string golden = std::string(VARNIX_TEST_DATA) + "/golden/editor/macro-page.png";
  const std::string bytes = slurp(golden);
  plat::ui::Image want;
  ASSERT_TRUE(plat::ui::decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), want)) << golden;
  ASSERT_EQ(want.width, shown.width());
  ASSERT_EQ(want.height, shown.height());
  // The library here loads its default bank, as the headless page does before it is shown.
  const double share = differingShare(shown, want, 8);
  if (share > 0.01) plat::ui::writePng(shown, testing_support::makeTempFolder("editorx11") + "/shown.png");
  EXPECT_LE(share, 0.01);
}

TEST_F(VarnixPlayerEditorX11, AClickOnRowThreesChannelButtonMakesChannelThreeCurrent) {
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  plat::ui::Surface before;
  ASSERT_TRUE(h.capture(before));
  ASSERT_TRUE(h.click(patchSelectX(), patchSelectY(3)));
  idleFor(h.idles() + 40);  // past the editor's next poll
  plat::ui::Surface after;
  ASSERT_TRUE(h.capture(after));
  EXPECT_FALSE(sameBox(before, after, midiSelectedLed(3))) << "channel 3's LED lit";
  EXPECT_TRUE(sameBox(before, after, midiSelectedLed(2)));
  EXPECT_FALSE(sameBox(before, after, kProgramName)) << "channel 3's program in the header";
  EXPECT_EQ(h.hostErrors(), 0);
  EXPECT_EQ(h.otherErrors(), 0);
}

// The pointer on a white key of the page's keyboard: the note sounds in what the host's audio
// thread renders meanwhile, and nothing did before.
TEST_F(VarnixPlayerEditorX11, AClickOnAWhiteKeyPlaysItsNote) {
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  AudioThread audio(effect);
  audio.waitBlocks(20);
  EXPECT_EQ(audio.peakFrom(0), 0.0f) << "no note before the click";
  plat::ui::Surface shown;
  ASSERT_TRUE(h.capture(shown));
  const int64_t before = audio.blocks();
  ASSERT_TRUE(h.click(kWhiteKeyX, kWhiteKeyY));
  audio.waitBlocks(10);
  EXPECT_GT(audio.peakFrom(before), 0.01f) << "the key's note plays";
  audio.stop();
  idleFor(h.idles() + 5);
  plat::ui::Surface clicked;
  ASSERT_TRUE(h.capture(clicked));
  EXPECT_FALSE(sameBox(shown, clicked, kWhiteKeyBottom)) << "the clicked key is selected";
  EXPECT_EQ(h.hostErrors(), 0);
  EXPECT_EQ(h.otherErrors(), 0);
}

// A note the host plays lights its key at the editor's next captures, and its note-off puts the
// keyboard back as it was.
TEST_F(VarnixPlayerEditorX11, AHostsNoteOnHoldsItsKeyAndTheNoteOffReleasesIt) {
  probe::EditorHost& h = openedHost();
  AudioThread audio(effect);
  idleFor(h.idles() + 10);
  plat::ui::Surface before;
  ASSERT_TRUE(h.capture(before));
  audio.send(0x90, 60, 100);
  audio.waitBlocks(4);
  idleFor(h.idles() + 5);
  plat::ui::Surface held;
  ASSERT_TRUE(h.capture(held));
  EXPECT_FALSE(sameBox(before, held, kMiddleCLower)) << "middle C shows held";
  audio.send(0x80, 60, 0);
  audio.waitBlocks(4);
  idleFor(h.idles() + 5);
  plat::ui::Surface released;
  ASSERT_TRUE(h.capture(released));
  EXPECT_TRUE(sameBox(before, released, Box{4, 360, 704, 456})) << "the keyboard as before the note";
  audio.stop();
  EXPECT_EQ(h.hostErrors(), 0);
  EXPECT_EQ(h.otherErrors(), 0);
}

TEST_F(VarnixPlayerEditorX11, CloseLeavesNoWindowAndNoErrorAndASecondOpenWorks) {
  probe::EditorHost& h = openedHost();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      ASSERT_TRUE(h.open()) << h.error();
    }
    idleFor(h.idles() + 5);
    EXPECT_EQ(h.childWindows(), 1);
    ASSERT_TRUE(h.close());
    EXPECT_EQ(h.childWindowsAtClose(), 0);
    EXPECT_EQ(h.hostErrors(), 0);
    EXPECT_EQ(h.otherErrors(), 0);
  }
}

}  // namespace
