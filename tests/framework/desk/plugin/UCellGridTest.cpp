// The cell grid: where its cells lie line by line and column by column, and the grid menu on the
// input timeline: the press opens the grid under the control (inside the desktop), the cell under
// the mouse is highlighted and the one the button is released over goes into the value.
#include "framework/desk/plugin/UCellGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

std::string rectText(const URectCoords& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

// Records each cell drawing ("5+" highlighted, "5-" plain) and the popup's frame while open.
class RecordingGrid final : public UCellGridView {
  CM_DECLARE_CLASS_NAME(RecordingGrid, UCellGridView)

 public:
  RecordingGrid() : UCellGridView(4, 10, 16, 12, 0) {}
  RecordingGrid(const RecordingGrid& other) = default;
  void drawCell(int32_t index, bool highlighted) override {
    if (index < 0) return;
    cells.push_back(std::to_string(index) + (highlighted ? "+" : "-"));
    if (UView* window = getWindow()) popupFrame = window->getFrame();
  }
  std::vector<std::string> cells;
  URectCoords popupFrame{};
};

TEST(CellGridLayout, CellsFillLinesOrColumnsAndTheBoundsJoinThem) {
  struct Case {
    int16_t columnMajor;
    int32_t index;
    const char* cell;
    const char* bounds;
  };
  const Case cases[] = {
      {0, 5, "16 12 32 24", "0 0 64 36"},
      {0, 9, "16 24 32 36", "0 0 64 36"},
      {1, 5, "16 12 32 24", "0 0 48 48"},
      {1, 6, "16 24 32 36", "0 0 48 48"},
      {1, 0, "0 0 16 12", "0 0 48 48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columnMajor) + "/" + std::to_string(c.index));
    const UCellGridLayout layout(4, 10, 16, 12, c.columnMajor);
    EXPECT_EQ(rectText(layout.cellRect(c.index)), c.cell);
    EXPECT_EQ(rectText(layout.bounds()), c.bounds);
  }
  // The view's frame is the grid's bounds; a point finds the first cell holding it.
  RecordingGrid grid;
  EXPECT_EQ(rectText(grid.getFrame()), "0 0 64 36");
  EXPECT_EQ(grid.cellAt(UPointCoords{16, 12}), 5);
  EXPECT_EQ(grid.cellAt(UPointCoords{15, 11}), 0);
  EXPECT_EQ(grid.cellAt(UPointCoords{64, 0}), -1);
  EXPECT_EQ(grid.cellAt(UPointCoords{40, 30}), -1);  // past the tenth cell of the last line
}

class CellGridMenus : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    hl::setFailureReporter([](const std::string& text) { ADD_FAILURE() << text; });
    grid = new RecordingGrid;
    value = CmRef<UValue>(new UIntValue(0, 100));
    value->setValue(3);
  }
  void TearDown() override {
    delete window;
    window = nullptr;
    grid->release();
    hl::setFailureReporter(nullptr);
    NativeWindowTest::TearDown();
  }
  // A window at `screen` holding a grid menu at (10, 10, 90, 28).
  UCellGridMenu* openMenu(const URectCoords& screen) {
    window = new MenuWindow(screen);
    menu = new UCellGridMenu(URectCoords{10, 10, 90, 28}, "Cells", grid, value.get());
    window->window->addSubview(menu);
    return menu;
  }
  // Presses the menu, moves to `releaseAt` (relative to the menu's top-left on the screen) and
  // releases there.
  void pressMoveRelease(UPointCoords releaseAt) {
    UPointCoords origin{0, 0};
    menu->localToScreen(origin);
    hl::moveTo(ui::Point{origin.x + 5, origin.y + 5});
    hl::press();
    hl::wait(150);
    hl::moveTo(ui::Point{origin.x + releaseAt.x, origin.y + releaseAt.y});
    hl::wait(20);
    hl::release();
    drain();
  }
  struct MenuWindow {
    explicit MenuWindow(const URectCoords& screen) : window(new UWindow(screen)) {
      hwnd = ui::createWindowEx(0, "QuillmarkDocWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE, screen.left,
                                screen.top, screen.width(), screen.height(), ui::Hwnd());
      window->setHandle(hwnd);
    }
    ~MenuWindow() {
      window->release();
      ui::destroyWindow(hwnd);
    }
    UWindow* window;
    ui::Hwnd hwnd;
  };
  RecordingGrid* grid = nullptr;
  CmRef<UValue> value;
  MenuWindow* window = nullptr;
  UCellGridMenu* menu = nullptr;
};

TEST_F(CellGridMenus, TheCellReleasedOverGoesIntoTheValue) {
  openMenu(URectCoords{100, 100, 400, 300});
  EXPECT_EQ(value->getMin(), 0);
  EXPECT_EQ(value->getMax(), 9);
  // The grid opens 18 pixels below the control's top-left: cell 5 lies at (16, 12) in it.
  pressMoveRelease(UPointCoords{20, 18 + 14});
  EXPECT_EQ(value->getValue(), 5);
  EXPECT_EQ(rectText(grid->popupFrame), "110 128 174 164");
  // Every cell plain when the popup paints, then the one under the mouse highlighted.
  ASSERT_FALSE(grid->cells.empty());
  EXPECT_EQ(grid->cells.back(), "5+");
  // The grid left the closed popup and opens again.
  EXPECT_EQ(grid->getParent(), nullptr);
  pressMoveRelease(UPointCoords{2, 18 + 2});
  EXPECT_EQ(value->getValue(), 0);
}

TEST_F(CellGridMenus, AReleaseOutsideEveryCellChoosesNothing) {
  openMenu(URectCoords{100, 100, 400, 300});
  // Over cell 1 first, then off the grid (to its right) for the release.
  pressMoveRelease(UPointCoords{20, 18 + 2});
  ASSERT_EQ(value->getValue(), 1);
  grid->cells.clear();
  pressMoveRelease(UPointCoords{200, 18 + 2});
  EXPECT_EQ(value->getValue(), 1);
  // Past the last cell of the last line is outside too.
  pressMoveRelease(UPointCoords{40, 18 + 30});
  EXPECT_EQ(value->getValue(), 1);
}

TEST_F(CellGridMenus, AGridAtTheDesktopsRightEdgeIsPushedInside) {
  const URectCoords desktop = UDesktop::getDesktopRect();
  // The control's top-left is 20 pixels from the right edge: the 64-pixel grid would reach past it.
  openMenu(URectCoords{desktop.right - 30, 100, desktop.right, 300});
  pressMoveRelease(UPointCoords{-10, 18 + 2});
  EXPECT_EQ(grid->popupFrame.right, desktop.right);
  EXPECT_EQ(grid->popupFrame.left, desktop.right - 64);
  EXPECT_EQ(grid->popupFrame.top, 128);
  // The release over the moved grid: x - 10 of the control lies 34 pixels into it, the third column.
  EXPECT_EQ(value->getValue(), 2);
}

}  // namespace
