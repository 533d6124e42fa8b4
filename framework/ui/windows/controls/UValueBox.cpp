/*
 * Lets the user change a number by typing, stepping, dragging or a popup slider, and draws the
 * arrows, value bar and label around the text field. A press goes through mouseDown or
 * mouseDownOnBorder, which pick an action from the buttons, the style bits and the process-wide
 * mode; the tracking loops then poll the controller until the buttons are up. Steps go to the
 * bound UValue between beginStep and endStep, and its change notice comes back through update,
 * which refreshes the edit cell and the bar. The cell must be bound again whenever the value
 * changes. A second, simpler box keeps its value as text.
 */
#include "framework/ui/windows/controls/UValueBox.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UPolygon.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/windows/controls/UPopupSlider.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

std::atomic<int32_t> valueBoxMode{UValueBox::kTextInput};
// Borrowed, not owned: whoever installs a host keeps it alive and takes it out again with install.
IListPreferenceHost* listPreferenceHost = nullptr;

// The setting's texts, and the spelling the preference list shows for mode 0.
constexpr const char* kValueBoxModeTexts[] = {"Textinput on Left-Click", "Increment/Decrement on Left/Right-Click",
                                              "Increment/Decrement on Left-Click and Drag"};
constexpr const char* kValueBoxPreferenceTexts[] = {"Text Input on Left-Click", "Increment/Decrement on Left/Right-Click",
                                                    "Increment/Decrement on Left-Click and Drag"};
constexpr const char* kValueBoxPreferenceFolders[] = {"Editing", "Controls"};

// The repeat of a held press: the first step at once, then these gaps, the last one repeating.
constexpr uint32_t kValueBoxClickGaps[] = {300, 100, 30};
constexpr uint32_t kValueBoxArrowGaps[] = {200, 50};
// Unstepped ranges wider than this move by a share of the range.
constexpr int32_t kValueBoxSteppedRange = 149;
constexpr float kValueBoxShare = 0.01f;
constexpr int32_t kValueBoxPageSteps = 10;
constexpr int32_t kValueBoxDragPixels = 3;
constexpr int32_t kValueBoxPopupBelow = 5;
constexpr int32_t kValueBoxPopupGap = 10;
constexpr int32_t kValueBoxFrameEnabled = 7;
constexpr int32_t kValueBoxFrameDisabled = 8;
constexpr int32_t kValueBoxArrowElement = 9;
constexpr int32_t kValueBoxArrowPressedElement = 10;
constexpr int32_t kValueBoxFallbackColor = 15;

// Picks the wait after a step. With the click gaps, step 1 gives index 0 and 300 ticks, step 2
// gives 100, and from step 3 on the index stays at 2, so 30 repeats. A count of 0 is treated like
// 1.
template <size_t N>
uint32_t valueBoxGap(const uint32_t (&gaps)[N], int32_t stepsTaken) {
  return gaps[std::min<size_t>(static_cast<size_t>(std::max(stepsTaken - 1, 0)), N - 1)];
}

UScheme* valueBoxScheme(const UView& view) {
  UScheme* scheme = view.getScheme();
  return scheme ? scheme : UScheme::getCurrent();
}

// Right and bottom edges are excluded, so a point on the line shared by the up and down buttons
// belongs to the lower one alone.
bool valueBoxContains(const URect& r, const UPointCoords& p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Keeps the box, its value and its window alive through a tracking loop; the loop ends when the
// buttons are up or the controller stops it.
class ValueBoxHold {
 public:
  // The value pointer is taken once, so the release matches the addRef even if the box is given
  // another value while the loop polls. Declare the hold before beginStep; its destructor then
  // runs after endStep, and the box may be gone afterwards.
  explicit ValueBoxHold(UValueBox& box) : box(box), value(box.getValue()) {
    box.addRef();
    if (value) value->addRef();
  }
  ~ValueBoxHold() {
    if (value) value->release();
    box.release();
  }
  ValueBoxHold(const ValueBoxHold&) = delete;
  ValueBoxHold& operator=(const ValueBoxHold&) = delete;

 private:
  UValueBox& box;
  UValue* value;
};

UPointCoords valueBoxMouse(const UView& view, UControllerFacade& controller) {
  UPointCoords p = controller.getMousePosition();
  view.screenToLocal(p);
  return p;
}

// A 5-pixel-wide, 3-row triangle centred in the rectangle.
void drawValueBoxArrow(UDrawDevice& port, const URect& half, bool up) {
  const int32_t cx = half.left + half.width() / 2;
  const int32_t cy = half.top + half.height() / 2;
  for (int32_t row = 0; row < 3; ++row) {
    // For an up arrow centred on x = 6 the rows run from 6 to 7, 5 to 8 and 4 to 9. The end point
    // is one past the last pixel, giving widths of 1, 3 and 5; a down arrow has the same rows in
    // reverse.
    const int32_t reach = up ? row : 2 - row;
    const int32_t y = cy - 1 + row;
    port.moveTo(UPointCoords{cx - reach, y});
    port.lineTo(UPointCoords{cx + reach + 1, y});
  }
}

}  // namespace

