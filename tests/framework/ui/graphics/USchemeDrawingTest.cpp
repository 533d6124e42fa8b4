// The scheme's element drawing on the recording device: dispatch, the bar, checks and the
// frame recipes of the default and the system scheme.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "tests/framework/ui/graphics/FakeDrawTarget.h"
#include "tests/framework/ui/graphics/GraphicsFixture.h"
#include "tests/framework/ui/graphics/RecordingDrawDevice.h"

namespace graphics_test {
namespace {

// Runs the scheme's drawing routines against a device that records calls as text, then checks the
// order, rectangles and colours in those strings. Tests give the scheme colours that are easy to
// tell apart, so a recorded brush or pen shows which colour entry was used. The second fixture
// does the same for menu items and group boxes, and also checks menu measurements and the table of
// control creators. That table belongs to the class and not to one scheme, so entries set by a
// test have to be taken out again.
class SchemeDrawingTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    UScheme::prepareProcessSchemes();
  }
  // Counts the calls that contain the text anywhere, so a colour is found whichever drawing call
  // used it; a call that holds it twice still counts once.
  static int64_t count(const std::vector<std::string>& calls, const std::string& part) {
    return std::count_if(calls.begin(), calls.end(),
                         [&](const std::string& c) { return c.find(part) != std::string::npos; });
  }
};

TEST_F(SchemeDrawingTest, ElementDispatch) {
  UScheme scheme;
  const URectCoords r{0, 0, 40, 20};
  RecordingDrawDevice device;
  // Kind 18 lies just past the last drawable kind: it is accepted with true but draws nothing.
  EXPECT_TRUE(scheme.drawElement(device, r, 18, nullptr));
  EXPECT_TRUE(device.calls.empty());
  // The negative kinds are plain primitives: -1 fills the rectangle and -2 frames it, with one
  // device call apiece.
  scheme.drawElement(device, r, -1, nullptr);
  scheme.drawElement(device, r, -2, nullptr);
  ASSERT_EQ(device.calls.size(), 2u);
  EXPECT_EQ(device.calls[0].rfind("fillRect 0 0 40 20", 0), 0u);
  EXPECT_EQ(device.calls[1].rfind("frameRect 0 0 40 20", 0), 0u);
  // Every kind 0-17 draws something, and the data field (7) fills before its frame.
  for (int32_t kind = 0; kind <= 17; ++kind) {
    // A fresh device for each kind keeps the calls of one kind from hiding another that draws
    // nothing.
    RecordingDrawDevice each;
    EXPECT_TRUE(scheme.drawElement(each, r, kind, "Title"));
    EXPECT_FALSE(each.calls.empty()) << kind;
  }
  RecordingDrawDevice field;
  scheme.setColor(UScheme::kDataFieldBack, UColor(0x102030u));
  scheme.drawElement(field, r, 7, nullptr);
  ASSERT_FALSE(field.calls.empty());
  EXPECT_NE(field.calls[0].find("fillRect 0 0 40 20 brush #102030"), std::string::npos) << field.calls[0];
  EXPECT_EQ(count(field.calls, "lineTo"), 8);
  // No control library has filled the creator table here.
  EXPECT_EQ(scheme.createControl(0, r, 0, nullptr, "OK"), nullptr);
}

