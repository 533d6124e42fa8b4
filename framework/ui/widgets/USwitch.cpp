/*
 * Implements controls that turn mouse presses and the Return key into edits of a value, and draw
 * that value as one frame of a bitmap strip. A press enters mouseDown, which chooses a path by the
 * kind in the style; the path sets the pressed flag, redraws, announces the press and edits the
 * value. Frame selection reads the same flag and value, so state has to be set before a redraw is
 * asked for. Changes of the value come back through update, where the command action runs. The
 * subclasses add drawing, an icon, blinking or a callback on top of this.
 */
#include "framework/ui/widgets/USwitch.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UPressTracking.h"
#include "framework/ui/widgets/UValueMenu.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

const USwitchKeyword USwitchBase::kKindKeywords[9] = {
    {"push", kPush},     {"onoff", kOnOff},   {"on", kOn},         {"button", kButton}, {"menu", kMenu},
    {"commandmenu", kCommandMenu}, {"repeat", kRepeat}, {"multiple", kMultiple}, {"notify", kNotify},
};
// "clickthrough" and "edit" set the same bit. The null entry closes the table, so a reader has to
// test the keyword before comparing it.
const USwitchKeyword USwitchBase::kOptionKeywords[10] = {
    {"immediate", kImmediate},       {"rollover", kRollover}, {"nodraw", kNoDraw},   {"modifiedclick", kModifiedClick},
    {"clickthrough", kClickThrough}, {"edit", kClickThrough}, {"shaped", kShaped},   {"scheme", kScheme},
    {"action", kAction},             {nullptr, 0},
};

namespace {

constexpr int32_t kSwitchAltModifier = 2;

UControllerFacade* switchController() { return UControllerFacade::get(); }

// Without a controller the clock stays at 0, so elapsed times taken from it are 0 as well.
uint32_t switchTicks() {
  UControllerFacade* controller = switchController();
  return controller ? controller->getTickCount() : 0;
}

void switchSleep(uint32_t ms) {
  if (UController::instance) UController::instance->sleep(ms);
}


UValue* newBooleanValue() { return new (std::nothrow) UValue; }

}  // namespace

