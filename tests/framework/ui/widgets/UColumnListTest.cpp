// Column lists: building and numbering, lookups, widths, visibility, moves, sorting, the stored
// forms in golden bytes and the skin's style words.
#include "framework/ui/widgets/UColumnList.h"

#include <gtest/gtest.h>

#include "framework/core/CmBitSet.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FClassArchive.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "tests/framework/ui/graphics/LanguageStub.h"
#include "tests/framework/ui/widgets/ColumnTestSupport.h"

namespace column_test {
namespace {

TEST_F(ColumnsTest, AColumnTakesItsMinimumAndTitleFromHowItWasMade) {
  graphics_test::LanguageStub language(ITranslator::kEnglish, ITranslator::kEnglish);
  // The text is set before the column is made, because the title is looked up during construction.
  // The name keeps the untranslated key.
  language.texts["Name"] = "Nom";
  const UColumn translated(80, "Name", -1, true);
  // A minimum of -1 takes the width, here 80, while the second column's explicit 30 is used as
  // given.
  EXPECT_EQ(translated.getMinWidth(), 80);
  // The last argument asks for translation. When it is false the column carries the bit 0x10,
  // which makes 0x13 out of 0x3.
  EXPECT_EQ(translated.getFlags(), 0x3u);
  EXPECT_STREQ(translated.getTitle(), "Nom");
  EXPECT_STREQ(translated.getName().text(), "Name");
  const UColumn kept(80, "Name", 30, false);
  EXPECT_EQ(kept.getMinWidth(), 30);
  EXPECT_EQ(kept.getFlags(), 0x13u);
  EXPECT_STREQ(kept.getTitle(), "Name");
  UColumn renamed(kept);
  renamed.setTitle("Shown");
  EXPECT_STREQ(renamed.getTitle(), "Shown");
  EXPECT_STREQ(renamed.getName().text(), "Name") << "the key stays";

  // Objects made by class name come from the default construction: a column has width 0 and is
  // marked untranslated, and a list has the flags 0x3.
  CmRef<CmObject> made(ClassRegistry::createByName("UColumn"));
  ASSERT_TRUE(made);
  auto* byName = static_cast<UColumn*>(made.get());
  EXPECT_EQ(byName->getWidth(), 0);
  EXPECT_EQ(byName->getFlags(), 0x13u);
  CmRef<CmObject> list(ClassRegistry::createByName("UColumnList"));
  ASSERT_TRUE(list);
  EXPECT_EQ(static_cast<UColumnList*>(list.get())->getFlags(), 0x3);
}

TEST_F(ColumnsTest, AddColumnMeasuresUnsizedTitlesAndRefusesEmptyWidths) {
  UColumnList list(0x3);
  UColumn* measured = list.addColumn(-1, "Sample name");
  ASSERT_NE(measured, nullptr);
  // A width of -1 asks for measuring: the title's width in the column font plus 11, used for both
  // width and minimum. The check that the text is wider than 20 keeps a font that measures nothing
  // from passing unnoticed.
  const int32_t text = measureTextWidth(UScheme::getCurrent()->getFont(UScheme::kColumnFont), "Sample name");
  ASSERT_GT(text, 20);
  EXPECT_EQ(measured->getWidth(), text + 11);
  EXPECT_EQ(measured->getMinWidth(), text + 11);
  EXPECT_EQ(list.addColumn(0, "Zero"), nullptr);
  // With an empty or null title there is nothing to measure, so -1 is refused just as 0 is. The
  // count below shows that a refused column is not added.
  EXPECT_EQ(list.addColumn(-1, ""), nullptr);
  EXPECT_EQ(list.addColumn(-1, nullptr), nullptr);
  EXPECT_EQ(list.getColumnCount(), 1);
}

TEST_F(ColumnsTest, NewColumnFlagsComeFromTheListTestedAgainstTheArgumentBitByBit) {
  // List and column use different bits for the same property: sortable is 0x8 in the list and 0x4
  // in the column, hideable 0x10 and 0x8. In the last case 0x1D gives 0x1 movable, 0x4 sortable
  // and 0x8 hideable, its 0x4 leaves out the untranslated 0x10, and with the 0x2 that new columns
  // have the sum is 0x0F.
  const struct {
    uint16_t listFlags;
    uint32_t argument;
    uint32_t expected;
  } cases[] = {
      {0x0, 0x0, 0x12},   // fixed, untranslated
      {0x1, 0x0, 0x13},   // movable list
      {0x1, 0x1, 0x12},   // the argument's 0x1 keeps it fixed
      {0x4, 0x0, 0x02},   // translated list
      {0x4, 0x4, 0x12},
      {0x8, 0x0, 0x16},   // sortable list: sortable column
      {0x8, 0x8, 0x12},   // the argument's 0x8 stops it, although a column's 0x8 means hideable
      {0x10, 0x0, 0x1A},  // hideable
      {0x10, 0x10, 0x12},
      {0x1D, 0x0, 0x0F},
  };
  for (const auto& c : cases) {
    UColumnList list(c.listFlags);
    UColumn* column = list.addColumn(40, "T", -1, c.argument);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->getFlags(), c.expected) << std::hex << c.listFlags << " " << c.argument;
  }
}

TEST_F(ColumnsTest, NumbersAreTheCountOnAddingAndThePositionOnInserting) {
  UColumnList list(0x3);
  list.addColumn(10, "a");
  list.addColumn(20, "b");
  list.addColumn(30, "c");
  // An entry reads width#number, then + for shown or - for hidden.
  EXPECT_EQ(describeColumns(list), "10#0+ 20#1+ 30#2+");
  // Inserting renumbers what follows: b goes from 1 to 2 and c from 2 to 3, so a number kept from
  // before the insertion may now mean another column.
  list.insertColumnAt(1, 15, "x");
  EXPECT_EQ(describeColumns(list), "10#0+ 15#1+ 20#2+ 30#3+");
  list.insertColumnFirst(5, "y");
  EXPECT_EQ(describeColumns(list), "5#0+ 10#1+ 15#2+ 20#3+ 30#4+");
  // Five columns are there, so position 9 is refused.
  EXPECT_EQ(list.insertColumnAt(9, 5, "z"), nullptr);
  EXPECT_EQ(list.insertColumnFirst(0, "z"), nullptr);
  EXPECT_EQ(list.insertColumnFirst(-1, "z"), nullptr) << "no measuring when inserting";

  // Removing a column leaves the other numbers alone; so the next one added repeats a number.
  EXPECT_TRUE(list.removeColumn(list.findColumn(2)));
  EXPECT_EQ(describeColumns(list), "5#0+ 10#1+ 20#3+ 30#4+");
  // Four columns remain, so the new one gets number 4, which the column 30 wide already has. After
  // a removal a number need not identify a single column.
  list.addColumn(7, "w");
  EXPECT_EQ(list.columnAt(4)->getNumber(), 4);

  // By visible index, the columns above it close the gap.
  UColumnList other(0x3);
  for (const char* t : {"a", "b", "c", "d"}) other.addColumn(10, t);
  // With b hidden the visible columns are a, c and d, so visible index 1 means c. Its removal
  // takes d from number 3 to 2, and two visible columns are left, which makes index 2 invalid.
  other.findColumn(1)->setVisible(false);
  EXPECT_TRUE(other.removeColumnAt(1));  // the visible "c"
  EXPECT_EQ(describeColumns(other), "10#0+ 10#1- 10#2+");
  EXPECT_FALSE(other.removeColumnAt(2));
  EXPECT_FALSE(other.removeColumn(nullptr));
}

TEST_F(ColumnsTest, LookupsCountOnlyVisibleColumns) {
  UColumnList list(0x3);
  // The visible columns cover 0 to 99, 100 to 129 and 130 to 149. The hidden b keeps its number
  // and its place in the list but adds no width.
  list.addColumn(100, "a");
  list.addColumn(50, "b")->setVisible(false);
  list.addColumn(30, "c");
  list.addColumn(20, "Last");
  EXPECT_EQ(list.getVisibleCount(), 3);
  EXPECT_EQ(list.getVisibleWidth(), 150);
  EXPECT_EQ(UColumnList().getVisibleCount(), 0);

  // A column includes its left edge and excludes its right one: 129 is still c, 130 is already the
  // last column, and 150 is outside. For c the index is 1 but the number 2, because the hidden b
  // is counted in just one of them.
  const struct {
    int32_t x;
    int32_t index;
    int32_t number;
  } hits[] = {{-1, -1, -1}, {0, 0, 0}, {99, 0, 0}, {100, 1, 2}, {129, 1, 2}, {130, 2, 3}, {149, 2, 3}, {150, -1, -1}};
  for (const auto& h : hits) {
    EXPECT_EQ(list.visibleIndexAt(h.x), h.index) << h.x;
    EXPECT_EQ(list.columnNumberAt(h.x), h.number) << h.x;
  }
  int32_t left = -1, right = -1;
  // The index here is the position in the list, with hidden columns counted: 2 is c at 100 to 130,
  // whereas visible index 2 would be the last column. The right value is one past the column.
  ASSERT_TRUE(list.getColumnRange(2, left, right));
  EXPECT_EQ(left, 100);
  EXPECT_EQ(right, 130);
  ASSERT_TRUE(list.getColumnRangeByNumber(3, left, right));
  EXPECT_EQ(left, 130);
  EXPECT_EQ(right, 150);
  EXPECT_FALSE(list.getColumnRange(4, left, right));
  EXPECT_FALSE(list.getColumnRangeByNumber(9, left, right));

  EXPECT_EQ(list.visibleIndexOfNumber(1), -1) << "hidden";
  EXPECT_EQ(list.visibleIndexOfNumber(3), 2);
  EXPECT_EQ(list.visibleIndexOfNumber(7), -1);
  // The reverse lookup: visible index 1 gives number 2. Index 3 is one past the three visible
  // columns and gives -1.
  EXPECT_EQ(list.numberOfVisibleIndex(1), 2);
  EXPECT_EQ(list.numberOfVisibleIndex(3), -1);
  EXPECT_EQ(list.columnAtVisibleIndex(-1), nullptr);
  EXPECT_EQ(list.findColumnByName("Last"), list.columnAt(3));
  EXPECT_EQ(list.findColumnByName("none"), nullptr);
}

TEST_F(ColumnsTest, WidthsRespectTheMinimumAndEachChangeIsAnnounced) {
  UColumnList list(0x3);
  list.addColumn(100, "a", 50);
  ColumnChangeRecorder recorder(list);
  // 49 is one below the minimum and index 5 does not exist. Both are refused, not clamped, and
  // neither is announced.
  EXPECT_FALSE(list.setColumnWidth(0, 49));
  EXPECT_FALSE(list.setColumnWidth(5, 80));
  EXPECT_TRUE(recorder.seen.empty());
  EXPECT_TRUE(list.setColumnWidth(0, 60));
  EXPECT_EQ(list.columnAt(0)->getWidth(), 60);
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].code, UColumnList::kChanged);
  // Raising the minimum to 70 also lifts the width from 60, and the two changes make one
  // notification. Lowering it to 20 afterwards leaves the width at 70.
  EXPECT_TRUE(list.setMinWidth(0, 70));
  EXPECT_EQ(list.columnAt(0)->getWidth(), 70) << "raised to the new minimum";
  EXPECT_EQ(recorder.seen.size(), 2u);
  EXPECT_TRUE(list.setMinWidth(0, 20));
  EXPECT_EQ(list.columnAt(0)->getWidth(), 70);
  EXPECT_FALSE(list.setMinWidth(3, 20));
}

