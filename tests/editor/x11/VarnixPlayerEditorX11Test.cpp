// The built VarnixPlayer.so's editor in a Linux host's window (label x11): loaded by dlopen,
// instantiated on the test's thread, its editor opened, idled, clicked and closed from the
// host's own GUI thread and X connection (EditorHost), as a host with an editor thread does.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <utility>
#include <vector>

#include "platform/ui/ImageCodec.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Png.h"
#include "platform/vst/VstTypes.h"
#include "tests/common/TestFolders.h"
#include "tests/common/samples/SampleFiles.h"
#include "tests/platform/ui/x11/OtherClient.h"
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
// The current program's zones, in the strip above the keyboard, and the header's current sample.
constexpr Box kKeyzones{4, 324, 704, 356};
constexpr Box kCurrentSampleName{238, 6, 374, 18};
// The keyboard (4, 360 - 704, 456) at half size, 20 pixels a white key, C2 from x 191 and C3 from
// 331: the lower part of middle C's white key, below its black neighbour and above its label.
constexpr Box kMiddleCLower{337, 416, 351, 432};
// A white key's lower part: A2 (291 - 311), whatever the program plays there, and the bottom of
// that key, where its selection marker shows.
constexpr int kWhiteKeyX = 300, kWhiteKeyY = 440;
// The arrow beside a row's program name, which pops its program list.
constexpr int kProgramPopupX = 160;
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
  // The loudest sample while `key` is held for eight blocks, then past its release.
  float peakOfNote(uint8_t key) {
    const int64_t from = blocks();
    send(0x90, key, 100);
    waitBlocks(8);
    send(0x80, key, 0);
    waitBlocks(30);
    return peakFrom(from);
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

// What the plug-in reports of its parameters (automation and the edit brackets), from any thread.
struct Reported {
  int32_t opcode;
  int32_t index;
  float value;
};
std::mutex reportedLock;
std::vector<Reported> reported;
std::vector<Reported> reportsOf(int32_t opcode, int32_t index) {
  std::lock_guard<std::mutex> lock(reportedLock);
  std::vector<Reported> out;
  for (const Reported& r : reported)
    if (r.opcode == opcode && r.index == index) out.push_back(r);
  return out;
}

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t, void* ptr, float opt) {
  switch (opcode) {
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit: {
      std::lock_guard<std::mutex> lock(reportedLock);
      reported.push_back({opcode, index, opt});
      return 1;
    }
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

// The capture against tests/data/golden/<name>.png: at most 1 % of its pixels off by more than 8
// in a channel (what differs is written to a temporary folder). With VARNIX_UPDATE_GOLDEN=1 a
// golden this test owns is written instead (look at it).
::testing::AssertionResult nearGolden(const plat::ui::Surface& shown, const std::string& name, bool owned) {
  const std::string golden = std::string(VARNIX_TEST_DATA) + "/golden/" + name + ".png";
  if (const char* update = std::getenv("VARNIX_UPDATE_GOLDEN"); owned && update != nullptr && std::string(update) == "1")
    return plat::ui::writePng(shown, golden) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "cannot write " << golden;
  const std::string bytes = slurp(golden);
  plat::ui::Image want;
  if (!plat::ui::decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), want))
    return ::testing::AssertionFailure() << "no golden " << golden;
  if (want.width != shown.width() || want.height != shown.height())
    return ::testing::AssertionFailure() << "size " << shown.width() << "x" << shown.height() << ", golden " << want.width
                                         << "x" << want.height;
  const double share = differingShare(shown, want, 8);
  if (share <= 0.01) return ::testing::AssertionSuccess();
  const std::string written = testing_support::makeTempFolder("editorx11") + "/shown.png";
  plat::ui::writePng(shown, written);
  return ::testing::AssertionFailure() << share * 100 << " % of the pixels differ from " << golden << " (" << written << ")";
}

bool sameBox(const plat::ui::Surface& a, const plat::ui::Surface& b, const Box& box) {
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x)
      if (a.rgbAt(x, y) != b.rgbAt(x, y)) return false;
  return true;
}

// Row r's program name (1-16): the left column holds channels 1-8, the right one 9-16.
Box patchName(int row) {
  const int left = 4 + (row > 8 ? 380 : 0) + 68;
  const int top = kRowTop + ((row - 1) % 8) * kRowHeight + 4;
  return {left, top, left + 76, top + 16};
}
// A spot of the header's background, below its controls.
constexpr int kHeaderX = 600, kHeaderY = 38;

// The folder of the built library: its default bank's samples are there.
std::string libraryFolder() {
  const std::string path = VARNIX_PLAYER_LIBRARY;
  return path.substr(0, path.find_last_of('/'));
}