// Options add up while the last kind wins: "onoff rollover" gives 0x401, and "onoff menu rollover"
// gives 0x404.
int32_t USwitchBase::styleFromKeywords(const char* text) {
  int32_t bits = 0;
  if (!text) return bits;
  std::string words(text);
  size_t at = 0;
  while (at < words.size()) {
    const size_t end = words.find_first_of(" ,|", at);
    // Two separators in a row give an empty word here, which matches no keyword.
    const std::string word = words.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Kinds are numbers, not flags, so the old kind is masked out first; OR-ing "onoff" (1) and
    // "on" (2) would give 3, which is "button".
    for (const USwitchKeyword& k : kKindKeywords)
      if (word == k.keyword) bits = (bits & ~kKindMask) | k.bits;
    for (const USwitchKeyword& k : kOptionKeywords)
      if (k.keyword && word == k.keyword) bits |= k.bits;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return bits;
}

USwitchBase::USwitchBase() = default;

USwitchBase::USwitchBase(const URectCoords& frame, UBitmap* bitmap, int32_t style)
    : USwitchBase(frame, nullptr, bitmap, style) {}

USwitchBase::USwitchBase(const URectCoords& frame, UValue* value, UBitmap* bitmap, int32_t style)
    : UControl(frame, nullptr, value ? value : newBooleanValue()), style(style), bitmap(bitmap) {
  // The control holds the only reference on a value made here.
  if (!value && getValue()) getValue()->release();
  if (bitmap) bitmap->addRef();
}

// The copy shares the bitmap and the action object with the original and takes its own reference
// on each. A later setAction on either switch therefore renames the command for both.
USwitchBase::USwitchBase(const USwitchBase& other) : UControl(other), style(other.style), bitmap(other.bitmap) {
  if (bitmap) bitmap->addRef();
  if (other.action) {
    action = other.action;
    action->addRef();
  }
}

USwitchBase::~USwitchBase() {
  if (bitmap) bitmap->release();
  if (action) action->release();
}

void USwitchBase::setBitmap(UBitmap* newBitmap) {
  // The new bitmap is referenced before the old one is released, so setting the same bitmap again
  // cannot destroy it in between.
  if (newBitmap) newBitmap->addRef();
  if (bitmap) bitmap->release();
  bitmap = newBitmap;
  invalidateAll();
}

void USwitchBase::setAction(const char* category, const char* name) {
  if (!action) {
    IUnknown* made = createInstanceForUid(CID_SwitchAction);
    if (!made) return;
    ISwitchAction* face = nullptr;
    // The query adds a reference of its own, so the creation reference can be dropped right after
    // it. If the interface is not offered, face stays null and the switch remains without an
    // action.
    made->queryInterface(CID_SwitchAction, reinterpret_cast<void**>(&face));
    made->release();
    if (!face) return;
    action = face;
  }
  action->setCommand(category, name);
}

void USwitchBase::performAction() {
  // Naming a command is not enough to run it: the style must carry the action bit too.
  if (action && (style & kAction)) action->perform();
}

void USwitchBase::fireSkinEvent(int32_t index) {
  if (UViewHooks::fireSkinEvent) UViewHooks::fireSkinEvent(*this, index);
}

// --- Frame selection --------------------------------------------------------------------------

int32_t USwitchBase::getGroupCount() const {
  // The number of groups divides the strip height in getFrameHeight, so the bitmap must hold
  // frames for each group, even one the current value never selects.
  switch (getKind()) {
    case kOnOff:
    case kOn:
    case kMenu:
    case kCommandMenu:
      return 2;
    case kMultiple: {
      const int32_t groups = getMax();
      return groups > 0 ? groups : 1;
    }
    default:
      return 1;
  }
}

// Each group holds a normal and a pressed frame, in that order, and with rollover a highlighted
// one after them.
int32_t USwitchBase::getFramesPerGroup() const { return (style & kRollover) ? 3 : 2; }

int32_t USwitchBase::getGroup() const {
  // A disabled switch shows the first group whatever its value is.
  if (!isValueEnabled()) return 0;
  const int32_t number = getIntValue();
  switch (getKind()) {
    case kOnOff:
    case kOn:
      return number != getMin() ? 1 : 0;
    case kMultiple: {
      // A value at or past the last group shows the last group.
      const int32_t last = getGroupCount() - 1;
      // With a maximum of 4 there are groups 0 to 3: a value of -1 shows group 0, 2 shows group 2
      // and 4 shows group 3.
      return number < 0 ? 0 : (number > last ? last : number);
    }
    default:
      return 0;
  }
}

int32_t USwitchBase::getSubFrame() const {
  // Pressed wins over highlighted, and highlighted over the value. A highlighted on/off switch
  // that is on shows frame 3 * 1 + 2 = 5 of its strip.
  if (isPressed()) return 1;
  if ((style & kRollover) && (flags & kHilite)) return 2;
  switch (getKind()) {
    case kPush:
    case kButton:
    case kRepeat:
      // These kinds hold their value above the minimum only during a press, so the value alone is
      // enough to show the pressed frame.
      return getIntValue() != getMin() ? 1 : 0;
    case kMenu:
      return getIntValue() > getMin() ? 1 : 0;
    default:
      return 0;
  }
}

int32_t USwitchBase::getFrameHeight() const {
  if (!bitmap) return getHeight();
  // A strip 120 high for an on/off switch with rollover has 3 * 2 = 6 frames of 20 each. The
  // division rounds down, so rows left over at the bottom are not part of any frame.
  return bitmap->getHeight() / (getFramesPerGroup() * getGroupCount());
}

void USwitchBase::drawFrame(UDrawPort& port, int16_t mode) {
  if (!bitmap) return;
  // The source rectangle starts at the chosen frame: with frames 20 high, frame 5 begins at row
  // 100.
  const int32_t top = getFrameHeight() * getFrameIndex();
  port.drawBitmap(bitmap, URect(0, top, getWidth(), top + getHeight()), URect(getWidth(), getHeight()), mode);
}

// --- Focus mark -------------------------------------------------------------------------------

void USwitchBase::drawFocus(bool focused) {
  if (!isValueEnabled()) return;
  if (!focused) {
    // Only a mark that was drawn needs the switch drawn again.
    if (focusShown) {
      focusShown = false;
      redrawAll();
    }
    return;
  }
  focusShown = true;
  URect mark(3, 3, getWidth() - 4, getHeight() - 4);
  // The mark moves by one pixel both ways while the switch is pressed or its value is not 0.
  if (isPressed() || getIntValue() != 0) mark.offset(1, 1);
  UDrawPort port(*this);
  drawFocusOutline(port, mark);
}

// --- Presses ----------------------------------------------------------------------------------

void USwitchBase::userSet(int32_t number) {
  if (UValue* value = getValue()) value->editValue(number);
}

bool USwitchBase::trackPress() {
  const bool inside = trackPressInside(*this, [this](bool in) {
    setPressed(in);
    redrawAll();
  });
  // The flag is cleared on both outcomes, but only a release outside is redrawn here. After a
  // release inside, the caller goes on to the press path, which does its own drawing.
  setPressed(false);
  if (!inside) redrawAll();
  return inside;
}

void USwitchBase::waitForRelease() {
  while (getMouseButtons() != 0 && pressTrackingStep()) {
  }
}

bool USwitchBase::mouseDown(const UPointCoords& where) {
  (void)where;
  UValue* value = getValue();
  // A press on a disabled switch is swallowed: it counts as handled, but nothing changes.
  if (!value || !value->isEnabled()) return true;
  UControllerFacade* controller = switchController();
  if ((style & kModifiedClick) && !(controller && (controller->getCachedModifiers() & kSwitchAltModifier)))
    return false;
  // Held for the whole press: a controller may remove the switch while the loops dispatch.
  CmRef<USwitchBase> hold = CmRef<USwitchBase>::share(this);
  // The press paths use the raw value pointer after their loops have dispatched messages, so the
  // value is held along with the switch.
  CmRef<UValue> holdValue = CmRef<UValue>::share(value);
  const bool brackets = value->isEditBracketed();
  // An immediate press acts when the button goes down, the others when it is released inside.
  // Bracketed values are always immediate, because their edit has to span the time the button is
  // held.
  const bool immediate = (style & (kImmediate | kClickThrough)) || brackets;
  const int32_t kind = getKind();
  bool tracked = false;
  // The kinds left out here run their own loop or menu, so waiting for the release first would
  // leave them nothing to follow. For the rest, a release outside ends the press with no change to
  // the value.
  if (!immediate && kind != kMenu && kind != kCommandMenu && kind != kRepeat && kind != kNotify) {
    tracked = true;
    if (!trackPress()) return true;
  }
  switch (kind) {
    case kOnOff:
      pressOnOff(brackets);
      break;
    case kOn:
      notifyPress();
      fireSkinEvent(kEventSwitchOn);
      userSet(getMax());
      redrawAll();
      break;
    case kMenu:
    case kCommandMenu:
      pressMenu();
      break;
    case kNotify:
      pressNotify();
      break;
    default:
      pressMomentary(brackets, tracked);
      break;
  }
  // A click-through switch has acted on the press by now but still reports it as not handled.
  return (style & kClickThrough) == 0;
}

void USwitchBase::pressOnOff(bool brackets) {
  UValue* value = getValue();
  notifyPress();
  // With brackets the order is begin, current value, new value, wait for the release, end, final
  // value. The edit thus stays open for as long as the button is down.
  if (brackets) {
    value->beginEdit();
    userSet(value->getValue());
  }
  // With a range of 0 to 1, a value of 0 goes to 1. Any value other than the minimum counts as on
  // and goes back to 0.
  if (value->getValue() == value->getMin()) {
    fireSkinEvent(kEventSwitchOn);
    userSet(value->getMax());
  } else {
    fireSkinEvent(kEventSwitchOff);
    userSet(value->getMin());
  }
  if (brackets) {
    redrawAll();
    waitForRelease();
    value->endEdit();
    userSet(value->getValue());
  }
}

void USwitchBase::pressMenu() {
  setPressed(true);
  redrawAll();
  notifyPress();
  // The menu opens at the switch's bottom-left corner, which has to be converted because the popup
  // takes screen coordinates.
  UPointCoords below{0, getHeight()};
  localToScreen(below);
  popupValueMenu(below, getValue(), true, getKind() == kCommandMenu);
  redrawAll();
  // A command menu keeps no selection, so its value returns to 0 after each use. The value is
  // fetched again because the popup ran in between.
  if (getKind() == kCommandMenu && getValue()) getValue()->setValue(0);
  setPressed(false);
  redrawAll();
}

void USwitchBase::pressNotify() {
  setPressed(true);
  redrawAll();
  notifyPress();
  // This kind leaves the value alone and only tells the controller. If the controller does not
  // take the message, the loop is skipped and the switch comes up at once.
  bool going = sendMouseDownMessage();
  while (going && getMouseButtons() != 0) going = pressTrackingStep();
  setPressed(false);
  redrawAll();
}

// Raises the value to its maximum for the length of the press and then drops it to the minimum. A
// tracked press has already been released, so it makes both changes without waiting in between.
void USwitchBase::pressMomentary(bool brackets, bool tracked) {
  UValue* value = getValue();
  setPressed(true);
  redrawAll();
  notifyPress();
  if (brackets) {
    value->beginEdit();
    userSet(value->getValue());
  }
  userSet(value->getMax());
  if (!tracked) {
    uint32_t last = switchTicks();
    uint32_t wait = kRepeatDelayMs;
    while (getMouseButtons() != 0 && pressTrackingStep()) {
      if (getKind() != kRepeat) continue;
      const uint32_t now = switchTicks();
      // The first repeat waits longer than the later ones. For a press at tick 1000 it comes at
      // 1251 at the earliest, and the next at 1302. The unsigned difference stays right when the
      // counter wraps.
      if (now - last > wait) {
        userSet(value->getMax());
        last = now;
        wait = kRepeatIntervalMs;
      }
    }
  }
  // A button falls back through setValue, the other kinds through editValue in userSet; keyDown
  // makes the same distinction.
  if (getKind() == kButton)
    value->setValue(value->getMin());
  else
    userSet(value->getMin());
  if (brackets) {
    value->endEdit();
    userSet(value->getValue());
  }
  setPressed(false);
  redrawAll();
}

// False covers a disabled value, a value without a controller and a controller that answered 0;
// pressNotify stops holding the switch down in each of these cases.
bool USwitchBase::sendMouseDownMessage() {
  UValue* value = getValue();
  if (!value || !value->isEnabled() || !value->getController()) return false;
  FMessage message("Switch Mouse Down");
  message.setInt("Tag", static_cast<int64_t>(value->getTag()));
  message.setObject("Control", this, false);
  return value->getController()->handleMessage(message) != 0;
}

// The keyboard form of a press: a fixed pulse stands in for the time a button is held. Return is
// consumed even when the switch is disabled or its kind does nothing here, such as the menus;
// other keys are passed on.
bool USwitchBase::keyDown(const UKeyCode& key) {
  UValue* value = getValue();
  if (key.virtualKey != UKeyCode::kReturn || !value) return false;
  if (!isValueEnabled()) return true;
  CmRef<USwitchBase> hold = CmRef<USwitchBase>::share(this);
  CmRef<UValue> holdValue = CmRef<UValue>::share(value);
  const bool brackets = value->isEditBracketed();
  switch (getKind()) {
    case kOnOff:
      notifyPress();
      if (brackets) {
        value->beginEdit();
        userSet(value->getValue());
      }
      // The same toggle as in pressOnOff, but without firing a skin event.
      userSet(value->getValue() == value->getMin() ? value->getMax() : value->getMin());
      if (brackets) {
        redrawAll();
        switchSleep(kKeyPulseMs);
        value->endEdit();
        userSet(value->getValue());
      }
      break;
    case kPush:
    case kOn:
    case kButton:
    case kRepeat:
      setPressed(true);
      redrawAll();
      if (brackets) value->beginEdit();
      userSet(value->getMax());
      // The value stays at its maximum for the pulse, so the pressed state can be seen before it
      // drops again.
      switchSleep(kKeyPulseMs);
      if (brackets) value->endEdit();
      if (getKind() == kButton)
        value->setValue(value->getMin());
      else
        userSet(value->getMin());
      setPressed(false);
      redrawAll();
      break;
    case kNotify: {
      setPressed(true);
      redrawAll();
      const uint32_t start = switchTicks();
      sendMouseDownMessage();
      const uint32_t spent = switchTicks() - start;
      // Tops the pulse up to 130 ms: a handler that took 50 leaves a sleep of 80. The test also
      // keeps the unsigned subtraction from wrapping when the handler took longer.
      if (spent < kKeyPulseMs) switchSleep(kKeyPulseMs - spent);
      setPressed(false);
      redrawAll();
      break;
    }
    default:
      break;
  }
  return true;
}

// --- Rollover and changes ---------------------------------------------------------------------

bool USwitchBase::mouseEnter(const UPointCoords& where) {
  (void)where;
  if (!(style & kRollover)) return false;
  setHilite(true);
  return true;
}

bool USwitchBase::mouseLeave(const UPointCoords& where) {
  (void)where;
  if (style & kRollover) setHilite(false);
  return true;
}

bool USwitchBase::mouseMove(const UPointCoords& where) {
  (void)where;
  return true;
}

void USwitchBase::update(CmObject* changedObject, int32_t code) {
  // The action follows the value, not the press, so a change made by other code runs it too.
  // Changes of other objects go only to the base class.
  if (code == kChanged && changedObject && changedObject == getValue()) performAction();
  UControl::update(changedObject, code);
}

// --- USwitch ----------------------------------------------------------------------------------

USwitch::USwitch(const URectCoords& frame, UBitmap* bitmap, int32_t style) : USwitchBase(frame, bitmap, style) {
  // Has to wait until the base constructor has set the bitmap and the style, since the frame
  // height depends on both.
  sizeToFrame();
}

USwitch::USwitch(const URectCoords& frame, UValue* value, UBitmap* bitmap, int32_t style)
    : USwitchBase(frame, value, bitmap, style) {
  sizeToFrame();
}

int32_t USwitch::handleMessage(FMessage& message) {
  // Wheel messages are answered with 0 before the base class can see them.
  if (message.isMessage("Wheel")) return 0;
  return UControl::handleMessage(message);
}

bool USwitch::draw(const URectCoords& update) {
  (void)update;
  const bool enabled = isValueEnabled();
  {
    // The inner scope ends this port before drawFocus opens one of its own on the same view.
    UDrawPort port(*this);
    drawFrame(port, enabled ? UBitmap::kModeNormal : UBitmap::kModeDisabled);
  }
  if (enabled && isFocused()) drawFocus(true);
  return true;
}

void USwitch::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  UBitmap* strip = getBitmap();
  // Only an enabled switch with an opaque bitmap, which covers its whole background, is drawn
  // directly. A disabled one takes the slower way below.
  if ((!strip || !strip->hasTransparentColor()) && isValueEnabled()) {
    UView::redraw(rect);
    return;
  }
  // A see-through switch needs the parent's background beneath it.
  invalidate(rect);
  // Asks for the paint right away, because a press loop may be waiting and its pressed frame
  // should show now.
  if (const plat::ui::Hwnd window = getTargetWindowHandle()) plat::ui::updateWindow(window);
}

