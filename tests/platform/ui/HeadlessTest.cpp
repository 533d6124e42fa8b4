// The headless back end: the watchdog, another thread's post, scripted answers, PNG captures.
#include <gtest/gtest-spi.h>
#include <png.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/ui/Png.h"
#include "tests/common/TestFolders.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace ui_test {
namespace {

// A control's tracking loop as the window code writes it: poll until the button is up.
void trackUntilRelease() {
  // The scope's text is what the watchdog prints, so the death test's pattern must repeat it word
  // for word.
  LoopScope scope("tracking loop of the probe");
  Msg m;
  do {
    // A peek returns at once when the queue is empty, so the loop goes on to the button test
    // instead of blocking. A key that is down reads as negative.
    if (peekMessage(m, Hwnd(), 0, 0, PM_REMOVE)) dispatchMessage(m);
  } while (getAsyncKeyState(VK_LBUTTON) < 0);
}

// A fresh window layer with a "probe window" whose idle tick keeps coming, yet nothing else
// does; the watchdog's real-time part is short.
void probeWindowWithAnIdleTick() {
  init(BackendKind::Headless);
  WindowClass windowClass;
  windowClass.name = "Probe";
  windowClass.proc = &defWindowProc;
  registerClass(windowClass);
  const Hwnd w = createWindowEx(0, "Probe", "probe window", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, Hwnd());
  // The tick keeps messages coming every 10 ms of fake time, so a loop on this window is never
  // simply idle. The watchdog has to end it even though messages still arrive.
  setTimer(w, 1, 10);
  // The same 50 appears as "50 ms of real time" in the death tests' patterns; change them
  // together.
  headless::setRealWaitLimit(50);
}

// The press leaves the left button down in the key state, so trackUntilRelease cannot leave its
// loop by itself and only the watchdog ends the process. The pattern also requires the report to
// list the window with its title and class.
TEST(HeadlessWatchdogDeathTest, LoopWaitingForAReleaseThatNeverComesEnds) {
  // The threadsafe style runs the death statement in a newly executed copy of the test program,
  // not in a bare fork, so the window layer starts there from scratch.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        probeWindowWithAnIdleTick();
        headless::moveTo(Point{10, 10});
        headless::press();  // and never released
        trackUntilRelease();
      },
      "watchdog: tracking loop of the probe polled for 60 s of fake time and 50 ms of real time.*\"probe window\" of "
      "class \"Probe\"");
}

// Here the loop blocks in getMessage instead of polling, so the report says "waited" where the
// tracking loop's says "polled". Each tick makes getMessage return true, and the loop would go
// round for ever without the watchdog.
TEST(HeadlessWatchdogDeathTest, GetMessageWithOnlyATimerComingEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        probeWindowWithAnIdleTick();
        LoopScope scope("idle loop of the probe");
        for (Msg m; getMessage(m, Hwnd(), 0, 0);) dispatchMessage(m);
      },
      "watchdog: idle loop of the probe waited for 60 s of fake time and 50 ms of real time.*\"probe window\"");
}

// With no window and no timer, the fake clock has nothing to advance to, so only real time is
// reported. No LoopScope is open either, hence the general name "a message loop". The pattern is a
// regular expression, so its parentheses are escaped.
TEST(HeadlessWatchdogDeathTest, GetMessageWithNothingScheduledEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        init(BackendKind::Headless);
        headless::setRealWaitLimit(50);
        Msg m;
        getMessage(m, Hwnd(), 0, 0);
      },
      "watchdog: a message loop waited 50 ms \\(real time\\) in getMessage");
}

using ConcurrentHeadlessTest = HeadlessTest;

TEST_F(ConcurrentHeadlessTest, PostFromAnotherThreadWakesGetMessage) {
  const Hwnd w = topLevel(Rect{0, 0, 50, 50});
  // Takes the messages left by creating the window out of the queue, so that the first one
  // getMessage returns below is the other thread's post.
  pump();
  std::atomic<bool> refused{false};
  std::thread other([&] {
    // Only the post is allowed here; everything else fails instead of racing.
    const bool allRefused = !createWindowEx(0, "Logger", "", WS_POPUP, 0, 0, 1, 1, Hwnd()) && !setTimer(w, 1, 10) &&
                            !invalidateRect(w, nullptr, false) && !isWindow(w) && tickCount() == 0;
    // Stored before the post and read only after join, so the main thread sees the final value.
    // The assertion itself is left to the main thread.
    refused = allRefused;
    // Waiting until the main thread is blocked makes the post arrive during getMessage's wait;
    // posted earlier, it would just be found in the queue and no wake-up would be tested.
    if (headless::waitUntilBlocked(10000)) postMessage(w, WM_USER + 9, 42, -7);
  });
  Msg m;
  ASSERT_TRUE(getMessage(m, Hwnd(), 0, 0));
  other.join();
  EXPECT_TRUE(refused);
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.message, static_cast<uint32_t>(WM_USER + 9));
  EXPECT_EQ(m.wParam, 42u);
  EXPECT_EQ(m.lParam, -7);
}

