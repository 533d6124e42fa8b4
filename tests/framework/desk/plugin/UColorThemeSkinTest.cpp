// Colour themes as skins load: the theme named after each skin the program loads or reloads
// becomes current and is applied, and the skin's themed bitmaps follow the current theme.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/desk/plugin/UColorTheme.h"
#include "framework/desk/plugin/UColorThemeBitmap.h"
#include "framework/desk/plugin/UColorThemeManager.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UGraphicFileHandler.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"

namespace {

// Writes skin files into a temporary folder, loads them through the program's wizard and checks
// which colour theme is current afterwards. The text built here carries the skin's name and one
// themed bitmap, "lit", tied to the item "accent"; the fixture puts the image it refers to beside
// skin.xml, so a test writes the file first and then loads it. Wizard, theme manager and schemes
// are shared by the process, so the fixture clears them around each test.
std::string skinNamed(const char* skinName) {
  return std::string("<skin><header><info name=\"Skin-Name\" value=\"") + skinName +
         "\"/></header><resources><themebitmap name=\"lit\" path=\"lit.png\" group=\"accent\"/></resources>"
         "<templates><template name=\"main\" size=\"10,10\"/></templates></skin>";
}

class ColorThemeSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::ui::init(plat::ui::BackendKind::Headless));
    UScheme::prepareProcessSchemes();
    GDIGraphicHandler::startUp();
    // The manager outlives a test, so themes made earlier would otherwise still be found by name.
    manager().reset();
    folder = testing_support::makeTempFolder("themeskin");
    std::filesystem::copy_file(VARNIX_TEST_DATA "/images/rgba_partial.png", folder + "/lit.png");
  }
  void TearDown() override {
    // The skin goes first: its themed bitmap listens to the manager, so it has left before the
    // manager, the image handlers and the schemes are torn down.
    UIWizard::instance().setDescription(nullptr);
    manager().reset();
    releaseImageHandlers();
    UScheme::releaseProcessSchemes();
    plat::ui::shutdown();
  }
  static UColorThemeManager& manager() { return UColorThemeManager::instance(); }
  bool loadSkin() {
    FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
    return UIWizard::instance().load(path);
  }

  std::string folder;
};

TEST_F(ColorThemeSkinTest, EachSkinLoadMakesItsThemeCurrentAndAppliesIt) {
  UColorTheme* dusk = manager().getTheme("Dusk", true);
  // Pure red here and pure blue in the other theme make the button face show which theme was
  // applied last.
  dusk->getItem("scheme.buttonface", true)->setChannels(1.0f, 0.0f, 0.0f);
  UColorTheme* dawn = manager().getTheme("Dawn", true);
  dawn->getItem("scheme.buttonface", true)->setChannels(0.0f, 0.0f, 1.0f);
  // Taken once and read after both loads, so the themes have to recolour this scheme in place.
  UScheme& scheme = *UScheme::getDefault();

  testing_support::writeFile(folder + "/skin.xml", skinNamed("Dusk"));
  ASSERT_TRUE(loadSkin());
  EXPECT_STREQ(manager().getCurrentTheme()->getName(), "Dusk");
  EXPECT_EQ(scheme.getBrush(UScheme::kButtonFace).getColor().toRgb(), 0xFF0000u);

  // A reload is a load: the skin now names the other theme.
  testing_support::writeFile(folder + "/skin.xml", skinNamed("Dawn"));
  // No path is passed: the wizard reads again the file of the earlier load, which is why that load
  // has to come first.
  ASSERT_TRUE(UIWizard::instance().reload());
  EXPECT_STREQ(manager().getCurrentTheme()->getName(), "Dawn");
  EXPECT_EQ(scheme.getBrush(UScheme::kButtonFace).getColor().toRgb(), 0x0000FFu);

  // A skin without a name has the default theme.
  testing_support::writeFile(folder + "/skin.xml", skinNamed(""));
  ASSERT_TRUE(loadSkin());
  EXPECT_STREQ(manager().getCurrentTheme()->getName(), UColorTheme::kDefaultName);

  // A wizard of its own (the wizard component's) leaves the program's theme alone.
  testing_support::writeFile(folder + "/skin.xml", skinNamed("Dusk"));
  // The skin names "Dusk" while the default theme is current, so a change made by this wizard
  // would show.
  UIWizard other;
  FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
  ASSERT_TRUE(other.load(path));
  EXPECT_STREQ(manager().getCurrentTheme()->getName(), UColorTheme::kDefaultName);
}

TEST_F(ColorThemeSkinTest, ASkinsThemedBitmapFollowsTheCurrentTheme) {
  manager().getTheme("Dusk", true)->getItem("accent", true)->setChannels(0.0f, 1.0f, 0.0f);
  testing_support::writeFile(folder + "/skin.xml", skinNamed("Dusk"));
  ASSERT_TRUE(loadSkin());
  UBitmap* lit = UIWizard::instance().getDescription()->getBitmap("lit", true);
  ASSERT_NE(lit, nullptr);
  ASSERT_TRUE(lit->isKindOf("UColorThemeBitmap"));
  auto* themed = static_cast<UColorThemeBitmap*>(lit);
  EXPECT_STREQ(themed->getThemeItemId(), "accent");
  EXPECT_EQ(themed->getWidth(), 5);
  // It listens to the manager until its skin goes.
  const int32_t listening = manager().countListeners();
  // Counted relative to this number below, so other listeners do not disturb the test.
  EXPECT_GE(listening, 1);
  // No reference to the bitmap was taken, so lit and themed must not be used after this line.
  UIWizard::instance().setDescription(nullptr);
  EXPECT_EQ(manager().countListeners(), listening - 1) << "released with its skin";
}

}  // namespace
