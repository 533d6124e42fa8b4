// A device's presets in the user interface, over a fake device with host preset banks: the
// preset tree informer, the preset choice's menu or browser and its value, and the popup
// browser's filter, delayed recall, closing and placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeIterator.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/widgets/UColumnList.h"
#include "host/PDeviceNode.h"
#include "host/PPresetBank.h"
#include "host/PPresetBrowser.h"
#include "host/PPresetChoiceValue.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "tests/host/ui/HostUiDesk.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

void save(PPresetBank& bank, std::vector<std::string> names) {
  for (const std::string& name : names) {
    CmRef<FAttributes> preset(new FAttribPreset);
    preset->setInt64("Number", 1);
    ASSERT_TRUE(bank.savePreset(preset.get(), name.c_str()));
  }
}

std::vector<std::string> numbered(const char* stem, int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(std::string(stem) + " " + std::to_string(i));
  return names;
}

// A device node whose presets are the bank.
class PresetNode : public PDeviceNode {
 public:
  explicit PresetNode(PPresetBank* bank) : PDeviceNode("Synth", nullptr, nullptr), bank(bank) {}
  PPresetBank* getPresetBank(CmObject*) override { return bank; }

 private:
  PPresetBank* bank;
};

struct PresetFixture : ::testing::Test {
  void SetUp() override { PPresetChoiceInformer::resetFilter(); }
  void TearDown() override { PPresetChoiceInformer::resetFilter(); }
  // A fresh bank of its own ID per use, so that no test meets another's files.
  PHostPresets* bank(const char* name) {
    const std::string id = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + name;
    banks.emplace_back(new PHostPresets(name, 1, id.c_str(), nullptr));
    return banks.back().get();
  }
  static GTreeEntry* entryNamed(PPresetInformerBase& informer, const char* name) {
    GTree* tree = informer.getTree();
    tree->loadAll();
    const int32_t count = tree->countEntries(GTreeIterator::kAllEntries);
    for (int32_t i = 0; i < count; ++i) {
      GTreeEntry* entry = tree->getEntryAt(i, GTreeIterator::kAllEntries);
      const char* shown = informer.getObjectName(entry->getDataObject());
      if (shown && std::string(shown) == name) return entry;
    }
    return nullptr;
  }
  static std::vector<std::string> children(PPresetInformerBase& informer, CmObject* object) {
    CmLinkedList list;
    list.setOwnership(kCmOwned);
    int32_t hint = 0;
    informer.getChildObjects(object, list, hint);
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.count(); ++i) names.emplace_back(informer.getObjectName(list.at(i)));
    return names;
  }
  std::vector<CmRef<PHostPresets>> banks;
};

TEST_F(PresetFixture, InformerShowsBanksAndPresetsAndTheCurrentOne) {
  PHostPresets* root = bank("Root");
  PPresetBank* first = root->createSubBank("First");
  PPresetBank* second = root->createSubBank("Second");
  PPresetBank* empty = root->createSubBank("Empty");
  save(*first, numbered("F", 3));
  save(*second, numbered("S", 3));
  PresetNode node(root);
  PPresetChoiceInformer informer(root, &node);

  EXPECT_EQ(children(informer, root), (std::vector<std::string>{"First", "Second", "Empty"}));
  EXPECT_EQ(children(informer, second), (std::vector<std::string>{"S 1", "S 2", "S 3"}));
  EXPECT_TRUE(informer.hasChildObjects(empty, nullptr));
  EXPECT_TRUE(children(informer, empty).empty());
  EXPECT_EQ(informer.hasSubObjects(empty, true), 0);
  EXPECT_EQ(informer.hasSubObjects(first, false), 1);
  CmString text("Loose");
  EXPECT_STREQ(informer.getObjectName(&text), "Loose");
  EXPECT_FALSE(informer.hasChildObjects(&text, nullptr));
  UColumnList columns;
  EXPECT_TRUE(informer.setupColumns(nullptr, &columns, 0));
  EXPECT_FALSE(informer.setupColumns(nullptr, &columns, 1));
  ASSERT_EQ(columns.getColumnCount(), 1);
  EXPECT_STREQ(columns.columnAt(0)->getTitle(), "Patch Banks");

  // Global 4 is the second preset of the second sub-bank: own presets none, First 0-2, Second 3-5.
  node.getPresetValue()->setValue(4);
  GTreeEntry* s2 = entryNamed(informer, "S 2");
  ASSERT_NE(s2, nullptr);
  EXPECT_TRUE(informer.isCurrentBrowsedPreset(s2));
  EXPECT_FALSE(informer.isCurrentBrowsedPreset(entryNamed(informer, "F 2")));
  EXPECT_FALSE(informer.isCurrentBrowsedPreset(entryNamed(informer, "Second")));
}