// --- The preference manager's face ----------------------------------------------------------------

IListPreferenceHost* IListPreferenceHost::get() { return listPreferenceHost; }

// Hands back the previous host so that the caller can restore it. Null uninstalls, and
// registerValueBoxPreference then does nothing.
IListPreferenceHost* IListPreferenceHost::install(IListPreferenceHost* host) {
  IListPreferenceHost* old = listPreferenceHost;
  listPreferenceHost = host;
  return old;
}

// --- The process-wide mode ------------------------------------------------------------------------

void UValueBox::setValueBoxMode(int32_t mode) { valueBoxMode.store(mode); }
int32_t UValueBox::getValueBoxMode() { return valueBoxMode.load(); }

// Null for a mode outside the table. setValueBoxMode does not check its argument, so this is what
// keeps an unknown mode from being written to the settings.
const char* UValueBox::valueBoxModeText(int32_t mode) {
  return mode >= 0 && mode < kModeCount ? kValueBoxModeTexts[mode] : nullptr;
}

// Accepts both spellings, so a text taken from the preference list loads as well as a stored one.
// The match is exact, including case, and mode is left untouched on failure.
bool UValueBox::valueBoxModeFromText(const char* text, int32_t& mode) {
  if (!text) return false;
  for (int32_t i = 0; i < kModeCount; ++i) {
    if (std::strcmp(text, kValueBoxModeTexts[i]) == 0 || std::strcmp(text, kValueBoxPreferenceTexts[i]) == 0) {
      mode = i;
      return true;
    }
  }
  return false;
}

namespace {
constexpr const char* kValueBoxSettingGroup = "General";
constexpr const char* kValueBoxSettingKey = "ValueBox Mode";
}  // namespace

void UValueBox::loadValueBoxModeSetting() {
  FDefaultPool* pool = FDefaultPool::instance();
  FDefaults* defaults = pool ? pool->getDefaults(kValueBoxSettingGroup, 0, false) : nullptr;
  int32_t mode = 0;
  // A missing pool, group, entry or an unknown text leaves the present mode in force.
  if (defaults && valueBoxModeFromText(defaults->getString(kValueBoxSettingKey), mode)) setValueBoxMode(mode);
}

void UValueBox::storeValueBoxModeSetting() {
  FDefaultPool* pool = FDefaultPool::instance();
  FDefaults* defaults = pool ? pool->getDefaults(kValueBoxSettingGroup, 0, true) : nullptr;
  const char* text = valueBoxModeText(getValueBoxMode());
  if (defaults && text) defaults->setString(kValueBoxSettingKey, text);
}

void UValueBox::registerValueBoxPreference() {
  IListPreferenceHost* host = IListPreferenceHost::get();
  if (!host) return;
  host->addListPreference(IListPreferenceHost::ListPreference{
      "Value Box/Time Control Mode", kValueBoxPreferenceTexts, kModeCount, "UValueBox", "Mouse Mode",
      kValueBoxPreferenceFolders, 2, &UValueBox::syncValueBoxPreference, kPreferenceId});
}

void UValueBox::syncValueBoxPreference(UValue* preference, bool loading, int32_t id) {
  if (id != kPreferenceId || !preference) return;
  // Loading copies the preference into the mode; otherwise the mode is copied into the preference.
  // The range check stops a list index outside the table from becoming the mode.
  if (loading) {
    const int32_t mode = preference->getValue();
    if (mode >= 0 && mode < kModeCount) setValueBoxMode(mode);
  } else {
    preference->setValue(getValueBoxMode());
  }
}

// --- Construction -----------------------------------------------------------------------------------

namespace {

// The caller owns the returned reference and must release it once the box holds the value.
UValue* newValueBoxRange(int32_t minimum, int32_t maximum) { return new UIntValue(minimum, maximum); }

}  // namespace

UValueBox::UValueBox() : UTextDisplay(URectCoords{}, 0, nullptr, "") { setUp(); }

UValueBox::UValueBox(const URectCoords& frame, int32_t style, UValue* value, const char* title, int32_t fieldWidth)
    : UTextDisplay(frame, style, nullptr, title, fieldWidth) {
  UValue* bound = value ? value : newValueBoxRange(0, 100);
  // The base version is called on purpose: this class's setValue would also bind the cell, which
  // setUp does after the size and bounds are settled.
  UTextDisplay::setValue(bound);
  if (!value) bound->release();
  setUp();
}