TEST_F(ColumnsTest, HidingTheSortingColumnSortsByColumnZeroAndSaysSoWhileNotifying) {
  UColumnList list(0x1B);  // movable, sized, sortable, hideable
  for (const char* t : {"a", "b", "c"}) list.addColumn(40, t);
  // Set before the recorder is attached, so that the first entry recorded below is the one from
  // hiding.
  list.setSortColumn(2);
  ColumnChangeRecorder recorder(list);

  EXPECT_TRUE(list.setColumnVisible(2, false));
  ASSERT_EQ(recorder.seen.size(), 1u);
  // The flags are those seen during the notification: 0x100 tells of changed visibility and 0x40
  // of changed sorting. Hiding column 2, the sorting one, raises both; hiding column 1 later
  // raises 0x100 alone.
  EXPECT_EQ(recorder.seen[0].flags & 0x1C0, 0x140);
  EXPECT_EQ(recorder.seen[0].sortColumn, 0);
  EXPECT_EQ(list.getFlags(), 0x1B) << "the transient bits last only for the notification";
  EXPECT_EQ(list.getSortColumn(), 0);

  // Hiding a hidden column succeeds but is not announced; the recorder reaches two entries through
  // the next call.
  EXPECT_TRUE(list.setColumnVisible(2, false)) << "no change";
  EXPECT_TRUE(list.setColumnVisible(1, false));
  ASSERT_EQ(recorder.seen.size(), 2u);
  EXPECT_EQ(recorder.seen[1].flags & 0x1C0, 0x100) << "not the sorting column";
  EXPECT_FALSE(list.setColumnVisible(7, false));

  // A fixed column stays shown.
  UColumnList fixed(0x3);
  fixed.addColumn(40, "a");
  // The list lacks the 0x10 bit, so its column is not hideable. The call still returns true: the
  // result tells that the index was valid, not that the visibility changed.
  EXPECT_TRUE(fixed.setColumnVisible(0, false));
  EXPECT_TRUE(fixed.columnAt(0)->isVisible());
}

