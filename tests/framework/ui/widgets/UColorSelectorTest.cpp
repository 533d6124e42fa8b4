// Colour cells, the named-colour array, the colour selector dialog driven through its values and
// by clicks on the input timeline, the window layer's colour dialog, and the colour set pop-up
// with its strip.
#include "framework/ui/widgets/UColorSelector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/UColorSet.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColorCell.h"
#include "framework/ui/widgets/UColorSetPopup.h"
#include "framework/ui/windows/URegion.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Dialogs.h"
#include "tests/framework/ui/widgets/SwitchTestSupport.h"
#include "tests/framework/ui/windows/DrawnView.h"

namespace {

using namespace switch_test;

// Keeps the last "ColorCell Selected" it was sent, with its attributes.
class CellListener final : public CmObject {
  CM_DECLARE_CLASS_NAME(CellListener, CmObject)

 public:
  // Declaring a copy constructor suppresses the implicit default one, so it has to be asked for
  // explicitly.
  CellListener() = default;
  CellListener(const CellListener&) = default;
  // The sender is kept as a bare pointer, good for comparing identity, while the point is copied
  // so that it does not depend on the message. Returning 1 reports the message as handled.
  int32_t handleMessage(FMessage& message) override {
    ids.emplace_back(message.getId().text());
    cell = message.getObject(UColorCell::kCellAttribute);
    if (auto* p = dynamic_cast<UPoint*>(message.getObject(UColorCell::kWhereAttribute))) where = *p;
    // Presence is recorded apart from the number, since a double-click attribute of 0 means
    // something else than no attribute at all.
    hasDouble = message.hasAttribute(UColorCell::kDoubleClickAttribute);
    doubleClick = message.getInt(UColorCell::kDoubleClickAttribute);
    return 1;
  }
  std::vector<std::string> ids;
  CmObject* cell = nullptr;
  UPointCoords where{};
  bool hasDouble = false;
  int64_t doubleClick = 0;
};

// Each test starts with the selector's settings group emptied, so that a dialog location stored by
// one test cannot move the dialog in the next. The helpers turn views into screen points for
// scripted clicks.
class ColorTest : public SwitchFixture {
 protected:
  void SetUp() override {
    SwitchFixture::SetUp();
    // The group may not be there yet, in which case there is nothing to clear.
    if (FDefaults* group = FDefaultPool::instance()->getDefaults(UColorSelector::kSettingsGroup, 0, false))
      group->removeAll();
  }
  static FMessage wheel() {
    FMessage message("Wheel");
    message.setInt("Distance", 120);
    message.setInt("Axis", 1);
    return message;
  }
  // localToScreen rewrites the point it is given; the parameter is passed by value, so the
  // caller's point stays as it was.
  static ui::Point screenOf(UView* view, UPointCoords local) {
    view->localToScreen(local);
    return ui::Point{local.x, local.y};
  }
  // Half the frame's size is already a point local to the view, so the frame's own position must
  // not be added.
  static ui::Point centreOf(UView* view) {
    return screenOf(view, UPointCoords{view->getFrame().width() / 2, view->getFrame().height() / 2});
  }
  // Looks through the dialog's direct subviews alone, skips those without a name, and returns null
  // when no title matches; callers here ask for titles the dialog is expected to have.
  static UView* buttonOf(UModalDialog* dialog, const char* title) {
    for (UView* view : dialog->getSubviews())
      if (view->getName() && std::string(view->getName()) == title) return view;
    return nullptr;
  }
};

uint32_t rgbOf(const UColor& c) { return c.toRgb(); }
// Rectangles and points become vectors, which gtest can compare in one go and print number by
// number on failure.
std::vector<int32_t> sides(const URectCoords& r) { return {r.left, r.top, r.right, r.bottom}; }
std::vector<int32_t> xy(const UPointCoords& p) { return {p.x, p.y}; }

// 33 colours stand in two rows, 16 above and 17 below. A pick is worked out from the column and
// the half that was hit, which covers places where no cell is drawn.
TEST_F(ColorTest, TheCellArrayHasSixteenCellsAboveSeventeenAndPicksByColumnAndHalf) {
  CmRef<UIntValue> index(new UIntValue(0, 32));
  index->setObject(&log, 3, false);
  auto* cells = window->add(new UColorCellArray(URectCoords{10, 10, 274, 50}, index.get()));
  ASSERT_EQ(cells->getCellWidth(), 16);  // trunc(2 × 264 / 33)
  EXPECT_EQ(cells->countSubviews(), 33);
  // Cell 15 ends the upper row at 15 × 16 = 240; cell 16 starts the lower one at x 0 and y 20,
  // half of the 40-pixel height.
  EXPECT_EQ(sides(cells->cellFrame(15)), std::vector<int32_t>({240, 0, 256, 20}));
  EXPECT_EQ(sides(cells->cellFrame(16)), std::vector<int32_t>({0, 20, 16, 40}));
  // The second row's last cell reaches past the control's right edge.
  EXPECT_EQ(cells->cellFrame(32).right, 272);
  // Each cell holds a swatch 5 pixels narrower and lower showing its named colour.
  auto* swatch = dynamic_cast<UColorCell*>(cells->getSubviews().front()->getSubviews().front());
  ASSERT_NE(swatch, nullptr);
  // A cell of 16 × 20 less 5 on both axes leaves 11 × 15.
  EXPECT_EQ(swatch->getFrame().width(), 11);
  EXPECT_EQ(swatch->getFrame().height(), 15);
  struct Case {
    UPointCoords at;
    int32_t index;
  };
  // The index is x / 16, plus 16 in the lower half. (260, 5) gives column 16 above, where the row
  // has no cell, and counts as 16; (40, 30) gives 2 + 16 = 18. y 20 already belongs to the lower
  // half. (263, 39) gives 16 + 16 = 32.
  const Case cases[] = {{{5, 5}, 0}, {{260, 5}, 16}, {{40, 30}, 18}, {{0, 20}, 16}, {{263, 39}, 32}};
  for (const Case& c : cases) {
    hl::click(screenOf(cells, c.at));
    drain();
    EXPECT_EQ(index->getValue(), c.index) << c.at.x << "," << c.at.y;
  }
  // Index 16 appears twice because two different places lead to it, the right end of the upper
  // half and the left end of the lower one.
  EXPECT_EQ(log.sets, std::vector<int32_t>({0, 16, 18, 16, 32}));
}

// Draws a 20 × 20 cell in each style and samples single pixels, going inwards from the corners.
// Colours are compared packed.
TEST_F(ColorTest, AColourCellDrawsItsStyleRingsAndColour) {
  struct Case {
    const char* what;
    uint32_t style;
    bool selected;
    std::vector<std::pair<UPointCoords, uint32_t>> probes;
  };
  const uint32_t gray70 = rgbOf(UColor::named(UColor::kGray70)), gray90 = rgbOf(UColor::named(UColor::kGray90));
  const uint32_t gray30 = rgbOf(UColor::named(UColor::kGray30)), gray40 = rgbOf(UColor::named(UColor::kGray40));
  const uint32_t white = rgbOf(UColor::named(UColor::kWhite));
  const uint32_t red = 0xE01010;
  // The border takes two rings: gray 70 and white outside, gray 90 and gray 30 inside, light at
  // the top left. An outline is one ring and lies within the border, so with both the colour
  // starts at 3. The selection ring lies outermost and pushes the border in by one pixel; without
  // a border a gray 40 ring follows it.
  const Case cases[] = {
      {"plain", 0, false, {{{0, 0}, red}, {{19, 19}, red}}},
      {"border", UColorCell::kBorder, false,
       {{{0, 0}, gray70}, {{19, 19}, white}, {{1, 1}, gray90}, {{18, 18}, gray30}, {{2, 2}, red}}},
      {"outline", UColorCell::kOutline, false, {{{0, 0}, 0}, {{19, 19}, 0}, {{1, 1}, red}}},
      {"border and outline", UColorCell::kBorder | UColorCell::kOutline, false,
       {{{2, 2}, 0}, {{17, 17}, 0}, {{3, 3}, red}}},
      {"selection", UColorCell::kSelection, false, {{{0, 0}, 0}, {{1, 1}, gray40}, {{18, 18}, gray40}, {{2, 2}, red}}},
      {"selection with border", UColorCell::kSelection | UColorCell::kBorder, true,
       {{{0, 0}, 0}, {{1, 1}, gray70}, {{2, 2}, gray90}, {{3, 3}, red}}},
  };
  for (const Case& c : cases) {
    auto* cell = new UColorCell(URectCoords{0, 0, 20, 20}, UColor(red), c.style);
    cell->setSelected(c.selected);
    // The ground is a colour no probe expects, so a pixel the cell failed to paint would be
    // noticed.
    const ui::Surface s = drawn_view::drawn(cell, 0x123456);
    for (const auto& [at, colour] : c.probes)
      EXPECT_EQ(s.value(at.x, at.y), colour) << c.what << " at " << at.x << "," << at.y;
  }
}

// Both cells share one value and so one listener; the sent cell and point tell them apart. Their
// style decides whether the message mentions double clicks.
TEST_F(ColorTest, AColourCellPressTellsTheControllerWhereAndWhetherTwice) {
  CellListener listener;
  CmRef<UColorValue> colour(new UColorValue);
  colour->setObject(&listener, 1, false);
  auto* plain = window->add(new UColorCell(URectCoords{10, 10, 30, 30}, colour.get(), 0));
  auto* twice = window->add(new UColorCell(URectCoords{40, 10, 60, 30}, colour.get(), UColorCell::kDoubleClick));
  hl::click(centreOf(plain));
  drain();
  ASSERT_EQ(listener.ids, std::vector<std::string>({UColorCell::kSelectedMessage}));
  EXPECT_EQ(listener.cell, plain);
  // The cell's left and bottom on the screen: the window lies at (100, 100).
  EXPECT_EQ(listener.where.x, 110);
  EXPECT_EQ(listener.where.y, 130);
  EXPECT_FALSE(listener.hasDouble);
  hl::click(centreOf(twice));
  drain();
  EXPECT_TRUE(listener.hasDouble);
  // With the double-click style the attribute is sent for a single click too, and is then 0.
  EXPECT_EQ(listener.doubleClick, 0);
  // The second cell's left edge: 100 for the window plus 40.
  EXPECT_EQ(listener.where.x, 140);
  // The cell never changes on the wheel; the value's colour is what it shows.
  FMessage turn = wheel();
  // The answer is -1 here, unlike the 0 or 1 that the colour set pop-up gives for the same
  // message.
  EXPECT_EQ(plain->handleMessage(turn), -1);
  // Setting the colour through one cell writes the shared value, so the other cell shows it as
  // well.
  plain->setColor(UColor(0x102030u));
  EXPECT_EQ(colour->getColor(), 0x102030u);
  EXPECT_EQ(rgbOf(twice->getColor()), 0x102030u);
  EXPECT_FALSE(plain->offersValue());
}

// Follows createFromElement through its outcomes: a colour value found by name, a value of the
// wrong type, an unknown name, and the look-up in the scheme. It returns null in the cases where
// no colour value can be had.
TEST_F(ColorTest, SkinsMakeCellsFromTheirStyleWordsAndTheControllersColourValue) {
  // The six style words fill the six lowest bits, 0x3F, whichever of blank, comma or bar separates
  // them.
  EXPECT_EQ(styleBitsOf(UColorCell::kStyleKeywords, 6, "offscreen border,outline|selection click dblclick"), 0x3Fu);
  class Values final : public FControllerInterface {
   public:
    // Values are members and are handed out by address, so cells made from them must not be used
    // after this object. "number" exists to offer a value that does not hold a colour.
    UValue* findValue(const char* name) override {
      if (std::string(name) == "swatch") return &colour;
      if (std::string(name) == "number") return &number;
      return nullptr;
    }
    UColorValue colour;
    UIntValue number{0, 10};
  } values;
  CmRef<UColorCell> made(UColorCell::createFromElement(URectCoords{0, 0, 10, 10}, "border dblclick", "swatch", &values));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->getStyle(), UColorCell::kBorder | UColorCell::kDoubleClick);
  // The cell is bound to the controller's own value and not to a copy, so edits reach the
  // controller.
  EXPECT_EQ(made->getValue(), &values.colour);
  EXPECT_EQ(UColorCell::createFromElement(URectCoords{0, 0, 10, 10}, "border", "number", &values), nullptr);
  EXPECT_EQ(UColorCell::createFromElement(URectCoords{0, 0, 10, 10}, "border", "missing", &values), nullptr);
  // "schemelookup" makes a value of the default scheme's skin colour; a name it lacks, nothing.
  EXPECT_EQ(UColorCell::createFromElement(URectCoords{0, 0, 10, 10}, "schemelookup", "no such colour", &values),
            nullptr);
  // The controller has no value called "accent", so the colour can come from the scheme alone.
  UScheme::getDefault()->setSkinColor("accent", UColor(0x336699u));
  CmRef<UColorCell> looked(UColorCell::createFromElement(URectCoords{0, 0, 10, 10}, "schemelookup outline", "accent", &values));
  ASSERT_TRUE(looked);
  EXPECT_EQ(rgbOf(looked->getColor()), 0x336699u);
  // "schemelookup" steers the creation and leaves no bit in the cell's style.
  EXPECT_EQ(looked->getStyle(), UColorCell::kOutline);
  EXPECT_NE(looked->getValue(), &values.colour);
  // Without a skin colour the selection background is black; the skin's "dialogback" else.
  UColorCell::readSkinColors();
  EXPECT_EQ(rgbOf(UColorCell::selectionBackground()), 0u);
  UScheme::getDefault()->setSkinColor("dialogback", UColor(0xF0E0D0u));
  // Changing the scheme's skin colour is followed by this call because the cells take their
  // selection background from what readSkinColors last read.
  UColorCell::readSkinColors();
  // An unselected cell with the selection style shows the skin's background in its outer ring, a
  // selected one shows black. The second probe, halfway along the top edge, makes sure the whole
  // side is meant and not just the corner.
  for (const bool selected : {false, true}) {
    auto* cell = new UColorCell(URectCoords{0, 0, 20, 20}, UColor(0xE01010u), UColorCell::kSelection);
    cell->setSelected(selected);
    const ui::Surface s = drawn_view::drawn(cell, 0x123456);
    EXPECT_EQ(s.value(0, 0), selected ? 0u : 0xF0E0D0u);
    EXPECT_EQ(s.value(10, 0), selected ? 0u : 0xF0E0D0u);
  }
  // The background is kept beyond this test, and the style ring test expects a black ring on an
  // unselected cell. Setting it to black again keeps the two independent of their order.
  UScheme::getDefault()->setSkinColor("dialogback", UColor(0x000000u));
  UColorCell::readSkinColors();
}