TEST_F(PresetFixture, MenuForSmallFlatBanksBrowserForLargeOrNested) {
  PHostPresets* small = bank("Small");
  save(*small, numbered("P", 30));
  PresetNode node(small);
  PPresetChoice choice(URectCoords{0, 0, 100, 20}, 0, &node);
  EXPECT_FALSE(choice.wantsBrowser(*small));
  save(*small, {"P 31"});
  EXPECT_TRUE(choice.wantsBrowser(*small));
  PHostPresets* nested = bank("Nested");
  save(*nested, {"A"});
  nested->createSubBank("Sub");
  EXPECT_TRUE(choice.wantsBrowser(*nested));
}

TEST_F(PresetFixture, MenuNumbersSubBanksFirstAndChoosingSetsTheGlobalIndex) {
  PHostPresets* root = bank("Root");
  save(*root, {"Own A", "Own B"});
  PPresetBank* sub = root->createSubBank("Sub");
  save(*sub, {"Deep"});
  PresetNode node(root);
  PPresetChoice choice(URectCoords{0, 0, 100, 20}, 0, &node);
  EXPECT_EQ(choice.getValue(), node.getPresetValue());

  IMenu* menu = choice.buildMenu(*root, 1);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->countItems(), 3);
  IMenu* submenu = menu->getMenuItem(0)->getItemSubMenu();
  ASSERT_NE(submenu, nullptr);
  EXPECT_EQ(submenu->getMenuItem(0)->getItemTag(), 1);
  EXPECT_STREQ(submenu->getMenuItem(0)->getItemTitle(), "Deep");
  EXPECT_EQ(menu->getMenuItem(1)->getItemTag(), 2);
  EXPECT_EQ(menu->getMenuItem(2)->getItemTag(), 3);
  EXPECT_TRUE(menu->getMenuItem(2)->getItemState() & IMenuItem::kStateChecked);  // global 1: Own B
  EXPECT_FALSE(menu->getMenuItem(1)->getItemState() & IMenuItem::kStateChecked);
  menu->release();

  // Own presets come first in the global numbering: Own A 0, Own B 1, Deep 2.
  EXPECT_EQ(PPresetChoice::globalIndexOfItem(*root, 1), 2);
  EXPECT_EQ(PPresetChoice::globalIndexOfItem(*root, 3), 1);
  EXPECT_EQ(PPresetChoice::globalIndexOfItem(*root, 4), -1);
  choice.getValue()->setValueEx(PPresetChoice::globalIndexOfItem(*root, 1), true);
  EXPECT_EQ(node.getPresetValue()->getValue(), 2);
}

TEST_F(PresetFixture, ValueClampsToTheLastPresetAndShowsADisplayTextUntilTheNextChange) {
  PHostPresets* root = bank("Root");
  save(*root, {"One", "Two", "Three"});
  PresetNode node(root);
  PPresetChoiceValue* value = node.getPresetValue();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->getMax(), 2);
  value->setValue(10);
  EXPECT_EQ(value->getValue(), 2);
  value->setDisplayText("Edited");
  CmStr text;
  value->toString(text);
  EXPECT_STREQ(text.text(), "Edited");
  value->setValue(2);  // the same: no change, the text stays
  value->toString(text);
  EXPECT_STREQ(text.text(), "Edited");
  value->setValue(0);
  value->toString(text);
  EXPECT_STREQ(text.text(), "One");

  // Without a bank the control shows nothing and a click chooses nothing.
  PresetNode bare(nullptr);
  PPresetChoice choice(URectCoords{0, 0, 100, 20}, 0, &bare);
  EXPECT_TRUE(choice.getValue()->isKindOf("UStringValue"));
  EXPECT_FALSE(choice.choosePreset());
}

