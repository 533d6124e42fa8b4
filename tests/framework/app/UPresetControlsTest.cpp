// The preset controls in a window of the headless layer: the option menu's preset menu over
// sub-lists and its double-click rename, the preset view's layout, "Store" and "Remove", and the
// organise dialog's rename and delete on its working copy until OK.
#include "framework/app/UPresetControls.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/UPresetListValue.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UStringList.h"
#include "tests/common/alerts/ScriptedAlerts.h"
#include "tests/common/commands/LastPopupItems.h"
#include "tests/common/prompts/ScriptedTextPrompt.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"
#include "tests/platform/ui/DrawingFixture.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"

namespace {

namespace ui = plat::ui;
namespace hl = plat::ui::headless;

// The headless layer with a real controller on the fake clock and a framework window at
// (100, 100) over a visible layer window; a control at (10, 10) in it has its top-left at
// (110, 110).
class WindowFixture : public native_window_test::HeadlessWindowTest {
 protected:
  static constexpr URectCoords kWindowRect{100, 100, 500, 300};
  static constexpr UPointCoords kInside{115, 114};

  void SetUp() override { startUi(kWindowRect); }
  void TearDown() override { stopUi(); }
  template <typename V>
  V* add(V* view) {
    window->addSubview(view);
    return view;
  }
  void clickAt(UPointCoords at) {
    hl::click(ui::Point{at.x, at.y});
    drain();
  }
};

CmRef<FNPath> controlPath(const char* text) { return CmRef<FNPath>(new FNPath(text, FPath::kFile)); }

std::string targetOf(const UPresetListValue& v) {
  CmStr text;
  if (v.getTarget() != nullptr) static_cast<FNPath*>(v.getTarget())->getPath(text);
  return text.text();
}

std::vector<std::string> presetNames(FPresetList& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.countPresets(); ++i) names.emplace_back(list.getPresetName(i));
  return names;
}

// A press as a click leaves a button: its value at the maximum, told to its controller.
void pressButton(UControl& control) { control.getValue()->setValueEx(control.getValue()->getMax(), true); }

// The user presets "A" and "B", the fixed "Fixed" and, with sub-lists, "Warm" in "Pads".
class PresetControls : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    list = CmRef<FPresetList>(new FPresetList("Settings"));
    list->addPreset(controlPath("/a").get(), "A", true, -1);
    list->addPreset(controlPath("/b").get(), "B", true, -1);
    list->addPreset(controlPath("/fixed").get(), "Fixed", false, -1);
    target = controlPath("/b");
  }
  void TearDown() override {
    EXPECT_EQ(prompts.unused(), 0);
    EXPECT_EQ(alerts.unused(), 0);
    WindowFixture::TearDown();
  }
  void addPads() { list->addSubList("Pads")->addPreset(controlPath("/warm").get(), "Warm", true, -1); }
  // An option menu at (10, 10) of the window on a value over the list, selecting "B".
  UPresetOptionMenu* placedMenu() {
    value = CmRef<UPresetListValue>(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
    return add(new UPresetOptionMenu(URectCoords{10, 10, 110, 30}, UOptionMenu::kBorder, value.get()));
  }
  CmRef<FPresetList> list;
  CmRef<FNPath> target;
  CmRef<UPresetListValue> value;
  ScriptedAlerts alerts;
  ScriptedTextPrompt prompts;
};

TEST_F(PresetControls, OverSubListsTheOptionMenuPopsUpThePresetMenuAndTheChoiceRecallsIt) {
  addPads();
  UPresetOptionMenu* menu = placedMenu();
  EXPECT_TRUE((menu->getStyle() & 0x10000) != 0);
  ASSERT_EQ(value->getValue(), 1);
  hl::answerPopupMenu("Pads/Warm");
  clickAt(kInside);
  EXPECT_EQ(value->getValue(), 3);  // the flat index of Warm, after the list's own three
  EXPECT_EQ(targetOf(*value), "/warm");
  EXPECT_EQ(command_test::lastPopupItems(), (std::vector<std::string>{"Pads", "A", "B", "Fixed"}));
}