UValueBox::UValueBox(const URectCoords& frame, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
                     const char* title, int32_t fieldWidth)
    : UTextDisplay(frame, style, nullptr, title, fieldWidth) {
  UValue* own = newValueBoxRange(minimum, maximum);
  UTextDisplay::setValue(own);
  own->release();
  own->setValue(initial);
  // Setting the initial number may queue a change notice. It is dropped because setUp is about to
  // bind the cell to the finished value, so there is nothing left to announce.
  if (FDependencies::instance) FDependencies::instance->removePendingFor(own);
  setUp();
}

// The copied cell must be bound again, or it would go on serving the other box and not this one.
UValueBox::UValueBox(const UValueBox& other) : UTextDisplay(other), cell(other.cell) { cell.bind(this, getValue()); }

UValueBox::~UValueBox() {
  // An open edit is closed while the box is still whole, before the cell and the base class are
  // destroyed.
  if (cell.isEditing()) cell.endEdit();
}

void UValueBox::setUp() {
  // Order matters: sizeToFit may change the frame, updateBounds then derives the text field from
  // it, and only then is the cell bound.
  if (hasLabel() && !(style & kFollowFrameWidth)) sizeToFit();
  updateBounds();
  cell.bind(this, getValue());
  cell.setFlag(UTextEditCell::kReturnClosesWindow, (style & kCloseOnReturn) != 0);
  setWantsFocus(true);
  setFlag(kTakesRightButton, true);
}

void UValueBox::updateBounds() {
  UTextDisplay::updateBounds();
  URect b = getBounds();
  // Starting from the base's bounds, the arrows take a strip on the right and the bar takes room
  // above and below. With a bar, a field from 2 to 22 becomes 4 to 18. drawValueBar adds the same
  // 2 and 4 back when it clears the background, so change them together.
  if (hasUpDown()) b.right -= arrowWidth();
  if (hasValueBar()) {
    b.top += 2;
    b.bottom -= 4;
  }
  setBounds(b);
}

void UValueBox::sizeToFit() {
  if (!hasLabel()) return;
  UScheme* scheme = valueBoxScheme(*this);
  const int32_t border = scheme ? scheme->getMetric(UScheme::kDataFieldBorder) : 0;
  int32_t width = labelWidth() + getBounds().width() + 4;
  // A label of 40, a field of 60 and a border of 2 give 40 + 60 + 4 + 4 = 108 plus kArrowWidth.
  // The frame then grows away from the edge that stays put: the right edge for kFieldOnRight,
  // otherwise the left.
  width += isLed() ? kLedArrowWidth : 2 * border + kArrowWidth;
  const int32_t height = getFrame().height() + (hasValueBar() ? kBarHeight : 0);
  URect placed = getFrame();
  if (style & kFieldOnRight)
    placed.left = placed.right - width;
  else
    placed.right = placed.left + width;
  placed.bottom = placed.top + height;
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, placed, true);
  else
    setFrame(placed, false);
}

void UValueBox::setValue(UValue* newValue) {
  UTextDisplay::setValue(newValue);
  // Without this the cell would go on editing and showing the old value.
  cell.bind(this, getValue());
}

void UValueBox::attached(UView* parent) {
  if (UValue* v = getValue()) cell.bind(this, v);
  UTextDisplay::attached(parent);
}

void UValueBox::detached(UView* parent) {
  // The edit ends before the base detaches, while the box still has its place in the view tree.
  cell.endEdit();
  UTextDisplay::detached(parent);
}

// --- Stepping -------------------------------------------------------------------------------------

bool UValueBox::isReversedValue() const {
  const UValue* v = getValue();
  return v && v->getStyle() == controls::kValueStyleReversed;
}

// Values that ask for bracketing get edit(true) before a change and edit(false) after it, so each
// call needs its endStep. The held-press loops started from mouseDown open one bracket for the
// whole press, while trackArrows opens one per step.
void UValueBox::beginStep() {
  UValue* v = getValue();
  if (v && v->isEditBracketed()) v->edit(true);
}

void UValueBox::endStep() {
  UValue* v = getValue();
  if (v && v->isEditBracketed()) v->edit(false);
}

// Moves by n steps, n being signed. An unstepped range of 0 to 1000 is wider than 149, so n = 3
// takes the position from 0.50 to 0.53, clamped to 0 and 1; a range of 0 to 100 gets three
// increments. Reversed values are not considered here: stepOnce and trackDragSteps turn the sign
// beforehand.
void UValueBox::stepBy(int32_t n) {
  UValue* v = getValue();
  if (!v || n == 0) return;
  if (!v->isStepped() && v->getMax() - v->getMin() > kValueBoxSteppedRange) {
    const float position = std::clamp(v->getNormalized() + static_cast<float>(n) * kValueBoxShare, 0.0f, 1.0f);
    v->setNormalizedEx(position, true);
    return;
  }
  for (int32_t i = 0; i < std::abs(n); ++i) {
    if (n > 0)
      v->increment();
    else
      v->decrement();
  }
}

