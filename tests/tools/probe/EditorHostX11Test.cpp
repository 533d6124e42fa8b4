// The editor host of VarnixProbe and the editor's X11 tests, against a plug-in of the test's own
// that shows a child window of its own connection in the host's parent, as a real editor does:
// the order and thread of the host's editor calls, the parent's resize, clicks arriving in the
// child, captures of what the child shows, closing before the parent goes, and a second open.
#include <gtest/gtest.h>
// After the test library, whose names Xlib's macros would take.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/vst/VstTypes.h"
#include "tools/probe/EditorHost.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
// Serves both as the X pixel value the child is painted with and as the RGB value expected from a
// capture, so the two agree only on a display whose pixels hold red, green and blue in that order,
// 8 bits each.
constexpr uint32_t kShown = 0x3366CC;
constexpr uint32_t kPressed = 0xCC6633;

// A plug-in's editor reduced to what a host sees of it.
struct FakeEditor {
  AEffect effect{};
  bool answerOpen = true;

  // Guards the recorded calls and presses: the host's thread appends to them while the test's
  // thread reads them. It is not recursive, so record(), callsSoFar() and idleCount() must not be
  // called with it held.
  std::mutex mutex;
  std::vector<int32_t> calls;           // the editor opcodes, in order
  std::vector<std::thread::id> threads;  // the thread of each
  // Parallel to calls and threads: record() appends to all three under one lock, so an index means
  // the same call in each.
  std::vector<std::chrono::steady_clock::time_point> times;  // the start of each
  intptr_t openValue = 0;
  uintptr_t openParent = 0;
  bool parentAliveAtClose = false;
  std::vector<std::pair<int, int>> presses;
  std::thread::id programThread;

  // The editor's own connection, null whenever no child is shown; idle and close test it before
  // touching X.
  Display* display = nullptr;
  Window child = 0;

  FakeEditor() {
    effect.magic = kEffectMagic;
    effect.flags = effFlagsHasEditor;
    // The static dispatch() finds this instance through the pointer, so the object must stay where
    // it was built while a host uses the effect.
    effect.object = this;
    effect.dispatcher = &dispatch;
  }

  static intptr_t dispatch(AEffect* e, int32_t opcode, int32_t, intptr_t value, void* ptr, float) {
    return static_cast<FakeEditor*>(e->object)->handle(opcode, value, ptr);
  }

  void record(int32_t opcode) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(opcode);
    threads.push_back(std::this_thread::get_id());
    times.push_back(std::chrono::steady_clock::now());
  }

  intptr_t handle(int32_t opcode, intptr_t value, void* ptr) {
    // The host receives a pointer to this and reads it after the call returns, hence static. The
    // order is top, left, bottom, right, so height comes before width.
    static ERect rect{0, 0, kHeight, kWidth};
    switch (opcode) {
      case effEditOpen: {
        record(opcode);
        openValue = value;
        openParent = reinterpret_cast<uintptr_t>(ptr);
        // A refusal is still recorded, with its parent, but makes no connection or window.
        if (!answerOpen) return 0;
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return 0;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = kShown;
        // Without ButtonPressMask the server would pass the press up to the parent instead of
        // delivering it here.
        attributes.event_mask = ButtonPressMask | ExposureMask;
        child = XCreateWindow(display, static_cast<Window>(openParent), 0, 0, kWidth, kHeight, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        XMapWindow(display, child);
        // Xlib buffers requests. Waiting for the server here means the child exists and is mapped
        // before the open returns, so the host sees it from its own connection.
        XSync(display, False);
        return 1;
      }
      case effEditGetRect:
        record(opcode);
        *static_cast<ERect**>(ptr) = &rect;
        return 1;
      case effEditIdle:
        record(opcode);
        // Drains what is queued and never blocks, because XNextEvent is reached only when XPending
        // reports an event. Expose events are dropped, as the server paints the background itself.
        while (display != nullptr && XPending(display) > 0) {
          XEvent event;
          XNextEvent(display, &event);
          if (event.type != ButtonPress) continue;
          {
            std::lock_guard<std::mutex> lock(mutex);
            presses.emplace_back(event.xbutton.x, event.xbutton.y);
          }
          // Setting the background repaints nothing; the clear that follows fills the window with
          // the new colour, and the sync completes it before the idle returns.
          XSetWindowBackground(display, child, kPressed);
          XClearWindow(display, child);
          XSync(display, False);
        }
        return 0;
      case effEditClose: {
        record(opcode);
        if (display == nullptr) return 0;
        XWindowAttributes attributes{};
        // Asked before the child is destroyed, since destroying a parent also destroys its
        // children; a non-zero status means the parent still exists.
        parentAliveAtClose = XGetWindowAttributes(display, static_cast<Window>(openParent), &attributes) != 0;
        XDestroyWindow(display, child);
        XCloseDisplay(display);
        display = nullptr;
        child = 0;
        return 0;
      }
      // Not recorded in calls, so a program change does not disturb the expected order of editor
      // opcodes.
      case effSetProgram:
        programThread = std::this_thread::get_id();
        return 0;
      default:
        return 0;
    }
  }

  std::vector<int32_t> callsSoFar() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  size_t idleCount() {
    std::lock_guard<std::mutex> lock(mutex);
    size_t n = 0;
    for (int32_t c : calls) n += c == effEditIdle ? 1 : 0;
    return n;
  }
};

