// The column chooser: its values over a selected row, toggles, moves and widths, the restoring
// Cancel of the live mode and the writing OK of the copy mode, also through its modal dialog
// built by a template factory that makes the template's views in code.
#include "framework/ui/widgets/UColumnChooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "tests/framework/ui/widgets/ColumnTestSupport.h"

namespace column_test {
namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// Builds "chooseColumnsDlg" as the skin would: the controller makes the custom views and every
// named control shares the controller's value of its name.
class ChooserTemplateFactory final : public ITemplateFactory {
 public:
  // The constructor keeps the factory that was installed before and the destructor puts it back,
  // so the pointer to this object does not outlive the test that holds it on its stack.
  ChooserTemplateFactory() { previous = ITemplateFactory::install(this); }
  ~ChooserTemplateFactory() { ITemplateFactory::install(previous); }
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) override {
    asked.emplace_back(name);
    if (data) data->title = "Choose Columns";
    auto* root = new UView(URectCoords{0, 0, 320, 340}, name);
    // The chooser is asked for both names and the result is recorded either way. It makes
    // "columns" but returns null for "preview", so a single dialog leaves true, false in
    // customViews.
    for (const char* custom : {"columns", "preview"}) {
      FAttributes node;
      node.setString("name", custom);
      node.setString("size", "0,0,200,300");
      UView* view = controller->createView(&node, nullptr);
      customViews.push_back(view != nullptr);
      if (view) root->addSubview(view);
    }
    int32_t y = 0;
    // The controls are 20 high and 24 apart, so "up" covers 0 to 20 and "down" starts at 24.
    // Because each takes its value from findValue, a press of "ok" reaches the chooser without
    // further wiring.
    for (const char* control : {"up", "down", "show", "hide", "width", "ok", "cancel"}) {
      root->addSubview(new UControl(URectCoords{210, y, 300, y + 20}, control, controller->findValue(control)));
      y += 24;
    }
    // The hook comes after the custom views are made, since editColumns needs a list view, and
    // before the root is returned, so the edits fall inside run().
    if (onBuilt) onBuilt();
    return root;
  }
  std::vector<std::string> asked;
  std::vector<bool> customViews;
  std::function<void()> onBuilt;

 private:
  ITemplateFactory* previous = nullptr;
};

class ChooserTest : public ColumnsTest {
 protected:
  void SetUp() override {
    ColumnsTest::SetUp();
    // Flags 0x1B make new columns movable, sortable and hideable. Without the 0x10 bit the hide
    // button and the box would have nothing to act on.
    list = new UColumnList(0x1B);
    list->addColumn(100, "A", 20);
    list->addColumn(80, "B", 20);
    // addColumn returns the new column, which is used here to make one that cannot be hidden and
    // one that starts hidden. The test cases need both kinds.
    list->addColumn(60, "Fixed", 20)->setHideable(false);
    list->addColumn(40, "D", 20)->setVisible(false);
  }
  void TearDown() override {
    // The choosers are locals of the test bodies, so they are gone before the list is released
    // here.
    cmRelease(list);
    ColumnsTest::TearDown();
  }
  // Sets the value that a control would share, so a test can press a button or enter a width
  // without building the controls. The default 1 stands for a press.
  static void push(UColumnChooser& chooser, const char* name, int32_t value = 1) {
    chooser.findValue(name)->setValueEx(value, true);
  }
  static bool enabled(UColumnChooser& chooser, const char* name) { return chooser.findValue(name)->isEnabled(); }
  // Hide B, move it up, make it 55 wide and show D.
  static void editColumns(UColumnChooser& chooser) {
    UMatrixView* view = chooser.getListView();
    // A failed assertion returns from this helper only. The calling test runs on and fails at its
    // own comparison.
    ASSERT_NE(view, nullptr);
    view->deselectAll();
    view->selectRow(1);
    push(chooser, "hide");
    // The selection has to travel with B from row 1 to row 0. The width that follows goes to the
    // selected row, so with a selection left at row 1 it would change A instead.
    push(chooser, "up");
    push(chooser, "width", 55);
    // The arguments are the matrix column, the row and whether it is a double click. Column 0
    // holds the box, and D is still at row 3 because the move swapped just A and B.
    view->getMatrixDef()->clickCell(URectCoords{0, 0, 20, 16}, 0, 3, false);
  }
  // One entry is title:width followed by + for a shown and - for a hidden column, in list order.
  static constexpr const char* kOriginal = "A:100+ B:80+ Fixed:60+ D:40-";
  static constexpr const char* kEdited = "B:55- A:100+ Fixed:60+ D:40+";
  UColumnList* list = nullptr;
};