// On a reversed value up becomes a step of -1 and down a step of +1; otherwise the signs are the
// natural ones.
void UValueBox::stepOnce(bool up) { stepBy((up != isReversedValue()) ? 1 : -1); }

void UValueBox::openPopup(bool horizontal) {
  const URect& b = getBounds();
  // Computed in frame coordinates, as the bounds are, then turned into screen coordinates. With
  // left 10, width 60 and bottom 20, a horizontal slider is placed at x = 40, y = 25.
  UPointCoords at = horizontal ? UPointCoords{getWidth() / 2 + b.left, b.bottom + kValueBoxPopupBelow}
                               : UPointCoords{b.right + kValueBoxPopupGap, getHeight() / 2 + b.top};
  frameToScreen(at);
  openPopupSlider(this, at, getValue(), horizontal ? USlider::kHorizontal : USlider::kVertical);
}

// --- Input ----------------------------------------------------------------------------------------

bool UValueBox::pressCell() {
  // A box that already has the focus or an open edit does not claim the press. Otherwise taking
  // the focus is enough, since focusGained starts the edit.
  if (isFocused() || cell.isEditing()) return false;
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) return false;
  controller->setFocusView(this);
  return true;
}

// The order of the tests is the priority. A box without an enabled value swallows the press, then
// a reset click is served, then the bar, Alt and the middle button, which work alike in every
// mode. Only after these does the process-wide mode decide. A mode outside the known three ends in
// text editing.
bool UValueBox::mouseDown(const UPointCoords& where) {
  UValue* v = getValue();
  if (!v || !v->isEnabled()) return true;
  if (resetOnClick()) return true;
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) return pressCell();
  const int32_t buttons = controller->getMouseEventButtons();
  const bool left = (buttons & UControllerFacade::kPrimaryButton) != 0;
  const bool right = (buttons & UControllerFacade::kSecondaryButton) != 0;
  const int32_t mode = getValueBoxMode();

  // The bar zone is measured in the frame's coordinates, as the bounds are.
  if (hasValueBar() && left && getBounds().bottom - (where.y + getBounds().top) <= kBarZone) {
    // The press is relative to the field, so its top is added first: with bounds from 4 to 18 and
    // where.y = 12 the distance to the bottom is 18 - 16 = 2. In touch mode the press is left
    // unclaimed here; mouseDownOnBorder opens the slider for the handle.
    if (USlider::getSliderMode() == USlider::kModeTouch) return false;
    openPopup(true);
    return true;
  }
  // An exact comparison: Alt together with another modifier does not open the slider.
  if (controller->getCachedModifiers() == UControllerFacade::kAlt && !(style & kNoSlider)) {
    openPopup(false);
    return true;
  }
  if (buttons & UControllerFacade::kMiddleButton) {
    trackMiddle(where);
    return true;
  }
  if (mode == kTextInput) {
    // With a popup style the left press opens the slider, so the right press is the way into text
    // editing. Without one the left press edits and the right press is not claimed.
    if (style & kPopupBits) {
      if (right) return pressCell();
      openPopup(!(style & kPopupVertiSlider));
      return true;
    }
    if (right) return false;
    return pressCell();
  }
  // Dragging uses the left button, which leaves the right one for text editing.
  if (mode == kStepOnDrag && right) return pressCell();
  if (mode == kStepOnClick || mode == kStepOnDrag) {
    // Double clicks are known only to the full controller; with another facade each press simply
    // steps. A double click takes the focus, which opens the text edit in the two stepping modes.
    // In click mode its first press has already stepped the value.
    auto* real = dynamic_cast<UController*>(controller);
    if (real && real->isDoubleClick()) {
      if (!isFocused()) controller->setFocusView(this);
      return true;
    }
    if (mode == kStepOnClick) {
      trackClickSteps(right);
      return true;
    }
    trackDragSteps();
    return true;
  }
  return pressCell();
}

// Steps once per round of the loop, twice with Shift, with no timer, so the pace is that of poll.
// The direction is up above the pressed row and down below it; on the row itself the last
// direction stays. The first round uses the pressed point and therefore goes up.
void UValueBox::trackMiddle(const UPointCoords& where) {
  UControllerFacade& controller = *UControllerFacade::get();
  ValueBoxHold hold(*this);
  beginStep();
  bool up = true;
  UPointCoords p = where;
  while (controller.getMouseButtons() != 0 && controller.poll()) {
    if (p.y < where.y)
      up = true;
    else if (p.y > where.y)
      up = false;
    const int32_t passes = (controller.getModifierKeys() & UControllerFacade::kShift) ? 2 : 1;
    for (int32_t i = 0; i < passes; ++i) stepBy(up ? 1 : -1);
    p = valueBoxMouse(*this, controller);
  }
  endStep();
}