TEST_F(PresetFixture, FilterListsMatchingBanksFlatAndMatchingPresetsIgnoringCase) {
  PHostPresets* root = bank("Root");
  PPresetBank* pads = root->createSubBank("Pads");
  save(*pads, {"Warm", "Cold"});
  save(*pads->createSubBank("Deep Pads"), {"Low"});
  PPresetBank* keys = root->createSubBank("Keys");
  save(*keys, {"Big pad", "Piano"});
  PPresetBank* other = root->createSubBank("Other");
  save(*other, {"Lead"});
  PPresetBank* inner = other->createSubBank("Inner");
  save(*inner, {"PAD one", "Bass"});
  PresetNode node(root);
  PPresetChoiceInformer informer(root, &node);

  for (const char* typed : {"Pad", "PAD"}) {
    informer.setFilter(typed);
    EXPECT_EQ(children(informer, root), (std::vector<std::string>{"Pads", "Keys", "Inner"})) << typed;
    informer.getTree()->loadAll();
    EXPECT_EQ(children(informer, pads), (std::vector<std::string>{"Deep Pads", "Cold", "Warm"})) << typed;
    EXPECT_EQ(children(informer, keys), (std::vector<std::string>{"Big pad"})) << typed;
    EXPECT_EQ(children(informer, inner), (std::vector<std::string>{"PAD one"})) << typed;
    EXPECT_EQ(informer.hasSubObjects(keys, true), 1);
  }
  informer.setFilter("");
  EXPECT_EQ(children(informer, root), (std::vector<std::string>{"Pads", "Keys", "Other"}));
  EXPECT_EQ(children(informer, keys), (std::vector<std::string>{"Big pad", "Piano"}));
}

TEST_F(PresetFixture, SelectionRecallsAfterTheDelayAndActivatingTheCurrentPresetCloses) {
  host_ui_test::Desk desk(URectCoords{100, 100, 500, 400});
  PHostPresets* root = bank("Root");
  save(*root, {"A", "B", "C"});  // the bank lists its presets by name
  PresetNode node(root);
  PPresetChoiceInformer informer(root, &node);
  // A viewer of the informer's tree, which registers itself with the informer.
  CmRef<GTreeViewer> viewer(new GTreeViewer(URectCoords{0, 0, 200, 200}, &informer, 0));
  GTreeEntry* two = entryNamed(informer, "B");
  ASSERT_NE(two, nullptr);
  viewer->getSelection()->add(two);
  informer.viewerSelectionChanged(viewer.get());

  informer.idle(50);  // the user may still be moving
  EXPECT_EQ(node.getPresetValue()->getValue(), 0);
  informer.idle(150);
  EXPECT_EQ(node.getPresetValue()->getValue(), 1);
  EXPECT_FALSE(informer.closeRequested());

  // Return on another preset recalls and stays; on the current one it closes.
  GTreeEntry* three = entryNamed(informer, "C");
  EXPECT_TRUE(informer.activateEntry(three, 0));
  EXPECT_EQ(node.getPresetValue()->getValue(), 2);
  EXPECT_FALSE(informer.closeRequested());
  EXPECT_TRUE(informer.activateEntry(three, 0));
  EXPECT_TRUE(informer.closeRequested());
  viewer->getSelection()->removeAll();
}

TEST_F(PresetFixture, AFocusRequestStillQueuedGoesWithTheInformer) {
  host_ui_test::Desk desk(URectCoords{100, 100, 500, 400});
  PHostPresets* root = bank("Root");
  save(*root, {"A"});
  PresetNode node(root);
  auto* informer = new PPresetChoiceInformer(root, &node);
  auto* viewer = new GTreeViewer(URectCoords{0, 0, 200, 200}, informer, 0);
  informer->selectCurrent();
  ASSERT_TRUE(FMessenger::instance->hasPending(informer));
  viewer->release();  // leaves the informer's views and lets go of it
  informer->release();
  FMessenger::instance->dispatchPending();  // nothing reaches the freed informer
}

TEST(PresetPopupPlacement, BelowTheCornerOrUpwardsWhenLessThanAThirdIsLeft) {
  struct Case {
    int32_t cornerY;
    URectCoords frame;
  };
  const Case cases[] = {
      {100, {40, 100, 270, 600}},  // at most half the desktop
      {700, {40, 700, 270, 1000}},
      {800, {40, 282, 270, 782}},  // 200 left: half the desktop, its bottom 18 above the corner
  };
  for (const Case& c : cases) {
    const URectCoords frame = PPresetChoice::popupFrame(UPointCoords{40, c.cornerY}, 1000);
    EXPECT_EQ(frame.left, c.frame.left) << c.cornerY;
    EXPECT_EQ(frame.top, c.frame.top) << c.cornerY;
    EXPECT_EQ(frame.right, c.frame.right) << c.cornerY;
    EXPECT_EQ(frame.bottom, c.frame.bottom) << c.cornerY;
  }
}

