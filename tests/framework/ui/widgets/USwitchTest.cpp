// The switches: their keyword tables, which frame of the strip each state shows (read back by
// pixel), presses and the Return key on the input timeline and the fake clock, menus from the
// headless back end's answers, blinking, actions and skin events, clones, and a press loop whose
// switch goes away under it.
#include "framework/ui/widgets/USwitch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "platform/ui/Menu.h"
#include "tests/common/commands/LastPopupItems.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"
#include "tests/framework/ui/windows/DrawnView.h"

namespace {

using namespace switch_test;

// A switch whose pressed mark the test sets.
class MarkedSwitch : public USwitch {
 public:
  using USwitch::USwitch;
  using USwitchBase::setPressed;
};

// A value with a range of its own.
CmRef<UValue> rangeValue(int32_t minimum, int32_t maximum, int32_t number) {
  // The range is fixed in the constructor before the number is set, so a number such as 2 in 0 to
  // 3 already has its own limits when it arrives.
  CmRef<UValue> value(new UIntValue(minimum, maximum));
  value->setValue(number);
  return value;
}

TEST(SwitchKeywordTest, KindKeywordsNameTheNineKindsInOrder) {
  const char* names[] = {"push", "onoff", "on", "button", "menu", "commandmenu", "repeat", "multiple", "notify"};
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_STREQ(USwitchBase::kKindKeywords[i].keyword, names[i]);
    // A kind is a number from 0 to 8, equal to its place in the table, and not a flag of its own.
    // Inserting a keyword in the middle would shift the ones after it.
    EXPECT_EQ(USwitchBase::kKindKeywords[i].bits, i);
  }
}

TEST(SwitchKeywordTest, OptionKeywordsGiveTheirBitsAndEditSharesClickThrough) {
  struct Row {
    const char* keyword;
    int32_t bits;
  };
  const Row rows[] = {{"immediate", 0x100},   {"rollover", 0x400}, {"nodraw", 0x800}, {"modifiedclick", 0x1000},
                      {"clickthrough", 0x2000}, {"edit", 0x2000},  {"shaped", 0x4000}, {"scheme", 0x8000},
                      {"action", 0x10000}};
  for (const Row& row : rows) EXPECT_EQ(USwitchBase::styleFromKeywords(row.keyword), row.bits) << row.keyword;
  // Space, comma and bar all separate keywords, and an unknown word adds nothing. The kind number
  // and the option bits are combined into one style: 7, 0x400 and 0x100 make 0x507.
  EXPECT_EQ(USwitchBase::styleFromKeywords("multiple rollover, immediate|nonsense"), 7 | 0x400 | 0x100);
  // A null string gives 0, which is also the number of the "push" kind.
  EXPECT_EQ(USwitchBase::styleFromKeywords(nullptr), 0);
}

class SwitchFrameTest : public SwitchFixture {};

// The colour the switch shows in its middle, drawn alone.
uint32_t shownColour(USwitch* view) {
  // The added reference leaves the caller's own one untouched, as the caller still releases the
  // view once after reading the colour.
  view->addRef();
  const plat::ui::Surface s = drawn_view::drawn(view);
  // Each frame of the test strip has one colour, so a single pixel from the middle tells which
  // frame was drawn.
  return s.value(kStripWidth / 2, kFrameHeight / 2);
}

