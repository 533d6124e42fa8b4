// Bitmap resources on a true-colour display: loaded at the first use and only once, decoded from
// the module's PNG, drawn, cloned, and a missing one not searched for again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "platform/system/Resources.h"
#include "tests/framework/ui/graphics/DeviceCanvas.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"

namespace {

namespace ui = plat::ui;
using graphics_test::DeviceCanvas;

class BitmapResourceTest : public graphics_test::GraphicsTest {};

// Pixel (x, y) of the fixture is entry (x + y) mod 4 of these.
const uint32_t kPalette[4] = {0xFF0000, 0x00A000, 0x0000FF, 0xFFFFFF};

TEST_F(BitmapResourceTest, LoadsAtFirstUseAndDrawsItsPixels) {
  CmRef<UBitmapResource> bitmap(new UBitmapResource(200, 0));
  EXPECT_FALSE(bitmap->peekHandle()) << "nothing is loaded before it is used";
  EXPECT_FALSE(bitmap->wasLoadAttempted());
  EXPECT_TRUE(bitmap->isKindOf("UBitmap"));
  EXPECT_EQ(bitmap->getKind(), UResourceRef::kBitmap);
  EXPECT_EQ(bitmap->getModule(), ui::defaultModuleHandle());

  DeviceCanvas canvas(10, 10);
  ASSERT_TRUE(bitmap->draw(*canvas.device, URectCoords{0, 0, 4, 2}, URectCoords{2, 3, 6, 5}, UBitmap::kModeNormal));
  EXPECT_TRUE(bitmap->peekHandle()) << "drawing loads it";
  EXPECT_EQ(bitmap->getWidth(), 4);
  EXPECT_EQ(bitmap->getHeight(), 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(canvas.rgb(2 + x, 3 + y), kPalette[(x + y) % 4]) << x << ", " << y;
  EXPECT_EQ(canvas.rgb(1, 3), 0xFFFFFFu);

  // A clone has pixels of its own and the same resource.
  const ui::Hbitmap loaded = bitmap->peekHandle();
  CmRef<UBitmapResource> copy(static_cast<UBitmapResource*>(bitmap->clone()));
  EXPECT_TRUE(copy->isClass("UBitmapResource"));
  EXPECT_EQ(copy->getId(), 200);
  EXPECT_TRUE(copy->peekHandle());
  EXPECT_NE(copy->peekHandle(), loaded);
  EXPECT_EQ(bitmap->getHandle(), loaded) << "a loaded resource keeps its handle";
}

// The table a test registers after the first search; its records live in the program's image,
// so they belong to the program's module.
ui::ResourceRecord lateTable[2] = {{0, 0, nullptr, 0}, {0, 0, nullptr, 0}};

TEST_F(BitmapResourceTest, AMissingResourceIsNotSearchedForAgain) {
  CmRef<UBitmapResource> early(new UBitmapResource(250, 0));
  EXPECT_FALSE(early->getHandle());
  EXPECT_TRUE(early->wasLoadAttempted());
  // Drawing it frames the destination as every bitmap without pixels does, and loads nothing.
  DeviceCanvas canvas(10, 10);
  early->draw(*canvas.device, URectCoords{0, 0, 4, 2}, URectCoords{0, 0, 5, 5}, UBitmap::kModeNormal);
  EXPECT_NE(canvas.rgb(0, 0), 0xFFFFFFu);

  // The resource turns up later: the bitmap that searched keeps its answer, a new one finds it.
  std::ifstream in(std::string(VARNIX_TEST_DATA) + "/images/palette8.png", std::ios::binary);
  const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(png.empty());
  lateTable[0] = ui::ResourceRecord{ui::RT_BITMAP, 250, png.data(), static_cast<uint32_t>(png.size())};
  {
    const ui::ResourceTableRegistration registration(lateTable);
    EXPECT_FALSE(early->getHandle());
    CmRef<UBitmapResource> late(new UBitmapResource(250, 0));
    EXPECT_TRUE(late->getHandle());
  }
  lateTable[0] = ui::ResourceRecord{0, 0, nullptr, 0};
}

}  // namespace
