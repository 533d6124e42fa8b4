// Cursors: the shared cache by number and name, the module cursors built into the layer, system
// cursors, and the cursor file reader with files that are right, short or lying.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UCursor.h"
#include "platform/ui/Cursors.h"
#include "platform/system/Resources.h"
#include "platform/ui/WinConstants.h"
#include "platform/ui/Window.h"
#include "tests/common/framework/VectorStream.h"
#include "tests/framework/ui/graphics/CursorFiles.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace {

namespace ui = plat::ui;
using graphics_test::DirectoryEntry;
using graphics_test::directoryFile;
using graphics_test::monochromeImage;

class CursorTest : public graphics_test::GraphicsTest {};

CmRef<UCursor> read(const std::vector<uint8_t>& bytes) {
  VectorStream stream(bytes);
  return CmRef<UCursor>(UCursor::fromStream(stream));
}

ui::Hcursor sharedArrow() {
  CmRef<UCursor> arrow(UCursor::get(UCursor::kArrow));
  return arrow->getHandle();
}

TEST_F(CursorTest, NumbersAndNamesShareOneCachedCursor) {
  UCursor* first = UCursor::get(2);
  UCursor* second = UCursor::get(2);
  EXPECT_EQ(first, second);
  first->release();
  second->release();
  EXPECT_EQ(first->getRefCount(), 1) << "the cache keeps its own reference";
  CmRef<UCursor> again(UCursor::get(2));
  EXPECT_EQ(again.get(), first);

  // "beam" is cursor 2, the module's resource 1002; names are case-sensitive.
  CmRef<UCursor> beam(UCursor::getByName("beam"));
  EXPECT_EQ(beam.get(), first);
  EXPECT_EQ(beam->getResource().getKind(), UResourceRef::kCursor);
  EXPECT_EQ(beam->getResource().getId(), 1002);
  EXPECT_EQ(beam->getResource().getModule(), ui::defaultModuleHandle());
  EXPECT_EQ(UCursor::getByName("Beam"), nullptr);
  EXPECT_EQ(UCursor::getByName(""), nullptr);
  EXPECT_EQ(UCursor::getByName(nullptr), nullptr);
  // Every name leads back to its number.
  for (int32_t n = 0; n < UCursor::kNamedCount; ++n) {
    CmRef<UCursor> byName(UCursor::getByName(UCursor::nameOf(n)));
    CmRef<UCursor> byNumber(UCursor::get(n));
    EXPECT_EQ(byName.get(), byNumber.get()) << UCursor::nameOf(n);
  }
  // 0 is the system arrow, no resource of the module.
  CmRef<UCursor> arrow(UCursor::get(0));
  EXPECT_EQ(arrow->getHandle(), ui::loadCursor(0, ui::IDC_ARROW));
  EXPECT_FALSE(arrow->ownsHandle());
}

TEST_F(CursorTest, EveryModuleCursorIs32By32WithItsHotSpotOnItsImage) {
  for (int32_t n = 1; n <= 22; ++n) {
    SCOPED_TRACE(n);
    CmRef<UCursor> cursor(UCursor::get(n));
    ui::CursorImage image;
    ASSERT_TRUE(ui::getCursorImage(cursor->getHandle(), image));
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    // The hot spot lies on a drawn pixel or right next to one.
    bool drawn = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int x = image.hotX + dx, y = image.hotY + dy;
        if (x >= 0 && y >= 0 && x < 32 && y < 32 && !image.bit(image.andMask, x, y)) drawn = true;
      }
    EXPECT_TRUE(drawn) << "hot spot " << image.hotX << ", " << image.hotY;
    // Loaded once: a second load gives the same shared handle, which cannot be destroyed.
    EXPECT_EQ(UResourceRef(UResourceRef::kCursor, 1000 + n, 0).loadCursor(), cursor->getHandle());
    EXPECT_FALSE(ui::destroyCursor(cursor->getHandle()));
  }
  // The pointing hand points with its finger's tip; the pencil writes with its point.
  ui::CursorImage hand, pencil;
  ASSERT_TRUE(ui::getCursorImage(CmRef<UCursor>(UCursor::get(UCursor::kPointHand))->getHandle(), hand));
  ASSERT_TRUE(ui::getCursorImage(CmRef<UCursor>(UCursor::get(UCursor::kPencil))->getHandle(), pencil));
  EXPECT_LT(hand.hotY, 4);
  EXPECT_LT(pencil.hotX, 4);
  EXPECT_GT(pencil.hotY, 27);
  // A number past the module's cursors has no handle: the controller shows nothing for it.
  CmRef<UCursor> missing(UCursor::get(23));
  EXPECT_FALSE(missing->getHandle());
}

TEST_F(CursorTest, SystemCursorsByIndexAreNotCached) {
  const uint32_t expected[] = {ui::IDC_ARROW, ui::IDC_CROSS, ui::IDC_NO, ui::IDC_HELP, ui::IDC_IBEAM, ui::IDC_SIZEWE,
                               ui::IDC_SIZENS, ui::IDC_SIZENWSE, ui::IDC_SIZENESW, ui::IDC_SIZEALL, ui::IDC_WAIT,
                               ui::IDC_ARROW};
  for (int32_t i = 0; i < UCursor::kSystemCursorCount; ++i) {
    CmRef<UCursor> a(UCursor::create(i)), b(UCursor::create(i));
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->getHandle(), ui::loadCursor(0, expected[i])) << i;
  }
  EXPECT_FALSE(CmRef<UCursor>(UCursor::create(12))->getHandle());
  EXPECT_FALSE(CmRef<UCursor>(UCursor::create(-1))->getHandle());
}