void UValueBox::trackClickSteps(bool up) {
  UControllerFacade& controller = *UControllerFacade::get();
  ValueBoxHold hold(*this);
  beginStep();
  int32_t taken = 0;
  // Due at once, and tested before the first poll, so even the shortest click makes one step.
  uint32_t due = controller.getTickCount();
  for (;;) {
    const uint32_t now = controller.getTickCount();
    // The signed difference survives the tick counter wrapping round: due 0xFFFFFFF0 and now 0x10
    // give 32, which counts as past, where a plain comparison would wait.
    if (static_cast<int32_t>(now - due) >= 0) {
      stepOnce(up);
      ++taken;
      due = now + valueBoxGap(kValueBoxClickGaps, taken);
    }
    if (!controller.poll() || controller.getMouseButtons() == 0) break;
  }
  endStep();
}

void UValueBox::trackDragSteps() {
  UControllerFacade& controller = *UControllerFacade::get();
  ValueBoxHold hold(*this);
  beginStep();
  const int32_t direction = isReversedValue() ? -1 : 1;
  int32_t lastY = controller.getMousePosition().y;
  int32_t acc = 0;
  bool moved = false;
  for (;;) {
    if (!controller.poll() || controller.getMouseButtons() == 0) break;
    const int32_t y = controller.getMousePosition().y;
    // Screen y grows downwards, so moving up adds to acc.
    acc += lastY - y;
    lastY = y;
    if (acc == 0) continue;
    if (!moved) {
      moved = true;
      // The first movement steps once whatever its length, so the drag answers immediately. acc is
      // kept and still counts towards the next step.
      stepBy(acc > 0 ? direction : -direction);
      continue;
    }
    // One step per 3 pixels, with the remainder carried along. After a first move of 1 up, 2 more
    // make acc 3: one step, rest 0. Then 4 down make -4: one step back, rest -1, as % keeps the
    // sign.
    const int32_t steps = acc / kValueBoxDragPixels;
    acc %= kValueBoxDragPixels;
    if (steps != 0) stepBy(steps * direction);
  }
  endStep();
}

// The buttons fill the strip that updateBounds took from the field, in frame coordinates. A frame
// 21 high splits into 0 to 10 for up and 10 to 21 for down, with no gap or overlap.
URect UValueBox::upButtonRect() const {
  const int32_t right = getBounds().right;
  return URect(right, 0, right + arrowWidth(), getFrame().height() / 2);
}

URect UValueBox::downButtonRect() const {
  const int32_t right = getBounds().right;
  return URect(right, getFrame().height() / 2, right + arrowWidth(), getFrame().height());
}

bool UValueBox::trackArrows(const UPointCoords& where) {
  UControllerFacade* facade = UControllerFacade::get();
  const URect upRect = upButtonRect();
  const URect downRect = downButtonRect();
  // The same codes that drawArrows takes: 1 for up, 2 for down, 0 for neither. The button hit
  // first stays the tracked one for the whole press.
  const int32_t pressed = valueBoxContains(upRect, where) ? 1 : valueBoxContains(downRect, where) ? 2 : 0;
  if (pressed == 0) return false;
  ValueBoxHold hold(*this);
  // Matches no state, so the first round draws the pressed button. Later rounds draw only when the
  // mouse enters or leaves it. LED arrows look the same pressed or not and are skipped.
  int32_t shown = -1;
  int32_t taken = 0;
  uint32_t due = facade ? facade->getTickCount() : 0;
  UPointCoords p = where;
  for (;;) {
    const bool inside = valueBoxContains(pressed == 1 ? upRect : downRect, p);
    const int32_t state = inside ? pressed : 0;
    if (state != shown) {
      shown = state;
      if (!isLed()) drawArrows(state);
    }
    const uint32_t now = facade ? facade->getTickCount() : 0;
    // Outside the button stepping pauses but due stands, so coming back after it has passed steps
    // at once. Without a facade both times are 0, which gives exactly one step before the loop
    // ends.
    if (inside && static_cast<int32_t>(now - due) >= 0) {
      beginStep();
      stepOnce(pressed == 1);
      endStep();
      ++taken;
      due = now + valueBoxGap(kValueBoxArrowGaps, taken);
    }
    if (!facade || !facade->poll() || facade->getMouseButtons() == 0) break;
    p = facade->getMousePosition();
    screenToFrame(p);
  }
  drawArrows(0);
  return true;
}

// Takes presses outside the text field, in frame coordinates. A box without an enabled value
// swallows them. In touch mode the bar opens the slider only from its handle; otherwise the whole
// bar does.
bool UValueBox::mouseDownOnBorder(const UPointCoords& where) {
  UValue* v = getValue();
  if (!v || !v->isEnabled()) return true;
  if (resetOnClick()) return false;
  if (hasUpDown()) return trackArrows(where);
  if (!hasValueBar()) return false;
  const URect bar = valueBarRect();
  if (!valueBoxContains(bar, where)) return false;
  if (USlider::getSliderMode() == USlider::kModeTouch && !valueBoxContains(valueBarHandleRect(), where)) return false;
  openPopup(true);
  return true;
}

