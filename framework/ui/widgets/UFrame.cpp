/*
 * Draws a decoration view through its scheme and keeps the inner bounds, where subviews go, in
 * step with its size and title. The style number drives all of it: the element drawn, the inset of
 * the bounds, whether a press is taken here and whose background brush is answered. The
 * constructors that take a rectangle work out the bounds at once, and a later title change works
 * them out again. At load, the code also gives popup sliders a factory that makes such a frame as
 * their border.
 */
#include "framework/ui/widgets/UFrame.h"

#include <cstring>

#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UPopupSlider.h"

namespace {
constexpr int32_t kFrameInset = 2;
constexpr int32_t kFrameTitleRoom = 4;  // below a group frame's title

// Without a current scheme the result is a default brush, so building a frame does not depend on
// one.
UBrush frameSchemeBrush(int32_t index) {
  UScheme* scheme = UScheme::getCurrent();
  return scheme ? UBrush(scheme->getBrush(index)) : UBrush();
}

// Only these two styles make room for the title in the bounds; other styles still hand their title
// to the scheme when drawn.
bool isTitledFrameStyle(int32_t style) { return style == UFrame::kDialogFrame || style == UFrame::kGroupFrame; }

UView* createPopupBorder(const URectCoords& rect) { return new UFrame(rect, UFrame::kDialogFrame); }

// At load, so the first popup slider is bordered.
[[maybe_unused]] const bool popupBorderInstalled = UFrame::installPopupBorder();
}  // namespace

bool frameStyleOf(const char* word, int32_t& style) {
  if (!word) return false;
  for (const UFrameStyleWord& row : kFrameStyleWords)
    if (std::strcmp(row.word, word) == 0) {
      style = row.style;
      return true;
    }
  return false;
}

bool UFrame::installPopupBorder() {
  UPopupSlider::borderFactory = &createPopupBorder;
  return true;
}

UFrame::UFrame() : brush(frameSchemeBrush(UScheme::kWindowBack)) {}

UFrame::UFrame(const URectCoords& frame, int32_t style, const char* title)
    : UView(frame, title), style(style), brush(frameSchemeBrush(UScheme::kWindowBack)) {
  // Virtual calls made while UView is being constructed do not reach this class, so the bounds are
  // set here, once style and title are in place.
  updateBounds();
}

UFrame::UFrame(const URectCoords& frame, int32_t style, int32_t schemeBrushIndex, const char* title)
    : UView(frame, title), style(style), brush(frameSchemeBrush(schemeBrushIndex)) {
  updateBounds();
}

UFrame::UFrame(const UFrame& other) : UView(other), style(other.style), brush(other.brush) {}

void UFrame::setName(const char* title) {
  UView::setName(title);
  // Must follow the base call, because updateBounds() reads the title back through getName().
  updateBounds();
}

void UFrame::updateBounds() {
  const int32_t width = getFrame().width();
  const int32_t height = getFrame().height();
  // The plain rectangles have no border to keep clear of, so their content area is the whole
  // frame.
  if (style == kSolidRect || style == kFrameRect) {
    setBounds(URectCoords{0, 0, width, height});
    return;
  }
  int32_t top = kFrameInset;
  const char* title = getName();
  if (isTitledFrameStyle(style) && title && *title) {
    if (UScheme* scheme = getScheme()) {
      URect extent;
      measureTextExtent(scheme->getFont(UScheme::kLabelFont), title, extent);
      top = extent.height() + kFrameTitleRoom;
    }
  }
  // A 100 by 50 frame without a title gets the bounds 2, 2, 98, 48; a dialog frame whose title
  // measures 12 high starts at 12 + 4 = 16 instead.
  setBounds(URectCoords{kFrameInset, top, width - kFrameInset, height - kFrameInset});
}

// Only the size of `content` counts, not its position. The border takes a fixed amount, so the
// frame grows by the difference: bounds of 96 by 46 asked to become 120 by 60 turn a 100 by 50
// frame into 124 by 64.
void UFrame::setContentSize(const URectCoords& content, bool redraw) {
  const URect wanted(content);
  const int32_t dx = wanted.width() - getWidth();
  const int32_t dy = wanted.height() - getHeight();
  if (dx == 0 && dy == 0) return;
  URect resized(getFrame());
  resized.right += dx;
  resized.bottom += dy;
  setFrame(resized, redraw);
}

bool UFrame::drawBackground(const URectCoords& update) {
  (void)update;
  if (style == kInvisible) return true;
  UScheme* scheme = getScheme();
  if (!scheme) return false;
  UDrawPort port(*this, true);
  port.setBrush(brush);
  // These two styles are drawn with lines, so the brush's colour has to reach the pen as well.
  if (style == kFrameRect || style == kSeparator) port.setPen(UPen(brush.getColor()));
  const char* title = getName();
  scheme->drawElement(port, getFrameSizeRect(), style, title && *title ? title : nullptr);
  return true;
}

bool UFrame::mouseDown(const UPointCoords& where) { return style == kMouseDownTrue || UView::mouseDown(where); }

bool UFrame::mouseDownOnBorder(const UPointCoords& where) {
  return style == kMouseDownTrue || UView::mouseDownOnBorder(where);
}

UBrush* UFrame::getBackground() const {
  // Scheme elements (styles from 0 up) answer the parent's background, so subviews blend with what
  // surrounds the frame. Negative styles, and a frame without a parent, answer their own brush.
  if (style >= 0 && getParent()) return getParent()->getBackground();
  return const_cast<UBrush*>(&brush);
}
