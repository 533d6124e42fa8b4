// Custom view settings made from a fixture skin's "customsettings" elements: fixed items against
// stored state, conflicting stored orders, the menu's "Show All", presets and "Default", variants'
// visibility values, items hidden with the item their condition names, the extended settings'
// commands and keys, the "customview.visible." values, and the state stored in the settings
// store and read back by the next settings of that name.
#include "framework/desk/script/UCustomViewSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/UMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Window.h"
#include "tests/common/TestFolders.h"
#include "tests/common/commands/LastPopupItems.h"
#include "tests/framework/desk/script/HeadlessLayer.h"

namespace {

using testing_support::writeFile;

// Mixer is the plain case with a fixed item, two items to switch and a variant. Strip adds
// commands, a key and a second variant; its item Gone depends on "Missing", which no case defines,
// so it can never show. In Rack, Meter depends on the item Left and Clock on the define "Present".
// An item's view comes from the template of the same name, and Tall, Meter and Clock have none, so
// cases look at their state and not at their views.
constexpr const char* kSkin = R"(<skin><resources>
  <customsettings name="Mixer" title="Mixer">
    <customitem name="Header" title="Header" style="fixed"/>
    <customitem name="A" title="Item A"/>
    <customitem name="B" title="Item B"/>
    <customitem name="Wide" title="Wide" style="variant"/>
  </customsettings>
  <customsettings name="Strip" style="extended commands" category="Strip View">
    <customitem name="Fader" title="Fader" style="fixed"/>
    <customitem name="Left" title="Left" command="Show Left" shortcut="Ctrl+l"/>
    <customitem name="Gone" title="Gone" condition="Missing" command="Show Gone"/>
    <customitem name="Full" title="Full" style="variant"/>
    <customitem name="Tall" title="Tall" style="variant"/>
  </customsettings>
  <customsettings name="Rack" style="extended">
    <customgroup name="main"/>
    <customitem name="Left" title="Left" group="main"/>
    <customitem name="Meter" title="Meter" group="main" condition="Left"/>
    <customitem name="Clock" title="Clock" group="main" condition="Present"/>
  </customsettings>
</resources><templates>
  <template name="Header" size="0,0,100,10"/>
  <template name="A" size="0,0,40,20"/>
  <template name="B" size="0,0,30,25"/>
  <template name="Wide" size="0,0,200,30"/>
  <template name="Fader" size="0,0,20,50"/>
  <template name="Left" size="0,0,60,50"/>
  <template name="Gone" size="0,0,10,50"/>
  <template name="CustomViewSetup" size="0,0,300,200"/>
</templates></skin>)";

// The custom view's controller: values and conditions nobody else answers, and the messages.
class ParentController final : public FControllerInterface {
 public:
  // Notes the name and answers null, so a case can tell a question that was passed on from one the
  // settings answered themselves.
  UValue* findValue(const char* name) override {
    asked.emplace_back(name);
    return nullptr;
  }
  int32_t handleMessage(FMessage& message) override {
    messages.emplace_back(message.getId().text());
    return 0;
  }
  std::vector<std::string> asked;
  std::vector<std::string> messages;
};

// Declared ahead because a case's function takes the fixture, which is defined below it.
struct Fixture;
struct Case {
  const char* name;
  std::function<void(Fixture&)> run;
};

// What a case works with. The window and the custom view are set in SetUp; the view hangs in the
// window, so only the window is released at the end. The helpers put state into short texts that a
// single comparison can check.
struct Fixture {
  UIWizard wizard;
  ParentController parent;
  UWindow* window = nullptr;
  UView* customView = nullptr;
  URowColumnLayout layout{};

