/*
 * Lays a native "BUTTON" child window over a framework view and turns presses into a value set to
 * its maximum. The window is made when the view is attached and goes when it is detached or
 * destroyed, so code that touches it first checks that it exists. Its user data points back to the
 * view and its procedure is replaced, which lets the view look at each message before the button's
 * own procedure does. Mouse and Return presses end in the same method, and changes of the value
 * come back as notices that enable or disable the button.
 */
#include "framework/ui/widgets/UTextButton.h"

#include <new>

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// The layer's own button procedure, which the subclassed buttons fall back to.
ui::WndProc textButtonClassProc = nullptr;

// A failed allocation gives the scheme null instead of an exception.
UView* createTextButtonControl(const URectCoords& frame, int32_t style, UValue* value, const char* title) {
  return new (std::nothrow) UTextButton(frame, style, value, title);
}

// The comma expression runs the registration while the program loads and then yields true for the
// constant.
[[maybe_unused]] const bool textButtonRegistered = (UTextButton::registerControlKinds(), true);

}  // namespace

void UTextButton::registerControlKinds() {
  UScheme::setControlCreator(UScheme::kTextButton, &createTextButtonControl);
}

UTextButton::UTextButton() : UDialogControl(URectCoords{0, 0, 0, 0}, "", nullptr) {
  (void)textButtonRegistered;
  setRelayoutOnParentSize(true);
  setWantsFocus(true);
}

UTextButton::UTextButton(const URectCoords& frame, int32_t buttonStyle, UValue* value, const char* title)
    : UDialogControl(frame, title, value), style(buttonStyle) {
  (void)textButtonRegistered;
  setTitle(title);
  setRelayoutOnParentSize(true);
  setWantsFocus(true);
}

UTextButton::UTextButton(const UTextButton& other)
    : UDialogControl(other), defaultButton(other.defaultButton), style(other.style) {
  setTitle(other.getTitle());
}

UTextButton::~UTextButton() { destroyNativeButton(); }

// The view forgets the window and the window forgets the view before destroyWindow, because
// destroying sends messages: buttonProc then finds no view and leaves them to the class procedure.
// The font goes last, after the window that uses it. Both handles are reset, so a second call,
// such as the destructor's after detached, does nothing.
void UTextButton::destroyNativeButton() {
  if (const ui::Hwnd button = getNativeWindow()) {
    setNativeWindow(ui::Hwnd());
    ui::setWindowLong(button, ui::GWL_USERDATA, 0);
    ui::destroyWindow(button);
  }
  if (fontHandle) ui::deleteObject(fontHandle);
  fontHandle = ui::Hfont();
}

void UTextButton::attached(UView* parent) {
  UDialogControl::attached(parent);
  UWindow* window = controls::windowOf(*this);
  if (!window || !window->getHandle() || getNativeWindow()) return;
  UPointCoords at{0, 0};
  // The native button is a child of the window, not of the parent view, so its position has to be
  // in window coordinates.
  localToWindow(at);
  const uint32_t nativeStyle = ui::WS_CHILD | ui::WS_VISIBLE | (defaultButton ? ui::BS_DEFPUSHBUTTON : 0u);
  const ui::Hwnd button = ui::createWindowEx(0, "BUTTON", getTitle(), nativeStyle, at.x, at.y, getWidth(), getHeight(),
                                             window->getHandle());
  if (!button) return;
  // The pointer is stored as a CmObject because buttonProc reads it back as one before its
  // dynamic_cast. Both sides must name the same type, since a base's address can differ from the
  // object's.
  ui::setWindowLong(button, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(static_cast<CmObject*>(this)));
  const auto replaced =
      reinterpret_cast<ui::WndProc>(ui::setWindowLong(button, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&buttonProc)));
  // Saving buttonProc itself as the fallback would make it call itself without end.
  if (replaced != &buttonProc) textButtonClassProc = replaced;
  setNativeWindow(button);
  if (UScheme* scheme = getScheme()) {
    fontHandle = scheme->getFont(UScheme::kLabelFont).createFont();
    if (fontHandle) ui::sendMessage(button, ui::WM_SETFONT, static_cast<uintptr_t>(fontHandle.raw()), 0);
  }
  // The native window is created enabled, so a value that is already disabled has to be applied
  // here.
  if (getValue() && !getValue()->isEnabled()) {
    ui::enableWindow(button, false);
    setWantsFocus(false);
  }
  syncNativeVisibility();
}

