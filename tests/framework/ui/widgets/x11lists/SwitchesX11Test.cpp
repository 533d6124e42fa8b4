// An "onoff" switch and a check box under a real pointer: clicks on each, first on the headless
// layer's input timeline and then through XTest on the display, turn them on and off again, and
// both layers agree after every click.
#include "tests/framework/ui/widgets/x11lists/X11Script.h"

#include <cstdlib>
#include <vector>

#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/windows/UDocWindow.h"
#include "tests/common/OutsideTools.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Which control each click hits: 0 the switch, 1 the check box.
constexpr int32_t kSwitchScript[] = {0, 1, 0, 1};

// A document window with a 20 x 10 "onoff" switch at (10, 10) and a check box at (10, 40).
struct SwitchesWindow {
  SwitchesWindow() : window(new UDocWindow(URect(100, 100, 300, 200), 0, "switches")) {
    CmRef<UDIBitmap> strip(new UDIBitmap(UPointCoords{20, 40}, 24, nullptr));
    toggle = new USwitch(URect(10, 10, 11, 11), switchValue.get(), strip.get(), USwitchBase::kOnOff);
    box = new UCheckBox(URect(10, 40, 11, 60), boxValue.get(), "Loop");
    window->addSubview(toggle);
    window->addSubview(box);
    window->open();
  }
  ~SwitchesWindow() { window->close(); }
  // The middle of the control on the screen.
  ui::Point pointOf(int32_t which) const {
    const URect& f = (which == 0 ? static_cast<UView*>(toggle) : box)->getFrame();
    ui::Point p{(f.left + f.right) / 2, (f.top + f.bottom) / 2};
    ui::clientToScreen(window->getHandle(), p);
    return p;
  }
  std::vector<int32_t> numbers() const { return {switchValue->getValue(), boxValue->getValue()}; }
  CmRef<UValue> switchValue{new UValue};
  CmRef<UValue> boxValue{new UValue};
  UDocWindow* window;
  USwitch* toggle;
  UCheckBox* box;
};

// The two values after each click of the script on the headless layer.
std::vector<std::vector<int32_t>> headlessNumbers() {
  std::vector<std::vector<int32_t>> out;
  x11_script::HeadlessSession session;
  SwitchesWindow shown;
  session.drain();
  for (const int32_t which : kSwitchScript) {
    hl::click(shown.pointOf(which));
    hl::wait(100);
    session.drain();
    out.push_back(shown.numbers());
  }
  return out;
}

TEST(SwitchesX11, ClicksToggleAnOnOffSwitchAndACheckBoxAsOnTheHeadlessLayer) {
  const std::vector<std::vector<int32_t>> expected = headlessNumbers();
  ASSERT_EQ(expected.size(), std::size(kSwitchScript));
  EXPECT_EQ(expected[1], (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(expected[3], (std::vector<int32_t>{0, 0}));

  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  x11_script::DisplaySession display;
  ASSERT_TRUE(display.ready);
  Display* other = display.other;
  {
    SwitchesWindow shown;
    ASSERT_TRUE(x11_script::waitViewable(other, shown.window->getHandle()));
    for (size_t i = 0; i < std::size(kSwitchScript); ++i) {
      x11_script::clickAt(other, shown.pointOf(kSwitchScript[i]));
      EXPECT_TRUE(testing_support::pumpX11Until([&] { return shown.numbers() == expected[i]; }))
          << "click " << i << ": " << ::testing::PrintToString(shown.numbers()) << " for "
          << ::testing::PrintToString(expected[i]);
    }
    EXPECT_EQ(ui::x11::errorCount(), 0u);
  }
}

}  // namespace