// A loop on its idle timer, waiting for another thread that a busy machine runs late: the fake
// clock must not run out while the other thread is still due to post.
TEST_F(ConcurrentHeadlessTest, ALoopOnATimerWaitsForAPostDueAfterAMinuteOfFakeTime) {
  const Hwnd w = topLevel(Rect{0, 0, 50, 50});
  pump();
  ASSERT_TRUE(setTimer(w, 1, 10));
  // The watchdog's reports name a fake and a real limit together. A long real limit lets the loop
  // run past a minute of fake time while the other thread is still waiting its turn.
  headless::setRealWaitLimit(60000);
  const uint32_t start = tickCount();
  std::atomic<bool> minuteGone{false};
  std::thread other([&] {
    while (!minuteGone.load()) std::this_thread::yield();
    postMessage(w, WM_USER + 9, 42, 0);
  });
  Msg m{};
  uint32_t ticks = 0;
  // The loop ends with the posted message still in m, which the checks after join read.
  while (getMessage(m, Hwnd(), 0, 0) && m.message != static_cast<uint32_t>(WM_USER + 9)) {
    if (m.message == WM_TIMER) ++ticks;
    // The margin of 100 ms lies just past the 60 s the watchdog reports. A 10 ms timer gives about
    // 6010 ticks in 60100 ms, which is why more than 6000 are expected below.
    if (tickCount() - start > 60100) minuteGone = true;
  }
  other.join();
  EXPECT_EQ(m.message, static_cast<uint32_t>(WM_USER + 9));
  EXPECT_EQ(m.wParam, 42u);
  EXPECT_GT(ticks, 6000u);
  EXPECT_TRUE(killTimer(w, 1));
}

TEST_F(HeadlessTest, MessageBoxTakesItsAnswerFromTheQueue) {
  const Hwnd owner = topLevel(Rect{0, 0, 50, 50});
  // Answers are used in the order they are queued. This one also demands that the prompt's text
  // contain "Save changes"; the next has no text and fits whichever prompt comes second.
  headless::answerMessageBox(IDNO, "Save changes");
  headless::answerMessageBox(IDOK);
  EXPECT_EQ(messageBox(owner, "Save changes to \"Bank 1\"?", "Varnix", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(messageBox(Hwnd(), "Done.", "Varnix", MB_OK), IDOK);
  ASSERT_EQ(headless::prompts().size(), 2u);
  EXPECT_EQ(headless::prompts()[0].owner, owner);
  EXPECT_EQ(headless::prompts()[0].caption, "Varnix");
  EXPECT_EQ(headless::prompts()[1].type, static_cast<uint32_t>(MB_OK));
  EXPECT_TRUE(headless::checkAnswersUsed());
}

TEST_F(HeadlessTest, PromptsAndAnswersThatDoNotMeetFail) {
  headless::answerMessageBox(IDOK);
  // The check drops the leftover as well as reporting it: the prompt on the next line finds no
  // answer waiting.
  EXPECT_NONFATAL_FAILURE(headless::checkAnswersUsed(), "unused answer 1");
  EXPECT_NONFATAL_FAILURE(messageBox(Hwnd(), "Really?", "Varnix", MB_YESNO), "unanswered prompt");
  headless::answerMessageBox(IDYES);
  // The macro wants exactly one failure. The inner comparison would add a second if the refused
  // answer made messageBox return something other than 0.
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(messageBox(Hwnd(), "Stop.", "Varnix", MB_OK), 0), "not a button of MB_OK");
  headless::answerMessageBox(IDOK, "Disk full");
  EXPECT_NONFATAL_FAILURE(messageBox(Hwnd(), "Saved.", "Varnix", MB_OK), "meant for a message box saying \"Disk full\"");
}

intptr_t paintsRed(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg != WM_PAINT) return defWindowProc(h, msg, w, l);
  PaintStruct ps;
  const Hdc dc = beginPaint(h, ps);
  // Right and bottom edges are exclusive, so this fills x 10 to 29 and y 5 to 24, a 20 x 20
  // square. The rest keeps the class background.
  fillRect(dc, Rect{10, 5, 30, 25}, rgb(200, 30, 40));
  endPaint(h, ps);
  return 0;
}

intptr_t paintsBlue(Hwnd h, uint32_t msg, uintptr_t w, intptr_t l) {
  if (msg != WM_PAINT) return defWindowProc(h, msg, w, l);
  PaintStruct ps;
  const Hdc dc = beginPaint(h, ps);
  Rect all;
  getClientRect(h, all);
  fillRect(dc, all, rgb(0, 0, 255));
  endPaint(h, ps);
  return 0;
}

