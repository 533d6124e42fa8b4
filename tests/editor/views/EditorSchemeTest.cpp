// The editor's scheme against a skin of the test's own: skin or native scroll bars, the progress
// bar from the skin's image (goldens) and without one, the folder and disc-drive icons, and the
// scheme taking the default's place.
#include "editor/EditorScheme.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/controls/UBitmapScrollBar.h"
#include "framework/ui/windows/controls/UIconCache.h"
#include "framework/ui/windows/controls/UScrollBar.h"
#include "tests/editor/views/ViewLayerFixture.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using namespace view_layer_test;

// A skin with the variables, bitmaps and collections a test gives it.
class FakeSkin : public ISkinLookup {
 public:
  bool findColor(const char* name, UColor& out) override {
    (void)name, (void)out;
    return false;
  }
  UBitmapCollection* findBitmapCollection(const char* name) override {
    return std::string(name) == "scrollbar" ? scrollbar.get() : nullptr;
  }
  UBitmap* findBitmap(const char* name) override {
    const auto it = bitmaps.find(name);
    return it == bitmaps.end() ? nullptr : it->second.get();
  }
  bool findVariable(const char* name, int32_t& out) override {
    const auto it = variables.find(name);
    if (it == variables.end()) return false;
    out = it->second;
    return true;
  }
  // A collection of `count` small bitmaps.
  void setScrollbarParts(int32_t count) {
    scrollbar = CmRef<UBitmapCollection>(new UBitmapCollection);
    for (int32_t i = 0; i < count; ++i) {
      auto* part = new UBitmap(8, 8);
      part->fill(UColor(0x808080u));
      scrollbar->add(part);
    }
  }
  CmRef<UBitmapCollection> scrollbar;
  std::map<std::string, CmRef<UBitmap>> bitmaps;
  std::map<std::string, int32_t> variables;
};

// A solid bitmap of one colour.
CmRef<UBitmap> solidBitmap(int32_t width, int32_t height, uint32_t rgb) {
  CmRef<UBitmap> bitmap(new UBitmap(width, height));
  bitmap->fill(UColor(rgb));
  return bitmap;
}

// The progress image: 40 × 10, its upper (empty) half pale blue to pale green from left to right,
// its lower (full) half dark blue to dark red, in four columns each.
CmRef<UBitmap> progressImage() {
  CmRef<UBitmap> image(new UBitmap(40, 10));
  image->createHandle();
  UOffscreen device(*image);
  const uint32_t upper[4] = {0xC0D0FF, 0xC0E8F0, 0xC0F0E0, 0xC0FFC0};
  const uint32_t lower[4] = {0x000080, 0x400060, 0x600040, 0x800000};
  for (int32_t column = 0; column < 4; ++column) {
    device.setBrush(UBrush(UColor(upper[column])));
    device.fillRect(URectCoords{column * 10, 0, column * 10 + 10, 5});
    device.setBrush(UBrush(UColor(lower[column])));
    device.fillRect(URectCoords{column * 10, 5, column * 10 + 10, 10});
  }
  return image;
}

class EditorSchemeTest : public ViewLayerTest {
 protected:
  void SetUp() override {
    ViewLayerTest::SetUp();
    UScrollBar::registerControlKind();
    previousSkin = ISkinLookup::install(&skin);
  }
  void TearDown() override {
    ISkinLookup::install(previousSkin);
    ViewLayerTest::TearDown();
  }
  // The bar drawn at the fraction on a magenta 80 × 16 bitmap, as a surface.
  ui::Surface drawBar(EditorScheme& scheme, float fraction, const char* text = nullptr) {
    CmRef<UBitmap> target(new UBitmap(80, 16));
    target->createHandle();
    UOffscreen device(*target);
    device.setBrush(UBrush(UColor(0xFF00FFu)));
    device.fillRect(URectCoords{0, 0, 80, 16});
    scheme.drawValueBar(device, URectCoords{0, 0, 80, 16}, fraction, text);
    return ui_test::snapshot(device.getHDC(), 80, 16);
  }
  FakeSkin skin;
  ISkinLookup* previousSkin = nullptr;
};

TEST_F(EditorSchemeTest, ScrollBarsComeFromTheSkinOnlyWithEnoughPartsAndNoNativeSetting) {
  EditorScheme scheme(*UScheme::getDefault());
  struct Case {
    int32_t parts;
    int32_t native;  // -1: the skin has no such variable
    bool skinned;
  };
  const Case cases[] = {{12, -1, true}, {12, 0, true}, {12, 1, false}, {11, -1, false}, {0, -1, false}};
  for (const Case& c : cases) {
    skin.setScrollbarParts(c.parts);
    skin.variables.clear();
    if (c.native >= 0) skin.variables["Use Native Scrollbars"] = c.native;
    CmRef<UView> bar(scheme.createControl(UScheme::kScrollBar, URectCoords{0, 0, 16, 100}, 1, nullptr, nullptr));
    ASSERT_TRUE(bar) << c.parts << " " << c.native;
    EXPECT_EQ(bar->isKindOf("UBitmapScrollBar"), c.skinned) << c.parts << " " << c.native;
  }
}

