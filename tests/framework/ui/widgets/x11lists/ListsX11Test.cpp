// A string list under input: a click and a Shift-click, two typed letters, then a Ctrl-click.
// The script runs on the headless layer's input timeline and then through XTest on the display;
// after each step both select the same rows.
// GoogleTest before Xlib, whose macros (None, Bool, Status) would rename its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
// clang-format on

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "platform/ui/x11/X11.h"
#include "tests/common/OutsideTools.h"
#include "tests/framework/ui/widgets/x11lists/X11Script.h"
#include "tests/platform/ui/x11/X11Pump.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// One step of the script: a press on a row with a modifier held, or a typed letter.
struct ListStep {
  int32_t row;      // -1: type `letter`
  int32_t modifier; // 0, kShift or kCtrl of the controller's bits
  char letter;
};
// The letters come before the Ctrl-click: on the display a key's modifiers lag one key behind, so a
// letter typed after the Ctrl-click still carries Ctrl (a fault of the X11 key path, outside the
// list).
constexpr ListStep kListScript[] = {
    {2, 0, 0}, {5, UControllerFacade::kShift, 0}, {-1, 0, 'd'}, {-1, 0, 'u'}, {3, UControllerFacade::kCtrl, 0},
};
constexpr const char* kListEntries[] = {"Alpha", "Bass", "Bell", "Cello", "Drum", "Dulcimer", "Flute", "Gong", "Harp"};

std::vector<int32_t> selectedRowsOf(const UStringList& list) {
  std::vector<int32_t> out;
  for (int32_t r = 0; r < list.getRowCount(); ++r)
    if (list.isRowSelected(r)) out.push_back(r);
  return out;
}

// A document window with the list at (10, 10), open on the running back end.
struct ListWindow {
  ListWindow() : window(new UDocWindow(URect(100, 100, 400, 300), 0, "lists")) {
    list = new UStringList(URect(10, 10, 210, 180), 0x2 | 0x40000 | 0x4000000);
    for (const char* text : kListEntries) list->addString(text);
    window->addSubview(list);
    window->open();
  }
  ~ListWindow() { window->close(); }
  // The middle of the row's text on the screen.
  ui::Point rowPoint(int32_t row) const {
    ui::Point p{10 + 40, 10 + row * list->getRowHeight() + list->getRowHeight() / 2};
    ui::clientToScreen(window->getHandle(), p);
    return p;
  }
  UDocWindow* window;
  UStringList* list;
};

// The rows selected after each step of the script on the headless layer.
std::vector<std::vector<int32_t>> headlessSelections() {
  std::vector<std::vector<int32_t>> out;
  x11_script::HeadlessSession session;
  ListWindow shown;
  session.drain();
  for (const ListStep& step : kListScript) {
    uint32_t held = 0;
    if (step.modifier == UControllerFacade::kShift) held = ui::VK_SHIFT;
    if (step.modifier == UControllerFacade::kCtrl) held = ui::VK_CONTROL;
    if (held) hl::keyDown(held);
    if (step.row >= 0) hl::click(shown.rowPoint(step.row));
    else hl::typeText(std::string(1, step.letter));
    if (held) hl::keyUp(held);
    hl::wait(100);
    session.drain();
    out.push_back(selectedRowsOf(*shown.list));
  }
  return out;
}

TEST(ListsX11, ClicksWithModifiersAndTypedLettersSelectTheRowsTheHeadlessLayerSelects) {
  const std::vector<std::vector<int32_t>> expected = headlessSelections();
  ASSERT_EQ(expected.size(), std::size(kListScript));
  // Rows 2-5; "d" from row 2 finds "Drum"; "du" "Dulcimer"; Ctrl adds row 3.
  EXPECT_EQ(expected[1], (std::vector<int32_t>{2, 3, 4, 5}));
  EXPECT_EQ(expected[4], (std::vector<int32_t>{3, 5}));

  VARNIX_REQUIRE(std::getenv("DISPLAY") != nullptr, "no display (tools/test runs the x11 tests under xvfb-run)");
  x11_script::DisplaySession display;
  ASSERT_TRUE(display.ready);
  Display* other = display.other;
  {
    ListWindow shown;
    ASSERT_TRUE(x11_script::waitViewable(other, shown.window->getHandle()));
    const auto xid = static_cast<Window>(ui::x11::nativeWindowOf(shown.window->getHandle()));
    // No window manager gives the focus on Xvfb: the keys go where the focus is put.
    XSetInputFocus(other, xid, RevertToParent, CurrentTime);
    XSync(other, False);
    auto key = [&](KeySym symbol, bool down) {
      XTestFakeKeyEvent(other, XKeysymToKeycode(other, symbol), down ? True : False, 0);
      XSync(other, False);
    };
    for (size_t i = 0; i < std::size(kListScript); ++i) {
      const ListStep& step = kListScript[i];
      const KeySym held = step.modifier == UControllerFacade::kShift ? XK_Shift_L
                          : step.modifier == UControllerFacade::kCtrl ? XK_Control_L
                                                                       : NoSymbol;
      if (held != NoSymbol) key(held, true);
      if (step.row >= 0) {
        x11_script::clickAt(other, shown.rowPoint(step.row));
      } else {
        const char letter[2] = {step.letter, 0};
        key(XStringToKeysym(letter), true);
        key(XStringToKeysym(letter), false);
      }
      if (held != NoSymbol) key(held, false);
      EXPECT_TRUE(testing_support::pumpX11Until([&] { return selectedRowsOf(*shown.list) == expected[i]; }))
          << "step " << i << ": " << ::testing::PrintToString(selectedRowsOf(*shown.list)) << " for " << ::testing::PrintToString(expected[i]);
    }
    EXPECT_EQ(ui::x11::errorCount(), 0u);
  }
}

}  // namespace
