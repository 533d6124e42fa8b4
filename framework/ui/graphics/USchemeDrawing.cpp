// The scheme's standard element drawing: every element is lines, fills and text in the scheme's
// pens, brushes and fonts, so a skin restyles them all by changing scheme entries.
//
// A rectangle (L, T, R, B) excludes its right and bottom; R' and B' are its last column and row.
// A ring is a "TL" polyline from (L, B' - 1) up to (L, T) and across to (R', T), and a "BR"
// polyline from (L, B') across to (R', B') and up to (R', T), each in its own pen.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScreen.h"

namespace {

// Draws connected segments by moving to the first point and running a line to each later one, so
// the device's current position carries the path from point to point. A single point only moves
// that position. The pen stays selected on the device afterwards.
void polyline(UDrawDevice& device, const UPen& pen, std::initializer_list<UPointCoords> points) {
  device.setPen(pen);
  bool first = true;
  for (const UPointCoords& p : points) {
    if (first)
      device.moveTo(p);
    else
      device.lineTo(p);
    first = false;
  }
}

// Nothing is clamped here: a rectangle narrower or lower than twice `by` comes back with its edges
// crossed, so callers that can get small rectangles must check the size themselves, as drawCheck
// does.
URectCoords inset(const URectCoords& r, int32_t by) { return URectCoords{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// `corner` > 0 takes the BR polyline around a square of that side at the bottom right.
void ring(UScheme& scheme, UDrawDevice& device, const URectCoords& r, int32_t tlPen, int32_t brPen, int32_t corner = 0) {
  // For (0, 0, 10, 10) both rr and bb are 9: TL runs (0, 8), (0, 0), (9, 0) and BR runs (0, 9),
  // (9, 9), (9, 0). With a corner of 3, BR becomes (0, 9), (6, 9), (6, 6), (9, 6), (9, 0).
  const int32_t l = r.left, t = r.top, rr = r.right - 1, bb = r.bottom - 1;
  // The pens come through the virtual getPen, so a scheme that answers one entry as another
  // changes the ring without any change here. BR is drawn second because both polylines end at the
  // top right.
  polyline(device, scheme.getPen(tlPen), {{l, bb - 1}, {l, t}, {rr, t}});
  if (corner > 0)
    polyline(device, scheme.getPen(brPen),
             {{l, bb}, {rr - corner, bb}, {rr - corner, bb - corner}, {rr, bb - corner}, {rr, t}});
  else
    polyline(device, scheme.getPen(brPen), {{l, bb}, {rr, bb}, {rr, t}});
}

void fill(UScheme& scheme, UDrawDevice& device, const URectCoords& r, int32_t brush) {
  device.setBrush(scheme.getBrush(brush));
  device.fillRect(r);
}

// Null text draws nothing and leaves the device's font alone. Otherwise the scheme font stays
// selected after the call, unlike in the group boxes and menu items, which put the previous font
// back.
void title(UScheme& scheme, UDrawDevice& device, const URectCoords& r, const char* text, int32_t font) {
  if (!text) return;
  device.setFont(scheme.getFont(font));
  device.drawTextInRect(text, r, 0, 0);
}

}  // namespace

// Maps an element number to the matching virtual operation, so a subclass's override is also
// reached from here. The answer is true even for a number that draws nothing.
bool UScheme::drawElement(UDrawDevice& device, const URectCoords& rect, int32_t kind, const void* extra) {
  // Only kinds 2 to 6 read `extra`, and they take it as a C string or null. The cast is unchecked,
  // so a caller must not pass anything else with those kinds.
  const char* text = static_cast<const char*>(extra);
  switch (kind) {
    // Kinds -2 and -1 use the pen or brush already selected on the device; the scheme contributes
    // nothing to them.
    case -2: device.frameRect(rect); break;
    case -1: device.fillRect(rect); break;
    case 0: drawFrame(device, rect, false); break;
    case 1: drawFrame(device, rect, true); break;
    case 2: drawGroupBox(device, rect, text); break;
    case 3: drawEtchedGroupBox(device, rect, text); break;
    case 4: drawButton(device, rect, text); break;
    case 5: drawPushedButton(device, rect, text, false); break;
    case 6: drawPushedButton(device, rect, text, true); break;
    case 7: drawDataField(device, rect); break;
    case 8: drawDialogFrame(device, rect); break;
    case 9: drawPanel(device, rect); break;
    case 10: drawFlatButton(device, rect); break;
    case 11: drawGroupBoxFrame(device, rect, true); break;
    case 12: drawGroupBoxFrame(device, rect, false); break;
    case 13: drawTopTab(device, rect, true); break;
    case 14: drawTopTab(device, rect, false); break;
    case 15: drawBottomTab(device, rect, true); break;
    case 16: drawBottomTab(device, rect, false); break;
    case 17: drawSeparator(device, rect); break;
    default: break;
  }
  return true;
}

// Two nested rings give a sunken edge: the outer one has "framebottom" on the left and top, the
// reverse of a raised bevel. Both take the same corner, so the notch stays parallel. With (0, 0,
// 100, 80) and a scrollbar width of 16, its inner point is (83, 63) on the outer ring and (82, 62)
// on the inner one.
void UScheme::drawFrame(UDrawDevice& device, const URectCoords& rect, bool cutScrollCorner) {
  const int32_t corner = cutScrollCorner ? getMetric(kScrollbarWidth) : 0;
  ring(*this, device, rect, kFrameBottom, kFrameTop, corner);
  ring(*this, device, inset(rect, 1), kFrame, kFrameBottom, corner);
}

void UScheme::drawGroupBox(UDrawDevice& device, const URectCoords& rect, const char* text) {
  // Without a title the ring uses the full rectangle and the font is never touched, so there is
  // nothing to restore. drawGroupBoxFrame relies on this path.
  if (!text) {
    ring(*this, device, rect, kFrameTop, kFrameBottom);
    return;
  }
  // This is a copy, not a reference, so it still holds the old font after setFont replaces the
  // device's one.
  const UFont previous = device.getFont();
  // The font has to be selected before getTextExtent, which is given only the text and measures
  // with the device's font.
  device.setFont(getFont(kLabelFont));
  const int32_t margin = getMetric(kMargin);
  URectCoords box;
  device.getTextExtent(text, box);
  // The right side still reads the measured extent, and only then is `box` overwritten with the
  // title's place. For a 50 by 12 text, a margin of 8 and a rectangle at the origin, the box is
  // (8, 0, 66, 16).
  box = URectCoords{rect.left + margin, rect.top, rect.left + margin + box.width() + margin,
                    rect.top + box.height() + 4};
  URectCoords framed = rect;
  // The top line is lowered to the middle of the title box, 8 pixels for a box 16 high, so that
  // the title interrupts it.
  framed.top += box.height() / 2;
  ring(*this, device, framed, kFrameTop, kFrameBottom);
  // The fill must come after the ring and before the text, because it erases the stretch of line
  // behind the title.
  fill(*this, device, box, kDialogBack);
  device.drawTextInRect(text, box, 0, margin / 2);
  device.setFont(previous);
}

// The bevel rings go on last, so neither the face nor a title reaching the edges can cover them.
// The "2" pens form the outer ring and the plain ones the inner ring.
void UScheme::drawButton(UDrawDevice& device, const URectCoords& rect, const char* text) {
  fill(*this, device, rect, kButtonFace);
  title(*this, device, rect, text, kMessageFont);
  ring(*this, device, rect, kButtonTop2, kButtonBottom2);
  ring(*this, device, inset(rect, 1), kButtonTop, kButtonBottom);
}

// The pushed look comes from giving the left and top the bottom pens and the right and bottom the
// top pens. The title keeps the same rectangle as in drawButton, so it does not shift when the
// button goes down.
void UScheme::drawPushedButton(UDrawDevice& device, const URectCoords& rect, const char* text, bool highlighted) {
  fill(*this, device, rect, highlighted ? kButtonHilight : kButtonFace);
  title(*this, device, rect, text, kMessageFont);
  ring(*this, device, rect, kButtonBottom, kButtonTop2);
  ring(*this, device, inset(rect, 1), kButtonBottom2, kButtonTop);
}

// A single ring with no fill, so whatever is already inside the rectangle stays. UDelegatingScheme
// does not override this operation, so the code also runs on such a scheme, with pens from that
// scheme's own getPen.
void UScheme::drawButtonBevel(UDrawDevice& device, const URectCoords& rect, bool pressed) {
  if (pressed)
    ring(*this, device, rect, kButtonBottom, kButtonTop2);
  else
    ring(*this, device, rect, kButtonTop2, kButtonBottom);
}

void UScheme::drawDataField(UDrawDevice& device, const URectCoords& rect) {
  fill(*this, device, rect, kDataFieldBack);
  // The frame goes through the virtual drawFrame, so a scheme with its own frame drawing, such as
  // USystemScheme, also changes data fields and dialog frames.
  drawFrame(device, rect, false);
}

void UScheme::drawDialogFrame(UDrawDevice& device, const URectCoords& rect) {
  fill(*this, device, rect, kDialogBack);
  drawFrame(device, rect, false);
}

// Differs from drawButton in its left and top pens, which trade places between the outer and inner
// ring, and in having no title.
void UScheme::drawPanel(UDrawDevice& device, const URectCoords& rect) {
  fill(*this, device, rect, kButtonFace);
  ring(*this, device, rect, kButtonTop, kButtonBottom2);
  ring(*this, device, inset(rect, 1), kButtonTop2, kButtonBottom);
}

void UScheme::drawFlatButton(UDrawDevice& device, const URectCoords& rect) {
  fill(*this, device, rect, kButtonFace);
  device.setPen(getPen(kButtonBottom2));
  device.frameRect(rect);
}

// The flag has no effect here, so element kinds 11 and 12 look the same unless a subclass
// overrides this operation.
void UScheme::drawGroupBoxFrame(UDrawDevice& device, const URectCoords& rect, bool) { drawGroupBox(device, rect, nullptr); }

// The two upper corners are cut by short diagonals. For (0, 0, 40, 20) the light line runs (0,
// 18), (0, 2), (2, 0), (37, 0), and the two dark right edges go down columns 38 and 39.
void UScheme::drawTopTab(UDrawDevice& device, const URectCoords& rect, bool selected) {
  fill(*this, device, rect, kWindowBack);
  const int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
  polyline(device, getPen(kButtonTop2), {{l, b - 1}, {l, t + 2}, {l + 2, t}, {r - 2, t}});
  polyline(device, getPen(kButtonBottom), {{r - 2, t + 1}, {r - 1, t + 2}, {r - 1, b - 1}});
  polyline(device, getPen(kButtonBottom2), {{r, t + 3}, {r, b - 1}});
  // The line along the lower edge closes off an unselected tab. A selected tab leaves it out and
  // so stays open at the bottom.
  if (!selected) polyline(device, getPen(kButtonTop2), {{l, b - 1}, {r + 1, b - 1}});
}

// The counterpart of drawTopTab with the cut corners at the bottom: for (0, 0, 40, 20) the outer
// dark line runs (2, 19), (37, 19), (39, 17), (39, 0).
void UScheme::drawBottomTab(UDrawDevice& device, const URectCoords& rect, bool selected) {
  fill(*this, device, rect, kWindowBack);
  const int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
  polyline(device, getPen(kButtonTop2), {{l, b - 2}, {l, t + 1}});
  polyline(device, getPen(kButtonBottom2), {{l + 2, b}, {r - 2, b}, {r, b - 2}, {r, t}});
  polyline(device, getPen(kButtonBottom), {{l + 1, b - 2}, {l + 1, b - 1}, {r - 2, b - 1}, {r - 1, b - 2}});
  polyline(device, getPen(kButtonBottom), {{r - 2, b - 2}, {r - 1, b - 2}, {r - 1, t + 1}});
  // Only an unselected tab gets the two dark lines across its top; without them a selected tab is
  // open on that side.
  if (!selected) {
    polyline(device, getPen(kButtonBottom), {{l - 1, t}, {r + 1, t}});
    polyline(device, getPen(kButtonBottom2), {{l, t + 1}, {r, t + 1}});
  }
}

void UScheme::drawSeparator(UDrawDevice& device, const URectCoords& rect) {
  // The longer side decides the direction, and a square counts as horizontal. Two adjacent
  // one-pixel lines are drawn at the left or top edge whatever the thickness of the rectangle, so
  // any further thickness stays unpainted.
  if (rect.width() < rect.height()) {
    polyline(device, getPen(kFrameTop), {{rect.left, rect.top}, {rect.left, rect.bottom}});
    polyline(device, getPen(kFrameBottom), {{rect.left + 1, rect.top}, {rect.left + 1, rect.bottom}});
  } else {
    polyline(device, getPen(kFrameTop), {{rect.left, rect.top}, {rect.right, rect.top}});
    polyline(device, getPen(kFrameBottom), {{rect.left, rect.top + 1}, {rect.right, rect.top + 1}});
  }
}

void UScheme::drawDataFieldFrame(UDrawDevice& device, const URectCoords& rect, bool open) {
  fill(*this, device, rect, kWindowBack);
  const int32_t l = rect.left, t = rect.top, r = rect.right - 1, b = rect.bottom - 1;
  // An open frame has only its left and right sides. They run down to b + 1, which is rect.bottom,
  // and the top and bottom edges stay without a line.
  if (open) {
    polyline(device, getPen(kDataFieldBottom), {{l, t}, {l, b + 1}});
    polyline(device, getPen(kDataFieldTop), {{r, t}, {r, b + 1}});
    return;
  }
  polyline(device, getPen(kDataFieldBottom), {{l, b}, {l, t}, {r + 1, t}});
  polyline(device, getPen(kDataFieldTop), {{l, b}, {r, b}, {r, t}});
}

void UScheme::drawValueBar(UDrawDevice& device, const URectCoords& rect, float fraction, const char* text) {
  // The colour and mode are set on a copy, because getFont answers a reference to a font that
  // other drawing shares.
  UFont font(getFont(kDataFont));
  font.setColor(getColor(kDataFieldFore));
  font.setMode(0);
  drawBar(device, rect, fraction, text, UBrush(18), font);
}

// The boundary is measured from the left edge, and a fraction above 1 counts as 1, so the bar
// stays inside its rectangle wherever it lies.
void UScheme::drawBar(UDrawDevice& device, const URectCoords& rect, float fraction, const char* text,
                      const UBrush& brush, const UFont& font) {
  // A negative fraction gives a plain "windowback" area with neither bar nor text, which sets it
  // apart from 0, where the data field background and the text still appear.
  if (fraction < 0) {
    fill(*this, device, rect, kWindowBack);
    return;
  }
  // The product is truncated to whole pixels: a rectangle from 10 to 110 at 0.5 puts the boundary
  // at 60, and one 3 pixels wide at 0.5 gives a bar of 1 pixel.
  const int32_t x = rect.left + static_cast<int32_t>(std::min(fraction, 1.0f) * static_cast<float>(rect.width()));
  // The two fills meet at x without overlapping, and each is skipped when its part is empty: at
  // fraction 0 only the background is painted, at 1 or more only the bar.
  if (x < rect.right) fill(*this, device, URectCoords{x, rect.top, rect.right, rect.bottom}, kDataFieldBack);
  if (x > rect.left) {
    device.setBrush(brush);
    device.fillRect(URectCoords{rect.left, rect.top, x, rect.bottom});
  }
  // The text is placed in the whole rectangle and drawn after both fills, so it can run across the
  // boundary. The font stays selected on the device.
  if (text) {
    device.setFont(font);
    device.drawTextInRect(text, rect, 0, 0);
  }
}

void UScheme::drawRaisedBevel(UDrawDevice& device, const URectCoords& rect) { drawBevel(device, rect, true); }

void UScheme::drawBevel(UDrawDevice& device, const URectCoords& rect, bool raised) {
  if (raised)
    ring(*this, device, rect, kFrameTop, kFrameBottom);
  else
    ring(*this, device, rect, kFrameBottom, kFrameTop);
}

// Uses the font already selected on the device, so the caller chooses it beforehand. Null text
// draws nothing.
void UScheme::drawLabel(UDrawDevice& device, const URectCoords& rect, const char* text) {
  if (text) device.drawTextInRect(text, rect, UDrawDevice::kAlignLeft, 5);
}

void UScheme::drawArrowGlyph(UDrawDevice& device, const URectCoords& rect, bool down) {
  // The glyph has a fixed size and takes only its position from the rectangle; the right and
  // bottom edges are not looked at. The origin is one pixel in because some strokes start at y -
  // 1.
  const int32_t x = rect.left + 1, y = rect.top + 1;
  // Both references are held together through all the strokes, so a getPen override must answer
  // pens that stay valid and unchanged across a second getPen call.
  const UPen& dark = getPen(kFrameBottom);
  const UPen& light = getPen(kFrameTop);
  if (down) {
    polyline(device, dark, {{x, y}, {x + 4, y + 7}});
    polyline(device, dark, {{x, y + 1}, {x + 3, y + 6}});
    polyline(device, light, {{x + 7, y}, {x + 4, y + 6}});
    polyline(device, light, {{x + 8, y - 1}, {x + 5, y + 5}});
    polyline(device, dark, {{x, y}, {x + 7, y}});
  } else {
    polyline(device, dark, {{x, y + 6}, {x + 4, y - 1}});
    polyline(device, dark, {{x, y + 5}, {x + 3, y}});
    polyline(device, light, {{x + 7, y + 6}, {x + 4, y}});
    polyline(device, light, {{x + 8, y + 7}, {x + 5, y + 1}});
    polyline(device, light, {{x, y + 6}, {x + 7, y + 6}});
  }
}

void UScheme::drawCheck(UDrawDevice& device, const URectCoords& rect, const UColor& color) {
  // Clearing the lowest bit rounds down to an even side: a 15 by 12 rectangle gives 12, placed one
  // pixel in from the left. A side of 1 becomes 0 and a crossed rectangle stays negative, and both
  // end at the next test.
  const int32_t side = std::min(rect.width(), rect.height()) & ~1;
  if (side <= 0) return;
  const int32_t l = rect.left + (rect.width() - side) / 2, t = rect.top + (rect.height() - side) / 2;
  UPen pen;
  pen.setColor(color);
  pen.setWidth(2);
  polyline(device, pen, {{l, t}, {l + side, t + side}});
  polyline(device, pen, {{l + side, t}, {l, t + side}});
}

void UScheme::drawCheckBox(UDrawDevice& device, const URectCoords& rect, bool checked, const UColor& color,
                           int32_t side) {
  // The side is used as given, so a box larger than the rectangle sticks out around it.
  const int32_t l = rect.left + (rect.width() - side) / 2, t = rect.top + (rect.height() - side) / 2;
  const URectCoords box{l, t, l + side, t + side};
  fill(*this, device, box, kListBack);
  device.setPen(UPen(11));
  device.frameRect(box);
  // The cross keeps 3 pixels away from each edge of the box. A side of 7 or less leaves at most 1
  // pixel, for which drawCheck draws nothing; 8 is the smallest side that shows a cross.
  if (checked) drawCheck(device, inset(box, 3), color);
}

void UScheme::drawSmallCheck(UDrawDevice& device, const URectCoords& rect, const UColor& color) {
  const int32_t x = rect.left + (rect.width() - 7) / 2, y = rect.top + (rect.height() - 7) / 2;
  UPen pen;
  pen.setColor(color);
  // Each pass repeats the tick one row lower, which makes it three pixels thick. In a 14 by 14
  // rectangle the cell starts 3 pixels in, and the first stroke runs (3, 6), (5, 8), (10, 3).
  for (int32_t k = 0; k < 3; ++k) polyline(device, pen, {{x, y + 3 + k}, {x + 2, y + 5 + k}, {x + 7, y + k}});
}

// --- Standard controls -----------------------------------------------------------------------------

namespace {
// One table serves all schemes. It starts as null pointers by constant initialisation, so a
// creator registered during another file's static initialisation is not wiped later. There is no
// lock, in keeping with the user-interface thread rule.
UScheme::ControlCreator controlCreators[UScheme::kControlKinds] = {};
}  // namespace

UScheme::ControlCreator UScheme::setControlCreator(int32_t kind, ControlCreator creator) {
  // Null is also the answer when a valid slot was still empty, so the result alone does not tell a
  // refusal from a first registration.
  if (kind < 0 || kind >= kControlKinds) return nullptr;
  const ControlCreator previous = controlCreators[kind];
  // A null creator is accepted and empties the slot, after which createControl makes nothing for
  // that kind.
  controlCreators[kind] = creator;
  return previous;
}

// Each kind gets only the arguments its control takes: a help button has no value (its title
// is the help topic), check boxes and radio buttons no style, scroll bars and sliders no title.
UView* UScheme::createControl(int32_t kind, const URectCoords& frame, int32_t style, UValue* value, const char* text) {
  // The range tests must stand before the table lookup, which would otherwise read outside the
  // array.
  if (kind < 0 || kind >= kControlKinds || !controlCreators[kind]) return nullptr;
  switch (kind) {
    case kHelpButton: value = nullptr; break;
    case kCheckBox:
    case kRadioButton: style = 0; break;
    case kScrollBar:
    case kSlider: text = nullptr; break;
    default: break;
  }
  return controlCreators[kind](frame, style, value, text);
}

// --- Etched group box ----------------------------------------------------------------------------

void UScheme::drawEtchedGroupBox(UDrawDevice& device, const URectCoords& rect, const char* text) {
  const UFont previous = device.getFont();
  URectCoords box;
  URectCoords framed = rect;
  if (text) {
    device.setFont(getFont(kLabelFont));
    const int32_t margin = getMetric(kMargin);
    device.getTextExtent(text, box);
    // The same title geometry as in drawGroupBox; a change to one needs the other changed too if
    // the two kinds are to line up.
    box = URectCoords{rect.left + margin, rect.top, rect.left + margin + box.width() + margin,
                      rect.top + box.height() + 4};
    framed.top += box.height() / 2;
  }
  device.setPen(getPen(kFrameTop));
  // The groove is two one-pixel frames offset diagonally. For (0, 0, 100, 50) the light one takes
  // (1, 1, 100, 50), then the dark one takes (0, 0, 99, 49) and wins where they cross.
  device.frameRect(URectCoords{framed.left + 1, framed.top + 1, framed.right, framed.bottom});
  device.setPen(getPen(kFrameBottom));
  device.frameRect(URectCoords{framed.left, framed.top, framed.right - 1, framed.bottom - 1});
  // Without a title the device's font was never changed, so leaving before the restore at the end
  // is correct.
  if (!text) return;
  // The title sits on the background of the view the device draws for; a device without one
  // (an offscreen of its own) takes the dialog's.
  const auto* port = dynamic_cast<UDrawPort*>(&device);
  const UBrush* background = port ? port->getView().getTargetBackground() : nullptr;
  device.setBrush(background ? *background : getBrush(kDialogBack));
  device.fillRect(box);
  device.drawTextInRect(text, box, 0, getMetric(kMargin) / 2);
  device.setFont(previous);
}

// --- Frame controls ------------------------------------------------------------------------------

void UScheme::renderFrameControl(UDrawDevice& device, const URectCoords& rect, int32_t type, int32_t state) {
  // An empty rectangle is refused before it can become the size of the bitmap.
  if (type != kFrameMenu || state != kMenuCheck || rect.isEmpty()) return;
  CmRef<UBitmap> glyph(new UBitmap(rect.width(), rect.height()));
  if (!glyph->createHandle()) return;
  {
    // The inner block ends the off-screen device's life before the bitmap is handed to the target
    // device, so all drawing into the glyph is over by then.
    CmRef<UOffscreen> off(new UOffscreen(*glyph));
    const URectCoords whole{0, 0, rect.width(), rect.height()};
    off->setBrush(UBrush(1));
    off->fillRect(whole);
    drawSmallCheck(*off, whole, UColor::named(0));
  }
  // The key must be the same colour as the fill above and differ from the tick's colour; otherwise
  // the background would show or the tick would vanish.
  glyph->setTransparentColor(UColor::named(1));
  device.drawBitmap(glyph.get(), URectCoords{0, 0, rect.width(), rect.height()}, rect, UBitmap::kModeKeyed);
}

// --- Menu items ----------------------------------------------------------------------------------

namespace {
// The comparison relies on the interface's promise that a title is never null.
bool isSeparator(ISchemeMenuItem& item) { return std::strcmp(item.getMenuItemTitle(), "~-~") == 0; }
}  // namespace

void UScheme::measureMenuItem(ISchemeMenuItem* item, UPointCoords& outSize) {
  outSize.set(0, 0);
  if (!item) return;
  if (isSeparator(*item)) {
    // A separator asks for a width of only 1; drawMenuItem runs its line across whatever width it
    // is given.
    outSize.set(1, 5);
    return;
  }
  const UFont& font = getFont(kLabelFont);
  URect extent;
  measureTextExtent(font, item->getMenuItemTitle(), extent);
  int32_t width = extent.width(), height = extent.height();
  const CmStr key = item->getMenuItemKeyText();
  // An item with a submenu shows no key text. drawMenuItem makes the same test, and the two must
  // agree or the room reserved will not fit what is drawn. The 10 pixels separate title and key.
  if (!item->hasMenuItemSubMenu() && key.length() > 0) width += measureTextWidth(font, key.text()) + 10;
  width += 4;
  height += 4;
  // For a 60 by 13 title and a 30 wide key, an item without an icon measures 60 + 40 + 4 + 14 =
  // 118 by 17. With a 16 by 16 icon it is 60 + 40 + 4 + 20 = 124 by 20.
  if (UBitmap* icon = item->getMenuItemIcon()) {
    width += icon->getWidth() + 4;
    height = std::max(height, icon->getHeight() + 4);
  } else {
    width += 14;
  }
  outSize.set(width, height);
}

void UScheme::drawMenuItem(ISchemeMenuItem* item, UDrawDevice& device, const URectCoords& rect, int32_t flags) {
  if (!item) return;
  const bool highlighted = (flags & 0x10) && !(flags & 0x04);
  // The background is painted first, for separators as well. Flags 0x10 give "select", while 0x14
  // give "menuback" because the disabled bit cancels the highlight.
  fill(*this, device, rect, highlighted ? kSelect : kMenuBack);
  if (isSeparator(*item)) {
    const int32_t y = rect.top + rect.height() / 2;
    polyline(device, UPen(7), {{rect.left, y}, {rect.right, y}});
    return;
  }
  // The 2 pixels on each side are the 4 that measureMenuItem adds to the width and height.
  URectCoords textRect = inset(rect, 2);
  // A copy, since colour and style are changed per item and the scheme's label font must stay as
  // it is.
  UFont font(getFont(kLabelFont));
  // Highlighting is tested first, so flags 0x18 give the highlighted text colour and not the
  // greyed one.
  if (highlighted)
    font.setColor(UColor::named(1));
  else if (flags & 0x08)
    font.setColor(UColor::named(7));
  if (flags & 0x02) font.setStyle(static_cast<int16_t>(font.getStyle() | UFont::kBold));

  // Icon and check mark share the left column, and the icon takes precedence: the checked flag is
  // looked at only for an item without one.
  if (UBitmap* icon = item->getMenuItemIcon()) {
    const int32_t iconWidth = icon->getWidth(), iconHeight = icon->getHeight();
    // Under a highlighted item the icon gets its own raised cell in the menu background. It must
    // be painted before the icon, which sits 2 pixels inside it.
    if (highlighted) {
      const URectCoords cell{rect.left, rect.top, rect.left + iconWidth + 4, rect.bottom};
      fill(*this, device, cell, kMenuBack);
      ring(*this, device, cell, kFrameTop, kFrameBottom);
    }
    device.drawBitmap(icon, URectCoords{0, 0, iconWidth, iconHeight},
                      URectCoords{textRect.left, textRect.top, textRect.left + iconWidth, textRect.top + iconHeight},
                      UBitmap::kModeNormal);
    // Icons narrower than 14 still reserve 14 pixels. A 16 pixel icon puts the text at rect.left +
    // 2 + 18, that is 20 pixels in.
    textRect.left += std::max(14, iconWidth) + 2;
  } else {
    if (flags & 0x01)
      renderFrameControl(device, URectCoords{textRect.left, textRect.top + 2, textRect.left + 14, textRect.top + 16},
                         kFrameMenu, kMenuCheck);
    // The indent applies whether or not the check is drawn, so titles of checked and unchecked
    // items line up.
    textRect.left += 14;
  }
  const UFont previous = device.getFont();
  device.setFont(font);
  device.drawTextInRect(item->getMenuItemTitle(), textRect, UDrawDevice::kAlignLeft, 0);
  // The key is right-aligned in the same rectangle as the title, so only the width measured
  // beforehand keeps the two apart.
  const CmStr key = item->getMenuItemKeyText();
  if (!item->hasMenuItemSubMenu() && key.length() > 0)
    device.drawTextInRect(key.text(), textRect, UDrawDevice::kAlignRight, 0);
  device.setFont(previous);
}
