// Combo boxes and password displays: the field and the drop button's place, the list of the list
// value's numbers chosen by click and by Return, a choice told or not told to the text value's
// controller (a menu value's always), the value menu, the keys and the drop button, and a password
// drawn as asterisks over a value that keeps its text.
#include "framework/ui/widgets/UComboBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UPasswordDisplay.h"
#include "framework/ui/widgets/UUpDownBox.h"
#include "tests/framework/ui/widgets/DisplayTestSupport.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

// Numbers that read as "n=<number>".
class NamedNumbers final : public UIntValue {
 public:
  // The bounds go to the base class before the starting number is set.
  NamedNumbers(int32_t minimum, int32_t maximum, int32_t number) : UIntValue(minimum, maximum) { setValue(number); }
  // This text is what a choice puts into the text value, so a test can tell a chosen "n=3" from
  // the "typed" it started with.
  void toString(CmStr& text) const override { text = ("n=" + std::to_string(getValue())).c_str(); }
};

// Tells what it hears of the text value, beside the fixture's log of the list value.
class ComboTextLog final : public CmObject {
 public:
  // Counts messages with code 1 that come from a value and ignores the rest, so told is the number
  // of times the text value reported a change.
  void update(CmObject* changed, int32_t code) override {
    if (code == 1 && dynamic_cast<UValue*>(changed)) ++told;
  }
  int32_t told = 0;
};

class ComboBoxTest : public SwitchFixture {
 protected:
  // A combo 120 x 20 at (10, 10) of the window.
  UComboBox* place(UValue* text, UValue* list, const char* styleText = nullptr) {
    // The order of the arguments matters: the text value comes before the list value, and either
    // may be null.
    return window->add(UComboBox::createFromSkin(URectCoords{10, 10, 130, 30}, UTextDisplay::kFramed, styleText, text,
                                                 list, UTextDisplay::kLeft, nullptr));
  }
  // The screen point of the middle of list row `row` below the combo.
  static ui::Point rowPoint(UComboBox& combo, int32_t row) {
    // Starts from the combo's lower left corner in screen coordinates, goes down by whole rows and
    // then half a row. With rows 16 high, row 2 would be hit 2 * 16 + 8 = 40 below the combo. The
    // row height comes from the current scheme.
    UPointCoords below{0, combo.getHeight()};
    combo.localToScreen(below);
    const int32_t height = UScheme::getCurrent()->getMetric(UScheme::kListRowHeight);
    return ui::Point{below.x + 10, below.y + row * height + height / 2};
  }
  static std::string textOf(UValue* value) {
    CmStr text;
    value->toString(text);
    return text.text();
  }
};