TEST_F(PresetControls, WithoutSubListsTheOptionMenuOffersTheValuesRange) {
  placedMenu();
  // The range starts at -1, "-": the second item is the first preset.
  hl::answerPopupMenu("#2");
  clickAt(kInside);
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_EQ(targetOf(*value), "/a");
}

TEST_F(PresetControls, ADoubleClickRenamesAModifiablePresetAndOpensTheMenuOnAFixedOne) {
  addPads();
  placedMenu();
  // "B" is modifiable: the second click within the double-click time renames it.
  prompts.set({std::string("Bee")});
  hl::click(ui::Point{kInside.x, kInside.y});
  hl::click(ui::Point{kInside.x + 1, kInside.y});
  drain();
  EXPECT_EQ(prompts.shown, (std::vector<std::string>{"B"}));
  EXPECT_EQ(presetNames(*list), (std::vector<std::string>{"A", "Bee", "Fixed"}));

  // "Fixed" is not: each click opens the menu, and nothing is renamed.
  value->setValue(2);
  prompts.set({});
  hl::answerPopupMenu("");
  hl::answerPopupMenu("");
  hl::click(ui::Point{kInside.x, kInside.y});
  hl::click(ui::Point{kInside.x + 1, kInside.y});
  drain();
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(value->getValue(), 2);
  EXPECT_EQ(presetNames(*list), (std::vector<std::string>{"A", "Bee", "Fixed"}));
}

TEST_F(PresetControls, ThePresetViewIsLaidOutFromTheSchemesMetrics) {
  UScheme* scheme = UScheme::getCurrent();
  const int32_t m = scheme->getMetric(UScheme::kMargin), b = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t f = scheme->getMetric(UScheme::kDataFieldHeight);
  value = CmRef<UPresetListValue>(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    auto* view = add(new UPresetView(UPointCoords{5, 6}, value.get(), wide));
    const int32_t w = wide ? 248 + 4 * m : 100, h = wide ? b + m + 20 : 2 * b + f + m + 34;
    EXPECT_EQ(view->getFrame().left, 5);
    EXPECT_EQ(view->getFrame().top, 6);
    EXPECT_EQ(view->getFrame().width(), w);
    EXPECT_EQ(view->getFrame().height(), h);
    ASSERT_NE(view->getMenu(), nullptr);
    ASSERT_NE(view->getStoreButton(), nullptr);
    ASSERT_NE(view->getRemoveButton(), nullptr);
    EXPECT_EQ(view->getMenu()->getValue(), value.get());
    EXPECT_STREQ(view->getStoreButton()->getName(), "Store");
    EXPECT_STREQ(view->getRemoveButton()->getName(), "Remove");
    const URect& menu = view->getMenu()->getFrame();
    const URect& store = view->getStoreButton()->getFrame();
    const URect& remove = view->getRemoveButton()->getFrame();
    // Every row inside the group frame's content, below its title.
    const URect& content = view->getMenu()->getParent()->getBounds();
    for (const URect* row : {&menu, &store, &remove}) {
      EXPECT_GE(row->top, 0);
      EXPECT_LE(row->bottom, content.height());
      EXPECT_LE(row->right, content.width());
    }
    EXPECT_EQ(menu.left + content.left, m);  // the margin from the view's left edge
    EXPECT_EQ(store.height(), b);
    EXPECT_EQ(remove.height(), b);
    if (wide) {
      // One row: the menu 88 wide, Store and Remove 78 each, the margin between, all b high.
      EXPECT_EQ(menu.width(), 88);
      EXPECT_EQ(store.left, menu.right + m);
      EXPECT_EQ(remove.left, store.right + m);
      EXPECT_EQ(store.width(), 78);
      EXPECT_EQ(remove.width(), 78);
      EXPECT_EQ(menu.height(), b);
      EXPECT_EQ(store.top, menu.top);
      EXPECT_EQ(remove.top, menu.top);
    } else {
      // The menu f high on top, then Store and Remove, the margin between, as wide as the view
      // less its margins.
      EXPECT_EQ(menu.height(), f);
      EXPECT_EQ(store.top, menu.bottom + m);
      EXPECT_EQ(remove.top, store.bottom + m);
      EXPECT_EQ(remove.right + content.left, w - m);
    }
  }
}

