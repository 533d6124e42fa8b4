// The stored device list, equal widths, and the "Devices" strip of the studio's panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmString.h"
#include "framework/core/ClassInfo.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FClassArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "host/PStudio.h"
#include "host/PStudioSetup.h"

namespace {

TEST(PStudioSetup, ArchiveStringsBecomeDeviceClassItemsAndAttributesRoundTrip) {
  FMemoryStream stream;
  {
    CmArray list(0, 4);
    list.setOwnership(kCmOwned);
    list.add(new CmString("A"));
    list.add(new CmArray(0, 1));  // not a string: skipped
    list.add(new CmString("B"));
    FClassArchive archive(&stream, true);
    ASSERT_TRUE(archive.writeObject(&list));
  }
  stream.rewind();
  PStudioSetup setup;
  {
    FClassArchive archive(&stream, false);
    ASSERT_TRUE(setup.loadFromArchive(archive));
  }
  ASSERT_EQ(setup.countItems(), 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_STREQ(setup.getItem(i)->category.text(), PStudioSetup::kDeviceClass);
  EXPECT_STREQ(setup.getItem(0)->name.text(), "A");
  EXPECT_STREQ(setup.getItem(1)->name.text(), "B");

  setup.addItem("MIDI", "Keys");
  FAttributes stored;
  ASSERT_TRUE(setup.storeAttributes(stored));
  PStudioSetup back;
  ASSERT_TRUE(back.loadAttributes(stored));
  ASSERT_EQ(back.countItems(), 3);
  EXPECT_STREQ(back.getItem(2)->category.text(), "MIDI");
  EXPECT_STREQ(back.getItem(2)->name.text(), "Keys");
  CmRef<CmObject> copy(setup.clone());
  EXPECT_EQ(static_cast<PStudioSetup*>(copy.get())->countItems(), 3);
  CmRef<CmObject> made(ClassRegistry::createByName("PStudioSetup"));
  EXPECT_TRUE(made && made->isKindOf("PStudioSetup"));
}

TEST(UFormLayouter, EveryViewTakesTheWidestWidthKeepingItsLeftEdge) {
  UView container(URectCoords{0, 0, 300, 100});
  std::vector<UView*> views;
  for (int32_t width : {30, 80, 50}) views.push_back(new UView(URectCoords{10, 0, 10 + width, 20}));
  EXPECT_EQ(UFormLayouter::equalWidth(views, &container, 0), 90);
  for (UView* view : views) {
    EXPECT_EQ(view->getFrame().left, 10);
    EXPECT_EQ(URect(view->getFrame()).width(), 80);
    EXPECT_EQ(view->getParent(), &container);
  }
  std::vector<UView*> alone{new UView(URectCoords{0, 0, 30, 20})};
  EXPECT_EQ(UFormLayouter::equalWidth(alone, nullptr, 120), 120);
  alone[0]->release();
}

struct PanelStripFixture : ::testing::Test {
  static void SetUpTestSuite() {
    UScheme::prepareProcessSchemes();
    UScheme::loadProcessDefaults();
  }
  static UView* makePanel(CmObject* argument) {
    shown.push_back(static_cast<CmString*>(argument)->text());
    return nullptr;
  }
  static inline std::vector<std::string> shown;
};

TEST_F(PanelStripFixture, OneButtonPerPanelItemOfTheWidestTitlesWidthEachOpeningItsPanel) {
  CmString a("Mixer"), b("MIDI Port Setup"), c("Go");  // outlive the studio's panel items
  PStudio studio;
  {
    CmRef<PPanelStrip> empty(new PPanelStrip(false));
    EXPECT_STREQ(empty->getName(), "Devices");
    EXPECT_TRUE(empty->getButtons()->getSubviews().empty());
  }
  for (CmString* name : {&a, &b, &c}) ASSERT_TRUE(studio.addPanelItem(name->text(), &makePanel, name));
  CmRef<PPanelStrip> strip(new PPanelStrip(false));
  const std::vector<UView*> buttons = strip->getButtons()->getSubviews();
  ASSERT_EQ(buttons.size(), 3u);
  const int32_t width = URect(buttons[0]->getFrame()).width();
  for (UView* button : buttons) EXPECT_EQ(URect(button->getFrame()).width(), width);
  EXPECT_GT(width, 0);
  EXPECT_STREQ(buttons[1]->getName(), "MIDI Port Setup");

  shown.clear();
  auto* press = static_cast<UControl*>(buttons[2]);
  press->getValue()->setValueEx(1, true);
  EXPECT_EQ(shown, (std::vector<std::string>{"Go"}));
}

}  // namespace