// False means that the switch keeps the press. That is also the answer whenever the pixel cannot
// be read: no 32-bit bitmap, no transparent colour, or a point outside the strip.
bool USwitch::pressFallsThrough(const UPointCoords& where) {
  if (!(getStyle() & kShaped)) return false;
  auto* dib = dynamic_cast<UDIBitmap*>(getBitmap());
  if (!dib || !dib->hasTransparentColor() || dib->getDepth() != 32 || !dib->getPixels()) return false;
  // Moves the point from the view to the frame now shown: with frames 20 high and frame 2 on show,
  // y = 5 reads row 45. The shape tested is thus the one the user sees.
  const int32_t y = where.y + getFrameHeight() * getFrameIndex();
  if (where.x < 0 || where.x >= dib->getWidth() || y < 0 || y >= dib->getHeight()) return false;
  const uint8_t* row = dib->getRow(y);
  if (!row) return false;
  uint32_t pixel = 0;
  // Copying the bytes avoids reading the row through a pointer of another type.
  std::memcpy(&pixel, row + static_cast<size_t>(where.x) * 4, sizeof pixel);
  // The top byte is the opacity: 0x00FFFFFF lets the press through, 0x01000000 already stops it.
  return (pixel >> 24) == 0;
}

bool USwitch::mouseDown(const UPointCoords& where) {
  // Tested before the base class runs, so a press that falls through changes no state and sends no
  // message.
  if (pressFallsThrough(where)) return false;
  return USwitchBase::mouseDown(where);
}