// Refuses the focus where a press is meant for something else: in the stepping modes, with a popup
// style, and for a primary press in the bar zone, which mouseDown turns into a slider. If the
// focus were granted there, the text edit would open first. Focus that comes without a primary
// press, such as from the keyboard, is not held back by the bar.
bool UValueBox::wantsFocus() const {
  if (!UView::wantsFocus() || getValueBoxMode() != kTextInput || (style & kPopupBits)) return false;
  if (!hasValueBar()) return true;
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller || controller->getMouseEventButtons() != UControllerFacade::kPrimaryButton) return true;
  UPointCoords p = controller->getMousePosition();
  screenToFrame(p);
  return getBounds().bottom - p.y > kBarZone;
}

void UValueBox::focusGained() {
  // Read from the style again before every edit, so a style changed since construction takes
  // effect.
  cell.setFlag(UTextEditCell::kReturnKeepsFocus, (style & kNoNavigation) != 0);
  cell.setFlag(UTextEditCell::kReturnClosesWindow, (style & kCloseOnReturn) != 0);
  cell.beginEdit(getTextFont(), background, alignment);
}

void UValueBox::focusLost() { cell.endEdit(); }

int32_t UValueBox::handleMessage(FMessage& message) {
  if (message.isMessage("Wheel")) {
    UValue* v = getValue();
    // Horizontal wheel turns and boxes without an enabled value still answer 1, so the message
    // goes no further. Otherwise one message makes one step, however large its Distance; only the
    // sign is used.
    if (message.getInt("Axis") == controls::kWheelHorizontalAxis || !v || !v->isEnabled()) return 1;
    beginStep();
    stepOnce(message.getInt("Distance") > 0);
    endStep();
    return 1;
  }
  if (cell.handleMessage(message) == 1) return 1;
  return UTextDisplay::handleMessage(message);
}

bool UValueBox::keyDown(const UKeyCode& key) {
  int32_t steps = 0;
  // Modifiers must match exactly: Ctrl alone for plus and minus, none for arrows and page keys.
  // Anything else goes to the cell as typing.
  if (key.modifiers == UKeyCode::kCtrl) {
    if (key.character == '+' || key.virtualKey == UKeyCode::kPadAdd) steps = 1;
    if (key.character == '-' || key.virtualKey == UKeyCode::kPadSubtract) steps = -1;
  } else if (key.modifiers == 0) {
    switch (key.virtualKey) {
      case UKeyCode::kUpArrow: steps = 1; break;
      case UKeyCode::kDownArrow: steps = -1; break;
      case UKeyCode::kPageUp: steps = kValueBoxPageSteps; break;
      case UKeyCode::kPageDown: steps = -kValueBoxPageSteps; break;
      default: break;
    }
  }
  if (steps == 0) return cell.keyDown(key);
  UValue* v = getValue();
  if (!v) return true;
  beginStep();
  // Keys call increment and decrement directly, so Page Up is ten increments even on a wide
  // unstepped range where stepBy would move by shares. All ten lie in one edit bracket.
  for (int32_t i = 0; i < std::abs(steps); ++i) {
    if (steps > 0)
      v->increment();
    else
      v->decrement();
  }
  endStep();
  // Brings the new number into an open edit at once, without waiting for the change notice.
  cell.refreshFromValue();
  return true;
}

bool UValueBox::keyUp(const UKeyCode& key) {
  if (key.virtualKey != UKeyCode::kDelete) return UTextDisplay::keyUp(key);
  cell.textChanged();
  return true;
}

void UValueBox::update(CmObject* changedObject, int32_t code) {
  UValue* v = getValue();
  if (changedObject && changedObject == v && code == kChanged) {
    cell.refreshFromValue();
    // The bar lies outside the text field and is drawn here on its own. While drawing is deferred
    // or the box is hidden this is left to a later drawBackground.
    if (hasValueBar() && isVisible() && !isDrawDeferred()) drawValueBar();
  }
  UTextDisplay::update(changedObject, code);
}

// --- Drawing --------------------------------------------------------------------------------------

bool UValueBox::draw(const URectCoords& update) {
  // During an edit the cell shows the text, so drawing the display's own text as well would put
  // two texts on top of each other.
  if (!cell.isEditing()) return UTextDisplay::draw(update);
  cell.drawBackground(URect(getWidth(), getHeight()));
  return true;
}

void UValueBox::redraw(const URectCoords& rect) {
  // A true answer means the cell has shown the value itself, so the display is redrawn only on
  // false.
  if (!cell.refreshFromValue()) UTextDisplay::redraw(rect);
}