TEST_F(ChooserTest, TheValuesFollowTheSelectedRow) {
  const CmRef<UColumnChooser> chooser(new UColumnChooser(list, true));
  EXPECT_EQ(chooser->createCustomView("preview", URectCoords{0, 0, 10, 10}), nullptr);
  CmRef<UView> view(chooser->createCustomView("columns", URectCoords{0, 0, 200, 300}));
  ASSERT_TRUE(view);
  UMatrixView* matrix = chooser->getListView();
  // Hidden columns get a row as well, or D could not be shown again. The matrix's own two columns
  // are the box and the title.
  EXPECT_EQ(matrix->getRowCount(), 4);
  EXPECT_EQ(matrix->getStyle() & 0xFF0000u, 0x5C0000u);
  EXPECT_EQ(matrix->getColumnList()->getColumnCount(), 2);
  // Up is off for the first row and down for the last, while show and hide are opposites. Row 3 is
  // the hidden D, so it offers show and up but neither hide nor down.
  const struct {
    int32_t row;
    int32_t width;
    bool show, hide, up, down;
  } rows[] = {
      {0, 100, false, true, false, true},
      {1, 80, false, true, true, true},
      {3, 40, true, false, true, false},
  };
  for (const auto& r : rows) {
    matrix->selectRow(r.row);
    EXPECT_EQ(chooser->getValues().getIntByName("width"), r.width) << r.row;
    EXPECT_EQ(enabled(*chooser, "show"), r.show) << r.row;
    EXPECT_EQ(enabled(*chooser, "hide"), r.hide) << r.row;
    EXPECT_EQ(enabled(*chooser, "up"), r.up) << r.row;
    EXPECT_EQ(enabled(*chooser, "down"), r.down) << r.row;
  }
  // The column is fixed before its row is selected, because selecting is what brings the values up
  // to date. Row 2 has neighbours on both sides, so its position is not what turns the buttons
  // off.
  list->columnAt(2)->setMovable(false);
  matrix->selectRow(2);
  EXPECT_FALSE(enabled(*chooser, "up")) << "a fixed column does not move";
  EXPECT_FALSE(enabled(*chooser, "down"));
}

TEST_F(ChooserTest, LiveEditsChangeTheListAndCancelPutsItBack) {
  // Just the address of the provider matters. Copying a list by its constructor drops the
  // provider, so a Cancel that restores from a copy has to leave the list's own one in place.
  struct Provider final : IColumnWidthProvider {
    int32_t getBestColumnWidth(int32_t) override { return 1; }
  } provider;
  list->setWidthProvider(&provider);
  const CmRef<UColumnChooser> chooser(new UColumnChooser(list, true));
  CmRef<UView> view(chooser->createCustomView("columns", URectCoords{0, 0, 200, 300}));
  EXPECT_EQ(chooser->getEditedList(), list);
  ColumnChangeRecorder recorder(*list);
  editColumns(*chooser);
  EXPECT_EQ(columnStates(*list), kEdited);
  EXPECT_EQ(chooser->getListView()->getFirstSelectedRow(), 0) << "the moved row stays selected";
  EXPECT_EQ(chooser->getValues().getIntByName("hide"), 0) << "buttons are pushes";
  // B now stands at index 0 with a minimum of 20, so 5 is refused and the 55 from editColumns
  // stays.
  push(*chooser, "width", 5);
  EXPECT_EQ(list->columnAt(0)->getWidth(), 55) << "below the minimum";

  // A fixed column is not toggled, by its box or by a button.
  UMatrixDef* cells = chooser->getListView()->getMatrixDef();
  cells->clickCell(URectCoords{0, 0, 20, 16}, 0, 2, false);
  chooser->getListView()->deselectAll();
  chooser->getListView()->selectRow(2);
  // The push goes to the value with no control in between, so this refusal cannot rest on a button
  // being greyed out.
  push(*chooser, "hide");
  EXPECT_EQ(columnStates(*list), kEdited);
  // The title toggles only on a double click.
  cells->clickCell(URectCoords{20, 0, 120, 16}, 1, 1, false);
  EXPECT_EQ(columnStates(*list), kEdited);

  // The edits have been recorded already, so the count is compared with its value just before
  // Cancel. Putting back order, widths and visibility together is announced once.
  const size_t before = recorder.seen.size();
  push(*chooser, "cancel");
  EXPECT_EQ(columnStates(*list), kOriginal);
  EXPECT_EQ(recorder.seen.size(), before + 1);
  EXPECT_EQ(list->getWidthProvider(), &provider);
}

