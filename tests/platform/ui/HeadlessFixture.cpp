// The headless fixture and the logging window class.
#include "tests/platform/ui/HeadlessFixture.h"

namespace ui_test {

// Runs each test on a fresh headless window layer with a window class whose procedure records what
// it receives. SetUp starts the layer, empties the two shared tables and registers the class; pump
// then drives queued messages through loggerProc into the log. TearDown checks for leftover
// answers while the layer is still up. Both tables are function-local statics, so their contents
// outlive a test until the next SetUp clears them.
std::vector<Heard>& heard() {
  static std::vector<Heard> log;
  return log;
}

std::vector<std::pair<uint32_t, intptr_t>>& answers() {
  static std::vector<std::pair<uint32_t, intptr_t>> table;
  return table;
}

std::vector<uint32_t> messagesOf(Hwnd hwnd, const std::vector<uint32_t>& wanted) {
  std::vector<uint32_t> out;
  for (const Heard& h : heard()) {
    if (hwnd && h.hwnd != hwnd) continue;
    for (uint32_t w : wanted) {
      if (h.msg == w) out.push_back(h.msg);
    }
  }
  return out;
}

namespace {
intptr_t loggerProc(Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  heard().push_back(Heard{hwnd, msg, wParam, lParam, getMessageTime()});
  // Logging comes first, so a message with a scripted answer is still heard; the first matching
  // pair wins and defWindowProc is skipped.
  for (const auto& [m, answer] : answers()) {
    if (m == msg) return answer;
  }
  return defWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

void HeadlessTest::SetUp() {
  ASSERT_TRUE(init(BackendKind::Headless));
  headless::setFailureReporter([](const std::string& failure) { ADD_FAILURE() << failure; });
  heard().clear();
  answers().clear();
  WindowClass windowClass;
  windowClass.name = "Logger";
  windowClass.proc = &loggerProc;
  ASSERT_TRUE(registerClass(windowClass));
}

void HeadlessTest::TearDown() {
  headless::checkAnswersUsed();
  shutdown();
}

Hwnd HeadlessTest::topLevel(const Rect& r, const char* title) {
  return createWindowEx(0, "Logger", title, WS_POPUP | WS_VISIBLE, r.left, r.top, r.width(), r.height(), Hwnd());
}

Hwnd HeadlessTest::child(Hwnd parent, const Rect& r, const char* title) {
  return createWindowEx(0, "Logger", title, WS_CHILD | WS_VISIBLE, r.left, r.top, r.width(), r.height(), parent);
}

void HeadlessTest::pump() {
  Msg m;
  for (;;) {
    // An empty peek moves the fake clock on, so the loop goes round again while events are still
    // scheduled.
    if (peekMessage(m, Hwnd(), 0, 0, PM_REMOVE)) {
      translateMessage(m);
      dispatchMessage(m);
    } else if (headless::pendingEvents() == 0) {
      return;
    }
  }
}

}  // namespace ui_test
