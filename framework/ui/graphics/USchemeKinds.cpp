// The scheme kinds: the system scheme's frame and data-font rules and the delegating scheme's
// forwarding (to its own base behaviour while it has no delegate).
#include "framework/ui/graphics/UScheme.h"

// --- USystemScheme -------------------------------------------------------------------------------

UFont& USystemScheme::getFont(int32_t index) {
  // Both data font indices end in the same base call as kMessageFont, so kDataFont and
  // kSmallDataFont share whatever that index yields, and a change made through the returned
  // reference is a change to the message font. Other indices pass through as they are.
  return UScheme::getFont(index == kDataFont || index == kSmallDataFont ? kMessageFont : index);
}

void USystemScheme::drawFrame(UDrawDevice& device, const URectCoords& rect, bool cutScrollCorner) {
  // The earlier value is kept rather than taken to be false, so that a nested drawFrame on the
  // same scheme does not lower the flag for the outer one: the outer call saves false, the inner
  // saves true and puts true back, and only the outer return ends at false.
  const bool outer = drawingFrame;
  drawingFrame = true;
  // The flag must be up before this call, because the base drawing and whatever it calls on this
  // scheme run inside it.
  UScheme::drawFrame(device, rect, cutScrollCorner);
  drawingFrame = outer;
}

// --- UDelegatingScheme ---------------------------------------------------------------------------

UDelegatingScheme::UDelegatingScheme(UScheme* delegate) : delegate(delegate) {
  // Null is allowed and leaves the scheme on its base behaviour. Otherwise this object takes a
  // reference of its own, which the destructor gives back; the caller's reference stays the
  // caller's.
  if (delegate) delegate->addRef();
}

// The base state is copied but the delegate is shared, so both schemes forward to one object. The
// extra reference is needed because each of the two destructors releases once.
UDelegatingScheme::UDelegatingScheme(const UDelegatingScheme& other) : UScheme(other), delegate(other.delegate) {
  if (delegate) delegate->addRef();
}

// The delegate may be null here, so this relies on cmRelease accepting a null pointer.
UDelegatingScheme::~UDelegatingScheme() { cmRelease(delegate); }

