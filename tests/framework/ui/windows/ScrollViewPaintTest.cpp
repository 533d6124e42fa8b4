// A scrolled view paints what a fresh paint of the window would show, whether the pixels are
// moved, the client is redrawn, or the content covers the client.
#include "framework/runtime/FDependencies.h"
#include "framework/ui/windows/controls/UScrollBar.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/UDocWindow.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

using ScrollViewPaint = NativeWindowTest;

// A document with a scroll view over a tall content of bands 30 px high, each its own colour.
UDocWindow* stripedDocument(int32_t flags, UScrollView*& view) {
  UScrollBar::registerControlKind();
  auto* w = new UDocWindow(URectCoords{100, 100, 320, 260}, 0, "Scrolled");
  auto* content = new UView(URect(180, 900));
  for (int32_t band = 0; band < 30; ++band)
    content->addSubview(new ColourView(URect(0, band * 30, 180 - band * 4, band * 30 + 30),
                                       0x102030u + static_cast<uint32_t>(band) * 0x070503u));
  view = new UScrollView(URect(10, 10, 210, 150), flags | UScrollView::kVerticalBar, content);
  w->addSubview(view);
  w->open();
  return w;
}

TEST_F(ScrollViewPaint, AfterAScrollTheWindowShowsWhatAFreshPaintShows) {
  const int32_t flagSets[] = {0, UScrollView::kContentCovers, UScrollView::kRedrawOnScroll};
  const int32_t moves[] = {25, 7, 400, -60};  // overlapping and disjoint, down and up
  for (int32_t flags : flagSets) {
    UScrollView* view = nullptr;
    UDocWindow* w = stripedDocument(flags, view);
    drain();
    int32_t position = 0;
    for (int32_t move : moves) {
      position += move;
      view->setVerticalPosition(position);
      if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
      drain();
      EXPECT_EQ(view->getContentView()->getFrame().top, -position);
      const ui::Surface scrolled = hl::capture(w->getHandle());
      w->invalidateAll();
      drain();
      const ui::Surface fresh = hl::capture(w->getHandle());
      EXPECT_TRUE(sameSurface(scrolled, fresh)) << "flags " << flags << " at " << position;
    }
    w->close();
    drain();
  }
}

}  // namespace
}  // namespace native_window_test