// The dialog keeps a base colour beside the shown one. The level scales the base, with the base's
// largest channel standing for full strength, so a hue survives while the level goes down and up.
TEST_F(ColorTest, PickingBlackZeroesTheRowsAndRaisingValueGivesGreys) {
  UColorSelector selector(UColor(0x20C040u), false);
  // The dialog works on the selector by address. Being declared after it, the reference is dropped
  // first at the end of the scope.
  CmRef<UColorSelectorDialog> dialog(new UColorSelectorDialog(URectCoords{0, 0, 400, 310}, &selector));
  // The dialog opens showing the selector's colour.
  EXPECT_EQ(dialog->getChannelValue(0)->getValue(), 0x20);
  EXPECT_EQ(dialog->getChannelValue(1)->getValue(), 0xC0);
  // The level is the largest of the three channels, here green with 0xC0.
  EXPECT_EQ(dialog->getLevelValue()->getValue(), 0xC0);
  EXPECT_EQ(dialog->getLevelSliderValue()->getValue(), 0xC0);
  dialog->getStandardValue()->editValue(UColor::kBlack);
  for (int32_t channel = 0; channel < 3; ++channel) EXPECT_EQ(dialog->getChannelValue(channel)->getValue(), 0);
  EXPECT_EQ(dialog->getLevelValue()->getValue(), 0);
  // Black has no hue to scale, so white becomes the base; that is why raising the level afterwards
  // gives greys.
  EXPECT_EQ(rgbOf(dialog->getBaseColor()), 0xFFFFFFu);
  dialog->getLevelValue()->editValue(128);
  EXPECT_EQ(dialog->getLevelSliderValue()->getValue(), 128);
  for (int32_t channel = 0; channel < 3; ++channel) EXPECT_EQ(dialog->getChannelValue(channel)->getValue(), 128);
  EXPECT_EQ(rgbOf(dialog->getPreview()->getColor()), 0x808080u);
  // A colour row sets a new base; the "Value" slider then scales that hue.
  dialog->getChannelValue(0)->editValue(200);
  // The row edit turns 128, 128, 128 into 200, 128, 128, which becomes the new base with level
  // 200.
  EXPECT_EQ(dialog->getLevelValue()->getValue(), 200);
  EXPECT_EQ(rgbOf(dialog->getBaseColor()), 0xC88080u);
  dialog->getLevelSliderValue()->editValue(100);
  EXPECT_EQ(dialog->getLevelValue()->getValue(), 100);
  EXPECT_EQ(dialog->getChannelValue(0)->getValue(), 100);
  // Scaling the base 200, 128, 128 to level 100 halves it: 128 × 100 / 200 = 64, so the colour is
  // 0x644040.
  EXPECT_EQ(dialog->getChannelValue(1)->getValue(), 64);
  EXPECT_EQ(dialog->getColorValue()->getColor(), 0x644040u);
  // The colour text sets everything as a pick does; the selector is left until OK or Apply.
  dialog->getColorValue()->editText("#0000FF");
  EXPECT_EQ(dialog->getChannelValue(2)->getValue(), 255);
  EXPECT_EQ(dialog->getLevelValue()->getValue(), 255);
  EXPECT_EQ(rgbOf(selector.getColor()), 0x20C040u);
}

