// String lists and list boxes: the whole-row height, sorted and translated insertion, the
// separator, the selection value through removals, editing by click kind, the list box on an
// integer value, the select-all items and the window component.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmBitSet.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UListBox.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/widgets/UStringListWindow.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/framework/ui/graphics/LanguageStub.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/widgets/MatrixTestSupport.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// The matrix fixture's window and controller, with 16-pixel list rows.
class StringListTest : public matrix_test::MatrixFixture {
 protected:
  // The row height is set twice on purpose: the scheme metric must be in place before a test
  // builds its first list, and the fixture's own rowHeight has to carry the same number. The
  // rectangles in the tests are worked out from it too, so row 1 spans 16 to 32.
  void SetUp() override {
    MatrixFixture::SetUp();
    UScheme::getCurrent()->setMetric(UScheme::kListRowHeight, 16);
    rowHeight = 16;
  }
  // Values tell their dependents later, as the idle pass delivers it.
  static void deliverChanges() { FDependencies::instance->flushDeferredChanges(); }
  // Reads what the list stores, which need not be what it shows: for a translating list the result
  // holds the keys, in display order.
  static std::vector<std::string> textsOf(const UStringList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.getCount(); ++i) out.emplace_back(list.getString(i));
    return out;
  }
  // What the cell source draws for a row, as the recording device saw it.
  static std::vector<std::string> drawnRow(UStringList& list, int32_t row) {
    // The cell source draws straight onto a recording device, so no window is needed. Row n gets
    // the rectangle from 16 * n to 16 * n + 16, and expected coordinates follow from that: row 3
    // lies between 48 and 64.
    graphics_test::RecordingDrawDevice device;
    list.getMatrixDef()->drawCell(device, URectCoords{0, 16 * row, 100, 16 * row + 16}, 0, row);
    return device.calls;
  }
};

// The lists' copies: an entry with an id keeps text and id, and a copy of a string list's or a
// list box's cell source reads the same entries and draws them alike.
TEST_F(StringListTest, CopiesOfEntriesAndCellSourcesKeepEveryField) {
  const CmStringWithId entry("Kick", 7);
  // clone() returns a new object under its base type. The CmRef takes over that reference, so the
  // cast pointer below borrows it and must not be released.
  CmRef<CmObject> entryCopy(entry.clone());
  auto* copiedEntry = dynamic_cast<CmStringWithId*>(entryCopy.get());
  ASSERT_NE(copiedEntry, nullptr);
  EXPECT_STREQ(copiedEntry->text(), "Kick");
  EXPECT_EQ(copiedEntry->getId(), 7);

  CmRef<UStringList> list(new UStringList(URectCoords{0, 0, 120, 100}, 0x2, UStringList::kTranslate));
  list->addString("Snare");
  list->addString("Hat");
  list->setBoldRow(1);
  CmRef<UIntValue> value(new UIntValue(5, 7));
  // The range 5 to 7 gives the box three rows while the string list above has two entries. The
  // loop over rows 0 to 2 therefore also asks the string list's source for a row past its end,
  // where original and copy have to agree as well.
  CmRef<UListBox> box(new UListBox(URectCoords{0, 0, 120, 100}, 0x2, nullptr, value.get()));
  for (UMatrixDef* def : {list->getMatrixDef(), box->getList()->getMatrixDef()}) {
    SCOPED_TRACE(def->getClassName());
    CmRef<CmObject> copied(def->clone());
    auto* copy = dynamic_cast<UMatrixDef*>(copied.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isClass(def->getClassName()));
    for (int32_t row = 0; row < 3; ++row) {
      const char* original = def->getRowText(row);
      const char* copiedText = copy->getRowText(row);
      // Both must be null or both non-null. The check is an ASSERT because the string comparison
      // below would otherwise build a std::string from a null pointer.
      ASSERT_EQ(original == nullptr, copiedText == nullptr) << row;
      if (original != nullptr) {
        EXPECT_EQ(std::string(copiedText), original) << row;
      }
    }
  }
  graphics_test::RecordingDrawDevice device;
  // Row 1 is the bold row, so equal drawing calls show more than equal texts. The rectangle has to
  // match the one drawnRow() computes for row 1, or the recorded coordinates would differ.
  CmRef<CmObject> copied(list->getMatrixDef()->clone());
  static_cast<UMatrixDef*>(copied.get())->drawCell(device, URectCoords{0, 16, 100, 32}, 0, 1);
  EXPECT_EQ(device.calls, drawnRow(*list, 1));
}

