// Menus: titles, mnemonics and labels, tidying, states, serial ids, commands as items, and the
// native popup on the headless layer with its scripted choice.
#include "framework/app/UMenu.h"

#include <string>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FIDSet.h"
#include "tests/common/ComSlots.h"
#include "tests/framework/ui/graphics/LanguageStub.h"
#include "tests/framework/app/CommandTestSupport.h"

using namespace command_test;

namespace {

// Runs each test on the headless layer and ties that layer's own complaints to the test's result.
// `label` and `state` read the native menu by position, so a test must call createNative before
// using them.
class Menus : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    // Labels show the shortcut as text, such as "Ctrl+Z", so the key names have to be loaded
    // before a label is built.
    UKeyCode::loadTranslatedNames();
    plat::ui::headless::setFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
  }
  void TearDown() override {
    // A scripted answer left over means that a popup the test expected never opened. It is checked
    // before the layer is taken down.
    EXPECT_TRUE(plat::ui::headless::checkAnswersUsed());
    Layer::TearDown();
  }
  static std::string label(UMenu& menu, int32_t position) {
    plat::ui::MenuItemInfo info;
    // "?" matches none of the expected labels, so a missing entry shows up as a failed comparison
    // and not as an empty title.
    if (!plat::ui::getMenuItemInfo(menu.getNative(), static_cast<uint32_t>(position), true, info)) return "?";
    return info.text;
  }
  static uint32_t state(UMenu& menu, int32_t position) {
    plat::ui::MenuItemInfo info;
    plat::ui::getMenuItemInfo(menu.getNative(), static_cast<uint32_t>(position), true, info);
    return info.state;
  }
};

// A target whose answer to "MenuCanSelect" is fixed when it is made; other messages get 1.
class Answering final : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(Answering, CmObject)
  explicit Answering(int32_t answer) : answer(answer) {}
  int32_t handleMessage(FMessage& message) override {
    if (message.isMessage("MenuSelect")) chosen = static_cast<int32_t>(message.getInt("Tag"));
    return message.isMessage("MenuCanSelect") ? answer : 1;
  }
  int32_t answer;
  int32_t chosen = 0;
};

// One value for each item in menu order, separators included, so the index in the result is the
// item's position.
std::vector<bool> hidden(UMenu& menu) {
  std::vector<bool> out;
  for (int32_t i = 0; i < menu.countItems(); ++i) out.push_back(menu.getItem(i)->isHidden());
  return out;
}

}  // namespace

TEST_F(Menus, TitlesMnemonicsAndLabels) {
  UMenu menu("Top");
  // 101 characters are too many, so the title is cut to 96 and "..." is added, 99 in all.
  UMenuItem* longOne = menu.addItem(std::string(101, 'x').c_str(), 1, nullptr);
  EXPECT_EQ(std::string(longOne->getTitle().text()), std::string(96, 'x') + "...");
  std::string wide;
  for (int i = 0; i < 101; ++i) wide += "\xC3\xA9";  // two bytes a character
  UMenuItem* accented = menu.addItem(wide.c_str(), 2, nullptr);
  // The cut counts characters and not bytes: 96 characters of two bytes are 192 bytes. A cut at 96
  // bytes would keep only 48 of them.
  EXPECT_EQ(std::string(accented->getTitle().text()), wide.substr(0, 192) + "...");
  UMenu second("Files");
  UMenuItem* file = second.addItem("File", 1, nullptr);
  UMenuItem* favorites = second.addItem("Favorites", 2, nullptr);
  // Letters are given out in item order. File takes F, so Favorites, which also starts with F,
  // moves on to its next letter, a.
  second.assignMnemonics();
  EXPECT_EQ(file->getMnemonic(), 'F');
  EXPECT_EQ(favorites->getMnemonic(), 'a');
  EXPECT_EQ(std::string(second.buildLabel(*favorites).text()), "F&avorites");
  {
    // Japanese titles: the mnemonics come from the keys, upper case, and show in brackets.
    graphics_test::LanguageStub japanese(ITranslator::kJapanese, ITranslator::kJapanese);
    // The stub maps each key to its UTF-8 text and lives only in this block, so the menus after it
    // see the usual language again.
    japanese.texts = {{"File", "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB"},
                      {"Favorites", "\xE3\x81\x8A\xE6\xB0\x97\xE3\x81\xAB\xE5\x85\xA5\xE3\x82\x8A"}};
    UMenu translated("Files");
    UMenuItem* shownFile = translated.addItem(japanese.translate("File"), 1, nullptr);
    UMenuItem* shownFavorites = translated.addItem(japanese.translate("Favorites"), 2, nullptr);
    // The titles have no Latin letter to mark, so the same rule runs over the keys "File" and
    // "Favorites": F is taken first, then A.
    translated.assignMnemonics();
    EXPECT_EQ(shownFile->getMnemonic(), 'F');
    EXPECT_EQ(shownFavorites->getMnemonic(), 'A');
    EXPECT_EQ(std::string(translated.buildLabel(*shownFile).text()), japanese.texts["File"] + "(&F)");
    EXPECT_EQ(std::string(translated.buildLabel(*shownFavorites).text()), japanese.texts["Favorites"] + "(&A)");
    // The plain label drops the whole bracket "(&F)" and not just the mark, which gives back the
    // translated title.
    EXPECT_EQ(plat::ui::plainLabel(translated.buildLabel(*shownFile).text()), japanese.texts["File"]);
  }
  UMenu choices("Choices", UMenu::kChoiceMenu);
  UMenuItem* choice = choices.addItem("File", 1, nullptr);
  choices.assignMnemonics();
  EXPECT_EQ(std::string(choices.buildLabel(*choice).text()), "File");  // choice menus mark nothing
}

