// The built VarnixPlayer.so's editor in a Linux host's window (label x11): loaded by dlopen,
// instantiated on the test's thread, its editor opened, idled, clicked and closed from the
// host's own GUI thread and X connection (EditorHost), as a host with an editor thread does.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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
  // The library here loads its default bank, and the headless page a bank of empty programs: the
  // header's texts, the zones overview and the keyboard's zone marks show the bank, so the rows
  // between them (the channels' table and the controls) are what must match.
  const double share = differingShare(shown, want, 8, 44, 320);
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