TEST_F(ColumnsTest, VisibleSetsRoundTripThroughApplyVisibility) {
  UColumnList list(0x13);
  for (const char* t : {"a", "b", "c"}) list.addColumn(40, t);
  // One column is pinned so that the sets below can ask for something the list will not do.
  list.columnAt(1)->setHideable(false);
  CmBitSet shown;
  // An empty list has no set to give and returns false.
  EXPECT_FALSE(UColumnList().getVisibleSet(shown));
  ASSERT_TRUE(list.getVisibleSet(shown));
  EXPECT_EQ(shown.getBitCount(), 3);
  EXPECT_EQ(shown.countSet(), 3);

  ColumnChangeRecorder recorder(list);
  CmBitSet none(3);
  // The bits stand for positions in the list. An empty set hides a and c and leaves the pinned b,
  // and both hidings are announced together.
  EXPECT_TRUE(list.applyVisibility(none));
  EXPECT_EQ(describeColumns(list), "40#0- 40#1+ 40#2-") << "the fixed column stays";
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].flags & 0x140, 0x140) << "column 0 was the sorting column";
  EXPECT_TRUE(list.applyVisibility(none));
  EXPECT_EQ(recorder.seen.size(), 1u) << "nothing changed: no notification";
  // The set is read back from the list, so bit 1 is on although it was off in the set applied
  // before.
  ASSERT_TRUE(list.getVisibleSet(shown));
  EXPECT_FALSE(shown.testBit(0));
  EXPECT_TRUE(shown.testBit(1));
  // Applying is absolute, not additive: the set now holds bits 1 and 2, so c comes back and a
  // stays hidden.
  shown.setBit(2);
  list.applyVisibility(shown);
  EXPECT_EQ(describeColumns(list), "40#0- 40#1+ 40#2+");
  EXPECT_EQ(list.getFlags() & 0x1C0, 0);
}