TEST_F(SwitchFrameTest, EachStateShowsItsFrameOfTheStrip) {
  struct Case {
    const char* what;
    int32_t style;
    int32_t minimum, maximum, number;
    bool hilite, pressed;
    int32_t frames;  // of the strip
    int32_t shown;
  };
  constexpr int32_t R = USwitchBase::kRollover;
  // A group has two frames, or three with rollover, and the index is group * size plus 1 for
  // pressed or 2 for hovered. An on/off switch that is on and hovered gives 1 * 3 + 2 = 5. The
  // range 0 to 3 makes three groups, so 2 hovered gives 2 * 3 + 2 = 8, while 3 is held to the last
  // group and gives 2 * 2 = 4.
  const Case cases[] = {
      {"onoff off", USwitchBase::kOnOff, 0, 1, 0, false, false, 4, 0},
      {"onoff off pressed", USwitchBase::kOnOff, 0, 1, 0, false, true, 4, 1},
      {"onoff on", USwitchBase::kOnOff, 0, 1, 1, false, false, 4, 2},
      {"onoff on pressed", USwitchBase::kOnOff, 0, 1, 1, false, true, 4, 3},
      {"onoff rollover on hovered", USwitchBase::kOnOff | R, 0, 1, 1, true, false, 6, 5},
      {"onoff rollover off hovered", USwitchBase::kOnOff | R, 0, 1, 0, true, false, 6, 2},
      {"push released", USwitchBase::kPush, 0, 1, 0, false, false, 2, 0},
      {"push held", USwitchBase::kPush, 0, 1, 1, false, false, 2, 1},
      {"push rollover hovered", USwitchBase::kPush | R, 0, 1, 0, true, false, 3, 2},
      {"multiple 2", USwitchBase::kMultiple | R, 0, 3, 2, false, false, 9, 6},
      {"multiple 2 hovered", USwitchBase::kMultiple | R, 0, 3, 2, true, false, 9, 8},
      {"multiple at its maximum shows the last group", USwitchBase::kMultiple, 0, 3, 3, false, false, 6, 4},
      {"multiple without range is one group", USwitchBase::kMultiple, 0, 0, 0, false, true, 2, 1},
      {"menu above minimum shows the on frame of group 0", USwitchBase::kMenu, 0, 3, 2, false, false, 4, 1},
  };
  for (const Case& c : cases) {
    CmRef<UDIBitmap> strip(newStrip(c.frames));
    CmRef<UValue> value = rangeValue(c.minimum, c.maximum, c.number);
    // The 1 by 1 rectangle only sets the position. The switch takes its width from the strip and
    // its height from a single frame, as the checks below expect.
    auto* view = new MarkedSwitch(URectCoords{0, 0, 1, 1}, value.get(), strip.get(), c.style);
    EXPECT_EQ(view->getFrameHeight(), kFrameHeight) << c.what;
    EXPECT_EQ(view->getWidth(), kStripWidth) << c.what;
    EXPECT_EQ(view->getHeight(), kFrameHeight) << c.what;
    view->setHilite(c.hilite);
    view->setPressed(c.pressed);
    EXPECT_EQ(view->getFrameIndex(), c.shown) << c.what;
    // Index and pixel are checked separately: the first covers the choice of the frame, the second
    // that drawing really takes that part of the strip.
    EXPECT_EQ(shownColour(view), kFrameColours[c.shown]) << c.what;
    view->release();
  }
}

TEST_F(SwitchFrameTest, ADisabledValueDrawsGroupZeroDisabled) {
  CmRef<UDIBitmap> strip(newStrip(4));
  // The number is 1, so an enabled switch would show frame 2 and read the strip from y = 20.
  // Disabled, it has to read from y = 0 instead.
  CmRef<UValue> value = rangeValue(0, 1, 1);
  value->setEnabled(false);
  CmRef<USwitch> view(new USwitch(URectCoords{0, 0, 1, 1}, value.get(), strip.get(), USwitchBase::kOnOff));
  graphics_test::RecordingDrawDevice device;
  view->setDrawDevice(&device);
  view->draw(view->getSizeRect());
  // The view outlives this stack device, so the pointer is taken back before the device is
  // destroyed.
  view->setDrawDevice(nullptr);
  ASSERT_EQ(device.calls.size(), 1u);
  EXPECT_EQ(device.calls[0], "drawBitmap 0 0 20 10 -> 0 0 20 10 mode 5");
}