TEST_F(ColorTest, ApplyKeepsTheDialogOpenAndOnlyOkOrApplyCountAsChosen) {
  // Where runDialog's dialog will be: a dialog made alike and centred the same way.
  ui::Point red{}, apply{}, cancel{}, ok{};
  {
    UColorSelector probe;
    CmRef<UColorSelectorDialog> dialog(new UColorSelectorDialog(URectCoords{0, 0, 400, 310}, &probe));
    dialog->center();
    UView* cells = nullptr;
    // The cells lie one level down, inside the dialog's first subview. The class name is checked
    // here, which is what the cast below relies on.
    for (UView* view : dialog->getSubviews().front()->getSubviews())
      if (view->isKindOf("UColorCellArray")) cells = view;
    ASSERT_NE(cells, nullptr);
    const int32_t width = static_cast<UColorCellArray*>(cells)->getCellWidth();
    // The column is the colour's index times the cell width; 3 more pixels land inside the cell.
    red = screenOf(cells, UPointCoords{UColor::kRed * width + 3, 3});
    apply = centreOf(buttonOf(dialog.get(), "Apply"));
    cancel = centreOf(buttonOf(dialog.get(), "Cancel"));
    ok = centreOf(buttonOf(dialog.get(), "OK"));
    // The probe dialog is closed before the real one runs, so that it cannot take the clicks meant
    // for that one.
    dialog->close();
  }
  UColorSelector selector(UColor(0x000000u), false);
  int32_t told = 0;
  // Counts updates with code 1 and ignores others. It writes through a reference, so the result is
  // read from the outer variable.
  struct Counter final : public CmObject {
    CM_DECLARE_CLASS_NAME(Counter, CmObject)
    explicit Counter(int32_t& count) : count(count) {}
    Counter(const Counter&) = default;
    void update(CmObject*, int32_t code) override { count += code == 1; }
    int32_t& count;
  } counter(told);
  selector.addDependent(&counter);
  hl::click(red);
  hl::click(apply);
  hl::click(cancel);
  // Cancel closes the dialog, yet the result is true, because Apply had already handed the colour
  // to the selector.
  EXPECT_TRUE(selector.runDialog());
  EXPECT_EQ(rgbOf(selector.getColor()), rgbOf(UColor::named(UColor::kRed)));
  // Change notices are delivered later and not inside setColor or Apply, so the count can be
  // checked only after this call.
  deliverChanges();
  EXPECT_EQ(told, 1);
  // Cancel alone chooses nothing; OK does.
  hl::click(red);
  hl::click(cancel);
  // The clicks just scripted do not play until the dialog runs, so the colour can still be set
  // here. It has to survive the red pick that Cancel throws away.
  selector.setColor(UColor(0x123456u));
  EXPECT_FALSE(selector.runDialog());
  EXPECT_EQ(rgbOf(selector.getColor()), 0x123456u);
  hl::click(red);
  hl::click(ok);
  // A selector made with false opens the program's own dialog from run(), as the scripted clicks
  // on it show; with true, run() goes to the native one.
  EXPECT_TRUE(selector.run());
  EXPECT_EQ(rgbOf(selector.getColor()), rgbOf(UColor::named(UColor::kRed)));
  // The counter lives on the stack of this test and must be taken off the selector's list before
  // it goes.
  selector.removeDependent(&counter);
}