// A bank of named programs, a sample each, written by the instrument's own bank maker.
bool makeBank(const std::string& path, const std::vector<std::pair<std::string, std::string>>& programs) {
  std::vector<std::string> args{VARNIX_MAKE_BANK, path};
  for (const auto& [name, sample] : programs) {
    args.push_back("--program");
    args.push_back(name);
    args.push_back(libraryFolder() + "/varnixdef/" + sample);
  }
  const int child = testing_support::spawnWithOutput(args, path + ".log");
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The chunk of a bank file, as a host keeps it in its session: what follows the header.
std::string bankChunk(const std::string& path) {
  const std::string bytes = slurp(path);
  constexpr size_t kBankHeader = 160;
  return bytes.size() > kBankHeader ? bytes.substr(kBankHeader) : std::string();
}

// Polls until `ready` holds, for at most `ms`.
template <class Ready>
bool waitFor(Ready ready, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ready();
}

using ScreenWindow = probe::EditorHost::ScreenWindow;

// The windows on the screen now that were not there before, the parent's own left out.
std::vector<ScreenWindow> newWindows(probe::EditorHost& h, const std::vector<ScreenWindow>& before) {
  std::vector<ScreenWindow> out;
  for (const ScreenWindow& w : h.screenWindows()) {
    const bool known = std::any_of(before.begin(), before.end(), [&](const ScreenWindow& b) { return b.id == w.id; });
    if (!known && w.id != h.parent()) out.push_back(w);
  }
  return out;
}

// The one window that came since `before`, once it is there; false when none or several came.
bool waitForNewWindow(probe::EditorHost& h, const std::vector<ScreenWindow>& before, ScreenWindow& out) {
  std::vector<ScreenWindow> shown;
  const bool one = waitFor([&] {
    shown = newWindows(h, before);
    return shown.size() == 1;
  });
  if (one) out = shown[0];
  return one;
}

// The middle of a main menu entry below `entries` entries and `separators` separators.
int menuEntryY(int entries, int separators) {
  return plat::ui::kMenuFrame + entries * plat::ui::kMenuItemHeight + separators * plat::ui::kMenuSeparatorHeight +
         plat::ui::kMenuItemHeight / 2;
}

// The file dialog helper the instrument finds first on the PATH: the stand-in, answering
// `answer`, recording its arguments in `log`. The PATH comes back at the end of the scope.
class StandInHelper {
 public:
  StandInHelper(const std::string& folder, const std::string& answer) : log(folder + "/helper-arguments") {
    const std::string bin = folder + "/bin";
    testing_support::writeFile(bin + "/.keep", "");
    const std::string target = std::string(VARNIX_TEST_DATA) + "/dialogs/helper-standin";
    ready = symlink(target.c_str(), (bin + "/zenity").c_str()) == 0;
    const char* path = std::getenv("PATH");
    oldPath = path != nullptr ? path : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    // The plug-in's own file dialog steps aside for a helper the environment names.
    setenv("VARNIX_FILE_DIALOG_HELPER", (bin + "/zenity").c_str(), 1);
    setenv("VARNIX_STANDIN_LOG", log.c_str(), 1);
    setenv("VARNIX_STANDIN_ANSWER", (answer + "\n").c_str(), 1);
    setenv("VARNIX_STANDIN_STATUS", "0", 1);
  }
  ~StandInHelper() {
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("VARNIX_FILE_DIALOG_HELPER");
    unsetenv("VARNIX_STANDIN_LOG");
    unsetenv("VARNIX_STANDIN_ANSWER");
    unsetenv("VARNIX_STANDIN_STATUS");
  }
  StandInHelper(const StandInHelper&) = delete;
  StandInHelper& operator=(const StandInHelper&) = delete;

  std::vector<std::string> arguments() const { return testing_support::readArguments(log); }

  bool ready = false;

 private:
  std::string log;
  std::string oldPath;
};

// The first window at or below `top` that takes XDND drops.
Window xdndAwareBelow(Display* d, Window top) {
  const Atom aware = XInternAtom(d, "XdndAware", False);
  std::vector<Window> queue{top};
  for (size_t i = 0; i < queue.size(); ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(d, queue[i], aware, 0, 1, False, XA_ATOM, &type, &format, &items, &after, &data) ==
                         Success && type == XA_ATOM && items == 1;
    if (data) XFree(data);
    if (has) return queue[i];
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, queue[i], &root, &parent, &children, &count)) {
      queue.insert(queue.end(), children, children + count);
      if (children) XFree(children);
    }
  }
  return 0;
}