// A miss in the delegate is final: the colours held by this object are not searched afterwards.
// The qualified UScheme:: call in the other branch skips virtual dispatch; without the qualifier
// the method would call itself without end. The same holds for every fallback below.
bool UDelegatingScheme::findSkinColor(const char* name, UColor& out) {
  return delegate ? delegate->findSkinColor(name, out) : UScheme::findSkinColor(name, out);
}
const UColor& UDelegatingScheme::getColor(int32_t index) {
  return delegate ? delegate->getColor(index) : UScheme::getColor(index);
}
// The delegate's reference is handed on without a copy, so a caller that alters the brush alters
// the delegate's, for all who share it.
UBrush& UDelegatingScheme::getBrush(int32_t index) {
  return delegate ? delegate->getBrush(index) : UScheme::getBrush(index);
}
UPen& UDelegatingScheme::getPen(int32_t index) { return delegate ? delegate->getPen(index) : UScheme::getPen(index); }
UFont& UDelegatingScheme::getFont(int32_t index) {
  return delegate ? delegate->getFont(index) : UScheme::getFont(index);
}
// A null result from the delegate goes straight to the caller; the base is not tried as a second
// choice.
UView* UDelegatingScheme::createControl(int32_t kind, const URectCoords& frame, int32_t style, UValue* value,
                                        const char* title) {
  return delegate ? delegate->createControl(kind, frame, style, value, title)
                  : UScheme::createControl(kind, frame, style, value, title);
}
// The result is the delegate's own, so false means that the delegate returned false, not that the
// base was asked as well.
bool UDelegatingScheme::drawElement(UDrawDevice& device, const URectCoords& rect, int32_t kind, const void* extra) {
  return delegate ? delegate->drawElement(device, rect, kind, extra) : UScheme::drawElement(device, rect, kind, extra);
}
int32_t UDelegatingScheme::getMetric(int32_t index) {
  return delegate ? delegate->getMetric(index) : UScheme::getMetric(index);
}
// Has to pick its target by the same test as getMetric, or a value set here would not be read
// back. With a delegate, the new value is seen by everyone who uses that delegate.
void UDelegatingScheme::setMetric(int32_t index, int32_t value) {
  delegate ? delegate->setMetric(index, value) : UScheme::setMetric(index, value);
}
// With a USystemScheme as delegate, it is the delegate's drawingFrame that goes up during the
// call, not a flag of this object.
void UDelegatingScheme::drawFrame(UDrawDevice& device, const URectCoords& rect, bool cutScrollCorner) {
  delegate ? delegate->drawFrame(device, rect, cutScrollCorner) : UScheme::drawFrame(device, rect, cutScrollCorner);
}
// With a delegate, the helpers that its drawing calls run on the delegate, so the pens, brushes
// and fonts stored in this object play no part.
void UDelegatingScheme::drawGroupBox(UDrawDevice& device, const URectCoords& rect, const char* title) {
  delegate ? delegate->drawGroupBox(device, rect, title) : UScheme::drawGroupBox(device, rect, title);
}
void UDelegatingScheme::drawEtchedGroupBox(UDrawDevice& device, const URectCoords& rect, const char* title) {
  delegate ? delegate->drawEtchedGroupBox(device, rect, title) : UScheme::drawEtchedGroupBox(device, rect, title);
}
void UDelegatingScheme::drawButton(UDrawDevice& device, const URectCoords& rect, const char* title) {
  delegate ? delegate->drawButton(device, rect, title) : UScheme::drawButton(device, rect, title);
}
void UDelegatingScheme::drawPushedButton(UDrawDevice& device, const URectCoords& rect, const char* title,
                                         bool highlighted) {
  delegate ? delegate->drawPushedButton(device, rect, title, highlighted)
           : UScheme::drawPushedButton(device, rect, title, highlighted);
}
void UDelegatingScheme::drawDataField(UDrawDevice& device, const URectCoords& rect) {
  delegate ? delegate->drawDataField(device, rect) : UScheme::drawDataField(device, rect);
}
void UDelegatingScheme::drawDialogFrame(UDrawDevice& device, const URectCoords& rect) {
  delegate ? delegate->drawDialogFrame(device, rect) : UScheme::drawDialogFrame(device, rect);
}
void UDelegatingScheme::drawPanel(UDrawDevice& device, const URectCoords& rect) {
  delegate ? delegate->drawPanel(device, rect) : UScheme::drawPanel(device, rect);
}
void UDelegatingScheme::drawFlatButton(UDrawDevice& device, const URectCoords& rect) {
  delegate ? delegate->drawFlatButton(device, rect) : UScheme::drawFlatButton(device, rect);
}
void UDelegatingScheme::drawGroupBoxFrame(UDrawDevice& device, const URectCoords& rect, bool flag) {
  delegate ? delegate->drawGroupBoxFrame(device, rect, flag) : UScheme::drawGroupBoxFrame(device, rect, flag);
}
void UDelegatingScheme::drawTopTab(UDrawDevice& device, const URectCoords& rect, bool selected) {
  delegate ? delegate->drawTopTab(device, rect, selected) : UScheme::drawTopTab(device, rect, selected);
}
void UDelegatingScheme::drawBottomTab(UDrawDevice& device, const URectCoords& rect, bool selected) {
  delegate ? delegate->drawBottomTab(device, rect, selected) : UScheme::drawBottomTab(device, rect, selected);
}
void UDelegatingScheme::drawSeparator(UDrawDevice& device, const URectCoords& rect) {
  delegate ? delegate->drawSeparator(device, rect) : UScheme::drawSeparator(device, rect);
}
void UDelegatingScheme::drawDataFieldFrame(UDrawDevice& device, const URectCoords& rect, bool open) {
  delegate ? delegate->drawDataFieldFrame(device, rect, open) : UScheme::drawDataFieldFrame(device, rect, open);
}
void UDelegatingScheme::drawValueBar(UDrawDevice& device, const URectCoords& rect, float fraction, const char* text) {
  delegate ? delegate->drawValueBar(device, rect, fraction, text) : UScheme::drawValueBar(device, rect, fraction, text);
}
// The caller's brush and font are passed along untouched; getBrush and getFont of this class are
// not consulted.
void UDelegatingScheme::drawBar(UDrawDevice& device, const URectCoords& rect, float fraction, const char* text,
                                const UBrush& brush, const UFont& font) {
  delegate ? delegate->drawBar(device, rect, fraction, text, brush, font)
           : UScheme::drawBar(device, rect, fraction, text, brush, font);
}
void UDelegatingScheme::drawRaisedBevel(UDrawDevice& device, const URectCoords& rect) {
  delegate ? delegate->drawRaisedBevel(device, rect) : UScheme::drawRaisedBevel(device, rect);
}
void UDelegatingScheme::drawArrowGlyph(UDrawDevice& device, const URectCoords& rect, bool down) {
  delegate ? delegate->drawArrowGlyph(device, rect, down) : UScheme::drawArrowGlyph(device, rect, down);
}
// Measuring and drawing a menu item must reach the same scheme, or the item would be drawn in a
// space sized by other rules. Change this together with drawMenuItem.
void UDelegatingScheme::measureMenuItem(ISchemeMenuItem* item, UPointCoords& outSize) {
  delegate ? delegate->measureMenuItem(item, outSize) : UScheme::measureMenuItem(item, outSize);
}
void UDelegatingScheme::drawMenuItem(ISchemeMenuItem* item, UDrawDevice& device, const URectCoords& rect, int32_t flags) {
  delegate ? delegate->drawMenuItem(item, device, rect, flags) : UScheme::drawMenuItem(item, device, rect, flags);
}