TEST_F(ChooserTest, ACopyIsEditedAndOkWritesItBack) {
  const CmRef<UColumnChooser> chooser(new UColumnChooser(list, false));
  CmRef<UView> view(chooser->createCustomView("columns", URectCoords{0, 0, 200, 300}));
  ASSERT_NE(chooser->getEditedList(), list);
  editColumns(*chooser);
  EXPECT_EQ(columnStates(*chooser->getEditedList()), kEdited);
  EXPECT_EQ(columnStates(*list), kOriginal);
  // The recorder is attached after the edits, so what it sees comes from OK alone: one change for
  // the whole write-back.
  ColumnChangeRecorder recorder(*list);
  push(*chooser, "ok");
  EXPECT_EQ(columnStates(*list), kEdited);
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].code, UColumnList::kChanged);
}

TEST_F(ChooserTest, TheDialogComesFromTheTemplateAndEndsByOkOrByEscape) {
  ChooserTemplateFactory factory;
  // The order of the runs matters, as they share one list. Escape in live mode restores kOriginal,
  // which the second run needs as its start, while the second run leaves kEdited behind.
  const struct {
    bool live;
    uint32_t key;
    const char* after;
  } runs[] = {
      {true, ui::VK_ESCAPE, kOriginal},   // closed without OK: the live edits go
      {false, ui::VK_RETURN, kEdited},    // Return presses OK, which writes the copy back
  };
  for (const auto& r : runs) {
    const CmRef<UColumnChooser> chooser(new UColumnChooser(list, r.live));
    std::string seenDuringRun;
    // The hook is set anew for each run because it refers to the chooser and the string of that
    // pass.
    factory.onBuilt = [&] {
      editColumns(*chooser);
      seenDuringRun = columnStates(*list);
    };
    // The key is sent before run(), which returns when the dialog has ended, so a key sent after
    // it could not close the dialog.
    hl::key(r.key);
    // True means that the dialog was shown, not that it was confirmed: the run ended by Escape
    // returns it too.
    EXPECT_TRUE(chooser->run());
    EXPECT_EQ(seenDuringRun, r.live ? kEdited : kOriginal);
    EXPECT_EQ(columnStates(*list), r.after) << r.live;
    EXPECT_EQ(chooser->getListView(), nullptr) << "the list view went with the dialog";
    drain();
  }
  EXPECT_EQ(factory.asked, (std::vector<std::string>{"chooseColumnsDlg", "chooseColumnsDlg"}));
  EXPECT_EQ(factory.customViews, (std::vector<bool>{true, false, true, false}));
  EXPECT_NE(std::string(UColumnChooser::kTemplate).find("<view name=\"columns\" size=\"0,0,200,300\"/>"),
            std::string::npos);
}

TEST_F(ChooserTest, WithoutATemplateThereIsNoDialog) {
  const CmRef<UColumnChooser> chooser(new UColumnChooser(list, true));
  // No template factory has been put in place here, so run() reports false and leaves the list as
  // it was, even in live mode.
  EXPECT_FALSE(chooser->run());
  EXPECT_EQ(columnStates(*list), kOriginal);
}

// The chooser's template comes with the framework: a loaded skin without one takes it on the
// first run, and the dialog is built from it; a skin's own template of that name is kept.
TEST_F(ChooserTest, ASkinWithoutTheTemplateTakesTheFrameworksOnFirstRun) {
  UIWizard wizard;
  // The wizard lives on this test's stack, so the earlier active one is put back at the end.
  UIWizard* previous = UIWizard::getActive();
  UIWizard::setActive(&wizard);
  ITemplateFactory* factory = ITemplateFactory::get();
  ASSERT_NE(factory, nullptr) << "a wizard installs the skin's template factory";
  const struct {
    const char* skin;
    const char* title;  // of the template the dialog was built from
  } skins[] = {
      {"<skin><templates><template name=\"other\" size=\"0,0,10,10\"/></templates></skin>", "Choose Columns"},
      {"<skin><templates><template name=\"chooseColumnsDlg\" title=\"The skin's own\" size=\"0,0,300,340\">"
       "<view name=\"columns\" size=\"0,0,200,300\"/></template></templates></skin>",
       "The skin's own"},
  };
  for (const auto& s : skins) {
    SCOPED_TRACE(s.title);
    // The old description is dropped first, so the second skin does not start with the template
    // that the first one took on.
    wizard.setDescription(nullptr);
    wizard.parseDescription(s.skin);
    ASSERT_NE(wizard.currentDescription(), nullptr);
    const CmRef<UColumnChooser> chooser(new UColumnChooser(list, true));
    hl::key(ui::VK_ESCAPE);
    EXPECT_TRUE(chooser->run());
    // The lookup follows run(), which is when a missing template is added. The title then tells
    // whose template it is: the framework's for the first skin, the skin's own for the second.
    UIDescriptionNode* made = wizard.currentDescription()->findTemplate(UColumnChooser::kTemplateName);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<UIViewNode*>(made)->title, s.title);
    EXPECT_EQ(columnStates(*list), kOriginal);
    drain();
  }
  UIWizard::setActive(previous);
}

}  // namespace
}  // namespace column_test