TEST_F(Menus, TidyingHidesLeadingDoubledAndTrailingSeparatorsAndEmptySubMenus) {
  UMenu menu;
  menu.addItem("a", 1, nullptr);
  menu.addSeparator();
  menu.addSeparator();
  UMenuItem* b = menu.addItem("b", 2, nullptr);
  menu.addSeparator();
  // Of the two separators in a row the first stays and the second is hidden; the last one has
  // nothing visible behind it.
  menu.tidy();
  EXPECT_EQ(hidden(menu), (std::vector<bool>{false, false, true, false, true}));
  menu.getItem(0)->setHidden(true);
  b->setHidden(true);
  // With a and b hidden, no separator stands between visible items, so the one that was shown a
  // moment ago is hidden as well. Tidying works from the present state each time.
  menu.tidy();
  EXPECT_EQ(hidden(menu), (std::vector<bool>{true, true, true, true, true}));

  // Runs once without and once with kVisibilityFixed. The sub-menu's only item is hidden, so it
  // counts as empty; the flag alone keeps it visible.
  for (uint32_t fixed : {0u, static_cast<uint32_t>(UMenuItem::kVisibilityFixed)}) {
    UMenu outer;
    auto* sub = new UMenu("Sub", fixed);
    sub->addItem("only", 1, nullptr)->setHidden(true);
    outer.addItem(sub);
    outer.tidy();
    EXPECT_EQ(sub->isHidden(), fixed == 0) << fixed;
  }
}

