/*
 * Shows a view's name as wrapped text and keeps it in step with an optional value. A change of the
 * value arrives in update, which passes the new text to setName, and setName redraws only when the
 * text differs. Editable views also answer the context menu and open a replaceable modal editor on
 * a click; an accepted text takes the same path through setName before the receiver hears of it.
 */
#include "framework/ui/widgets/UTextView.h"

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UWrappedText.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UTextEditorWindow.h"
#include "platform/ui/Clipboard.h"

// Centring is the absence of bits: "center" stands for 0. The size 5 is repeated in
// alignmentFromJust and has to change along with the table.
const UStyleWord UTextView::kJustWords[5] = {
    {"center", kCenter}, {"left", kLeft}, {"right", kRight}, {"top", kTop}, {"bottom", kBottom},
};

namespace {

// The answer to "ContextMenu" of a view that added its items and lets the walk go on.
constexpr int32_t kTextViewMenuAdded = 2;
constexpr int32_t kTextViewShortenInMiddle = 1;

// The text editor's dialog; tests put a fake in its place.
UTextView::EditRunner textViewEditRunner = &runTextEditorDialog;

// Views can be built before a scheme is current; they then start with a default font.
UFont textViewLabelFont() {
  UScheme* scheme = UScheme::getCurrent();
  return scheme ? scheme->getFont(UScheme::kLabelFont) : UFont();
}

}  // namespace

uint16_t UTextView::alignmentFromJust(const char* text) {
  if (!text) return kLeft;
  return static_cast<uint16_t>(styleBitsOf(kJustWords, 5, text));
}

// Hands back the runner that was installed, so a caller can put it back later. Null turns off
// editing by click.
UTextView::EditRunner UTextView::setEditRunner(EditRunner runner) {
  const EditRunner old = textViewEditRunner;
  textViewEditRunner = runner;
  return old;
}

UTextView::UTextView() : font(textViewLabelFont()) {}

// When a value is given, its text replaces the text argument. The base setName stores it without
// the comparison and redraw of this class's own.
UTextView::UTextView(const URectCoords& frame, const char* text, uint16_t flags, UValue* value)
    : UView(frame, text), font(textViewLabelFont()), textFlags(flags) {
  follow(value);
  if (textValue) {
    CmStr shown;
    textValue->toString(shown);
    UView::setName(shown.text());
  }
}

// The copy registers with the value for itself, so each view undoes exactly one reference and one
// registration when it dies. The receiver is copied as a plain pointer and must outlive both
// views.
UTextView::UTextView(const UTextView& other)
    : UView(other),
      editRect(other.editRect),
      font(other.font),
      textFlags(other.textFlags),
      textEditReceiver(other.textEditReceiver) {
  follow(other.textValue);
}

UTextView::~UTextView() {
  if (!textValue) return;
  // The order matters: the release may destroy the value, so the registration has to go first.
  textValue->removeDependent(this);
  textValue->release();
}

// Meant for constructors, as a value already held would not be let go.
void UTextView::follow(UValue* value) {
  textValue = value;
  if (!textValue) return;
  textValue->addRef();
  textValue->addDependent(this);
}

void UTextView::setFont(const UFont& newFont) { font = newFont; }

void UTextView::setName(const char* text) {
  const CmStr current(getName());
  if (current.compare(text ? text : "") == 0) return;
  UView::setName(text);
  redraw(getSizeRect());
}

// A notice that leaves the text as it was costs no redraw, because setName compares first.
void UTextView::update(CmObject* changedObject, int32_t code) {
  if (changedObject && changedObject == textValue && code == kChanged) {
    CmStr shown;
    textValue->toString(shown);
    setName(shown.text());
    return;
  }
  UView::update(changedObject, code);
}

bool UTextView::copyText() const { return plat::ui::clipboard().putText(plat::ui::Hwnd(), getName()); }

int32_t UTextView::handleMessage(FMessage& message) {
  if (textFlags & kEditable) {
    if (message.isMessage("ContextMenu")) {
      // A message that carries no menu of this type falls through to the base class. The item's
      // tag is what the "MenuSelect" branch checks when the user picks it.
      auto* menu = dynamic_cast<UContextMenu*>(message.getObject("ContextMenu"));
      if (menu) {
        menu->addItem(ITranslator::get().translate("Copy"), kCopyTag, this);
        return kTextViewMenuAdded;
      }
    } else if (message.isMessage("MenuSelect") && message.getInt("Tag") == kCopyTag) {
      copyText();
      return 1;
    }
  }
  return UView::handleMessage(message);
}

bool UTextView::draw(const URectCoords& update) {
  (void)update;
  UDrawPort port(*this);
  const URect rect = getSizeRect();
  // The text is shortened in a copy, so the name, and with it what copyText puts on the clipboard,
  // stays whole.
  CmStr title(getName());
  if (textFlags & kShortenToFit) {
    port.setFont(font);
    elideText(port, title, rect, kTextViewShortenInMiddle);
  }
  // kEditable concerns only clicks and menus, so it is masked out: 0x1001 reaches the text drawing
  // as 0x1, left-aligned.
  drawWrappedText(port, title.text(), rect, font, textFlags & ~kEditable);
  return true;
}

void UTextView::redraw(const URectCoords& rect) {
  (void)rect;
  redrawTarget(isVisible() && !isDrawDeferred());
}

bool UTextView::sizeChanged(const URectCoords& oldBounds) {
  const bool answer = UView::sizeChanged(oldBounds);
  // A new width moves the line breaks, so the whole text is drawn again; an empty title has none
  // to move.
  if (getName()[0] != 0 && getWidth() != oldBounds.right - oldBounds.left) redraw(getSizeRect());
  return answer;
}

bool UTextView::mouseDown(const UPointCoords& where) {
  if (!(textFlags & kEditable)) return UView::mouseDown(where);
  if (!textViewEditRunner) return true;
  // The modal editor and the receiver both run other code that may drop this view; the reference
  // keeps it alive until the end of the click.
  CmRef<UTextView> hold = CmRef<UTextView>::share(this);
  // An empty edit rectangle means the editor takes the size of the view.
  const URect size = editRect.isEmpty() ? getSizeRect() : editRect;
  CmStr text(getName());
  if (!textViewEditRunner(size, ITranslator::get().translate("Edit"), font, text)) return true;
  setName(text.text());
  if (textEditReceiver) {
    FMessage message("Text Edit");
    message.setObject("TextView", this, false);
    textEditReceiver->handleMessage(message);
  }
  return true;
}