  // Fresh settings of that name from the skin, the caller's.
  template <class Settings = UCustomViewSettings>
  Settings* make(const char* name) {
    // The description hands over a reference with the object. When the class is not the expected
    // one, the object is released here and the case gets null, which is why each case tests the
    // result before going on.
    CmObject* made = wizard.getDescription()->getCustomSettings(name);
    auto* settings = dynamic_cast<Settings*>(made);
    EXPECT_NE(settings, nullptr) << name;
    if (!settings && made) made->release();
    return settings;
  }
  // Shown in the custom view, laid out once.
  void attach(UCustomViewSettings& settings) {
    // The view must be attached first, as relayout needs a view to fill.
    settings.attachView(customView, &layout, &parent);
    settings.relayout();
  }
  // Names in their present order with "-" before a hidden one, as in "Header A -B". Variants are
  // not among the items and do not appear.
  static std::string order(UCustomViewSettings& settings) {
    std::string names;
    for (int32_t i = 0; i < settings.getItems().count(); ++i) {
      UCustomSettingsItem* item = settings.itemAt(i);
      names += std::string(names.empty() ? "" : " ") + (item->isHidden() ? "-" : "") + item->name.text();
    }
    return names;
  }
  // The menu's entries as "tag:title", disabled ones with "!", checked ones with "*".
  static std::string entries(UMenu& menu) {
    std::string text;
    for (int32_t i = 0; i < menu.countAll(); ++i) {
      UMenuItem* item = menu.getItem(i);
      if (!text.empty()) text += " ";
      // A separator is recognised by its title alone and has no tag worth printing, so it becomes
      // a bare "|".
      if (item->getTitle() == UMenuItem::kSeparator) {
        text += "|";
        continue;
      }
      text += std::to_string(item->getTag()) + ":" + item->getTitle().text();
      if (!item->isEnabled()) text += "!";
      if (item->isChecked()) text += "*";
    }
    return text;
  }
  std::string menuOf(UCustomViewSettings& settings) {
    // buildMenu gives the caller a new menu with the state of the moment, so the text is taken
    // before the menu is released.
    UMenu* menu = settings.buildMenu();
    std::string text = entries(*menu);
    menu->release();
    return text;
  }
  // Takes the way a user's choice takes: a fresh menu, the item with that tag, then the settings'
  // handler. The item belongs to the menu, so the menu is released last.
  void choose(UCustomViewSettings& settings, int32_t tag) {
    UMenu* menu = settings.buildMenu();
    UMenuItem* item = menu->findItem(tag);
    ASSERT_NE(item, nullptr) << tag;
    settings.handleMenuItem(item);
    menu->release();
  }
  struct Edit {
    const char* item;
    const char* key;
    int64_t number;
  };
  // The settings' own state with the edits, restored through the preset-data face.
  static void restoreEdited(UCustomViewSettings& settings, std::initializer_list<Edit> edits) {
    // Edits start from the present state, so what is not named keeps its value. Two calls in a row
    // therefore add up: an item hidden by the first is still hidden after the second.
    FAttributes* state = settings.storePresetData();
    for (const Edit& edit : edits) setEntry(*state, edit.item, edit.key, edit.number);
    EXPECT_TRUE(settings.restorePresetData(state));
    state->release();
  }
  static void setEntry(FAttributes& data, const char* item, const char* key, int64_t number) {
    // The entry is the one inside data, with a reference for the caller. Writing to it changes
    // data directly, and the reference is given back afterwards.
    CmObject* entry = data.getObject(item, "FAttributes");
    ASSERT_NE(entry, nullptr) << item;
    static_cast<FAttributes*>(entry)->setInt64(key, number);
    entry->release();
  }
  static int32_t send(UCustomViewSettings& settings, const char* id, GAction* action) {
    FMessage message(id);
    // Without an action the message carries no "Action" at all, which is the case the settings
    // answer with -1.
    if (action) message.setObject("Action", action, false);
    return settings.handleMessage(message);
  }
  static std::vector<std::string> subviewNames(UView& view) {
    std::vector<std::string> names;
    for (const UView* subview : view.getSubviews()) names.emplace_back(subview->getName());
    return names;
  }
};