TEST_F(ColorTest, TheNativeDialogStartsFromTheColourAndKeepsItsCustomColours) {
  std::vector<plat::ui::ColorDialogRequest> asked;
  // Replaces the system dialog with a function that records the request. It accepts the first time
  // and refuses the second, and fills one custom colour in both answers.
  plat::ui::setColorDialogProvider([&asked](const plat::ui::ColorDialogRequest& request) {
    asked.push_back(request);
    plat::ui::ColorDialogResult answer{asked.size() == 1, 0x0000FF, request.custom};
    answer.custom[3] = 0x00ABCDEF;
    return answer;
  });
  UColorSelector selector(UColor(0x804020u), true);
  EXPECT_TRUE(selector.run());
  EXPECT_EQ(rgbOf(selector.getColor()), 0xFF0000u);  // colour references are 0x00BBGGRR
  EXPECT_FALSE(selector.runNativeDialog());
  // The provider refers to a local vector, so it is removed before the first ASSERT, which could
  // leave the test early.
  plat::ui::setColorDialogProvider(nullptr);
  ASSERT_EQ(asked.size(), 2u);
  // Red and blue change places on the way to a colour reference: 0x804020 becomes 0x204080.
  EXPECT_EQ(asked[0].initial, 0x204080u);
  EXPECT_EQ(asked[0].custom, std::vector<uint32_t>(16, 0));
  // The custom colour from the first answer comes back in the second request, so the selector
  // keeps the list between dialogs. The initial colour is likewise the one accepted the first
  // time.
  EXPECT_EQ(asked[1].custom[3], 0x00ABCDEFu);
  EXPECT_EQ(asked[1].initial, 0x0000FFu);
  // Headless, the scripted answer is the dialog's.
  hl::answerColorDialog(true, 0x00FF00);
  EXPECT_TRUE(selector.runNativeDialog());
  EXPECT_EQ(rgbOf(selector.getColor()), 0x00FF00u);
  // The custom colours are static. They are zeroed again because this test itself expects sixteen
  // zeros at its start.
  UColorSelector::customColors().fill(0);
}