// A copy of a list is a list of its own: the same class, frame, rows, texts and selection over a
// client and cell source of its own and the shared column list; it outlives the original.
TEST_F(StringListTest, ListsCopyAsListsOfTheirOwn) {
  // A height of 96 is exactly six rows of 16, so the cut to whole rows takes nothing off any of
  // these views.
  const URectCoords frame{0, 0, 120, 96};
  // The four views are kept as raw pointers because the loop releases each original itself while
  // its copy lives on. Holding them in a CmRef as well would release them twice.
  auto* matrix = new UMatrixView(frame, kRowSelection | 0x2 | 0x8, new UMatrixDef, nullptr, 16, 2);
  matrix->setRowCount(5);
  matrix->selectRow(1);
  matrix->selectRow(3);
  matrix->setHelpText("rows");
  auto* list = new UStringList(frame, kRowSelection | 0x2, UStringList::kEditOnClick, "Name");
  for (const char* text : {"Kick", "Snare", "Hat"}) list->addString(text);
  list->setBoldRow(2);
  list->setSelectedIndex(1);
  auto* translated = new UStringListWithTranslation(frame, kRowSelection | 0x2);
  translated->addString("Zeta", false, "zeta-key");
  translated->addString("Alpha", false, "alpha-key");
  CmRef<UIntValue> value(new UIntValue(5, 9));
  value->setValue(7);
  auto* box = new UListBox(frame, 0x2, "Pick", value.get());

  // The list type is spelled out because the four pointers have different types, and a bare braced
  // list could not be deduced.
  for (UView* original : std::initializer_list<UView*>{matrix, list, translated, box}) {
    SCOPED_TRACE(original->getClassName());
    auto* copy = static_cast<UView*>(original->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isClass(original->getClassName()));
    EXPECT_EQ(copy->getFrame().width(), original->getFrame().width());
    EXPECT_EQ(copy->getFrame().height(), original->getFrame().height());
    EXPECT_STREQ(copy->getToolTip(), original->getToolTip());
    auto* originalList = dynamic_cast<UMatrixView*>(original);
    auto* copiedList = dynamic_cast<UMatrixView*>(copy);
    // For the list box the rows belong to its inner list, so both pointers are redirected there
    // and the checks below run on the views that hold rows. The value itself is shared: the copy
    // points at the same object as the original.
    if (original == box) {
      EXPECT_EQ(static_cast<UListBox*>(copy)->getValue(), value.get());
      originalList = box->getList();
      copiedList = static_cast<UListBox*>(copy)->getList();
    }
    ASSERT_NE(copiedList, nullptr);
    EXPECT_NE(copiedList->getMatrixClient(), originalList->getMatrixClient());
    EXPECT_NE(copiedList->getMatrixDef(), originalList->getMatrixDef());
    // The shared column list is checked only for the three views that are matrix views themselves;
    // the box's inner list is left out.
    if (original != box) {
      EXPECT_EQ(copiedList->getColumnList(), originalList->getColumnList());
    }
    EXPECT_EQ(copiedList->getRowCount(), originalList->getRowCount());
    EXPECT_EQ(copiedList->getRowHeight(), originalList->getRowHeight());
    for (int32_t row = 0; row < originalList->getRowCount(); ++row)
      EXPECT_EQ(copiedList->isRowSelected(row), originalList->isRowSelected(row)) << row;
    // Filled while the original still exists, because the comparison happens after its release. If
    // the copy read the original's entries, that later draw would touch freed memory or come out
    // different.
    std::vector<std::string> drawnBefore;
    auto* copiedStrings = dynamic_cast<UStringList*>(copy);
    if (copiedStrings) {
      EXPECT_EQ(textsOf(*copiedStrings), textsOf(*static_cast<UStringList*>(original)));
      EXPECT_EQ(copiedStrings->getBoldRow(), static_cast<UStringList*>(original)->getBoldRow());
      EXPECT_EQ(copiedStrings->getSelectedIndex(), static_cast<UStringList*>(original)->getSelectedIndex());
      drawnBefore = drawnRow(*static_cast<UStringList*>(original), 1);
    }
    // Passing false asks for the stored key, so this compares "zeta-key" and "alpha-key", which
    // the shown texts compared above would not reveal.
    if (original == translated) {
      for (int32_t row = 0; row < 2; ++row)
        EXPECT_STREQ(static_cast<UStringListWithTranslation*>(copy)->getText(row, false), translated->getText(row, false));
    }
    // From here on only the copy may be used. originalList goes away with the original, being
    // either the same object or the box's inner list.
    original->release();
    if (copiedStrings) {
      EXPECT_EQ(drawnRow(*copiedStrings, 1), drawnBefore) << "the copy draws its own entries";
    }
    copy->release();
  }
  // A cell source whose copy would be only its base class leaves its list without a copy.
  CmRef<UMatrixView> recorded(new UMatrixView(frame, kRowSelection, new matrix_test::RecordingDef));
  EXPECT_EQ(recorded->clone(), nullptr);
}

