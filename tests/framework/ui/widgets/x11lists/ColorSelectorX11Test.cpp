// The colour dialog on a display: the window layer's colour dialog is the framework's colour
// selector dialog, opened at its stored place; a click through XTest on a standard colour and one
// on OK choose that colour, and the place it closed at is stored again.
#include "tests/framework/ui/widgets/x11lists/X11Script.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/widgets/UColorCell.h"
#include "framework/ui/widgets/UColorSelector.h"

namespace {

namespace ui = plat::ui;

ui::Point onScreen(UView* view, UPointCoords local) {
  view->localToScreen(local);
  return ui::Point{local.x, local.y};
}

// Whether a viewable top-level window of the display has its top-left at the point.
bool windowShownAt(Display* other, ui::Point corner) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(other, DefaultRootWindow(other), &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes a{};
    found = XGetWindowAttributes(other, children[i], &a) && a.map_state == IsViewable && a.x == corner.x &&
            a.y == corner.y && a.width == UColorSelectorDialog::kWidth;
  }
  if (children) XFree(children);
  return found;
}

TEST(ColorSelectorX11, AStandardColourClickedAndOkAreTheLayersColourDialogsAnswer) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  x11_script::DisplaySession display;
  ASSERT_TRUE(display.ready);
  FDefaults* group = FDefaultPool::instance()->getDefaults(UColorSelector::kSettingsGroup);
  group->setObject(UColorSelector::kLocationKey, new UPoint(320, 240));
  // Where the dialog's red cell and OK button will be: a dialog made alike, placed the same way.
  ui::Point red{}, ok{};
  {
    UColorSelector probe;
    CmRef<UColorSelectorDialog> dialog(new UColorSelectorDialog(
        URectCoords{0, 0, UColorSelectorDialog::kWidth, UColorSelectorDialog::kHeight}, &probe));
    dialog->placeAt(UColorSelector::dialogLocation());
    for (UView* view : dialog->getSubviews().front()->getSubviews())
      if (auto* cells = dynamic_cast<UColorCellArray*>(view))
        red = onScreen(cells, UPointCoords{UColor::kRed * cells->getCellWidth() + 4, 4});
    for (UView* view : dialog->getSubviews())
      if (view->getName() && std::string(view->getName()) == "OK")
        ok = onScreen(view, UPointCoords{view->getFrame().width() / 2, view->getFrame().height() / 2});
    dialog->close();
  }
  ASSERT_NE(ok.x, 0);
  // The clicks come from another connection while the dialog's modal loop runs here.
  std::atomic<bool> clicked{false};
  std::thread user([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!windowShownAt(display.other, ui::Point{320, 240}) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    x11_script::clickAt(display.other, red);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    x11_script::clickAt(display.other, ok);
    clicked = true;
  });
  UColorSelector selector(UColor(0x203040u), true);
  const bool chosen = selector.run();
  user.join();
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(selector.getColor().toRgb(), UColor::named(UColor::kRed).toRgb());
  auto* stored = dynamic_cast<UPoint*>(group->getObject(UColorSelector::kLocationKey, "UPoint"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->x, 320);
  EXPECT_EQ(stored->y, 240);
  EXPECT_EQ(ui::x11::errorCount(), 0u);
}

}  // namespace