TEST_F(ColumnsTest, MovesNeverCrossAFixedColumn) {
  // Numbers travel with their columns: after 2->3 the entry 40#3 stands before 30#2. A move from 0
  // to 2 would shift the fixed column from 1 to 0, so it is refused, as are equal positions and
  // positions outside 0 to 3.
  const struct {
    int32_t from;
    int32_t to;
    bool moved;
    const char* after;
  } cases[] = {
      {0, 2, false, "10#0+ 20#1+ 30#2+ 40#3+"},  // the fixed column at 1 lies between
      {2, 3, true, "10#0+ 20#1+ 40#3+ 30#2+"},
      {3, 2, true, "10#0+ 20#1+ 40#3+ 30#2+"},
      {1, 3, false, "10#0+ 20#1+ 30#2+ 40#3+"},  // the fixed column itself
      {2, 2, false, "10#0+ 20#1+ 30#2+ 40#3+"},
      {2, 4, false, "10#0+ 20#1+ 30#2+ 40#3+"},
      {-1, 2, false, "10#0+ 20#1+ 30#2+ 40#3+"},
  };
  for (const auto& c : cases) {
    // A new list for each case, since a successful move changes the order the next case starts
    // from.
    UColumnList list(0x3);
    for (int32_t w : {10, 20, 30, 40}) list.addColumn(w, "t");
    list.columnAt(1)->setMovable(false);
    ColumnChangeRecorder recorder(list);
    EXPECT_EQ(list.moveColumn(c.from, c.to), c.moved) << c.from << "->" << c.to;
    EXPECT_EQ(describeColumns(list), c.after) << c.from << "->" << c.to;
    EXPECT_EQ(recorder.seen.size(), c.moved ? 1u : 0u);
  }
  UColumnList one(0x3);
  one.addColumn(10, "t");
  EXPECT_FALSE(one.moveColumn(0, 0));
}

