/*
 * Runs a native EDIT control as the editor of a text value. beginEdit creates the control over the
 * owner's line and puts fieldProc in front of its window procedure; from then on keys and clicks
 * are offered to the owner first, and what it declines goes to the control. An edit ends through
 * endEdit or through a WM_DESTROY from outside, and both meet in finishEdit, which commits the
 * typed text if it differs from the stored one. The field handle tells which text counts: the
 * window's while it is set, the stored text otherwise. kEnding covers the whole end, so that it
 * neither runs twice nor reopens the field.
 */
#include "framework/ui/windows/controls/UTextEditCell.h"

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

ui::WndProc UTextEditCell::editClassProc = nullptr;
bool UTextEditCell::committingByReturn = false;

namespace {

// A modal dialog of this style gets Return and Escape after the field has taken them.
constexpr uint32_t kModalDialogPassesReturn = 0x80000000u;
constexpr int32_t kFirstMenuTagWhileEditing = 8;
constexpr int32_t kLastMenuTagWhileEditing = 15;

// Control codes such as Backspace's 8 fall below 32, so the length limit does not apply to them.
bool isCharacterKey(const UKeyCode& key) { return key.character >= 32; }

UWindow* windowOfView(const UView& view) { return dynamic_cast<UWindow*>(view.getWindow()); }

// The nearest ancestor that takes the focus.
UView* focusableAncestor(const UView& view) {
  for (UView* up = view.getParent(); up; up = up->getParent())
    if (up->acceptsFocus()) return up;
  return nullptr;
}

}  // namespace

// kEnding is dropped because a copy taken during an end would otherwise refuse beginEdit for good.
UTextEditCell::UTextEditCell(const UTextEditCell& other)
    : CmObject(other), background(other.background), flags(other.flags & ~kEnding), text(other.text),
      lengthLimit(other.lengthLimit) {}

UTextEditCell::~UTextEditCell() {
  if (field) ui::destroyWindow(field);
  if (fieldFont) ui::deleteObject(fieldFont);
  if (fieldBrush) ui::deleteObject(fieldBrush);
}

void UTextEditCell::bind(UTextDisplay* newOwner, UValue* newValue) {
  owner = newOwner;
  value = newValue;
  // With no value the previous text stays.
  if (value) value->toString(text);
}

void UTextEditCell::beginEdit(const UFont& font, const UBrush& brush, uint8_t alignment) {
  background = brush;
  // Text in the background's own colour could not be seen, so the background is inverted when the
  // two are equal.
  if (font.getColor().toColorRef() == background.getColor().toColorRef()) background.getColor().invert();
  textColour = font.getColor().toColorRef();
  // The kEnding test keeps a focus change caused by the commit from opening a new field halfway
  // through the end.
  if (!owner || !value || !value->isEnabled() || (flags & kEnding)) return;
  UView* root = owner->getWindow();
  const ui::Hwnd parent = root ? root->getTargetWindowHandle() : ui::Hwnd();
  if (!parent) return;
  // A second begin only returns the focus; what has been typed so far stays.
  if (field) {
    ui::setFocus(field);
    return;
  }
  // This is the text finishEdit later compares with, so it has to be fresh from the value.
  value->toString(text);
  UPointCoords topLeft{0, 0};
  owner->localToWindow(topLeft);
  const int32_t margin = owner->textMargin();
  const int32_t left = topLeft.x + margin;
  const int32_t right = topLeft.x + owner->getWidth() - margin;
  const int32_t top = topLeft.y;
  const int32_t bottom = topLeft.y + owner->getHeight();
  FontMetrics metrics;
  measureFontMetrics(font, metrics);
  const int32_t lineHeight = metrics.height;
  // Centred unless exactly one of top and bottom is set. With top 10, bottom 40, line height 16
  // and descent 3 the field starts at 10 + (30 - 16) / 2 = 17 when centred, at 40 - 16 + 3 = 27
  // for bottom and at 10 for top.
  int32_t fieldTop = top + (bottom - lineHeight - top) / 2;
  if ((alignment & (UTextDisplay::kTop | UTextDisplay::kBottom)) == UTextDisplay::kBottom)
    fieldTop = bottom - lineHeight + metrics.descent;
  else if ((alignment & (UTextDisplay::kTop | UTextDisplay::kBottom)) == UTextDisplay::kTop)
    fieldTop = top;
  uint32_t style = ui::WS_CHILD | ui::WS_VISIBLE | ui::ES_AUTOHSCROLL;
  const uint8_t horizontal = alignment & (UTextDisplay::kLeft | UTextDisplay::kRight);
  // Neither or both of the horizontal bits give centred text.
  style |= horizontal == UTextDisplay::kRight ? ui::ES_RIGHT : horizontal == UTextDisplay::kLeft ? ui::ES_LEFT : ui::ES_CENTER;
  if (flags & kPassword) style |= ui::ES_PASSWORD;
  const ui::Hwnd made = ui::createWindowEx(0, "EDIT", text.text(), style, left, fieldTop, right - left, lineHeight, parent);
  if (!made) return;
  field = made;
  // Both the field and the user data are set before the procedure is swapped, because fieldProc
  // finds its cell through them.
  ui::setWindowLong(field, ui::GWL_USERDATA, reinterpret_cast<intptr_t>(this));
  const auto replaced = reinterpret_cast<ui::WndProc>(ui::setWindowLong(field, ui::GWL_WNDPROC, reinterpret_cast<intptr_t>(&fieldProc)));
  // Storing fieldProc here would make callWindowProc call it again without end.
  if (replaced != &fieldProc) editClassProc = replaced;
  fieldBrush = ui::createSolidBrush(background.getColor().toColorRef());
  fieldFont = font.createFont();
  // The control does not own the font it is given, so the cell keeps the handle and deletes it in
  // finishEdit.
  ui::sendMessage(field, ui::WM_SETFONT, static_cast<uintptr_t>(fieldFont.raw()), 1);
  ui::sendMessage(field, ui::EM_SETMARGINS, ui::EC_LEFTMARGIN | ui::EC_RIGHTMARGIN, 0);
  ui::setFocus(field);
  if (UControllerFacade* controller = UControllerFacade::get()) controller->setTrackingView(owner);
  // 0 to -1 selects the whole text, so the first character typed replaces it.
  ui::sendMessage(field, ui::EM_SETSEL, 0, -1);
}