TEST_F(Menus, ALongMenuBreaksIntoColumnsWhereThePopupDoes) {
  // The figures fit entries 19 high. Less a frame of 3 at top and bottom, 1080 leaves 1074, which
  // holds 56 entries (1064) but not 57 (1083). 1024 leaves 1018, room for 53, and 500 leaves 494,
  // exactly 26. Later columns start at multiples of these, as long as they are below 128.
  struct Case {
    int32_t workHeight;
    std::vector<int32_t> breaks;  // the positions that start a column
  };
  // A column holds the entries that fit the work area inside the popup's frame of 3.
  const Case cases[] = {{1080, {56, 112}}, {1024, {53, 106}}, {500, {26, 52, 78, 104}}};
  for (const Case& c : cases) {
    const plat::ui::Rect area{0, 0, 1920, c.workHeight};
    // The same rectangle serves as monitor and work area. It must be set before createNative,
    // which places the breaks by the height it finds.
    plat::ui::headless::setMonitors({plat::ui::MonitorInfo{area, area, plat::ui::MONITORINFOF_PRIMARY}});
    UMenu programs("Programs");
    for (int32_t i = 0; i < 128; ++i) programs.addItem(("Program " + std::to_string(i + 1)).c_str(), i, nullptr);
    programs.createNative();
    std::vector<int32_t> breaks;
    for (int32_t position = 0; position < 128; ++position) {
      plat::ui::MenuItemInfo info;
      ASSERT_TRUE(plat::ui::getMenuItemInfo(programs.getNative(), static_cast<uint32_t>(position), true, info));
      // MFT_MENUBARBREAK is the native type bit that starts a new column at the entry carrying it.
      if (info.type & plat::ui::MFT_MENUBARBREAK) breaks.push_back(position);
    }
    EXPECT_EQ(breaks, c.breaks) << c.workHeight;
    programs.destroyNative();
  }
  const plat::ui::Rect full{0, 0, 1920, 1080};
  // The last case left a work area only 500 high; a full-size one takes its place.
  plat::ui::headless::setMonitors({plat::ui::MonitorInfo{full, full, plat::ui::MONITORINFOF_PRIMARY}});
}

TEST_F(Menus, StatesSerialIdsAndCopies) {
  // Declared before the menu, so both targets outlive the items that refer to them.
  Answering no(0), yes(1);
  UMenu menu;
  UMenuItem* plain = menu.addItem("plain", 1, &no);
  UMenuItem* always = menu.addItem("always", 2, &no, nullptr, UMenuItem::kAlwaysEnabled);
  UMenuItem* fine = menu.addItem("fine", 3, &yes);
  // True because at least one item can be chosen. Both `plain` and `always` have the target that
  // answers no, and only kAlwaysEnabled keeps the second one enabled.
  EXPECT_TRUE(menu.updateStates());
  EXPECT_FALSE(plain->isEnabled());
  EXPECT_TRUE(always->isEnabled());
  EXPECT_TRUE(fine->isEnabled());
  UMenu empty;
  // With no items there is nothing to choose, so the answer is no.
  EXPECT_FALSE(empty.updateStates());

  FIDSet& ids = FIDSet::menuIds();
  // Takes an id and gives it back at once, just to learn which one the next item will get.
  const int32_t next = ids.allocateID();
  ids.releaseID(next);
  auto* item = new UCommandMenuItem("x", 0, nullptr);
  EXPECT_EQ(item->getSerialId(), next);
  // This drops the last reference, and the item's end frees its id.
  item->release();
  auto* again = new UCommandMenuItem("y", 0, nullptr);
  EXPECT_EQ(again->getSerialId(), next);  // the freed id comes back
  CmRef<CmObject> copy(again->clone());
  // A clone must take an id of its own: commands are matched to items by serial id, and the
  // original is still alive.
  EXPECT_NE(static_cast<UMenuItem*>(copy.get())->getSerialId(), next);
  again->release();
}

