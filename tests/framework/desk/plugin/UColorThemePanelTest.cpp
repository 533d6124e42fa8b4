// The colour theme panel over the headless layer, clicked and typed on the input timeline: its
// rows and the add row, adding, renaming and removing items through the prompts, the colour
// selector applying each change at once, one panel at a time, and what closes it.
#include "framework/desk/plugin/UColorThemePanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/app/UPresetControls.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/persistence/FPreset.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/desk/plugin/UColorTheme.h"
#include "framework/desk/plugin/UColorThemeManager.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/desk/plugin/UCommonDialog.h"
#include "framework/ui/widgets/UColorCell.h"
#include "framework/ui/widgets/UComboBox.h"
#include "framework/ui/widgets/UColorSelector.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace {

using native_window_test::NativeWindowTest;
namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// The cells as the panel draws them, with the rows each draw reached, and a say before a click
// is handled and after each update the cells hear.
class CountingThemeDef final : public UColorThemeMatrixDef {
 public:
  using UColorThemeMatrixDef::UColorThemeMatrixDef;
  // The row is noted before the normal drawing. A test clears the set at a chosen moment and later
  // reads which rows were drawn since.
  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override {
    drawnRows.insert(row);
    return UColorThemeMatrixDef::drawCell(device, cell, column, row);
  }
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override {
    // The hook must run before the base call: the click opens a modal dialog, and a step posted
    // after that call would come too late to act inside it.
    if (beforeClick) beforeClick();
    return UColorThemeMatrixDef::clickCell(cell, column, row, byKeyboard);
  }
  void update(CmObject* changedObject, int32_t code) override {
    UColorThemeMatrixDef::update(changedObject, code);
    // The hook runs last, so it sees the state after the cells have dealt with the change.
    if (afterUpdate) afterUpdate();
  }
  std::set<int32_t> drawnRows;
  std::function<void()> beforeClick;
  std::function<void()> afterUpdate;
};

// A step run inside the modal loop of a dialog: posted while the loop starts, it arrives once the
// dialog is the front modal window.
template <typename Dialog>
class DialogStep final : public CmObject {
 public:
  explicit DialogStep(std::function<void(Dialog&)> step) : step(std::move(step)) {}
  void post() { FMessenger::instance->post(this, new FMessage("Step"), true); }
  // Other messages are declined with 0. If the front modal window isn't a Dialog, the message is
  // used up without counting, so a test that expects steps to be 1 fails instead of working on the
  // wrong window.
  int32_t handleMessage(FMessage& message) override {
    if (!message.isMessage("Step")) return 0;
    UDesktop* desktop = UDesktop::getDesktop();
    auto* dialog = desktop ? dynamic_cast<Dialog*>(desktop->getModalPlaneFront()) : nullptr;
    if (!dialog) return 1;
    ++steps;
    step(*dialog);
    return 1;
  }
  std::function<void(Dialog&)> step;
  int32_t steps = 0;
};

// The first view of the class below `view`, depth first.
template <typename View>
View* findBelow(UView& view) {
  // Each child is tested before its own subviews, and these before the next sibling. The starting
  // view itself is never a candidate, and null means that nothing below it matched.
  for (UView* sub : view.getSubviews()) {
    if (auto* found = dynamic_cast<View*>(sub)) return found;
    if (View* deeper = findBelow<View>(*sub)) return deeper;
  }
  return nullptr;
}

