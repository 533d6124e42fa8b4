// Brushes: defaults, copies with their bitmap reference, equality without the bitmap, and the
// archive (versions 1 and 2) and attribute forms.
#include "framework/ui/graphics/UBrush.h"

#include <gtest/gtest.h>

#include "framework/core/FAttributes.h"
#include "framework/ui/graphics/UBitmap.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace graphics_test {
namespace {

// Follows a brush through construction, copying, comparison and its two stored forms. The
// reference tests hold a raw bitmap with one count of their own, read the count after each step,
// and let the brushes give theirs back before the final release. For reading, brushArchive builds
// the bytes by hand, so the reader is checked apart from the writer and can also be fed older or
// shortened data.
class UBrushTest : public GraphicsTest {};

TEST_F(UBrushTest, DefaultsAndConstructors) {
  UBrush brush;
  EXPECT_TRUE(brush.getColor().isEqual(UColor::named(UColor::kWhite)));
  EXPECT_EQ(brush.getMode(), 0);
  EXPECT_EQ(brush.getPattern(), 1);
  EXPECT_EQ(brush.getAlpha(), 1.0f);
  EXPECT_FALSE(brush.getAntialias());
  EXPECT_EQ(brush.getPatternBitmap(), nullptr);
  EXPECT_TRUE(UBrush(UColor::kRed).getColor().isEqual(UColor::named(UColor::kRed)));
  EXPECT_EQ(UBrush(UColor(0x123456u)).getColor().toRgb(), 0x123456u);

  // The test owns this first reference; the brush below adds the second and returns it at the end
  // of the inner scope.
  UBitmap* bitmap = new UBitmap(8, 8);
  {
    UBrush pattern(bitmap);
    EXPECT_EQ(pattern.getPatternBitmap(), bitmap);
    EXPECT_EQ(bitmap->getRefCount(), 2);
    // A brush made from a bitmap starts black, unlike the default brush, which is white.
    EXPECT_TRUE(pattern.getColor().isEqual(UColor::named(UColor::kBlack)));
  }
  EXPECT_EQ(bitmap->getRefCount(), 1) << "the brush gave its reference back";
  bitmap->release();
}

TEST_F(UBrushTest, CopiesTakeTheirOwnBitmapReferenceAndEverything) {
  UBitmap* bitmap = new UBitmap(4, 4);
  UBrush brush(UColor::kBlue);
  brush.setAlpha(0.5f);
  brush.setAntialias(true);
  brush.setMode(3);
  brush.setPattern(7);
  brush.setPatternBitmap(bitmap);
  CmRef<CmObject> clone(brush.clone());
  auto* copy = static_cast<UBrush*>(clone.get());
  EXPECT_EQ(copy->getAlpha(), 0.5f);
  EXPECT_TRUE(copy->getAntialias());
  EXPECT_EQ(copy->getMode(), 3);
  EXPECT_EQ(copy->getPattern(), 7);
  EXPECT_EQ(copy->getPatternBitmap(), bitmap);
  // One reference each for the test, the brush and the clone.
  EXPECT_EQ(bitmap->getRefCount(), 3);

  // Handing in the bitmap the brush already holds keeps it alive.
  brush.setPatternBitmap(bitmap);
  EXPECT_EQ(bitmap->getRefCount(), 3);
  UBrush assigned;
  assigned.assign(brush);
  EXPECT_EQ(bitmap->getRefCount(), 4);
  assigned.setPatternBitmap(nullptr);
  brush.setPatternBitmap(nullptr);
  // Dropping the clone destroys it together with its bitmap reference; copy points to that object
  // and must not be used from here on.
  clone = CmRef<CmObject>();
  EXPECT_EQ(bitmap->getRefCount(), 1);
  bitmap->release();
}

TEST_F(UBrushTest, EqualityLeavesThePatternBitmapOut) {
  UBitmap* bitmap = new UBitmap(2, 2);
  // Both brushes start alike and only a gets a bitmap, so the equality below holds in spite of
  // that difference.
  UBrush a(UColor::kGray50), b(UColor::kGray50);
  a.setPatternBitmap(bitmap);
  EXPECT_TRUE(a.isEqual(b));
  // The lambdas capture nothing, so they convert to plain function pointers.
  struct Change {
    const char* what;
    void (*apply)(UBrush&);
  };
  const Change changes[] = {
      {"colour", [](UBrush& x) { x.setColor(UColor(0x010101u)); }},
      {"mode", [](UBrush& x) { x.setMode(1); }},
      {"pattern", [](UBrush& x) { x.setPattern(2); }},
      {"alpha", [](UBrush& x) { x.setAlpha(0.25f); }},
      {"antialias", [](UBrush& x) { x.setAntialias(true); }},
  };
  for (const Change& change : changes) {
    // Every change is made to a fresh copy of b, so exactly one field differs and a failure names
    // the field that isEqual overlooks.
    UBrush other(b);
    change.apply(other);
    EXPECT_FALSE(a.isEqual(other)) << change.what;
  }
  a.setPatternBitmap(nullptr);
  bitmap->release();
}

// The object archive of a brush of named colour 12 (red), mode 2, pattern 3, alpha 0.5, with the
// class descriptor's version given.
Bytes brushArchive(uint16_t version, bool withAntialias) {
  ByteBuilder b;
  // The class name and version come before the fields; the version tells the reader whether an
  // antialias byte follows the alpha.
  b.i32(0xFFFFFFFFu).str("UBrush").i16(version);
  b.i16(0xFF00).i16(0).i16(0);  // red, blue, green
  // 0x3F000000 is the bit pattern of the float 0.5.
  b.i16(2).i16(3).i32(0x3F000000);
  if (withAntialias) b.raw({1});
  return b.out;
}

TEST_F(UBrushTest, ArchiveWritesColourModePatternAlphaAntialias) {
  UBrush brush(UColor::kRed);
  brush.setMode(2);
  brush.setPattern(3);
  brush.setAlpha(0.5f);
  brush.setAntialias(true);
  // Low byte first: red 0xFF00 is 00FF, mode 2 is 0200, pattern 3 is 0300, and 0.5 is 0000003F.
  // With the second argument true each number is written high byte first, and the single antialias
  // byte looks the same in both.
  EXPECT_EQ(hex(ownArchiveForm(brush)), "00FF00000000020003000000003F01");
  EXPECT_EQ(hex(ownArchiveForm(brush, true)), "FF0000000000000200033F00000001");

  int32_t error = 0;
  CmRef<CmObject> read = readByClass(brushArchive(2, true), error);
  ASSERT_TRUE(read);
  EXPECT_EQ(error, 0);
  auto* back = static_cast<UBrush*>(read.get());
  // isEqual also compares the antialias flag, so this covers all stored fields.
  EXPECT_TRUE(back->isEqual(brush));
  EXPECT_TRUE(back->getAntialias());

  CmRef<CmObject> round = roundTripByClass(brush, true);
  ASSERT_TRUE(round);
  EXPECT_TRUE(static_cast<UBrush*>(round.get())->isEqual(brush));
}

TEST_F(UBrushTest, VersionOneArchivesEndAfterAlpha) {
  int32_t error = 0;
  CmRef<CmObject> read = readByClass(brushArchive(1, false), error);
  ASSERT_TRUE(read);
  EXPECT_EQ(error, 0);
  auto* brush = static_cast<UBrush*>(read.get());
  // Version 1 has no byte for the flag, so the value from the default constructor remains and the
  // read still succeeds.
  EXPECT_FALSE(brush->getAntialias()) << "as it was before the read";
  EXPECT_EQ(brush->getAlpha(), 0.5f);
  EXPECT_EQ(brush->getPattern(), 3);

  // A version-2 archive cut before its antialias byte fails.
  Bytes cut = brushArchive(2, false);
  // Assigning to read lets go of the first object, so brush is no longer valid after this line.
  read = readByClass(cut, error);
  EXPECT_FALSE(read);
  EXPECT_NE(error, 0);
}

TEST_F(UBrushTest, AttributesNestTheColourAndKeepAbsentFields) {
  UBrush brush(UColor(0x102030u));
  brush.setMode(5);
  brush.setPattern(-2);
  brush.setAlpha(0.75f);
  brush.setAntialias(true);
  FAttributes attributes;
  ASSERT_TRUE(brush.storeAttributes(attributes));
  FAttributes* color = attributes.getAttributes("Color");
  ASSERT_NE(color, nullptr);
  // Colour parts are stored with 16 bits, the 8-bit value in the upper half: 0x10 becomes 0x1000.
  EXPECT_EQ(color->getInt64("Red"), 0x1000);
  EXPECT_EQ(attributes.getInt64("Mode"), 5);
  // The negative pattern comes back with its sign.
  EXPECT_EQ(attributes.getInt64("Pattern"), -2);
  // 0.75 is exact as a float and as a double, so the widening loses nothing.
  EXPECT_DOUBLE_EQ(attributes.getDouble("Alpha"), 0.75);
  EXPECT_EQ(attributes.getInt64("Antialias"), 1);

  UBrush back;
  ASSERT_TRUE(back.loadAttributes(attributes));
  EXPECT_TRUE(back.isEqual(brush));

  FAttributes onlyMode;
  onlyMode.setInt64("Mode", 9);
  // Starts with a colour other than the default, to show that loading keeps what the attributes do
  // not mention and does not reset it.
  UBrush partial(UColor::kGreen);
  EXPECT_TRUE(partial.loadAttributes(onlyMode));
  EXPECT_EQ(partial.getMode(), 9);
  EXPECT_TRUE(partial.getColor().isEqual(UColor::named(UColor::kGreen)));
  EXPECT_EQ(partial.getPattern(), 1);
}

}  // namespace
}  // namespace graphics_test