TEST_F(SchemeDrawingTest, BarBoundaryAndFills) {
  UScheme scheme;
  scheme.setColor(UScheme::kDataFieldBack, UColor(0x102030u));
  scheme.setColor(UScheme::kWindowBack, UColor(0x405060u));
  const UBrush bar(UColor(0x708090u));
  const UFont font;
  struct Case {
    float fraction;
    URectCoords rect;
    std::vector<std::string> fills;
  };
  // The bar ends at left + fraction * width: 0.5 of 100 starting at 10 gives 60. The empty part is
  // filled before the bar, and a part of zero width gets no fill, as at 0 and at 2. A negative
  // fraction is a case of its own: the whole rectangle takes the window colour and no text is
  // drawn.
  const std::vector<Case> cases = {
      {0.0f, {0, 0, 100, 10}, {"fillRect 0 0 100 10 brush #102030"}},
      {-1.0f, {0, 0, 100, 10}, {"fillRect 0 0 100 10 brush #405060"}},
      {0.5f, {10, 0, 110, 10}, {"fillRect 60 0 110 10 brush #102030", "fillRect 10 0 60 10 brush #708090"}},
      // Above 1 the bar stays inside the rectangle.
      {2.0f, {10, 0, 110, 10}, {"fillRect 10 0 110 10 brush #708090"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    RecordingDrawDevice device;
    scheme.drawBar(device, c.rect, c.fraction, "50%", bar, font);
    std::vector<std::string> fills;
    for (const std::string& call : device.calls)
      if (call.rfind("fillRect", 0) == 0) fills.push_back(call);
    // Comparing the whole list checks the order of the fills as well as their rectangles, and that
    // there are no extra ones.
    EXPECT_EQ(fills, c.fills);
    EXPECT_EQ(count(device.calls, "drawString"), c.fraction < 0 ? 0 : 1);
  }
}

TEST_F(SchemeDrawingTest, CheckInTheCentredEvenSquare) {
  UScheme scheme;
  RecordingDrawDevice device;
  scheme.drawCheck(device, URectCoords{0, 0, 9, 15}, UColor(0xFF0000u));
  std::vector<std::string> lines;
  for (const std::string& call : device.calls)
    if (call.rfind("lineTo", 0) == 0) lines.push_back(call.substr(0, call.find(" pen")));
  // The width 9 is rounded down to an even side of 8. Centring 8 in the height 15 gives a top of
  // (15 - 8) / 2 = 3 and a bottom of 11, and the two diagonals of that square make the check.
  EXPECT_EQ(lines, (std::vector<std::string>{"lineTo 0 3 8 11", "lineTo 8 3 0 11"}));
  EXPECT_EQ(device.pen.getWidth(), 2);
}

TEST_F(SchemeDrawingTest, SystemSchemeFramesInWindowBack) {
  USystemScheme scheme;
  scheme.setColor(UScheme::kWindowBack, UColor(0x123456u));
  scheme.setColor(UScheme::kFrameBottom, UColor(0x654321u));
  RecordingDrawDevice device;
  scheme.drawFrame(device, URectCoords{0, 0, 30, 30}, false);
  // The outer TL and the inner BR polylines: two segments each.
  EXPECT_EQ(count(device.calls, "#123456"), 4);
  // The system scheme never reaches for the bottom frame colour in this frame; the default scheme
  // below does, in six calls, with the flag set to true.
  EXPECT_EQ(count(device.calls, "#654321"), 0);

  UScheme plain;
  plain.setColor(UScheme::kFrameBottom, UColor(0x654321u));
  RecordingDrawDevice other;
  plain.drawFrame(other, URectCoords{0, 0, 30, 30}, true);
  EXPECT_EQ(count(other.calls, "#654321"), 6);
}

}  // namespace
}  // namespace graphics_test