// A file manager dragging one file onto the editor at a screen point, over XDND from a
// connection of its own, while the host's GUI thread runs the editor. True when the editor
// finished the drop and took it.
bool dropFileFromOutside(unsigned long editorParent, int rootX, int rootY, const std::string& file) {
  Display* d = x11_test::openDisplayWhenReady();
  if (d == nullptr) return false;
  const Window target = xdndAwareBelow(d, static_cast<Window>(editorParent));
  XCloseDisplay(d);
  if (target == 0) return false;
  const x11_test::XdndOutcome outcome =
      x11_test::dropOn(target, "text/uri-list", "file://" + file + "\r\n", plat::ui::Point{rootX, rootY},
                       [](const std::function<bool()>& done) { return waitFor(done); });
  return outcome.finished && outcome.accepted == 1;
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
    effect = startEffect();
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->flags & effFlagsHasEditor);
    ASSERT_TRUE(host->setEffect(effect));
  }
  void TearDown() override {
    if (host != nullptr) {
      host->close();
      host->setParentOrder(probe::EditorHost::ParentOrder::kShownBeforeOpen);
    }
    endEffect(effect);
  }

  // An instance of the instrument, opened and started as a host does.
  static AEffect* startEffect() {
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
    AEffect* made = entry != nullptr ? entry(&hostCallback) : nullptr;
    if (made == nullptr) return nullptr;
    made->dispatcher(made, effOpen, 0, 0, nullptr, 0.0f);
    made->dispatcher(made, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    made->dispatcher(made, effSetBlockSize, 0, 512, nullptr, 0.0f);
    made->dispatcher(made, effMainsChanged, 0, 1, nullptr, 0.0f);
    return made;
  }
  static void endEffect(AEffect* made) {
    if (made == nullptr) return;
    made->dispatcher(made, effMainsChanged, 0, 0, nullptr, 0.0f);
    made->dispatcher(made, effClose, 0, 0, nullptr, 0.0f);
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

// Hosts differ in when the window they hand over is made and shown: shown before effEditOpen,
// shown only after the open, the rectangle and the resize, or made just before the open on a
// connection not yet flushed, so that the server learns of it only after the open answered. In
// each the page shows, and a second open in the same order does so again.
TEST_F(VarnixPlayerEditorX11, ThePageShowsInAParentMadeAndShownInEachHostsOrder) {
  using Order = probe::EditorHost::ParentOrder;
  const std::pair<Order, const char*> orders[] = {
      {Order::kMadeUnsentAtOpen, "made unsent at the open"}, {Order::kShownAfterOpen, "shown after the open"},
      {Order::kShownBeforeOpen, "shown before the open"},    {Order::kMadeUnsentAtOpen, "made unsent, again"},
      {Order::kShownAfterOpen, "shown after, again"}};
  for (const auto& [order, name] : orders) {
    SCOPED_TRACE(name);
    host->setParentOrder(order);
    const int errorsBefore = host->otherErrors();
    ASSERT_TRUE(host->open()) << host->error();
    idleFor(host->idles() + 10);
    EXPECT_EQ(host->childWindows(), 1);
    plat::ui::Surface shown;
    EXPECT_TRUE(waitFor([&] { return host->capture(shown) && probe::countColours(shown) > 8; })) << "the page is drawn";
    EXPECT_TRUE(nearGolden(shown, "editor/macro-page", false));
    ASSERT_TRUE(host->close());
    EXPECT_EQ(host->childWindowsAtClose(), 0);
    // The editor's one question about a window its display does not know yet fails on its own
    // connection (its layer takes that error quietly); nothing else fails.
    EXPECT_EQ(host->otherErrors() - errorsBefore, order == Order::kMadeUnsentAtOpen ? 1 : 0);
  }
  EXPECT_EQ(host->hostErrors(), 0);
  host->forgetErrors();  // the host is the suite's: the next tests count their own
}

TEST_F(VarnixPlayerEditorX11, TheCaptureIsTheHeadlessPageWithinTolerance) {
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  plat::ui::Surface shown;
  ASSERT_TRUE(h.capture(shown));
  // The library here loads its default bank, as the headless page does before it is shown. The
  // headless test writes this golden.
  EXPECT_TRUE(nearGolden(shown, "editor/macro-page", false));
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

// A Super key is Meta: a left click on a key with it held opens the key's menu, as the right
// button does, and plays no note.
TEST_F(VarnixPlayerEditorX11, ASuperClickOnAKeyOpensItsMenuAndPlaysNoNote) {
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  AudioThread audio(effect);
  audio.waitBlocks(20);
  Display* hand = x11_test::openDisplayWhenReady();
  ASSERT_NE(hand, nullptr);
  const KeyCode super = XKeysymToKeycode(hand, XK_Super_L);
  ASSERT_NE(super, 0);
  const std::vector<ScreenWindow> windowsBefore = h.screenWindows();
  const int64_t before = audio.blocks();
  XTestFakeKeyEvent(hand, super, True, CurrentTime);
  XSync(hand, False);
  const bool clicked = h.click(kWhiteKeyX, kWhiteKeyY, 300, 1, 0);
  XTestFakeKeyEvent(hand, super, False, CurrentTime);
  XSync(hand, False);
  ASSERT_TRUE(clicked);
  ScreenWindow menu;
  ASSERT_TRUE(waitForNewWindow(h, windowsBefore, menu)) << "the key's menu";
  EXPECT_EQ(menu.className, plat::ui::kPopupMenuClass);
  audio.waitBlocks(10);
  EXPECT_EQ(audio.peakFrom(before), 0.0f) << "no note";
  audio.stop();
  ASSERT_TRUE(h.pressKey(XK_Escape));
  EXPECT_TRUE(waitFor([&] { return newWindows(h, windowsBefore).empty(); })) << "Escape closes the menu";
  XCloseDisplay(hand);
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

// The first quick control's knob (the program's "Cutoff" unless the set says otherwise), turned
// by the user's hand: the current part's parameter moves, and the host hears it as automation
// inside an edit gesture.
TEST_F(VarnixPlayerEditorX11, AQuickControlKnobTurnedByHandAutomatesItsTarget) {
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  constexpr int kCutoff = 128 + 7;  // part 1's "Cutoff"
  const float before = effect->getParameter(effect, kCutoff);
  {
    std::lock_guard<std::mutex> lock(reportedLock);
    reported.clear();
  }
  // The strip's first knob lies at (170, 272) - (202, 304): from its lower left up to its right.
  ASSERT_TRUE(h.drag(176, 300, 200, 262));
  idleFor(h.idles() + 10);
  const std::vector<Reported> automated = reportsOf(audioMasterAutomate, kCutoff);
  ASSERT_FALSE(automated.empty()) << "no automation of the quick control's target";
  EXPECT_NE(effect->getParameter(effect, kCutoff), before);
  EXPECT_FLOAT_EQ(automated.back().value, effect->getParameter(effect, kCutoff));
  EXPECT_FALSE(reportsOf(audioMasterBeginEdit, kCutoff).empty());
  EXPECT_FALSE(reportsOf(audioMasterEndEdit, kCutoff).empty());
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

// The user's way to a bank: a right click on the header's background pops the main menu (a
// popup window of its own at the pointer, with its entries drawn); "Load Bank..." runs the file
// dialog helper, whose answer is loaded: the rows show the bank's programs as a host that
// restores the same bank shows them. The page takes left clicks as left clicks afterwards.
TEST_F(VarnixPlayerEditorX11, TheHeadersMenuLoadsABankChosenInTheFileDialog) {
  const std::string folder = testing_support::makeTempFolder("loadbank");
  const std::string bank = folder + "/Stage Set.fxb";
  ASSERT_TRUE(makeBank(bank, {{"Grand Keys", "varnix-c2.wav"}, {"Warm Pad", "varnix-c3.wav"}, {"Bass Line", "varnix-c1.wav"}}))
      << slurp(bank + ".log");
  std::string chunk = bankChunk(bank);
  ASSERT_FALSE(chunk.empty());

  // What the rows look like with that bank: another instance restores it as a session does.
  plat::ui::Surface restored;
  {
    host->close();
    AEffect* reference = startEffect();
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(reference->dispatcher(reference, effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data(), 0.0f), 1);
    ASSERT_TRUE(host->setEffect(reference));
    probe::EditorHost& r = openedHost();
    idleFor(r.idles() + 10);
    ASSERT_TRUE(r.capture(restored));
    r.close();
    endEffect(reference);
    ASSERT_TRUE(host->setEffect(effect));
  }

  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  plat::ui::Surface before;
  ASSERT_TRUE(h.capture(before));
  for (int row = 1; row <= 3; ++row) ASSERT_FALSE(sameBox(before, restored, patchName(row))) << "row " << row << " before";

  StandInHelper helper(folder, bank);
  ASSERT_TRUE(helper.ready);
  int left = 0, top = 0;
  ASSERT_TRUE(h.parentOrigin(left, top));
  const std::vector<ScreenWindow> windowsBefore = h.screenWindows();
  // A quick right click: its press and release both come before the editor's next idle.
  ASSERT_TRUE(h.click(kHeaderX, kHeaderY, 300, 3, 0));
  ScreenWindow menu;
  ASSERT_TRUE(waitForNewWindow(h, windowsBefore, menu)) << "one popup window";
  EXPECT_EQ(menu.className, plat::ui::kPopupMenuClass);
  EXPECT_TRUE(menu.overrideRedirect);
  EXPECT_EQ(menu.x, left + kHeaderX);
  EXPECT_EQ(menu.y, top + kHeaderY);
  // Eleven entries and the separators between them, at least; its entries' texts are drawn.
  EXPECT_GE(menu.height, 2 * plat::ui::kMenuFrame + 11 * plat::ui::kMenuItemHeight);
  plat::ui::Surface shownMenu;
  ASSERT_TRUE(waitFor([&] { return h.captureScreen(menu.x, menu.y, menu.width, menu.height, shownMenu) && probe::countColours(shownMenu) > 8; }))
      << probe::countColours(shownMenu) << " colours in the menu";

  // "Load Bank..." follows "Clear All...", "Clear Current Program..." and a separator.
  ASSERT_TRUE(h.clickOnScreen(menu.x + 30, menu.y + menuEntryY(2, 1), 300));
  plat::ui::Surface loaded;
  const bool shown = waitFor([&] {
    if (!h.capture(loaded)) return false;
    for (int row = 1; row <= 16; ++row)
      if (!sameBox(loaded, restored, patchName(row))) return false;
    return true;
  }, 10000);
  if (!shown) plat::ui::writePng(loaded, folder + "/loaded.png");
  EXPECT_TRUE(shown) << "the rows show the bank's programs (" << folder << "/loaded.png)";
  const std::vector<std::string> arguments = helper.arguments();
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--title=Load Bank..."), arguments.end());
  EXPECT_TRUE(newWindows(h, windowsBefore).empty()) << "the menu is closed";

  // A left click goes to the page again: row 3's channel button makes channel 3 current, and no
  // menu opens.
  ASSERT_TRUE(h.click(patchSelectX(), patchSelectY(3)));
  idleFor(h.idles() + 40);
  plat::ui::Surface clicked;
  ASSERT_TRUE(h.capture(clicked));
  EXPECT_FALSE(sameBox(loaded, clicked, midiSelectedLed(3))) << "channel 3's LED lit";
  EXPECT_TRUE(newWindows(h, windowsBefore).empty()) << "a left click opens no menu";
  if (!newWindows(h, windowsBefore).empty()) h.pressKey(XK_Escape);
  EXPECT_EQ(h.hostErrors(), 0);
  EXPECT_EQ(h.otherErrors(), 0);
}

// Del on the page asks before it clears the current program: the question comes up in a window
// of its own; Escape keeps the program, Return ("Clear Current") clears it.
TEST_F(VarnixPlayerEditorX11, DelAsksBeforeItClearsTheCurrentProgram) {
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  plat::ui::Surface before;
  ASSERT_TRUE(h.capture(before));
  // The keys go where the pointer clicked last: the page.
  ASSERT_TRUE(h.click(kHeaderX, kHeaderY));
  const std::vector<ScreenWindow> windowsBefore = h.screenWindows();
  for (const unsigned long answer : {XK_Escape, XK_Return}) {
    SCOPED_TRACE(answer == XK_Escape ? "Escape" : "Return");
    ASSERT_TRUE(h.pressKey(XK_Delete));
    ScreenWindow question;
    ASSERT_TRUE(waitForNewWindow(h, windowsBefore, question)) << "one question";
    EXPECT_FALSE(question.overrideRedirect);
    plat::ui::Surface asked;
    ASSERT_TRUE(waitFor([&] {
      return h.captureScreen(question.x, question.y, question.width, question.height, asked) && probe::countColours(asked) > 8;
    })) << probe::countColours(asked) << " colours in the question";
    ASSERT_TRUE(h.pressKey(answer));
    EXPECT_TRUE(waitFor([&] { return newWindows(h, windowsBefore).empty(); })) << "the question is answered";
    idleFor(h.idles() + 40);
    plat::ui::Surface after;
    ASSERT_TRUE(h.capture(after));
    // A cleared program keeps its name; its zones go from the strip above the keyboard.
    EXPECT_EQ(sameBox(before, after, kKeyzones), answer == XK_Escape) << "the zones of the program";
    EXPECT_TRUE(sameBox(before, after, patchName(1)));
  }
  EXPECT_EQ(h.hostErrors(), 0);
  EXPECT_EQ(h.otherErrors(), 0);
}

// "Load Sample(s) (Replace)..." from the menu: the helper answers three WAV files, the mapping
// dialog comes up and takes clicks ("Note number in the file name", then "OK"), and the
// program's zones become the three files on the keys their names give: the page shows them at
// once, those keys sound, a key between them does not.
TEST_F(VarnixPlayerEditorX11, LoadSamplesReplaceMapsTheChosenFilesOntoTheirKeys) {
  const std::string folder = testing_support::makeTempFolder("loadsamples");
  std::string answer;
  for (const int key : {48, 60, 72}) {
    // Plain WAV files, which name no keys of their own.
    const std::string path = folder + "/Tone " + std::to_string(key) + ".wav";
    ASSERT_TRUE(sample_files::writeWav(path, sample_files::sine(22050)));
    answer += (answer.empty() ? "" : "\n") + path;
  }
  StandInHelper helper(folder, answer);
  ASSERT_TRUE(helper.ready);
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  plat::ui::Surface before;
  ASSERT_TRUE(h.capture(before));
  const std::vector<ScreenWindow> windowsBefore = h.screenWindows();
  ASSERT_TRUE(h.click(kHeaderX, kHeaderY, 300, 3, 0));
  ScreenWindow menu;
  ASSERT_TRUE(waitForNewWindow(h, windowsBefore, menu));
  // "Load Sample(s) (Replace)..." is the menu's seventh entry, after two separators.
  ASSERT_TRUE(h.clickOnScreen(menu.x + 30, menu.y + menuEntryY(6, 2), 300));
  ScreenWindow dialog;
  ASSERT_TRUE(waitFor([&] {
    const std::vector<ScreenWindow> shown = newWindows(h, windowsBefore);
    if (shown.size() == 1) dialog = shown[0];
    return shown.size() == 1 && !dialog.overrideRedirect;
  })) << "the mapping dialog";
  // The dialog's template is 360 x 200 at the bottom right of its window.
  const int left = dialog.x + dialog.width - 360, top = dialog.y + dialog.height - 200;
  ASSERT_TRUE(h.clickOnScreen(left + 16, top + 112, 300));  // "Note number in the file name"
  ASSERT_TRUE(h.clickOnScreen(left + 248, top + 182, 300));  // "OK"
  EXPECT_TRUE(waitFor([&] { return newWindows(h, windowsBefore).empty(); })) << "the dialog closed";
  idleFor(h.idles() + 40);
  EXPECT_NE(std::find(helper.arguments().begin(), helper.arguments().end(), "--multiple"), helper.arguments().end());

  // The page shows the new zones at once.
  plat::ui::Surface imported;
  ASSERT_TRUE(h.capture(imported));
  EXPECT_FALSE(sameBox(before, imported, kKeyzones)) << "the strip shows the new zones";
  EXPECT_FALSE(sameBox(before, imported, kCurrentSampleName)) << "the header names the first new sample";
  AudioThread audio(effect);
  audio.waitBlocks(10);
  for (const uint8_t key : {48, 60, 72}) EXPECT_GT(audio.peakOfNote(key), 0.01f) << "key " << int{key} << " sounds";
  for (const uint8_t key : {54, 66}) EXPECT_EQ(audio.peakOfNote(key), 0.0f) << "key " << int{key} << " is silent";
  audio.stop();
  EXPECT_EQ(h.hostErrors(), 0);
  EXPECT_EQ(h.otherErrors(), 0);
}

// "Opt" ("Options...") opens the options dialog in a window of its own, and the host goes on
// idling the editor while it is open, whose idles also serve the dialog: a click on its "MIDI"
// tab shows that pane. The host's effEditClose with the dialog open closes the dialog first: no
// window of the editor's is left on the screen or below the parent, and no X error came.
TEST_F(VarnixPlayerEditorX11, TheOptionsDialogLetsTheHostIdleAndGoesWithTheEditor) {
  constexpr int kOptionsX = 664, kOptionsY = 12;
  constexpr int kDialogWidth = 600, kDialogHeight = 420;
  constexpr int kMidiTabX = 100, kMidiTabY = 14;
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  const std::vector<ScreenWindow> windowsBefore = h.screenWindows();
  // Unmapped windows count too: a dialog hidden but not destroyed would be left behind.
  const std::vector<ScreenWindow> treeBefore = h.screenWindows(true);
  ASSERT_TRUE(h.click(kOptionsX, kOptionsY));
  ScreenWindow dialog;
  ASSERT_TRUE(waitForNewWindow(h, windowsBefore, dialog)) << "one options dialog";
  EXPECT_FALSE(dialog.overrideRedirect);
  ASSERT_GE(dialog.width, kDialogWidth);
  ASSERT_GE(dialog.height, kDialogHeight);
  plat::ui::Surface shown;
  ASSERT_TRUE(waitFor([&] {
    return h.captureScreen(dialog.x, dialog.y, dialog.width, dialog.height, shown) && probe::countColours(shown) > 8;
  })) << probe::countColours(shown) << " colours in the dialog";
  // The host's idles go on while the dialog is open.
  idleFor(h.idles() + 10);

  // The template sits at the bottom right of its window.
  const int left = dialog.x + dialog.width - kDialogWidth, top = dialog.y + dialog.height - kDialogHeight;
  ASSERT_TRUE(h.clickOnScreen(left + kMidiTabX, top + kMidiTabY));
  plat::ui::Surface midi;
  EXPECT_TRUE(waitFor([&] {
    return h.captureScreen(dialog.x, dialog.y, dialog.width, dialog.height, midi) &&
           !sameBox(midi, shown, Box{0, 0, dialog.width, dialog.height});
  })) << "the MIDI pane shows";
  ASSERT_EQ(newWindows(h, windowsBefore).size(), 1u) << "the dialog is still open";

  ASSERT_TRUE(h.close());
  EXPECT_TRUE(newWindows(h, windowsBefore).empty()) << "the dialog went with the editor";
  for (const ScreenWindow& w : h.screenWindows(true)) {
    // The library's application frame, never shown, owns the dialogs; the first dialog makes it
    // on the server and it stays for the library's life, whatever editor comes and goes.
    if (w.className == "VarnixPlayerFrameWindowClass" && !w.mapped) continue;
    const bool known = std::any_of(treeBefore.begin(), treeBefore.end(), [&](const ScreenWindow& b) { return b.id == w.id; });
    EXPECT_TRUE(known) << "window " << w.id << " (" << w.className << ", " << w.width << "x" << w.height
                       << (w.mapped ? ", mapped" : ", unmapped") << ") left in the tree";
  }
  EXPECT_EQ(h.childWindowsAtClose(), 0);
  EXPECT_EQ(h.hostErrors(), 0);
  EXPECT_EQ(h.otherErrors(), 0);
  // A new editor opens it again.
  ASSERT_TRUE(h.open()) << h.error();
  idleFor(h.idles() + 10);
  const std::vector<ScreenWindow> reopened = h.screenWindows();
  ASSERT_TRUE(h.click(kOptionsX, kOptionsY));
  EXPECT_TRUE(waitForNewWindow(h, reopened, dialog)) << "the dialog again";
  ASSERT_TRUE(h.close());
  EXPECT_TRUE(newWindows(h, reopened).empty());
}

TEST_F(VarnixPlayerEditorX11, AFileDroppedFromOutsideOnTheKeyboardImportsIt) {
  const std::string folder = testing_support::makeTempFolder("xdnd");
  const std::string file = folder + "/Dropped.wav";
  ASSERT_TRUE(sample_files::writeWav(file, sample_files::sine(22050)));
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  plat::ui::Surface before;
  ASSERT_TRUE(h.capture(before));
  int x = 0, y = 0;
  ASSERT_TRUE(h.parentOrigin(x, y));
  // On middle C's white key, low on the keyboard: one key a sample, from C3.
  ASSERT_TRUE(dropFileFromOutside(h.parent(), x + (kMiddleCLower.left + kMiddleCLower.right) / 2,
                                  y + (kMiddleCLower.top + kMiddleCLower.bottom) / 2, file));
  // The import runs on a later idle, after the drop returned.
  idleFor(h.idles() + 40);
  plat::ui::Surface imported;
  ASSERT_TRUE(h.capture(imported));
  EXPECT_FALSE(sameBox(before, imported, kKeyzones)) << "the strip shows the new zone";
  EXPECT_FALSE(sameBox(before, imported, kCurrentSampleName)) << "the header names the dropped sample";
  AudioThread audio(effect);
  audio.waitBlocks(10);
  EXPECT_GT(audio.peakOfNote(60), 0.01f) << "middle C plays the dropped sample";
  audio.stop();
  EXPECT_EQ(h.hostErrors(), 0);
  EXPECT_EQ(h.otherErrors(), 0);
}

// The favorites document the browser reads when it is first made: one favorite, the folder.
void writeFavorites(const std::string& parent, const std::string& leaf) {
  const std::string xml =
      "<favorites>\n"
      "  <obj class=\"GTreeEntry\" name=\"Root\" ID=\"1\">\n"
      "    <int name=\"Flags\" value=\"608\"/>\n"
      "    <string name=\"Name\" value=\"Favorites\"/>\n"
      "    <list name=\"SubEntries\" type=\"obj\">\n"
      "      <obj class=\"GTreeEntry\" ID=\"2\">\n"
      "        <obj class=\"Favorite\" name=\"DataObject\" ID=\"3\">\n"
      "          <string name=\"name\" value=\"" + leaf + "\"/>\n"
      "          <obj class=\"FNPath\" name=\"path\" ID=\"4\">\n"
      "            <string name=\"Name\" value=\"" + leaf + "\"/>\n"
      "            <string name=\"Path\" value=\"" + parent + "/\"/>\n"
      "            <int name=\"Type\" value=\"1\"/>\n"
      "          </obj>\n"
      "        </obj>\n"
      "        <int name=\"Flags\" value=\"97\"/>\n"
      "        <int name=\"ID\" value=\"1\"/>\n"
      "      </obj>\n"
      "    </list>\n"
      "    <int name=\"ID\" value=\"0\"/>\n"
      "  </obj>\n"
      "  <int name=\"Flags\" value=\"1\"/>\n"
      "</favorites>\n";
  testing_support::writeFile(testing_support::stateHome() + "/favorites.xml", xml);
}

// The Browser page's map (the editor's coordinates): the favorites menu, the tree of the machine's
// drives, the focused folder's pane, the tip line, a spot of the page's background and "Macro".
constexpr Box kFavoritesMenu{624, 248, 764, 264};
constexpr Box kBrowseTree{4, 68, 276, 400};
constexpr Box kFolderPane{280, 68, 552, 400};
constexpr Box kTipLine{4, 404, 764, 416};
constexpr int kBrowsePageX = 660, kBrowsePageY = 300;
constexpr int kMacroX = 738, kMacroY = 432;
// The header's "Browse".
constexpr int kBrowseX = 742, kBrowseY = 30;

// "Browse" in the header shows the Browser page inside the editor's window, in the macro page's
// place, and the host's idles serve it: no window of its own opens. The favorite chosen in its
// favorites menu browses to a folder of WAV files whose names hold spaces, '%' and '_': the page
// shows them as the checked-in capture does (the tree of the machine's drives and the tip line
// aside). F5 typed in the editor reaches the browser's "Refresh": a file written since shows.
// "Macro" at the page's foot brings the macro page back; effEditClose leaves no window.
TEST_F(VarnixPlayerEditorX11, BrowseShowsTheBrowserPageInsideTheEditorWhoseKeysReachTheBrowsersCommands) {
  const std::string parent = testing_support::makeTempFolder("browserpage");
  const std::string leaf = "Sounds 100%_A";
  const std::string folder = parent + "/" + leaf;
  testing_support::writeFile(folder + "/.keep", "");
  for (const char* name : {"Bass_Line 2.wav", "Drum Loop 100%.wav", "Soft Pad_50% B.wav"})
    ASSERT_TRUE(sample_files::writeWav(folder + "/" + name, sample_files::sine(22050)));
  writeFavorites(parent, leaf);

  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  plat::ui::Surface macro;
  ASSERT_TRUE(h.capture(macro));
  const std::vector<ScreenWindow> windowsBefore = h.screenWindows();
  ASSERT_TRUE(h.click(kBrowseX, kBrowseY));
  plat::ui::Surface opened;
  ASSERT_TRUE(waitFor([&] { return h.capture(opened) && !sameBox(macro, opened, kBrowseTree); }))
      << "the Browser page in the editor";
  idleFor(h.idles() + 10);
  ASSERT_TRUE(h.capture(opened));
  EXPECT_TRUE(newWindows(h, windowsBefore).empty()) << "no panel or other window";

  // The favorites menu pops up; its one favorite follows "Add to Favorites", "Organize
  // Favorites ..." and a separator.
  ASSERT_TRUE(h.click((kFavoritesMenu.left + kFavoritesMenu.right) / 2, (kFavoritesMenu.top + kFavoritesMenu.bottom) / 2, 300));
  ScreenWindow menu;
  ASSERT_TRUE(waitForNewWindow(h, windowsBefore, menu)) << "the favorites menu";
  EXPECT_EQ(menu.className, plat::ui::kPopupMenuClass);
  ASSERT_TRUE(h.clickOnScreen(menu.x + 30, menu.y + menuEntryY(2, 1), 300));
  EXPECT_TRUE(waitFor([&] { return newWindows(h, windowsBefore).empty(); })) << "the menu closed";
  plat::ui::Surface browsed;
  ASSERT_TRUE(waitFor([&] { return h.capture(browsed) && !sameBox(opened, browsed, kFolderPane); }))
      << "the folder pane lists the favorite's folder";
  idleFor(h.idles() + 20);

  // Against the checked-in capture: the drives of this machine and the tip's path left out.
  plat::ui::Surface compared;
  ASSERT_TRUE(h.capture(compared));
  browsed = compared;
  for (const Box& b : {kBrowseTree, kTipLine})
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) compared.setValue(x, y, 0x808080u);
  EXPECT_TRUE(nearGolden(compared, "editor/browser-page", true));

  // A file comes; F5 typed in the editor (which a click gave the keys) lists the folder again.
  ASSERT_TRUE(sample_files::writeWav(folder + "/Later Hit_%.wav", sample_files::sine(22050)));
  ASSERT_TRUE(h.click(kBrowsePageX, kBrowsePageY));
  idleFor(h.idles() + 20);
  plat::ui::Surface beforeKey;
  ASSERT_TRUE(h.capture(beforeKey));
  EXPECT_TRUE(sameBox(browsed, beforeKey, kFolderPane)) << "nothing lists the new file by itself";
  ASSERT_TRUE(h.pressKey(XK_F5));
  plat::ui::Surface refreshed;
  EXPECT_TRUE(waitFor([&] { return h.capture(refreshed) && !sameBox(beforeKey, refreshed, kFolderPane); }))
      << "F5 refreshed the folder pane";

  // "Macro": the macro page again.
  ASSERT_TRUE(h.click(kMacroX, kMacroY));
  plat::ui::Surface back;
  EXPECT_TRUE(waitFor([&] { return h.capture(back) && sameBox(macro, back, kBrowseTree); })) << "the macro page again";

  ASSERT_TRUE(h.close());
  EXPECT_TRUE(newWindows(h, windowsBefore).empty());
  EXPECT_EQ(h.childWindowsAtClose(), 0);
  EXPECT_EQ(h.hostErrors(), 0);
  EXPECT_EQ(h.otherErrors(), 0);
}

// The program menu popped from channel 1's row closes on Escape after the host took the keyboard
// focus to its own window.
TEST_F(VarnixPlayerEditorX11, EscapeClosesAPopupWhileTheHostsWindowHasTheFocus) {
  probe::EditorHost& h = openedHost();
  idleFor(h.idles() + 10);
  const std::vector<ScreenWindow> windowsBefore = h.screenWindows();
  ASSERT_TRUE(h.click(kProgramPopupX, kRowTop + kRowHeight / 2));
  ScreenWindow popup;
  ASSERT_TRUE(waitForNewWindow(h, windowsBefore, popup)) << "the program popup";
  EXPECT_EQ(popup.className, plat::ui::kPopupMenuClass);
  // The host takes the focus back while the popup is open; the popup's loop holds the editor's
  // call meanwhile, so the host's idles wait.
  ASSERT_TRUE(h.focusParent());
  h.run(200);
  ASSERT_TRUE(h.pressKey(XK_Escape));
  EXPECT_TRUE(waitFor([&] { return newWindows(h, windowsBefore).empty(); })) << "Escape closed the popup";
  EXPECT_EQ(h.hostErrors(), 0);
}

}  // namespace
