// What the matrix view tests share: a cell source that records the hooks the list calls and
// answers as told, and a headless window with the real controller, so input comes from the
// layer's input timeline.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/controls/UScrollBar.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/platform/ui/HeadlessFixture.h"

namespace matrix_test {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Font colour and weight are read while drawCell runs, so an entry shows what the device's font
// held when the list asked for that cell.
struct DrawnCell {
  int32_t column;
  int32_t row;
  uint32_t textRgb;
  bool bold;
};

struct CellClick {
  int32_t column;
  int32_t row;
  bool byKeyboard;
};

// Logs the calls it gets and answers from plain fields that a test sets beforehand. Nothing in
// here clears the logs, so a test that draws or clicks twice clears them itself between the two.
class RecordingDef final : public UMatrixDef {
 public:
  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override {
    UFont& font = device.getFont();
    cells.push_back({column, row, font.getColor().toRgb(), (font.getStyle() & UFont::kBold) != 0});
    // Shares one string with beginDraw, nextRow and endDraw, so a single comparison checks the
    // order across the hooks: beginDraw, drawCell for column 0 of row 2, then endDraw leave "begin
    // cell(0,2) end".
    drawLog += "cell(" + std::to_string(column) + "," + std::to_string(row) + ") ";
    lastCellHeight = cell.bottom - cell.top;
    return true;
  }
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override {
    // Recorded before the answer is chosen, so a callback already finds its own click at the end
    // of the log. When onClick is set, its result replaces handlesClicks.
    clicks.push_back({column, row, byKeyboard});
    if (onClick) return onClick(clicks.back(), cell);
    return handlesClicks;
  }
  // Kept here; the list asks only when the cell source keeps the selection.
  bool rowSelected(int32_t row) override {
    ownSelection.insert(row);
    return true;
  }
  bool rowDeselected(int32_t row) override {
    // Erasing a row that was never selected changes nothing and still answers true; selecting a
    // row twice likewise keeps one entry.
    ownSelection.erase(row);
    return true;
  }
  bool isRowSelected(int32_t row) override { return ownSelection.count(row) != 0; }
  int32_t dragEnter(CmObject* data, int32_t column, int32_t row) override {
    (void)data;
    drags.push_back("enter " + std::to_string(column) + "," + std::to_string(row));
    return dragAnswer;
  }
  bool drop(CmObject* data, int32_t column, int32_t row) override {
    (void)data;
    drags.push_back("drop " + std::to_string(column) + "," + std::to_string(row));
    return true;
  }
  bool canFocusCell(int32_t column, int32_t row) override {
    (void)row;
    // The default of -100 matches no column from 0 up, so focus is refused nowhere there until a
    // test names a column.
    return column != refusedColumn;
  }
  bool cellPressed(int32_t row, int32_t column, bool onCell) override {
    // Row comes first here, unlike the other logs: a press on row 3, column 1 reads "3,1,on",
    // while a move over the same cell reads "1,3".
    presses.push_back(std::to_string(row) + "," + std::to_string(column) + (onCell ? ",on" : ",off"));
    return true;
  }
  bool mouseMove(int32_t column, int32_t row) override {
    moves.push_back(std::to_string(column) + "," + std::to_string(row));
    return false;
  }
  void rowFocused(int32_t row) override { focused.push_back(row); }
  const char* getRowText(int32_t row) override {
    // Rows outside names, negative ones included, answer null. The pointer leads into the stored
    // string, so it holds until that entry of names changes.
    return row >= 0 && row < static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(row)].c_str() : nullptr;
  }
  void beginDraw() override { drawLog += "begin "; }
  void nextRow() override { drawLog += "next "; }
  void endDraw() override { drawLog += "end"; }
  int32_t handleMessage(FMessage& message) override {
    messages.push_back(message.getId().text());
    // A copy, so the test can still read the message's arguments after the call has returned; the
    // next message replaces it.
    lastMessage = std::make_unique<FMessage>(message);
    return 1;
  }

  std::vector<DrawnCell> cells;
  std::string drawLog;
  std::vector<CellClick> clicks;
  std::vector<std::string> presses;
  std::vector<std::string> moves;
  std::vector<int32_t> focused;
  std::vector<std::string> names;
  std::vector<std::string> messages;
  std::unique_ptr<FMessage> lastMessage;
  std::set<int32_t> ownSelection;
  std::vector<std::string> drags;
  int32_t dragAnswer = 0;
  // Answers clickCell when set (it may start an editor through the view).
  std::function<bool(const CellClick&, const URectCoords&)> onClick;
  bool handlesClicks = false;
  int32_t refusedColumn = -100;
  int32_t lastCellHeight = 0;
};