void UTextEditCell::endEdit() {
  if (!field) return;
  flags |= kEnding;
  // The text must be read while the window exists. The field is cleared before the window goes, so
  // fieldProc passes WM_DESTROY straight to the control's own procedure, and a focus loss during
  // the destruction finds no edit to end.
  const std::string typed = ui::getWindowText(field);
  const ui::Hwnd closing = field;
  field = ui::Hwnd();
  ui::destroyWindow(closing);
  finishEdit(typed);
}

void UTextEditCell::finishEdit(const std::string& typed) {
  if (fieldFont) ui::deleteObject(fieldFont);
  if (fieldBrush) ui::deleteObject(fieldBrush);
  fieldFont = ui::Hfont();
  fieldBrush = ui::Hbrush();
  UControllerFacade* controller = UControllerFacade::get();
  // Tracking is given up only if it is still the owner's; another view may have taken it since.
  if (controller && controller->getTrackingView() == owner) controller->setTrackingView(nullptr);
  if (value && value->isEnabled()) {
    // The field is already cleared, so setText writes to the value and not to a window. Unchanged
    // text is not written; after Return it still notifies the controller if the flag asks for it
    // or a modifier key is down.
    if (typed != text.text()) {
      setText(typed.c_str());
    } else if (value->getController() && committingByReturn) {
      const bool modified = controller && controller->getModifierKeys() != 0;
      if ((flags & kReturnAlwaysNotifies) || modified) value->notifyController();
    }
  }
  if (owner) owner->changed(UView::kChanged);
  // Cleared last, after the calls that can lead back into this cell.
  flags &= ~kEnding;
}

std::string UTextEditCell::getText() const { return field ? ui::getWindowText(field) : std::string(text.text()); }

void UTextEditCell::setText(const char* newText) {
  const char* given = newText ? newText : "";
  // While editing, only the window's text changes here; the value gets it when the edit ends, or
  // earlier if live.
  if (field) {
    ui::setWindowText(field, given);
    return;
  }
  text = given;
  if (!value || !value->isEnabled()) return;
  const bool bracketed = value->isEditBracketed();
  if (bracketed) value->beginEdit();
  value->editText(given);
  // Read back because the value may hold the text in another form than it was given.
  value->toString(text);
  if (bracketed) value->endEdit();
}

bool UTextEditCell::refreshFromValue() {
  if (value) value->toString(text);
  if (!field) return false;
  // In a live edit the value usually just echoes what was typed, and writing the same text again
  // would send the caret back to the start.
  if ((flags & kLive) && ui::getWindowText(field) == text.text()) return true;
  ui::setWindowText(field, text.text());
  return true;
}

void UTextEditCell::textChanged() {
  if ((flags & kLive) && field && value) value->editText(ui::getWindowText(field).c_str());
}

bool UTextEditCell::isAtLimit() const {
  // The limit counts bytes: with a limit of 5, "hello" is full. A limit of 0 is always full and a
  // negative one never.
  return lengthLimit >= 0 && static_cast<int64_t>(getText().size()) >= lengthLimit;
}