void UTextButton::detached(UView* parent) {
  destroyNativeButton();
  UDialogControl::detached(parent);
}

bool UTextButton::sizeChanged(const URectCoords& oldBounds) {
  // With a native button and new bounds the call goes straight to UControl, past UDialogControl,
  // and the button is moved here.
  if (!getNativeWindow() || !getBounds().isNotEqual(oldBounds)) return UDialogControl::sizeChanged(oldBounds);
  const bool result = UControl::sizeChanged(oldBounds);
  UPointCoords at{0, 0};
  localToWindow(at);
  ui::moveWindow(getNativeWindow(), at.x, at.y, getWidth(), getHeight(), true);
  syncNativeVisibility();
  return result;
}

void UTextButton::sizeToFit(int32_t rightMargin, int32_t bottomMargin) {
  (void)rightMargin, (void)bottomMargin;
  const char* title = getTitle();
  UScheme* scheme = getScheme();
  if (!title || !*title || !scheme) return;
  // Take a title 70 wide, so 70 + 25 = 95 is needed, and a frame from 100 to 180, which must grow
  // by 15. Attached left only, it becomes 100 to 195; attached right only, 85 to 180; otherwise it
  // moves left by 15 / 2 = 7 and becomes 93 to 188.
  const int32_t needed = measureTextWidth(scheme->getFont(UScheme::kLabelFont), title) + kTitlePadding;
  URect frame(getFrame());
  const int32_t grow = needed - frame.width();
  // The button only grows; a frame that is already wide enough is kept.
  if (grow <= 0) return;
  const int32_t attachment = getAttachment();
  const bool left = (attachment & kAttachLeft) != 0, right = (attachment & kAttachRight) != 0;
  if (left && !right) {
    frame.right = frame.left + needed;
  } else if (right && !left) {
    frame.left = frame.right - needed;
  } else {
    frame.left -= grow / 2;
    frame.right = frame.left + needed;
  }
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, frame, isVisible());
  else
    setFrame(frame, false);
}

bool UTextButton::draw(const URectCoords& update) { return UView::draw(update); }

bool UTextButton::drawBackground(const URectCoords& update) {
  (void)update;
  // Nothing is painted here because the native button paints its own face.
  return true;
}

bool UTextButton::invalidate(const URectCoords& rect) {
  (void)rect;
  // The rectangle is ignored: null marks the whole button for repainting.
  if (getNativeWindow()) ui::invalidateRect(getNativeWindow(), nullptr, true);
  return true;
}

void UTextButton::press() {
  // Whether the value is enabled is not tested here; mouseDown and keyDown do that before they
  // call.
  UValue* value = getValue();
  if (!value) return;
  // The controller may close the window, and this button with it.
  addRef();
  value->setValueEx(value->getMax(), true);
  release();
}

bool UTextButton::mouseDown(const UPointCoords& where) {
  (void)where;
  UValue* value = getValue();
  if (!value) return false;
  // A disabled value still uses up the click, so it is not offered further.
  if (value->isEnabled()) press();
  return true;
}

bool UTextButton::keyDown(const UKeyCode& key) {
  // Return counts as handled even when the value is disabled; other keys, or a button without a
  // value, are left to the caller.
  if (key.virtualKey != UKeyCode::kReturn || !getValue()) return false;
  if (getValue()->isEnabled()) press();
  return true;
}