// What the view draws on a recording device.
std::vector<std::string> recordedCalls(UView& view) {
  // A new device for each call keeps the result to one draw, so its last entry belongs to the
  // state just set.
  graphics_test::RecordingDrawDevice device;
  view.setDrawDevice(&device);
  view.draw(view.getSizeRect());
  view.setDrawDevice(nullptr);
  return device.calls;
}

TEST_F(SwitchFrameTest, TheIconIsCentredOverTheFrameAndTheCallbackHearsTheOnFlag) {
  CmRef<UDIBitmap> strip(newStrip(4));
  CmRef<UDIBitmap> icon(new UDIBitmap(UPointCoords{6, 4}, 24, nullptr));
  CmRef<UValue> value(new UValue);
  CmRef<UIconSwitch> iconSwitch(
      new UIconSwitch(URectCoords{0, 0, 1, 1}, strip.get(), icon.get(), USwitchBase::kOnOff, value.get()));
  // The 6 by 4 icon is centred in the 20 by 10 frame: (20 - 6) / 2 = 7 and (10 - 4) / 2 = 3, hence
  // the target 7 3 13 7. The frame comes first, because the icon has to lie on top of it.
  EXPECT_EQ(recordedCalls(*iconSwitch), std::vector<std::string>({"drawBitmap 0 0 20 10 -> 0 0 20 10 mode 4",
                                                                   "drawBitmap 0 0 6 4 -> 7 3 13 7 mode 3"}));
  value->setEnabled(false);
  EXPECT_EQ(recordedCalls(*iconSwitch).back(), "drawBitmap 0 0 6 4 -> 7 3 13 7 mode 8");

  std::vector<std::string> heard;
  CmRef<UValue> pushed(new UValue);
  // The lambda keeps references to heard and pushed. Both are declared before the switch that
  // stores it, so they are still there whenever it draws.
  auto callback = [&](UDrawPort&, const URectCoords& r, bool on, UValue* v) {
    heard.push_back(std::to_string(r.right) + "x" + std::to_string(r.bottom) + (on ? " on" : " off") +
                    (v == pushed.get() ? "" : " other value"));
  };
  CmRef<UCustomSwitch> custom(
      new UCustomSwitch(URectCoords{0, 0, 30, 12}, pushed.get(), callback, USwitchBase::kPush, nullptr));
  EXPECT_TRUE(recordedCalls(*custom).empty());  // no bitmap: only the callback draws
  pushed->setValue(1);
  // Drawn only for its effect on the callback. The check above already caused the "off" entry;
  // this second draw, after the value went to 1, adds "on". With no strip to take a size from, the
  // switch keeps its 30 by 12 frame.
  recordedCalls(*custom);
  EXPECT_EQ(heard, std::vector<std::string>({"30x12 off", "30x12 on"}));
}

class SwitchPressTest : public SwitchFixture {
 protected:
  // The strip's local reference ends with this helper, so the switch lives on the one it holds
  // itself. The name set here is what the skin events show after the colon.
  MarkedSwitch* place(int32_t style, UValue* value, int32_t frames = 4) {
    CmRef<UDIBitmap> strip(newStrip(frames));
    auto* view = new MarkedSwitch(URectCoords{10, 10, 11, 11}, value, strip.get(), style);
    view->setName("sw");
    return window->add(view);
  }
};

TEST_F(SwitchPressTest, OnOffReleasedInsideSwitchesOnReleasedOutsideKeepsOff) {
  CmRef<UValue> value = loggedValue();
  MarkedSwitch* view = place(USwitchBase::kOnOff, value.get());
  // Releasing outside abandons the press. Nothing may be left behind: no new number, no call to
  // the controller, no pressed mark and no skin event.
  pressAndRelease(kInside, 40, kOutside);
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_TRUE(log.sets.empty());
  EXPECT_FALSE(view->isPressed());
  EXPECT_TRUE(skinEvents().empty());
  pressAndRelease(kInside, 40, kInside);
  EXPECT_EQ(value->getValue(), 1);
  EXPECT_EQ(log.sets, std::vector<int32_t>({1}));
  EXPECT_EQ(skinEvents(), std::vector<std::string>({"4:sw"}));
  pressAndRelease(kInside, 40, kInside);
  EXPECT_EQ(value->getValue(), 0);
  // The events accumulate over the test: switching on adds 4 and switching off adds 5.
  EXPECT_EQ(skinEvents(), std::vector<std::string>({"4:sw", "5:sw"}));
}