// Builds a fresh layer, schemes, controller and window for each test. Tests call makeList, queue
// input on the timeline and drain, then read the logs of def or the state of the view.
class MatrixFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kLeft = 100;
  static constexpr int32_t kTop = 100;

  void SetUp() override {
    ASSERT_TRUE(ui::init(ui::BackendKind::Headless));
    // Has to come before the row height is read below, which asks the current scheme.
    UScheme::prepareProcessSchemes();
    UScrollBar::registerControlKind();
    controller = std::make_unique<UController>(UController::kApplicationMode);
    // Only the test's own calls run idle passes.
    ui::killTimer(controller->getFrameWindow(), UController::kIdleTimerId);
    UOffscreen::createSharedBitmap();
    // Replaces the member's initial 16. makeList and rowPoint both multiply by it, so the lists'
    // heights and the clicked points follow the scheme together.
    rowHeight = UScheme::getCurrent()->getMetric(UScheme::kListRowHeight);
    const URect screen(kLeft, kTop, kLeft + 400, kTop + 300);
    window = new UWindow(screen);
    hwnd = ui::createWindowEx(0, "QuillmarkDocWindowClass", "", ui::WS_POPUP | ui::WS_VISIBLE, screen.left, screen.top,
                              screen.width(), screen.height(), ui::Hwnd());
    window->setHandle(hwnd);
  }
  void TearDown() override {
    // Windows go before the controller, the controller before the shared bitmap and the schemes,
    // and the layer last, since the calls before it still use it.
    window->release();
    ui::destroyWindow(hwnd);
    controller.reset();
    UOffscreen::deleteSharedBitmap();
    UOffscreen::releaseMeasuringDevice();
    UScheme::releaseProcessSchemes();
    ui::shutdown();
  }
  // A list at the window's top-left, `visibleRows` rows high, over `rows` rows.
  UMatrixView* makeList(uint32_t style, int32_t rows, UColumnList* columns = nullptr, uint32_t drawFlags = 0,
                        int32_t visibleRows = 10, int32_t width = 300) {
    // The list owns the source and def merely points at it, so def is good for as long as that
    // list lives. A second makeList points def at the newer source.
    def = new RecordingDef;
    auto* view = new UMatrixView(URect(0, 0, width, rowHeight * visibleRows), style, def, columns, -1, drawFlags);
    window->addSubview(view);
    view->setRowCount(rows);
    // Settles what adding the view and setting the rows may have queued, so that it does not mix
    // with the test's own input.
    drain();
    return view;
  }
  // The screen point inside row `row` (as shown now) of a list at the window's top-left.
  ui::Point rowPoint(int32_t row, int32_t x = 20) const { return {kLeft + x, kTop + row * rowHeight + rowHeight / 2}; }
  // Pumps until the timeline is used up and the queue is empty.
  void drain() { ui_test::drainQueue([&] { controller->processMessage(); }); }
  // The click lies between key down and key up on the timeline, so it is handled with the key
  // held; nothing is processed until drain pumps.
  void withKey(uint32_t vk, ui::Point where) {
    hl::keyDown(vk);
    hl::click(where);
    hl::keyUp(vk);
    drain();
  }
  void pressKey(uint32_t vk, bool shift = false) {
    if (shift) hl::keyDown(ui::VK_SHIFT);
    hl::key(vk, hl::KeySide::Extended);
    if (shift) hl::keyUp(ui::VK_SHIFT);
    drain();
  }
  // Asks the view rather than def, so it works whichever of them keeps the selection. Rows come
  // out in ascending order, ready to compare with a literal list.
  static std::vector<int32_t> selectedRows(const UMatrixView& view) {
    std::vector<int32_t> out;
    for (int32_t r = 0; r < view.getRowCount(); ++r)
      if (view.isRowSelected(r)) out.push_back(r);
    return out;
  }
  // The painted window, read back.
  ui::Surface paint() {
    // Brings pending painting up to date first; otherwise the capture could show the state before
    // the last change.
    ui::updateWindow(hwnd);
    return hl::capture(hwnd);
  }

  std::unique_ptr<UController> controller;
  UWindow* window = nullptr;
  ui::Hwnd hwnd;
  RecordingDef* def = nullptr;  // owned by the list
  int32_t rowHeight = 16;
};

}  // namespace matrix_test