URect UValueBox::valueBarRect() const {
  const URect& b = getBounds();
  URect bar(1, b.bottom, b.width() - 1, b.bottom + kBarHeight);
  if (style & kBorder) {
    UScheme* scheme = valueBoxScheme(*this);
    // A border wider than 1 makes the inset negative, which widens the bar to meet the frame. With
    // a field 60 wide ending at 18 and a border of 2, the inset is -1: the bar runs from 0 to 60
    // and starts at 17.
    const int32_t inset = 1 - (scheme ? scheme->getMetric(UScheme::kDataFieldBorder) : 0);
    bar.left += inset;
    bar.right -= inset;
    bar.top += inset;
    bar.bottom -= inset + 1;
  }
  return bar;
}

URect UValueBox::valueBarHandleRect() const {
  const URect bar = valueBarRect();
  UValue* v = getValue();
  const float position = v ? v->getNormalized() : 0.0f;
  // The handle is 3 wide, so it travels over the width less 3 and never leaves the bar. On a bar
  // from 0 to 60, position 0.5 gives 28.5, rounded to 29, and position 1 gives 57 to 60.
  const int32_t x = bar.left + static_cast<int32_t>(std::lround(position * static_cast<float>(bar.width() - 3)));
  return URect(x, bar.top, x + 3, bar.bottom);
}

void UValueBox::drawValueBar() {
  if (!hasValueBar()) return;
  UDrawPort port(*this, true);
  if (!port.isValid()) return;
  UScheme* scheme = valueBoxScheme(*this);
  auto color = [&](const char* name) {
    return scheme ? scheme->getSkinColorOrNamed(name, kValueBoxFallbackColor) : UColor::named(kValueBoxFallbackColor);
  };
  if (!(style & kBarTransparent)) {
    URect around = getBounds();
    around.top -= 2;
    around.bottom += 4;
    port.setBrush(background);
    port.fillRect(around);
  }
  const URect bar = valueBarRect();
  const URect inner(bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 4);
  port.setBrush(UBrush(color("valuebarback")));
  port.fillRect(inner);
  const URect handle = valueBarHandleRect();
  URect fill(bar.left, inner.top, handle.left, inner.bottom);
  // A bilinear bar fills from the centre to the handle. On a bar from 0 to 60, a handle at 10
  // fills 13 to 30 and one at 40 fills 30 to 40. Near the middle, a handle at 29 gives 32 to 30,
  // an empty span that the size test below drops.
  if (style & kBilinear) {
    const int32_t centre = bar.left + bar.width() / 2;
    fill = handle.left < centre ? URect(handle.right, inner.top, centre, inner.bottom)
                                : URect(centre, inner.top, handle.left, inner.bottom);
  }
  if (fill.right > fill.left && fill.bottom > fill.top) {
    port.setBrush(UBrush(color("valuebar")));
    port.fillRect(fill);
  }
  port.setBrush(UBrush(color("valuebarhandle")));
  port.fillRect(handle);
}

// state is 0 for none pressed, 1 for up and 2 for down. It matters only for the button look; LED
// arrows are plain triangles. May be called at any time, since it returns early without arrows or
// while hidden.
void UValueBox::drawArrows(int32_t state) {
  if (!hasUpDown() || !isVisible()) return;
  UDrawPort port(*this, true);
  if (!port.isValid()) return;
  UScheme* scheme = valueBoxScheme(*this);
  const URect up = upButtonRect();
  const URect down = downButtonRect();
  UValue* v = getValue();
  const bool enabled = v && v->isEnabled();
  if (isLed()) {
    if (!(style & kTransparent)) {
      port.setBrush(background);
      port.fillRect(URect(up.left, up.top, down.right, down.bottom));
    }
    port.setPen(UPen(ledGadgetColor()));
  } else {
    for (int32_t half = 1; half <= 2; ++half) {
      const URect& r = half == 1 ? up : down;
      if (scheme) {
        port.setBrush(scheme->getBrush(UScheme::kButtonFace));
        scheme->drawElement(port, r, state == half ? kValueBoxArrowPressedElement : kValueBoxArrowElement, nullptr);
      }
    }
    port.setPen(enabled || !scheme ? UPen(UColor::named(0)) : scheme->getPen(UScheme::kLabelColorInactive));
  }
  drawValueBoxArrow(port, up, true);
  drawValueBoxArrow(port, down, false);
}