TEST_F(SwitchPressTest, ImmediateTogglesOnThePressItself) {
  CmRef<UValue> value = loggedValue();
  place(USwitchBase::kOnOff | USwitchBase::kImmediate, value.get());
  const uint32_t start = now();
  // The release lies outside, which would cancel an ordinary on/off press. Here the number was
  // already set by the press, so it stands.
  pressAndRelease(kInside, 200, kOutside);
  ASSERT_EQ(log.sets, std::vector<int32_t>({1}));
  EXPECT_LT(log.ticks[0] - start, 50u);  // long before the release
}

TEST_F(SwitchPressTest, EditBracketsWrapThePressAndRepeatTheNumberAfterTheRelease) {
  CmRef<UValue> value = loggedValue();
  value->setEditBracketed(true);
  value->setSendsEditMessages(true);
  // Changes are written into the same list as the edit messages, because two separate logs could
  // not show which came first.
  log.onChange = [&] { log.messages.push_back("set " + std::to_string(value->getValue())); };
  place(USwitchBase::kOnOff, value.get());
  pressAndRelease(kInside, 100, kInside);
  // Inside the bracket the old number 0 is sent first and then the new 1. After EndEdit the 1 is
  // sent once more, so a listener that waits for the end of the edit still hears the final number.
  EXPECT_EQ(log.messages, std::vector<std::string>({"BeginEdit", "set 0", "set 1", "EndEdit", "set 1"}));
}

TEST_F(SwitchPressTest, MomentaryKindsHoldTheMaximumWhilePressed) {
  struct Case {
    int32_t kind;
    std::vector<int32_t> heard;
  };
  // "button" lets go through setValue: the controller hears only the press.
  const Case cases[] = {{USwitchBase::kPush, {1, 0}}, {USwitchBase::kButton, {1}}};
  for (const Case& c : cases) {
    log.sets.clear();
    CmRef<UValue> value = loggedValue();
    MarkedSwitch* view = place(c.kind, value.get(), 2);
    // -1 means no change heard yet. The number has to be caught during the first change, since by
    // the time the press returns it is back at 0.
    int32_t held = -1;
    log.onChange = [&] {
      if (held < 0) held = value->getValue();
    };
    pressAndRelease(kInside, 100, kInside);
    // The lambda refers to locals of this pass, so it is taken off before they go out of scope.
    log.onChange = nullptr;
    EXPECT_EQ(held, 1) << c.kind;
    EXPECT_EQ(log.sets, c.heard) << c.kind;
    EXPECT_EQ(value->getValue(), 0) << c.kind;
    // Every pass places its switch at the same spot, so the old one has to leave the window before
    // the next press. Removing it does not free it; the release does.
    window->window->removeSubview(view);
    view->release();
  }
}

TEST_F(SwitchPressTest, RepeatSetsTheMaximumAgainAfter250AndThenEvery50Ms) {
  CmRef<UValue> value = loggedValue();
  place(USwitchBase::kRepeat, value.get(), 2);
  pressAndRelease(kInside, 1000, kInside);
  // This has to be an ASSERT, as the code below indexes the second tick.
  ASSERT_GE(log.sets.size(), 10u);
  EXPECT_EQ(log.sets.back(), 0);
  // The press, the first repeat a little over 250 ms later, then one a little over every 50 ms.
  const uint32_t first = log.ticks[1] - log.ticks[0];
  EXPECT_GT(first, 250u);
  EXPECT_LE(first, 260u);
  // The loop starts at 2 because the gap before entry 1 is the longer first delay, and it stops
  // one short of the end because the last entry is the 0 from the release.
  for (size_t i = 2; i + 1 < log.sets.size(); ++i) {
    EXPECT_EQ(log.sets[i], 1);
    EXPECT_GT(log.ticks[i] - log.ticks[i - 1], 50u) << i;
    EXPECT_LE(log.ticks[i] - log.ticks[i - 1], 60u) << i;
  }
  // About (1000 - 250) / 50 repeats after the first.
  EXPECT_NEAR(static_cast<double>(log.sets.size()), 1 + 1 + 14 + 1, 2.0);
}

