// UDialogTextView: wrapped or shortened text.
// Stand-in until the widgets' text view is built.
#include "framework/ui/windows/dialogs/UDialogTextView.h"

#include <cstring>

#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UWrappedText.h"

UDialogTextView::UDialogTextView(const URectCoords& frame, const char* text, int32_t flags)
    : UView(frame, text), flags(flags) {
  if (UScheme* scheme = UScheme::getCurrent()) font = scheme->getFont(UScheme::kLabelFont);
}

void UDialogTextView::setFont(const UFont& newFont) { font = newFont; }

void UDialogTextView::setName(const char* text) {
  // A null name and an empty one count as the same text, so a change from null to "" is neither
  // stored nor redrawn.
  const char* now = getName() ? getName() : "";
  if (std::strcmp(now, text ? text : "") == 0) return;
  UView::setName(text);
  if (isVisible()) redraw(getFrameSizeRect());
}

bool UDialogTextView::draw(const URectCoords& update) {
  (void)update;
  const char* text = getName();
  if (!text || !*text) return true;
  UDrawPort port(*this);
  port.setFont(font);
  const URectCoords area = getFrameSizeRect();
  if (flags & kShorten) {
    // The shortening is done on a copy, so the view's name keeps the full text for getName and for
    // the comparison in setName.
    CmStr line(text);
    elideText(port, line, area, 0);
    // The mask keeps the alignment bits and drops kShorten: 0x2011 & 0x33 gives 0x11.
    port.drawTextInRect(line.text(), area, flags & 0x33, 0);
    return true;
  }
  drawWrappedText(port, text, area, font, flags & 0x33);
  return true;
}