const Case kCases[] = {
    {"a fixed item stays visible, is never in the menu and still counts in the tags",
     [](Fixture& f) {
       UCustomViewSettings* settings = f.make("Mixer");
       ASSERT_TRUE(settings);
       // The stored state asks for both to be hidden; Header is fixed and ignores it, B obeys.
       Fixture::restoreEdited(*settings, {{"Header", "Hidden", 1}, {"B", "Hidden", 1}});
       EXPECT_EQ(Fixture::order(*settings), "Header A -B");
       // An item's tag is its position plus 1. Header holds 1 although the menu leaves it out, so
       // A has 2 and B has 3. Show All can be chosen because B is hidden.
       EXPECT_EQ(f.menuOf(*settings), "2:Item A* 3:Item B | 1001:Show All 2001:Default | 1002:Wide | 2023:Setup...");
       // A fixed item moved by the stored state keeps the element's order.
       Fixture::restoreEdited(*settings, {{"Header", "Order", 2}, {"B", "Order", 0}});
       // The claimed places would give B A Header, but Header may not move, so no item does. B is
       // still hidden because the edit started from the state before it.
       EXPECT_EQ(Fixture::order(*settings), "Header A -B");
       settings->release();
     }},
    {"two items claiming one order keep the element's order and take their hidden states",
     [](Fixture& f) {
       UCustomViewSettings* settings = f.make("Mixer");
       ASSERT_TRUE(settings);
       Fixture::restoreEdited(*settings, {{"A", "Order", 2}, {"B", "Order", 1}});
       // The claims 0, 1 and 2 are all different here, so they are followed and B goes ahead of A.
       EXPECT_EQ(Fixture::order(*settings), "Header B A");
       // Now B stands at 1 and A claims 1 too.
       Fixture::restoreEdited(*settings, {{"A", "Order", 1}, {"A", "Hidden", 1}});
       // Both claim 1, so nobody moves and B stays ahead of A, where the first restore put it. A's
       // hidden state does not depend on the order and is taken.
       EXPECT_EQ(Fixture::order(*settings), "Header B -A");
       settings->release();
     }},
    {"Show All is disabled while every item shows and no variant is current",
     [](Fixture& f) {
       UCustomViewSettings* settings = f.make("Mixer");
       ASSERT_TRUE(settings);
       f.attach(*settings);
       EXPECT_NE(f.menuOf(*settings).find("1001:Show All!"), std::string::npos);
       // Tag 2 is Item A; choosing a visible item hides it, and its view leaves the custom view.
       f.choose(*settings, 2);
       EXPECT_EQ(Fixture::order(*settings), "Header -A B");
       EXPECT_EQ(Fixture::subviewNames(*f.customView), (std::vector<std::string>{"Header", "B"}));
       EXPECT_EQ(f.menuOf(*settings).find("1001:Show All!"), std::string::npos);
       f.choose(*settings, UCustomViewSettings::kShowAllTag);
       EXPECT_EQ(Fixture::order(*settings), "Header A B");
       // A current variant shows its own view alone, and Show All brings the items back.
       f.choose(*settings, UCustomViewSettings::kFirstVariantTag);
       EXPECT_EQ(Fixture::subviewNames(*f.customView), (std::vector<std::string>{"Wide"}));
       // While the variant is current neither item is checked, though both are shown again later,
       // and Show All can be chosen as the way back.
       EXPECT_EQ(f.menuOf(*settings), "2:Item A 3:Item B | 1001:Show All 2001:Default | 1002:Wide* | 2023:Setup...");
       f.choose(*settings, UCustomViewSettings::kShowAllTag);
       // Variants are counted from 0, and -1 says that the items are showing.
       EXPECT_EQ(settings->getCurrentVariant(), -1);
       EXPECT_EQ(Fixture::subviewNames(*f.customView), (std::vector<std::string>{"Header", "A", "B"}));
       // The items stand side by side from the origin.
       EXPECT_EQ(f.customView->getSubviews()[2]->getFrame().left, 140);
       // The context menu pops up over the custom view and its choice is handled.
       plat::ui::headless::answerPopupMenu("Item B");
       settings->popupMenu(UPointCoords{5, 5});
       EXPECT_EQ(Fixture::order(*settings), "Header A -B");
       // Header is fixed and not offered, so Item A comes first.
       EXPECT_EQ(command_test::lastPopupItems().front(), "Item A");
       settings->release();
     }},
    {"at most 21 presets appear, tags 2002 to 2022, and choosing one restores it",
     [](Fixture& f) {
       UCustomViewSettings* settings = f.make("Mixer");
       ASSERT_TRUE(settings);
       // The pool outlives this case. The presets are taken out again at the end, or the menus of
       // later Mixer settings would list them.
       FPresetList* list = FPresetPool::instance().getList("Mixer", false);
       for (int32_t i = 0; i < 25; ++i) {
         FAttributes* state = settings->storePresetData();
         // P20 alone hides A, so the restored state shows that the last tag led to this preset and
         // not to another one.
         if (i == 20) Fixture::setEntry(*state, "A", "Hidden", 1);
         list->addPreset(state, ("P" + std::to_string(i)).c_str(), true, -1);
         state->release();
       }
       const std::string menu = f.menuOf(*settings);
       EXPECT_NE(menu.find("2002:P0 "), std::string::npos);
       // P20 gets 2002 + 20 = 2022. The next number, 2023, is the tag of Setup, so there is no
       // room for a 22nd preset.
       EXPECT_NE(menu.find("2022:P20"), std::string::npos);
       EXPECT_EQ(menu.find("P21"), std::string::npos);
       f.choose(*settings, 2022);
       EXPECT_EQ(Fixture::order(*settings), "Header -A B");
       while (list->countPresets() > 0) list->removePreset(0);
       settings->release();
     }},
    {"Default restores the element's state",
     [](Fixture& f) {
       UCustomViewSettings* settings = f.make("Mixer");
       ASSERT_TRUE(settings);
       Fixture::restoreEdited(*settings, {{"A", "Order", 2}, {"B", "Order", 1}, {"B", "Hidden", 1}});
       // Both order and hidden state differ from the skin now, so Default has to bring back both.
       ASSERT_EQ(Fixture::order(*settings), "Header -B A");
       f.choose(*settings, UCustomViewSettings::kDefaultTag);
       EXPECT_EQ(Fixture::order(*settings), "Header A B");
       settings->release();
     }},
    {"a variant's visibility value switched off turns itself on again, switched on it becomes current",
     [](Fixture& f) {
       auto* settings = f.make<UExtCustomViewSettings>("Strip");
       ASSERT_TRUE(settings);
       f.attach(*settings);
       // Values exist for variants as well as for items. The pointer is borrowed and lives as long
       // as the settings.
       UValue* full = settings->getItemValue("Full");
       ASSERT_NE(full, nullptr);
       full->setValueEx(1, true);
       // A changed value reaches the settings through a message, so nothing has happened to the
       // variant until the messenger delivers.
       FMessenger::instance->dispatchPending();
       EXPECT_EQ(settings->getCurrentVariant(), 0);
       EXPECT_EQ(settings->getItemValue("Tall")->getValue(), 0);
       // A current variant cannot be left by switching it off, as nothing would say what to show
       // instead. The value is back at 1 at once, without waiting for the messenger.
       full->setValueEx(0, true);
       EXPECT_EQ(full->getValue(), 1);
       settings->getItemValue("Tall")->setValueEx(1, true);
       // Variants work like radio buttons: once the message arrives, Tall, at index 1, becomes
       // current and the value of Full goes to 0.
       FMessenger::instance->dispatchPending();
       EXPECT_EQ(settings->getCurrentVariant(), 1);
       EXPECT_EQ(full->getValue(), 0);
       settings->release();
     }},
    {"hiding an item hides the items whose condition names it",
     [](Fixture& f) {
       // Meets the condition of Clock, which therefore stays visible throughout and shows that
       // only items depending on Left follow it.
       f.wizard.addDefine("Present");
       auto* settings = f.make<UExtCustomViewSettings>("Rack");
       ASSERT_TRUE(settings);
       ASSERT_EQ(settings->getGroups().count(), 1);
       EXPECT_TRUE(settings->canShowItem(settings->findItem("Meter")));
       settings->setItemVisible(settings->findItem("Left"), false);
       // Meter goes with Left because its condition names that item. It gets a hidden state of its
       // own, which is why showing Left does not bring it back.
       EXPECT_EQ(Fixture::order(*settings), "-Left -Meter Clock");
       EXPECT_FALSE(settings->canShowItem(settings->findItem("Meter")));
       // Showing it again brings only itself back.
       settings->setItemVisible(settings->findItem("Left"), true);
       EXPECT_EQ(Fixture::order(*settings), "Left -Meter Clock");
       settings->release();
     }},
    {"extended commands are registered with their keys and toggle their items",
     [](Fixture& f) {
       auto* settings = f.make<UExtCustomViewSettings>("Strip");
       ASSERT_TRUE(settings);
       GCommandManager& manager = GCommandManager::instance();
       // The commands are there as soon as the settings are made, before a view is attached. Gone
       // has one too, although its condition fails.
       EXPECT_NE(manager.findCommand("Strip View", "Show Left"), nullptr);
       EXPECT_NE(manager.findCommand("Strip View", "Show Gone"), nullptr);
       std::vector<GKeyCommand*> keys;
       ASSERT_TRUE(manager.findKeyCommands("Strip View", "Show Left", keys));
       // The skin writes the key as "Ctrl+l"; it is kept with the capital letter, so a comparison
       // must use 'L'.
       EXPECT_TRUE(keys.front()->keyCode().equals(UKeyCode('L', 0, UKeyCode::kCtrl)));
       UKeyCode key;
       ASSERT_TRUE(settings->getItemKey(settings->findItem("Left"), key));
       EXPECT_EQ(key.character, 'L');
       EXPECT_EQ(key.modifiers, UKeyCode::kCtrl);
       // Fader names no shortcut, so the answer is false and key is not looked at again.
       EXPECT_FALSE(settings->getItemKey(settings->findItem("Fader"), key));
       EXPECT_EQ(std::count(manager.handlers().begin(), manager.handlers().end(), settings), 1);
       f.attach(*settings);
       GAction left("Strip View", "Show Left");
       GAction gone("Strip View", "Show Gone");
       GAction other("Other View", "Show Left");
       // CanInterpret only asks. Left is hidden by the single Interpret after it, which would not
       // be so if the question had switched it too.
       EXPECT_EQ(Fixture::send(*settings, "CanInterpret", &left), 1);
       EXPECT_EQ(Fixture::send(*settings, "Interpret", &left), 1);
       EXPECT_EQ(Fixture::order(*settings), "Fader -Left Gone");
       // Gone is not marked hidden, yet it has no view here, because its condition fails. The
       // hidden state and the ability to show are two separate things.
       EXPECT_EQ(Fixture::subviewNames(*f.customView), (std::vector<std::string>{"Fader"}));
       EXPECT_EQ(Fixture::send(*settings, "Interpret", &left), 1);
       EXPECT_EQ(Fixture::order(*settings), "Fader Left Gone");
       // An item that cannot show refuses; other categories and missing actions are not ours.
       EXPECT_EQ(Fixture::send(*settings, "CanInterpret", &gone), 0);
       // The command belongs to these settings, so it counts as handled although nothing changes.
       // The action of the other category below gets 0, which leaves it to somebody else.
       EXPECT_EQ(Fixture::send(*settings, "Interpret", &gone), 1);
       EXPECT_EQ(Fixture::order(*settings), "Fader Left Gone");
       EXPECT_EQ(Fixture::send(*settings, "Interpret", &other), 0);
       EXPECT_EQ(Fixture::send(*settings, "Interpret", nullptr), -1);
       // The menu shows the key; a second settings object adds no second key.
       EXPECT_NE(f.menuOf(*settings).find("2:Left*"), std::string::npos);
       // A menu choice arriving as a message is handled the same way.
       UMenu* menu = settings->buildMenu();
       FMessage select("MenuSelect");
       // The item is still the menu's, so the menu is released after the message has been handled.
       select.setObject("MenuItem", menu->findItem(2), false);
       EXPECT_EQ(settings->handleMessage(select), 1);
       menu->release();
       EXPECT_EQ(Fixture::order(*settings), "Fader -Left Gone");
       // The command and its key are found already registered, so a second object of the same name
       // must not add to them: one key command and one default key remain.
       auto* again = f.make<UExtCustomViewSettings>("Strip");
       keys.clear();
       manager.findKeyCommands("Strip View", "Show Left", keys);
       EXPECT_EQ(keys.size(), 1u);
       EXPECT_EQ(manager.findCommand("Strip View", "Show Left")->defaultKeyCount(), 1);
       again->release();
       settings->release();
       // Releasing the settings must take them out of the manager's handlers, which would
       // otherwise go on pointing at a deleted object.
       EXPECT_EQ(std::count(manager.handlers().begin(), manager.handlers().end(), settings), 0);
     }},
    {"customview.visible values are bound and enabled as the items stand",
     [](Fixture& f) {
       auto* settings = f.make<UExtCustomViewSettings>("Strip");
       ASSERT_TRUE(settings);
       f.attach(*settings);
       // The part after the prefix is the item's name. The settings answer such a name themselves
       // with the item's own value, not with a copy.
       UValue* left = settings->findValue("customview.visible.Left");
       ASSERT_NE(left, nullptr);
       EXPECT_EQ(left, settings->getItemValue("Left"));
       EXPECT_EQ(left->getTag(), UExtCustomSettingsItem::kValueTag);
       // The value reports its changes to its controller, and in this way a control bound to it
       // reaches the settings.
       EXPECT_EQ(left->getController(), settings);
       struct Row {
         const char* item;
         int32_t value;
         bool enabled;
       };
       // Fader is fixed: on, and not to be switched. Left is on and may be switched. Gone cannot
       // show because of its condition, so its value is off and disabled.
       for (const Row& row : {Row{"Fader", 1, false}, Row{"Left", 1, true}, Row{"Gone", 0, false}}) {
         UValue* value = settings->findValue((std::string("customview.visible.") + row.item).c_str());
         ASSERT_NE(value, nullptr) << row.item;
         EXPECT_EQ(value->getValue(), row.value) << row.item;
         EXPECT_EQ(value->isEnabled(), row.enabled) << row.item;
       }
       // Other names go to the custom view's controller.
       EXPECT_EQ(settings->findValue("customview.visible.Nobody"), nullptr);
       EXPECT_EQ(settings->findValue("volume"), nullptr);
       EXPECT_EQ(f.parent.asked, (std::vector<std::string>{"customview.visible.Nobody", "volume"}));
       // A control switching the value off hides the item once the messenger delivers.
       left->setValueEx(0, true);
       // Nothing has moved yet, as the change waits in the messenger. Checks of the items must
       // come after dispatchPending.
       EXPECT_EQ(Fixture::order(*settings), "Fader Left Gone");
       FMessenger::instance->dispatchPending();
       EXPECT_EQ(Fixture::order(*settings), "Fader -Left Gone");
       // An item's name serves as a condition that holds while the item is visible.
       EXPECT_FALSE(settings->testCondition("Left"));
       // Switching on an item that cannot show does nothing.
       settings->getItemValue("Gone")->setValueEx(1, true);
       // The refusal happens at the value already: no message is queued, so there is nothing to
       // deliver.
       EXPECT_FALSE(FMessenger::instance->hasPending(static_cast<CmObject*>(settings)));
       settings->release();
     }},
    {"Setup and WindowPos are stored and come back with the next settings of the name",
     [](Fixture& f) {
       // The store outlives the settings and the fixture. It is emptied before, so that no earlier
       // state is read, and again at the end, so that none is left for others.
       FDefaultPool::instance()->removeDefaults("Strip");
       auto* settings = f.make<UExtCustomViewSettings>("Strip");
       ASSERT_TRUE(settings);
       f.attach(*settings);
       settings->setItemVisible(settings->findItem("Left"), false);
       f.window->setPosition(UPointCoords{70, 80});
       settings->store();
       settings->release();
       // Moves the window away, so that 70, 80 can come back from the store alone.
       f.window->setPosition(UPointCoords{0, 0});

       auto* next = f.make<UExtCustomViewSettings>("Strip");
       ASSERT_TRUE(next);
       // Attaching does not read the store, as the unchanged order below shows; restore() does. It
       // also needs the attached view, through which it finds the window to move.
       next->attachView(f.customView, &f.layout, &f.parent);
       EXPECT_EQ(Fixture::order(*next), "Fader Left Gone");
       next->restore();
       EXPECT_EQ(Fixture::order(*next), "Fader -Left Gone");
       UPointCoords where;
       f.window->getPosition(where);
       EXPECT_EQ(where.x, 70);
       EXPECT_EQ(where.y, 80);
       next->release();
       FDefaultPool::instance()->removeDefaults("Strip");
       // Nothing is stored under an empty name.
       UCustomViewSettings unnamed;
       unnamed.store();
       EXPECT_EQ(FDefaultPool::instance()->getDefaults("", 0, false), nullptr);
     }},
};