TEST_F(SwitchPressTest, ModifiedClickWithoutAltIsNotHandledAndClickThroughActsThenPassesOn) {
  CmRef<UValue> value = loggedValue();
  CmRef<UDIBitmap> strip(newStrip(4));
  CmRef<USwitch> modified(new USwitch(URectCoords{0, 0, 1, 1}, value.get(), strip.get(),
                                      USwitchBase::kOnOff | USwitchBase::kModifiedClick));
  // Called directly and without Alt held, the press is refused: false is returned and the number
  // stays at 0.
  EXPECT_FALSE(modified->mouseDown({2, 2}));
  EXPECT_EQ(value->getValue(), 0);
  CmRef<USwitch> through(new USwitch(URectCoords{0, 0, 1, 1}, value.get(), strip.get(),
                                     USwitchBase::kOnOff | USwitchBase::kClickThrough | USwitchBase::kAction));
  through->setAction("Edit", "Undo");
  // The result is false here as well, but for another reason: the switch has acted and still
  // passes the click on. The checks below tell the two apart by the number and the action.
  EXPECT_FALSE(through->mouseDown({2, 2}));
  // The action hangs on the value's change notice, which is deferred, so it has not run until the
  // changes are delivered.
  deliverChanges();
  EXPECT_EQ(value->getValue(), 1);
  EXPECT_EQ(actionCounts().command, "Edit|Undo");
  EXPECT_EQ(actionCounts().performed, 1);
}

TEST_F(SwitchPressTest, NotifySendsSwitchMouseDownWithTagAndControl) {
  CmRef<UValue> value = loggedValue();
  MarkedSwitch* view = place(USwitchBase::kNotify, value.get(), 2);
  pressAndRelease(kInside, 40, kInside);
  EXPECT_EQ(log.messages, std::vector<std::string>({"Switch Mouse Down"}));
  EXPECT_EQ(log.tag, 7);
  EXPECT_EQ(log.control, view);
  // The kind reports through the message alone; its number never changes, so the controller gets
  // no set call.
  EXPECT_TRUE(log.sets.empty());
  EXPECT_FALSE(view->isPressed());
}

TEST_F(SwitchPressTest, MenuSetsTheChosenNumberAndCommandMenuReturnsToZero) {
  CmRef<UValue> value(new UIntValue(0, 3));
  value->setObject(&log, 7, false);
  place(USwitchBase::kMenu, value.get());
  // The answer has to be waiting before the press, because the press opens the popup and waits for
  // its result. "#3" counts from 1, so it picks the third item, which is number 2.
  hl::answerPopupMenu("#3");
  pressAndRelease(kInside, 20, kInside);
  EXPECT_EQ(value->getValue(), 2);
  EXPECT_EQ(log.sets, std::vector<int32_t>({2}));
  // The items are the value's texts.
  EXPECT_EQ(command_test::lastPopupItems(), std::vector<std::string>({"0", "1", "2", "3"}));
  hl::answerPopupMenu("");
  pressAndRelease(kInside, 20, kInside);
  EXPECT_EQ(value->getValue(), 2);
  // The popup opens at the switch's bottom-left corner on the screen; closed, it changes nothing.
  ui::Rect popupRect{};
  // The listener notes where the popup stands and then ends it, which lets the press return
  // without a choice. It refers to a local rectangle, so it is removed right after use.
  ui::setPopupListener([&](ui::Hwnd popup) {
    ui::getWindowRect(popup, popupRect);
    ui::endMenu();
  });
  pressAndRelease(kInside, 20, kInside);
  ui::setPopupListener(nullptr);
  // The window's content starts at 100, 100 on the screen, so the switch at 10, 10 has its left
  // edge at 110 and its bottom edge one frame height below 110.
  EXPECT_EQ(popupRect.left, 110);
  EXPECT_EQ(popupRect.top, 110 + kFrameHeight);
  EXPECT_EQ(value->getValue(), 2);

  CmRef<UValue> command(new UIntValue(0, 3));
  MarkedSwitch* commandSwitch = place(USwitchBase::kCommandMenu, command.get());
  // Moved aside so that it does not share its place with the first switch. The press at 165, 114
  // is 65, 14 inside the window, which lies within 60 to 80 and 10 to 20.
  commandSwitch->setFrame(URectCoords{60, 10, 80, 20}, false);
  hl::answerPopupMenu("#2");
  pressAndRelease({165, 114}, 20, {165, 114});
  // "#2" stands for number 1, yet the value reads 0 afterwards: a command menu does not keep the
  // choice as its state.
  EXPECT_EQ(command->getValue(), 0);
}

