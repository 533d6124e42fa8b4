// The popup slider over the headless layer: where it opens on the screen, the pointer put on the
// handle and back, the reversed value in each direction, one popup at a time, the built-in
// slider's place and where it comes from, and a skin template's slider.
#include "framework/ui/windows/controls/UPopupSlider.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "tests/framework/ui/windows/DragScript.h"
#include "tests/framework/ui/windows/NativeWindowFixture.h"

namespace native_window_test {
namespace {

using drag_script::DragController;

// What the slider saw when the popup passed it the press.
struct SliderPress {
  URectCoords popupFrame{};
  UPointCoords mouse{};
  bool popupOpen = false;
};

// Takes the press in place of a real slider. It answers true to the press and notes the popup's
// state at that moment, since the popup may be gone once openPopupSlider returns.
class PressRecorder : public UControl {
 public:
  PressRecorder(const URectCoords& frame, UValue* value, std::vector<SliderPress>* log)
      : UControl(frame, nullptr, value), log(log) {}
  bool mouseDown(const UPointCoords& where) override {
    (void)where;
    // When the view has no window, or one that is not a UWindow, the entry keeps its defaults: an
    // empty frame and popupOpen false.
    auto* popup = dynamic_cast<UWindow*>(getWindow());
    SliderPress press;
    if (popup) press.popupFrame = popup->getFrame();
    // Read during the press, so this is where the pointer was put for the slider, not where it
    // ends up after the release.
    if (UControllerFacade* c = UControllerFacade::get()) press.mouse = c->getMousePosition();
    press.popupOpen = popup && (popup->getState() & UWindow::kOpened);
    // Logged before the hook runs. A popup opened from the hook logs its own press later, so the
    // outer press stays at the lower index.
    log->push_back(press);
    if (onPress) onPress();
    return true;
  }
  std::vector<SliderPress>* log;
  // Shared by all recorders and a plain function pointer, so a hook cannot capture anything and
  // takes its state from statics. SetUp clears it between tests.
  static inline void (*onPress)() = nullptr;
};

// File-wide because the factories below are installed as plain function pointers and have no
// fixture to reach. SetUp empties both lists.
std::vector<SliderPress> presses;
struct Made {
  URectCoords frame;
  int32_t style;
};
std::vector<Made> made;

// Keeps the frame and style as the popup passed them, which is how the tests see the slider's
// inset and any flag added to the requested style.
UView* recordingFactory(const URectCoords& frame, UValue* value, int32_t style) {
  made.push_back(Made{frame, style});
  return new PressRecorder(frame, value, &presses);
}

// The counterpart of recordingFactory for the scheme's slider kind. Here the style comes before
// the value and a title follows.
UView* schemeSlider(const URectCoords& frame, int32_t style, UValue* value, const char* title) {
  (void)title;
  made.push_back(Made{frame, style});
  return new PressRecorder(frame, value, &presses);
}

// A template of the given size whose control is bound to "popupSlider" when `binds`.
class FakeTemplates final : public ITemplateFactory {
 public:
  UView* createTemplateView(const char* name, FControllerInterface* controller, UTemplateNodeData* data) override {
    (void)data;
    names.push_back(name);
    auto* root = new UView(URectCoords{0, 0, 30, 120});
    // Without the binding the control gets a fresh value that has nothing to do with the popup's.
    // That value's creating reference is dropped below once the control is built; the one from
    // findValue is not released here.
    UValue* bound = binds ? controller->findValue("popupSlider") : new UIntValue(0, 10);
    auto* control = new PressRecorder(URectCoords{5, 5, 25, 115}, bound, &presses);
    if (!binds) bound->release();
    // The view added is the one viewCreated returns, so the controller sees the control before it
    // joins the tree.
    root->addSubview(controller->viewCreated(control, nullptr));
    return root;
  }
  bool binds = true;
  std::vector<std::string> names;
};

class PopupSliderTest : public NativeWindowTest {
 protected:
  // The base fixture is set up first and torn down last, so the drag controller lives wholly
  // inside it. The factory is a static and has to be taken out again in TearDown, or later tests
  // would still get recorders.
  void SetUp() override {
    NativeWindowTest::SetUp();
    presses.clear();
    made.clear();
    PressRecorder::onPress = nullptr;
    UPopupSlider::popupSliderFactory = &recordingFactory;
    drag = std::make_unique<DragController>();
    value = new UIntValue(0, 100);
  }
  void TearDown() override {
    value->release();
    drag.reset();
    UPopupSlider::popupSliderFactory = nullptr;
    NativeWindowTest::TearDown();
  }
  // Starts at 0, 0, so right and bottom are also the screen's width and height.
  URectCoords screen() const {
    return URectCoords{0, 0, ui::getSystemMetrics(ui::SM_CXSCREEN), ui::getSystemMetrics(ui::SM_CYSCREEN)};
  }
  std::unique_ptr<DragController> drag;
  UIntValue* value = nullptr;
};

// The built-in slider lies 3 pixels inside each edge: a vertical popup of 20 by 150 gives 3, 3,
// 17, 147, and the horizontal one has the two axes swapped. Only the horizontal slider has
// kNoReverse added to its style.
TEST_F(PopupSliderTest, WithoutTemplatesTheSliderLiesInsideTheFrameAndHorizontalIgnoresTheReversedValue) {
  openPopupSlider(nullptr, UPointCoords{400, 400}, value, UPopupSlider::kVertical);
  openPopupSlider(nullptr, UPointCoords{400, 400}, value, 8);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(URect(made[0].frame).isEqual(URectCoords{3, 3, 17, 147}));
  EXPECT_EQ(made[0].style, UPopupSlider::kVertical);
  EXPECT_TRUE(URect(made[1].frame).isEqual(URectCoords{3, 3, 147, 17}));
  EXPECT_EQ(made[1].style, 8 | UPopupSlider::kNoReverse);
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_TRUE(presses[0].popupOpen);
  EXPECT_EQ(URect(presses[0].popupFrame).width(), 20);
  EXPECT_EQ(URect(presses[0].popupFrame).height(), 150);
  EXPECT_EQ(URect(presses[1].popupFrame).width(), 150);
  EXPECT_EQ(URect(presses[1].popupFrame).height(), 20);
}

// With y growing downwards, a quarter on a vertical slider lies low, at 106 of 150, and reversing
// the value brings it up to 42. The horizontal cases expect 42 both times, because the reversed
// style has no effect there.
TEST_F(PopupSliderTest, ThePointerGoesOntoTheHandleAndBackAfterTheRelease) {
  struct Case {
    int32_t style;
    bool reversed;
    UPointCoords local;  // in the popup, for a value at a quarter
  } cases[] = {
      {UPopupSlider::kVertical, false, {13, 106}},
      {UPopupSlider::kVertical, true, {13, 42}},
      {8, false, {42, 13}},
      {8, true, {42, 13}},
  };
  for (const Case& c : cases) {
    presses.clear();
    drag->pointerMoves.clear();
    value->setValue(25);
    // Set on the value, not passed to the popup: 4 is the style that makes the reversed cases.
    value->setStyle(c.reversed ? 4 : 0);
    drag->mouse = UPointCoords{400, 400};
    openPopupSlider(nullptr, UPointCoords{400, 400}, value, c.style);
    ASSERT_EQ(presses.size(), 1u);
    // Exactly two moves: onto the handle before the press, then back to the starting point. The
    // list is emptied for each case so that earlier moves don't count.
    ASSERT_EQ(drag->pointerMoves.size(), 2u);
    const URect popup(presses[0].popupFrame);
    EXPECT_EQ(presses[0].mouse.x, popup.left + c.local.x) << c.style << " " << c.reversed;
    EXPECT_EQ(presses[0].mouse.y, popup.top + c.local.y) << c.style << " " << c.reversed;
    EXPECT_EQ(drag->pointerMoves[1].x, 400);
    EXPECT_EQ(drag->pointerMoves[1].y, 400);
    EXPECT_EQ(drag->mouse.x, 400);
  }
}

// A popup that would cross the bottom or right edge is shifted until it touches that edge, and the
// other coordinate stays as asked: left 200 in the first case, top 300 in the third. Asked for at
// y 10, the vertical popup gets top 0.
TEST_F(PopupSliderTest, NearTheBottomThePopupMovesUpAndNearTheTopItStartsAtZero) {
  const URectCoords s = screen();
  openPopupSlider(nullptr, UPointCoords{200, s.bottom - 10}, value, UPopupSlider::kVertical);
  openPopupSlider(nullptr, UPointCoords{200, 10}, value, UPopupSlider::kVertical);
  openPopupSlider(nullptr, UPointCoords{s.right - 10, 300}, value, 8);
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(URect(presses[0].popupFrame).bottom, s.bottom - s.top);
  EXPECT_EQ(URect(presses[0].popupFrame).left, 200);
  EXPECT_EQ(URect(presses[1].popupFrame).top, 0);
  EXPECT_EQ(URect(presses[2].popupFrame).right, s.right - s.left);
  EXPECT_EQ(URect(presses[2].popupFrame).top, 300);
}

TEST_F(PopupSliderTest, ASecondPopupClosesTheFirst) {
  static UIntValue* nested = nullptr;
  nested = value;
  static int32_t depth = 0;
  depth = 0;
  // Only the first press opens another popup. The nested popup's press raises depth to 2 and opens
  // nothing, which ends the recursion.
  PressRecorder::onPress = [] {
    if (++depth == 1) openPopupSlider(nullptr, UPointCoords{500, 500}, nested, UPopupSlider::kVertical);
  };
  openPopupSlider(nullptr, UPointCoords{300, 300}, value, UPopupSlider::kVertical);
  PressRecorder::onPress = nullptr;
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_TRUE(presses[0].popupOpen);
  // The second found the first open, closed it and then ran its own.
  EXPECT_TRUE(presses[1].popupOpen);
  // Both calls have returned by now, and neither popup may still be registered with the desktop.
  EXPECT_EQ(UDesktop::getDesktop()->findWindowForModel("UPopupSlider", nullptr), nullptr);
}

TEST_F(PopupSliderTest, TheControlLosesTheFocusAndGetsItsReferenceBack) {
  auto* control = new UControl(URectCoords{0, 0, 10, 10}, nullptr, value);
  // Gives the control the focus first, so that the null afterwards shows the popup took it away.
  drag->focus = control;
  EXPECT_EQ(openPopupSlider(control, UPointCoords{300, 300}, value, 1), 1u);  // the creation's, left to us
  EXPECT_EQ(drag->focus, nullptr);
  control->release();
}

// The first call has neither an installed factory nor a scheme creator set by the test, and must
// return without any press. The second gets its slider from the scheme, with the same kNoReverse
// added for horizontal.
TEST_F(PopupSliderTest, WithoutAnInstalledFactoryTheSchemesSliderKindIsAskedAndNothingBreaksWithoutOne) {
  UPopupSlider::popupSliderFactory = nullptr;
  openPopupSlider(nullptr, UPointCoords{300, 300}, value, UPopupSlider::kVertical);
  EXPECT_TRUE(presses.empty());
  const UScheme::ControlCreator before = UScheme::setControlCreator(UScheme::kSlider, &schemeSlider);
  openPopupSlider(nullptr, UPointCoords{300, 300}, value, 8);
  // Put back before the checks, because a failing ASSERT leaves the test at once and would keep
  // the creator installed for later tests.
  UScheme::setControlCreator(UScheme::kSlider, before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].style, 8 | UPopupSlider::kNoReverse);
  EXPECT_EQ(presses.size(), 1u);
}

// The direction picks the template's name. A bound template sets the popup's size, 30 by 120 here;
// an unbound one is asked for but not used, and the slider falls back to the built-in horizontal
// frame.
TEST_F(PopupSliderTest, ATemplateBindingPopupSliderGivesTheSliderAndTheSizeElseTheBuiltInOne) {
  FakeTemplates templates;
  ITemplateFactory* before = ITemplateFactory::install(&templates);
  openPopupSlider(nullptr, UPointCoords{300, 300}, value, UPopupSlider::kVertical);
  templates.binds = false;
  openPopupSlider(nullptr, UPointCoords{300, 300}, value, 8);
  // The templates object lives on this stack, so it must be uninstalled before the test can
  // return, failing ASSERTs included.
  ITemplateFactory::install(before);
  EXPECT_EQ(templates.names, (std::vector<std::string>{"PopupSliderVertical", "PopupSliderHorizontal"}));
  ASSERT_EQ(presses.size(), 2u);  // the bound one, then the built-in one (the unbound one is dropped)
  EXPECT_EQ(URect(presses[0].popupFrame).width(), 30);
  EXPECT_EQ(URect(presses[0].popupFrame).height(), 120);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(URect(made[0].frame).isEqual(URectCoords{3, 3, 147, 17}));
}

TEST_F(PopupSliderTest, AValueOfTag1ChangingClosesThePopupAndTellsItsDependents) {
  auto* popup = new UPopupSlider(value, UPopupSlider::kVertical);
  // Keeps the popup alive past its closing, so that isClosed can still be asked; the release at
  // the end matches it.
  popup->addRef();
  popup->open();
  UIntValue closer(0, 1);
  closer.setTag(1);
  popup->update(&closer, 1);
  EXPECT_TRUE(popup->isClosed());
  EXPECT_EQ(UDesktop::getDesktop()->findWindowForModel("UPopupSlider", nullptr), nullptr);
  UIntValue other(0, 1);
  other.setTag(2);
  // Has no extra reference, so it is not touched again after close. A change from a value with tag
  // 2 must leave it open.
  auto* stays = new UPopupSlider(value, UPopupSlider::kVertical);
  stays->update(&other, 1);
  EXPECT_FALSE(stays->isClosed());
  stays->close();
  popup->release();
}

}  // namespace
}  // namespace native_window_test