bool UValueBox::drawBackground(const URectCoords& update) {
  (void)update;
  if (style & kInvisible) return true;
  if (!hasUpDown() && !(style & kBorder) && !hasValueBar() && !hasLabel()) return true;
  UDrawPort port(*this, true);
  UScheme* scheme = valueBoxScheme(*this);
  // LED arrows may first fill their strip with the background, so they come before the frame line
  // that runs around it. The button arrows are drawn later, on top of the finished frame.
  if (isLed()) drawArrows(0);
  if (style & kBorder) {
    URect around = getBounds();
    // The bounds cover only the text field, so the bar and the arrows are added back to frame the
    // whole control.
    if (hasValueBar()) around.bottom += kBarHeight;
    if (hasUpDown()) around.right += arrowWidth();
    if (isLed()) {
      port.setPen(UPen(font.getColor()));
      port.frameRect(URect(around.left, around.top, around.right + 1, around.bottom + 1));
    } else if (scheme && port.getDevice()) {
      const int32_t border = scheme->getMetric(UScheme::kDataFieldBorder);
      around.inset(-border);
      scheme->drawElement(port, around, isValueEnabled() ? kValueBoxFrameEnabled : kValueBoxFrameDisabled, nullptr);
    }
  }
  if (hasUpDown() && !isLed()) drawArrows(0);
  drawValueBar();
  if (hasLabel()) {
    UFont label = labelFont();
    label.setMode(0);
    port.setFont(label);
    URect at = labelRect();
    // With the label to the right of the field, the arrows stand between them and push it along.
    if (!(style & kFieldOnRight) && hasUpDown()) at.offset(arrowWidth(), 0);
    if (style & kFieldOnRight)
      port.drawTextInRect(getName(), at, kRight, 0);
    else
      port.drawTextInRect(getName(), at, kLeft, 3);
  }
  return true;
}

void UValueBox::drawFocus(bool focused) {
  if (!(style & kBorder) || isLed() || !hasLabel() || !isVisible()) return;
  UDrawPort port(*this, true);
  if (!port.isValid()) return;
  const URect& b = getBounds();
  const int32_t width = labelWidth() + 2;
  const int32_t height = getFrame().height() - 1;
  // With the field on the right, a field starting at 60 and a label of 40 give a width of 42 and a
  // mark from 15 to 57.
  URect mark = (style & kFieldOnRight) ? URect(b.left - 3 - width, 0, b.left - 3, height)
                                       : URect(b.right + (hasUpDown() ? arrowWidth() : 0) + 3, 0,
                                               b.right + (hasUpDown() ? arrowWidth() : 0) + 3 + width, height);
  // Framed, not filled: the title inside the mark stays.
  if (UView* parent = getParent())
    if (const UBrush* back = parent->getBackground()) {
      // The old mark is painted over in the parent's colour first. This removes the dots when the
      // focus goes and keeps new dots from mixing with old ones.
      port.setPen(UPen(back->getColor()));
      port.frameRect(mark);
    }
  if (!focused) return;
  UPen dotted(font.getColor());
  dotted.setStyle(UPen::kStyleDotted);
  port.setPen(dotted);
  port.frameRect(mark);
}

// --- USegmentedValueBox ---------------------------------------------------------------------------

USegmentedValueBox::USegmentedValueBox(const URectCoords& frame, int32_t style, const char* title, UValue* value)
    : UTextDisplay(frame, style, value, title, -1) {
  if (UScheme* scheme = valueBoxScheme(*this)) background = scheme->getBrush(UScheme::kDataFieldBack);
  if (hasLabel()) setFieldWidth(std::min(100, getFrame().width()));
  setWantsFocus(true);
  // The text is later refreshed only on change notices, so it needs its first content here.
  refreshSegmentText();
}

void USegmentedValueBox::refreshSegmentText() {
  segmentText = "";
  if (UValue* v = getValue()) v->toString(segmentText);
}

void USegmentedValueBox::update(CmObject* changedObject, int32_t code) {
  // Refreshed before the base sees the notice, so a redraw it starts finds the new text.
  if (changedObject && changedObject == getValue() && code == kChanged) refreshSegmentText();
  UTextDisplay::update(changedObject, code);
}

bool USegmentedValueBox::draw(const URectCoords& update) {
  (void)update;
  UDrawPort port(*this);
  port.setBrush(background);
  port.fillRect(URect(getFrame().width(), getFrame().height()));
  drawText(port, URect(getWidth(), getHeight()));
  return true;
}

void USegmentedValueBox::drawText(UDrawPort& port, const URectCoords& rect) {
  (void)port;
  (void)rect;
}

bool USegmentedValueBox::keyDown(const UKeyCode& key) {
  (void)key;
  return true;
}

// Goes straight to UView, passing over the text display's own handling of presses.
bool USegmentedValueBox::mouseDown(const UPointCoords& where) { return UView::mouseDown(where); }

void USegmentedValueBox::redraw(const URectCoords& rect) {
  (void)rect;
  if (!isVisible()) return;
  // The whole box is marked whatever rectangle was asked for, since draw repaints all of it. While
  // drawing is deferred the mark alone remains for later.
  invalidateAll();
  if (!isDrawDeferred()) redrawTarget(true);
}

void USegmentedValueBox::focusLost() { invalidateAll(); }