// Three bytes in the order PNG_FORMAT_RGB writes them; readPng lets libpng fill a vector of these
// directly, so adding a field would break the layout.
struct Rgb {
  uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Uses libpng's simplified reading interface. On failure the result is empty and width and height
// stay as the caller set them, so a caller that starts them at 0 notices at its size check.
std::vector<Rgb> readPng(const std::string& path, uint32_t& width, uint32_t& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set between the two calls: the first reads the header, the second converts to the format asked
  // for here.
  image.format = PNG_FORMAT_RGB;
  std::vector<Rgb> pixels(image.width * image.height);
  // A row stride of 0 means tightly packed rows, which is what the pixel count above allows for.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return pixels;
}

// A window holds no pixels until something draws into it, so the application's hidden frame
// never costs its screen-sized surface; unpainted, a window shows as the zeroed pixels it
// would have had.
TEST_F(HeadlessTest, AWindowMakesItsPixelsWhenFirstDrawnInto) {
  const Hwnd w = createWindowEx(0, "Logger", "", WS_OVERLAPPEDWINDOW, 0, 0, 1600, 1200, Hwnd());
  ASSERT_TRUE(w);
  ASSERT_TRUE(moveWindow(w, 10, 10, 400, 300, true));
  pump();
  EXPECT_EQ(headless::countWindowPixelBytes(), 0u);
  // Capturing must not create the window's pixels either, so the byte count is checked again
  // afterwards.
  const Surface blank = headless::capture(w);
  ASSERT_EQ(blank.width(), 400);
  ASSERT_EQ(blank.height(), 300);
  EXPECT_EQ(blank.pixel(0, 0), 0u);
  EXPECT_EQ(blank.pixel(399, 299), 0u);
  EXPECT_EQ(headless::countWindowPixelBytes(), 0u);

  const Hdc dc = getDC(w);
  ASSERT_TRUE(fillRect(dc, Rect{5, 6, 7, 8}, rgb(10, 20, 30)));
  releaseDC(w, dc);
  // Four bytes a pixel at the current size: 400 x 300 x 4 = 480000, not the 1600 x 1200 the window
  // was created with.
  EXPECT_EQ(headless::countWindowPixelBytes(), 400u * 300u * 4u);
  // Made pixels follow the window's size and keep what was drawn.
  ASSERT_TRUE(moveWindow(w, 10, 10, 200, 100, true));
  EXPECT_EQ(headless::countWindowPixelBytes(), 200u * 100u * 4u);
  const Surface drawn = headless::capture(w);
  EXPECT_EQ(drawn.pixel(5, 6), Surface::pixelOf(rgb(10, 20, 30)));
  // The filled rectangle covers x 5 to 6 and y 6 to 7, so (7, 8) is just outside it and keeps its
  // zero.
  EXPECT_EQ(drawn.pixel(7, 8), 0u);
  destroyWindow(w);
}

TEST_F(HeadlessTest, PaintedWindowCapturedToPngHoldsExactlyThosePixels) {
  WindowClass red;
  red.name = "Red";
  red.proc = &paintsRed;
  red.background = rgb(255, 255, 255);
  WindowClass blue;
  blue.name = "Blue";
  blue.proc = &paintsBlue;
  ASSERT_TRUE(registerClass(red));
  ASSERT_TRUE(registerClass(blue));
  const Hwnd w = createWindowEx(0, "Red", "", WS_POPUP | WS_VISIBLE, 300, 200, 64, 48, Hwnd());
  ASSERT_TRUE(createWindowEx(0, "Blue", "", WS_CHILD | WS_VISIBLE, 40, 30, 20, 10, w));
  // Painting happens through WM_PAINT, so the queue must be drained before the capture has
  // anything to show.
  pump();
  const std::string path = testing_support::makeTempFolder("png") + "/window.png";
  ASSERT_TRUE(writePng(headless::capture(w), path));

  uint32_t width = 0, height = 0;
  const std::vector<Rgb> pixels = readPng(path, width, height);
  ASSERT_EQ(width, 64u);
  ASSERT_EQ(height, 48u);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      Rgb expected{255, 255, 255};
      // The two areas do not overlap: red spans x 10 to 29 and y 5 to 24, the child's blue x 40 to
      // 59 and y 30 to 39.
      if (x >= 10 && x < 30 && y >= 5 && y < 25) expected = Rgb{200, 30, 40};
      if (x >= 40 && x < 60 && y >= 30 && y < 40) expected = Rgb{0, 0, 255};
      ASSERT_EQ(pixels[y * width + x], expected) << x << "," << y;
    }
  }
  const Surface screen = headless::captureScreen();
  EXPECT_EQ(screen.width(), 1920);
  // Window pixel (15, 10) appears at screen (315, 210) because the window stands at (300, 200);
  // (45, 35) falls in the child.
  EXPECT_EQ(screen.pixel(300 + 15, 200 + 10), Surface::pixelOf(rgb(200, 30, 40)));
  EXPECT_EQ(screen.pixel(300 + 45, 200 + 35), Surface::pixelOf(rgb(0, 0, 255)));
}

}  // namespace
}  // namespace ui_test