// The height comes from the style and, for the multiple kind, from the value's maximum. setBitmap
// does not call this, so a strip of another size needs a further call.
void USwitch::sizeToFrame() {
  UBitmap* strip = getBitmap();
  if (!strip) return;
  const URect old = getFrame();
  setFrame(URect(old.left, old.top, old.left + strip->getWidth(), old.top + getFrameHeight()), false);
  updateBounds();
}

// --- UIconSwitch ------------------------------------------------------------------------------

UIconSwitch::UIconSwitch(const URectCoords& frame, UBitmap* bitmap, UBitmap* icon, int32_t style, UValue* value)
    : USwitch(frame, value, bitmap, style), icon(icon) {
  if (icon) icon->addRef();
}

UIconSwitch::UIconSwitch(const UIconSwitch& other) : USwitch(other), icon(other.icon) {
  if (icon) icon->addRef();
}

UIconSwitch::~UIconSwitch() {
  if (icon) icon->release();
}

void UIconSwitch::setIcon(UBitmap* newIcon) {
  // As in setBitmap, the new icon is referenced first in case it is the one already held.
  if (newIcon) newIcon->addRef();
  if (icon) icon->release();
  icon = newIcon;
  // Draws at once instead of invalidating, which only makes sense while the switch is attached and
  // visible.
  if (isAttached() && isVisible()) draw(getSizeRect());
}