TEST_F(ColumnsTest, SortingByTheSortingColumnTogglesTheDirection) {
  UColumnList list(0xB);
  for (const char* t : {"a", "b"}) list.addColumn(40, t);
  ColumnChangeRecorder recorder(list);
  // Column 0 is the sorting column from the start, so this first call already toggles.
  list.sortBy(0);
  list.sortBy(1);
  ASSERT_EQ(recorder.seen.size(), 2u);
  EXPECT_EQ(recorder.seen[0].flags & 0xE0, 0xE0) << "toggled to descending";
  EXPECT_EQ(recorder.seen[1].flags & 0xE0, 0x40) << "another column sorts ascending";
  EXPECT_EQ(recorder.seen[1].sortColumn, 1);
  // The sorting bits are gone once the calls return, so a listener that needs the direction has to
  // read the flags while it is being notified.
  EXPECT_EQ(list.getFlags(), 0xB);
}

TEST_F(ColumnsTest, CopiesCloneTheColumnsAndOnlyAssignmentTakesTheWidthProvider) {
  struct Provider final : IColumnWidthProvider {
    int32_t getBestColumnWidth(int32_t) override { return 1; }
  } provider;
  UColumnList list(0x1B);
  list.addColumn(40, "a");
  // The sorting column is stored as given, although the list has a single column, and the copy
  // below takes over the 3 unchanged.
  list.setSortColumn(3);
  list.setWidthProvider(&provider);
  // The copy constructor clones the columns, so the two lists can be edited separately, but it
  // leaves the width provider out. Code that copies a list and needs the provider has to set it
  // itself.
  const UColumnList copy(list);
  EXPECT_NE(copy.columnAt(0), list.columnAt(0));
  EXPECT_EQ(describeColumns(copy), "40#0+");
  EXPECT_EQ(copy.getFlags(), 0x1B);
  EXPECT_EQ(copy.getSortColumn(), 3);
  EXPECT_EQ(copy.getWidthProvider(), nullptr);
  UColumnList assigned;
  assigned.addColumn(10, "x");
  // Assignment replaces the column that was there, clones like the constructor and in addition
  // takes the provider's pointer. The provider must therefore outlive both lists.
  assigned = list;
  EXPECT_EQ(describeColumns(assigned), "40#0+");
  EXPECT_NE(assigned.columnAt(0), list.columnAt(0));
  EXPECT_EQ(assigned.getWidthProvider(), &provider);
}

