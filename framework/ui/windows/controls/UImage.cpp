/*
 * Draws a view from a list of bitmaps, one of which is current, and picks the image class for a
 * type number. The list holds the references, while the current pointer merely borrows from it, so
 * the two must change together. Drawing enters through draw, which calls the drawImage of the
 * subclass and then the base view; the subclasses differ in how they fit the current bitmap to the
 * view. Mouse events are reported to the listener, if there is one, and then passed on.
 */
#include "framework/ui/windows/controls/UImage.h"

#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controls/UAnimatedImage.h"
#include "framework/ui/windows/controls/UCustomImage.h"

namespace {

// An empty width or height of the frame takes the bitmap's.
URectCoords frameFor(const URectCoords& frame, UBitmap* bitmap) {
  URectCoords out = frame;
  if (!bitmap) return out;
  // A frame with left and right both 10 and a bitmap 32 wide gets right = 42; a frame with a real
  // width keeps it.
  if (out.right <= out.left) out.right = out.left + bitmap->getWidth();
  if (out.bottom <= out.top) out.bottom = out.top + bitmap->getHeight();
  return out;
}

}  // namespace

UImage::UImage(const URectCoords& frame, UBitmap* bitmap) : UView(frameFor(frame, bitmap)) {
  bitmaps.reserve(5);
  if (bitmap) addBitmap(bitmap);
  updateBounds();
}

UImage::UImage(const URectCoords& frame, int32_t firstId, int32_t count, uintptr_t module) : UView(frame) {
  bitmaps.reserve(5);
  for (int32_t i = 0; i < count; ++i) {
    auto* bitmap = new UBitmapResource(firstId + i, module);
    addBitmap(bitmap);
    // addBitmap took a reference of its own, so the one from creation is given up and the list is
    // the sole owner.
    bitmap->release();
  }
  updateBounds();
}

UImage::UImage(const UImage& other)
    : UView(other), current(other.current), bitmaps(other.bitmaps), listener(other.listener), drawMode(other.drawMode) {
  // The copy shares the bitmaps, and its destructor releases each one, so each needs another
  // reference.
  for (UBitmap* b : bitmaps) b->addRef();
}

UImage::~UImage() {
  for (UBitmap* b : bitmaps) b->release();
}

UImage* UImage::create(const URectCoords& frame, UBitmap* bitmap, int32_t type) {
  const URectCoords margins{kSkinMargin, kSkinMargin, kSkinMargin, kSkinMargin};
  // The low byte picks the class and the higher bits are options: 0x0203 selects by 0x03, and a
  // scaled image would receive 0x0200 as its scaling flags.
  switch (type & 0xFF) {
    case kScaled:
      return new UScaledImage(frame, bitmap, type & ~0xFF);
    case kRepeatedHorizontally:
    case kRepeatedVertically:
    case kRepeatedBoth:
      return new URepeatedImage(frame, bitmap, type);
    case kAnimated:
      return new UAnimatedImage(frame, bitmap, true);
    case kCustom:
    case kCustomScaled:
      // Without a bitmap no custom image is made, so callers must expect null.
      return bitmap ? new UCustomImage(frame, bitmap, type, nullptr) : nullptr;
    case kTiledMargin:
      return new UTiledMarginImage(frame, bitmap, margins, type);
    case kTiledBorder:
      return new UTiledBorderImage(frame, bitmap, margins, type);
    default:
      return new UImage(frame, bitmap);
  }
}

URectCoords UImage::bitmapRect() const { return current ? URectCoords{0, 0, current->getWidth(), current->getHeight()} : URectCoords{}; }

bool UImage::drawPlain(const URectCoords& update) {
  const URectCoords whole = bitmapRect();
  if (!current || !URect(whole).intersects(update)) return false;
  UDrawPort port(*this);
  port.drawBitmap(current, whole, whole, drawMode);
  return true;
}

bool UImage::drawImage(const URectCoords& update) { return drawPlain(update); }

bool UImage::draw(const URectCoords& update) {
  const bool drawn = drawImage(update);
  // The base view draws after the image, and it stands first in the "or" so that it runs even when
  // the image has drawn.
  return UView::draw(update) || drawn;
}