bool UIconSwitch::draw(const URectCoords& update) {
  (void)update;
  UDrawPort port(*this);
  // The strip is drawn in normal mode even when the switch is disabled; the icon alone shows that
  // state.
  drawFrame(port, UBitmap::kModeNormal);
  if (icon) {
    URect place(icon->getWidth(), icon->getHeight());
    place.centerIn(URect(getWidth(), getHeight()));
    port.drawBitmapAt(icon, UPoint(place.left, place.top),
                      isValueEnabled() ? UBitmap::kModeKeyed : UBitmap::kModeDisabledKeyed);
  }
  return true;
}

// --- UBlinkSwitch -----------------------------------------------------------------------------

UBlinkSwitch::UBlinkSwitch(const URectCoords& frame, UBitmap* bitmap, UValue* value, UValue* blinkValue)
    : USwitch(frame, value, bitmap, kOnOff | kImmediate), blinkValue(blinkValue) {
  if (blinkValue) {
    // Registers for changes without taking a reference, so the destructor has to unregister and
    // update has to watch for the value's destruction.
    blinkValue->addDependent(this);
    // Evaluates the starting state, so a switch created with its value on and its blink value off
    // blinks without waiting for a change.
    update(blinkValue, kChanged);
  }
}

UBlinkSwitch::UBlinkSwitch(const UBlinkSwitch& other) : USwitch(other), blinkValue(other.blinkValue) {
  // The copy is not registered for idle messages, so it must not claim to be blinking. With the
  // flag cleared, the next update can register it properly.
  flags &= ~(kBlinkingFlag | kPressedFlag);
  if (blinkValue) blinkValue->addDependent(this);
}