void UTextButton::focusGained() {
  if (!getNativeWindow()) return;
  if (style & kDefaultOnFocus)
    if (auto* dialog = dynamic_cast<UModalDialog*>(controls::windowOf(*this))) dialog->setDefaultButton(this);
  // The native focus is withheld while the value is disabled.
  if (!getValue() || getValue()->isEnabled()) ui::setFocus(getNativeWindow());
}

void UTextButton::setName(const char* name) {
  UDialogControl::setName(name);
  setTitle(name);
}

void UTextButton::setDefault(bool state) {
  // The state is kept even without a native button, as attached picks the style bit from it.
  defaultButton = state;
  const ui::Hwnd button = getNativeWindow();
  if (!button) return;
  if (state) {
    ui::sendMessage(button, ui::BM_SETSTYLE, ui::BS_DEFPUSHBUTTON, 1);
  } else {
    // Setting GWL_STYLE replaces the whole style word, so the disabled bit is read first and put
    // back. Without it a disabled button would lose that state.
    const bool disabled = !ui::isWindowEnabled(button);
    ui::setWindowLong(button, ui::GWL_STYLE,
                      static_cast<intptr_t>(ui::WS_CHILD | ui::WS_VISIBLE | (disabled ? ui::WS_DISABLED : 0u)));
  }
  ui::invalidateRect(button, nullptr, true);
  ui::updateWindow(button);
}

void UTextButton::enable(bool state) {
  UDialogControl::enable(state);
  setWantsFocus(state);
}

void UTextButton::update(CmObject* changedObject, int32_t code) {
  UDialogControl::update(changedObject, code);
  // Before the native button exists there is nothing to switch; attached reads the value's state
  // itself.
  if (code == kChanged && changedObject && changedObject == getValue() && getNativeWindow())
    enable(getValue()->isEnabled());
}

int32_t UTextButton::handleMessage(FMessage& message) {
  if (message.isMessage("Wheel")) return 0;
  return UDialogControl::handleMessage(message);
}

bool UTextButton::nativeMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
  // Answering true makes buttonProc return the result at once, and the button's class procedure
  // does not see the message. Answering false passes the message on.
  switch (msg) {
    case ui::WM_KEYDOWN:
    case ui::WM_SYSKEYDOWN: {
      // Space stays the native button's own: it answers with BN_CLICKED, which presses the view.
      if (wParam == ui::VK_SPACE) return false;
      UKeyCode key;
      if (!UKeyCode::translateVirtualKey(static_cast<uint32_t>(wParam), lParam, key)) return false;
      if (UController* controller = UController::instance) key.modifiers = static_cast<uint8_t>(controller->getCachedModifiers());
      // A handled key may close the window and drop the last other reference to the view. The
      // extra reference lasts until both key routes have run, and after the release only the
      // caller's result and a local are touched.
      addRef();
      bool used = keyDown(key);
      // Tab, Escape and the window's keys go the way every view's keys go.
      if (!used && UController::instance) used = UController::instance->dispatchKeyDown(key);
      release();
      result = 0;
      return used;
    }
    case ui::WM_LBUTTONDOWN:
      // A press on the native button makes the view the window's focus view first.
      if (UController* controller = UController::instance; controller && acceptsFocus() && controller->getFocusView() != this)
        controller->setFocusView(this);
      // The native button still needs the message to show itself pressed and to report the click.
      return false;
    default:
      return false;
  }
}

intptr_t UTextButton::buttonProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* object = reinterpret_cast<CmObject*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
  auto* button = dynamic_cast<UTextButton*>(object);
  intptr_t result = 0;
  // The handle comparison keeps messages away from the view while the button is being set up or
  // torn down. With empty user data the dynamic_cast gives null and the message goes to the
  // fallback.
  if (button && button->getNativeWindow() == hwnd && button->nativeMessage(msg, wParam, lParam, result)) return result;
  return textButtonClassProc ? ui::callWindowProc(textButtonClassProc, hwnd, msg, wParam, lParam)
                             : ui::defWindowProc(hwnd, msg, wParam, lParam);
}