// Goes through the stored location's life: the default with nothing stored, start-up, Esc, OK, and
// places the dialog would not fit. The location is stored on closing whether or not a colour was
// chosen.
TEST_F(ColorTest, TheLayersColourDialogOpensWhereItLastClosedAndInsideAMonitor) {
  // (-1, -1) stands for no stored point, so a missing entry cannot be mistaken for the default of
  // (300, 300).
  const auto location = []() {
    auto* stored = dynamic_cast<UPoint*>(FDefaultPool::instance()
                                             ->getDefaults(UColorSelector::kSettingsGroup)
                                             ->getObject(UColorSelector::kLocationKey, "UPoint"));
    return stored ? UPointCoords{stored->x, stored->y} : UPointCoords{-1, -1};
  };
  EXPECT_EQ(xy(UColorSelector::dialogLocation()), std::vector<int32_t>({300, 300}));
  // Start-up fills an empty group only.
  UColorSelector::prepareSettings();
  EXPECT_EQ(xy(location()), std::vector<int32_t>({300, 300}));
  FDefaultPool::instance()->getDefaults(UColorSelector::kSettingsGroup)->setObject(UColorSelector::kLocationKey,
                                                                                   new UPoint(10, 20));
  // The group now holds a point, so this second call must leave (10, 20) alone.
  UColorSelector::prepareSettings();
  EXPECT_EQ(xy(location()), std::vector<int32_t>({10, 20}));
  // Emptied again so that the dialog below opens at the default place.
  FDefaultPool::instance()->getDefaults(UColorSelector::kSettingsGroup)->removeAll();
  // Esc closes the dialog at once: nothing chosen, the location stored.
  hl::key(ui::VK_ESCAPE);
  plat::ui::ColorDialogRequest request;
  request.initial = 0x0000FF;
  // Sixteen sevens are easy to recognise: the refused dialog has to return the list as it was
  // given.
  request.custom.assign(16, 7);
  plat::ui::ColorDialogResult answer = UColorSelector::runColorDialogProvider(request);
  EXPECT_FALSE(answer.accepted);
  EXPECT_EQ(answer.custom, request.custom);
  EXPECT_EQ(xy(location()), std::vector<int32_t>({300, 300}));
  // Moved while open, it opens there next time.
  FDefaultPool::instance()->getDefaults(UColorSelector::kSettingsGroup)->setObject(UColorSelector::kLocationKey,
                                                                                   new UPoint(640, 420));
  EXPECT_EQ(xy(UColorSelector::dialogLocation()), std::vector<int32_t>({640, 420}));
  // OK takes the dialog's colour, the one it was opened with.
  hl::key(ui::VK_RETURN);
  answer = UColorSelector::runColorDialogProvider(request);
  EXPECT_TRUE(answer.accepted);
  // The colour is a reference with red in the lowest byte. It is turned into the dialog's order
  // and back, so it must come out unchanged.
  EXPECT_EQ(answer.color, 0x0000FFu);
  EXPECT_EQ(xy(location()), std::vector<int32_t>({640, 420}));
  // A location from a removed screen, and one that would hang over the edge.
  FDefaultPool::instance()->getDefaults(UColorSelector::kSettingsGroup)->setObject(UColorSelector::kLocationKey,
                                                                                   new UPoint(2500, 1500));
  // The monitor is 1920 × 1080 and the dialog 400 × 310. From (2500, 1500) the whole dialog has to
  // end up within it, wherever exactly that is.
  const UPointCoords inside = UColorSelector::dialogLocation();
  EXPECT_LE(inside.x + 400, 1920);
  EXPECT_LE(inside.y + 310, 1080);
  EXPECT_GE(inside.x, 0);
  FDefaultPool::instance()->getDefaults(UColorSelector::kSettingsGroup)->setObject(UColorSelector::kLocationKey,
                                                                                   new UPoint(1800, 100));
  // At 1800 the dialog would end at 2200, so it moves left to 1920 - 400 = 1520.
  EXPECT_EQ(UColorSelector::dialogLocation().x, 1520);
}