TEST_F(StringListTest, TheFrameIsCutToWholeRowsAndATitleMakesAHeaderColumn) {
  CmRef<UStringList> plain(new UStringList(URectCoords{0, 0, 120, 100}, 0x2));
  // 100 / 16 gives six whole rows, and 6 * 16 = 96; the remaining 4 pixels are cut off.
  EXPECT_EQ(plain->getFrame().height(), 96);
  EXPECT_EQ(plain->getRowHeight(), 16);
  EXPECT_EQ(plain->getSelectedIndex(), -1);
  CmRef<UStringList> titled(new UStringList(URectCoords{0, 0, 120, 100}, 0x2, 0, "Name"));
  ASSERT_NE(titled->getColumnList(), nullptr);
  ASSERT_EQ(titled->getColumnList()->getColumnCount(), 1);
  EXPECT_STREQ(titled->getColumnList()->columnAt(0)->getTitle(), "Name");
  // The caller passed only 0x2, so finding 0x8 among the scroll flags shows that the title itself
  // switched it on.
  EXPECT_NE(titled->getScrollFlags() & 0x8, 0);
}

TEST_F(StringListTest, SortedInsertionOrdersByTheShownTextAndKeepsTheKeys) {
  graphics_test::LanguageStub language(0, 0);
  // The stub gives the keys an order that differs from their translations: a, b, c by key, but c,
  // a, b by shown text. The separator has an entry too, so that looking it up by mistake would
  // show up as "broken".
  language.texts = {{"b", "Zulu"}, {"a", "Yankee"}, {"c", "Alpha"}, {UStringList::kSeparator, "broken"}};
  CmRef<UStringList> plain(new UStringList(URectCoords{0, 0, 120, 100}, 0x2));
  CmRef<UStringList> translated(new UStringList(URectCoords{0, 0, 120, 100}, 0x2, UStringList::kTranslate));
  for (const char* text : {"b", "a", "c"}) {
    plain->addStringSorted(text);
    translated->addStringSorted(text);
  }
  EXPECT_EQ(textsOf(*plain), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(textsOf(*translated), (std::vector<std::string>{"c", "a", "b"})) << "Alpha, Yankee, Zulu, stored as keys";
  EXPECT_EQ(translated->getRowCount(), 3);
  // The selection value's maximum is the last row index, so three entries give 2. It has to follow
  // every insertion.
  EXPECT_EQ(translated->getSelectionValue().getMax(), 2);
  // The cell source shows the translation; a separator is a line across the middle, never text.
  translated->addString(UStringList::kSeparator);
  const std::vector<std::string> first = drawnRow(*translated, 0);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find("'Alpha'"), std::string::npos) << first[0];
  const std::vector<std::string> line = drawnRow(*translated, 3);
  ASSERT_EQ(line.size(), 1u);
  // Row 3 covers 48 to 64, so its middle is 48 + 8 = 56. rfind with position 0 tests for a prefix
  // only; whatever the device records after the coordinates is left open.
  EXPECT_EQ(line[0].rfind("lineTo 0 56 100 56", 0), 0u) << line[0];

  CmRef<UStringListWithTranslation> keyed(new UStringListWithTranslation(URectCoords{0, 0, 120, 100}, 0x2));
  // With true the text is a key to look up: "b" is shown as "Zulu" and remembered as "b". With
  // false the text is shown as given and the third argument is the key, as for "Middle" and
  // "m-key". Insertion sorts by the shown text, so the rows end up in a different order from these
  // calls.
  keyed->addString("b", true, nullptr);
  keyed->addString("Middle", false, "m-key");
  keyed->addString(UStringList::kSeparator, true, nullptr);
  keyed->addString("c", true, nullptr);
  EXPECT_EQ(textsOf(*keyed), (std::vector<std::string>{"Alpha", "Middle", "Zulu", "~-~"}));
  EXPECT_STREQ(keyed->getText(0, false), "c");
  EXPECT_STREQ(keyed->getText(1, false), "m-key");
  EXPECT_STREQ(keyed->getText(2, true), "Zulu");
  EXPECT_STREQ(keyed->getText(2, false), "b");
  // Four entries occupy indices 0 to 3, so 4 is the first one past the end and gives null. The
  // plain list's getString() differs here: it answers an empty string.
  EXPECT_EQ(keyed->getText(4, true), nullptr);
  keyed->removeAll();
  // Texts and keys are counted separately, so both have to be empty after removeAll(); leftover
  // keys would pair up with the wrong entries later.
  EXPECT_EQ(keyed->getKeyCount(), 0);
  EXPECT_EQ(keyed->getRowCount(), 0);
}

