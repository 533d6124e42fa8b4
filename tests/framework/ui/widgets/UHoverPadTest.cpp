// Hover pads on the input timeline and the fake clock: the hand-over between neighbours, the
// hesitation timer, the modifier rule, a text field inside the pad keeping it active while it is
// edited, and the process-wide pad cleared when pads go.
#include "framework/ui/widgets/UHoverPad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/ClassInfo.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;

// Each change a value's controller hears, as "tag=value".
class PadLog final : public CmObject {
  CM_DECLARE_CLASS_NAME(PadLog, CmObject)

 public:
  PadLog() = default;
  PadLog(const PadLog& other) = default;
  void update(CmObject* changed, int32_t code) override {
    if (auto* value = dynamic_cast<UValue*>(changed); value && code == 1)
      heard.push_back(std::to_string(value->getTag()) + "=" + std::to_string(value->getValue()));
  }
  std::vector<std::string> heard;
};

class HoverPads : public SwitchFixture {
 protected:
  void TearDown() override {
    UHoverPad::releaseProcessState();
    SwitchFixture::TearDown();
  }
  // A pad of the window at `left` (window coordinates), 50 × 30 from y 10, its value tagged.
  UHoverPad* addPad(int32_t left, int32_t tag, int32_t style) {
    CmRef<UValue> value(new UValue);
    value->setObject(&log, tag, false);
    return window->add(new UHoverPad(URectCoords{left, 10, left + 50, 40}, value.get(), style));
  }
  // The screen point `x` pixels into the window, inside the pads' row.
  static ui::Point at(int32_t x) { return ui::Point{kWindowRect.left + x, kWindowRect.top + 20}; }
  // The controller follows the pointer from its idle pass (the fixture runs the passes).
  void moveAndDrain(int32_t x) {
    hl::moveTo(at(x));
    drain();
    controller->onIdle(false);
  }
  PadLog log;
};

TEST_F(HoverPads, MovingOntoTheNeighbourClearsTheFirstBeforeSettingTheSecond) {
  UHoverPad* first = addPad(10, 1, 0);
  UHoverPad* second = addPad(60, 2, 0);
  moveAndDrain(20);
  EXPECT_EQ(log.heard, std::vector<std::string>({"1=1"}));
  EXPECT_EQ(UHoverPad::getActivePad(), first);
  moveAndDrain(70);
  EXPECT_EQ(log.heard, std::vector<std::string>({"1=1", "1=0", "2=1"}));
  EXPECT_EQ(UHoverPad::getActivePad(), second);
  EXPECT_EQ(first->getIntValue(), 0);
  // Off every pad nothing stays active.
  moveAndDrain(250);
  EXPECT_EQ(log.heard.back(), "2=0");
  EXPECT_EQ(UHoverPad::getActivePad(), nullptr);
}

TEST_F(HoverPads, AHesitatingPadActivatesOnlyWhenTheMouseRestsOnIt) {
  UHoverPad* pad = addPad(10, 1, UHoverPad::kHesitate);
  const size_t timersBefore = controller->getTimerCount();
  // Entered and left within the hesitation: never set, and the timer is gone.
  moveAndDrain(20);
  EXPECT_TRUE(pad->isHesitating());
  EXPECT_EQ(controller->getTimerCount(), timersBefore + 1);
  ui::sleep(40);
  moveAndDrain(250);
  ui::sleep(100);
  drain();
  EXPECT_FALSE(pad->isHesitating());
  EXPECT_EQ(controller->getTimerCount(), timersBefore);
  EXPECT_TRUE(log.heard.empty());
  // Held still: set once the 75 ms have passed, not before.
  moveAndDrain(20);
  const uint32_t entered = ui::tickCount();
  ui::sleep(60);
  drain();
  EXPECT_TRUE(log.heard.empty());
  ui::sleep(30);
  drain();
  EXPECT_EQ(log.heard, std::vector<std::string>({"1=1"}));
  EXPECT_GE(ui::tickCount() - entered, static_cast<uint32_t>(UHoverPad::kHesitation));
  EXPECT_FALSE(pad->isHesitating());
  EXPECT_EQ(controller->getTimerCount(), timersBefore);
}

TEST_F(HoverPads, ALateTimerOutsideThePadActivatesNothing) {
  UHoverPad* pad = addPad(10, 1, UHoverPad::kHesitate);
  moveAndDrain(20);
  // The pointer jumps away without the pad hearing of it, as when the tracking is suspended.
  const bool old = controller->suspendMouseTracking(true);
  hl::moveTo(at(250));
  ui::sleep(100);
  drain();
  controller->onIdle(false);
  controller->suspendMouseTracking(old);
  EXPECT_TRUE(log.heard.empty());
  EXPECT_FALSE(pad->isHesitating());
}