void UTextEditCell::truncateToLimit() {
  if (lengthLimit < 0) return;
  std::string now = getText();
  if (static_cast<int64_t>(now.size()) <= lengthLimit) return;
  // With a limit of 4 a pasted "abcdef" becomes "abcd".
  now.resize(static_cast<size_t>(lengthLimit));
  setText(now.c_str());
}

// True means the key is used up; false leaves it to the native field.
bool UTextEditCell::keyDown(const UKeyCode& key) {
  if (!owner) return false;
  UControllerFacade* controller = UControllerFacade::get();
  switch (key.virtualKey) {
    case UKeyCode::kTab:
    case UKeyCode::kPageUp:
    case UKeyCode::kPageDown:
      return controller && controller->navigateFocus(key);
    case UKeyCode::kReturn:
    case UKeyCode::kEnter: {
      // The cell lives inside its owner, so the reference keeps both alive while the commit and
      // the focus change run other code.
      owner->addRef();
      // Set only around the commit, so finishEdit can tell Return from any other end.
      committingByReturn = true;
      owner->focusLost();
      committingByReturn = false;
      leave();
      UWindow* window = windowOfView(*owner);
      bool handled = true;
      if (window && window->isKindOf("UModalDialog") && (window->getStyle() & kModalDialogPassesReturn))
        handled = window->keyDown(key);  // the dialog's default button takes it
      else if (window && (flags & kReturnClosesWindow))
        UWindow::postClose(window);
      owner->release();
      return handled;
    }
    case UKeyCode::kEsc: {
      owner->addRef();
      if (value) {
        // A disabled value takes nothing, so ending the edit commits nothing.
        value->enableNotify(false);
        // Notification and value stay off until the focus has moved on, so leaving cannot commit
        // or notify either.
        value->setEnabled(false);
        owner->focusLost();
        leave();
        value->setEnabled(true);
        value->enableNotify(true);
      }
      UWindow* window = windowOfView(*owner);
      bool handled = true;
      if (window && window->isKindOf("UModalDialog") && (window->getStyle() & kModalDialogPassesReturn))
        handled = window->keyDown(key);  // the dialog closes, as Escape closes it anywhere else
      else if (window && (flags & kReturnClosesWindow))
        UWindow::postClose(window);
      owner->release();
      return handled;
    }
    case UKeyCode::kUpArrow:
    case UKeyCode::kDownArrow:
      if (value && (value->getStyle() == 2 || value->getStyle() == 3)) {
        if (key.virtualKey == UKeyCode::kUpArrow)
          value->increment();
        else
          value->decrement();
        // Brings the stepped value into the open field.
        refreshFromValue();
        return true;
      }
      return owner->getParent() && owner->getParent()->keyDown(key);
    default:
      break;
  }
  // Keys with Alt, Ctrl or Meta go on to the field even when the text is full; a plain character
  // key is then reported as used.
  if (!field || (key.modifiers & (UKeyCode::kAlt | UKeyCode::kCtrl | UKeyCode::kMeta)) || !isCharacterKey(key))
    return false;
  return isAtLimit();
}

void UTextEditCell::leave() {
  if (!owner || (flags & kReturnKeepsFocus)) return;
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) return;
  UWindow* window = windowOfView(*owner);
  if (window && (window->isKindOf("UModalDialog") || window->isKindOf("UDialog"))) {
    // The owner gives up wanting the focus during the search, and the comparisons with it catch a
    // search that comes round to it again. Its earlier setting is restored afterwards.
    const bool took = (owner->getFlags() & UView::kWantsFocus) != 0;
    owner->setWantsFocus(false);
    if (UView* next = window->findNextFocusable(owner); next && next != owner)
      controller->setFocusView(next);
    else if (UView* first = window->findFirstFocusable(); first && first != owner)
      controller->setFocusView(first);
    owner->setWantsFocus(took);
    return;
  }
  if (UView* up = focusableAncestor(*owner)) {
    controller->setFocusView(up);
    return;
  }
  // The controller and the window each note a focus view, so both are cleared, but only where it
  // is still the owner.
  if (controller->getFocusView() == owner) controller->clearFocusView();
  if (window && window->getFocusView() == owner) window->setFocusView(nullptr);
}

void UTextEditCell::drawBackground(const URectCoords& rect) {
  if (!owner) return;
  UDrawPort port(*owner);
  port.setBrush(background);
  port.fillRect(rect);
}

int32_t UTextEditCell::fillColours(FMessage& message) {
  message.setInt("Text", textColour);
  message.setInt("Background", background.getColor().toColorRef());
  // Only the handle is lent; the brush has to live as long as the field, and finishEdit deletes
  // it.
  message.setInt("Brush", static_cast<int64_t>(fieldBrush.raw()));
  return 1;
}