TEST_F(StringListTest, TheSelectionValueFollowsRowsAndRemovals) {
  CmRef<UStringList> list(new UStringList(URectCoords{0, 0, 120, 100}, 0x2 | 0x40000 | 0x80000));
  for (const char* text : {"one", "two", "three", "four"}) list->addString(text);
  struct Step {
    int32_t select;     // -2: none
    int32_t removeAt;   // -1: none
    int32_t selected;   // the selection value after the step
    int32_t count;
  };
  // The steps run on one list and build on each other. Selecting 2 picks "three"; removing entry 0
  // leaves the number at 2, which is then the row of "four"; removing entry 2 takes that one away
  // and resets the value to -1; selecting 1 picks "three" again.
  const Step steps[] = {
      {2, -1, 2, 4},   // selecting a row sets the value
      {-2, 0, 2, 3},   // removing another entry keeps the value
      {-2, 2, -1, 2},  // removing the selected entry clears it
      {1, -1, 1, 2},
      {-2, 7, 1, 2},   // out of range: nothing
  };
  int row = 0;
  for (const Step& s : steps) {
    if (s.select >= 0) list->setSelectedIndex(s.select);
    if (s.removeAt >= 0) list->removeAt(s.removeAt);
    EXPECT_EQ(list->getSelectedIndex(), s.selected) << "step " << row;
    // The entry count, the matrix's row count and the value's maximum are three separate numbers
    // that must move together. After the first removal they are 3, 3 and 2.
    EXPECT_EQ(list->getCount(), s.count) << "step " << row;
    EXPECT_EQ(list->getRowCount(), s.count) << "step " << row;
    EXPECT_EQ(list->getSelectionValue().getMax(), s.count - 1) << "step " << row;
    ++row;
  }
  EXPECT_TRUE(list->isRowSelected(1));
  list->deselectAll();
  EXPECT_EQ(list->getSelectedIndex(), -1);
  EXPECT_STREQ(list->getString(9), "");
  list->setString(0, "first");
  EXPECT_STREQ(list->getString(0), "first");
  list->removeAll();
  EXPECT_EQ(list->getSelectedIndex(), -1);
  EXPECT_EQ(list->getRowCount(), 0);
}