TEST_F(EditorSchemeTest, TheProgressBarShowsTheImagesHalvesOrTheWindowBackground) {
  skin.bitmaps["progressBar"] = progressImage();
  ISkinLookup::notifyDescriptionChanged();
  EditorScheme scheme(*UScheme::getDefault());
  ASSERT_NE(scheme.getProgressImage(), nullptr);
  const ui::Surface half = drawBar(scheme, 0.5f);
  EXPECT_TRUE(ui_test::matchesGolden(half, "editor_scheme_progress_half", 0, 0.0));
  // The left half of the bar shows the image's lower left quarter, the right half its upper right.
  EXPECT_EQ(half.rgbAt(0, 8) & 0xFFFFFF, 0x000080u);
  EXPECT_EQ(half.rgbAt(39, 8) & 0xFFFFFF, 0x400060u);
  EXPECT_EQ(half.rgbAt(40, 8) & 0xFFFFFF, 0xC0F0E0u);
  EXPECT_EQ(half.rgbAt(79, 2) & 0xFFFFFF, 0xC0FFC0u);
  const ui::Surface negative = drawBar(scheme, -1.0f);
  EXPECT_TRUE(ui_test::matchesGolden(negative, "editor_scheme_progress_negative", 0, 0.0));
  const uint32_t background = scheme.getColor(UScheme::kWindowBack).toColorRef();
  const uint32_t want = ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{40, 8}, std::pair{79, 15}})
    EXPECT_EQ(negative.rgbAt(x, y) & 0xFFFFFF, want) << x << "," << y;

  // Without the image the base scheme draws the same bar as it would itself.
  skin.bitmaps.clear();
  ISkinLookup::notifyDescriptionChanged();
  EXPECT_EQ(scheme.getProgressImage(), nullptr);
  UScheme plain(*UScheme::getDefault());
  CmRef<UBitmap> target(new UBitmap(80, 16));
  target->createHandle();
  ui::Surface expected;
  {
    UOffscreen device(*target);
    device.setBrush(UBrush(UColor(0xFF00FFu)));
    device.fillRect(URectCoords{0, 0, 80, 16});
    plain.drawValueBar(device, URectCoords{0, 0, 80, 16}, 0.5f, nullptr);
    expected = ui_test::snapshot(device.getHDC(), 80, 16);
  }
  EXPECT_TRUE(ui_test::pixelsEqual(drawBar(scheme, 0.5f), expected));
}

TEST_F(EditorSchemeTest, TheSkinsFolderAndDriveIconsReachTheIconCache) {
  UIconCache icons;
  ASSERT_EQ(UIconCache::getInstance(), &icons);
  CmRef<UBitmap> frameworkDrive = solidBitmap(16, 16, 0x00FF00);
  icons.setIcon(EditorScheme::kFrameworkDriveIcon, frameworkDrive.get(), false, UIconCache::kSmall);
  EditorScheme scheme(*UScheme::getDefault());

  // A skin with a folder icon and no drive icon.
  skin.bitmaps["folderIcon"] = solidBitmap(16, 14, 0xFFCC00);
  ISkinLookup::notifyDescriptionChanged();
  ASSERT_NE(icons.getFolderIcon(false), nullptr);
  EXPECT_EQ(icons.getFolderIcon(false), icons.getFolderIcon(true));
  EXPECT_EQ(icons.getFolderIcon(false)->getHeight(), 14);
  EXPECT_EQ(scheme.getDiscDriveIcon(), frameworkDrive.get());

  // Then one with a drive icon.
  skin.bitmaps["discDriveIcon"] = solidBitmap(12, 12, 0x0000FF);
  ISkinLookup::notifyDescriptionChanged();
  ASSERT_NE(scheme.getDiscDriveIcon(), nullptr);
  EXPECT_NE(scheme.getDiscDriveIcon(), frameworkDrive.get());
  EXPECT_EQ(scheme.getDiscDriveIcon()->getWidth(), 12);
}

TEST_F(EditorSchemeTest, TakesTheDefaultSchemesPlaceOnce) {
  UScheme* before = UScheme::getDefault();
  before->setColor(UScheme::kWindowBack, UColor(0x123456u));
  ASSERT_TRUE(EditorScheme::install());
  EditorScheme* installed = EditorScheme::getInstalled();
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(UScheme::getDefault(), installed);
  // The editor's dialogs draw with it too, so the skin's colours reach their tabs and frames.
  EXPECT_EQ(UScheme::getDialog(), installed);
  EXPECT_STREQ(installed->getClassName(), "UScheme");
  EXPECT_EQ(installed->getColor(UScheme::kWindowBack).toColorRef(), UColor(0x123456u).toColorRef());
  EXPECT_TRUE(EditorScheme::install());
  EXPECT_EQ(UScheme::getDefault(), installed);
}

}  // namespace