TEST_F(Menus, CommandItemsCarryTheMainKeyAndPopupsChooseThroughTheLayer) {
  GCommandManager& manager = GCommandManager::instance();
  // The commands have to be registered first, since the items take their shortcuts from them.
  manager.registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
  Recorder recorder;
  manager.addCommandHandler(&recorder);
  UMenu edit("Edit");
  edit.addCommand("Edit", "Undo");
  edit.addCommand("Edit", "Redo");
  edit.addSeparator();
  edit.addCommand("Edit", "Cut");
  UMenuItem* copy = edit.addCommand("Edit", "Copy");
  edit.createNative();
  // A native label is the marked title, a tab and the shortcut. Position 2 is the separator and is
  // left out below; Copy is marked at o because Cut has already taken C.
  EXPECT_EQ(label(edit, 0), "&Undo\tCtrl+Z");
  EXPECT_EQ(label(edit, 1), "&Redo\tCtrl+Shift+Z");
  EXPECT_EQ(label(edit, 3), "&Cut\tCtrl+X");
  EXPECT_EQ(label(edit, 4), "C&opy\tCtrl+C");
  copy->setEnabled(false);
  // The native menu exists, so disabling the item has to reach its entry at once, without a
  // rebuild.
  EXPECT_EQ(state(edit, 4) & plat::ui::MFS_GRAYED, plat::ui::MFS_GRAYED);
  copy->setEnabled(true);
  // Destroyed here so that each popup below has to make its own native menu and take it away
  // again.
  edit.destroyNative();

  // "#2" is the second selectable item, a label path names one, "" closes.
  plat::ui::headless::answerPopupMenu("#2");
  int32_t tag = -5;
  // The result is the place among the selectable items, counted from 0, so the second one gives 1.
  EXPECT_EQ(edit.popup(10, 10, -1, &tag), 1);
  EXPECT_EQ(recorder.log.back(), "Interpret Edit/Redo");
  plat::ui::headless::answerPopupMenu("Copy");
  // Copy is item 4 of the menu but gives 3, because the separator isn't counted: Undo 0, Redo 1,
  // Cut 2, Copy 3.
  EXPECT_EQ(edit.popup(10, 10), 3);
  EXPECT_EQ(recorder.log.back(), "Interpret Edit/Copy");
  plat::ui::headless::answerPopupMenu("");
  EXPECT_EQ(edit.popup(10, 10), -1);
  EXPECT_EQ(edit.getNative(), plat::ui::Hmenu());  // the popup's native menu went with it
  // The drawn popup on the input timeline: Escape chooses nothing (the native answer 0 is no
  // item's id), Down and Enter the first item.
  plat::ui::headless::key(plat::ui::VK_ESCAPE);
  EXPECT_EQ(edit.popup(10, 10), -1);
  plat::ui::headless::key(plat::ui::VK_DOWN, plat::ui::headless::KeySide::Extended);
  plat::ui::headless::key(plat::ui::VK_RETURN);
  EXPECT_EQ(edit.popup(10, 10), 0);
  EXPECT_EQ(recorder.log.back(), "Interpret Edit/Undo");
  UMenu none;
  // An empty menu answers -1 at once; no answer is scripted for it.
  EXPECT_EQ(none.popup(0, 0), -1);
  // The recorder is a local and the manager is shared, so it must be taken out before it is
  // destroyed.
  manager.removeCommandHandler(&recorder);
}

TEST_F(Menus, OpenAtMakesThePathBoldAndACheckedItemWithAnIconIsBold) {
  UMenu outer("Outer");
  outer.addItem("first", 1, nullptr);
  UMenu* sub = outer.addSubMenu("Sub");
  sub->addItem("deep", 7, nullptr);
  // A plain object will do as the icon: what counts is that the item has one.
  CmRef<CmObject> icon(new CmObject);
  UMenuItem* pictured = outer.addItem("pictured", 8, nullptr, icon.get());
  pictured->setChecked(true);
  UMenuItem* checked = outer.addItem("checked", 9, nullptr);
  checked->setChecked(true);
  outer.createNative();
  // An item with an icon shows its checked state as bold (MFS_DEFAULT) and not as a check mark.
  // The next item has no icon and gets the mark.
  EXPECT_EQ(state(outer, 2) & (plat::ui::MFS_DEFAULT | plat::ui::MFS_CHECKED), plat::ui::MFS_DEFAULT);
  EXPECT_EQ(state(outer, 3) & (plat::ui::MFS_DEFAULT | plat::ui::MFS_CHECKED), plat::ui::MFS_CHECKED);
  plat::ui::headless::answerPopupMenu("");
  // The last argument is the tag to open at. Tag 7 is in Sub, so each level on the way marks its
  // own entry: position 1 in the outer menu and position 0 in Sub. The native menu was made
  // beforehand, so it outlives the popup and can still be read.
  outer.popup(0, 0, -1, nullptr, 7);
  EXPECT_EQ(plat::ui::getMenuDefaultItem(outer.getNative()), 1u);
  EXPECT_EQ(plat::ui::getMenuDefaultItem(sub->getNative()), 0u);
  outer.destroyNative();
  outer.createNative();
  plat::ui::headless::answerPopupMenu("");
  outer.popup(0, 0);
  // ~0u is the native answer for "no default entry". Opened without a tag, the popup leaves none,
  // although `pictured` is still checked.
  EXPECT_EQ(plat::ui::getMenuDefaultItem(outer.getNative()), ~0u);
  outer.destroyNative();
}

