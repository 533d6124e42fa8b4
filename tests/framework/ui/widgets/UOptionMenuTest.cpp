// Option menus: scripted menu and list choices in each mode, the key and wheel steps, the
// "hidefirst" field, the triangle glyph pixel for pixel, and a controller that removes the menu
// while its popup is up.
#include "framework/ui/widgets/UOptionMenu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"
#include "tests/framework/ui/windows/DrawnView.h"

namespace {

using namespace switch_test;

// Runs option menus against a scripted user: a test queues the popup answer, click or key first,
// then calls mouseDown, which runs the popup to its end before it returns, so results can be
// checked at once. Outcomes are read from the bound value, and from the fixture's log where it is
// set as the value's controller. Other tests send keys and wheel messages straight to the view, or
// draw into a bitmap and compare pixels.
constexpr URectCoords kOptionFrame{10, 10, 110, 30};

// A range whose number 2 reads as the separator text.
class SeparatedValue final : public UIntValue {
 public:
  // Five numbers, 0 to 4, put the separator at 2 in the middle, so a step from either neighbour
  // has a choice on the far side to land on.
  SeparatedValue() : UIntValue(0, 4) {}
  void toString(CmStr& text) const override {
    if (getValue() == 2)
      text = IMenuItem::kSeparatorTitle;
    else
      UIntValue::toString(text);
  }
};

class OptionMenuTest : public SwitchFixture {
 protected:
  // A menu of three items tagged 10, 20 and 30.
  static UMenu* threeItems() {
    // The menu is returned with the creator's reference, so the caller has to release it once a
    // view or value has taken the menu.
    auto* menu = new UMenu(UMenu::kPopupMenu);
    menu->addItem("Ten", 10, nullptr);
    menu->addItem("Twenty", 20, nullptr);
    menu->addItem("Thirty", 30, nullptr);
    return menu;
  }
  UOptionMenu* placed(UOptionMenu* menu) { return window->add(menu); }
  static FMessage wheel(int64_t distance, int64_t axis = 1) {
    FMessage message("Wheel");
    message.setInt("Distance", distance);
    message.setInt("Axis", axis);
    return message;
  }
};

TEST_F(OptionMenuTest, MenuChoicesSetTheTagTheIndexOrTheRangeNumber) {
  struct Case {
    const char* what;
    bool ownMenu;  // a menu value on threeItems(), else a range -1..2
    bool tagMode;
    int32_t style;
    const char* answer;
    int32_t expected;
  };
  // A "#n" answer picks the nth row counted from 1, so the number is minimum + n - 1: on the range
  // -1..2, "#4" gives -1 + 4 - 1 = 2 and "#1" gives -1. By contrast "Twenty" in index mode gives
  // 1, its place counted from 0, not its tag 20.
  const Case cases[] = {
      {"tag mode", true, true, 0, "Thirty", 30},
      {"index mode", true, false, 0, "Twenty", 1},
      {"range", false, false, 0, "#4", 2},
      {"range from its minimum", false, false, 0, "#1", -1},
      {"cancelled", true, true, 0, "", 0},
      {"command menu on a range", false, false, UOptionMenu::kCommandMenu, "#2", 0},
  };
  for (const Case& c : cases) {
    log.sets.clear();
    UOptionMenu* view = nullptr;
    if (c.ownMenu) {
      UMenu* menu = threeItems();
      view = placed(new UOptionMenu(kOptionFrame, c.style, menu, nullptr, nullptr, c.tagMode));
      menu->release();
    } else {
      CmRef<UValue> range(new UIntValue(-1, 2));
      range->setValue(1);
      view = placed(new UOptionMenu(kOptionFrame, c.style, range.get(), "Pick", nullptr));
    }
    view->getValue()->setObject(&log, 1, false);
    const int32_t before = view->getValue()->getValue();
    hl::answerPopupMenu(c.answer);
    EXPECT_TRUE(view->mouseDown(UPointCoords{5, 5})) << c.what;
    EXPECT_FALSE(view->isPopupOpen()) << c.what;
    const int32_t expected = *c.answer ? c.expected : before;
    EXPECT_EQ(view->getValue()->getValue(), expected) << c.what;
    EXPECT_EQ(log.sets, *c.answer ? std::vector<int32_t>{expected} : std::vector<int32_t>{}) << c.what;
    // Removing hands the window's reference back to the test, so release() follows only a
    // successful removal.
    if (window->window->removeSubview(view)) view->release();
  }
}

// A menu value hears that its menu opens before its range is read and that it closed after the
// choice; with the enabling style each item first asks its target whether it can be chosen.
TEST_F(OptionMenuTest, TheMenuValueHearsItsMenuOpenAndCloseAndTheEnablingStyleAsksTheTargets) {
  // Records the calls as letters, so one string shows both their order and that each came exactly
  // once: "orc" is open, range, closed.
  class Watching final : public UMenuValue {
   public:
    using UMenuValue::UMenuValue;
    void menuOpens() override { heard += 'o'; }
    void menuClosed() override { heard += 'c'; }
    void updateRange() override {
      heard += 'r';
      UMenuValue::updateRange();
    }
    std::string heard;
  };
  // Lets only the item tagged 20 be chosen.
  class Target final : public CmObject {
   public:
    int32_t handleMessage(FMessage& message) override {
      if (!message.isMessage("MenuCanSelect")) return 0;
      return message.getInt("Tag") == 20 ? 1 : 0;
    }
  };
  Target target;
  for (const int32_t style : {0, static_cast<int32_t>(UOptionMenu::kUpdateEnabling)}) {
    auto* menu = new UMenu(UMenu::kPopupMenu);
    UMenuItem* ten = menu->addItem("Ten", 10, &target);
    menu->addItem("Twenty", 20, &target);
    CmRef<Watching> value(new Watching(menu, true));
    // ten is still read after this release, so the value has to be holding the menu by now.
    menu->release();
    UOptionMenu* view = placed(new UOptionMenu(kOptionFrame, style, value.get(), nullptr, nullptr));
    hl::answerPopupMenu("Twenty");
    EXPECT_TRUE(view->mouseDown(UPointCoords{5, 5})) << style;
    EXPECT_EQ(value->getValue(), 20) << style;
    EXPECT_EQ(value->heard, "orc") << style;
    // With style 0 Ten stays enabled although the target would refuse tag 10; with kUpdateEnabling
    // the refusal leaves it disabled.
    EXPECT_EQ(ten->isEnabled(), style == 0) << style;
    if (window->window->removeSubview(view)) view->release();
  }
}

TEST_F(OptionMenuTest, AnEditBracketedValueHearsTheOldNumberInsideTheBracketThenTheChoice) {
  struct Case {
    int32_t valueStyle;
    bool bracketed;
    std::vector<std::string> messages;
    std::vector<int32_t> sets;
  };
  // Among these styles the bracket needs both the flag and a value style of 2 or 4; the last two
  // rows each drop one condition. Inside it the log gets the old number 1 and then the choice 3;
  // without it, just 3. Row "#4" of the range 0..3 is 0 + 4 - 1 = 3.
  const Case cases[] = {
      {2, true, {"BeginEdit", "EndEdit"}, {1, 3}},
      {4, true, {"BeginEdit", "EndEdit"}, {1, 3}},
      {1, true, {}, {3}},
      {2, false, {}, {3}},
  };
  for (const Case& c : cases) {
    log.sets.clear();
    log.messages.clear();
    CmRef<UValue> range(new UIntValue(0, 3));
    range->setValue(1);
    range->setStyle(c.valueStyle);
    range->setEditBracketed(c.bracketed);
    range->setSendsEditMessages(true);
    // Attached last, so the setup calls above cannot reach the log.
    range->setObject(&log, 1, false);
    auto* view = placed(new UOptionMenu(kOptionFrame, 0, range.get(), nullptr, nullptr));
    hl::answerPopupMenu("#4");
    view->mouseDown(UPointCoords{5, 5});
    EXPECT_EQ(range->getValue(), 3) << c.valueStyle << c.bracketed;
    EXPECT_EQ(log.messages, c.messages) << c.valueStyle << c.bracketed;
    EXPECT_EQ(log.sets, c.sets) << c.valueStyle << c.bracketed;
    if (window->window->removeSubview(view)) view->release();
  }
}

TEST_F(OptionMenuTest, TheValueAreaLeavesRoomForTheDropDownButton) {
  struct Case {
    int32_t style;
    int32_t right;
  };
  // A view 100 wide gives up the button's width on the right, kLedButtonWidth instead of
  // kButtonWidth with kLed. The last three rows have no room taken away, so the value area reaches
  // the full 100.
  const Case cases[] = {
      {0, 100 - UOptionMenu::kButtonWidth},
      {UOptionMenu::kLed, 100 - UOptionMenu::kLedButtonWidth},
      {UOptionMenu::kNoDropDown, 100},
      {UOptionMenu::kRolloverLook | UOptionMenu::kBorder, 100},
      {UOptionMenu::kInvisibleLook | UOptionMenu::kBorder, 100},
  };
  CmRef<UValue> range(new UIntValue(0, 3));
  for (const Case& c : cases) {
    UOptionMenu view(URectCoords{0, 0, 100, 20}, c.style, range.get(), nullptr, nullptr);
    EXPECT_EQ(view.getBounds().left, 0) << c.style;
    EXPECT_EQ(view.getBounds().right, c.right) << c.style;
  }
  // A titled menu sizes itself to its title, its value area and the button.
  const UOptionMenu titled(URectCoords{0, 0, 300, 20}, 0, range.get(), "Mode", nullptr);
  EXPECT_EQ(titled.getFrame().width(), titled.labelWidth() + titled.getBounds().width() + 4 + 12);
  EXPECT_TRUE(titled.wantsFocus());
  // The same title is passed, but kNoTitle keeps the width at the 300 asked for instead of working
  // it out from the parts.
  const UOptionMenu untitled(URectCoords{0, 0, 300, 20}, UOptionMenu::kNoTitle, range.get(), "Mode", nullptr);
  EXPECT_EQ(untitled.getFrame().width(), 300);
}

TEST_F(OptionMenuTest, ACommandMenuShowsItsTitleAndIgnoresKeysAndTheWheel) {
  CmRef<UValue> range(new UIntValue(0, 3));
  auto* view = placed(new UOptionMenu(kOptionFrame, UOptionMenu::kCommandMenu, range.get(), "Actions", nullptr));
  CmStr text;
  view->getText(text);
  EXPECT_STREQ(text.text(), "Actions");
  // On an ordinary menu End would go to the maximum, 3. Here the key is left unhandled, while the
  // wheel message is answered with 1 as consumed and the number still stays 0.
  EXPECT_FALSE(view->keyDown(UKeyCode(0, UKeyCode::kEnd, 0)));
  FMessage step = wheel(-120);
  EXPECT_EQ(view->handleMessage(step), 1);
  EXPECT_EQ(range->getValue(), 0);
}

TEST_F(OptionMenuTest, PopupSelectListsTheChoicesFromTheMinimum) {
  // A range 3..7 at 5 selects row 2; a click on row 3 sets 3 + 3.
  CmRef<UValue> range(new UIntValue(3, 7));
  range->setValue(5);
  range->setObject(&log, 1, false);
  auto* view = placed(new UOptionMenu(kOptionFrame, UOptionMenu::kPopupSelect, range.get(), nullptr, nullptr));
  // The list opens under the menu, so its rows are measured from the frame's lower left corner, 30
  // - 10 = 20 down in the view's own coordinates. Adding half a row height aims a click at the
  // middle of a row.
  UPointCoords origin{0, kOptionFrame.bottom - kOptionFrame.top};
  view->localToScreen(origin);
  const int32_t row = UScheme::getCurrent()->getMetric(UScheme::kListRowHeight);
  hl::click(ui::Point{origin.x + 10, origin.y + 3 * row + row / 2});
  view->mouseDown(UPointCoords{5, 5});
  EXPECT_EQ(range->getValue(), 6);
  EXPECT_EQ(log.sets, std::vector<int32_t>({6}));
  // The list opens on row current − minimum, which Return chooses.
  range->setValue(4);
  log.sets.clear();
  hl::key(ui::VK_RETURN);
  view->mouseDown(UPointCoords{5, 5});
  EXPECT_EQ(range->getValue(), 4);
  // The log hears the 4 although the number was 4 already: choosing from the list tells the
  // controller even without a change, unlike the key steps.
  EXPECT_EQ(log.sets, std::vector<int32_t>({4}));
  // A menu value in tag mode lists its items' titles and takes the chosen item's tag.
  UMenu* menu = threeItems();
  auto* tagged = placed(new UOptionMenu(URectCoords{10, 40, 110, 60}, UOptionMenu::kPopupSelect, menu, nullptr,
                                        nullptr, true));
  menu->release();
  tagged->getValue()->setValue(20);
  UPointCoords below{0, 20};
  tagged->localToScreen(below);
  hl::click(ui::Point{below.x + 10, below.y + 2 * row + row / 2});
  tagged->mouseDown(UPointCoords{5, 5});
  EXPECT_EQ(tagged->getValue()->getValue(), 30);
}

TEST_F(OptionMenuTest, KeysStepWithinTheRangeAndNotWithAModifier) {
  struct Case {
    uint8_t key;
    uint8_t modifiers;
    int32_t from;
    bool handled;
    int32_t to;
  };
  // Steps stop at the ends of 0..4: PageUp at 0 and PageDown at 4 leave the number alone yet still
  // count as handled. Shift with the down arrow, and the left arrow, are passed on unhandled.
  const Case cases[] = {
      {UKeyCode::kEnd, 0, 1, true, 4},        {UKeyCode::kHome, 0, 3, true, 0},
      {UKeyCode::kUpArrow, 0, 2, true, 1},    {UKeyCode::kPageUp, 0, 0, true, 0},
      {UKeyCode::kPadSubtract, 0, 4, true, 3}, {UKeyCode::kDownArrow, 0, 2, true, 3},
      {UKeyCode::kPageDown, 0, 4, true, 4},   {UKeyCode::kPadAdd, 0, 0, true, 1},
      {UKeyCode::kDownArrow, UKeyCode::kShift, 2, false, 2}, {UKeyCode::kLeftArrow, 0, 2, false, 2},
  };
  CmRef<UValue> range(new UIntValue(0, 4));
  range->setObject(&log, 1, false);
  auto* view = placed(new UOptionMenu(kOptionFrame, 0, range.get(), nullptr, nullptr));
  for (const Case& c : cases) {
    range->setValue(c.from);
    log.sets.clear();
    EXPECT_EQ(view->keyDown(UKeyCode(0, c.key, c.modifiers)), c.handled) << int(c.key);
    EXPECT_EQ(range->getValue(), c.to) << int(c.key);
    // The value is told only of a change.
    EXPECT_EQ(log.sets.size(), c.to != c.from ? 1u : 0u) << int(c.key);
  }
  range->setEnabled(false);
  EXPECT_FALSE(view->keyDown(UKeyCode(0, UKeyCode::kEnd, 0)));
}

TEST_F(OptionMenuTest, TheWheelStepsOverASeparatorAndIgnoresTheHorizontalAxis) {
  CmRef<UValue> value(new SeparatedValue);
  value->setValue(1);
  auto* view = placed(new UOptionMenu(kOptionFrame, 0, value.get(), nullptr, nullptr));
  // An ordinary value steps down on a positive distance.
  FMessage down = wheel(-3);
  EXPECT_EQ(view->handleMessage(down), 1);
  EXPECT_EQ(value->getValue(), 3);
  FMessage up = wheel(240);
  EXPECT_EQ(view->handleMessage(up), 1);
  EXPECT_EQ(value->getValue(), 1);
  FMessage sideways = wheel(-1, 2);
  EXPECT_EQ(view->handleMessage(sideways), 1);
  EXPECT_EQ(value->getValue(), 1);
  // A value of style 4 turns the direction round.
  value->setStyle(4);
  FMessage again = wheel(1);
  view->handleMessage(again);
  EXPECT_EQ(value->getValue(), 3);
}

TEST_F(OptionMenuTest, HideFirstShowsAnEmptyFieldAtTheMinimum) {
  CmRef<UValue> range(new UIntValue(0, 9));
  // Counts the distinct colours inside the value area. A blank field holds just the background, so
  // 1 means nothing was written; the drop-down button lies outside this area and its glyph does
  // not count.
  const auto inkIn = [&](int32_t number) {
    range->setValue(number);
    auto* view = new UOptionMenu(URectCoords{0, 0, 60, 18}, UOptionMenu::kHideFirst, range.get(), nullptr, nullptr);
    view->setBackground(UBrush(UColor(0x00C8C8C8u)));  // apart from the text
    const URect area = view->getBounds();
    const plat::ui::Surface s = drawn_view::drawn(view);
    std::set<uint32_t> colours;
    for (int32_t y = area.top; y < area.bottom; ++y)
      for (int32_t x = area.left; x < area.right; ++x) colours.insert(s.value(x, y));
    return colours.size();
  };
  EXPECT_EQ(inkIn(0), 1u);
  EXPECT_GT(inkIn(8), 1u);
}

TEST_F(OptionMenuTest, TheTriangleGlyphPointsEachWay) {
  // The pixels of each direction, as rows of a 7 x 7 box whose centre is (3, 3); a segment's end
  // point is not drawn.
  const std::vector<std::string> expected[4] = {
      {"....#..", "...##..", "...##..", "..###..", "....#..", ".......", "......."},
      {"..#....", "..##...", "..###..", "..##...", "..#....", ".......", "......."},
      {".......", ".......", "..#....", ".###...", "#####..", ".......", "......."},
      {".......", ".......", ".#####.", "..###..", "...#...", ".......", "......."},
  };
  for (int32_t direction = 0; direction < 4; ++direction) {
    CmRef<UBitmap> bitmap(new UBitmap(9, 9));
    bitmap->getHandle();
    {
      CmRef<UOffscreen> device(new UOffscreen(*bitmap));
      device->setBrush(UBrush(UColor(0xFFFFFF)));
      device->fillRect(URectCoords{0, 0, 9, 9});
      device->setPen(UPen(UColor(0x000000)));
      // Centre ((9 - 0) / 2 + 0 - 1, 9 / 2) = (3, 4) of the bitmap; the box starts at (0, 1).
      drawTriangleGlyph(*device, URectCoords{0, 0, 9, 9}, direction);
    }
    const plat::ui::Surface s = drawn_view::readBack(*bitmap);
    std::vector<std::string> rows;
    // The 7 x 7 box begins at bitmap row 1, so box row 3 is bitmap row 4, the glyph's centre;
    // black pixels have the value 0 and become '#'.
    for (int32_t y = 1; y < 8; ++y) {
      std::string row;
      for (int32_t x = 0; x < 7; ++x) row += s.value(x, y) == 0 ? '#' : '.';
      rows.push_back(row);
    }
    EXPECT_EQ(rows, expected[direction]) << direction;
    // Nothing outside the box.
    for (int32_t x = 0; x < 9; ++x) EXPECT_NE(s.value(x, 0), 0u) << direction;
  }
}

TEST_F(OptionMenuTest, TheStyleKeywordsGiveTheirBits) {
  uint32_t all = 0;
  for (const UStyleWord& k : UOptionMenu::kStyleKeywords) {
    // Tested before the bits are added to all, or a word would clash with its own bits.
    EXPECT_EQ(k.bits & all, 0u) << k.word;
    all |= k.bits;
  }
  EXPECT_EQ(all, 0xFB8237u);
  EXPECT_STREQ(UOptionMenu::kStyleKeywords[13].word, "hidefirst");
}

TEST_F(OptionMenuTest, AControllerThatRemovesTheMenuDuringItsPopupLeavesNoFreedAccess) {
  CmRef<UValue> range(new UIntValue(0, 3));
  range->setObject(&log, 1, false);
  auto* view = placed(new UOptionMenu(kOptionFrame, UOptionMenu::kBorder, range.get(), nullptr, nullptr));
  // Runs inside mouseDown when the log hears the choice, so the view can lose its last reference
  // while its own method is still on the stack.
  log.onChange = [&] {
    if (window->window->removeSubview(view)) view->release();
  };
  hl::answerPopupMenu("#3");
  view->mouseDown(UPointCoords{5, 5});
  // From here the view may be gone, so just the range is read, which the test's own reference
  // keeps alive; "#3" of 0..3 is 2.
  EXPECT_EQ(range->getValue(), 2);
  EXPECT_EQ(log.sets, std::vector<int32_t>({2}));
}

}  // namespace