// The value counts the set's colours from 0, with -1 for the default swatch, which stands first in
// the strip. Colour n is therefore found at place n + 1.
TEST_F(ColorTest, AColourSetPopupOpensItsStripAndTheDefaultSwatchSetsMinusOne) {
  CmRef<UColorSet> set(new UColorSet("three"));
  // With -1 as the position the colours keep the order in which they are inserted: Rose is 0, Moss
  // 1 and Ink 2.
  set->insert("Rose", UColor(0xFF0080u), -1);
  set->insert("Moss", UColor(0x408020u), -1);
  set->insert("Ink", UColor(0x102040u), -1);
  CmRef<UIntValue> chosen(new UIntValue(-1, 2));
  // The value starts at 1, so both picks below are real changes. It is set before the log is
  // attached, which keeps this setting out of the log.
  chosen->setValue(1);
  chosen->setObject(&log, 4, false);
  auto* popup = window->add(new UColorSetPopup(set.get(), URectCoords{10, 10, 30, 26}, 0, chosen.get()));
  EXPECT_TRUE(popup->has(UOptionMenu::kTransparentLook | UOptionMenu::kNoDropDown));
  EXPECT_TRUE(popup->isKindOf("UOptionMenu"));
  EXPECT_TRUE(popup->isKindOf("UTextDisplay"));
  // The strip opens at the control's top-right: swatches 22 wide from 2 pixels in.
  const ui::Point strip = screenOf(popup, UPointCoords{20, 0});
  // The middle of the first swatch: 2 pixels of margin and half of 22. The click is scripted
  // first, because mouseDown opens the strip and waits there for input.
  hl::click(ui::Point{strip.x + 2 + 11, strip.y + 2 + 8});
  popup->mouseDown(UPointCoords{5, 5});
  EXPECT_EQ(chosen->getValue(), -1);
  EXPECT_EQ(log.sets, std::vector<int32_t>({-1}));
  // Three swatches further, past the default, Rose and Moss, lies Ink with index 2.
  hl::click(ui::Point{strip.x + 2 + 3 * 22 + 11, strip.y + 2 + 8});
  popup->mouseDown(UPointCoords{5, 5});
  EXPECT_EQ(chosen->getValue(), 2);
  // The control shows the chosen colour, and the default colour for -1.
  popup->setDefaultColor(UColor(0x00FFFFu));
  EXPECT_EQ(rgbOf(popup->getDefaultColor()), 0x00FFFFu);
  // An index into the set takes the place of the default colour set just before, so the answer is
  // Rose.
  popup->setDefaultIndex(0);
  EXPECT_EQ(rgbOf(popup->getDefaultColor()), 0xFF0080u);
  // "nopopup" opens nothing.
  auto* shut = window->add(
      new UColorSetPopup(set.get(), URectCoords{40, 10, 60, 26}, UColorSetPopup::kNoPopup, chosen.get()));
  EXPECT_FALSE(shut->openPopup());
}