namespace {

using testing_support::callSlot;

// A plug-in's target: counts its references and what it was told, answers canSelect with `answer`.
class PlugTarget final : public IMenuTarget {
 public:
  explicit PlugTarget(HRESULT answer) : answer(answer) {}
  // Offers no other interface and clears the result, as COM asks of a refusal.
  HRESULT queryInterface(const GUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Only counts and never deletes, since the object lives on the stack. `refs` starts at 1 for the
  // test's own hold, so anything above that is held by the code under test.
  uint32_t addRef() override { return ++refs; }
  uint32_t release() override { return --refs; }
  HRESULT onSelect(IMenuItem* item) override {
    // Kept without a reference: the pointer is only compared with the item's address later.
    selected = item;
    return S_OK;
  }
  HRESULT canSelect(IMenuItem*) override { return answer; }
  HRESULT answer;
  uint32_t refs = 1;
  IMenuItem* selected = nullptr;
};

// The face comes with a reference of its own, which the caller has to release. On failure the
// check is reported and the pointer is null.
void* faceOf(IUnknown* object, const GUID& iid) {
  void* face = nullptr;
  EXPECT_EQ(object->queryInterface(iid, &face), S_OK);
  return face;
}

}  // namespace

TEST_F(Menus, FacesKeepThePublishedIdsAndSlotOrder) {
  // Compared as bytes in memory, where the first three fields of an id are stored low byte first.
  // Built plug-ins carry these ids and slot numbers, so changing either would break them.
  testing_support::expectIdsInComByteOrder({
      {&IID_IMenu, {0x04, 0x09, 0xEF, 0x12, 0xEE, 0x61, 0xBC, 0x43, 0x81, 0xEF, 0xD6, 0x28, 0x35, 0x44, 0xBC, 0xB1}},
      {&IID_IMenuItem, {0x37, 0x28, 0xD2, 0xA0, 0x2D, 0xEA, 0xE2, 0x40, 0x87, 0xDB, 0xDD, 0x79, 0x85, 0xF8, 0x9A, 0x2A}},
      {&IID_IMenuPopup, {0xE1, 0xA5, 0x7A, 0xCD, 0x7D, 0x8C, 0x41, 0x43, 0xAA, 0x35, 0xED, 0x30, 0x19, 0x17, 0x1C, 0x07}},
  });

  // addCommand, called below through its slot, needs "Edit/Undo" to be known.
  GCommandManager::instance().registerCommands(GCommandManager::kApplicationCommands, GCommandManager::kApplicationCommandCount);
  // Made by id, as a plug-in makes them; each face released by its own slot 2.
  runDeferredRegistrations();
  CmRef<IUnknown> madeMenu(createInstanceForUid(IID_IMenu));
  CmRef<IUnknown> madeItem(createInstanceForUid(IID_IMenuItem));
  ASSERT_TRUE(madeMenu && madeItem);
  void* menu = faceOf(madeMenu.get(), IID_IMenu);
  void* item = faceOf(madeItem.get(), IID_IMenuItem);
  // Drops the reference taken by faceOf; the 1 that remains is `madeItem`'s. The bare face
  // pointers stay valid only as long as `madeMenu` and `madeItem` do.
  EXPECT_EQ(callSlot<uint32_t>(item, 2), 1u);
  EXPECT_EQ(callSlot<uint32_t>(menu, 2), 1u);

  // IMenuItem: getKind, getTitle, setTitle, getParentMenu, getState, setState, getTag, setTag.
  EXPECT_EQ(callSlot<int32_t>(item, 3), IMenuItem::kPlainItem);
  // Slots 0 to 2 belong to IUnknown, so the names listed above count from 3: setTitle is the third
  // of them and has slot 5.
  EXPECT_EQ(callSlot<HRESULT>(item, 5, "Thing"), S_OK);
  EXPECT_STREQ(callSlot<const char*>(item, 4), "Thing");
  EXPECT_EQ(callSlot<IMenu*>(item, 6), nullptr);
  // Setting the state replaces it as a whole: without kStateEnabled in the value, the item is
  // disabled too.
  EXPECT_EQ(callSlot<HRESULT>(item, 8, int32_t{IMenuItem::kStateChecked}), S_OK);
  EXPECT_EQ(callSlot<int32_t>(item, 7), IMenuItem::kStateChecked);  // checked, no longer enabled
  EXPECT_EQ(callSlot<HRESULT>(item, 10, int32_t{42}), S_OK);
  EXPECT_EQ(callSlot<int32_t>(item, 9), 42);
  callSlot<HRESULT>(item, 8, int32_t{IMenuItem::kStateEnabled});

  // IMenu: insertItem (takes the reference), addCommand, removeItem, removeAllItems,
  // findItemByTag, countItems, getItem, countLeaves, leafAt, indexOfLeaf.
  CmObject stranger;
  // The object is an IUnknown but no menu item, so it is refused and the menu stays empty.
  EXPECT_EQ(callSlot<HRESULT>(menu, 3, static_cast<IUnknown*>(&stranger), int32_t{0}), E_INVALIDARG);
  // The menu takes over the reference it is given, and this extra one leaves `madeItem` with its
  // own. Position -1 then appends.
  madeItem.get()->addRef();
  EXPECT_EQ(callSlot<HRESULT>(menu, 3, madeItem.get(), int32_t{-1}), S_OK);
  // Put at position 0, so the item inserted before moves to 1, which the index checks below rely
  // on.
  auto* undo = callSlot<IMenuItem*>(menu, 4, "Edit", "Undo", int32_t{0});
  ASSERT_NE(undo, nullptr);
  EXPECT_STREQ(undo->getItemTitle(), "Undo");
  EXPECT_EQ(callSlot<int32_t>(menu, 8), 2);
  EXPECT_EQ(callSlot<IMenuItem*>(menu, 9, int32_t{0}), undo);
  // 2 equals the count, one past the last index, and gives null, not an error.
  EXPECT_EQ(callSlot<IMenuItem*>(menu, 9, int32_t{2}), nullptr);
  EXPECT_EQ(static_cast<void*>(callSlot<IMenuItem*>(menu, 7, int32_t{42})), item);
  EXPECT_EQ(callSlot<IMenu*>(item, 6), menu);  // the parent is now a menu
  EXPECT_EQ(callSlot<int32_t>(menu, 10), 2);
  EXPECT_EQ(static_cast<void*>(callSlot<IMenuItem*>(menu, 11, int32_t{1})), item);
  EXPECT_EQ(callSlot<int32_t>(menu, 12, madeItem.get()), 1);
  EXPECT_EQ(callSlot<int32_t>(menu, 12, static_cast<IUnknown*>(&stranger)), -1);
  // The menu lets go of its reference, but the item lives on through `madeItem`, so asking again
  // is valid and gives S_FALSE.
  EXPECT_EQ(callSlot<HRESULT>(menu, 5, madeItem.get()), S_OK);
  EXPECT_EQ(callSlot<HRESULT>(menu, 5, madeItem.get()), S_FALSE);  // no longer in it
  EXPECT_EQ(callSlot<HRESULT>(menu, 5, static_cast<IUnknown*>(&stranger)), E_INVALIDARG);
  EXPECT_EQ(callSlot<HRESULT>(menu, 6), S_OK);
  EXPECT_EQ(callSlot<int32_t>(menu, 8), 0);

  // A sub-menu is of kind 1 with tag 0, whatever is set.
  UMenu* sub = static_cast<UMenu*>(static_cast<IMenu*>(menu))->addSubMenu("Sub");
  void* subItem = static_cast<IMenuItem*>(sub);
  EXPECT_EQ(callSlot<int32_t>(subItem, 3), IMenuItem::kSubMenuItem);
  // The call is accepted without effect, so a search by tag can't take a sub-menu for an item.
  callSlot<HRESULT>(subItem, 10, int32_t{5});
  EXPECT_EQ(callSlot<int32_t>(subItem, 9), 0);

  // IMenuPopup: popup answers 0 when an item was chosen, 1 when not.
  sub->addItem("deep", 7, nullptr);
  void* popup = faceOf(madeMenu.get(), IID_IMenuPopup);
  plat::ui::headless::answerPopupMenu("deep");
  int32_t tag = 0;
  // The chosen item is inside the sub-menu, and its tag still comes back through the pointer.
  // kNoTag opens the menu without a path to mark.
  EXPECT_EQ(callSlot<HRESULT>(popup, 3, int32_t{0}, int32_t{0}, int32_t{-1}, &tag, UMenu::kNoTag), S_OK);
  EXPECT_EQ(tag, 7);
  plat::ui::headless::answerPopupMenu("");
  EXPECT_EQ(callSlot<HRESULT>(popup, 3, int32_t{0}, int32_t{0}, int32_t{-1}, &tag, UMenu::kNoTag), S_FALSE);
  // Gives back the reference that faceOf took for the popup face.
  callSlot<uint32_t>(popup, 2);
}

TEST_F(Menus, APlugInTargetIsToldThroughTheItemsFace) {
  // Two answers to compare: E_NOTIMPL must count as yes, S_FALSE as no.
  PlugTarget notImplemented(E_NOTIMPL);
  PlugTarget refusing(S_FALSE);
  UMenu menu("Plug");
  UMenuItem* item = menu.addItem("one", 1, nullptr);
  void* face = static_cast<IMenuItem*>(item);
  // IMenuItem's setTarget and getTarget, slots 11 and 12.
  EXPECT_EQ(callSlot<HRESULT>(face, 11, static_cast<IMenuTarget*>(&notImplemented)), S_OK);
  // One reference is the test's and one is the item's.
  EXPECT_EQ(notImplemented.refs, 2u);
  // Gives back the plug-in's own pointer and not the wrapper around it. It adds no reference, as
  // the count of 3 below confirms.
  EXPECT_EQ(callSlot<IMenuTarget*>(face, 12), &notImplemented);
  EXPECT_TRUE(item->canSelect());  // "not implemented" counts as selectable
  EXPECT_TRUE(item->select());
  EXPECT_EQ(notImplemented.selected, static_cast<IMenuItem*>(item));
  {
    // getTarget() on the item gives the wrapper object, whose clone holds the plug-in target once
    // more until the block ends.
    CmRef<CmObject> copy(item->getTarget()->clone());
    EXPECT_EQ(notImplemented.refs, 3u);  // a copy holds its own reference
  }
  // Setting another target releases the first: the copy is gone and now the item lets go too, so
  // its count is back to 1.
  callSlot<HRESULT>(face, 11, static_cast<IMenuTarget*>(&refusing));
  EXPECT_EQ(notImplemented.refs, 1u);
  EXPECT_FALSE(item->canSelect());
  // Other messages, an attribute that is no item and a wrapper without a face.
  UPluginMenuTarget wrapper(&refusing);
  FMessage other("Other");
  EXPECT_EQ(wrapper.handleMessage(other), 0);
  FMessage stranger("MenuSelect");
  CmObject notAnItem;
  stranger.setObject("MenuItem", &notAnItem, false);
  // The message is the right one, but its "MenuItem" is not a menu item, so it is answered with 0
  // and the plug-in isn't called.
  EXPECT_EQ(wrapper.handleMessage(stranger), 0);
  UPluginMenuTarget empty;
  FMessage select("MenuSelect");
  select.setObject("MenuItem", item, false);
  // With a proper item but no plug-in target behind it, the wrapper answers -1, which differs from
  // the 0 for messages it doesn't handle.
  EXPECT_EQ(empty.handleMessage(select), -1);
  callSlot<HRESULT>(face, 11, static_cast<IMenuTarget*>(nullptr));
  EXPECT_EQ(callSlot<IMenuTarget*>(face, 12), nullptr);
  EXPECT_EQ(refusing.refs, 2u);  // only the wrapper above still holds it
  // A menu takes no target: the wrapper goes again.
  callSlot<HRESULT>(static_cast<void*>(static_cast<IMenuItem*>(&menu)), 11, static_cast<IMenuTarget*>(&refusing));
  // Unchanged from before the call, so the attempt left no reference behind.
  EXPECT_EQ(refusing.refs, 2u);
}