namespace graphics_test {
namespace {

// A menu item whose answers are public fields, so a test sets what it needs and keeps the defaults
// for the rest. The icon is a plain pointer that the item does not own, so the bitmap has to
// outlive it.
struct FakeMenuItem final : ISchemeMenuItem {
  const char* getMenuItemTitle() override { return title; }
  UBitmap* getMenuItemIcon() override { return icon; }
  bool hasMenuItemSubMenu() override { return subMenu; }
  CmStr getMenuItemKeyText() override { return CmStr(key); }
  const char* title = "Open";
  UBitmap* icon = nullptr;
  bool subMenu = false;
  const char* key = "";
};

class SchemeMenuTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    UScheme::prepareProcessSchemes();
    scheme.setColor(UScheme::kSelect, UColor(0x0000C0u));
    scheme.setColor(UScheme::kMenuBack, UColor(0xE0E0E0u));
  }
  // Keeps the calls that start with the prefix, in the order they were made, so a test can compare
  // one kind of call and ignore the others.
  std::vector<std::string> only(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  UScheme scheme;
};

TEST_F(SchemeMenuTest, MeasuresFollowTheSums) {
  const UFont& font = scheme.getFont(UScheme::kLabelFont);
  URect extent;
  // The text is measured with the scheme's own label font, so the expected sizes follow that font
  // instead of fixed numbers.
  measureTextExtent(font, "Open", extent);
  const int32_t keyWidth = measureTextWidth(font, "Ctrl+O");
  CmRef<UBitmap> wide(new UBitmap(16, 40));
  struct Case {
    const char* name;
    const char* title;
    const char* key;
    bool subMenu;
    UBitmap* icon;
    int32_t width, height;
  };
  const int32_t w = extent.width(), h = extent.height();
  // Text gets 4 of padding and a column of 14 for the check mark. A key adds its width and a gap
  // of 10, unless the item opens a sub-menu. An icon of 16 by 40 replaces the 14 with 16 + 4 and
  // raises the height to 40 + 4 = 44. A separator is 1 by 5 whatever its key and icon.
  const std::vector<Case> cases = {
      {"separator", "~-~", "Ctrl+O", false, wide.get(), 1, 5},
      {"plain", "Open", "", false, nullptr, w + 4 + 14, h + 4},
      {"key", "Open", "Ctrl+O", false, nullptr, w + keyWidth + 10 + 4 + 14, h + 4},
      {"key of a sub-menu", "Open", "Ctrl+O", true, nullptr, w + 4 + 14, h + 4},
      {"icon", "Open", "", false, wide.get(), w + 4 + 16 + 4, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMenuItem item;
    item.title = c.title;
    item.key = c.key;
    item.subMenu = c.subMenu;
    item.icon = c.icon;
    UPointCoords size;
    scheme.measureMenuItem(&item, size);
    EXPECT_EQ(size.x, c.width);
    EXPECT_EQ(size.y, c.height);
  }
}

TEST_F(SchemeMenuTest, DrawsByItsFlags) {
  CmRef<UBitmap> narrow(new UBitmap(10, 10));
  CmRef<UBitmap> wide(new UBitmap(20, 10));
  struct Case {
    const char* name;
    // The flags are bits: 0x01 shows the check mark, 0x04 disables and 0x10 highlights. 0x14 is
    // both of the last two, and there disabling wins, so the background stays the menu colour.
    int32_t flags;
    UBitmap* icon;
    const char* key;
    std::vector<std::string> fills;
    // Holds the title and its x position. The text rectangle starts at 12, so a plain title begins
    // at 12 + 14 = 26. With an icon the title begins 2 after it: 12 + 14 + 2 = 28 for the narrow
    // one and 12 + 20 + 2 = 34 for the wide one.
    std::string titleCall;  // the first drawString
    std::vector<std::string> blits;
  };
  // The item is (10, 0, 110, 20); the text rectangle is inset by 2.
  const std::vector<Case> cases = {
      {"plain", 0, nullptr, "", {"fillRect 10 0 110 20 brush #E0E0E0"}, "'Open' 26", {}},
      {"highlighted", 0x10, nullptr, "", {"fillRect 10 0 110 20 brush #0000C0"}, "'Open' 26", {}},
      {"highlighted but disabled", 0x14, nullptr, "", {"fillRect 10 0 110 20 brush #E0E0E0"}, "'Open' 26", {}},
      {"checked", 0x01, nullptr, "", {"fillRect 10 0 110 20 brush #E0E0E0"}, "'Open' 26",
       {"drawBitmap 0 0 14 14 -> 12 4 26 18 mode 3"}},
      // A narrow icon counts as 14 wide; a highlighted one sits in a raised cell.
      {"narrow icon", 0, narrow.get(), "", {"fillRect 10 0 110 20 brush #E0E0E0"}, "'Open' 28",
       {"drawBitmap 0 0 10 10 -> 12 2 22 12 mode 4"}},
      {"wide icon highlighted", 0x10, wide.get(), "",
       {"fillRect 10 0 110 20 brush #0000C0", "fillRect 10 0 34 20 brush #E0E0E0"}, "'Open' 34",
       {"drawBitmap 0 0 20 10 -> 12 2 32 12 mode 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMenuItem item;
    item.icon = c.icon;
    item.key = c.key;
    RecordingDrawDevice device;
    scheme.drawMenuItem(&item, device, URectCoords{10, 0, 110, 20}, c.flags);
    EXPECT_EQ(only(device.calls, "fillRect"), c.fills);
    const std::vector<std::string> strings = only(device.calls, "drawString");
    // The items here have an empty key, which must not produce a second drawString.
    ASSERT_EQ(strings.size(), 1u);
    // The first 11 characters are the call's name and the space after it.
    EXPECT_EQ(strings[0].substr(11, c.titleCall.size()), c.titleCall) << strings[0];
    EXPECT_EQ(only(device.calls, "drawBitmap"), c.blits);
  }
}

TEST_F(SchemeMenuTest, TextColoursKeysAndSeparators) {
  FakeMenuItem item;
  item.key = "Ctrl+O";
  struct Case {
    int32_t flags;
    const char* colour;
  };
  // 0x08 greys the title, but together with the highlight in 0x18 the white of the highlight wins.
  for (const Case& c : {Case{0x10, "white"}, Case{0x08, "gray50"}, Case{0x18, "white"}}) {
    SCOPED_TRACE(c.flags);
    RecordingDrawDevice device;
    scheme.drawMenuItem(&item, device, URectCoords{0, 0, 200, 20}, c.flags);
    const std::vector<std::string> strings = only(device.calls, "drawString");
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_NE(strings[0].find(c.colour), std::string::npos) << strings[0];
    // The key sits right-aligned in the text rectangle (right edge 198): 6 characters of 10
    // pixels, as the device aligns to the right.
    EXPECT_EQ(strings[1].rfind("drawString 'Ctrl+O' 137 ", 0), 0u) << strings[1];
  }
  RecordingDrawDevice bold;
  scheme.drawMenuItem(&item, bold, URectCoords{0, 0, 200, 20}, 0x02);
  // This looks at the font left on the device after the call, not at the one the title was drawn
  // with.
  EXPECT_EQ(bold.font.getStyle() & UFont::kBold, 0);  // the device's font is put back

  item.subMenu = true;
  RecordingDrawDevice sub;
  scheme.drawMenuItem(&item, sub, URectCoords{0, 0, 200, 20}, 0);
  // The item still has its key text, but a sub-menu item draws the title alone, which matches the
  // measuring rule.
  EXPECT_EQ(only(sub.calls, "drawString").size(), 1u);

  FakeMenuItem separator;
  separator.title = "~-~";
  RecordingDrawDevice line;
  scheme.drawMenuItem(&separator, line, URectCoords{0, 0, 100, 5}, 0x10);
  // A separator draws a background and one line, with no text even though the item has a title.
  // The highlight colours its background too, and the line runs at half the height, 5 / 2 = 2.
  ASSERT_EQ(line.calls.size(), 2u);
  EXPECT_EQ(line.calls[0], "fillRect 0 0 100 5 brush #0000C0");
  EXPECT_EQ(line.calls[1].rfind("lineTo 0 2 100 2 pen gray50", 0), 0u) << line.calls[1];
}

// A made-up address that is compared and never dereferenced, so no real view is needed.
UView* made = reinterpret_cast<UView*>(0x1000);
// The creator is a plain function with no context argument, so it leaves what it received in these
// globals for the test to read.
int32_t madeStyle = -1;
const char* madeTitle = nullptr;
UValue* madeValue = nullptr;
UView* recordingCreator(const URectCoords&, int32_t style, UValue* value, const char* title) {
  madeStyle = style;
  madeValue = value;
  madeTitle = title;
  return made;
}

TEST_F(SchemeMenuTest, ControlsComeFromTheCreatorTable) {
  const URectCoords frame{0, 0, 80, 20};
  auto* value = reinterpret_cast<UValue*>(0x2000);
  EXPECT_EQ(scheme.createControl(UScheme::kCheckBox, frame, 3, value, "Loop"), nullptr);
  // setControlCreator answers the creator that was there before. Kind 9 has no place in the table:
  // setting it changes nothing, and creating it still gives null.
  EXPECT_EQ(UScheme::setControlCreator(9, recordingCreator), nullptr);
  EXPECT_EQ(scheme.createControl(9, frame, 3, value, "Loop"), nullptr);
  struct Case {
    int32_t kind;
    int32_t style;
    UValue* value;
    const char* title;
  };
  // The arguments are adjusted to the kind before the creator sees them. A help button loses its
  // value, check boxes and radio buttons get style 0 instead of 3, and scroll bars and sliders
  // lose their title.
  const std::vector<Case> cases = {
      {UScheme::kTextButton, 3, value, "Loop"}, {UScheme::kHelpButton, 3, nullptr, "Loop"},
      {UScheme::kCheckBox, 0, value, "Loop"},   {UScheme::kRadioButton, 0, value, "Loop"},
      {UScheme::kScrollBar, 3, value, nullptr}, {UScheme::kSlider, 3, value, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(UScheme::setControlCreator(c.kind, recordingCreator), nullptr);
    EXPECT_EQ(scheme.createControl(c.kind, frame, 3, value, "Loop"), made);
    EXPECT_EQ(madeStyle, c.style);
    EXPECT_EQ(madeValue, c.value);
    EXPECT_EQ(madeTitle, c.title);
    // Clearing the entry answers the creator set above and leaves the shared table empty for the
    // tests that follow.
    EXPECT_EQ(UScheme::setControlCreator(c.kind, nullptr), &recordingCreator);
  }
}

TEST_F(SchemeMenuTest, EtchedGroupBoxTitleOnTheOwnersBackground) {
  scheme.setColor(UScheme::kFrameTop, UColor(0x111111u));
  scheme.setColor(UScheme::kFrameBottom, UColor(0x222222u));
  scheme.setColor(UScheme::kDialogBack, UColor(0x333333u));
  const UBrush own(UColor(0x445566u));
  RecordingDrawDevice device;
  FakeDrawTarget view;
  view.device = &device;
  view.ownBackground = &own;
  {
    // The port lives in its own block, so it is destroyed before the recorded calls are read.
    UDrawPort port(view);
    scheme.drawEtchedGroupBox(port, URectCoords{0, 0, 100, 60}, "Ab");
  }
  // The title box: 20 wide plus the margin on both sides, the font's 14 plus 4 high.
  const int32_t m = scheme.getMetric(UScheme::kMargin);
  const std::vector<std::string> frames = only(device.calls, "frameRect");
  ASSERT_EQ(frames.size(), 2u);
  // The frame starts at 9, half of the title box's height of 18, so its top edge runs through the
  // middle of the title. The etched look comes from two frames one pixel apart: the top colour
  // shifted right and down, then the bottom colour at the original corner.
  EXPECT_EQ(frames[0], "frameRect 1 10 100 60 pen #111111");
  EXPECT_EQ(frames[1], "frameRect 0 9 99 59 pen #222222");
  EXPECT_EQ(only(device.calls, "fillRect"),
            (std::vector<std::string>{"fillRect " + text(URectCoords{m, 0, m + 20 + m, 18}) + " brush #445566"}));

  // Drawn straight on a device, the title sits on the dialog's background; without a title
  // nothing is filled.
  RecordingDrawDevice plain;
  scheme.drawEtchedGroupBox(plain, URectCoords{0, 0, 100, 60}, "Ab");
  EXPECT_NE(only(plain.calls, "fillRect").at(0).find("#333333"), std::string::npos);
  RecordingDrawDevice untitled;
  scheme.drawEtchedGroupBox(untitled, URectCoords{0, 0, 100, 60}, nullptr);
  EXPECT_TRUE(only(untitled.calls, "fillRect").empty());
  // Without a title the frame is not lowered: its top stays at 0 instead of 9.
  EXPECT_EQ(only(untitled.calls, "frameRect").at(1), "frameRect 0 0 99 59 pen #222222");
}

}  // namespace
}  // namespace graphics_test