TEST_F(PresetControls, ThePresetViewStoresUnderATypedNameAndRemovesTheCurrentPreset) {
  auto* view = add(new UPresetView(UPointCoords{5, 5}, target.get(), "Preset View Test List", true));
  FPresetList* pooled = FPresetPool::instance().getPresetList("Preset View Test List", 0, nullptr);
  ASSERT_EQ(view->getValue()->getList(), pooled);
  prompts.set({std::string("Mine")});
  pressButton(*view->getStoreButton());
  ASSERT_EQ(presetNames(*pooled), (std::vector<std::string>{"Mine"}));
  EXPECT_EQ(view->getValue()->getValue(), 0);
  pressButton(*view->getRemoveButton());
  EXPECT_TRUE(presetNames(*pooled).empty());
  EXPECT_EQ(view->getValue()->getValue(), -1);
  // Cancelling the name stores nothing.
  prompts.set({std::nullopt});
  pressButton(*view->getStoreButton());
  EXPECT_TRUE(presetNames(*pooled).empty());
}

TEST_F(PresetControls, TheOrganiseDialogRenamesAndDeletesOnItsCopyUntilOk) {
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    CmRef<FPresetList> organised(static_cast<FPresetList*>(list->clone()));
    auto* dialog = new UOrganizePresetsDialog(organised.get());
    EXPECT_STREQ(dialog->getName(), "Organize Presets");
    UStringList* rows = dialog->getListView();
    ASSERT_EQ(rows->getCount(), 3);
    ASSERT_NE(dialog->getButton(UOrganizePresetsDialog::kRename), nullptr);
    ASSERT_NE(dialog->getButton(UOrganizePresetsDialog::kDelete), nullptr);
    // Rename the first row through its button.
    rows->setSelectedIndex(0);
    prompts.set({std::string("Alpha")});
    pressButton(*dialog->getButton(UOrganizePresetsDialog::kRename));
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"A"}));
    EXPECT_STREQ(rows->getString(0), "Alpha");
    // Delete "B" and "Fixed": the fixed preset cannot go, so its row stays.
    rows->setSelectedIndex(1);
    rows->selectRow(2);
    pressButton(*dialog->getButton(UOrganizePresetsDialog::kDelete));
    EXPECT_EQ(presetNames(*dialog->getWorkingCopy()), (std::vector<std::string>{"Alpha", "Fixed"}));
    EXPECT_EQ(rows->getCount(), 2);
    EXPECT_STREQ(rows->getString(1), "Fixed");
    // The organised list is untouched until OK.
    EXPECT_EQ(presetNames(*organised), (std::vector<std::string>{"A", "B", "Fixed"}));
    hl::key(confirm ? ui::VK_RETURN : ui::VK_ESCAPE);
    EXPECT_EQ(dialog->run(), confirm);
    dialog->release();
    EXPECT_EQ(presetNames(*organised), confirm ? (std::vector<std::string>{"Alpha", "Fixed"})
                                           : (std::vector<std::string>{"A", "B", "Fixed"}));
  }
}

TEST_F(PresetControls, GoldenLooksOfThePresetViewsAndTheOrganiseDialog) {
  UScheme::loadProcessDefaults();  // the system's colours: labels, fields and text differ
  value = CmRef<UPresetListValue>(new UPresetListValue(target.get(), list.get(), UPresetListValue::kObjectMode));
  auto* views = new UModalDialog(URectCoords{100, 100, 400, 300}, 0, "Presets");
  views->addSubview(new UPresetView(UPointCoords{10, 10}, value.get(), true));
  views->addSubview(new UPresetView(UPointCoords{10, 80}, value.get(), false));
  auto* dialog = new UOrganizePresetsDialog(list.get());
  for (UModalDialog* shown : {views, static_cast<UModalDialog*>(dialog)}) {
    SCOPED_TRACE(shown->getName());
    ASSERT_TRUE(shown->open());
    drain();
    EXPECT_TRUE(ui_test::matchesGolden(hl::capture(shown->getHandle()),
                                       shown == views ? "presets/views" : "presets/organise", 0, 0.0));
    shown->close();
    shown->release();
  }
}

}  // namespace