bool UImage::tellListener(const char* id, const UPointCoords& where) {
  if (!listener) return false;
  // The message is a local and ends with this call, so a listener must not keep a pointer to it.
  FMessage message(id);
  message.setObject("Where", new UPoint(where.x, where.y), true);
  message.setObject("View", this, false);
  listener->handleMessage(message);
  return true;
}

bool UImage::mouseDown(const UPointCoords& where) {
  tellListener("MouseDown", where);
  return UView::mouseDown(where);
}

bool UImage::mouseUp(const UPointCoords& where) {
  tellListener("MouseUp", where);
  return UView::mouseUp(where);
}

bool UImage::mouseMove(const UPointCoords& where) {
  tellListener("MouseMove", where);
  return UView::mouseMove(where);
}

bool UImage::mouseEnter(const UPointCoords& where) {
  (void)where;
  return listener != nullptr;
}

void UImage::changeCurrent(UBitmap* bitmap) {
  if (bitmap == current) return;
  current = bitmap;
  invalidateAll();
}

// Replaces the current bitmap in the list, with the new one going to the end: [A, B, C] with A
// current becomes [B, C, D], which shifts the indexes selectBitmap takes. Null removes the current
// one and leaves none selected, even if others remain.
void UImage::setBitmap(UBitmap* bitmap) {
  UBitmap* old = current;
  if (old) {
    std::erase(bitmaps, old);
    current = nullptr;
  }
  if (bitmap) {
    bitmap->addRef();
    bitmaps.push_back(bitmap);
  }
  if (bitmap != old) invalidateAll();
  current = bitmap;
  // Released last, after the new reference was added, so setting the same bitmap again cannot
  // destroy it.
  if (old) old->release();
}

void UImage::addBitmap(UBitmap* bitmap) {
  if (!bitmap) return;
  bitmap->addRef();
  bitmaps.push_back(bitmap);
  if (!current) current = bitmap;
}

void UImage::selectBitmap(int32_t index) {
  // An index out of range selects nothing, and the image then draws no bitmap.
  changeCurrent(index >= 0 && index < countBitmaps() ? bitmaps[static_cast<size_t>(index)] : nullptr);
}

bool UScaledImage::drawImage(const URectCoords& update) {
  (void)update;
  UBitmap* bitmap = getBitmap();
  if (!bitmap) return false;
  UDrawPort port(*this);
  if (scaling & kSmooth)
    drawBitmapFitted(port, bitmap, getSizeRect(), true);
  else
    port.drawBitmap(bitmap, bitmapRect(), getSizeRect(), getDrawMode());
  return true;
}

bool UScaledImage::sizeChanged(const URectCoords& oldBounds) {
  // Stretching moves every pixel when the size changes, so repainting just the newly exposed strip
  // would leave old content behind.
  invalidateAll();
  return UImage::sizeChanged(oldBounds);
}

bool URepeatedImage::drawImage(const URectCoords& update) {
  UBitmap* bitmap = getBitmap();
  if (!bitmap) return false;
  UDrawPort port(*this);
  const URect bounds = getSizeRect();
  // Both bits tile the area, the horizontal bit alone makes a row, and anything else falls to the
  // vertical column.
  if ((direction & kHorizontal) && (direction & kVertical))
    drawBitmapTiledBoth(port, bitmap, bounds, update);
  else if (direction & kHorizontal)
    drawBitmapTiled(port, bitmap, bounds, update);
  else
    drawBitmapTiledVertically(port, bitmap, bounds, update);
  return true;
}

template <NinePartDraw Lay>
bool UNinePartImage<Lay>::drawImage(const URectCoords& update) {
  (void)update;
  UBitmap* bitmap = getBitmap();
  if (!bitmap) return false;
  UDrawPort port(*this);
  Lay(port, getSizeRect(), bitmap, margins);
  return true;
}

// The template's drawImage is defined in this source file, so other files can link only the
// layouts instantiated here; a new layout needs its own line.
template class UNinePartImage<&drawBitmapTiledMargin>;
template class UNinePartImage<&drawBitmapTiledBorder>;