TEST_F(HoverPads, AModifiedPadFollowsTheModifierKeys) {
  addPad(10, 1, UHoverPad::kModified);
  moveAndDrain(20);
  moveAndDrain(25);
  EXPECT_TRUE(log.heard.empty());
  hl::keyDown(ui::VK_SHIFT);
  moveAndDrain(30);
  EXPECT_EQ(log.heard, std::vector<std::string>({"1=1"}));
  hl::keyUp(ui::VK_SHIFT);
  drain();
  EXPECT_EQ(log.heard.size(), 1u);  // the key alone changes nothing until the mouse moves
  moveAndDrain(35);
  EXPECT_EQ(log.heard, std::vector<std::string>({"1=1", "1=0"}));
}

TEST_F(HoverPads, ATextFieldEditedInsideThePadKeepsItActiveUntilTheFieldChanges) {
  UHoverPad* pad = addPad(10, 1, 0);
  auto* field = new UTextEdit(URectCoords{5, 5, 45, 25}, 0, "text", "Field");
  pad->addSubview(field);
  moveAndDrain(20);
  ASSERT_EQ(log.heard, std::vector<std::string>({"1=1"}));
  // A click opens the field for editing, and it holds the mouse capture while it is edited.
  hl::click(at(20));
  drain();
  ASSERT_EQ(controller->getTrackingView(), field);
  moveAndDrain(250);
  EXPECT_EQ(log.heard, std::vector<std::string>({"1=1"}));
  EXPECT_EQ(UHoverPad::getActivePad(), pad);
  EXPECT_EQ(UHoverPad::getWatchedTextField(), field);
  // Committing the typed text is the field's change.
  ASSERT_TRUE(hl::typeText("new"));
  hl::key(ui::VK_RETURN);
  drain();
  deliverChanges();
  EXPECT_EQ(controller->getTrackingView(), nullptr);
  EXPECT_EQ(log.heard, std::vector<std::string>({"1=1", "1=0"}));
  EXPECT_EQ(UHoverPad::getActivePad(), nullptr);
  EXPECT_EQ(UHoverPad::getWatchedTextField(), nullptr);
  // A later change of the field is no longer the pad's business.
  field->changed(UView::kChanged);
  deliverChanges();
  EXPECT_EQ(log.heard.size(), 2u);
}

TEST_F(HoverPads, DestroyingAnyPadClearsTheActivePadAndTheTerminatorDropsTheRest) {
  UHoverPad* first = addPad(10, 1, 0);
  UHoverPad* other = addPad(60, 2, UHoverPad::kHesitate);
  moveAndDrain(20);
  ASSERT_EQ(UHoverPad::getActivePad(), first);
  window->window->removeSubview(other);
  other->release();
  EXPECT_EQ(UHoverPad::getActivePad(), nullptr);
  EXPECT_EQ(log.heard, std::vector<std::string>({"1=1", "1=0"}));
  // The process-wide references go at shut-down, whatever holds them.
  UHoverPad::setActivePad(first);
  EXPECT_TRUE(UHoverPad::releaseProcessState());
  EXPECT_EQ(UHoverPad::getActivePad(), nullptr);
  EXPECT_EQ(first->getIntValue(), 0);
}

TEST(HoverPadWords, TheKeywordTableAndCreationByClassName) {
  EXPECT_EQ(styleBitsOf(UHoverPad::kStyleKeywords, 2, "hesitate modified"),
            static_cast<uint32_t>(UHoverPad::kHesitate | UHoverPad::kModified));
  EXPECT_EQ(styleBitsOf(UHoverPad::kStyleKeywords, 2, "modified"), static_cast<uint32_t>(UHoverPad::kModified));
  CmRef<CmObject> byClass(ClassRegistry::createByName("UHoverPad"));
  ASSERT_NE(byClass.get(), nullptr);
  EXPECT_TRUE(byClass->isKindOf("UControl"));
  // A copy keeps the style but no timer.
  UHoverPad hesitating(URectCoords{0, 0, 20, 10}, nullptr, UHoverPad::kHesitate);
  CmRef<UHoverPad> copy(static_cast<UHoverPad*>(hesitating.clone()));
  EXPECT_EQ(copy->getStyle(), UHoverPad::kHesitate);
  EXPECT_FALSE(copy->isHesitating());
}

}  // namespace