TEST_F(SwitchPressTest, ReturnPulsesTheMaximumFor130Ms) {
  struct Case {
    int32_t kind;
    std::vector<int32_t> heard;
  };
  // "on" goes back to its minimum after a key, unlike after a press; "button" lets go silently.
  const Case cases[] = {{USwitchBase::kOn, {1, 0}}, {USwitchBase::kPush, {1, 0}}, {USwitchBase::kButton, {1}}};
  for (const Case& c : cases) {
    log.sets.clear();
    log.ticks.clear();
    CmRef<UValue> value = loggedValue();
    MarkedSwitch* view = place(c.kind, value.get());
    const uint32_t start = now();
    // Space is not a key of the switch: it is left unhandled and takes no time, so the 130 ms
    // measured below belong to Return alone.
    EXPECT_FALSE(view->keyDown(UKeyCode(' ', UKeyCode::kSpace, 0)));
    EXPECT_TRUE(view->keyDown(UKeyCode(0, UKeyCode::kReturn, 0)));
    EXPECT_EQ(log.sets, c.heard) << c.kind;
    // keyDown() itself lasts as long as the pulse. Time comes from the fake clock, so the
    // comparison can be exact.
    EXPECT_EQ(now() - start, 130u) << c.kind;
    EXPECT_EQ(value->getValue(), 0) << c.kind;
    EXPECT_FALSE(view->isPressed());
    // A disabled value takes the key and does nothing.
    value->setEnabled(false);
    EXPECT_TRUE(view->keyDown(UKeyCode(0, UKeyCode::kReturn, 0)));
    // The log was not cleared in between, so an unchanged list proves that the disabled switch set
    // nothing.
    EXPECT_EQ(log.sets, c.heard) << c.kind;
    window->window->removeSubview(view);
    view->release();
  }
}

TEST_F(SwitchPressTest, ReturnTogglesABracketedOnOffAndHoldsANotifyFor130Ms) {
  CmRef<UValue> value = loggedValue();
  value->setEditBracketed(true);
  value->setSendsEditMessages(true);
  log.onChange = [&] { log.messages.push_back("set " + std::to_string(value->getValue()) + "@" + std::to_string(now())); };
  MarkedSwitch* toggle = place(USwitchBase::kOnOff, value.get());
  const uint32_t start = now();
  EXPECT_TRUE(toggle->keyDown(UKeyCode(0, UKeyCode::kReturn, 0)));
  const std::string t0 = std::to_string(start), t1 = std::to_string(start + 130);
  // Both numbers inside the bracket carry the starting tick, so the toggle happens at once. Only
  // the repeat after EndEdit comes 130 ms later, when the key pulse is over.
  EXPECT_EQ(log.messages,
            std::vector<std::string>({"BeginEdit", "set 0@" + t0, "set 1@" + t0, "EndEdit", "set 1@" + t1}));
  // The same toggle by mouse reports a skin event; by key it reports none.
  EXPECT_TRUE(skinEvents().empty());

  log.messages.clear();
  CmRef<UValue> other = loggedValue();
  MarkedSwitch* notify = place(USwitchBase::kNotify, other.get());
  const uint32_t before = now();
  EXPECT_TRUE(notify->keyDown(UKeyCode(0, UKeyCode::kReturn, 0)));
  EXPECT_EQ(log.messages, std::vector<std::string>({"Switch Mouse Down"}));
  EXPECT_EQ(log.control, notify);
  EXPECT_EQ(now() - before, 130u);
  EXPECT_FALSE(notify->isPressed());
}