// --- Stored forms ------------------------------------------------------------------------------

ByteBuilder& columnBytes(ByteBuilder& b, int32_t width, int32_t minWidth, const char* name, int32_t number) {
  // Writes the fields that both stored versions share. The caller appends the ending that differs:
  // 32-bit flags for version 1, a 16-bit boolean for version 0.
  return b.i32(static_cast<uint32_t>(width)).i32(static_cast<uint32_t>(minWidth)).str(name).i32(
      static_cast<uint32_t>(number));
}

TEST_F(ColumnsTest, ColumnArchivesInGoldenBytesAndTheOldBooleanForm) {
  UColumn column(120, "Name", 60, false);
  column.setNumber(2);
  ByteBuilder expected;
  columnBytes(expected, 120, 60, "Name", 2).i32(0x13);
  // The own form is the bare fields. Written by class, the same bytes follow a header of
  // 0xFFFFFFFF, the class name and a 16-bit version.
  EXPECT_EQ(columnOwnForm(column), expected.out);

  ByteBuilder byClass;
  byClass.i32(0xFFFFFFFF).str("UColumn").i16(1);
  columnBytes(byClass, 120, 60, "Name", 2).i32(0x13);
  EXPECT_EQ(columnWriteByClass(column), byClass.out);

  // Version 0 held a 16-bit boolean that sets or clears only the movable bit.
  for (const uint16_t movable : {0, 1}) {
    ByteBuilder old;
    old.i32(0xFFFFFFFF).str("UColumn").i16(0);
    columnBytes(old, 70, 20, "Old", 5).i16(movable);
    int32_t error = -1;
    CmRef<CmObject> read = columnReadByClass(old.out, error);
    ASSERT_TRUE(read) << error;
    auto* c = static_cast<UColumn*>(read.get());
    EXPECT_EQ(c->getWidth(), 70);
    EXPECT_EQ(c->getMinWidth(), 20);
    EXPECT_EQ(c->getNumber(), 5);
    // The other bits come from the default flags 0x13, so a stored 0 clears 0x1 and gives 0x12.
    EXPECT_EQ(c->getFlags(), movable ? 0x13u : 0x12u);
    EXPECT_STREQ(c->getTitle(), "Old");
  }
}

TEST_F(ColumnsTest, ReadColumnsTranslateTheirTitleUnlessMarkedUntranslated) {
  graphics_test::LanguageStub language(ITranslator::kEnglish, ITranslator::kEnglish);
  language.texts["Size"] = "Taille";
  // The archive holds the name but not the shown title, which is worked out on reading: flags 0x3
  // look "Size" up and give "Taille", while 0x13 contains 0x10 and keeps the name.
  for (const uint32_t flags : {0x3u, 0x13u}) {
    ByteBuilder b;
    b.i32(0xFFFFFFFF).str("UColumn").i16(1);
    columnBytes(b, 70, 20, "Size", 0).i32(flags);
    int32_t error = -1;
    CmRef<CmObject> read = columnReadByClass(b.out, error);
    ASSERT_TRUE(read) << error;
    EXPECT_STREQ(static_cast<UColumn*>(read.get())->getTitle(), flags == 0x3u ? "Taille" : "Size");
  }
  // Outside an object's read the archive's version is 0: the old boolean form, here cut short.
  ByteBuilder cut;
  // A single byte stands where the 16-bit boolean needs two, so the read fails on its last field.
  // The width of 9 survives because fields are not put in place before the whole read has
  // succeeded.
  columnBytes(cut, 70, 20, "Size", 0).raw({1});
  UColumn column(9, "Kept", -1, false);
  EXPECT_FALSE(columnLoadOwnForm(column, cut.out));
  EXPECT_EQ(column.getWidth(), 9) << "a failed read changes nothing";
}

