// The about box over the headless layer: its picture or the box with the application's name,
// centred; labels against its edges and the info line; the fade's steps on the fake clock; and
// the splash's presses: a click closes it, a click on a control does not, a drag moves it.
#include "framework/desk/windows/dialogs/UAboutDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/UApplication.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::SizerWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Records every opacity it is given and the tick count of each.
class FadingAbout final : public UAboutDialog {
 public:
  using UAboutDialog::UAboutDialog;
  void setOpacity(float value) override {
    opacities.push_back(value);
    ticks.push_back(UController::instance->getTickCount());
    UAboutDialog::setOpacity(value);
  }
  std::vector<float> opacities;
  std::vector<uint32_t> ticks;
};

// A control of the splash: it takes its presses.
class AboutPressedView final : public UView {
 public:
  using UView::UView;
  bool mouseDown(const UPointCoords& where) override {
    (void)where;
    ++presses;
    return true;
  }
  int32_t presses = 0;
};

class AboutDialogs : public SizerWindowTest {
 protected:
  // The frame centred on the one monitor's desktop.
  static bool centred(const URect& frame) {
    const URectCoords desktop = UDesktop::getDesktopRect();
    return frame.left == desktop.left + (desktop.width() - frame.width()) / 2 &&
           frame.top == desktop.top + (desktop.height() - frame.height()) / 2;
  }
  // The fading splash, shown and left open; the caller releases it.
  FadingAbout* splash() {
    auto* about = new FadingAbout(true, "About", 999, true);
    about->show();
    shownAt = controller->getTickCount();
    drain();
    return about;
  }
  // A point of the window's client area on the screen.
  static ui::Point screenOf(UView& view, int32_t x, int32_t y) {
    UPointCoords p{x, y};
    view.localToScreen(p);
    return ui::Point{p.x, p.y};
  }
  uint32_t shownAt = 0;
};

