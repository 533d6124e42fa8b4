/*
 * Draws a switch with text over its face and can let the user retype that text in place. In
 * UTextSwitch the text on screen is the view's name, while titleValue holds the text the in-place
 * editor works on; closeEditor copies it from the value to the name. A double click opens the
 * editor, the editor's change notice posts a message to the switch itself, and handling that
 * message closes the editor. UStateTextSwitch has no editor: it lets USwitch draw the frame and
 * then picks one of two texts by the frame shown.
 */
#include "framework/ui/widgets/UTextSwitch.h"

#include <new>

#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace {

constexpr int32_t kTextSwitchEditStyle = 0x20;
constexpr int32_t kTextAlignLeft = 1;
constexpr int32_t kTextAlignTop = 0x10;
constexpr int32_t kTextSwitchButtonKind = 4;
constexpr int32_t kTextSwitchPushedKind = 5;
constexpr int32_t kTextSwitchPushedHiliteKind = 6;

UScheme& textSwitchScheme() { return *UScheme::getCurrent(); }

bool isToggleKind(int32_t kind) { return kind == USwitchBase::kOnOff || kind == USwitchBase::kOn; }
bool isMomentaryKind(int32_t kind) { return kind == USwitchBase::kPush || kind == USwitchBase::kButton; }

}  // namespace

// --- UTextSwitch --------------------------------------------------------------------------------

UTextSwitch::UTextSwitch() { setUpTitle(nullptr); }

UTextSwitch::UTextSwitch(const URectCoords& frame, UBitmap* bitmap, const char* title, int32_t style, UValue* value)
    : USwitch(frame, value, bitmap, style), titleValue(new (std::nothrow) UStringValue(title)) {
  setUpTitle(title);
}

// The given value is shared, so it gets a reference to match the release in the destructor. With a
// null value the title is empty and setUpTitle makes a new value, whose creation reference is the
// switch's own.
UTextSwitch::UTextSwitch(const URectCoords& frame, UBitmap* bitmap, int32_t style, UValue* value,
                         UStringValue* given)
    : USwitch(frame, value, bitmap, style), titleValue(given) {
  CmStr title;
  if (titleValue) {
    titleValue->addRef();
    titleValue->toString(title);
  }
  setUpTitle(title.text());
}

// The copy shares the title value under a reference of its own, but not an open editor: its editor
// pointer starts null.
UTextSwitch::UTextSwitch(const UTextSwitch& other)
    : USwitch(other),
      titleFont(other.titleFont),
      textOffset(other.textOffset),
      titleValue(other.titleValue),
      textAlignment(other.textAlignment) {
  if (titleValue) titleValue->addRef();
}

// An editor may still be open here. It is told to forget this switch before it is released,
// because the subview list may keep it alive a little longer and its notices would then reach a
// dead object.
UTextSwitch::~UTextSwitch() {
  if (editor) {
    editor->removeDependent(this);
    editor->release();
  }
  if (titleValue) titleValue->release();
}

void UTextSwitch::setUpTitle(const char* title) {
  if (!titleValue) titleValue = new (std::nothrow) UStringValue(title);
  rename(title);
  titleFont = textSwitchScheme().getFont(1);
}

// Null counts as an empty title. An unchanged title returns early, so nothing is redrawn. The base
// setName is called by its qualified name because this class's own setName leads back here and
// would recurse without end.
bool UTextSwitch::rename(const char* text) {
  const CmStr wanted(text ? text : "");
  if (wanted.compare(getName(), 0) == 0) return false;
  UView::setName(wanted.text());
  redraw(getSizeRect());
  return true;
}

void UTextSwitch::setName(const char* text) { rename(text); }

// While a toggle is held down it shows the opposite of its value, which is the state the press
// leads to: at the maximum and pressed it shows off, below the maximum and pressed it shows on.
// The other kinds show on for either reason.
bool UTextSwitch::isShownOn() const {
  const int32_t number = getIntValue();
  if (isToggleKind(getKind())) return (number == getMax()) != isPressed();
  return number == getMax() || isPressed();
}