// The headless layer with a messenger, a controller and an empty command manager of the test's
// own; the fixture skin loaded into the active wizard; a custom view inside a window.
class CustomViewSettingsPieces : public skin_upper_test::HeadlessLayer {
 protected:
  void SetUp() override {
    skin_upper_test::HeadlessLayer::SetUp();
    // A fatal failure in the base only leaves the base's SetUp, so it has to be asked for here
    // before building on a layer that is not complete.
    if (HasFatalFailure()) return;
    // Problems the headless platform finds are turned into failures of the running test.
    plat::ui::headless::setFailureReporter([](const std::string& what) { ADD_FAILURE() << what; });
    UCustomViewSettings::installMaker();
    folder = testing_support::makeTempFolder("customsettings");
    writeFile(folder + "/skin.xml", kSkin);
    FNPath path((folder + "/skin.xml").c_str(), FPath::kFile);
    ASSERT_TRUE(fixture.wizard.load(path)) << fixture.wizard.getErrorMessage().text();
    previous = UIWizard::getActive();
    UIWizard::setActive(&fixture.wizard);
    fixture.window = new UWindow(URect(0, 0, 400, 300));
    // Starts at 10 x 10, smaller than any template, since the layout places the items' views
    // without regard to it here.
    fixture.customView = new UView(URectCoords{0, 0, 10, 10}, "custom");
    fixture.window->addSubview(fixture.customView);
    fixture.layout.init(URowColumnLayout::kRow);
  }
  void TearDown() override {
    // The order matters. Waiting messages are delivered while their receivers still live, then the
    // window goes, and what its release may have queued is discarded further down instead of
    // delivered.
    messenger.dispatchPending();
    // Null when SetUp stopped early; TearDown runs in that case too.
    if (fixture.window) fixture.window->release();
    UIWizard::setActive(previous);
    messenger.discardPending();
    EXPECT_TRUE(plat::ui::headless::checkAnswersUsed());
    skin_upper_test::HeadlessLayer::TearDown();
  }
  Fixture fixture;
  std::string folder;
  UIWizard* previous = nullptr;
};

