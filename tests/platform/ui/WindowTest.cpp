// Windows, handles, geometry, metrics and the owner-thread rule.
#include "tests/platform/ui/HeadlessFixture.h"

namespace ui_test {
namespace {

TEST_F(HeadlessTest, StaleHandlesAnswerNone) {
  const Hwnd w = topLevel(Rect{10, 10, 110, 60}, "first");
  ASSERT_TRUE(w);
  EXPECT_EQ(headless::countWindows(), 1u);
  EXPECT_EQ(getClassName(w), "Logger");
  ASSERT_TRUE(destroyWindow(w));
  EXPECT_EQ(headless::countWindows(), 0u);
  const Hwnd reused = topLevel(Rect{0, 0, 10, 10}, "second");
  ASSERT_TRUE(reused);
  EXPECT_NE(reused, w);  // same slot, newer generation
  EXPECT_FALSE(isWindow(w));
  EXPECT_EQ(getWindowText(w), "");
  EXPECT_FALSE(postMessage(w, WM_USER, 0, 0));
  EXPECT_EQ(getWindowText(reused), "second");
}

}  // namespace
}  // namespace ui_test