// In a window: a press on the choice of a bank too large for a menu opens the browser in a popup
// below the control, the filter field above the tree; typing there narrows the tree at once, and
// another window taking the activation closes the popup. The open browser is checked against its
// reference (VARNIX_UPDATE_GOLDEN=1 rewrites it: look at it).
TEST_F(PresetFixture, APressOpensTheBrowserInAPopupWhoseFilterNarrowsTheTreeAndThatClosesWhenLeft) {
  namespace ui = host_ui_test::ui;
  namespace hl = host_ui_test::hl;
  host_ui_test::Desk desk(URectCoords{100, 100, 500, 400});
  PHostPresets* root = bank("Root");
  save(*root, numbered("Preset", 31));
  PresetNode node(root);
  auto* choice = new PPresetChoice(URectCoords{10, 10, 150, 30}, 0, &node);
  desk.window->addSubview(choice);
  UPointCoords corner{0, 20};
  choice->localToScreen(corner);
  hl::click(ui::Point{corner.x + 70, corner.y - 10});
  desk.drain();

  ASSERT_EQ(desk.window->getOwnedWindows().size(), 1u);  // kept by the control's window
  auto* popup = dynamic_cast<UPopupWindow*>(desk.window->getOwnedWindows()[0]);
  ASSERT_NE(popup, nullptr);
  popup->addRef();  // looked at once closed
  EXPECT_TRUE(popup->isVisible());
  EXPECT_NE(popup->getState() & UWindow::kCloseOnDeactivate, 0u);
  const URectCoords frame = popup->getFrame();
  EXPECT_EQ(frame.left, corner.x);
  EXPECT_EQ(frame.top, corner.y);
  EXPECT_EQ(frame.right - frame.left, PPresetChoice::kPopupWidth);
  EXPECT_EQ(frame.bottom - frame.top, 540);  // half of the 1080-pixel desktop
  auto* tree = dynamic_cast<GTreeViewer*>(
      popup->findDescendant([](UView* view, void*) { return dynamic_cast<GTreeViewer*>(view) != nullptr; }, nullptr));
  auto* filter = dynamic_cast<UTextEdit*>(
      popup->findDescendant([](UView* view, void*) { return dynamic_cast<UTextEdit*>(view) != nullptr; }, nullptr));
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(filter, nullptr);
  UPointCoords treeCorner{tree->getFrame().width(), tree->getFrame().height()};
  tree->localToScreen(treeCorner);
  EXPECT_EQ(treeCorner.x, frame.right - 2);  // the tree follows the popup's size
  EXPECT_EQ(treeCorner.y, frame.bottom - 2);
  EXPECT_TRUE(ui_test::matchesGolden(hl::capture(popup->getHandle()), "host/preset-browser", 24, 0.02));

  auto presetsShown = [&] {
    PPresetChoiceInformer* informer = choice->getInformer();
    GTree* shown = informer->getTree();
    int32_t count = 0;
    for (int32_t i = 0; i < shown->countEntries(GTreeIterator::kAllEntries); ++i) {
      CmObject* object = shown->getEntryAt(i, GTreeIterator::kAllEntries)->getDataObject();
      count += object && object->isKindOf("PBrowsePreset") ? 1 : 0;
    }
    return count;
  };
  EXPECT_EQ(presetsShown(), 31);
  UPointCoords field{filter->getFrame().width() / 2, filter->getFrame().height() / 2};
  filter->localToScreen(field);
  hl::click(ui::Point{field.x, field.y});
  hl::typeText("SET 3");
  desk.drain();
  EXPECT_EQ(PPresetChoiceInformer::filterText(), "SET 3");
  EXPECT_EQ(presetsShown(), 3);  // Preset 3, 30 and 31
  EXPECT_TRUE(popup->isVisible());

  hl::click(ui::Point{400, 350});  // the control's window, away from the control
  desk.drain();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_TRUE(desk.window->getOwnedWindows().empty());
  popup->release();  // its view tree names the control as its controller
  desk.window->removeSubview(choice);
  choice->release();
}

}  // namespace