TEST_F(SwitchPressTest, AControllerRemovingTheSwitchDuringItsPressLeavesNoFreedAccess) {
  const int32_t kinds[] = {USwitchBase::kPush, USwitchBase::kOnOff | USwitchBase::kImmediate, USwitchBase::kRepeat,
                           USwitchBase::kNotify};
  for (int32_t kind : kinds) {
    CmRef<UValue> value = loggedValue();
    MarkedSwitch* view = place(kind, value.get());
    bool removed = false;
    // The flag is set before the switch is removed, so a further change heard while the press is
    // still running cannot remove and release it a second time.
    auto removeIt = [&] {
      if (removed) return;
      removed = true;
      window->window->removeSubview(view);
      view->release();
    };
    log.onChange = removeIt;
    log.messages.clear();
    // Pressed straight, so that only the window holds the switch while its loop runs.
    hl::moveTo(ui::Point{kInside.x, kInside.y});
    // Press, wait and release are lined up before mouseDown() is called, because that call runs
    // its own loop and nothing after it could supply the release.
    hl::press();
    hl::wait(120);
    hl::release();
    // The controller may have freed the switch by the time this returns, so from here on view is
    // used only if removed is still false.
    view->mouseDown(UPointCoords{5, 4});
    drain();
    // "notify" changes nothing: its controller took the message while the loop ran.
    EXPECT_TRUE(removed || kind == USwitchBase::kNotify) << kind;
    // With "notify" the change callback never ran, so the switch is still in the window and is
    // taken out by hand.
    if (!removed) removeIt();
    log.onChange = nullptr;
    // Any access the loop made to the freed switch ASan reports.
    EXPECT_TRUE(window->window->getSubviews().empty()) << kind;
  }
}

TEST_F(SwitchPressTest, CloneAndOriginalReleaseBitmapAndActionOnceEach) {
  CmRef<UDIBitmap> strip(newStrip(4));
  auto* original = new USwitch(URectCoords{0, 0, 1, 1}, strip.get(), USwitchBase::kOnOff);
  original->setAction("View", "Zoom");
  ASSERT_EQ(actionCounts().made, 1);
  // The counter runs on across the test, so only the difference from here on is compared.
  const int32_t releasedBefore = actionCounts().released;
  CmObject* copy = original->clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<USwitch*>(copy)->getBitmap(), strip.get());
  EXPECT_EQ(static_cast<USwitch*>(copy)->getAction(), original->getAction());
  // addRef() returns the new count, so taking 1 off gives the count before the call; the release
  // that follows puts it back.
  const uint32_t held = strip->addRef() - 1;  // the test's, the original's and the copy's
  strip->release();
  EXPECT_EQ(held, 3u);
  original->release();
  copy->release();
  // The two switches share one action object but each holds a reference, so two releases are
  // expected, one from each.
  EXPECT_EQ(actionCounts().released - releasedBefore, 2);
  EXPECT_EQ(strip->addRef(), 2u);  // only the test's left
  strip->release();
}