// Samples two pixels of the drawn control: the corner, which the triangle does not reach, and a
// point inside the triangle. With no triangle both show the same colour.
TEST_F(ColorTest, AColourSetPopupShowsItsColourTheDefaultOrNothing) {
  CmRef<UColorSet> set(new UColorSet("two"));
  set->insert("Navy", UColor(0x101060u), -1);
  set->insert("Lemon", UColor(0xF0F060u), -1);
  struct Case {
    const char* what;
    int32_t style;
    int32_t value;
    bool enabled;
    uint32_t corner;
    uint32_t centre;
  };
  // 0x123456 is the ground, so rows expecting it say that the control painted nothing there. The
  // triangle contrasts with the colour below it: white on the dark navy, black on the light lemon.
  const Case cases[] = {
      {"a set colour", 0, 0, true, 0x101060, 0x101060},
      {"the default", 0, -1, true, 0x00FFFF, 0x00FFFF},
      {"nothing for the default", UColorSetPopup::kDefaultShowsNothing, -1, true, 0x123456, 0x123456},
      {"nothing while disabled", UColorSetPopup::kHideDisabled, 1, false, 0x123456, 0x123456},
      {"disabled shown", 0, 1, false, 0xF0F060, 0xF0F060},
      {"a white triangle on a dark colour", UColorSetPopup::kTriangle, 0, true, 0x101060, 0xFFFFFF},
      {"a black triangle on a light colour", UColorSetPopup::kTriangle, 1, true, 0xF0F060, 0x000000},
  };
  for (const Case& c : cases) {
    CmRef<UIntValue> chosen(new UIntValue(-1, 1));
    chosen->setValue(c.value);
    chosen->setEnabled(c.enabled);
    auto* popup = new UColorSetPopup(set.get(), URectCoords{0, 0, 20, 16}, c.style, chosen.get());
    popup->setDefaultColor(UColor(0x00FFFFu));
    const ui::Surface s = drawn_view::drawn(popup, 0x123456);
    EXPECT_EQ(s.value(0, 0), c.corner) << c.what;
    // The triangle's left column runs down the middle of a 20 × 16 control.
    EXPECT_EQ(s.value(8, 8), c.centre) << c.what;
  }
}

// The strip holds the default swatch and the set's two colours, with a name box below. Its size
// follows whichever of the two parts reaches further right.
TEST_F(ColorTest, TheStripLaysOutItsSwatchesAndNamesAndHitsByWidth) {
  CmRef<UColorSet> set(new UColorSet("two"));
  set->insert("Rose", UColor(0xFF0080u), -1);
  set->insert("Moss", UColor(0x408020u), -1);
  CmRef<UColorStrip> strip(new UColorStrip(set.get(), UColor(0x808080u), UPointCoords{22, 16}, true));
  // Three swatches of 22 from a margin of 2 end at 2 + 66 = 68; one row of 16 ends at 18. The name
  // box starts 4 below that.
  EXPECT_EQ(sides(strip->getSwatchRect()), std::vector<int32_t>({2, 2, 68, 18}));
  EXPECT_EQ(strip->getNameRect().top, 22);
  const int32_t width = strip->getFrame().width();
  EXPECT_EQ(width, std::max(68, strip->getNameRect().right) + 4);
  EXPECT_EQ(strip->getFrame().height(), strip->getNameRect().bottom + 4);
  int32_t row = -1, column = -1;
  // Rows follow the swatches under the point, also where the name box is wider than the row.
  struct Case {
    int32_t x;
    int32_t row;
  };
  // The row is (x - 2) / 22, kept between 0 and 2: 23 gives 21 / 22 = 0, 24 gives 1, 46 gives 2.
  // Points in the left margin count as the first swatch and those beyond 68 as the last. y 30 lies
  // below the swatches, so the height does not matter here.
  for (const Case& c : {Case{0, 0}, Case{23, 0}, Case{24, 1}, Case{46, 2}, Case{67, 2}, Case{width - 1, 2}}) {
    ASSERT_TRUE(strip->itemAt(UPointCoords{c.x, 30}, row, column)) << c.x;
    EXPECT_EQ(row, c.row) << c.x;
  }
  // The frame's right edge is exclusive: x equal to the width is already outside.
  EXPECT_FALSE(strip->itemAt(UPointCoords{width, 0}, row, column));
  // Nothing is selected at first, so there is no current item until setSelection is called.
  EXPECT_FALSE(strip->getCurrentItem(row, column));
  strip->setSelection(2);
  ASSERT_TRUE(strip->getCurrentItem(row, column));
  EXPECT_EQ(row, 2);
  URectCoords region;
  strip->windowRegion().getBounds(region);
  // The frame starts at the origin, so the bounds grown by one pixel on every side cover it
  // completely.
  EXPECT_EQ(sides(region), std::vector<int32_t>({-1, -1, width + 1, strip->getFrame().height() + 1}));
}