// Lets the host idle until the editor has had `count` idles (bounded, so a stuck host fails).
bool waitForIdles(FakeEditor& editor, probe::EditorHost& host, size_t count) {
  // At most 500 turns of run(20), after which the count decides. The count covers the editor's
  // whole life, not just the idles since this call.
  for (int i = 0; i < 500 && editor.idleCount() < count; ++i) host.run(20);
  return editor.idleCount() >= count;
}

class EditorHostX11 : public ::testing::Test {
 protected:
  // XOpenDisplay(nullptr) takes the display from this variable. A failed assertion in SetUp keeps
  // the test body from running.
  void SetUp() override { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run"; }
};

TEST_F(EditorHostX11, OpensFromItsOwnThreadInTheOrderOfALinuxHostAndResizesTheParent) {
  FakeEditor editor;
  // A Linux host's own pace: the rectangle 100 ms after the open, an idle every 40 ms.
  probe::EditorHost host(&editor.effect);
  ASSERT_TRUE(host.open()) << host.error();
  ASSERT_TRUE(waitForIdles(editor, host, 4));
  const std::vector<int32_t> calls = editor.callsSoFar();
  {
    // Idles keep arriving during the checks, so the times are read under the lock and may be more
    // than the copied calls.
    std::lock_guard<std::mutex> lock(editor.mutex);
    using std::chrono::milliseconds;
    // A loaded machine only stretches the gaps, so their least lengths hold.
    ASSERT_GE(editor.times.size(), 5u);
    EXPECT_GE(editor.times[1] - editor.times[0], milliseconds(100)) << "the rectangle after the open's settling";
    // Entry 0 is the open, 1 the rectangle and 2 the first idle, so 3 is the first entry whose
    // predecessor is also an idle.
    for (size_t i = 3; i < editor.times.size(); ++i)
      EXPECT_GE(editor.times[i] - editor.times[i - 1], milliseconds(40)) << "idle " << i;
  }
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], effEditOpen);
  EXPECT_EQ(calls[1], effEditGetRect);
  for (size_t i = 2; i < calls.size(); ++i) EXPECT_EQ(calls[i], effEditIdle) << i;
  EXPECT_NE(editor.openValue, 0) << "the host's Display*";
  EXPECT_EQ(editor.openParent, host.parent());
  EXPECT_NE(host.guiThread(), std::this_thread::get_id());
  for (std::thread::id id : editor.threads) EXPECT_EQ(id, host.guiThread());
  EXPECT_EQ(host.width(), kWidth);
  EXPECT_EQ(host.height(), kHeight);
  int width = 0, height = 0;
  ASSERT_TRUE(host.parentSize(width, height));
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  EXPECT_EQ(host.childWindows(), 1);
  // The expected 0 is the handler's own answer, handed back through onGuiThread; the thread it ran
  // on is checked next.
  EXPECT_EQ(host.onGuiThread([&] { return editor.effect.dispatcher(&editor.effect, effSetProgram, 0, 3, nullptr, 0); }), 0);
  EXPECT_EQ(editor.programThread, host.guiThread());
}