TEST_F(ColumnsTest, ListArchivesInGoldenBytesAndWithoutAClassVersion) {
  UColumnList list(0x3);
  list.addColumn(100, "A");
  list.addColumn(50, "B", 20);
  list.setSortColumn(1);
  ByteBuilder expected;
  expected.i32(0xFFFFFFFF).str("UColumnList").i16(1).i16(1).i32(2);
  // The first column spells its class out with name and version. The second refers back to that
  // class by its item number with the top bit set, so adding an item before it would change the
  // number.
  expected.i32(0xFFFFFFFF).str("UColumn").i16(1);
  columnBytes(expected, 100, 100, "A", 0).i32(0x13);
  expected.i32(0x80000003);  // items: the list's class, the list, the column's class, the column
  columnBytes(expected, 50, 20, "B", 1).i32(0x13);
  // The list's flags and sorting column follow its elements, 16 bits each.
  expected.i16(0x3).i16(1);
  const ColumnBytes written = columnWriteByClass(list);
  EXPECT_EQ(written, expected.out);

  int32_t error = -1;
  CmRef<CmObject> read = columnReadByClass(written, error);
  ASSERT_TRUE(read) << error;
  auto* back = static_cast<UColumnList*>(read.get());
  EXPECT_EQ(describeColumns(*back), "100#0+ 50#1+");
  // Reading adds the translated bit 0x4 to the stored 0x3, so flags do not come back unchanged
  // through this archive.
  EXPECT_EQ(back->getFlags(), 0x7) << "translated after every read";
  EXPECT_EQ(back->getSortColumn(), 1);

  // The class archive, which keeps a version per class, reads the current form back too.
  VectorStream classStream;
  {
    FClassArchive writer(&classStream, true);
    ASSERT_TRUE(writer.writeObject(&list));
  }
  classStream.rewind();
  FClassArchive reader(&classStream, false);
  CmRef<CmObject> fromClassArchive(reader.readObject("UColumnList"));
  ASSERT_TRUE(fromClassArchive) << reader.getError();
  EXPECT_EQ(describeColumns(*static_cast<UColumnList*>(fromClassArchive.get())), "100#0+ 50#1+");
  EXPECT_EQ(static_cast<UColumnList*>(fromClassArchive.get())->getSortColumn(), 1);

  // Without a class version: one int32 whose low half is the flags, and no sorting column.
  ByteBuilder old;
  old.i32(0xFFFFFFFF).str("UColumnList").i16(0).i16(1).i32(1);
  old.i32(0xFFFFFFFF).str("UColumn").i16(0);
  columnBytes(old, 80, 80, "C", 0).i16(1);
  // The low half is 0x0019, and with the 0x4 added on reading it becomes 0x1D. The high half
  // 0x00AB is dropped, and the sorting column falls back to 0 as this form does not store it.
  old.i32(0x00AB0019);
  read = columnReadByClass(old.out, error);
  ASSERT_TRUE(read) << error;
  back = static_cast<UColumnList*>(read.get());
  EXPECT_EQ(describeColumns(*back), "80#0+");
  EXPECT_EQ(back->getFlags(), 0x1D);
  EXPECT_EQ(back->getSortColumn(), 0);
}

TEST_F(ColumnsTest, ListReadsRefuseForeignAndSharedElements) {
  UColumnList list(0x3);
  list.addColumn(10, "old");
  // A list whose second element is a back-reference to its first column.
  ByteBuilder shared;
  shared.i32(0xFFFFFFFF).str("UColumnList").i16(1).i16(1).i32(2);
  shared.i32(0xFFFFFFFF).str("UColumn").i16(1);
  columnBytes(shared, 10, 10, "A", 0).i32(0x13);
  shared.i32(2).i16(0x3).i16(0);
  // The error starts at 0, so a value other than 0 afterwards was set by the failed read.
  int32_t error = 0;
  EXPECT_FALSE(columnReadByClass(shared.out, error));
  EXPECT_NE(error, 0);
  // An element of another class.
  ByteBuilder foreign;
  foreign.i32(0xFFFFFFFF).str("UColumnList").i16(1).i16(1).i32(1);
  // The inner list is empty but complete, so the refusal is due to its class and not to bytes that
  // run out.
  foreign.i32(0xFFFFFFFF).str("UColumnList").i16(1).i16(1).i32(0).i16(0).i16(0);
  foreign.i16(0x3).i16(0);
  EXPECT_FALSE(columnReadByClass(foreign.out, error));
  // A count the stream cannot hold.
  ByteBuilder huge;
  huge.i16(1).i32(0x7FFFFFFF);
  // No element follows the count of 0x7FFFFFFF, so the read fails. Unlike a single column, which
  // keeps its fields when a read fails, the list has given up its old column by then.
  EXPECT_FALSE(columnLoadOwnForm(list, huge.out));
  EXPECT_EQ(list.getColumnCount(), 0) << "a read replaces the columns";
}