bool UTextSwitch::draw(const URectCoords& update) {
  const bool on = isShownOn();
  const int32_t style = getStyle();
  UScheme& scheme = textSwitchScheme();
  UColor textColor = UColor::named(UColor::kBlack);
  if (getBitmap()) {
    USwitch::draw(update);
  } else if (style & kRollover) {
    UDrawPort port(*this);
    // A rollover switch that is neither highlighted nor on paints no face at all, only its title
    // in the label colour, so what lies beneath stays visible.
    if ((flags & kHilite) || on) {
      UColor face;
      if (!scheme.findSkinColor("rolloverButton", face)) face = scheme.getColor(UScheme::kButtonFace);
      port.setBrush(UBrush(face));
      port.fillRect(getSizeRect());
      scheme.drawButtonBevel(port, URect(0, 0, getWidth() - 1, getHeight() - 1), on);
    } else {
      textColor = scheme.getColor(UScheme::kLabelColor);
    }
  } else if (!(style & kNoDraw)) {
    {
      // This port lives in its own block, so it is gone before drawFocus runs and before the title
      // opens another one.
      UDrawPort port(*this);
      const int32_t kind =
          !on ? kTextSwitchButtonKind : (getKind() == kOnOff ? kTextSwitchPushedHiliteKind : kTextSwitchPushedKind);
      scheme.drawElement(port, getSizeRect(), kind, nullptr);
    }
    if (isFocused()) drawFocus(true);
  }
  const bool enabled = isValueEnabled();
  if (enabled || !(style & kNoDisabledTitle)) {
    // The shifts add up. With a text offset of (4, 2), the rollover style and a momentary switch
    // that is on, a box starting at (0, 0) ends up starting at (8, 3): 4 + 3 + 1 across and 2 + 1
    // down.
    URect box(getSizeRect());
    box.offset(textOffset.x, textOffset.y);
    if (style & kRollover) box.left += 3;
    if (isMomentaryKind(getKind()) && on) box.offset(1, 1);
    // Set after the face is drawn, so the inactive colour wins over whichever colour the branches
    // above chose.
    if (!enabled) textColor = scheme.getColor(UScheme::kLabelColorInactive);
    // The colour and mode go into a copy, which leaves titleFont as the caller set it.
    UFont font(titleFont);
    font.setColor(textColor);
    font.setMode(0);
    if (textOffset.x != 0) textAlignment |= kTextAlignLeft;
    if (textOffset.y != 0) textAlignment |= kTextAlignTop;
    UDrawPort port(*this);
    port.setFont(font);
    port.drawTextInRect(getName(), box, textAlignment, 0);
  }
  return true;
}

void UTextSwitch::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  UBitmap* strip = getBitmap();
  // Only an enabled switch with an opaque face can be drawn straight over its old picture; having
  // no bitmap counts as opaque. The others let the background show through, so the old title would
  // remain under the new one. They go through the window, which is updated at once when there is
  // one.
  if ((!strip || !strip->hasTransparentColor()) && isValueEnabled() && !(getStyle() & kRollover)) {
    UView::redraw(rect);
    return;
  }
  invalidate(rect);
  if (const plat::ui::Hwnd window = getTargetWindowHandle()) plat::ui::updateWindow(window);
}

bool UTextSwitch::mouseDown(const UPointCoords& where) {
  // The kClickThrough style is what allows renaming. The test for an open editor keeps a second
  // double click from replacing the pointer and losing its reference.
  if ((getStyle() & kClickThrough) && isValueEnabled() && !editor && UController::instance &&
      UController::instance->isDoubleClick()) {
    openEditor();
    return true;
  }
  return USwitch::mouseDown(where);
}

// Covers the whole switch with an editor on titleValue, so typing changes the value and not yet
// the drawn name. Without a title value there is nothing to edit and the double click has no
// effect.
void UTextSwitch::openEditor() {
  if (!titleValue) return;
  editor = new (std::nothrow) UTextEdit(URect(getWidth(), getHeight()), kTextSwitchEditStyle, titleValue, nullptr);
  if (!editor) return;
  editor->setFont(titleFont);
  editor->setBackground(UBrush(UColor::named(UColor::kWhite)));
  editor->setAlignment(kTextAlignLeft);
  editor->addDependent(this);
  // The subview list takes a reference of its own; ours goes at the end of the rename.
  editor->addRef();
  addSubview(editor);
  if (UControllerFacade* controller = UControllerFacade::get()) controller->setFocusView(editor);
}

