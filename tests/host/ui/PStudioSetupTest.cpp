// The stored device list, equal widths, and the "Devices" strip of the studio's panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/core/CmArray.h"
#include "framework/core/CmString.h"
#include "framework/core/ClassInfo.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/core/FClassArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "host/PStudio.h"
#include "host/PStudioSetup.h"
#include "tests/host/ui/HostUiDesk.h"

namespace {

// Checks the stored device list in three passes: strings read from an archive, a round trip
// through attributes, and a clone. Equal widths are then measured on bare views, and the panel
// strip is driven through a live studio, first by pressing a button and then by command messages
// and actions. The strip tests share one static list, to which the panel function appends a title
// whenever a panel is asked for. Each check therefore clears that list, acts, and compares it with
// the titles expected.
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
  // Writing leaves the position behind the data, and the second archive reads the same stream, so
  // it has to go back to the start first.
  stream.rewind();
  PStudioSetup setup;
  {
    FClassArchive archive(&stream, false);
    ASSERT_TRUE(setup.loadFromArchive(archive));
  }
  // Three objects were written. The nested array in the middle is dropped without leaving a gap,
  // so "B" moves from index 2 to index 1.
  ASSERT_EQ(setup.countItems(), 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_STREQ(setup.getItem(i)->category.text(), PStudioSetup::kDeviceClass);
  EXPECT_STREQ(setup.getItem(0)->name.text(), "A");
  EXPECT_STREQ(setup.getItem(1)->name.text(), "B");

  // A category other than kDeviceClass shows that the attributes carry each item's own category
  // instead of filling in the fixed one.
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
  // The result 90 is the common left edge 10 plus the widest width 80. The call also puts the
  // views into the container, which the parent check below relies on.
  EXPECT_EQ(UFormLayouter::equalWidth(views, &container, 0), 90);
  for (UView* view : views) {
    EXPECT_EQ(view->getFrame().left, 10);
    EXPECT_EQ(URect(view->getFrame()).width(), 80);
    EXPECT_EQ(view->getParent(), &container);
  }
  std::vector<UView*> alone{new UView(URectCoords{0, 0, 30, 20})};
  // The last argument is a lower bound for the result: the view ends at 30, so 120 wins. In the
  // call above the bound 0 lost to 90.
  EXPECT_EQ(UFormLayouter::equalWidth(alone, nullptr, 120), 120);
  // With no container given, nothing has adopted this view, so the test gives it up itself.
  alone[0]->release();
}

// Prepares the schemes once for the suite, before any strip or button is built, and offers the
// panel function that the tests register.
struct PanelStripFixture : ::testing::Test {
  static void SetUpTestSuite() {
    UScheme::prepareProcessSchemes();
    UScheme::loadProcessDefaults();
  }
  // Records the title and makes no view, so a test sees which panel was asked for without a window
  // opening. The cast is unchecked: every item registered with this function must pass a CmString
  // as its argument.
  static UView* makePanel(CmObject* argument) {
    shown.push_back(static_cast<CmString*>(argument)->text());
    return nullptr;
  }
  // Static because makePanel is called through a plain function pointer without a fixture object.
  // It outlives each test, so clear it before comparing.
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
  // Built after the items were added. The strip above was built before them and has no buttons.
  CmRef<PPanelStrip> strip(new PPanelStrip(false));
  const std::vector<UView*> buttons = strip->getButtons()->getSubviews();
  ASSERT_EQ(buttons.size(), 3u);
  // Any button may serve as the reference, since all must share the width that "MIDI Port Setup"
  // needs.
  const int32_t width = URect(buttons[0]->getFrame()).width();
  for (UView* button : buttons) EXPECT_EQ(URect(button->getFrame()).width(), width);
  EXPECT_GT(width, 0);
  EXPECT_STREQ(buttons[1]->getName(), "MIDI Port Setup");

  shown.clear();
  auto* press = static_cast<UControl*>(buttons[2]);
  // Setting the value to 1 acts as the press. The panel function runs within this call, as the
  // list is compared right after it.
  press->getValue()->setValueEx(1, true);
  EXPECT_EQ(shown, (std::vector<std::string>{"Go"}));
}

// The "Devices" commands: a panel item's name shows that panel, "Show Panels" the strip, "Setup"
// is left to whoever offers it, other categories and "CanInterpret" are not the studio's. They
// reach the studio through the command handlers from its start to its stop.
TEST_F(PanelStripFixture, DevicesCommandsShowPanelsAndTheStripWhileTheStudioRuns) {
  host_ui_test::Desk desk(URectCoords{100, 100, 300, 300});
  CmString mixer("Mixer"), setup("Setup");
  PStudio studio;
  // "Setup" is registered as a real panel item, so the answer 0 for it below comes from the
  // command's name and not from an unknown panel.
  for (CmString* name : {&mixer, &setup}) ASSERT_TRUE(studio.addPanelItem(name->text(), &makePanel, name));
  struct Case {
    const char* message;
    const char* category;
    const char* name;
    int32_t answer;
    std::vector<std::string> shown;
  };
  // The answer tells whether the studio claims the command, not whether a panel appeared: "No Such
  // Panel" answers 1 and shows nothing.
  const Case cases[] = {
      {"Interpret", "Devices", "Mixer", 1, {"Mixer"}},
      {"Interpret", "Devices", "Setup", 0, {}},
      {"Interpret", "Devices", "No Such Panel", 1, {}},
      {"Interpret", "File", "Mixer", 0, {}},
      {"CanInterpret", "Devices", "Mixer", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " " + c.category + "/" + c.name);
    shown.clear();
    GAction action(c.category, c.name);
    FMessage message(c.message);
    message.setObject("Action", &action, false);
    EXPECT_EQ(studio.handleMessage(message), c.answer);
    EXPECT_EQ(shown, c.shown);
  }
  // An "Interpret" message without an "Action" object is answered with 0.
  FMessage noAction("Interpret");
  EXPECT_EQ(studio.handleMessage(noAction), 0);

  shown.clear();
  GAction showMixer(PStudio::kDevicesCategory, "Mixer");
  GAction showStrip(PStudio::kDevicesCategory, PStudio::kShowPanelsCommand);
  EXPECT_EQ(showMixer.perform(), 0);  // not started: no handler takes it
  EXPECT_TRUE(shown.empty());
  studio.start();
  EXPECT_EQ(showMixer.perform(), 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"Mixer"}));
  // Showing a single panel does not make the strip; only the "Show Panels" command does.
  EXPECT_EQ(studio.getPanelStrip(), nullptr);
  EXPECT_EQ(showStrip.perform(), 1);
  CmObject* strip = studio.getPanelStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->isKindOf("PPanelStrip"));
  EXPECT_EQ(showStrip.perform(), 1);
  EXPECT_EQ(studio.getPanelStrip(), strip);  // brought to front, not made again
  studio.stop();
  // Stopping drops the strip as well as the command handling, so both are checked.
  EXPECT_EQ(studio.getPanelStrip(), nullptr);
  shown.clear();
  EXPECT_EQ(showMixer.perform(), 0);
  EXPECT_TRUE(shown.empty());
}

}  // namespace