TEST_F(StringListTest, EditingStartsOnTheClickKindsTheFlagsAllowAndWritesTheTextBack) {
  struct Case {
    uint32_t flags;
    bool byKeyboard;
    bool starts;
  };
  // The last row is the subtle one: with both flags set a single click no longer starts editing,
  // although kEditOnClick alone does. The keyboard starts it with kEditOnDoubleClick but not with
  // no flag at all.
  const Case cases[] = {
      {0, false, false},
      {0, true, false},
      {UStringList::kEditOnDoubleClick, false, false},  // a single click
      {UStringList::kEditOnDoubleClick, true, true},
      {UStringList::kEditOnClick, false, true},
      {UStringList::kEditOnClick | UStringList::kEditOnDoubleClick, false, false},
  };
  int row = 0;
  for (const Case& c : cases) {
    CmRef<UStringList> list(new UStringList(URectCoords{0, 0, 120, 100}, 0x2 | 0x40000, c.flags));
    list->addString("alpha");
    list->addString("beta");
    list->setSelectedIndex(1);
    // The cell source is called directly, with the rectangle of the row selected just before, so
    // only the flags and the byKeyboard argument decide the outcome.
    const bool started = list->getMatrixDef()->clickCell(URectCoords{0, 16, 100, 32}, 0, 1, c.byKeyboard);
    EXPECT_EQ(started, c.starts) << "case " << row;
    EXPECT_EQ(list->getEditControl() != nullptr, c.starts) << "case " << row;
    // Row -1 stands for no row and is refused whatever the flags say, even by keyboard.
    EXPECT_FALSE(list->getMatrixDef()->clickCell(URectCoords{}, 0, -1, true)) << "case " << row;
    ++row;
  }
  // The editor's value tells the cell source, which replaces the selected entry's text.
  CmRef<UStringList> list(new UStringList(URectCoords{0, 0, 120, 100}, 0x2 | 0x40000, UStringList::kEditOnClick));
  list->addString("alpha");
  list->addString("beta");
  list->setSelectedIndex(1);
  UStringValue typed("gamma");
  // Calling update() by hand plays the editor's notification. The new text goes to the selected
  // entry, which is why row 1 is selected first, and the selection stays where it was.
  list->getMatrixDef()->update(&typed, 1);
  EXPECT_STREQ(list->getString(1), "gamma");
  EXPECT_EQ(list->getSelectedIndex(), 1);
  // A notification from a value that is not a string must leave the entry alone.
  UIntValue other(0, 5);
  list->getMatrixDef()->update(&other, 1);
  EXPECT_STREQ(list->getString(1), "gamma");
}