int32_t UTextEditCell::handleMessage(FMessage& message) {
  if (message.isMessage("EditColours")) return field ? fillColours(message) : 0;
  if (!field) return 0;
  if (message.isMessage("Idle")) return 1;
  if (message.isMessage("MenuCanSelect")) {
    const int64_t tag = message.getInt("Tag");
    // Both ends count: tags 8 and 15 answer 1, while 7 and 16 answer 0, which lets UTextEdit pass
    // the message on to its display.
    return tag >= kFirstMenuTagWhileEditing && tag <= kLastMenuTagWhileEditing ? 1 : 0;
  }
  if (message.isMessage("MenuSelect")) return 1;
  return 0;
}

intptr_t UTextEditCell::fieldProc(ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* cell = reinterpret_cast<UTextEditCell*>(ui::getWindowLong(hwnd, ui::GWL_USERDATA));
  // Once the field is cleared, messages still arriving for the old window bypass the cell.
  if (!cell || cell->field != hwnd) return ui::callWindowProc(editClassProc, hwnd, msg, wParam, lParam);
  return cell->handleFieldMessage(msg, wParam, lParam);
}

intptr_t UTextEditCell::handleFieldMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // Kept apart from the member, which may be emptied while a message is handled.
  const ui::Hwnd self = field;
  switch (msg) {
    case ui::WM_GETDLGCODE:
      // Keeps a dialog's own keyboard handling from taking Tab, Return and Escape before the field
      // sees them.
      return ui::DLGC_WANTALLKEYS;
    case ui::WM_KEYDOWN:
    case ui::WM_SYSKEYDOWN: {
      UKeyCode key;
      if (UKeyCode::translateVirtualKey(static_cast<uint32_t>(wParam), lParam, key)) {
        if (UControllerFacade* controller = UControllerFacade::get())
          key.modifiers = static_cast<uint8_t>(controller->getCachedModifiers());
        // The owner may end the edit (and this field) while it handles the key.
        owner->addRef();
        const bool used = owner->keyDown(key);
        owner->release();
        if (used) return 0;
        const bool numLockOn = (ui::getKeyState(ui::VK_NUMLOCK) & 1) != 0;
        // With NumLock off, a keypad digit the owner declined is still typed as a digit: kPad7
        // gives '0' + 7 = '7'. The field must still be the same, as the owner may have closed it.
        if (!numLockOn && key.virtualKey >= UKeyCode::kPad0 && key.virtualKey <= UKeyCode::kPad9 && field == self) {
          ui::sendMessage(self, ui::WM_CHAR, static_cast<uintptr_t>('0' + (key.virtualKey - UKeyCode::kPad0)), lParam);
          return 0;
        }
      }
      break;
    }
    case ui::WM_CHAR: {
      if (owner->isKindOf("UKeyCodeEdit")) return 0;
      // The control takes the character first, so that the text passed on already contains it.
      const intptr_t result = ui::callWindowProc(editClassProc, self, msg, wParam, lParam);
      textChanged();
      return result;
    }
    case ui::WM_LBUTTONDOWN: {
      // The 16-bit casts keep the sign, so a word of 0xFFFF becomes -1 and not 65535.
      ui::Point client{static_cast<int16_t>(ui::loWord(static_cast<uintptr_t>(lParam))),
                       static_cast<int16_t>(ui::hiWord(static_cast<uintptr_t>(lParam)))};
      ui::Point screen = client;
      ui::clientToScreen(self, screen);
      if (auto* controller = dynamic_cast<UController*>(UControllerFacade::get()))
        controller->setLastMousePosition(UPointCoords{screen.x, screen.y});
      const UPointCoords where{client.x, client.y};
      if (owner->mouseDown(where)) return 0;
      break;
    }
    case ui::WM_DESTROY:
      // Destroyed from outside (its window went): what was typed is committed as on any end.
      if (!(flags & kEnding)) {
        flags |= kEnding;
        const std::string typed = ui::getWindowText(self);
        // Cleared before finishEdit so that the commit reaches the value; the message itself still
        // goes to the control's procedure below.
        field = ui::Hwnd();
        finishEdit(typed);
      }
      break;
    case ui::WM_PASTE: {
      const intptr_t result = ui::callWindowProc(editClassProc, self, msg, wParam, lParam);
      // Cut before passing it on, so a live value receives the shortened text.
      truncateToLimit();
      textChanged();
      return result;
    }
    default:
      break;
  }
  return ui::callWindowProc(editClassProc, self, msg, wParam, lParam);
}