TEST_F(CursorTest, SetSharedReplacesTheCachedCursor) {
  CmRef<UCursor> old(UCursor::get(3));
  EXPECT_EQ(old->getRefCount(), 2);
  CmRef<UCursor> replacement(UCursor::create(1));
  UCursor::setShared(3, replacement.get());
  EXPECT_EQ(old->getRefCount(), 1) << "the cache let the old one go";
  CmRef<UCursor> now(UCursor::get(3));
  EXPECT_EQ(now.get(), replacement.get());
  // A number not yet cached is simply entered.
  UCursor::setShared(40, replacement.get());
  EXPECT_EQ(CmRef<UCursor>(UCursor::get(40)).get(), replacement.get());
}

TEST_F(CursorTest, AFileGivesItsFirst32By32ImageWithItsHotSpot) {
  // Ink in the top-left 4 x 2 pixels: the file's bottom-up rows come out top-down.
  auto ink = [](int32_t x, int32_t y) { return x < 4 && y < 2; };
  const std::vector<uint8_t> file = directoryFile(
      2, {DirectoryEntry{16, 16, 1, 1, monochromeImage(16, ink)}, DirectoryEntry{32, 32, 5, 7, monochromeImage(32, ink)},
          DirectoryEntry{32, 32, 9, 9, monochromeImage(32, ink)}});
  VectorStream stream(file);
  stream.byteOrder = 1;
  CmRef<UCursor> cursor(UCursor::fromStream(stream));
  EXPECT_EQ(stream.byteOrder, 1) << "the caller's byte order comes back";
  ASSERT_TRUE(cursor->ownsHandle());
  EXPECT_NE(cursor->getHandle(), sharedArrow());
  ui::CursorImage image;
  ASSERT_TRUE(ui::getCursorImage(cursor->getHandle(), image));
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.hotX, 5);
  EXPECT_EQ(image.hotY, 7);
  EXPECT_FALSE(image.bit(image.andMask, 0, 0));
  EXPECT_FALSE(image.bit(image.andMask, 3, 1));
  EXPECT_TRUE(image.bit(image.andMask, 4, 0));
  EXPECT_TRUE(image.bit(image.andMask, 0, 31));
  // A clone shows the same handle without owning it; the created handle goes with its owner.
  const ui::Hcursor made = cursor->getHandle();
  CmRef<UCursor> copy(static_cast<UCursor*>(cursor->clone()));
  EXPECT_EQ(copy->getHandle(), made);
  EXPECT_FALSE(copy->ownsHandle());
  cursor = CmRef<UCursor>();
  EXPECT_FALSE(ui::getCursorImage(made, image));
}

TEST_F(CursorTest, FilesThatAreWrongShortOrLyingGiveTheSharedArrow) {
  auto ink = [](int32_t x, int32_t y) { return x == y; };
  const std::vector<uint8_t> image32 = monochromeImage(32, ink);
  const std::vector<uint8_t> good = directoryFile(2, {DirectoryEntry{32, 32, 3, 3, image32}});
  std::vector<uint8_t> reserved = good, icon = good;
  reserved[0] = 1;
  icon[2] = 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"only 16 x 16", directoryFile(2, {DirectoryEntry{16, 16, 1, 1, monochromeImage(16, ink)}})},
      {"32 wide, 16 high", directoryFile(2, {DirectoryEntry{32, 16, 1, 1, image32}})},
      {"reserved not 0", reserved},
      {"an icon file", icon},
      {"more entries than bytes", directoryFile(2, {DirectoryEntry{32, 32, 3, 3, image32}}, 60000)},
      {"size past the end", directoryFile(2, {DirectoryEntry{32, 32, 3, 3, image32, 1}})},
      {"size below the masks", directoryFile(2, {DirectoryEntry{32, 32, 3, 3, image32, -static_cast<int64_t>(image32.size()) + 100}})},
      {"offset past the end", directoryFile(2, {DirectoryEntry{32, 32, 3, 3, image32, 0, 100000}})},
      {"offset wrapping", directoryFile(2, {DirectoryEntry{32, 32, 3, 3, image32, 0, 0xFFFFFF00}})},
  };
  // Every cut of a good file ends too early somewhere.
  for (size_t cut = 0; cut < good.size(); cut += 7)
    cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut))});
  const ui::Hcursor arrow = sharedArrow();
  ASSERT_TRUE(arrow);
  for (const Case& c : cases) {
    CmRef<UCursor> cursor(read(c.bytes));
    EXPECT_EQ(cursor->getHandle(), arrow) << c.what << " (" << c.bytes.size() << " bytes)";
    EXPECT_FALSE(cursor->ownsHandle()) << c.what;
  }
  EXPECT_TRUE(read(good)->ownsHandle());
}

}  // namespace
