// Palettes: use counts and allocation of the shared palette and its palette object, the fixed
// tables of bitmaps and direct colour, and what each answers out of range.
#include "framework/ui/graphics/UPalette.h"

#include <gtest/gtest.h>

#include "framework/ui/graphics/UColor.h"
#include "platform/ui/Gdi.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace graphics_test {
namespace {

// Covers three kinds of palette behind similar calls: UPalette counts uses and allocates entries,
// UDibPalette is a plain table, and URgbPalette treats a colour as its own index.
class UPaletteTest : public GraphicsTest {};

TEST_F(UPaletteTest, ANewPaletteHasNoColoursInUse) {
  UPalette palette;
  EXPECT_EQ(palette.getCount(), 256u);
  EXPECT_EQ(palette.getUsedCount(), 0u);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(palette.getEntry(i), UPalette::kNoColor) << i;
  // Unused entries hold kNoColor and not 0, so black is not found by accident in an empty palette.
  EXPECT_EQ(palette.findColor(0x000000), -1);
  // Out of range, an entry reads as 0 and a use count as 0.
  EXPECT_EQ(palette.getEntry(256), 0u);
  EXPECT_EQ(palette.getUseCount(256), 0);
  EXPECT_EQ(palette.getUseCount(-1), 0);
  EXPECT_FALSE(palette.isDirty()) << "the palette object was made at construction";
  EXPECT_TRUE(palette.getHandle());
  EXPECT_EQ(UPalette(1000).getCount(), 256u) << "cut to 256";
}

TEST_F(UPaletteTest, AllocationCountsUsesAndReleasingMarksThePaletteDirty) {
  UPalette palette;
  const int32_t index = palette.allocateColor(0x336699);
  EXPECT_EQ(index, UPalette::kFirstFree);
  EXPECT_EQ(palette.allocateColor(0x336699), index);
  EXPECT_EQ(palette.getUseCount(index), 2);
  EXPECT_EQ(palette.getUsedCount(), 1u);
  // A new colour takes the next free entry, while the repeated one above only raised its use
  // count.
  EXPECT_EQ(palette.allocateColor(0x000001), index + 1);
  // Clears the dirty mark so that the releases below can be seen to set it.
  palette.update();
  // The result is the number of uses left. Going from 2 to 1 changes no entry; only the last
  // release frees one and marks the palette dirty.
  EXPECT_EQ(palette.releaseColor(0x336699), 1);
  EXPECT_FALSE(palette.isDirty());
  EXPECT_EQ(palette.releaseColor(0x336699), 0);
  EXPECT_TRUE(palette.isDirty());
  EXPECT_EQ(palette.releaseColor(0x336699), 0) << "no use left to release";
  EXPECT_EQ(palette.releaseColor(0xABCDEF), 0) << "a colour not in the palette";
  // The freed entry is taken again, ahead of the entries after index + 1 that were not used yet.
  EXPECT_EQ(palette.allocateColor(0x777777), index) << "its entry is free again";

  UColor color(0u);
  EXPECT_TRUE(palette.getColor(index + 1, color));
  EXPECT_EQ(color.toRgb(), 0x000001u);
  color = UColor(0x123456u);
  // On failure the colour passed in keeps its value.
  EXPECT_FALSE(palette.getColor(256, color));
  EXPECT_EQ(color.toRgb(), 0x123456u);
}

TEST_F(UPaletteTest, AFullPaletteAnswersTheNearestColourInUse) {
  UPalette palette;
  // Fills the whole allocatable range with greys, entry i holding grey level i, so no entry is
  // free and allocation must fall back on the nearest colour.
  for (int32_t i = UPalette::kFirstFree; i <= UPalette::kLastFree; ++i)
    palette.setEntry(static_cast<uint32_t>(i) * 0x010101, i, 1);
  palette.setEntry(0x000000, 0, 1);  // a fixed colour at the start
  // 0x141414 + (1, -1, 0): distance 2 from entry 20; 0x151515 is 3 away.
  EXPECT_EQ(palette.allocateColor(0x151314), 20);
  EXPECT_EQ(palette.getUseCount(20), 1) << "no use is added";
  // 0x050505 is 15 from black (entry 0) and 15 from entry 10: the lower index wins the tie.
  EXPECT_EQ(palette.allocateColor(0x050505), 0);
  // White is nearest to the brightest grey, which sits in the last entry filled.
  EXPECT_EQ(palette.findNearestInUse(0xFFFFFF), UPalette::kLastFree);

  // With no entries at all the two calls differ: allocation answers 0, the search answers -1.
  UPalette empty(0);
  EXPECT_EQ(empty.allocateColor(0x123456), 0);
  EXPECT_EQ(empty.findNearestInUse(0x123456), -1);
}

TEST_F(UPaletteTest, SettingEntriesAndTheirUseCounts) {
  UPalette palette;
  palette.update();
  // The result is the new use count. The first call changes the entry, so the palette turns dirty;
  // repeating the same colour only counts one more use.
  EXPECT_EQ(palette.setColor(0x102030, 5), 1);
  EXPECT_TRUE(palette.isDirty());
  palette.update();
  EXPECT_EQ(palette.setColor(0x102030, 5), 2);
  EXPECT_FALSE(palette.isDirty()) << "the same colour again";
  EXPECT_EQ(palette.setColor(0x102030, 300), 0);
  EXPECT_EQ(palette.addUse(5), 3);
  EXPECT_EQ(palette.addUse(300), 0);
  // Replaces the count outright, from 3 to 7, where setColor and addUse add to it.
  palette.setEntry(0x405060, 5, 7);
  EXPECT_EQ(palette.getUseCount(5), 7);
  EXPECT_EQ(palette.getEntry(5), 0x405060u);
  // An index outside the palette is ignored.
  palette.setEntry(0x405060, -1, 7);
  EXPECT_EQ(palette.releaseUse(-1), 0);
}

TEST_F(UPaletteTest, UpdateWritesTheColoursIntoThePaletteObject) {
  UPalette palette;
  // One entry below, one at the start of and one above the range 10 to 245, whose entries get the
  // PC_NOCOLLAPSE flag. The flags are checked on both sides of each edge.
  palette.setEntry(0xFF8000, 0, 1);
  palette.setEntry(0x00FF80, 10, 1);
  palette.setEntry(0x8000FF, 246, 1);
  palette.update();
  plat::ui::PaletteEntry entries[256];
  ASSERT_EQ(plat::ui::getPaletteEntries(palette.getHandle(), 0, 256, entries), 256u);
  EXPECT_EQ(entries[0].peRed, 0xFF);
  EXPECT_EQ(entries[0].peGreen, 0x80);
  EXPECT_EQ(entries[0].peBlue, 0x00);
  EXPECT_EQ(entries[10].peGreen, 0xFF);
  EXPECT_EQ(entries[246].peBlue, 0xFF);
  EXPECT_EQ(entries[9].peFlags, 0);
  EXPECT_EQ(entries[10].peFlags, plat::ui::PC_NOCOLLAPSE);
  EXPECT_EQ(entries[245].peFlags, plat::ui::PC_NOCOLLAPSE);
  EXPECT_EQ(entries[246].peFlags, 0);

  // Colours and use counts are copied but the palette object is not, so the two never share a
  // handle.
  UPalette copy(palette);
  EXPECT_TRUE(copy.isDirty()) << "a copy has no palette object yet";
  EXPECT_EQ(copy.getEntry(10), 0x00FF80u);
  EXPECT_EQ(copy.getUseCount(246), 1);
  EXPECT_NE(copy.getHandle(), palette.getHandle());
}

TEST_F(UPaletteTest, FixedTablesAnswerOnlyInsideTheirCount) {
  UDibPalette table(4);
  EXPECT_EQ(table.getCount(), 4u);
  EXPECT_EQ(table.getUsedCount(), 4u);
  EXPECT_EQ(table.setEntryValue(2, 0xABCDEF), 2);
  // The index comes back even when it is outside the table, so the result does not tell whether
  // the value was stored. The search below shows that it was not.
  EXPECT_EQ(table.setEntryValue(4, 0x111111), 4);
  EXPECT_EQ(table.findColor(0xABCDEF), 2);
  EXPECT_EQ(table.findColor(0x111111), -1);
  EXPECT_EQ(table.getEntry(4), 0u);
  EXPECT_EQ(table.getEntry(2), 0xABCDEFu);
  UColor color(0x010203u);
  EXPECT_FALSE(table.getColor(-1, color));
  EXPECT_FALSE(table.getColor(4, color));
  EXPECT_EQ(color.toRgb(), 0x010203u);
  EXPECT_TRUE(table.getColor(2, color));
  EXPECT_EQ(color.toRgb(), 0xABCDEFu);
  // A fixed table neither allocates nor releases, even for a colour it contains, and has no
  // palette object.
  EXPECT_EQ(table.allocateColor(0xABCDEF), -1);
  EXPECT_EQ(table.releaseColor(0xABCDEF), -1);
  EXPECT_EQ(table.addUse(2), 0);
  EXPECT_FALSE(table.getHandle());
  // A negative count is treated as 0.
  EXPECT_EQ(UDibPalette(-3).getCount(), 0u);

  URgbPalette direct;
  EXPECT_EQ(direct.getEntry(5), 5u);
  // This is 2^24, one entry for each 24-bit colour. The index 0x1000000 tested below is the first
  // one past the end.
  EXPECT_EQ(direct.getCount(), 16777216u);
  EXPECT_EQ(direct.getUsedCount(), 16777216u);
  EXPECT_EQ(direct.findColor(0x123456), 0x123456);
  EXPECT_EQ(direct.allocateColor(0x123456), 0x123456);
  EXPECT_EQ(direct.releaseColor(0x123456), 1);
  EXPECT_EQ(direct.getUseCount(7), 1);
  EXPECT_TRUE(direct.getColor(0x00FF00, color));
  EXPECT_EQ(color.toRgb(), 0x00FF00u);
  EXPECT_FALSE(direct.getColor(0x1000000, color));
  EXPECT_FALSE(direct.getHandle());
}

}  // namespace
}  // namespace graphics_test