// The rectangle is in the view's own coordinates: for 0 0 100 16 the middle is (50, 8), which is
// then moved to the screen.
ui::Point screenCentre(const UView& view, URectCoords rect) {
  UPointCoords p{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  view.localToScreen(p);
  return {p.x, p.y};
}

class ThemePanel : public NativeWindowTest {
 protected:
  void SetUp() override {
    NativeWindowTest::SetUp();
    // The manager is one shared instance, so it is reset before and after each test; otherwise
    // items from one test would shift the rows of the next.
    manager().reset();
    UColorTheme* theme = manager().getCurrentTheme();
    // The order of these calls fixes the rows used throughout: 0 is the button face in red, 1 the
    // knob in green, 2 the led in blue, and 3 the add row. Passing true creates an item that
    // doesn't exist yet.
    theme->getItem("scheme.buttonface", true)->setChannels(1.0f, 0.0f, 0.0f);
    theme->getItem("knob", true)->setChannels(0.0f, 1.0f, 0.0f);
    theme->getItem("led", true)->setChannels(0.0f, 0.0f, 1.0f);
  }
  void TearDown() override {
    // A test may end with its panel open. It is closed and the queue drained before the manager
    // and its theme are reset.
    if (UColorThemePanel* open = panel()) open->close();
    drain();
    manager().reset();
    NativeWindowTest::TearDown();
  }
  static UColorThemeManager& manager() { return UColorThemeManager::instance(); }
  // The panel is looked up afresh on each call and is null when none is open. matrix() and cell()
  // use the result directly, so they may be called only while a panel is open.
  static UColorThemePanel* panel() {
    return dynamic_cast<UColorThemePanel*>(UDesktop::getDesktop()->findWindowOfClass("UColorThemePanel"));
  }
  static int32_t countPanels() {
    std::vector<UWindow*> found;
    UDesktop::getDesktop()->collectWindowsOfClass("UColorThemePanel", found);
    return static_cast<int32_t>(found.size());
  }
  UColorThemePanel& openByMenu() {
    // Takes the same path as a menu choice: the manager gets the message with the tag of the edit
    // command and answers 1 when it has handled it.
    FMessage select("MenuSelect");
    select.setInt("Tag", UColorThemeManager::kEditThemeTag);
    EXPECT_EQ(manager().handleMessage(select), 1);
    drain();
    UColorThemePanel* open = panel();
    EXPECT_NE(open, nullptr);
    return *open;
  }
  UMatrixView& matrix() { return *panel()->getThemeMatrix()->getMatrixView(); }
  // The screen point in the middle of a cell.
  ui::Point cell(int32_t column, int32_t row) {
    URect rect;
    EXPECT_TRUE(matrix().getCellRect(column, row, rect));
    // Cell rectangles are relative to the matrix's client view, not to the matrix, so that view
    // has to do the conversion.
    return screenCentre(*matrix().getMatrixClient(), rect);
  }
  UColorTheme& theme() { return *manager().getCurrentTheme(); }
};

TEST_F(ThemePanel, TheMenuOpensAPanelWhoseRowsAreTheItemsAndTheAddRowInGray50) {
  UColorThemePanel& open = openByMenu();
  EXPECT_TRUE(open.isVisible());
  // Three items and the add row.
  EXPECT_EQ(matrix().getRowCount(), 4);
  UColorThemeMatrixDef* def = open.getThemeMatrix()->getMatrixDef();
  ASSERT_NE(def, nullptr);
  graphics_test::RecordingDrawDevice device;
  const URectCoords cellRect{0, 0, 100, 16};
  def->drawCell(device, cellRect, UColorThemeMatrixDef::kSwatchColumn, 1);
  def->drawCell(device, cellRect, UColorThemeMatrixDef::kNameColumn, 1);
  def->drawCell(device, cellRect, UColorThemeMatrixDef::kSwatchColumn, 3);
  def->drawCell(device, cellRect, UColorThemeMatrixDef::kNameColumn, 3);
  // Four cells are drawn but only three calls recorded: the add row has no colour, so its swatch
  // cell draws nothing and calls[2] is already its name.
  ASSERT_EQ(device.calls.size(), 3u);
  EXPECT_EQ(device.calls[0], "fillRect 0 0 100 16 brush green");
  EXPECT_NE(device.calls[1].find("'knob'"), std::string::npos) << device.calls[1];
  EXPECT_NE(device.calls[2].find("'<Add Item...>'"), std::string::npos) << device.calls[2];
  EXPECT_NE(device.calls[2].find("gray50"), std::string::npos) << device.calls[2];
}

TEST_F(ThemePanel, AnItemAddedFromTheChoicesIsBlackAndGetsARow) {
  openByMenu();
  // Replaces the panel's own cells with counting ones over the same theme: clicks and drawing work
  // as before but can be watched.
  auto* counting = new CountingThemeDef(&theme());
  matrix().setMatrixDef(counting);
  // The add prompt offers "scheme." and every scheme colour name in scheme order; "scheme.frame"
  // is chosen from them (what a choice writes into the field) and confirmed.
  std::vector<std::string> offered;
  CmRef<DialogStep<UCommonDialog>> choose(new DialogStep<UCommonDialog>([&](UCommonDialog& dialog) {
    UComboBox* combo = findBelow<UComboBox>(dialog);
    ASSERT_NE(combo, nullptr);
    auto* list = dynamic_cast<UStringListValue*>(combo->getListValue());
    ASSERT_NE(list, nullptr);
    for (int32_t i = 0; i < list->countItems(); ++i) offered.emplace_back(list->getItemText(i));
    // The names are offered in scheme order, so a scheme colour's index is also its index in the
    // list. The checks on the offered names below confirm this.
    combo->getTextValue()->editText(list->getItemText(UScheme::kFrame));
    hl::key(ui::VK_RETURN);
  }));
  counting->beforeClick = [&] { choose->post(); };
  // Row 3 is the add row. The click first runs the hook, which posts the step; the prompt then
  // opens and the step fills it in and confirms it.
  hl::click(cell(UColorThemeMatrixDef::kNameColumn, 3));
  drain();
  ASSERT_EQ(choose->steps, 1);
  ASSERT_EQ(offered.size(), static_cast<size_t>(UScheme::kColorCount));
  EXPECT_EQ(offered[0], "scheme.buttonface");
  EXPECT_EQ(offered[UScheme::kFrame], "scheme.frame");
  EXPECT_EQ(offered.back(), std::string("scheme.") + UScheme::colorName(UScheme::kColorCount - 1));
  // Passing false only looks the item up and gives null if it is missing, so the check can't
  // create what it is looking for.
  UColorThemeItem* added = theme().getItem("scheme.frame", false);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(theme().getColor("scheme.frame").toRgb(), 0u);
  EXPECT_EQ(matrix().getRowCount(), 5);

  // A name typed and cancelled adds nothing.
  counting->beforeClick = nullptr;
  // The new item took row 3, which moved the add row to 4.
  hl::click(cell(UColorThemeMatrixDef::kNameColumn, 4));
  ASSERT_TRUE(hl::typeText("other"));
  hl::key(ui::VK_ESCAPE);
  hl::key(ui::VK_ESCAPE);
  drain();
  // The three items from SetUp and "scheme.frame"; "other" was not added.
  EXPECT_EQ(theme().countItems(), 4);
}

TEST_F(ThemePanel, RenamingToATextRenamesAndToTheEmptyTextRemovesTheItem) {
  openByMenu();
  hl::click(cell(UColorThemeMatrixDef::kNameColumn, 1));
  // End puts the caret behind the present name, so the typed digit is appended: "knob" becomes
  // "knob2".
  hl::key(ui::VK_END);
  ASSERT_TRUE(hl::typeText("2"));
  hl::key(ui::VK_RETURN);
  drain();
  EXPECT_STREQ(theme().getItemAt(1)->getName(), "knob2");

  hl::click(cell(UColorThemeMatrixDef::kNameColumn, 1));
  hl::key(ui::VK_END);
  // One backspace for each character of "knob2", so that Enter confirms an empty text.
  for (int i = 0; i < 5; ++i) hl::key(ui::VK_BACK);
  hl::key(ui::VK_RETURN);
  drain();
  EXPECT_EQ(theme().countItems(), 2);
  EXPECT_EQ(theme().getItem("knob2", false), nullptr);
  // Two items are left, and the add row.
  EXPECT_EQ(matrix().getRowCount(), 3);
}

// The steps run in a different order from the text. The click near the end runs beforeClick, which
// posts the pick step, and opens the selector. Inside its loop the step chooses white and presses
// Apply. The cells' update then runs afterUpdate, which records the state and presses OK. The
// checks follow once the dialog has closed.
TEST_F(ThemePanel, AColourAppliedInTheSelectorRedrawsOnlyItsRowAndAppliesTheThemeAtOnce) {
  openByMenu();
  auto* counting = new CountingThemeDef(&theme());
  matrix().setMatrixDef(counting);
  drain();
  // Item 0 is "scheme.buttonface" and starts red, so a change to white can be seen both in the
  // item and in the default scheme's button face.
  UColorThemeItem* face = theme().getItemAt(0);
  std::set<int32_t> drawnAtApply;
  ui::Rect dirtyAtApply{};
  bool dirty = false;
  uint32_t faceAtApply = 0;
  const ui::Hwnd panelWindow = panel()->getHandle();
  int32_t applied = 0;
  // In the dialog: pick white from the standard colours and press Apply; once the cells heard of
  // it, note what was drawn and press OK (the same colour again: nothing more to apply).
  CmRef<DialogStep<UColorSelectorDialog>> pick(new DialogStep<UColorSelectorDialog>([&](UColorSelectorDialog& dialog) {
    // Drops the rows recorded so far, and the next line clears the panel's pending paint area.
    // What is drawn or marked dirty from here on comes from the applied colour, not from opening
    // the dialog.
    counting->drawnRows.clear();
    ui::validateRect(panelWindow, nullptr);
    // White is the second cell of the standard colours' first row.
    UControl* standard = UModalDialog::findControlByTag(&dialog, UColorSelectorDialog::kStandardTag);
    UControl* apply = UModalDialog::findControlByTag(&dialog, UColorSelectorDialog::kApplyTag);
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(apply, nullptr);
    // For a control 330 pixels wide this gives 2 * 330 / 33 = 20. The click then lands at x = 30,
    // the middle of the second cell, and a quarter of the way down, in the upper of the two rows.
    const int32_t cellWidth = 2 * standard->getSizeRect().right / 33;
    hl::click(screenCentre(*standard, URectCoords{cellWidth, 0, 2 * cellWidth, standard->getSizeRect().bottom / 2}));
    hl::click(screenCentre(*apply, apply->getSizeRect()));
  }));
  counting->beforeClick = [&] { pick->post(); };
  counting->afterUpdate = [&] {
    // Only the first update is measured and answered with OK. Later ones are just counted, as they
    // would overwrite the state noted at Apply.
    if (applied++ > 0) return;
    drawnAtApply = counting->drawnRows;
    // Painting may still be waiting at this point, so the pending area is noted along with the
    // rows already drawn. Passing false asks for no background erase.
    dirty = ui::getUpdateRect(panelWindow, &dirtyAtApply, false);
    // Read from the default scheme rather than from the item, to show that the colour has gone all
    // the way through while the dialog is still open.
    faceAtApply = UScheme::getDefault()->getBrush(UScheme::kButtonFace).getColor().toRgb();
    auto* dialog = dynamic_cast<UModalDialog*>(UDesktop::getDesktop()->getModalPlaneFront());
    ASSERT_NE(dialog, nullptr);
    UControl* ok = dialog->getDefaultButton();
    ASSERT_NE(ok, nullptr);
    hl::click(screenCentre(*ok, ok->getSizeRect()));
  };
  hl::click(cell(UColorThemeMatrixDef::kSwatchColumn, 0));
  drain();
  EXPECT_EQ(pick->steps, 1);
  EXPECT_GE(applied, 1);
  // The edited row is drawn again, at once or at the next paint, and nothing else is.
  URect row;
  ASSERT_TRUE(matrix().getCellRect(0, 0, row));
  // The dirty area is relative to the panel's window and the cell to the matrix client, so both
  // origins are taken to the screen and subtracted. A row at screen y 240 in a panel at 200 must
  // lie at 40 in the window.
  UPointCoords rowAt{row.left, row.top}, origin{0, 0};
  matrix().getMatrixClient()->localToScreen(rowAt);
  panel()->localToScreen(origin);
  if (dirty) {
    EXPECT_GE(dirtyAtApply.top, rowAt.y - origin.y);
    EXPECT_LE(dirtyAtApply.bottom, rowAt.y - origin.y + row.height());
  }
  // Two outcomes are right: row 0 alone was drawn already, or nothing was drawn yet and a paint is
  // pending, whose area the bounds above limit to that row.
  EXPECT_TRUE(drawnAtApply == (std::set<int32_t>{0}) || (drawnAtApply.empty() && dirty)) << "only the edited row";
  EXPECT_EQ(faceAtApply, 0xFFFFFFu) << "the scheme took the colour while the dialog was open";
  EXPECT_FLOAT_EQ(face->getRed(), 1.0f);
  EXPECT_FLOAT_EQ(face->getGreen(), 1.0f);
  EXPECT_FLOAT_EQ(face->getBlue(), 1.0f);
  // Once the dialog has closed, no item may remain marked as being edited and no modal loop may
  // still be running.
  EXPECT_EQ(counting->getEditedItem(), nullptr);
  EXPECT_FALSE(controller->isModalLoop());
}

TEST_F(ThemePanel, ThePresetViewUnderTheMatrixStoresTheThemeAsAPreset) {
  UColorThemePanel& open = openByMenu();
  UColorThemeMatrix& content = *open.getThemeMatrix();
  auto* presets = dynamic_cast<UPresetView*>(content.getPresetView());
  ASSERT_NE(presets, nullptr);
  // The band under the matrix holds the preset view with a margin above it.
  const int32_t m0 = UScheme::getDefault()->getMetric(UScheme::kMargin);
  // The frames share the content view's coordinates, so the matrix's bottom plus one margin is the
  // preset view's top.
  EXPECT_EQ(presets->getFrame().top, matrix().getFrame().bottom + m0);
  EXPECT_LE(presets->getFrame().bottom, content.getSizeRect().bottom);
  EXPECT_GE(content.getSizeRect().bottom - matrix().getFrame().bottom, UColorThemeMatrix::kMinimumPresetBand);

  // The list is given back with releaseList at the end of the test. It is emptied first, so that
  // the stored preset is the only one and has index 0.
  FPresetList* list = theme().getPresetList();
  ASSERT_NE(list, nullptr);
  while (list->countPresets() > 0) list->removePreset(0);
  UControl* store = presets->getStoreButton();
  ASSERT_NE(store, nullptr);
  // The store button asks for a name; the typed text and Enter confirm it.
  hl::click(screenCentre(*store, store->getSizeRect()));
  ASSERT_TRUE(hl::typeText("Primaries"));
  hl::key(ui::VK_RETURN);
  drain();
  ASSERT_EQ(list->countPresets(), 1);
  EXPECT_STREQ(list->getPresetName(0), "Primaries");
  CmRef<CmObject> data(list->getPresetObject(0));
  // This check must come before the static_cast below, which doesn't test the class itself.
  ASSERT_TRUE(data && data->isKindOf("FAttributes"));
  // Loading into a separate theme shows that the preset holds the items itself: all three come
  // back, and the led's blue, channels 0, 0, 1, reads as 0x0000FF.
  UColorTheme copy("copy");
  copy.loadAttributes(*static_cast<FAttributes*>(data.get()));
  EXPECT_EQ(copy.countItems(), 3) << "the manager made the theme's stored form";
  EXPECT_EQ(copy.getColor("led").toRgb(), 0x0000FFu);
  // Leaves the list as empty as the test made it, so the preset doesn't stay behind.
  list->removePreset(0);
  list->releaseList();
}

TEST_F(ThemePanel, OpeningTwiceBringsTheFirstPanelToTheFront) {
  UColorThemePanel& first = openByMenu();
  // The second opening calls the manager directly instead of going through the menu. It must find
  // the open panel and bring it forward, so the count stays 1 and the address is the same.
  manager().openPanel();
  drain();
  EXPECT_EQ(countPanels(), 1);
  EXPECT_EQ(panel(), &first);
  EXPECT_EQ(UDesktop::getDesktop()->getFrontPanel(), &first);
}

TEST_F(ThemePanel, TheCloseButtonASkinReloadAndLoadingAThemeCloseIt) {
  struct Case {
    const char* what;
    std::function<void(UColorThemePanel&)> closeIt;
  };
  const Case cases[] = {
      {"the close button",
       [](UColorThemePanel& open) { hl::click(screenCentre(*open.getCloseButton(), open.getCloseButton()->getSizeRect())); }},
      // The close is posted; the controller's next pass delivers it.
      {"a skin reload",
       [](UColorThemePanel&) {
         ISkinLookup::notifyDescriptionChanged();
         FMessenger::instance->dispatchPending();
       }},
      {"a theme load", [](UColorThemePanel&) { UColorThemeManager::instance().loadTheme("Other"); }},
  };
  // Each way of closing gets a newly opened panel, as the one before it is gone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UColorThemePanel& open = openByMenu();
    // Counted while the panel is open and its matrix is listening. After closing, exactly one
    // listener fewer may remain; an equal count would mean that the manager still notifies the
    // closed panel's matrix.
    const int32_t listeners = manager().countListeners();
    c.closeIt(open);
    drain();
    EXPECT_EQ(countPanels(), 0);
    EXPECT_EQ(manager().countListeners(), listeners - 1) << "the matrix stopped listening";
  }
}

}  // namespace