TEST_F(StringListTest, AListBoxShowsTheValuesRangeAndWritesTheChosenRowBack) {
  CmRef<UIntValue> value(new UIntValue(5, 9));
  value->setValue(7);
  CmRef<UListBox> box(new UListBox(URectCoords{0, 0, 120, 100}, 0x2 | 0x40000 | 0x80000, nullptr, value.get()));
  UMatrixView* list = box->getList();
  ASSERT_NE(list, nullptr);
  // Rows map to numbers by their distance from the minimum: 5 to 9 makes five rows, 7 lands on row
  // 7 - 5 = 2, and row 0 is labelled "5".
  EXPECT_EQ(list->getRowCount(), 5);
  EXPECT_EQ(list->getFirstSelectedRow(), 2);
  EXPECT_STREQ(list->getMatrixDef()->getRowText(0), "5");
  list->deselectAll();
  // The way back adds the minimum again: row 4 writes 5 + 4 = 9. The value holds the number at
  // once, but its dependents hear of it only with the deferred changes, so the box still counts as
  // selecting until they are delivered.
  list->selectRow(4);
  EXPECT_EQ(value->getValue(), 9);
  EXPECT_TRUE(box->isSelecting());
  deliverChanges();
  EXPECT_FALSE(box->isSelecting()) << "cleared once the value's change came back";
  // Now the change starts at the value: 6 selects row 1, and row 4 from the earlier choice has to
  // be cleared rather than kept beside it.
  value->setValue(6);
  deliverChanges();
  EXPECT_EQ(list->getFirstSelectedRow(), 1);
  EXPECT_FALSE(list->isRowSelected(4));

  // The null pointer ends the array; the three names before it become the three rows.
  const char* const names[] = {"Saw", "Square", "Sine", nullptr};
  CmRef<UStringListValue> texts(new UStringListValue(names));
  CmRef<UListBox> named(new UListBox(URectCoords{0, 0, 120, 100}, 0x2 | 0x40000, "Wave", texts.get()));
  EXPECT_EQ(named->getList()->getRowCount(), 3);
  EXPECT_STREQ(named->getList()->getMatrixDef()->getRowText(2), "Sine");
  // Row 3 is past the last name and gives an empty string, not null. Comparing with a std::string
  // compares the characters, so the result has to be a real pointer.
  EXPECT_EQ(named->getList()->getMatrixDef()->getRowText(3), std::string());
}

TEST_F(StringListTest, SelectAllAndSelectNoneAreEnabledByWhatIsSelected) {
  CmRef<UStringList> list(new UStringList(URectCoords{0, 0, 120, 100}, 0x2 | 0x40000));
  for (const char* text : {"a", "b", "c"}) list->addString(text);
  CmRef<USelectAllNoneView> overlay(new USelectAllNoneView(list.get()));
  struct Case {
    std::vector<int32_t> selected;
    bool allEnabled;
    bool noneEnabled;
  };
  // With three rows, "Select All" is off only when all three are selected and the other item only
  // when none is, so a partial selection such as row 1 enables both.
  const Case cases[] = {{{}, true, false}, {{1}, true, true}, {{0, 1, 2}, false, true}};
  for (const Case& c : cases) {
    list->deselectAll();
    for (int32_t row : c.selected) list->selectRow(row);
    // Each case gets a menu of its own, so the item count starts at zero and the indices 0 and 1
    // hold.
    CmRef<UContextMenu> menu(new UContextMenu("menu", nullptr));
    UPoint where(UPointCoords{5, 5});
    FMessage message("ContextMenu");
    message.setObject("ContextMenu", menu.get(), false);
    message.setObject("Where", &where, false);
    ASSERT_EQ(overlay->handleMessage(message), 2);
    IMenu* items = menu->getMenu();
    ASSERT_EQ(items->countItems(), 2);
    EXPECT_STREQ(items->getMenuItem(0)->getItemTitle(), "Select All");
    EXPECT_EQ((items->getMenuItem(0)->getItemState() & IMenuItem::kStateEnabled) != 0, c.allEnabled);
    EXPECT_EQ((items->getMenuItem(1)->getItemState() & IMenuItem::kStateEnabled) != 0, c.noneEnabled);
    // A second contributor's items come after a separator.
    ASSERT_EQ(overlay->handleMessage(message), 2);
    // The result is 2 on both calls, although the second one also puts a separator at index 2,
    // ahead of its own items.
    EXPECT_EQ(items->getMenuItem(2)->getItemKind(), IMenuItem::kSeparatorItem);
  }
  FMessage bare("ContextMenu");
  // Without the menu and the position the message cannot be served, and the view answers -1
  // instead of an item count.
  EXPECT_EQ(overlay->handleMessage(bare), -1);
  FMessage all("MenuSelect");
  all.setInt("Tag", USelectAllNoneView::kSelectAllTag);
  EXPECT_EQ(overlay->handleMessage(all), 1);
  EXPECT_TRUE(list->isRowSelected(0) && list->isRowSelected(1) && list->isRowSelected(2));

  CmBitSet outside(4);
  outside.setBit(1);
  // Given a bit set, the view works on that instead of the list's selection. The set is declared
  // before the view that points at it, so it is destroyed after it.
  CmRef<USelectAllNoneView> external(new USelectAllNoneView(list.get(), &outside));
  FMessage none("MenuSelect");
  none.setInt("Tag", USelectAllNoneView::kSelectNoneTag);
  EXPECT_EQ(external->handleMessage(none), 1);
  EXPECT_EQ(outside.countSet(), 0);
  EXPECT_TRUE(list->isRowSelected(0)) << "the list's own selection is not the external one";
}

