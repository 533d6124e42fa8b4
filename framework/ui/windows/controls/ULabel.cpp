/*
 * Shows a line of text placed by alignment flags, optionally shrinking or growing its frame to the
 * text, and a variant that blinks. Text, font and frame depend on each other: the constructor,
 * setFont and setTitle store their change first and then call sizeToFit, which measures with the
 * stored font and name. Blinking is driven by the controller's idle messages, which show or hide
 * the view.
 */
#include "framework/ui/windows/controls/ULabel.h"

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// One axis of the fitted frame: the edge the alignment names stays, else the old centre.
void placeSpan(int32_t& low, int32_t& high, int32_t want, int32_t aligned, int32_t lowFlag, int32_t highFlag) {
  // With a span of 10 to 50 and 20 wanted, the low flag gives 10 to 30, the high flag 30 to 50,
  // and anything else, both flags included, 20 to 40.
  if (aligned == lowFlag) {
    high = low + want;
  } else if (aligned == highFlag) {
    low = high - want;
  } else {
    low += (high - low - want) / 2;
    high = low + want;
  }
}

}  // namespace

ULabel::ULabel(const URectCoords& frame, const char* text, int32_t alignment, int32_t labelFlags)
    : UView(frame, text), alignment(alignment), labelFlags(labelFlags) {
  if (UScheme* scheme = UScheme::getCurrent()) {
    font = scheme->getFont(UScheme::kLabelFont);
    font.setColor(scheme->getColor(UScheme::kLabelColor));
  }
  if (labelFlags & kSizeToText) sizeToFit();
}

bool ULabel::draw(const URectCoords& update) {
  (void)update;
  UDrawPort port(*this);
  if (font.getMode() == UFont::kModeOpaque)
    if (const UBrush* back = getBackground()) port.setBrush(*back);
  port.setFont(font);
  port.drawTextInRect(getName(), URectCoords{1, 0, getWidth() - 1, getHeight()}, alignment, 0);
  return true;
}

bool ULabel::sizeChanged(const URectCoords& oldBounds) {
  const int32_t horizontal = alignment & (kLeft | kRight);
  const int32_t vertical = alignment & (kTop | kBottom);
  const bool widthChanged = getWidth() != oldBounds.right - oldBounds.left;
  const bool heightChanged = getHeight() != oldBounds.bottom - oldBounds.top;
  // Text placed from an edge that moves, or from the centre, lands elsewhere.
  const bool moves = alignment == 0 || (widthChanged && (horizontal == kRight || horizontal == 0)) ||
                     (heightChanged && (vertical == kBottom || vertical == 0));
  if (moves) invalidateAll();
  return UView::sizeChanged(oldBounds);
}

void ULabel::setFont(const UFont& newFont) {
  font = newFont;
  if (labelFlags & kSizeToText) sizeToFit();
}

void ULabel::setTitle(const char* text) {
  const char* now = getName();
  // Null counts as empty text. An unchanged title costs neither a measurement nor a repaint.
  if (cm::nameEquals(text ? text : "", now ? now : "")) return;
  setName(text);
  if (labelFlags & kSizeToText) sizeToFit();
  invalidateAll();
}

void ULabel::sizeToFit() {
  const char* text = getName();
  // Empty text keeps the frame it had instead of collapsing it.
  if (!text || !*text) return;
  URect extent;
  measureTextExtent(font, text, extent);
  // The two extra pixels make up for the one pixel draw leaves free at each side.
  const int32_t wantWidth = extent.width() + 2, wantHeight = extent.height();
  const URect& f = getFrame();
  if (f.width() == wantWidth && f.height() == wantHeight) return;
  URectCoords placed = f;
  placeSpan(placed.left, placed.right, wantWidth, alignment & (kLeft | kRight), kLeft, kRight);
  placeSpan(placed.top, placed.bottom, wantHeight, alignment & (kTop | kBottom), kTop, kBottom);
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, placed, false);
  else
    setFrame(placed, false);
}

UBlinkingLabel::~UBlinkingLabel() {
  if (blinking && UController::instance) UController::instance->removeIdleReceiver(this);
}

void UBlinkingLabel::setBlinking(bool on) {
  // Repeating the present state returns here, so the label is not registered twice.
  if (on == isBlinking()) return;
  blinking = on ? 1 : 0;
  UController* controller = UController::instance;
  if (on) {
    if (controller) controller->addIdleReceiver(this);
    return;
  }
  if (controller) controller->removeIdleReceiver(this);
  // Blinking may have stopped while the label was hidden.
  show();
}

int32_t UBlinkingLabel::handleMessage(FMessage& message) {
  if (!message.isMessage("Idle")) return 0;
  const auto ticks = static_cast<uint32_t>(message.getInt("CurrentTicks"));
  const auto span = static_cast<uint32_t>(period);
  const bool shown = (flags & kVisible) != 0;
  // With a period of 1000, remainders 0 to 500 hide the label and 501 to 999 show it. The phase
  // comes from the tick count, so labels of equal period blink together. The period is a divisor
  // and must not be 0.
  if (ticks % span > span / 2) {
    if (!shown) show();
  } else if (shown) {
    hide();
  }
  return 1;
}
