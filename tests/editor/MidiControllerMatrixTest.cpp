// The MIDI controller matrix on the real player's controller map: the names table, what the cells
// show and draw, choosing a controller from the cell's list in a window on the headless screen
// (moving it from another row, removing it), the reset, the column widths, MIDI learn, and a
// controller map stored as a preset through the store's file and loaded back.
#include "editor/controllers/MidiControllerMatrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controllers/CPresetController.h"
#include "engine/voice/VsMidiTargetList.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UColumnView.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "support/VstPath.h"
#include "tests/common/TestFolders.h"
#include "tests/editor/ControllerWindowFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace {

using controller_window::ControllerWindowTest;
using controller_window::kMidiControllerCategory;
namespace hl = plat::ui::headless;
namespace ui = plat::ui;

constexpr int32_t kQuickControl1 = VsMidiTargetList::kFirstQuickControl;

class MidiControllerMatrixTest : public ControllerWindowTest {
 protected:
  void SetUp() override {
    ControllerWindowTest::SetUp();
    if (HasFatalFailure()) return;
    matrix = createMidiControllerMatrix(URectCoords{10, 10, 310, 230}, new PluginParameterTargets(*player.instrument));
    window->addSubview(matrix);
    def = dynamic_cast<MidiControllerMatrixDef*>(matrix->getMatrixDef());
    ASSERT_NE(def, nullptr);
  }
  void TearDown() override {
    if (matrix) {
      window->removeSubview(matrix);
      matrix->release();
    }
    ControllerWindowTest::TearDown();
  }
  std::string cell(int32_t row, int32_t column) const {
    CmStr text;
    def->cellText(row, column, text);
    return text.text();
  }
  // Clicks the row's controller and types the start of an entry into the list that opens (the
  // list finds entries by their first letters), then Return, or Escape when `cancel`.
  void choose(int32_t row, const char* typed, bool cancel = false) {
    URect rect;
    ASSERT_TRUE(matrix->getCellRect(MidiControllerMatrixDef::kControllerColumn, row, rect));
    hl::click(screenPoint(*matrix->getMatrixClient(), (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    ASSERT_TRUE(hl::typeText(typed));
    hl::key(cancel ? ui::VK_ESCAPE : ui::VK_RETURN);
    drain();
  }

  UMatrixView* matrix = nullptr;
  MidiControllerMatrixDef* def = nullptr;
};

TEST(MidiControllerMatrixNames, EveryControllerHasItsShortNameBlanksIncluded) {
  const struct {
    int32_t controller;
    const char* name;
  } cases[] = {{0, "BankSel.MSB"}, {3, "Contr. 3"},    {7, "MainVolume"},  {16, "Gen.Purp.1"}, {33, "Modul. LSB"},
               {48, "Gen.P.1LSB"}, {64, "Damper Ped"}, {66, "Sostenuto "}, {70, "SoundCont 1"}, {79, "SoundCont 10"},
               {80, "Gen.Purp.5"}, {85, "Contr. 85"},  {96, "Data Incr "}, {97, "Data Decr "}, {101, "Reg MSB"},
               {120, "Contr. 120"}, {121, "Reset Ctrl"}, {127, "PolyModeOn"}};
  for (const auto& c : cases) EXPECT_STREQ(midiControllerName(c.controller), c.name) << c.controller;
  // Every number below 128 has a name, numbers without a name of their own as "Contr. n".
  const std::vector<int32_t> plain = {9, 14, 15, 20, 31, 35, 41, 44, 47, 52, 63, 86, 90, 102, 119};
  for (int32_t c : plain) EXPECT_EQ(std::string(midiControllerName(c)), "Contr. " + std::to_string(c));
  for (int32_t c = 0; c < 128; ++c) EXPECT_NE(midiControllerName(c), nullptr) << c;
  EXPECT_EQ(midiControllerName(-1), nullptr);
  EXPECT_EQ(midiControllerName(128), nullptr);
}

TEST_F(MidiControllerMatrixTest, ATargetShowsItsNameAndItsControllerOrADash) {
  EXPECT_EQ(matrix->getRowCount(), 8);
  EXPECT_EQ(def->rowCount(), 8);
  map().assignController(kQuickControl1, -1);
  EXPECT_EQ(cell(0, 0), "Quick Control 1");
  EXPECT_EQ(cell(7, 0), "Quick Control 8");
  EXPECT_EQ(cell(0, 1), "-");
  map().assignController(kQuickControl1, 7);
  EXPECT_EQ(cell(0, 1), "7. MainVolume");
  EXPECT_EQ(cell(8, 0), "");
  EXPECT_EQ(cell(-1, 1), "");

  // The dash stands in the middle of its cell, a controller at its left; no row, no text.
  graphics_test::RecordingDrawDevice device;
  const URectCoords rect{0, 0, 150, 18};
  def->drawCell(device, rect, 1, 0);
  map().assignController(kQuickControl1, -1);
  def->drawCell(device, rect, 1, 0);
  def->drawCell(device, rect, 0, 8);
  ASSERT_EQ(device.calls.size(), 2u);
  EXPECT_EQ(device.calls[0].rfind("drawString '7. MainVolume' 2 ", 0), 0u) << device.calls[0];
  EXPECT_EQ(device.calls[1].rfind("drawString '-' 70 ", 0), 0u) << device.calls[1];
}

// The selected row is filled with the list's selection colour; its text takes the list's
// selected-text colour, the other rows the views' text colour.
TEST_F(MidiControllerMatrixTest, TheSelectedRowsTextTakesTheListsSelectedTextColour) {
  map().assignDefaults();
  matrix->deselectAll();
  matrix->selectRow(2);
  UScheme* scheme = matrix->getScheme() != nullptr ? matrix->getScheme() : UScheme::getCurrent();
  ASSERT_NE(scheme, nullptr);
  const UColor plain = scheme->getSkinColorOrNamed("textColor", UColor::kBlack);
  const UColor selected = matrix->getMatrixClient()->getListColor(UMatrixClient::kSelectText);
  ASSERT_FALSE(plain.isEqual(selected)) << "the two colours must differ for the case to tell";
  const URectCoords rect{0, 0, 150, 18};
  for (int32_t row : {1, 2, 3}) {
    for (int32_t column : {0, 1}) {
      graphics_test::RecordingDrawDevice device;
      def->drawCell(device, rect, column, row);
      EXPECT_TRUE(device.getFont().getColor().isEqual(row == 2 ? selected : plain)) << row << "," << column;
    }
  }
}

TEST_F(MidiControllerMatrixTest, AControllerChosenInTheListMovesFromTheRowThatHadIt) {
  map().assignDefaults();
  ASSERT_EQ(cell(1, 1), "17. Gen.Purp.2");
  // Controller 16 is the first row's.
  choose(1, "16");
  EXPECT_EQ(cell(1, 1), "16. Gen.Purp.1");
  EXPECT_EQ(cell(0, 1), "-");
  EXPECT_EQ(map().findController(kQuickControl1 + 1), 16);
  EXPECT_EQ(map().findController(kQuickControl1), -1);
  EXPECT_EQ(map().targetOf(17), -1);
  // The press selected the row, as MIDI learn wants it.
  EXPECT_EQ(matrix->getFirstSelectedRow(), 1);

  // Escape picks nothing.
  choose(2, "40", true);
  EXPECT_EQ(cell(2, 1), "18. Gen.Purp.3");
}

TEST_F(MidiControllerMatrixTest, NotAssignedRemovesTheRowsController) {
  map().assignDefaults();
  choose(2, "Not");
  EXPECT_EQ(cell(2, 1), "-");
  EXPECT_EQ(map().findController(kQuickControl1 + 2), -1);
  EXPECT_EQ(map().targetOf(18), -1);
  // Nothing else moved.
  EXPECT_EQ(cell(1, 1), "17. Gen.Purp.2");
  EXPECT_EQ(cell(3, 1), "19. Gen.Purp.4");
}

TEST_F(MidiControllerMatrixTest, AfterAResetRow1ShowsGenPurp1AndRow5GenPurp5) {
  map().clearControllerMap();
  resetMidiControllers(map(), matrix);
  EXPECT_TRUE(map().isDirty());
  const char* const shown[8] = {"16. Gen.Purp.1", "17. Gen.Purp.2", "18. Gen.Purp.3", "19. Gen.Purp.4",
                                "80. Gen.Purp.5", "81. Gen.Purp.6", "82. Gen.Purp.7", "83. Gen.Purp.8"};
  for (int32_t row = 0; row < 8; ++row) EXPECT_EQ(cell(row, 1), shown[row]) << row;
}

TEST_F(MidiControllerMatrixTest, TheColumnsShareTheFrameFifteenPixelsOffTheMiddle) {
  const struct {
    int32_t width;
    int32_t target;
    int32_t controller;
  } cases[] = {{300, 135, 165}, {301, 135, 165}, {250, 110, 140}};
  for (const auto& c : cases) {
    UMatrixView* view =
        createMidiControllerMatrix(URectCoords{0, 0, c.width, 120}, new PluginParameterTargets(*player.instrument));
    UColumnList* columns = view->getColumnList();
    ASSERT_NE(columns, nullptr);
    ASSERT_NE(columns->findColumn(0), nullptr);
    ASSERT_NE(columns->findColumn(1), nullptr);
    EXPECT_EQ(columns->findColumn(0)->getWidth(), c.target) << c.width;
    EXPECT_EQ(columns->findColumn(1)->getWidth(), c.controller) << c.width;
    EXPECT_STREQ(columns->findColumn(0)->getTitle(), "Target");
    EXPECT_STREQ(columns->findColumn(1)->getTitle(), "Midi CC");
    EXPECT_EQ(view->getStyle() & ~static_cast<uint32_t>(UScrollView::kHeaderFollows), 2031618u | UScrollView::kHeader);
    // The columns' titles show over the rows, in the labels' colour.
    auto* header = dynamic_cast<UColumnView*>(view->getHeaderView());
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->getFont().getColor().isEqual(UScheme::getCurrent()->getColor(UScheme::kLabelColor)));
    view->release();
  }
}

TEST_F(MidiControllerMatrixTest, MidiLearnAssignsTheSelectedRowsTarget) {
  map().assignDefaults();
  matrix->deselectAll();
  matrix->selectRow(3);
  EXPECT_TRUE(learnMidiController(matrix, 7));
  EXPECT_EQ(cell(3, 1), "7. MainVolume");
  EXPECT_FALSE(learnMidiController(matrix, 7));  // already its controller
  EXPECT_FALSE(learnMidiController(matrix, 128));
  EXPECT_EQ(cell(3, 1), "7. MainVolume");
  EXPECT_FALSE(learnMidiController(nullptr, 7));
}

TEST_F(MidiControllerMatrixTest, AStoredControllerPresetLoadsBackIntoTheMap) {
  // The options page's part: its presets load into and store from the plug-in's map.
  struct Target : IVstPresetListener {
    UView* view = nullptr;
    bool presetEvent(int32_t kind, VstPresetEntry* entry, int32_t context) override {
      (void)context;
      return midiControllerPresetAction(kind, entry, MidiControllerMap::shared(), view);
    }
  } target;
  target.view = matrix;
  CmRef<CPresetController> presets(new CPresetController(&store(), kMidiControllerCategory, &target, 0));
  map().clearControllerMap();
  map().assignController(kQuickControl1, 7);
  map().assignController(kQuickControl1 + 2, 64);
  presets->findValue("presetName")->editText("Live");
  presets->findValue("addPreset")->editValue(1);
  ASSERT_EQ(store().entryCount(kMidiControllerCategory), 1);

  // Through the file into a fresh store, as the next session reads it.
  const std::string file = testing_support::makeTempFolder("presets") + "/VarnixPlayer Presets.xml";
  const VstPath path(file.c_str());
  ASSERT_TRUE(store().save(&path));
  VstPresetStore fresh;
  fresh.setRootName(store().rootName());
  ASSERT_TRUE(fresh.registerCategory(kMidiControllerCategory, "MidiController", &createMidiControllerPresetItem));
  ASSERT_TRUE(fresh.load(&path));
  const int32_t index = fresh.findEntry(kMidiControllerCategory, "Live");
  ASSERT_GE(index, 0);
  VstPresetEntry* reread = fresh.entryAt(kMidiControllerCategory, index);

  map().assignDefaults();
  ASSERT_TRUE(midiControllerPresetAction(IVstPresetListener::kLoad, reread, map(), matrix));
  EXPECT_EQ(cell(0, 1), "7. MainVolume");
  EXPECT_EQ(cell(1, 1), "-");
  EXPECT_EQ(cell(2, 1), "64. Damper Ped");
  EXPECT_EQ(map().targetOf(16), -1);

  // And through the list: the stored entry, picked, brings the map back.
  map().assignDefaults();
  presets->findValue("presetList")->editValue(0);
  EXPECT_EQ(presets->currentIndex(), 0);
  EXPECT_EQ(cell(0, 1), "7. MainVolume");
  EXPECT_EQ(cell(2, 1), "64. Damper Ped");
  EXPECT_EQ(cell(4, 1), "-");
}

}  // namespace
