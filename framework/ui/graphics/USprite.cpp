/*
 * Keeps a floating image on screen by saving the pixels beneath it and putting them back later.
 * Showing captures the background into the save buffer and then draws through the callback; hiding
 * copies back just the saved part. A move either repeats that pair at the new place or, for a
 * flicker-free sprite shown whole, builds the new background in the move buffer and swaps the two.
 * Rectangles are in port coordinates, while the saved area and buffer positions count from the
 * sprite's top left corner, so the rectangle may change only after the old pixels are back.
 */
#include "framework/ui/graphics/USprite.h"

#include <utility>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPhysicalDrawDevice.h"

namespace {

// From port coordinates to those of a sprite at `origin`: with origin 100,50 the rectangle
// 110,60,130,70 becomes 10,10,30,20.
URectCoords movedBy(URectCoords r, const UPointCoords& origin) {
  r.offset(-origin.x, -origin.y);
  return r;
}

// The parts of `x` outside `y` (same size): a strip across x's full width above or below y,
// and x's remaining rows left or right of y.
struct Pieces {
  URectCoords horizontal;
  URectCoords vertical;
};

// With x 0,0,10,10 and y 3,4,13,14 the horizontal piece is 0,0,10,4 and the vertical one 0,4,3,10.
// The two never overlap, and a shift along one axis leaves one of them empty.
Pieces piecesOutside(const URectCoords& x, const URectCoords& y) {
  Pieces p{};
  if (x.left == y.left && x.top == y.top) return p;
  int32_t restTop = x.top, restBottom = x.bottom;
  if (y.top < x.top) {
    p.horizontal = URectCoords{x.left, y.bottom, x.right, x.bottom};
    restBottom = y.bottom;
  } else {
    p.horizontal = URectCoords{x.left, x.top, x.right, y.top};
    restTop = y.top;
  }
  if (y.left < x.left)
    p.vertical = URectCoords{y.right, restTop, x.right, restBottom};
  else
    p.vertical = URectCoords{x.left, restTop, y.left, restBottom};
  return p;
}

}  // namespace

USprite::USprite(IDrawTarget*, const URectCoords& rect, int32_t flags, DrawCallback drawCallback,
                 const UPointCoords& referencePoint, int32_t userData)
    : drawCallback(std::move(drawCallback)),
      rect(rect),
      hotSpot{referencePoint.x - rect.left, referencePoint.y - rect.top},
      flags(flags),
      userData(userData) {
  makeBuffers();
}

USprite::USprite(const USprite& other)
    : CmObject(other),
      drawCallback(other.drawCallback),
      rect(other.rect),
      hotSpot(other.hotSpot),
      position(other.position),
      shown(other.shown),
      saved(other.saved),
      flags(other.flags),
      userData(other.userData) {
  makeBuffers();
}

USprite::~USprite() { deleteBuffers(); }

// Drops the sprite's references and nulls both pointers, so that a second call does nothing.
void USprite::deleteBuffers() {
  if (saveBuffer) saveBuffer->release();
  if (moveBuffer) moveBuffer->release();
  saveBuffer = moveBuffer = nullptr;
}

// Both buffers have the sprite's full size, which lets them trade places after a move.
void USprite::makeBuffers() {
  deleteBuffers();
  saveBuffer = new UBitmap(rect.width(), rect.height());
  saveBuffer->createHandle();
  if (flags & kFlickerFree) {
    moveBuffer = new UBitmap(rect.width(), rect.height());
    moveBuffer->createHandle();
  }
}

void USprite::capture(UDrawPort& port, UBitmap& buffer, const URectCoords& r, const URectCoords& at) {
  auto* target = dynamic_cast<UPhysicalDrawDevice*>(port.getDevice());
  if (!target) return;
  // Only the source goes through the port's transform; `at` already counts in buffer pixels.
  URectCoords source = r;
  port.getTransform().transformRect(source);
  buffer.copyFromDevice(*target, source, at);
}

void USprite::drawImage(UDrawPort& port, const URectCoords& clip) {
  if (!drawCallback) return;
  // The port's own clip comes back after the callback, so the caller's later drawing is not cut to
  // the sprite.
  URectCoords kept;
  port.getClipRect(kept);
  port.setClipRect(clip);
  drawCallback(port, *this);
  port.setClipRect(kept);
}

void USprite::show(UDrawPort& port, const URectCoords& clip) {
  shown = true;
  saved.setEmpty();
  if (!saveBuffer) return;
  URectCoords r = rect;
  URectCoords portClip;
  port.getClipRect(portClip);
  if (!r.intersect(clip) || !r.intersect(portClip)) return;
  // Sprite 100,50,140,70 clipped at x 120 saves 0,0,20,20. The capture must precede the drawing,
  // or the image itself would be saved as background.
  saved = movedBy(r, rect.topLeft());
  capture(port, *saveBuffer, r, saved);
  drawImage(port, r);
}

void USprite::hide(UDrawPort& port) {
  if (!shown) return;
  shown = false;
  if (!saveBuffer || saved.isEmpty()) return;
  URectCoords back = saved;
  back.offsetByPoint(rect.topLeft());
  port.drawBitmap(saveBuffer, saved, back, UBitmap::kModeNormal);
  saved.setEmpty();
}

void USprite::moveTo(UDrawPort& port, const UPointCoords& point) {
  if (point.x == position.x && point.y == position.y) return;
  // A hidden sprite only changes place: the flicker-free path would restore stale pixels and
  // draw a sprite that is not shown.
  if ((flags & kFlickerFree) && shown && moveWithoutFlicker(port, point)) return;
  // hide clears the flag and places the pixels by the old rectangle, so the flag is read before it
  // and the rectangle moves after it.
  const bool wasShown = shown;
  if (wasShown) hide(port);
  position = point;
  rect.moveTo(UPointCoords{point.x - hotSpot.x, point.y - hotSpot.y});
  if (wasShown) show(port, rect);
}

bool USprite::moveWithoutFlicker(UDrawPort& port, const UPointCoords& point) {
  const URectCoords a = rect;
  URectCoords b = rect;
  b.moveTo(UPointCoords{point.x - hotSpot.x, point.y - hotSpot.y});
  // Touching edges count as overlapping.
  const bool whole = saved.isEqual(URectCoords{0, 0, a.width(), a.height()});
  // Nothing has been changed up to here, so on false the caller can still hide and show.
  if (!saveBuffer || !moveBuffer || !whole || !a.intersects(b)) return false;

  const Pieces left = piecesOutside(a, b);
  for (const URectCoords& piece : {left.horizontal, left.vertical})
    if (!piece.isEmpty()) port.drawBitmap(saveBuffer, movedBy(piece, a.topLeft()), piece, UBitmap::kModeNormal);

  // The screen shows the sprite's image in the overlap, so the background there has to come from
  // the save buffer.
  URectCoords overlap;
  if (a.getIntersection(b, overlap) && !overlap.isEmpty())
    moveBuffer->copyFromBitmap(*saveBuffer, movedBy(overlap, a.topLeft()), movedBy(overlap, b.topLeft()));

  const Pieces entered = piecesOutside(b, a);
  for (const URectCoords& piece : {entered.horizontal, entered.vertical})
    if (!piece.isEmpty()) capture(port, *moveBuffer, piece, movedBy(piece, b.topLeft()));

  // The move buffer now holds the whole background of the new place. `saved` stays valid because
  // the size is the same.
  std::swap(saveBuffer, moveBuffer);
  position = point;
  rect = b;
  drawImage(port, b);
  return true;
}