TEST_F(AboutDialogs, APictureSizesTheWindowAndWithoutOneTheBoxShowsTheApplicationsName) {
  UApplication application(UController::kApplicationMode, "Varnix Test");
  CmRef<UDIBitmap> picture(new UDIBitmap(UPointCoords{120, 80}, 24, nullptr));
  picture->fill(UColor(0x3060A0u));
  struct Case {
    const char* name;
    UAboutDialog* about;
    int32_t width, height;
    bool box;
  } cases[] = {
      {"a bitmap id that does not load", new UAboutDialog(false, "About", 999, false), 300, 200, true},
      {"a null bitmap", new UAboutDialog(false, "About", static_cast<UBitmap*>(nullptr), true), 300, 200, true},
      {"a given bitmap", new UAboutDialog(false, "About", picture.get(), false), 120, 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UPointCoords size;
    c.about->getSize(size);
    EXPECT_EQ(size.x, c.width);
    EXPECT_EQ(size.y, c.height);
    EXPECT_TRUE(centred(c.about->getFrame()));
    ASSERT_EQ(c.about->countSubviews(), 1);
    UView* content = c.about->getSubviews()[0];
    if (c.box) {
      ASSERT_TRUE(content->isClass("ULabel"));
      EXPECT_STREQ(content->getName(), "Varnix Test");
      // The box is no frameless picture: it has the caption and its background back.
      EXPECT_EQ(c.about->getStyle() & (UWindowSizer::kNoFrame | UWindow::kNoBackground), 0u);
      EXPECT_EQ(c.about->getStyle() & 0xF0u, 0xF0u);
    } else {
      EXPECT_TRUE(content->isClass("UImage"));
      EXPECT_EQ(content->getFrame().width(), 120);
    }
    c.about->release();
  }
}

TEST_F(AboutDialogs, LabelsSitAgainstTheEdgesTheirAlignmentNames) {
  CmRef<UDIBitmap> picture(new UDIBitmap(UPointCoords{320, 240}, 24, nullptr));
  auto* about = new UAboutDialog(false, "About", picture.get(), false);
  struct Case {
    int32_t alignment, dx, dy;
    bool right, bottom;
  } cases[] = {
      {ULabel::kRight | ULabel::kBottom, 10, 5, true, true},
      {ULabel::kLeft | ULabel::kTop, 12, 7, false, false},
      {ULabel::kLeft | ULabel::kBottom, 3, 9, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    const URect frame(about->addLabelAtEdge("Version 1.0", nullptr, c.alignment, c.dx, c.dy)->getFrame());
    if (c.right)
      EXPECT_EQ(frame.right, 320 - c.dx);
    else
      EXPECT_EQ(frame.left, c.dx);
    if (c.bottom)
      EXPECT_EQ(frame.bottom, 240 - c.dy);
    else
      EXPECT_EQ(frame.top, c.dy);
    EXPECT_GT(frame.width(), 2);
  }
  // The info line takes its texts; without one nothing changes.
  about->setInfoText("ignored");
  ULabel* info = about->addLabelAtEdge("", nullptr, ULabel::kLeft | ULabel::kBottom, 4, 4);
  about->setInfoLabel(info);
  about->setInfoText("Initializing: Samples");
  EXPECT_STREQ(info->getName(), "Initializing: Samples");
  about->release();
}

TEST_F(AboutDialogs, TheFadeRunsTwentyOneStepsOfFortyMillisecondsAndEndsOpaque) {
  UScheme::loadProcessDefaults();  // the system's colours: the name shows on the dialog's face
  FadingAbout* about = splash();
  ASSERT_TRUE(about->isFading());
  // The transparent start, then the 21 steps.
  ASSERT_EQ(about->opacities.size(), 22u);
  EXPECT_EQ(about->opacities[0], 0.0f);
  EXPECT_EQ(about->opacities[1], 0.0f);
  EXPECT_GE(about->opacities.back(), 1.0f);
  EXPECT_LT(about->opacities.back(), 1.0f + UAboutDialog::kFadeStep / 2);
  for (size_t i = 2; i < about->ticks.size(); ++i) EXPECT_GE(about->ticks[i] - about->ticks[i - 1], 40u) << i;
  const uint32_t elapsed = shownAt - about->ticks[1];
  EXPECT_GE(elapsed, 21u * 40u);
  EXPECT_LT(elapsed, 21u * 40u + 60u);
  // Open and opaque afterwards, with or without a compositor.
  EXPECT_TRUE(about->isVisible());
  EXPECT_GE(about->getOpacity(), 1.0f);
  EXPECT_EQ(ui::getWindowLong(about->getHandle(), ui::GWL_EXSTYLE) & ui::WS_EX_LAYERED, 0);
  // What it shows: the box with the application's name in its middle.
  const ui::Surface shown = hl::capture(about->getHandle());
  ASSERT_FALSE(shown.isEmpty());
  const uint32_t back = shown.rgbAt(2, 2) & 0xFFFFFF;
  int32_t inked = 0;
  for (int32_t y = 80; y < 120; ++y)
    for (int32_t x = 60; x < 240; ++x) inked += (shown.rgbAt(x, y) & 0xFFFFFF) != back;
  EXPECT_GT(inked, 50) << std::hex << back;
  about->close();
  about->release();
}

TEST_F(AboutDialogs, AClickClosesTheSplashButNotOnAControlAndADragMovesIt) {
  FadingAbout* about = splash();
  auto* control = new AboutPressedView(URectCoords{10, 10, 60, 40});
  about->addSubview(control);
  const URect start(about->getFrame());
  hl::click(screenOf(*about, 20, 20));
  drain();
  EXPECT_EQ(control->presses, 1);
  EXPECT_TRUE(about->isVisible());

  // A drag moves the splash by its distance and leaves it open.
  const ui::Point grab = screenOf(*about, 150, 100);
  hl::drag(grab, {grab.x + 60, grab.y + 40}, 10, 300);
  drain();
  EXPECT_EQ(about->getFrame().left, start.left + 60);
  EXPECT_EQ(about->getFrame().top, start.top + 40);
  EXPECT_TRUE(about->isVisible());
  EXPECT_FALSE(sizer->isMoving());

  hl::click(screenOf(*about, 150, 100));
  drain();
  EXPECT_FALSE(about->isVisible());
  about->release();
}

TEST_F(AboutDialogs, WithoutFadeTheBoxRunsModallyAndLetsItselfGo) {
  const size_t before = hl::countWindows();
  auto* about = new UAboutDialog(false, "About", 999, true);
  EXPECT_FALSE(about->isFading());
  hl::key(ui::VK_ESCAPE);
  about->show();
  EXPECT_FALSE(controller->isModalLoop());
  drain();
  EXPECT_EQ(hl::countWindows(), before);
}

}  // namespace