TEST_F(StringListTest, TheWindowComponentAnswersOnlyOnceOpen) {
  IUnknown* made = UStringListWindow::create();
  ASSERT_NE(made, nullptr);
  IStringListWindow* component = nullptr;
  ASSERT_EQ(made->queryInterface(IID_IMatrixView, reinterpret_cast<void**>(&component)), S_OK);
  // By COM rules the query added a reference of its own, so giving up the first one leaves
  // component as the sole holder until the release at the end.
  made->release();
  EXPECT_EQ(component->show(1), E_UNEXPECTED);
  EXPECT_EQ(component->addString("early"), E_UNEXPECTED);
  EXPECT_EQ(component->clear(), E_UNEXPECTED);
  // getCount() has no error code to return, so before open() it reports 0 where the other calls
  // fail with E_UNEXPECTED.
  EXPECT_EQ(component->getCount(), 0);
  EXPECT_EQ(component->open("Lines"), S_OK);
  // Opening twice is not an error: 1 is S_FALSE, a success code saying that nothing was done.
  EXPECT_EQ(component->open("Again"), 1);
  EXPECT_EQ(component->addString("one"), S_OK);
  EXPECT_EQ(component->addString("two"), S_OK);
  EXPECT_EQ(component->getCount(), 2);
  auto* own = static_cast<UStringListWindow*>(component);
  ASSERT_NE(own->getWindow(), nullptr);
  EXPECT_EQ(own->getWindow()->getStyle(), UStringListWindow::kWindowStyle);
  const int32_t margin = UScheme::getCurrent()->getMetric(UScheme::kMargin);
  EXPECT_EQ(own->getList()->getFrame().left, margin);
  // The mask demands that 0x10, 0x2 and 0x1 are all set, and leaves any other scroll flags open.
  EXPECT_EQ(own->getList()->getScrollFlags() & 0x13, 0x13);
  EXPECT_EQ(component->show(1), S_OK);
  EXPECT_TRUE(own->getWindow()->isVisible());
  EXPECT_EQ(component->clear(), S_OK);
  EXPECT_EQ(component->getCount(), 0);
  EXPECT_EQ(component->show(0), S_OK);
  component->release();  // hidden: the window closes with it (ASan sees what stays)
}

}  // namespace