TEST_F(SwitchPressTest, ABlinkSwitchAlternatesEvery250MsUntilItsBlinkValueTurnsOn) {
  CmRef<UDIBitmap> strip(newStrip(4));
  CmRef<UValue> value(new UValue);
  CmRef<UValue> blink(new UValue);
  auto* view = window->add(new UBlinkSwitch(URectCoords{10, 10, 11, 11}, strip.get(), value.get(), blink.get()));
  EXPECT_EQ(view->getStyle(), USwitchBase::kOnOff | USwitchBase::kImmediate);
  EXPECT_FALSE(view->isBlinking());
  value->setValue(1);
  deliverChanges();
  // Blinking needs the value on and the blink value off. It starts only once the change has been
  // delivered.
  EXPECT_TRUE(view->isBlinking());
  std::vector<bool> pressed;
  for (int32_t i = 0; i < 8; ++i) {
    // Halfway into each 250 ms phase of the tick count.
    const uint32_t phase = (now() / 250 + 1) * 250 + 125;
    // Sleeping to the middle of the next phase keeps clear of its edges. At tick 1000 the target
    // is (4 + 1) * 250 + 125 = 1375, and the pass after that aims at 1625, so successive looks are
    // one phase apart and the mark must differ each time.
    controller->sleep(phase - now());
    controller->onIdle(false);
    pressed.push_back(view->isPressed());
  }
  for (size_t i = 1; i < pressed.size(); ++i) EXPECT_NE(pressed[i], pressed[i - 1]) << i;
  blink->setValue(1);
  deliverChanges();
  EXPECT_FALSE(view->isBlinking());
  EXPECT_FALSE(view->isPressed());
  // With the blink value on, the switch settles on the plain "on" frame, 1 * 2 + 0 = 2, whichever
  // phase it was in.
  EXPECT_EQ(view->getFrameIndex(), 2);
}

TEST_F(SwitchPressTest, AnActionRunsOnValueChangesOnlyWithTheActionOption) {
  CmRef<UValue> value(new UValue);
  CmRef<USwitch> plain(new USwitch(URectCoords{0, 0, 10, 10}, value.get(), nullptr, USwitchBase::kOnOff));
  plain->setAction("A", "B");
  value->setValue(1);
  deliverChanges();
  // The action is set and the value has changed, but without kAction in the style nothing runs.
  EXPECT_EQ(actionCounts().performed, 0);
  plain->setStyle(USwitchBase::kOnOff | USwitchBase::kAction);
  plain->setAction("A", "C");
  EXPECT_EQ(actionCounts().made, 1);  // renamed, not made again
  value->setValue(0);
  deliverChanges();
  EXPECT_EQ(actionCounts().performed, 1);
  // Only the second change ran an action, and it used the new name, so the renamed action is the
  // one in force.
  EXPECT_EQ(actionCounts().command, "A|C");
}

TEST_F(SwitchPressTest, AShapedPressOnATransparentPixelFallsThrough) {
  auto* dib = new UDIBitmap(UPointCoords{20, 20}, 32, nullptr);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // Four bytes make one pixel, with the alpha last. The colour is the same everywhere, so only
      // the alpha can tell the two halves apart.
      uint8_t* p = dib->getRow(y) + 4 * x;
      p[0] = p[1] = p[2] = 0x80;
      p[3] = x < 10 ? 0 : 0xFF;  // the left half is clear
    }
  CmRef<UDIBitmap> strip(dib);  // 32 bits: see-through where the alpha is 0
  CmRef<UValue> value(new UValue);
  CmRef<USwitch> shaped(new USwitch(URectCoords{0, 0, 1, 1}, value.get(), strip.get(),
                                    USwitchBase::kPush | USwitchBase::kShaped | USwitchBase::kImmediate));
  // The 20 rows hold the two frames of a push switch, 10 rows each.
  EXPECT_EQ(shaped->getHeight(), 10);
  // x = 3 lies in the clear half, so the press is refused; x = 15 lies in the opaque half and is
  // taken.
  EXPECT_FALSE(shaped->mouseDown({3, 3}));
  EXPECT_TRUE(shaped->mouseDown({15, 3}));
}

}  // namespace
