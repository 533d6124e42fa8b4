// Menus: titles, mnemonics and labels, tidying, states, serial ids, commands as items, and the
// native popup on the headless layer with its scripted choice.
#include "framework/app/UMenu.h"

#include "framework/core/FIDSet.h"
#include "tests/framework/app/CommandTestSupport.h"

using namespace command_test;

namespace {

class Menus : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    UKeyCode::loadTranslatedNames();
    plat::ui::headless::setFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
  }
  void TearDown() override {
    EXPECT_TRUE(plat::ui::headless::checkAnswersUsed());
    Layer::TearDown();
  }
  static std::string label(UMenu& menu, int32_t position) {
    plat::ui::MenuItemInfo info;
    if (!plat::ui::getMenuItemInfo(menu.getNative(), static_cast<uint32_t>(position), true, info)) return "?";
    return info.text;
  }
  static uint32_t state(UMenu& menu, int32_t position) {
    plat::ui::MenuItemInfo info;
    plat::ui::getMenuItemInfo(menu.getNative(), static_cast<uint32_t>(position), true, info);
    return info.state;
  }
};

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

std::vector<bool> hidden(UMenu& menu) {
  std::vector<bool> out;
  for (int32_t i = 0; i < menu.countItems(); ++i) out.push_back(menu.getItem(i)->isHidden());
  return out;
}

}  // namespace

TEST_F(Menus, TitlesMnemonicsAndLabels) {
  UMenu menu("Top");
  UMenuItem* longOne = menu.addItem(std::string(101, 'x').c_str(), 1, nullptr);
  EXPECT_EQ(std::string(longOne->getTitle().text()), std::string(96, 'x') + "...");
  std::string wide;
  for (int i = 0; i < 101; ++i) wide += "\xC3\xA9";  // two bytes a character
  UMenuItem* accented = menu.addItem(wide.c_str(), 2, nullptr);
  EXPECT_EQ(std::string(accented->getTitle().text()), wide.substr(0, 192) + "...");
  UMenu second("Files");
  UMenuItem* file = second.addItem("File", 1, nullptr);
  UMenuItem* favorites = second.addItem("Favorites", 2, nullptr);
  second.assignMnemonics();
  EXPECT_EQ(file->getMnemonic(), 'F');
  EXPECT_EQ(favorites->getMnemonic(), 'a');
  EXPECT_EQ(std::string(second.buildLabel(*favorites).text()), "F&avorites");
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
  menu.tidy();
  EXPECT_EQ(hidden(menu), (std::vector<bool>{false, false, true, false, true}));
  menu.getItem(0)->setHidden(true);
  b->setHidden(true);
  menu.tidy();
  EXPECT_EQ(hidden(menu), (std::vector<bool>{true, true, true, true, true}));

  for (uint32_t fixed : {0u, static_cast<uint32_t>(UMenuItem::kVisibilityFixed)}) {
    UMenu outer;
    auto* sub = new UMenu("Sub", fixed);
    sub->addItem("only", 1, nullptr)->setHidden(true);
    outer.addItem(sub);
    outer.tidy();
    EXPECT_EQ(sub->isHidden(), fixed == 0) << fixed;
  }
}

TEST_F(Menus, StatesSerialIdsAndCopies) {
  Answering no(0), yes(1);
  UMenu menu;
  UMenuItem* plain = menu.addItem("plain", 1, &no);
  UMenuItem* always = menu.addItem("always", 2, &no, nullptr, UMenuItem::kAlwaysEnabled);
  UMenuItem* fine = menu.addItem("fine", 3, &yes);
  EXPECT_TRUE(menu.updateStates());
  EXPECT_FALSE(plain->isEnabled());
  EXPECT_TRUE(always->isEnabled());
  EXPECT_TRUE(fine->isEnabled());
  UMenu empty;
  EXPECT_FALSE(empty.updateStates());

  FIDSet& ids = FIDSet::menuIds();
  const int32_t next = ids.allocateID();
  ids.releaseID(next);
  auto* item = new UCommandMenuItem("x", 0, nullptr);
  EXPECT_EQ(item->getSerialId(), next);
  item->release();
  auto* again = new UCommandMenuItem("y", 0, nullptr);
  EXPECT_EQ(again->getSerialId(), next);  // the freed id comes back
  CmRef<CmObject> copy(again->clone());
  EXPECT_NE(static_cast<UMenuItem*>(copy.get())->getSerialId(), next);
  again->release();
}

TEST_F(Menus, CommandItemsCarryTheMainKeyAndPopupsChooseThroughTheLayer) {
  GCommandManager& manager = GCommandManager::instance();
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
  EXPECT_EQ(label(edit, 0), "&Undo\tCtrl+Z");
  EXPECT_EQ(label(edit, 1), "&Redo\tCtrl+Shift+Z");
  EXPECT_EQ(label(edit, 3), "&Cut\tCtrl+X");
  EXPECT_EQ(label(edit, 4), "C&opy\tCtrl+C");
  copy->setEnabled(false);
  EXPECT_EQ(state(edit, 4) & plat::ui::MFS_GRAYED, plat::ui::MFS_GRAYED);
  copy->setEnabled(true);
  edit.destroyNative();

  // "#2" is the second selectable item, a label path names one, "" closes.
  plat::ui::headless::answerPopupMenu("#2");
  int32_t tag = -5;
  EXPECT_EQ(edit.popup(10, 10, -1, &tag), 1);
  EXPECT_EQ(recorder.log.back(), "Interpret Edit/Redo");
  plat::ui::headless::answerPopupMenu("Copy");
  EXPECT_EQ(edit.popup(10, 10), 3);
  EXPECT_EQ(recorder.log.back(), "Interpret Edit/Copy");
  plat::ui::headless::answerPopupMenu("");
  EXPECT_EQ(edit.popup(10, 10), -1);
  EXPECT_EQ(edit.getNative(), plat::ui::Hmenu());  // the popup's native menu went with it
  UMenu none;
  EXPECT_EQ(none.popup(0, 0), -1);
  manager.removeCommandHandler(&recorder);
}

TEST_F(Menus, OpenAtMakesThePathBoldAndACheckedItemWithAnIconIsBold) {
  UMenu outer("Outer");
  outer.addItem("first", 1, nullptr);
  UMenu* sub = outer.addSubMenu("Sub");
  sub->addItem("deep", 7, nullptr);
  CmRef<CmObject> icon(new CmObject);
  UMenuItem* pictured = outer.addItem("pictured", 8, nullptr, icon.get());
  pictured->setChecked(true);
  UMenuItem* checked = outer.addItem("checked", 9, nullptr);
  checked->setChecked(true);
  outer.createNative();
  EXPECT_EQ(state(outer, 2) & (plat::ui::MFS_DEFAULT | plat::ui::MFS_CHECKED), plat::ui::MFS_DEFAULT);
  EXPECT_EQ(state(outer, 3) & (plat::ui::MFS_DEFAULT | plat::ui::MFS_CHECKED), plat::ui::MFS_CHECKED);
  plat::ui::headless::answerPopupMenu("");
  outer.popup(0, 0, -1, nullptr, 7);
  EXPECT_EQ(plat::ui::getMenuDefaultItem(outer.getNative()), 1u);
  EXPECT_EQ(plat::ui::getMenuDefaultItem(sub->getNative()), 0u);
  outer.destroyNative();
  outer.createNative();
  plat::ui::headless::answerPopupMenu("");
  outer.popup(0, 0);
  EXPECT_EQ(plat::ui::getMenuDefaultItem(outer.getNative()), ~0u);
  outer.destroyNative();
}