TEST_F(ComboBoxTest, TheFieldFillsTheComboButForTheDropButtonAtItsRight) {
  CmRef<UValue> text(new UStringValue("x"));
  UComboBox* combo = place(text.get(), nullptr);
  UView* field = combo->getEditView();
  ASSERT_NE(dynamic_cast<UTextEdit*>(field), nullptr);
  EXPECT_TRUE(field->getFrame().isEqual(URect(0, 0, 107, 20)));
  // The field is tied to both sides and so follows the combo's width, while the button, tied to
  // the right side, keeps its width of 120 - 107 = 13 and moves along with the edge.
  EXPECT_EQ(field->getAttachment(), UView::kAttachLeft | UView::kAttachRight);
  // The field edits the text value itself and not a copy, so typing and choosing from the list end
  // up in the same place.
  EXPECT_EQ(static_cast<UControl*>(field)->getValue(), text.get());
  UUpDownBox* button = combo->getDropButton();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->getFrame().isEqual(URect(107, 0, 120, 19)));
  EXPECT_EQ(button->getStyle(), UUpDownBox::kDown);
  EXPECT_EQ(button->getAttachment(), UView::kAttachRight);
  // The combo is the controller of the button's value and knows it by the tag. This is how a press
  // of the button reaches the combo and opens the list.
  EXPECT_EQ(button->getValue()->getController(), combo);
  EXPECT_EQ(button->getValue()->getTag(), UComboBox::kDropButtonTag);
  EXPECT_EQ(combo->getPopupHeight(), 100);
  // A skin rectangle without a size takes the scheme's data-field size.
  CmRef<UComboBox> sized(UComboBox::createFromSkin(URectCoords{0, 0, 0, 0}, 0, nullptr, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(sized->getWidth(), UScheme::getCurrent()->getMetric(UScheme::kDataFieldWidth));
  EXPECT_EQ(sized->getHeight(), UScheme::getCurrent()->getMetric(UScheme::kDataFieldHeight));
}

// A row stands for the minimum plus its index: with 3 to 6, row 0 is 3 and row 3 is 6. The current
// number 5 makes row 5 - 3 = 2 the current one, which is the row Return takes.
TEST_F(ComboBoxTest, TheListShowsTheNumbersFromTheMinimumAndTheChoiceGoesToBothValues) {
  struct Case {
    const char* what;
    int32_t row;  // clicked; -1 Return, which takes the current row
    int32_t chosen;
    int32_t number;
  };
  // 3..6 at 5: four rows, row 2 current.
  const Case cases[] = {
      {"row 0 is the minimum", 0, 0, 3},
      {"Return takes the current row", -1, 2, 5},
      {"row 3 is the last", 3, 3, 6},
  };
  for (const Case& c : cases) {
    CmRef<UValue> text(new UStringValue("typed"));
    CmRef<UValue> list(new NamedNumbers(3, 6, 5));
    list->setObject(&log, 4, false);
    // The log belongs to the fixture and is shared by the cases, so it is emptied before each one.
    log.sets.clear();
    UComboBox* combo = place(text.get(), list.get());
    // The input is scripted before openList is called, because that call returns with the choice
    // already made.
    if (c.row >= 0)
      hl::click(rowPoint(*combo, c.row));
    else
      hl::key(ui::VK_RETURN);
    EXPECT_EQ(combo->openList(), c.chosen) << c.what;
    EXPECT_EQ(list->getValue(), c.number) << c.what;
    // Exactly one entry: the list value's controller hears of a choice once.
    EXPECT_EQ(log.sets, std::vector<int32_t>({c.number})) << c.what;
    EXPECT_EQ(textOf(text.get()), "n=" + std::to_string(c.number)) << c.what;
    // The combo is removed and released so that the next case's combo stands alone at the same
    // place.
    window->window->removeSubview(combo);
    combo->release();
  }
}

TEST_F(ComboBoxTest, AChoiceTellsTheTextValuesControllerUnlessTheStyleSaysNotButAMenuAlwaysDoes) {
  struct Case {
    const char* what;
    const char* styleText;
    bool menu;
    int32_t told;
  };
  // The style word silences the text value's controller for a list of numbers, 0 instead of 1, but
  // makes no difference for a menu value, which tells it once either way.
  const Case cases[] = {
      {"list, default", nullptr, false, 1},
      {"list, noTargetUpdateOnSelect", "framed noTargetUpdateOnSelect", false, 0},
      {"menu, default", nullptr, true, 1},
      {"menu, noTargetUpdateOnSelect", "noTargetUpdateOnSelect", true, 1},
  };
  for (const Case& c : cases) {
    // Declared before the text value, so it is destroyed after the value that has it as
    // controller.
    ComboTextLog heard;
    CmRef<UValue> text(new UStringValue("typed"));
    text->setObject(&heard, 9, false);
    UMenu* menu = new UMenu(UMenu::kPopupMenu);
    menu->addItem("Ten", 10, nullptr);
    menu->addItem("Twenty", 20, nullptr);
    // The cast gives both branches a common type, since pointers to two unrelated value classes
    // would not convert to each other.
    CmRef<UValue> list(c.menu ? static_cast<UValue*>(new UMenuValue(menu, true)) : new NamedNumbers(3, 6, 5));
    // The test gives up its own reference here, so from now on the menu lives by what the menu
    // value holds.
    menu->release();
    UComboBox* combo = place(text.get(), list.get(), c.styleText);
    // Both style texts contain noTargetUpdateOnSelect, so the flag is expected to be set just
    // where no style text is given.
    EXPECT_EQ(combo->getUpdateTarget(), c.styleText == nullptr) << c.what;
    // A menu value opens a popup menu, which is answered by position: "#2" is the second item,
    // Twenty. A list of numbers is answered by a click on row 0, the minimum 3.
    if (c.menu)
      hl::answerPopupMenu("#2");
    else
      hl::click(rowPoint(*combo, 0));
    EXPECT_GE(combo->openList(), 0) << c.what;
    EXPECT_EQ(textOf(text.get()), c.menu ? "Twenty" : "n=3") << c.what;
    EXPECT_EQ(heard.told, c.told) << c.what;
    if (c.menu) {
      // The value is the item's tag 20 and not its index 1.
      EXPECT_EQ(list->getValue(), 20) << c.what;  // the tag, in tag mode
    }
    window->window->removeSubview(combo);
    combo->release();
  }
}

TEST_F(ComboBoxTest, ACancelledListOrNoListValueChangesNothing) {
  CmRef<UValue> text(new UStringValue("typed"));
  UComboBox* bare = place(text.get(), nullptr);
  // Without a list value there is nothing to show, so both calls return -1 at once and need no
  // scripted input.
  EXPECT_EQ(bare->openList(), -1);
  EXPECT_EQ(bare->openValueMenu(), -1);
  CmRef<UValue> list(new NamedNumbers(3, 6, 5));
  bare->setListValue(list.get());
  // Escape closes the list without a choice. The result is negative, and neither the number nor
  // the typed text is touched.
  hl::key(ui::VK_ESCAPE);
  EXPECT_LT(bare->openList(), 0);
  EXPECT_EQ(list->getValue(), 5);
  EXPECT_EQ(textOf(text.get()), "typed");
}

TEST_F(ComboBoxTest, DownAndThePressedDropButtonOpenTheListAndUpGoesToTheView) {
  CmRef<UValue> text(new UStringValue("typed"));
  CmRef<UValue> list(new NamedNumbers(3, 6, 5));
  UComboBox* combo = place(text.get(), list.get());
  hl::click(rowPoint(*combo, 1));
  // True means the key was used: the list opens and the click scripted above takes row 1, 3 + 1 =
  // 4. The up arrow returns false and leaves the number alone.
  EXPECT_TRUE(combo->keyDown(UKeyCode(0, UKeyCode::kDownArrow, 0)));
  EXPECT_EQ(list->getValue(), 4);
  EXPECT_FALSE(combo->keyDown(UKeyCode(0, UKeyCode::kUpArrow, 0)));
  EXPECT_EQ(list->getValue(), 4);
  // The button's value at its maximum is the press; at its minimum nothing opens.
  UValue* pressed = combo->getDropButton()->getValue();
  // No click is scripted for this one, since a value going to its minimum is not to open the list.
  pressed->editValue(0);
  EXPECT_EQ(list->getValue(), 4);
  hl::click(rowPoint(*combo, 3));
  // 100 is the maximum of the button's value. The list opens inside this call, and the click on
  // row 3 gives 3 + 3 = 6.
  pressed->editValue(100);
  EXPECT_EQ(list->getValue(), 6);
  EXPECT_EQ(textOf(text.get()), "n=6");
}

TEST_F(ComboBoxTest, AChoiceFocusesTheFieldAndTheWindowForgetsItWhenTheComboGoes) {
  CmRef<UValue> list(new NamedNumbers(3, 6, 5));
  // There is no text value here, and the choice must still succeed and move the focus to the field
  // inside the combo, not to the combo itself.
  UComboBox* combo = place(nullptr, list.get());
  hl::click(rowPoint(*combo, 0));
  ASSERT_EQ(combo->openList(), 0);
  EXPECT_EQ(window->window->getFocusView(), combo->getEditView());
  window->window->removeSubview(combo);
  combo->release();
  // The field went with the combo: the window must not reach it through its old parent links.
  EXPECT_EQ(window->window->getFocusView(), nullptr);
}

TEST_F(ComboBoxTest, TheValueMenuSetsTheNumberOfTheChosenIndex) {
  CmRef<UValue> text(new UStringValue("n=5"));
  CmRef<UValue> list(new NamedNumbers(3, 6, 5));
  list->setObject(&log, 4, false);
  UComboBox* combo = place(text.get(), list.get());
  // The answer counts items from 1 while the result counts from 0, so "#4" comes back as index 3
  // and sets the number 3 + 3 = 6. The text value and the list value's controller follow as they
  // do for a choice from the list.
  hl::answerPopupMenu("#4");
  EXPECT_EQ(combo->openValueMenu(), 3);
  EXPECT_EQ(list->getValue(), 6);
  EXPECT_EQ(log.sets, std::vector<int32_t>({6}));
  EXPECT_EQ(textOf(text.get()), "n=6");
}

TEST_F(ComboBoxTest, ACopySharesTheListValueAndHasItsOwnFieldAndButton) {
  CmRef<UValue> text(new UStringValue("typed"));
  CmRef<UValue> list(new NamedNumbers(3, 6, 5));
  CmRef<UComboBox> combo(UComboBox::createFromSkin(URectCoords{0, 0, 120, 20}, 0, "noTargetUpdateOnSelect",
                                                   text.get(), list.get(), 0, nullptr));
  // Set to something other than the default of 100, so that the 60 found in the copy can only have
  // come from the original.
  combo->setPopupHeight(60);
  CmRef<UComboBox> copy(new UComboBox(*combo));
  EXPECT_EQ(copy->getListValue(), list.get());
  EXPECT_EQ(copy->getTextValue(), text.get());
  EXPECT_FALSE(copy->getUpdateTarget());
  EXPECT_EQ(copy->getPopupHeight(), 60);
  ASSERT_NE(copy->getEditView(), nullptr);
  // The values are shared but the views are not: the copy builds a field of its own, whose parent
  // is the copy. Its two subviews are that field and the drop button.
  EXPECT_NE(copy->getEditView(), combo->getEditView());
  EXPECT_EQ(copy->getEditView()->getParent(), copy.get());
  EXPECT_EQ(copy->countSubviews(), 2);
  // Replacing the field drops the old one.
  copy->setEditView(nullptr);
  // The one subview left is the drop button.
  EXPECT_EQ(copy->countSubviews(), 1);
}

class PasswordDisplayTest : public SwitchFixture {};

TEST_F(PasswordDisplayTest, ItDrawsOneAsteriskPerCharacterAndItsValueKeepsTheText) {
  CmRef<UValue> secret(new UStringValue("abc"));
  CmRef<UPasswordDisplay> field(new UPasswordDisplay(URectCoords{0, 0, 100, 20}, 0, secret.get(), nullptr));
  EXPECT_TRUE(field->getCell().getFlags() & UTextEditCell::kPassword);
  const std::vector<std::string> strings = display_test::drawnStrings(*field);
  ASSERT_EQ(strings.size(), 1u);
  // The first six characters are the two quotes, the three asterisks for "abc" and the space after
  // them. What follows in the string is not compared.
  EXPECT_EQ(strings[0].substr(0, 6), "'***' ");
  // Drawing asterisks does not depend on this mask. While it is off, getText gives the real text
  // although the field draws "***"; once it is set, getText gives the asterisks too.
  EXPECT_FALSE(field->isMasked());
  CmStr text;
  field->getText(text);
  EXPECT_STREQ(text.text(), "abc");
  CmStr held;
  secret->toString(held);
  EXPECT_STREQ(held.text(), "abc");
  field->setMask(true);
  field->getText(text);
  EXPECT_STREQ(text.text(), "***");
  // Made over a text of its own.
  CmRef<UPasswordDisplay> own(new UPasswordDisplay(URectCoords{0, 0, 100, 20}, 0, "four", nullptr));
  own->getText(text);
  EXPECT_STREQ(text.text(), "four");
  EXPECT_TRUE(own->getCell().getFlags() & UTextEditCell::kPassword);
}

}  // namespace
