// UProgressBar: its value, its drawing and the indeterminate block.
#include "framework/desk/windows/dialogs/UProgressBar.h"

#include <cmath>
#include <cstdio>

#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/desk/windows/dialogs/UUserInterfaceYield.h"

// Paints the bar in one of two modes, chosen from the style bits at each draw. A determinate bar
// takes fraction and text from getContent and hands both to the scheme; an indeterminate one
// leaves the painting to a block animation made on the first such draw. The animation's step only
// moves the position and asks for a redraw, and the next draw works out the block's span from it.
// A new number is stored before the yield, so whatever runs during the yield already finds it.
void UProgressIntValue::setValue(int32_t number) {
  UIntValue::setValue(number);
  yieldToUserInterface();
}

// --- The block -------------------------------------------------------------------------------------

UProgressBlockAnimation::UProgressBlockAnimation(UProgressBar* bar) : UAnimation(bar, kInterval) {}

// The position is the block's leading edge, so the block lies behind it in either direction.
// Shifting it by the block width on a turn changes the leading edge but not the span: with a rect
// from 0 to 300, position 400 becomes 300 and the block stays at 300 to 400. A second draw without
// a step therefore does not turn it again.
URectCoords UProgressBlockAnimation::advanceBlock(const URectCoords& rect) {
  if (position >= rect.right + kBlockWidth) {
    forward = false;
    position -= kBlockWidth;
  } else if (position <= rect.left - kBlockWidth) {
    forward = true;
    position += kBlockWidth;
  }
  if (forward) return URectCoords{position - kBlockWidth, rect.top, position, rect.bottom};
  return URectCoords{position, rect.top, position + kBlockWidth, rect.bottom};
}

bool UProgressBlockAnimation::draw(UDrawDevice& device, const URectCoords& source, const URectCoords& destination) {
  (void)source;
  UScheme* scheme = UScheme::getDefault();
  if (!scheme) return false;
  const URectCoords block = advanceBlock(destination);
  // The whole bar is painted empty first, which covers the block's previous place.
  scheme->drawValueBar(device, destination, 0.0f, nullptr);
  // Only the part of the block over the bar: it travels beyond both ends.
  URectCoords shown = block;
  if (shown.left < destination.left) shown.left = destination.left;
  if (shown.right > destination.right) shown.right = destination.right;
  // At a turning point the block is wholly outside, for example 300 to 400 on a bar ending at 300,
  // and the clipped span is empty.
  if (shown.right > shown.left) scheme->drawValueBar(device, shown, 1.0f, nullptr);
  return true;
}

bool UProgressBlockAnimation::step() {
  // No limit is checked here; the turn happens in advanceBlock at the next draw.
  position += forward ? kStep : -kStep;
  if (auto* bar = dynamic_cast<UView*>(getOwner())) bar->invalidateFrame();
  redrawOwner(true);
  return true;
}

// --- The bar ---------------------------------------------------------------------------------------

UProgressBar::UProgressBar(const URectCoords& frame, uint32_t flags) : UControl(frame, nullptr, nullptr), style(flags) {
  auto* own = new UProgressIntValue(0, 100);
  setValue(own);
  own->release();
  updateBounds();
}

// The animation is not copied: the copy starts with none and makes its own when it is drawn.
UProgressBar::UProgressBar(const UProgressBar& other) : UControl(other), style(other.style), label(other.label) {}

UProgressBar::~UProgressBar() { dropAnimation(); }

void UProgressBar::dropAnimation() {
  if (!animation) return;
  animation->stop();
  animation->release();
  animation = nullptr;
}

void UProgressBar::setLabel(const char* text) {
  label = CmStr(text ? text : "");
  if (getParent()) redraw(getSizeRect());
}

void UProgressBar::setStyle(uint32_t flags) {
  style = flags;
  updateBounds();
  redraw(getSizeRect());
}

void UProgressBar::getContent(float& fraction, CmStr& text) const {
  fraction = -1.0f;
  text = CmStr("");
  UValue* value = getValue();
  // The outputs already say "nothing to show", so a missing or disabled value or an empty range
  // can simply return.
  if (!value || value->getMax() == value->getMin() || !value->isEnabled()) return;
  fraction = value->getNormalized();
  char percent[60] = "";
  if (!(style & kNoText))
    std::snprintf(percent, sizeof percent, label.isEmpty() ? "%d %%" : " (%d %%)",
                  static_cast<int32_t>(std::trunc(fraction * 100.0f)));
  // With the label "Copy" and a fraction of 0.429 the text is "Copy (42 %)", without a label "42
  // %". kNoText drops only the percentage and keeps the label.
  text = label;
  text.append(percent);
}

bool UProgressBar::draw(const URectCoords& update) {
  (void)update;
  UScheme* scheme = UScheme::getDefault();
  if (!scheme) return false;
  UDrawPort port(*this);
  const URectCoords area = getSizeRect();
  if (style & kIndeterminate) {
    if (!animation) animation = new UProgressBlockAnimation(this);
    if (!animation->isRunning()) animation->start();
    animation->draw(port, area, area);
    return true;
  }
  // Reached after a style change too, so a block left from the indeterminate mode stops here.
  dropAnimation();
  float fraction = -1.0f;
  CmStr text;
  getContent(fraction, text);
  scheme->drawValueBar(port, area, fraction, text.isEmpty() ? nullptr : text.text());
  return true;
}

bool UProgressBar::drawBackground(const URectCoords& update) {
  (void)update;
  if (!(style & kFramed)) return false;
  UScheme* scheme = UScheme::getDefault();
  if (!scheme) return false;
  UDrawPort port(*this, true);
  const URect& bounds = getBounds();
  scheme->drawFrame(port,
                    URectCoords{bounds.left - kFrameInset, bounds.top - kFrameInset, bounds.right + kFrameInset,
                                bounds.bottom + kFrameInset},
                    false);
  return true;
}

void UProgressBar::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  if (isDrawDeferred()) {
    invalidate(rect);
    return;
  }
  draw(rect);
}

// A framed bar of 100 by 20 gets the bounds 2, 2, 98, 18; drawBackground widens them by the same
// inset to place the frame, so both must use kFrameInset.
void UProgressBar::updateBounds() {
  const int32_t width = getFrame().width();
  const int32_t height = getFrame().height();
  const int32_t inset = (style & kFramed) ? kFrameInset : 0;
  setBounds(URectCoords{inset, inset, width - inset, height - inset});
}

void UProgressBar::update(CmObject* changedObject, int32_t code) { UControl::update(changedObject, code); }