UBlinkSwitch::~UBlinkSwitch() {
  // Both registrations hold a plain pointer to this switch and must be gone before it is.
  if (isBlinking() && UController::instance) UController::instance->removeIdleReceiver(this);
  if (blinkValue) blinkValue->removeDependent(this);
}

void UBlinkSwitch::stopBlinking() {
  setFlag(kBlinkingFlag, false);
  if (UController::instance) UController::instance->removeIdleReceiver(this);
}

void UBlinkSwitch::update(CmObject* changedObject, int32_t code) {
  // The blink value is going away: blinking ends and the pointer is dropped before anything can
  // read it again.
  if (blinkValue && changedObject == blinkValue && code == kDestroyed) {
    if (isBlinking()) stopBlinking();
    blinkValue->removeDependent(this);
    blinkValue = nullptr;
    return;
  }
  if (code == kChanged && blinkValue) {
    UValue* value = getValue();
    const bool on = value && value->getValue() != value->getMin();
    const bool blinkOff = blinkValue->getValue() == blinkValue->getMin();
    // Either value may have changed, so the condition is worked out afresh from both. The flag
    // keeps the switch from being registered for idle messages twice.
    if (!isBlinking() && on && blinkOff) {
      if (UController::instance) UController::instance->addIdleReceiver(this);
      setFlag(kBlinkingFlag, true);
    } else if (isBlinking() && (!on || !blinkOff)) {
      stopBlinking();
      // Blinking may stop during its pressed half, which would otherwise stay on the screen.
      setPressed(false);
      invalidateAll();
      redrawAll();
    }
    // The base class runs the action only for the switch's own value, so a change of the blink
    // value runs it here and goes no further.
    if (changedObject == blinkValue) {
      performAction();
      return;
    }
  }
  USwitchBase::update(changedObject, code);
}