// Runs each entry of kCases as a test of its own, with a fresh fixture, window and wizard.
class CustomViewSettings : public CustomViewSettingsPieces, public ::testing::WithParamInterface<Case> {};

TEST_P(CustomViewSettings, Behaves) { GetParam().run(fixture); }

// The items' and groups' flag reads and indexes, and the settings' style words from the skin.
TEST_F(CustomViewSettingsPieces, FlagsIndexesAndStyleWords) {
  UCustomSettingsItem item("x", "X", "", UCustomSettingsItem::kFloating | UCustomSettingsItem::kFixed);
  item.setHidden(true);
  // Hidden is one bit, 0x02, beside the two given at construction, 0x21. Clearing it must leave
  // those two alone. The item itself lets a fixed one be marked; refusing that is up to the
  // settings.
  EXPECT_EQ(item.style, 0x23);
  item.setHidden(false);
  EXPECT_EQ(item.style, 0x21);
  EXPECT_TRUE(item.isFloating());
  EXPECT_FALSE(item.isSizable());
  // An item has no index before it is added; afterwards the index is its position in the list, as
  // the third item below shows.
  EXPECT_EQ(item.index, -1);

  UCustomViewSettings settings("s");
  // The settings take over each new item, so nothing is released here.
  for (const char* name : {"a", "b", "c"}) settings.addItem(new UCustomSettingsItem(name, name, "", 0));
  EXPECT_EQ(settings.itemAt(2)->index, 2);
  // A group is at the top when it names no parent, whether the name is empty or null.
  EXPECT_TRUE(UCustomSettingsGroup("g", "", 0, 0).isTopLevel());
  EXPECT_TRUE(UCustomSettingsGroup("g", nullptr, 0, 0).isTopLevel());
  EXPECT_FALSE(UCustomSettingsGroup("g", "top", 0, 0).isTopLevel());
  EXPECT_EQ(item.group, 0) << "an item without a group";

  // Every string and the value of an extended item go once with it (ASan tells a double free).
  auto* extended = new UExtCustomSettingsItem("n", "t", "c", 0, "group", "command", UKeyCode());
  extended->alternative = "alt";
  EXPECT_STREQ(extended->getGroupName().text(), "group");
  EXPECT_STREQ(extended->getCommand().text(), "command");
  EXPECT_EQ(extended->getView(), nullptr);
  extended->release();

  struct Row {
    const char* name;
    bool extended, commands, vertical, noMenu;
    int32_t items, variants;
  };
  // Variants are counted apart from items: Mixer's four elements are 3 items and 1 variant,
  // Strip's five are 3 and 2. Rack's customgroup is not counted as an item.
  for (const Row& row : {Row{"Mixer", false, false, false, false, 3, 1}, Row{"Strip", true, true, false, false, 3, 2},
                         Row{"Rack", true, false, false, false, 3, 0}}) {
    CmObject* made = fixture.wizard.getDescription()->getCustomSettings(row.name);
    // The extended class derives from this one, so the cast takes both; the second cast below
    // checks that the style word "extended" also picked the class.
    auto* read = dynamic_cast<UCustomViewSettings*>(made);
    ASSERT_NE(read, nullptr) << row.name;
    EXPECT_EQ(read->isExtended(), row.extended) << row.name;
    EXPECT_EQ(dynamic_cast<UExtCustomViewSettings*>(read) != nullptr, row.extended) << row.name;
    EXPECT_EQ(read->hasCommands(), row.commands) << row.name;
    EXPECT_EQ(read->isVertical(), row.vertical) << row.name;
    EXPECT_EQ(read->hasNoMenu(), row.noMenu) << row.name;
    EXPECT_EQ(read->getItems().count(), row.items) << row.name;
    EXPECT_EQ(read->getVariants().count(), row.variants) << row.name;
    read->release();
  }
  EXPECT_EQ(fixture.wizard.getDescription()->getCustomSettings("Nobody"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, CustomViewSettings, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // A test's name may hold letters and digits here, so blanks and
                           // punctuation are dropped: "Default restores the element's state"
                           // becomes "Defaultrestorestheelementsstate4". The cut at 60 could make
                           // two names equal, and the index at the end keeps them apart.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name.substr(0, 60) + std::to_string(info.index);
                         });

}  // namespace
