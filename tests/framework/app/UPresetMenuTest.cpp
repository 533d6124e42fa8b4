// The flat preset index over sub-lists, preset texts and the preset menu.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/UMenu.h"
#include "framework/app/UPresetMenu.h"
#include "framework/core/CmStr.h"
#include "framework/persistence/FPreset.h"

namespace {
// Root: "A", "", "C"; sub-lists Pads ("Warm", "Cold") and Keys ("E"); Pads' sub-list Deep ("Low").
CmRef<FPresetList> sample() {
  CmRef<FPresetList> root(new FPresetList("Root"));
  // One object serves for all the presets, since these tests look only at names, positions and
  // tags.
  CmRef<FPresetList> object(new FPresetList("object"));
  for (const char* name : {"A", "", "C"}) root->addPreset(object.get(), name, true, -1);
  FPresetList* pads = root->addSubList("Pads");
  pads->addPreset(object.get(), "Warm", true, -1);
  pads->addPreset(object.get(), "Cold", true, -1);
  root->addSubList("Keys")->addPreset(object.get(), "E", true, -1);
  pads->addSubList("Deep")->addPreset(object.get(), "Low", true, -1);
  return root;
}
}  // namespace

// Each level is numbered before the next deeper one: the root's presets are 0 to 2, Pads has 3 and
// 4, Keys 5, and only then comes Deep with 6. Going down into Pads first would put "Low" at 5 and
// "E" at 6.
TEST(PresetMenu, FlatIndexRunsBreadthFirst) {
  CmRef<FPresetList> root = sample();
  EXPECT_EQ(countFlatPresets(*root), 7);
  const struct {
    int32_t index;
    const char* list;
    int32_t inner;
  } cases[] = {{0, "Root", 0}, {2, "Root", 2}, {3, "Pads", 0}, {4, "Pads", 1}, {5, "Keys", 0}, {6, "Deep", 0}};
  for (const auto& c : cases) {
    FPresetList* holder = nullptr;
    int32_t inner = -1;
    ASSERT_TRUE(mapFlatPresetIndex(c.index, *root, &holder, &inner)) << c.index;
    EXPECT_EQ(holder->getName(), c.list) << c.index;
    EXPECT_EQ(inner, c.inner) << c.index;
  }
  // Valid indices run from 0 to 6, so 7 is the first past the end. Both output pointers may be
  // null for such an index.
  EXPECT_FALSE(mapFlatPresetIndex(7, *root, nullptr, nullptr));
  EXPECT_FALSE(mapFlatPresetIndex(-1, *root, nullptr, nullptr));
}

TEST(PresetMenu, PresetTexts) {
  CmRef<FPresetList> root = sample();
  const struct {
    int32_t index;
    const char* text;
  } cases[] = {{-1, "-"}, {0, "A"}, {1, "Preset 2"}, {3, "Pads - Warm"}, {6, "Deep - Low"}};
  for (const auto& c : cases) {
    CmStr text;
    // -1 is a valid request and gives "-", while 9 below gives false. A nested preset shows only
    // its direct list, so "Low" reads "Deep - Low" without Pads.
    ASSERT_TRUE(presetTextAt(*root, c.index, text)) << c.index;
    EXPECT_EQ(text, c.text) << c.index;
  }
  CmStr text;
  EXPECT_FALSE(presetTextAt(*root, 9, text));
  // An empty name at flat index 2 reads "Preset 3".
  CmRef<FPresetList> plain(new FPresetList("Plain"));
  for (const char* name : {"x", "y", ""}) plain->addPreset(nullptr, name, true, -1);
  ASSERT_TRUE(presetTextAt(*plain, 2, text));
  EXPECT_EQ(text, "Preset 3");
}

TEST(PresetMenu, SubListsBecomeSubMenusAndTheSelectionIsChecked) {
  CmRef<FPresetList> root = sample();
  CmRef<CmObject> target(new FPresetList("target"));
  // No menu is passed, so a new one is made. Index 4 is "Cold", the item to be checked. The final
  // true adds the leading separator, which makes 1 + 2 + 3 = 6 items against 5 in the last call.
  CmRef<UMenu> menu(buildPresetMenu(*root, 4, target.get(), nullptr, true));
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->getFlags() & UMenu::kPopupMenu);
  // Separator, the two sub-menus, then the list's own presets.
  ASSERT_EQ(menu->countItems(), 6);
  EXPECT_TRUE(menu->itemAt(0)->isSeparator());
  EXPECT_EQ(menu->itemAt(1)->getTitle(), "Pads");
  EXPECT_EQ(menu->itemAt(2)->getTitle(), "Keys");
  // Tags are flat indices, not item positions: the first own preset sits at position 3 with tag 0,
  // and the sub-menus continue the same numbering.
  EXPECT_EQ(menu->itemAt(3)->getTag(), 0);
  EXPECT_EQ(menu->itemAt(5)->getTag(), 2);
  EXPECT_EQ(menu->itemAt(3)->getTarget(), target.get());
  UMenu* pads = menu->itemAt(1)->getSubMenu();
  ASSERT_NE(pads, nullptr);
  ASSERT_EQ(pads->countItems(), 3);  // "Deep", "Warm", "Cold"
  EXPECT_EQ(pads->itemAt(0)->getTitle(), "Deep");
  EXPECT_EQ(pads->itemAt(2)->getTag(), 4);
  EXPECT_TRUE(pads->itemAt(2)->isChecked());
  EXPECT_FALSE(pads->itemAt(1)->isChecked());
  EXPECT_EQ(pads->itemAt(0)->getSubMenu()->itemAt(0)->getTag(), 6);
  EXPECT_EQ(menu->itemAt(2)->getSubMenu()->itemAt(0)->getTag(), 5);

  CmRef<UMenu> given(new UMenu);
  // A menu passed in is filled and returned itself instead of a new one.
  EXPECT_EQ(buildPresetMenu(*root, -1, nullptr, given.get(), false), given.get());
  EXPECT_EQ(given->countItems(), 5);
}
