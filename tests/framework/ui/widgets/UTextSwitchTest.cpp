// The switches that show text: the rename in place on the input timeline, growing to the title,
// the scheme's button faces and the title's offset, the state texts by frame, and the
// transparent button's hover face.
#include "framework/ui/widgets/UTextSwitch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UTransparentButton.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"

namespace {

using namespace switch_test;
using graphics_test::RecordingDrawDevice;

// The using-declaration makes setPressed public, so a test can put a switch in its pressed state
// directly, with no mouse press on the input timeline. The inherited constructors let the marked
// classes be built just like the real ones.
template <typename Base>
class MarkedTextView : public Base {
 public:
  using Base::Base;
  using USwitchBase::setPressed;
};
using MarkedTextSwitch = MarkedTextView<UTextSwitch>;
using MarkedStateSwitch = MarkedTextView<UStateTextSwitch>;

// What the view draws on a recording device.
std::vector<std::string> recorded(UView& view) {
  // The device lives only in this function, so it has to be detached before the return, or the
  // view would keep a pointer to a dead object.
  RecordingDrawDevice device;
  view.setDrawDevice(&device);
  view.draw(view.getSizeRect());
  view.setDrawDevice(nullptr);
  return device.calls;
}

// The recorded calls that draw text.
std::vector<std::string> textCalls(const std::vector<std::string>& calls) {
  // A call counts as text when it starts with one of the two prefixes: rfind with position 0 can
  // only match at the start. The order of the calls is kept.
  std::vector<std::string> out;
  for (const std::string& call : calls)
    if (call.rfind("drawString", 0) == 0 || call.rfind("drawText", 0) == 0) out.push_back(call);
  return out;
}

std::string rectText(const URectCoords& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

class TextSwitchTest : public SwitchFixture {};

TEST_F(TextSwitchTest, ADoubleClickWithEditRenamesTheSwitchAfterTheIdleRound) {
  CmRef<UValue> value(new UValue);
  auto* view = window->add(
      new UTextSwitch(URectCoords{10, 10, 110, 30}, nullptr, "Old", USwitchBase::kPush | USwitchBase::kClickThrough,
                      value.get()));
  EXPECT_STREQ(view->getName(), "Old");
  // The window's origin is at (100, 100) on the screen, so (120, 115) is the point (10, 5) of the
  // switch. Two clicks there 20 ms apart make the double click.
  hl::click(ui::Point{120, 115});
  hl::wait(20);
  hl::click(ui::Point{120, 115});
  drain();
  UTextEdit* editor = view->getEditor();
  // This must be fatal, because the next lines dereference the editor.
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->getParent(), view);
  // The editor's frame is in the switch's own coordinates: 110 - 10 = 100 wide and 30 - 10 = 20
  // high, so it covers the whole switch.
  EXPECT_EQ(rectText(editor->getFrame()), "0 0 100 20");
  // Select what is there, type over it and commit.
  hl::keyDown(ui::VK_CONTROL);
  hl::key('A');
  hl::keyUp(ui::VK_CONTROL);
  ASSERT_TRUE(hl::typeText("Renamed"));
  hl::key(ui::VK_RETURN);
  drain();
  controller->onIdle(false);
  EXPECT_EQ(view->getEditor(), nullptr);
  EXPECT_EQ(view->countSubviews(), 0);
  EXPECT_STREQ(view->getName(), "Renamed");

  // The editor's change only posts its removal: the editor stays until the next idle round.
  hl::click(ui::Point{120, 115});
  hl::wait(20);
  hl::click(ui::Point{120, 115});
  drain();
  editor = view->getEditor();
  ASSERT_NE(editor, nullptr);
  // Here the change is sent by hand instead of by the Return key, and deliverChanges carries it to
  // the switch with no idle round in between. That separates the request for removal from the
  // removal itself.
  editor->changed(UView::kChanged);
  deliverChanges();
  EXPECT_EQ(view->getEditor(), editor);
  controller->onIdle(false);
  EXPECT_EQ(view->getEditor(), nullptr);
}

TEST_F(TextSwitchTest, ASinglePressOrADisabledValueRenamesNothing) {
  CmRef<UValue> value = loggedValue();
  auto* view = window->add(new UTextSwitch(URectCoords{10, 10, 110, 30}, nullptr, "Title",
                                           USwitchBase::kPush | USwitchBase::kClickThrough, value.get()));
  pressAndRelease(kInside, 20, kInside);
  EXPECT_EQ(view->getEditor(), nullptr);
  // A push switch sets its value to 1 on the press and back to 0 on the release, so one full press
  // logs exactly two changes.
  EXPECT_EQ(log.sets, std::vector<int32_t>({1, 0}));
  // The clicks below repeat the ones that open an editor in the test above; the disabled value is
  // what stops them here.
  value->setEnabled(false);
  hl::click(ui::Point{120, 115});
  hl::wait(20);
  hl::click(ui::Point{120, 115});
  drain();
  EXPECT_EQ(view->getEditor(), nullptr);
}

// A title exactly `width` pixels wide in the font, of 'i', 'l' and 'x'.
std::string titleOfWidth(const UFont& font, int32_t width) {
  // The text grows greedily: first as many 'x' as fit, then the fillers 'l', 'i' and '.' to close
  // the gap. The whole string is measured each time. The result can still fall short of the width,
  // which is why the caller asserts it.
  std::string text;
  while (measureTextWidth(font, (text + "x").c_str()) <= width) text += "x";
  for (const char* filler : {"l", "i", "."})
    while (measureTextWidth(font, (text + filler).c_str()) <= width) text += filler;
  return text;
}

TEST_F(TextSwitchTest, SizeToFitGrowsToTheTitleByItsAttachment) {
  struct Case {
    const char* what;
    int32_t attachment;
    // The frame starts 60 wide, from 10 to 70, and has to grow by 45. Attached left, the right
    // edge becomes 10 + 105 = 115; attached right, the left edge becomes 70 - 105 = -35. Otherwise
    // the growth is split: 10 - 22.5 = -12.5 becomes -12, and -12 + 105 = 93.
    URectCoords expected;
  };
  // Needed: 80 + 25 = 105; the centred case rounds the left edge toward zero.
  const Case cases[] = {
      {"left", UView::kAttachLeft, {10, 0, 115, 20}},
      {"right", UView::kAttachRight, {-35, 0, 70, 20}},
      {"centred", 0, {-12, 0, 93, 20}},
      {"both edges", UView::kAttachLeft | UView::kAttachRight, {-12, 0, 93, 20}},
  };
  const std::string title = titleOfWidth(UScheme::getCurrent()->getFont(1), 80);
  // The expected frames hold only for a title of exactly 80 pixels; at 79 the edges would move.
  ASSERT_EQ(measureTextWidth(UScheme::getCurrent()->getFont(1), title.c_str()), 80) << title;
  for (const Case& c : cases) {
    // Each case needs a new view, since sizeToFit changes the frame it starts from.
    CmRef<UTextSwitch> view(new UTextSwitch(URectCoords{10, 0, 70, 20}, nullptr, title.c_str(), USwitchBase::kPush));
    view->setAttachment(c.attachment);
    view->sizeToFit(0, 0);
    EXPECT_EQ(rectText(view->getFrame()), rectText(c.expected)) << c.what;
  }
  // Wide enough already, an empty title or a bitmap: unchanged.
  CmRef<UTextSwitch> wide(new UTextSwitch(URectCoords{0, 0, 200, 20}, nullptr, title.c_str(), USwitchBase::kPush));
  // At 10 pixels this view is narrower than the 25 added to a title's width, so it stays unchanged
  // only if an empty title is skipped altogether.
  CmRef<UTextSwitch> untitled(new UTextSwitch(URectCoords{0, 0, 10, 20}, nullptr, "", USwitchBase::kPush));
  CmRef<UDIBitmap> strip(newStrip(2));
  // Same narrow frame, but with the long title: only the bitmap keeps it from growing.
  CmRef<UTextSwitch> pictured(new UTextSwitch(URectCoords{0, 0, 10, 20}, strip.get(), title.c_str(), USwitchBase::kPush));
  for (UTextSwitch* view : {wide.get(), untitled.get(), pictured.get()}) {
    const std::string before = rectText(view->getFrame());
    view->sizeToFit(0, 0);
    EXPECT_EQ(rectText(view->getFrame()), before);
  }
}

// A scheme that notes the element kinds it is asked to draw, and draws them as the default.
class KindScheme : public UScheme {
 public:
  bool drawElement(UDrawDevice& device, const URectCoords& rect, int32_t kind, const void* extra) override {
    kinds.push_back(kind);
    return UScheme::drawElement(device, rect, kind, extra);
  }
  // Kinds are kept in call order and pile up until a test clears them.
  std::vector<int32_t> kinds;
};

TEST_F(TextSwitchTest, APressedPushWithoutBitmapDrawsThePushedButtonAndMovesTheTitle) {
  CmRef<KindScheme> scheme(new KindScheme);
  UScheme::setCurrent(scheme.get());
  struct Case {
    int32_t kind;
    bool pressed;
    int32_t face;
  };
  const Case cases[] = {{USwitchBase::kPush, false, 4}, {USwitchBase::kPush, true, 5},
                        {USwitchBase::kOnOff, true, 6}, {USwitchBase::kButton, true, 5}};
  for (const Case& c : cases) {
    CmRef<MarkedTextSwitch> view(new MarkedTextSwitch(URectCoords{0, 0, 80, 20}, nullptr, "Go", c.kind));
    view->setPressed(c.pressed);
    // Cleared just before drawing, so the comparison also proves that one draw asks for exactly
    // one element.
    scheme->kinds.clear();
    recorded(*view);
    EXPECT_EQ(scheme->kinds, std::vector<int32_t>({c.face})) << c.kind << " " << c.pressed;
  }
  // The pressed title is the released one moved by (1, 1).
  CmRef<MarkedTextSwitch> view(new MarkedTextSwitch(URectCoords{0, 0, 80, 20}, nullptr, "Go", USwitchBase::kPush));
  const std::vector<std::string> released = textCalls(recorded(*view));
  view->setPressed(true);
  const std::vector<std::string> pressed = textCalls(recorded(*view));
  // The scheme must stop being the current one before the test ends. Keep fatal assertions below
  // this line, because they would leave the test without reaching it.
  UScheme::setCurrent(nullptr);
  // One device records the title twice, first in place and then moved by (1, 1), so the first half
  // of its text calls describes the released switch and the second half the pressed one.
  RecordingDrawDevice shifted;
  {
    UFont font(view->getTitleFont());
    font.setColor(UColor::named(UColor::kBlack));
    font.setMode(0);
    shifted.setFont(font);
    shifted.drawTextInRect("Go", URectCoords{0, 0, 80, 20}, 0, 0);
    shifted.drawTextInRect("Go", URectCoords{1, 1, 81, 21}, 0, 0);
  }
  const std::vector<std::string> expected = textCalls(shifted.calls);
  ASSERT_EQ(expected.size() % 2, 0u);
  const auto half = static_cast<std::ptrdiff_t>(expected.size() / 2);
  EXPECT_EQ(released, std::vector<std::string>(expected.begin(), expected.begin() + half));
  EXPECT_EQ(pressed, std::vector<std::string>(expected.begin() + half, expected.end()));
}

TEST_F(TextSwitchTest, TheStateTextSwitchShowsOffOnOnOffForFramesZeroToThree) {
  CmRef<UDIBitmap> strip(newStrip(4));
  CmRef<UValue> value(new UValue);
  CmRef<MarkedStateSwitch> view(
      new MarkedStateSwitch(URectCoords{0, 0, 1, 1}, strip.get(), "Off", "On", USwitchBase::kOnOff, value.get()));
  struct Case {
    int32_t number;
    bool pressed;
    // The frame is twice the value plus one if pressed: value 1 while pressed gives 2 + 1 = 3. The
    // text is "On" when exactly one of the two is set, so a pressed switch already shows the state
    // it is about to take.
    int32_t frame;
    const char* text;
  };
  const Case cases[] = {{0, false, 0, "Off"}, {0, true, 1, "On"}, {1, false, 2, "On"}, {1, true, 3, "Off"}};
  for (const Case& c : cases) {
    // The same view serves all cases, so each one sets both the value and the pressed state.
    value->setValue(c.number);
    view->setPressed(c.pressed);
    EXPECT_EQ(view->getFrameIndex(), c.frame);
    const std::vector<std::string> texts = textCalls(recorded(*view));
    ASSERT_EQ(texts.size(), 1u) << c.frame;
    // The quotes around the text make the whole title match, not just a part of it.
    EXPECT_NE(texts[0].find(std::string("'") + c.text + "'"), std::string::npos) << texts[0];
  }
}

TEST_F(TextSwitchTest, ANoDrawRolloverTransparentButtonShowsOnlyWhenHovered) {
  CmRef<UValue> value(new UValue);
  CmRef<UTransparentButton> button(new UTransparentButton(
      URectCoords{0, 0, 40, 16}, value.get(), nullptr, USwitchBase::kPush | USwitchBase::kNoDraw | USwitchBase::kRollover,
      "Tap"));
  EXPECT_TRUE(recorded(*button).empty());
  button->setHilite(true);
  RecordingDrawDevice expected;
  UScheme& scheme = *UScheme::getCurrent();
  UColor face;
  // The expected face is looked up with the same fallback, so the test holds whether or not the
  // skin defines the colour.
  if (!scheme.findSkinColor("rolloverButton", face)) face = UColor::named(UColor::kGray10);
  expected.setBrush(UBrush(face));
  expected.fillRect(URectCoords{0, 0, 40, 16});
  // The bevel's rectangle ends one pixel short of the filled face on the right and at the bottom:
  // 39 by 15 inside 40 by 16.
  scheme.drawButtonBevel(expected, URectCoords{0, 0, 39, 15}, false);
  const std::vector<std::string> hovered = recorded(*button);
  // The button must draw more than the face and bevel, namely its title. The check also keeps the
  // iterator range below within bounds.
  ASSERT_GT(hovered.size(), expected.calls.size());
  EXPECT_EQ(std::vector<std::string>(hovered.begin(), hovered.begin() + static_cast<std::ptrdiff_t>(expected.calls.size())),
            expected.calls);
  EXPECT_EQ(textCalls(hovered).size(), 1u);
  // "nodraw" alone never draws.
  button->setStyle(USwitchBase::kPush | USwitchBase::kNoDraw);
  EXPECT_TRUE(recorded(*button).empty());
}

TEST_F(TextSwitchTest, SetNameRedrawsOnlyAChangedTitleAndClonesShareTheTitleValue) {
  CmRef<UTextSwitch> view(new UTextSwitch(URectCoords{0, 0, 80, 20}, nullptr, "Same", USwitchBase::kOnOff));
  // rename answers whether the title changed, so the same text gives false.
  EXPECT_FALSE(view->rename("Same"));
  EXPECT_TRUE(view->rename("Other"));
  view->setTextOffset(UPointCoords{2, 0});
  CmRef<CmObject> copy(view->clone());
  auto* twin = dynamic_cast<UTextSwitch*>(copy.get());
  ASSERT_NE(twin, nullptr);
  // The pointers are compared, not the texts: both switches hold one and the same title value.
  EXPECT_EQ(twin->getTitleValue(), view->getTitleValue());
  EXPECT_STREQ(twin->getName(), "Other");
}

}  // namespace