void UTextSwitch::closeEditor() {
  if (!editor) return;
  UTextEdit* closing = editor;
  // Cleared before the editor is taken down, so a notice sent during the removal no longer matches
  // in update, and a nested call returns at the top.
  editor = nullptr;
  closing->removeDependent(this);
  // Two references can end here: the one tied to the subview list, only if the removal succeeded,
  // and then the switch's own.
  if (removeSubview(closing)) closing->release();
  closing->release();
  CmStr title;
  if (titleValue) titleValue->toString(title);
  rename(title.text());
}

// Notices from the editor stop here whatever their code, and only kChanged leads to a close. All
// other senders go on to USwitch.
void UTextSwitch::update(CmObject* changedObject, int32_t code) {
  if (editor && changedObject == editor) {
    // The editor is still inside its own notification: it goes at the next idle round.
    if (code == kChanged && FMessenger::instance)
      FMessenger::instance->post(this, new (std::nothrow) FMessage(kRemoveEditMessage), false);
    return;
  }
  USwitch::update(changedObject, code);
}

int32_t UTextSwitch::handleMessage(FMessage& message) {
  // Several changes can queue several of these messages. The first closes the editor, and the
  // later ones find no editor and do nothing.
  if (message.isMessage(kRemoveEditMessage)) {
    closeEditor();
    return 1;
  }
  return USwitch::handleMessage(message);
}

// Only ever widens the frame; the attachment decides which edge stays put. A title 60 wide needs
// 85. A frame from 100 to 140 becomes 100 to 185 when attached left only, 55 to 140 when attached
// right only, and 77 to 162, about the same centre, in the other cases.
void UTextSwitch::sizeToFit(int32_t rightMargin, int32_t bottomMargin) {
  (void)rightMargin, (void)bottomMargin;
  const char* title = getName();
  if (getBitmap() || !title || !*title) return;
  const int32_t needed = measureTextWidth(titleFont, title) + kTitleRoom;
  URect frame(getFrame());
  if (frame.width() >= needed) return;
  const int32_t attachment = getAttachment();
  const bool left = (attachment & kAttachLeft) != 0;
  const bool right = (attachment & kAttachRight) != 0;
  if (left && !right) {
    frame.right = frame.left + needed;
  } else if (right && !left) {
    frame.left = frame.right - needed;
  } else {
    frame.left = (frame.left + frame.right - needed) / 2;
    frame.right = frame.left + needed;
  }
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, frame, isVisible());
  else
    setFrame(frame, false);
}

// --- UStateTextSwitch ---------------------------------------------------------------------------

UStateTextSwitch::UStateTextSwitch() { resetFonts(); }

// The off text comes before the on text in the parameters. The text rectangle is the frame moved
// to the view's own origin: a frame from 20 to 80 across gives 0 to 60.
UStateTextSwitch::UStateTextSwitch(const URectCoords& frame, UBitmap* bitmap, const char* offText, const char* onText,
                                   int32_t style, UValue* value)
    : USwitch(frame, value, bitmap, style),
      onText(onText ? onText : ""),
      offText(offText ? offText : ""),
      textRect(0, 0, frame.right - frame.left, frame.bottom - frame.top) {
  resetFonts();
}

void UStateTextSwitch::resetFonts() {
  UFont font(textSwitchScheme().getFont(6));
  font.setColor(UColor::named(UColor::kBlack));
  font.setMode(0);
  onFont = font;
  offFont = font;
}

// The choice follows the frame on show rather than the value, so text and picture agree during a
// press as well. For the toggle kinds frames 1 and 2 carry the on text and any other index the off
// text.
bool UStateTextSwitch::showsOnText() const {
  switch (getKind()) {
    case kPush:
    case kButton:
      return getSubFrame() != 0;
    case kOnOff:
    case kOn: {
      const int32_t index = getFrameIndex();
      return index == 1 || index == 2;
    }
    default:
      return false;
  }
}

bool UStateTextSwitch::draw(const URectCoords& update) {
  USwitch::draw(update);
  const int32_t kind = getKind();
  // A disabled switch, or one of another kind, shows its frame without text.
  if (!isValueEnabled() || (!isMomentaryKind(kind) && !isToggleKind(kind))) return true;
  const bool on = showsOnText();
  UDrawPort port(*this);
  port.setFont(on ? onFont : offFont);
  port.drawTextInRect((on ? onText : offText).text(), textRect, 0, 0);
  return true;
}
