// Check boxes and radio buttons: the "checkbox" option words, clicks on the input timeline (inside,
// released outside, radio, push), a press loop whose box goes away under it, Space only in a modal
// dialog, the cell, glyph and baseline placement, sizing in the dialog scheme's label font, the
// bitmap frames, the round mark's pen outlines, clones of the unregistered kinds, the scheme's
// control kinds, and the marks against their goldens.
#include "framework/ui/widgets/UCheckBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/ui/graphics/UPhysicalDrawDevice.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/windows/UModalDialog.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"
#include "tests/framework/ui/windows/DrawnView.h"
#include "tests/platform/ui/DrawingFixture.h"

namespace {

using namespace switch_test;

// A box whose pressed mark the test sets.
template <class Box>
class CheckBoxPressable : public Box {
 public:
  using Box::Box;
  using UCheckBoxBase::setPressed;
};

// Records the drawing calls with packed colours, the clip, and whether filled ellipses keep the
// pen as their outline.
class CheckBoxRecorder : public graphics_test::RecordingDrawDevice {
 public:
  // Colours are compared as the decimal text of their packed value, the same text checkBoxRgb
  // makes, so recorded and expected strings can be matched directly.
  static std::string rgb(const UColor& color) { return std::to_string(color.toRgb()); }
  static std::string coords(const URectCoords& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
  }
  // The start of the segment comes from the position kept so far. It has to move to the end point
  // afterwards, because a chained line begins there: "10 5 5 10" is followed by "5 10 3 8".
  void lineTo(const UPointCoords& point) override {
    calls.push_back("lineTo " + coords(URectCoords{position.x, position.y, point.x, point.y}) + " by " + rgb(pen.getColor()));
    position = point;
  }
  // The outline flag is read at the moment of the call, so the text shows whether the caller had
  // it switched on around this very ellipse and not before or after.
  void fillEllipse(const URectCoords& rect) override {
    calls.push_back("fillEllipse " + coords(rect) + (UPhysicalDrawDevice::ellipseOutlineFromPen ? " outlined" : " plain") +
           " by " + rgb(pen.getColor()) + " in " + rgb(brush.getColor()));
  }
  void frameEllipse(const URectCoords& rect) override {
    calls.push_back("frameEllipse " + coords(rect) + " by " + rgb(pen.getColor()));
  }
  // The base class handles the clip first; the added entry lets a test check where in the drawing
  // order the clip changed.
  void setClipRect(const URectCoords& rect) override {
    RecordingDrawDevice::setClipRect(rect);
    calls.push_back("clip " + coords(rect));
  }
};

// A radio button with a background of its own, whose pressed mark the test sets.
class CheckBoxShadedRadio : public UCustomRadioButton {
 public:
  using UCustomRadioButton::UCustomRadioButton;
  using UCheckBoxBase::setPressed;
  // The method is const but hands out a pointer through which the brush could change, hence the
  // mutable member. Its colour differs from the expected scheme colours, so a fill with the
  // background is recognisable.
  UBrush* getBackground() const override { return &shade; }
  mutable UBrush shade{UColor(0x00A0B0)};
};

// Draws the view once on a recorder and gives back the calls between the outer clips. The recorder
// lives on this stack frame, so the view must let go of it before the function returns.
std::vector<std::string> checkBoxCalls(UView& view) {
  CheckBoxRecorder device;
  view.setDrawDevice(&device);
  view.draw(view.getSizeRect());
  view.setDrawDevice(nullptr);
  // The port's own clip to the view and its reset.
  std::vector<std::string>& calls = device.calls;
  // One clip at the end and one at the start are dropped, and those in between stay, since the
  // radio mark's own clips are part of what is tested. Emptiness is asked again for the front
  // because a list holding a single clip is empty after the first step.
  if (!calls.empty() && calls.back().rfind("clip ", 0) == 0) calls.pop_back();
  if (!calls.empty() && calls.front().rfind("clip ", 0) == 0) calls.erase(calls.begin());
  return calls;
}

// What the recorder writes for the scheme element of that kind in the rectangle.
std::vector<std::string> checkBoxElementCalls(const URectCoords& rect, int32_t kind) {
  // The expectation is taken from the scheme itself, so the tests pin the element's kind and place
  // and keep working when the scheme draws that element differently.
  CheckBoxRecorder device;
  UScheme::getCurrent()->drawElement(device, rect, kind, nullptr);
  return device.calls;
}

// What the recorder writes for the string drawn at the point in the colour.
std::string checkBoxStringCall(const char* text, int32_t x, int32_t y, const UColor& color) {
  // Taking the first entry rests on setFont leaving no entry of its own. The font is a default one
  // apart from its colour.
  CheckBoxRecorder device;
  UFont font;
  font.setColor(color);
  device.setFont(font);
  device.drawString(text, UPointCoords{x, y});
  return device.calls[0];
}

// The current scheme is asked at the time of the call, so expected colours have to be built after
// SetUp has loaded the process defaults.
std::string checkBoxRgb(int32_t index) { return std::to_string(UScheme::getCurrent()->getColor(index).toRgb()); }

TEST(CheckBoxKeywordTest, OptionWordsGiveTheirFlags) {
  const UStyleWord rows[] = {{"radio", 0x1}, {"usefont", 0x2}, {"push", 0x4}};
  // The sizes are asserted first, since the loop indexes both tables with the same counter.
  ASSERT_EQ(std::size(UCheckBoxBase::kOptionWords), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_STREQ(UCheckBoxBase::kOptionWords[i].word, rows[i].word);
    EXPECT_EQ(UCheckBoxBase::kOptionWords[i].bits, rows[i].bits);
  }
  // Comma, blank and bar all separate words. "push" gives 0x4 and "radio" 0x1, together 0x5;
  // "cross" is not in the table and adds no bit, which is why it has a constant of its own.
  EXPECT_EQ(styleBitsOf(UCheckBoxBase::kOptionWords, 3, "push, radio|cross"), 0x5u);
  EXPECT_STREQ(UCheckBoxBase::kCrossWord, "cross");
}

// Adds scheme colours and box placement to the shared fixture, whose window, logged value and
// click helpers the tests use. The log gathers what the controller is told about a value and is
// not emptied between clicks.
class CheckBoxTest : public SwitchFixture {
 protected:
  // The schemes' own colours, so that every pen, brush and font colour differs from the defaults.
  void SetUp() override {
    SwitchFixture::SetUp();
    UScheme::loadProcessDefaults();
  }
  // A box at (10, 10) in the window, 20 high; kInside falls on it.
  template <class Box>
  Box* place(Box* box) {
    // The window holds the box from here on. A test that wants it gone early removes it from the
    // window and then releases it.
    box->setName("box");
    return window->add(box);
  }
  // In window coordinates; handlers called directly take points local to the box, so (5, 4) there
  // is (15, 14) in the window.
  static constexpr URectCoords kBoxFrame{10, 10, 60, 30};
};

// The release outside comes first, while the value is still 0 and the log empty, so any change it
// made would show at once. The two clicks inside then go on and off again.
TEST_F(CheckBoxTest, AClickInsideTurnsTheBoxOnAndAReleaseOutsideKeepsItOff) {
  CmRef<UValue> value = loggedValue();
  auto* box = place(new UCheckBox(kBoxFrame, value.get(), "Loop"));
  pressAndRelease(kInside, 40, kOutside);
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_TRUE(log.sets.empty());
  EXPECT_FALSE(box->isPressed());
  pressAndRelease(kInside, 40, kInside);
  EXPECT_EQ(value->getValue(), 1);
  // The log grows over the whole test: {1} after the first click inside, {1, 0} after the second.
  EXPECT_EQ(log.sets, std::vector<int32_t>({1}));
  pressAndRelease(kInside, 40, kInside);
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_EQ(log.sets, std::vector<int32_t>({1, 0}));
}

// Clicks one box of each kind. A radio box goes from 0 to 1 but stays silent when it is already 1;
// a push box tells the controller 1 and then 0, so it ends where it began although two changes
// were reported.
TEST_F(CheckBoxTest, RadioBoxesOnlySwitchOnAndPushBoxesPulse) {
  struct Case {
    const char* what;
    // A maker and not a finished box, because each case gets a fresh value that the box needs at
    // construction.
    std::function<UCheckBoxBase*(UValue*)> make;
    int32_t initial;
    std::vector<int32_t> told;
    int32_t after;
  };
  const Case cases[] = {
      {"radio button on", [](UValue* v) { return new URadioButton(kBoxFrame, v, "r"); }, 1, {}, 1},
      {"radio button off", [](UValue* v) { return new URadioButton(kBoxFrame, v, "r"); }, 0, {1}, 1},
      {"check box with the radio option, on",
       [](UValue* v) {
         auto* b = new UCheckBox(kBoxFrame, v, "r");
         b->setRadio(true);
         return b;
       },
       1, {}, 1},
      {"push",
       [](UValue* v) {
         auto* b = new UCheckBox(kBoxFrame, v, "p");
         b->setPush(true);
         return b;
       },
       0, {1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmRef<UValue> value = loggedValue();
    // The starting value is set before the click and the log cleared after it, so that "told"
    // lists what the click itself caused.
    value->setValue(c.initial);
    log.sets.clear();
    UCheckBoxBase* box = place(c.make(value.get()));
    pressAndRelease(kInside, 40, kInside);
    EXPECT_EQ(log.sets, c.told);
    EXPECT_EQ(value->getValue(), c.after);
    EXPECT_FALSE(box->isPressed());
    // The next box takes the same frame, so this one has to leave the window first. Removal leaves
    // the test with the reference it must then release.
    window->window->removeSubview(box);
    box->release();
  }
}

// A disabled box still answers true to the press and to Space: it swallows them so that they go no
// further, but neither touches the value nor tells the controller.
TEST_F(CheckBoxTest, ADisabledValueConsumesPressesAndSpaceAndChangesNothing) {
  CmRef<UValue> value = loggedValue();
  value->setEnabled(false);
  // The box sits in a modal dialog because a plain window makes Space go unhandled anyway, which
  // would hide what the disabled state does. Releasing the dialog at the end disposes of the box
  // too.
  auto* dialog = new UModalDialog(URectCoords{0, 0, 200, 100}, 0, "Options");
  auto* box = new UCheckBox(kBoxFrame, value.get(), "Loop");
  dialog->addSubview(box);
  EXPECT_TRUE(box->mouseDown(UPointCoords{5, 4}));
  EXPECT_TRUE(box->keyDown(UKeyCode(' ', UKeyCode::kSpace, 0)));
  EXPECT_EQ(value->getValue(), 0);
  EXPECT_TRUE(log.sets.empty());
  dialog->release();
}

// The controller frees the box from inside the change notice, while the box's own press code is
// still on the stack. The push pass matters separately: its pulse sends a second change after the
// one that freed the box.
TEST_F(CheckBoxTest, AControllerRemovingTheBoxDuringItsPressLeavesNoFreedAccess) {
  for (const bool push : {false, true}) {
    CmRef<UValue> value = loggedValue();
    auto* box = place(new UCheckBox(kBoxFrame, value.get(), "Loop"));
    box->setPush(push);
    bool removed = false;
    log.onChange = [&] {
      // A push box reports twice, 1 and then 0. Without this guard the second report would remove
      // and release a box that is already gone.
      if (removed) return;
      removed = true;
      window->window->removeSubview(box);
      box->release();
    };
    // Pressed straight, so that only the window holds the box while its loop runs.
    hl::moveTo(ui::Point{kInside.x, kInside.y});
    // The input is scripted before mouseDown is called, because the press runs its own loop and
    // reads the release from the timeline.
    hl::press();
    hl::wait(60);
    hl::release();
    box->mouseDown(UPointCoords{5, 4});
    drain();
    // The callback captures variables of this loop pass by reference, so it must be cleared before
    // they go out of scope; draining comes before that to let pending work finish.
    log.onChange = nullptr;
    // Any access the press made to the freed box ASan reports.
    EXPECT_TRUE(removed) << push;
    EXPECT_TRUE(window->window->getSubviews().empty()) << push;
  }
}

// Runs the same key press through a plain window and a modal dialog. A push box differs here from
// a click: Space leaves it at 1, where a click would have pulsed back to 0.
TEST_F(CheckBoxTest, SpaceTogglesOnlyInAModalDialog) {
  struct Case {
    const char* what;
    bool modal;
    uint8_t key;
    bool radio, push;
    int32_t initial;
    bool handled;
    int32_t after;
  };
  const Case cases[] = {
      {"plain window", false, UKeyCode::kSpace, false, false, 0, false, 0},
      {"dialog, off", true, UKeyCode::kSpace, false, false, 0, true, 1},
      {"dialog, on", true, UKeyCode::kSpace, false, false, 1, true, 0},
      {"dialog, radio on", true, UKeyCode::kSpace, true, false, 1, true, 1},
      {"dialog, push toggles", true, UKeyCode::kSpace, false, true, 0, true, 1},
      {"dialog, Return", true, UKeyCode::kReturn, false, false, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmRef<UValue> value = loggedValue();
    value->setValue(c.initial);
    log.sets.clear();
    // Both arms are cast to UView because the conditional operator needs one common type and the
    // two constructors give different ones.
    UView* parent = c.modal ? static_cast<UView*>(new UModalDialog(URectCoords{0, 0, 200, 100}, 0, "Options"))
                            : static_cast<UView*>(new UWindow(URectCoords{0, 0, 200, 100}));
    auto* box = new UCheckBox(kBoxFrame, value.get(), "Loop");
    box->setRadio(c.radio);
    box->setPush(c.push);
    parent->addSubview(box);
    // The character is a blank in each row, also in the one for Return. That row must go
    // unhandled, which shows that the key code decides and not the character.
    EXPECT_EQ(box->keyDown(UKeyCode(' ', c.key, 0)), c.handled);
    EXPECT_EQ(value->getValue(), c.after);
    // A change is told once and a key press that leaves the value alone tells nothing: the radio
    // box that is already on handles Space with an empty log.
    EXPECT_EQ(log.sets.size(), c.after != c.initial ? 1u : 0u);
    parent->release();
  }
}

TEST_F(CheckBoxTest, TheCellIsCentredTheGlyphHasThreeStrokesAndTheTitleSitsOnItsBaseline) {
  // The recorder's font: ascent 11, descent 3, 10 pixels a character.
  struct Case {
    int32_t height;
    int32_t cellTop;
    // Three strokes of two lines each, as "from x, from y, to x, to y". The second line starts
    // where the first ends, and each stroke repeats the one before it a pixel lower.
    const char* strokes[6];
    int32_t baseline;
  };
  // The 13-pixel cell starts at (20 - 13) / 2 = 3, or (25 - 13) / 2 = 6 with the half dropped. The
  // baseline is the text's top plus the ascent: (20 - 14) / 2 + 11 = 14 and (25 - 14) / 2 + 11 =
  // 16. The first stroke starts two pixels below the cell's top.
  const Case cases[] = {
      {20, 3, {"10 5 5 10", "5 10 3 8", "10 6 5 11", "5 11 3 9", "10 7 5 12", "5 12 3 10"}, 14},
      {25, 6, {"10 8 5 13", "5 13 3 11", "10 9 5 14", "5 14 3 12", "10 10 5 15", "5 15 3 13"}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    CmRef<UValue> value(new UValue);
    value->setValue(1);
    CmRef<UCustomCheckBox> box(new UCustomCheckBox(URectCoords{0, 0, 80, c.height}, value.get(), "Ab"));
    const std::vector<std::string> calls = checkBoxCalls(*box);
    std::vector<std::string> expected = checkBoxElementCalls(URectCoords{0, c.cellTop, 13, c.cellTop + 13}, 7);
    for (int32_t i = 0; i < 6; ++i) expected.push_back("lineTo " + std::string(c.strokes[i]) + " by " + checkBoxRgb(UScheme::kDataFieldFore));
    // The title starts at 18, the 13 pixels of the cell plus a gap of 5.
    expected.push_back(checkBoxStringCall("Ab", 18, c.baseline, UScheme::getCurrent()->getColor(UScheme::kLabelColor)));
    EXPECT_EQ(calls, expected);
  }
}

// Being pressed or disabled changes the field from kind 7 to kind 8. The title follows different
// rules: pressing leaves its colour alone, a font of its own brings its colour along, and being
// disabled overrides even that.
TEST_F(CheckBoxTest, TheFieldSinksWhilePressedOrDisabledAndTheTitleTakesItsColour) {
  UScheme& scheme = *UScheme::getCurrent();
  UFont own;
  own.setColor(UColor(0x123456));
  struct Case {
    const char* what;
    bool pressed, enabled, ownFont;
    int32_t kind;
    UColor title;
  };
  const Case cases[] = {
      {"plain", false, true, false, 7, scheme.getColor(UScheme::kLabelColor)},
      {"pressed", true, true, false, 8, scheme.getColor(UScheme::kLabelColor)},
      {"disabled", false, false, false, 8, scheme.getColor(UScheme::kLabelColorInactive)},
      {"own font", false, true, true, 7, UColor(0x123456)},
      {"own font disabled", false, false, true, 8, scheme.getColor(UScheme::kLabelColorInactive)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmRef<UValue> value(new UValue);
    value->setEnabled(c.enabled);
    CmRef<CheckBoxPressable<UCustomCheckBox>> box(
        new CheckBoxPressable<UCustomCheckBox>(URectCoords{0, 0, 80, 20}, value.get(), "Ab"));
    box->setPressed(c.pressed);
    if (c.ownFont) box->setFont(own);
    EXPECT_EQ(box->hasOwnFont(), c.ownFont);
    // The value stays at 0, so no strokes come between the field and the title.
    std::vector<std::string> expected = checkBoxElementCalls(URectCoords{0, 3, 13, 16}, c.kind);
    expected.push_back(checkBoxStringCall("Ab", 18, 14, c.title));
    EXPECT_EQ(checkBoxCalls(*box), expected);
  }
}

// The circle is first filled and outlined in the bottom colour. Then the clip becomes the cell
// moved 3 right and 3 down, (0, 3, 13, 16) to (3, 6, 16, 19), and the circle is framed again in
// the top colour, which therefore reaches the lower right part alone. The old clip must be back
// before the dot and title are drawn.
TEST_F(CheckBoxTest, TheRadioMarkOutlinesItsCirclesWithThePenAndLightensTheLowerRightArc) {
  const std::string back = checkBoxRgb(UScheme::kDataFieldBack), fore = checkBoxRgb(UScheme::kDataFieldFore);
  const std::string bottom = checkBoxRgb(UScheme::kFrameBottom), top = checkBoxRgb(UScheme::kFrameTop);
  const std::string shade = CheckBoxRecorder::rgb(UColor(0x00A0B0));
  struct Case {
    const char* what;
    int32_t number;
    bool pressed, enabled;
    std::string cell, dot;  // the fills; no dot when off
  };
  // A pressed or disabled cell is filled with the button's background instead of the field colour.
  // The dot is in the fore colour, except while pressed, when it takes the field's back colour.
  const Case cases[] = {
      {"off", 0, false, true, back, ""},
      {"on", 1, false, true, back, fore},
      {"on pressed", 1, true, true, shade, back},
      {"on disabled", 1, false, false, shade, fore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmRef<UValue> value(new UValue);
    value->setValue(c.number);
    value->setEnabled(c.enabled);
    CmRef<CheckBoxShadedRadio> button(new CheckBoxShadedRadio(URectCoords{0, 0, 80, 20}, value.get(), ""));
    button->setPressed(c.pressed);
    const std::vector<std::string> calls = checkBoxCalls(*button);
    // The flag is static and shared by whatever draws next, so the button has to switch it off
    // again once its ellipses are done.
    EXPECT_FALSE(UPhysicalDrawDevice::ellipseOutlineFromPen);
    std::vector<std::string> expected = {"fillEllipse 0 3 13 16 outlined by " + bottom + " in " + c.cell,
                                         "clip 3 6 16 19", "frameEllipse 0 3 13 16 by " + top};
    expected.push_back("clip 0 0 80 20");  // the clip as it was
    // The dot is the cell shrunk by 4 on every side: (0, 3, 13, 16) becomes (4, 7, 9, 12).
    if (!c.dot.empty()) expected.push_back("fillEllipse 4 7 9 12 outlined by " + bottom + " in " + c.dot);
    expected.push_back(checkBoxStringCall("", 18, 14, UScheme::getCurrent()->getColor(
                                                          c.enabled ? UScheme::kLabelColor : UScheme::kLabelColorInactive)));
    EXPECT_EQ(calls, expected);
  }
}

// Three fonts of different sizes are in play: the current scheme's label font, the dialog scheme's
// and the box's own. The width must come from the dialog scheme's, even for a box outside a dialog
// and one with its own font.
TEST_F(CheckBoxTest, SizeToFitMeasuresTheTitleInTheDialogSchemesLabelFont) {
  // A dialog scheme whose label font is larger than the current one's, and a box font smaller.
  CmRef<UScheme> dialogScheme(new UScheme);
  UFont large(UScheme::getCurrent()->getFont(UScheme::kLabelFont));
  large.setSize(large.getSize() * 2);
  dialogScheme->setFont(UScheme::kLabelFont, large);
  UScheme::setDialog(dialogScheme.get());
  const char* title = "Loop points";
  const int32_t measured = measureTextWidth(UScheme::getDialog()->getFont(UScheme::kLabelFont), title);
  // Should both fonts measure the same, the checks below could not tell which one was used, so the
  // test stops here.
  ASSERT_NE(measured, measureTextWidth(UScheme::getCurrent()->getFont(UScheme::kLabelFont), title));

  CmRef<UCheckBox> loose(new UCheckBox(URectCoords{5, 7, 6, 27}, nullptr, title));
  // The frame is one pixel wide when passed in, so the constructor itself must have fitted it. The
  // width is the 13 of the mark, 10 of spacing and the text; left, top and bottom stay.
  EXPECT_EQ(CheckBoxRecorder::coords(loose->getFrame()), CheckBoxRecorder::coords(URect(5, 7, 5 + 13 + 10 + measured, 27)));
  auto* placed = window->add(new UCheckBox(URectCoords{30, 40, 31, 60}, nullptr, title));
  UFont small;
  small.setSize(6);
  // A font set on the box leaves the fitted width as it was: still 23 plus the text measured in
  // the dialog scheme's font.
  placed->setFont(small);
  placed->sizeToFit(0, 0);
  EXPECT_EQ(CheckBoxRecorder::coords(placed->getFrame()), CheckBoxRecorder::coords(URect(30, 40, 30 + 23 + measured, 60)));

  CmRef<UDIBitmap> marks(new UDIBitmap(UPointCoords{12, 72}, 24, nullptr));
  struct Case {
    const char* what;
    UCheckBoxBase* box;
    int32_t width;
  };
  // An empty or null title leaves the mark plus one pixel: 13 + 1 = 14, or 12 + 1 = 13 for the
  // bitmap. With a title the bitmap kind takes 12 + 10 = 22 plus the text. The cross box does not
  // fit itself.
  const Case cases[] = {
      {"check box without title", new UCheckBox(URectCoords{0, 0, 50, 20}, nullptr, nullptr), 14},
      {"radio button without title", new URadioButton(URectCoords{0, 0, 50, 20}, nullptr, ""), 14},
      {"bitmap radio button", new UBitmapRadioButton(URectCoords{0, 0, 50, 20}, nullptr, "", marks.get()), 13},
      {"bitmap radio button titled", new UBitmapRadioButton(URectCoords{0, 0, 50, 20}, nullptr, title, marks.get()),
       22 + measured},
      {"cross box keeps its frame", new UCrossCheckBox(URectCoords{0, 0, 50, 20}, nullptr, ""), 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.box->getFrame().width(), c.width) << c.what;
    c.box->release();
  }
}

// The bitmap stacks six frames of 12 pixels, three for off and then three for on. Within each
// group 0 is normal, 1 pressed and 2 disabled, and disabled wins over pressed: on, disabled and
// pressed is 3 + 2 = 5.
TEST_F(CheckBoxTest, ABitmapBoxShowsTheFrameOfItsState) {
  CmRef<UDIBitmap> marks(new UDIBitmap(UPointCoords{12, 72}, 24, nullptr));
  struct Case {
    const char* what;
    int32_t number;
    bool enabled, pressed;
    int32_t frame;
  };
  const Case cases[] = {
      {"off", 0, true, false, 0},          {"off pressed", 0, true, true, 1},  {"off disabled", 0, false, false, 2},
      {"on", 1, true, false, 3},           {"on pressed", 1, true, true, 4},   {"on disabled", 1, false, false, 5},
      {"on disabled pressed", 1, false, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CmRef<UValue> value(new UValue);
    value->setValue(c.number);
    value->setEnabled(c.enabled);
    CmRef<CheckBoxPressable<UBitmapCheckBox>> box(
        new CheckBoxPressable<UBitmapCheckBox>(URectCoords{0, 0, 60, 20}, value.get(), "", marks.get()));
    box->setPressed(c.pressed);
    EXPECT_EQ(box->getFrameIndex(), c.frame);
    const std::vector<std::string> calls = checkBoxCalls(*box);
    ASSERT_FALSE(calls.empty());
    // Frame 4, for example, is cut from rows 48 to 60. It lands at y 4 because (20 - 12) / 2 = 4.
    EXPECT_EQ(calls[0], "drawBitmap 0 " + std::to_string(12 * c.frame) + " 12 " + std::to_string(12 * c.frame + 12) +
                            " -> 0 4 12 16 mode 4");
  }
  // Without a bitmap: no mark, and the title starts at 5.
  CmRef<UBitmapCheckBox> bare(new UBitmapCheckBox(URectCoords{0, 0, 60, 20}, nullptr, "Ab", nullptr));
  EXPECT_EQ(bare->getMarkWidth(), 0);
  EXPECT_EQ(checkBoxCalls(*bare),
            std::vector<std::string>({checkBoxStringCall("Ab", 5, 14, UScheme::getCurrent()->getColor(UScheme::kLabelColor))}));
}

// Three calls are made but four lines expected: drawFocus(true) on the enabled box draws them,
// while drawFocus(false) and the call on the disabled box add none.
TEST_F(CheckBoxTest, TheFocusMarkOutlinesTheTitleDotted) {
  CmRef<UValue> value(new UValue);
  CmRef<UCustomCheckBox> box(new UCustomCheckBox(URectCoords{0, 0, 80, 20}, value.get(), "Ab"));
  CheckBoxRecorder device;
  box->setDrawDevice(&device);
  box->drawFocus(true);
  box->drawFocus(false);
  value->setEnabled(false);
  box->drawFocus(true);
  box->setDrawDevice(nullptr);
  // Clips may stand between the three drawing calls, so they are removed wherever they are and not
  // just at the ends.
  std::erase_if(device.calls, [](const std::string& call) { return call.rfind("clip ", 0) == 0; });
  // The title's extent (20 × 14) moved right by 13 + 5 and down by (20 - 14) / 2.
  const std::vector<std::string> sides = {"18 3 38 3", "38 3 38 17", "38 17 18 17", "18 17 18 3"};
  ASSERT_EQ(device.calls.size(), sides.size());
  for (size_t i = 0; i < sides.size(); ++i) EXPECT_EQ(device.calls[i], "lineTo " + sides[i] + " by 0");
  EXPECT_EQ(device.pen.getStyle(), 10);
}

// The bitmap kind answers the base's class name, and its clone is a plain base object: flags,
// font, value and title come along, the bitmap type does not. The copy therefore must not be cast
// to the original's type.
TEST_F(CheckBoxTest, UnregisteredKindsAnswerAsTheBaseAndCloneIntoIt) {
  CmRef<UDIBitmap> marks(new UDIBitmap(UPointCoords{12, 72}, 24, nullptr));
  CmRef<UValue> value(new UValue);
  UFont own;
  own.setSize(17);
  auto* original = new UBitmapCheckBox(URectCoords{0, 0, 60, 20}, value.get(), "Ab", marks.get());
  original->setPush(true);
  original->setFont(own);
  EXPECT_STREQ(original->getClassName(), "UCheckBoxBase");
  CmObject* copy = original->clone();
  auto* box = dynamic_cast<UCheckBoxBase*>(copy);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(dynamic_cast<UBitmapCheckBox*>(copy), nullptr);
  EXPECT_EQ(box->getBoxFlags(), UCheckBoxBase::kPushFlag | UCheckBoxBase::kOwnFontFlag);
  EXPECT_EQ(box->getTitleFont().getSize(), 17);
  EXPECT_EQ(box->getValue(), value.get());
  EXPECT_STREQ(box->getName(), "Ab");
  original->release();
  copy->release();
  // addRef returns the new count. 2 means the test's own reference plus the one just taken, so
  // neither the box nor its copy kept the bitmap; the release that follows undoes the probe.
  EXPECT_EQ(marks->addRef(), 2u);  // only the test's reference is left
  marks->release();
  struct Case {
    UCheckBoxBase* box;
    const char* className;
  };
  const Case cases[] = {
      {new UCrossCheckBox(URectCoords{0, 0, 20, 20}, nullptr, ""), "UCheckBoxBase"},
      {new UBitmapRadioButton(URectCoords{0, 0, 20, 20}, nullptr, "", nullptr), "UCheckBoxBase"},
      {new UCheckBox(URectCoords{0, 0, 20, 20}, nullptr, ""), "UCheckBox"},
      {new URadioButton(URectCoords{0, 0, 20, 20}, nullptr, ""), "URadioButton"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.box->getClassName(), c.className);
    CmObject* made = c.box->clone();
    EXPECT_STREQ(made->getClassName(), c.className);
    // The radio property has to survive cloning also for UBitmapRadioButton, whose copy is a plain
    // base object and so cannot get it from its type.
    EXPECT_EQ(static_cast<UCheckBoxBase*>(made)->isRadio(), c.box->isRadio()) << c.className;
    made->release();
    c.box->release();
  }
}

TEST_F(CheckBoxTest, TheSchemeMakesCheckBoxesAndRadioButtons) {
  CmRef<UValue> value(new UValue);
  for (const auto& [kind, className] : {std::pair{UScheme::kCheckBox, "UCheckBox"},
                                        std::pair{UScheme::kRadioButton, "URadioButton"}}) {
    // The control is handed over without a parent view, so the test owns it and releases it
    // itself.
    UView* made = UScheme::getCurrent()->createControl(kind, URectCoords{0, 0, 50, 20}, 7, value.get(), "Loop");
    ASSERT_NE(made, nullptr) << className;
    EXPECT_STREQ(made->getClassName(), className);
    EXPECT_EQ(static_cast<UControl*>(made)->getValue(), value.get());
    EXPECT_STREQ(made->getName(), "Loop");
    made->release();
  }
}

// Tests tests/data/golden/checkboxes/<name>.png: each mark with an empty title on grey.
TEST_F(CheckBoxTest, TheMarksMatchTheirGoldens) {
  struct Case {
    const char* name;
    std::function<UCheckBoxBase*(UValue*)> make;
    int32_t number;
    bool enabled;
  };
  // The 13-pixel cell fits with one column to spare on the right and, centred, (17 - 13) / 2 = 2
  // rows above and below.
  const URectCoords frame{0, 0, 14, 17};
  const Case cases[] = {
      {"check-off", [&](UValue* v) { return new UCustomCheckBox(frame, v, ""); }, 0, true},
      {"check-on", [&](UValue* v) { return new UCustomCheckBox(frame, v, ""); }, 1, true},
      {"check-on-disabled", [&](UValue* v) { return new UCustomCheckBox(frame, v, ""); }, 1, false},
      {"cross-on", [&](UValue* v) { return new UCrossCheckBox(frame, v, ""); }, 1, true},
      {"radio-off", [&](UValue* v) { return new UCustomRadioButton(frame, v, ""); }, 0, true},
      {"radio-on", [&](UValue* v) { return new UCustomRadioButton(frame, v, ""); }, 1, true},
      {"radio-on-disabled", [&](UValue* v) { return new UCustomRadioButton(frame, v, ""); }, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CmRef<UValue> value(new UValue);
    value->setValue(c.number);
    value->setEnabled(c.enabled);
    UCheckBoxBase* box = c.make(value.get());
    EXPECT_TRUE(ui_test::matchesGolden(drawn_view::drawn(box, 0xD0D0D0), std::string("checkboxes/") + c.name, 0, 0.0));
  }
}

}  // namespace