// The outline unites two rectangles, the bounds grown by a pixel and the frame, into one region:
// with the frame away from the origin the pixels between them stay outside. The popup window
// that shows the strip takes that outline.
TEST_F(ColorTest, TheStripsOutlineUnitesItsGrownBoundsAndItsFrameAndThePopupTakesIt) {
  CmRef<UColorSet> set(new UColorSet("two"));
  set->insert("Rose", UColor(0xFF0080u), -1);
  set->insert("Moss", UColor(0x408020u), -1);
  CmRef<UColorStrip> strip(new UColorStrip(set.get(), UColor(0x808080u), UPointCoords{22, 16}, false));
  const int32_t w = strip->getFrame().width(), h = strip->getFrame().height();
  // Moved well away from the origin, because at the origin the grown bounds would swallow the
  // frame and the union could not be told from one rectangle.
  strip->setFrame(URectCoords{30, 20, 30 + w, 20 + h}, false);
  // The outline is asked for after the move, as it is made once and then handed out again.
  URegion& outline = strip->windowRegion();
  EXPECT_EQ(&strip->windowRegion(), &outline) << "made once";
  URectCoords box;
  outline.getBounds(box);
  // The box around both runs from the grown bounds' top left to the frame's bottom right, so it
  // alone does not show the gaps; the single points below do.
  EXPECT_EQ(sides(box), std::vector<int32_t>({-1, -1, 30 + w, 20 + h}));
  struct Case {
    int32_t x, y;
    bool inside;
  };
  // A region leaves out its right and bottom edges. The grown bounds end at w + 1 and h + 1, so
  // (w, h) is their last pixel; the frame's last one is (29 + w, 19 + h), and (30 + w, 20 + h) is
  // outside.
  const Case cases[] = {
      {-1, -1, true},         {w, h, true},           // the grown bounds' corners
      {30, 20, true},         {29 + w, 19 + h, true},  // the frame's corners
      {w + 1, 0, false},      {29 + w, 0, false},      // right of the bounds, above the frame
      {0, h + 1, false},      {29, 19 + h, false},     // below the bounds, left of the frame
      {30 + w, 20 + h, false}, {-2, -1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::ptInRegion(outline.getHandle(), c.x, c.y), c.inside) << c.x << ", " << c.y;

  // In a popup the strip sits at the origin: the outline covers the whole window and a pixel
  // around it, so every pixel of the strip shows.
  CmRef<UColorStrip> shown(new UColorStrip(set.get(), UColor(0x808080u), UPointCoords{22, 16}, false));
  // The popup window is given the addresses of these three, so they have to live at least until it
  // is closed.
  int32_t item = -1, subItem = -1;
  uint8_t result = 0;
  auto* popup = new UPopupViewWindow(shown.get(), 0x10000000, shown.get(), URectCoords{200, 200, 200 + w, 200 + h},
                                     &item, &subItem, &result);
  // The cast picks the region's IWindowShape part, so that both pointers are compared as the same
  // type.
  EXPECT_EQ(popup->getShape(), static_cast<IWindowShape*>(&shown->windowRegion()));
  // getWindowRgn copies the window's region into one that already exists, so an empty one is made
  // first. The copy belongs to the test, which deletes it.
  const ui::Hrgn applied = ui::createRectRgn(0, 0, 0, 0);
  EXPECT_NE(ui::getWindowRgn(popup->getHandle(), applied), ui::ERROR_REGION);
  for (const Case& c : {Case{0, 0, true}, Case{w - 1, h - 1, true}, Case{w / 2, h / 2, true}})
    EXPECT_EQ(ui::ptInRegion(applied, c.x, c.y), c.inside) << c.x << ", " << c.y;
  ui::deleteObject(applied);
  // Closed and drained while the strip and the result variables are still there.
  popup->close();
  drain();
}

// The same kind of message is sent to two pop-ups that differ in the pass bit. The one with it
// answers 0, so the message stays unhandled and can go on to the window; the other answers 1 and
// keeps it.
TEST_F(ColorTest, OnlyAPopupWithThePassBitLeavesTheWheelToItsWindow) {
  CmRef<UColorSet> set(new UColorSet("one"));
  set->insert("Rose", UColor(0xFF0080u), -1);
  CmRef<UIntValue> chosen(new UIntValue(-1, 0));
  auto* passes = window->add(
      new UColorSetPopup(set.get(), URectCoords{10, 10, 30, 26}, UColorSetPopup::kPassWheel, chosen.get()));
  auto* takes = window->add(new UColorSetPopup(set.get(), URectCoords{40, 10, 60, 26}, 0, chosen.get()));
  FMessage first = wheel();
  EXPECT_EQ(passes->handleMessage(first), 0);
  // A fresh message for the second control, so that nothing the first one did to its message can
  // affect the answer.
  FMessage second = wheel();
  EXPECT_EQ(takes->handleMessage(second), 1);
}

}  // namespace