namespace {

using StringListInputTest = StringListTest;

TEST_F(StringListInputTest, TypedLettersSelectTheNextRowWithThatPrefix) {
  auto* list = new UStringList(URect(0, 0, 200, 100), 0x2 | 0x40000 | 0x80000 | 0x4000000);
  for (const char* text : {"Bass", "Bell", "Drum"}) list->addString(text);
  window->addSubview(list);
  drain();
  hl::click(rowPoint(0));  // selects "Bass" and gives the list the keys
  drain();
  ASSERT_EQ(list->getSelectedIndex(), 0);
  struct Step {
    const char* typed;
    uint32_t heldKey;  // 0: none
    uint32_t waitMs;   // fake time first, with an idle pass
    int32_t selected;
  };
  // One list goes through the steps in turn, so each expected row depends on the row and the
  // prefix left by the step before.
  const Step steps[] = {
      {"b", 0, 0, 1},     // the search starts after the current row
      {"e", 0, 0, 1},     // "be" is still "Bell"
      {"b", 0, 1001, 0},  // a second later the prefix is new: the next "b" after "Bell" wraps to "Bass"
      {"d", ui::VK_CONTROL, 0, 0},  // with Ctrl the letter is not type-ahead and ends the prefix
      {"d", 0, 0, 2},
  };
  int row = 0;
  for (const Step& s : steps) {
    if (s.waitMs) {
      // The fake clock is moved forward instead of waiting. 1001 is just over the second after
      // which a prefix ends, and the idle pass then runs at the new time.
      hl::setTickCount(static_cast<uint32_t>(hl::now()) + s.waitMs);
      controller->onIdle(false);
    }
    if (s.heldKey) hl::keyDown(s.heldKey);
    ASSERT_TRUE(hl::typeText(s.typed));
    // The key is let go again within the step; still held, it would keep the "d" of the next step
    // from selecting "Drum".
    if (s.heldKey) hl::keyUp(s.heldKey);
    drain();
    EXPECT_EQ(list->getSelectedIndex(), s.selected) << "step " << row;
    ++row;
  }
}

TEST_F(StringListInputTest, ADoubleClickEditsTheEntryWhereASingleClickOnlySelects) {
  auto* list = new UStringList(URect(0, 0, 200, 100), 0x2 | 0x40000 | 0x80000, UStringList::kEditOnDoubleClick);
  for (const char* text : {"alpha", "beta"}) list->addString(text);
  window->addSubview(list);
  drain();
  hl::click(rowPoint(1));
  drain();
  EXPECT_EQ(list->getSelectedIndex(), 1);
  EXPECT_EQ(list->getEditControl(), nullptr);
  // The pause keeps the first click from pairing with the next one. Only the two clicks that
  // follow, with no time between them, make a double click.
  hl::wait(1000);
  hl::click(rowPoint(1));
  hl::click(rowPoint(1));
  drain();
  ASSERT_NE(list->getEditControl(), nullptr);
  CmStr shown;
  static_cast<UTextEdit*>(list->getEditControl())->getText(shown);
  EXPECT_STREQ(shown.text(), "beta");
  // What is typed replaces the entry once Return commits it.
  hl::key(ui::VK_END, hl::KeySide::Extended);
  // The caret was moved to the end just before, so the letter is appended to the existing "beta"
  // and the result is "betas".
  ASSERT_TRUE(hl::typeText("s"));
  hl::key(ui::VK_RETURN);
  drain();
  EXPECT_STREQ(list->getString(1), "betas");
  EXPECT_EQ(list->getSelectedIndex(), 1);
}

TEST_F(StringListInputTest, AFullDrawWalksTheEntriesInStepWithTheRowsItSkips) {
  auto* list = new UStringList(URect(0, 0, 200, 96), 0x2);
  for (int i = 0; i < 50; ++i) list->addString(("row " + std::to_string(i)).c_str());
  window->addSubview(list);
  drain();
  CmRef<graphics_test::RecordingDrawDevice> device(new graphics_test::RecordingDrawDevice);
  // The device is attached only around this one draw, so the recording holds no calls from the
  // window's earlier painting, and it is detached before the calls are read.
  window->setDrawDevice(device.get());
  // The rectangle runs from 16 * 44 = 704 to 16 * 50 = 800, which is rows 44 to 49. Skipping the
  // 44 rows above must advance the entries equally, or the first row drawn would carry the text of
  // an earlier entry.
  list->getMatrixClient()->draw(URect(0, 16 * 44, 200, 16 * 50));
  window->setDrawDevice(nullptr);
  std::vector<std::string> drawn;
  // Only the drawString calls count, and of those only the text between the first pair of quotes;
  // fills and lines recorded in between are ignored.
  for (const std::string& call : device->calls) {
    const size_t open = call.find('\'');
    if (call.rfind("drawString", 0) == 0 && open != std::string::npos)
      drawn.push_back(call.substr(open + 1, call.find('\'', open + 1) - open - 1));
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"row 44", "row 45", "row 46", "row 47", "row 48", "row 49"}));
}

}  // namespace