TEST_F(EditorHostX11, ClicksReachTheEditorsWindowAndCapturesShowWhatItDrew) {
  FakeEditor editor;
  probe::EditorHost host(&editor.effect, {20, 10});
  ASSERT_TRUE(host.open()) << host.error();
  ASSERT_TRUE(waitForIdles(editor, host, 2));
  plat::ui::Surface before;
  ASSERT_TRUE(host.capture(before));
  ASSERT_EQ(before.width(), kWidth);
  ASSERT_EQ(before.height(), kHeight);
  EXPECT_EQ(before.rgbAt(10, 10), kShown);
  // One colour over the full 320 by 200 means the child covers the parent and nothing else shows
  // through.
  EXPECT_EQ(probe::countColours(before), 1u);

  ASSERT_TRUE(host.click(120, 70, 100));
  for (int i = 0; i < 200; ++i) {
    std::lock_guard<std::mutex> lock(editor.mutex);
    if (!editor.presses.empty()) break;
    host.run(20);
  }
  {
    std::lock_guard<std::mutex> lock(editor.mutex);
    ASSERT_EQ(editor.presses.size(), 1u);
    // The press is reported relative to the child, which sits at 0,0 in the parent, so the
    // coordinates come through unchanged.
    EXPECT_EQ(editor.presses[0], std::make_pair(120, 70));
  }
  plat::ui::Surface after;
  ASSERT_TRUE(host.capture(after));
  EXPECT_EQ(after.rgbAt(10, 10), kPressed);
}

TEST_F(EditorHostX11, ClosesBeforeDestroyingTheParentLeavesNoWindowAndOpensAgain) {
  FakeEditor editor;
  probe::EditorHost host(&editor.effect, {20, 10});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(host.open()) << host.error();
    EXPECT_FALSE(host.open()) << "a second open while open";
    // The recorded calls are not cleared between rounds, so the total asked for grows: 2 in the
    // first round, 4 in the second.
    ASSERT_TRUE(waitForIdles(editor, host, 2 * static_cast<size_t>(round + 1)));
    EXPECT_EQ(host.childWindows(), 1);
    ASSERT_TRUE(host.close());
    EXPECT_TRUE(editor.parentAliveAtClose);
    EXPECT_EQ(host.childWindowsAtClose(), 0);
    EXPECT_EQ(editor.callsSoFar().back(), effEditClose);
    EXPECT_EQ(host.parent(), 0u);
    // -1 stands for no parent at all, as distinct from 0, a parent without children.
    EXPECT_EQ(host.childWindows(), -1);
    EXPECT_FALSE(host.close()) << "nothing left to close";
    // No idle after the close.
    const size_t calls = editor.callsSoFar().size();
    host.run(60);
    EXPECT_EQ(editor.callsSoFar().size(), calls);
  }
  EXPECT_EQ(host.hostErrors(), 0);
  EXPECT_EQ(host.otherErrors(), 0);
}

TEST_F(EditorHostX11, AnEditorThatDoesNotOpenLeavesNoParentAndNoIdles) {
  FakeEditor editor;
  editor.answerOpen = false;
  probe::EditorHost host(&editor.effect, {20, 10});
  EXPECT_FALSE(host.open());
  EXPECT_FALSE(host.error().empty());
  EXPECT_EQ(host.parent(), 0u);
  host.run(60);
  // The rectangle is asked for even after a refused open, but no idle and no close follow; the
  // exact list would show either.
  EXPECT_EQ(editor.callsSoFar(), (std::vector<int32_t>{effEditOpen, effEditGetRect}));
  EXPECT_FALSE(host.close());
}

}  // namespace