int32_t UBlinkSwitch::handleMessage(FMessage& message) {
  if (message.isMessage("Idle")) {
    // Tick 1100 leaves 100, the normal half, and tick 1300 leaves 300, the pressed half. The phase
    // comes from the clock and not from a start time, so blinking switches pulse together.
    const bool pressed = switchTicks() % 500 > 250;
    // Idle messages come far more often than the phase changes, so only a change of phase redraws.
    if (pressed != isPressed()) {
      setPressed(pressed);
      redrawAll();
    }
    return 1;
  }
  return USwitch::handleMessage(message);
}

// --- UCustomSwitch ----------------------------------------------------------------------------

UCustomSwitch::UCustomSwitch(const URectCoords& frame, DrawCallback callback, int32_t style, UBitmap* bitmap)
    : USwitch(frame, bitmap, style), drawCallback(std::move(callback)) {}

UCustomSwitch::UCustomSwitch(const URectCoords& frame, UValue* value, DrawCallback callback, int32_t style,
                             UBitmap* bitmap)
    : USwitch(frame, value, bitmap, style), drawCallback(std::move(callback)) {}

bool UCustomSwitch::draw(const URectCoords& update) {
  // The bitmap goes first so that the callback paints over it; without a bitmap the callback draws
  // everything.
  if (getBitmap()) USwitch::draw(update);
  if (drawCallback) {
    UDrawPort port(*this);
    // The flag tells whether the pressed frame applies, not whether an on/off value is on; the
    // callback can read that from the value it is given.
    drawCallback(port, URect(getWidth(), getHeight()), getSubFrame() == 1, getValue());
  }
  return true;
}
