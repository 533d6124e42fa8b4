/*
 * Paints a button in layers, face, bevel, icon and title, and leaves out layers according to its
 * style and state. isShownOn and isShownActive condense value and sub-frame into the two states
 * that draw tests. Since some states paint little or nothing, redraw goes through the window,
 * which restores what lies beneath before draw runs.
 */
#include "framework/ui/widgets/UTransparentButton.h"

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "platform/ui/Window.h"

namespace {

constexpr int32_t kTransparentIconGap = 3;

}  // namespace

UTransparentButton::UTransparentButton(const URectCoords& frame, UBitmap* icon, int32_t style)
    : USwitchBase(frame, icon, style) {}

UTransparentButton::UTransparentButton(const URectCoords& frame, const char* title, int32_t style)
    : USwitchBase(frame, nullptr, style) {
  UView::setName(title);
}

UTransparentButton::UTransparentButton(const URectCoords& frame, UValue* value, UBitmap* icon, int32_t style,
                                       const char* title)
    : USwitchBase(frame, value, icon, style) {
  // A null title leaves the name alone instead of setting an empty one.
  if (title) UView::setName(title);
}

bool UTransparentButton::isShownOn() const { return getIntValue() > getMin() || getSubFrame() == 1; }

// A button of kind kMultiple whose value is above the minimum is on but not active, unless its
// sub-frame is above 0 as well.
bool UTransparentButton::isShownActive() const {
  return getSubFrame() > 0 || (isShownOn() && getKind() != kMultiple);
}

bool UTransparentButton::draw(const URectCoords& update) {
  (void)update;
  const int32_t style = getStyle();
  const bool noDraw = (style & kNoDraw) != 0;
  const bool rollover = (style & kRollover) != 0;
  // With kNoDraw alone nothing is ever painted. Together with kRollover the button appears once it
  // is active or on, which the second test below decides.
  if (noDraw && !rollover) return true;
  const bool on = isShownOn();
  const bool active = isShownActive();
  if (noDraw && !active && !on) return true;
  UScheme& scheme = *UScheme::getCurrent();
  const char* title = getName();
  const bool hasTitle = title && *title;
  const URect size(getSizeRect());
  {
    UDrawPort port(*this);
    // With kNoDraw and no title the fill is skipped, so the icon and bevel lie directly on the
    // artwork. A title gets a plain ground when the button is active.
    if (!noDraw || hasTitle) {
      if (!rollover) {
        port.setBrush(scheme.getBrush(UScheme::kButtonFace));
        port.fillRect(size);
      } else if (active) {
        UColor face;
        if (!scheme.findSkinColor("rolloverButton", face)) face = UColor::named(UColor::kGray10);
        port.setBrush(UBrush(face));
        port.fillRect(size);
      }
    }
    if (!rollover || active || on) scheme.drawButtonBevel(port, URect(0, 0, getWidth() - 1, getHeight() - 1), on);
    int32_t textStart = 0;
    if (UBitmap* icon = getBitmap()) {
      // Beside a title the icon sits 3 from the left edge and the text starts where it ends: an
      // icon 16 wide covers 3 to 19, and textStart is 19. Without a title the icon is centred.
      URect place(icon->getWidth(), icon->getHeight());
      if (hasTitle) {
        place.centerVerticallyIn(size);
        place.offset(kTransparentIconGap, 0);
        textStart = icon->getWidth() + kTransparentIconGap;
      } else {
        place.centerIn(size);
      }
      // The icon sinks by one pixel when on, except on a rollover button that paints its own face.
      if (on && (!rollover || noDraw)) place.offset(1, 1);
      port.drawBitmapAt(icon, UPoint(place.left, place.top),
                        isValueEnabled() ? UBitmap::kModeKeyed : UBitmap::kModeDisabledKeyed);
    }
    if (hasTitle) {
      UFont font(scheme.getFont(2));
      font.setMode(0);
      font.setColor(scheme.getColor(isValueEnabled() ? UScheme::kLabelColor : UScheme::kLabelColorInactive));
      port.setFont(font);
      port.drawTextInRect(title, URect(textStart, 0, getWidth() - textStart, getHeight()), getBitmap() ? 1 : 0, 0);
    }
  }
  // Drawn last, after the port's block has ended, so the focus mark lies over the finished face.
  if (isFocused()) drawFocus(true);
  return true;
}

void UTransparentButton::redraw(const URectCoords& rect) {
  if (!isVisible()) return;
  invalidate(rect);
  // While drawing is deferred the area is only marked, and the window paints it later.
  if (isDrawDeferred()) return;
  if (const plat::ui::Hwnd window = getTargetWindowHandle()) plat::ui::updateWindow(window);
}