TEST_F(ColumnsTest, AttributesRoundTripAndMissingWidthsTakeTheirDefaults) {
  UColumnList list(0x1B);
  list.addColumn(120, "A", 30);
  list.addColumn(60, "B")->setVisible(false);
  list.setSortColumn(1);
  FAttributes stored;
  ASSERT_TRUE(list.storeAttributes(stored));
  EXPECT_EQ(stored.getInt64("Flags"), 0x1B);
  EXPECT_EQ(stored.getInt64("SortingCol"), 1);
  UColumnList back;
  // Put in to show that loading replaces the columns that are there and does not append to them.
  back.addColumn(5, "gone");
  ASSERT_TRUE(back.loadAttributes(stored));
  EXPECT_EQ(describeColumns(back), "120#0+ 60#1-");
  EXPECT_EQ(back.columnAt(0)->getMinWidth(), 30);
  EXPECT_EQ(back.columnAt(1)->getFlags(), list.columnAt(1)->getFlags());
  // Attributes bring the flags back exactly, without the 0x4 that reading from an archive adds.
  EXPECT_EQ(back.getFlags(), 0x1B);
  EXPECT_EQ(back.getSortColumn(), 1);
  list.columnAt(0)->setWidth(7);
  EXPECT_EQ(back.columnAt(0)->getWidth(), 120) << "the set holds copies";

  FAttributes bare;
  bare.setString("Name", "Bare");
  bare.setInt64("Number", 4);
  UColumn column(9, "x", -1, false);
  ASSERT_TRUE(column.loadAttributes(bare));
  // Missing widths become 100 and 50; the 9 that the column had before is not kept. The title
  // follows the loaded name.
  EXPECT_EQ(column.getWidth(), 100);
  EXPECT_EQ(column.getMinWidth(), 50);
  EXPECT_EQ(column.getNumber(), 4);
  EXPECT_STREQ(column.getTitle(), "Bare");
  FAttributes again;
  // Storing the column writes the defaults it took on, so the copy gets its width and flags from
  // the set.
  ASSERT_TRUE(column.storeAttributes(again));
  UColumn copy;
  ASSERT_TRUE(copy.loadAttributes(again));
  EXPECT_EQ(copy.getWidth(), 100);
  EXPECT_EQ(copy.getFlags(), column.getFlags());
  EXPECT_STREQ(copy.getName().text(), "Bare");
}

TEST_F(ColumnsTest, StyleWordsSetTheListFlags) {
  // The words are split at spaces, commas and bars, and their bits are added: size 0x2 and sort
  // 0x8 give 0xA, all five words give 0x1F. A word has to match in full, so "moving" adds nothing,
  // and null counts as empty.
  const struct {
    const char* style;
    uint16_t flags;
  } cases[] = {{"move", 0x1}, {"size sort", 0xA}, {"move,size|translate hideable sort", 0x1F}, {"moving", 0},
               {"", 0},       {nullptr, 0}};
  // The null case needs a text of its own in the message, as a null character pointer must not be
  // streamed.
  for (const auto& c : cases) EXPECT_EQ(columnListFlagsFromStyle(c.style), c.flags) << (c.style ? c.style : "null");
}

}  // namespace
}  // namespace column_test
