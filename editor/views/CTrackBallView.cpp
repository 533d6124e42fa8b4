/*
 * Turns drags and wheel turns on a pad into two pairs of positions from 0 to 1 and tells a
 * listener as they change. A press runs its own loop until no button or modifier key is down,
 * writing the primary or the secondary pair by what is held. Both gestures then return the primary
 * X to the centre, while the other positions stay. Painting places the ball by the primary pair
 * alone.
 */
#include "editor/views/CTrackBallView.h"

#include <algorithm>
#include <cmath>

#include "editor/views/CImage.h"
#include "editor/views/CPaintContext.h"

TrackballBend trackballPitchBend(double posX) {
  // The top of the range is 16383: a full 16384 would wrap the high half to 0, the lowest bend.
  const double clamped = std::clamp(posX, 0.0, 1.0);
  // The centre, 0.5, gives 8192, so low 0 and high 64; 1.0 is capped at 16383, so both halves are
  // 127.
  const int32_t a = std::min(static_cast<int32_t>(std::floor(clamped * 16384.0)), 16383);
  return TrackballBend{a & 0x7F, a >> 7};
}

int32_t trackballSecondInput(double posY) {
  // The axis is turned over because posY grows downward: 0 gives 127, 0.5 gives 63 and 1 gives 0.
  return std::clamp(static_cast<int32_t>(std::floor((1.0 - std::clamp(posY, 0.0, 1.0)) * 127.0)), 0, 127);
}

CTrackBallView::CTrackBallView(const URectCoords& rect, TrackballListener* listener, int32_t tag, CImage* ball,
                               CImage* backgroundImage)
    : CValueView(rect, listener, tag, backgroundImage), ballImage(ball), halfWidth(rect.width() / 2) {
  if (ballImage) ballImage->addRef();
}

CTrackBallView::CTrackBallView(const CTrackBallView& other)
    : CValueView(other),
      posX(other.posX),
      posY(other.posY),
      posX2(other.posX2),
      posY2(other.posY2),
      secondaryActive(other.secondaryActive),
      deltaX(other.deltaX),
      deltaY(other.deltaY),
      ballImage(other.ballImage),
      absolutePosition(other.absolutePosition),
      springBackX(other.springBackX),
      halfWidth(other.halfWidth) {
  // The copy shares the image, and each view's destructor gives up one reference.
  if (ballImage) ballImage->addRef();
}

CTrackBallView::~CTrackBallView() {
  if (ballImage) ballImage->release();
}

void CTrackBallView::tell() {
  // The cast relies on the constructor, which accepts only a TrackballListener for the base class
  // to store.
  if (listener) static_cast<TrackballListener*>(listener)->valueChanged(this);
}

// The ball's centre travels the pad's size less the ball's, so the ball stays inside for positions
// 0..1. On a pad 100 wide with a ball of 20, posX 0.5 covers 40 to 60 and posX 1 covers 80 to 100.
URectCoords CTrackBallView::ballRect() const {
  // An image without a bitmap counts as no image, matching the test in paint.
  const int32_t ballWidth = ballImage && ballImage->getBitmap() ? ballImage->getWidth() : kDefaultBallSize;
  const int32_t ballHeight = ballImage && ballImage->getBitmap() ? ballImage->getHeight() : kDefaultBallSize;
  const int32_t width = sizeRect.width();
  const int32_t height = sizeRect.height();
  const auto x = static_cast<int32_t>((width - ballWidth) * posX + ballWidth / 2);
  const auto y = static_cast<int32_t>((height - ballHeight) * posY + ballHeight / 2);
  URectCoords rect{x - ballWidth / 2, y - ballHeight / 2, x - ballWidth / 2 + ballWidth, y - ballHeight / 2 + ballHeight};
  rect.offset(sizeRect.left, sizeRect.top);
  return rect;
}

void CTrackBallView::paint(CPaintContext& context) {
  if (background) background->draw(context, sizeRect);
  const URectCoords ball = ballRect();
  if (ballImage && ballImage->getBitmap()) {
    ballImage->draw(context, ball);
  } else {
    context.setBrushColor(colorGreen);
    context.setPenColor(colorGreen);
    context.fillEllipse(ball);
  }
  markDirty(false);
}

void CTrackBallView::mousePressed(CPaintContext& context, const UPointCoords& where) {
  deltaX = 0.0;
  deltaY = 0.0;
  secondaryActive = false;
  const int32_t pressState = context.getMouseButtons();
  // The match is exact: Shift held as well gives 25 and goes on to the drag.
  if (pressState == kResetState) {
    // The listener still sees where the ball was.
    tell();
    posX = 0.5;
    posY = 0.5;
    markDirty(true);
    return;
  }
  const UPointCoords press{where.x - sizeRect.left, where.y - sizeRect.top};
  // The locks come from the press alone; keys changed during the drag affect the speed and the
  // pair, not the lock.
  const bool holdY = pressState == kHoldVertical;
  const bool holdX = pressState == kHoldHorizontal;
  const int32_t width = sizeRect.width();
  const int32_t height = sizeRect.height();
  UPointCoords last;
  context.getMousePosition(last);
  const UPointCoords start = where;
  bool first = true;
  for (int32_t state = context.getMouseButtons(); state != 0; state = context.getMouseButtons()) {
    // Worked out on each pass, so the drag can switch pairs midway.
    secondaryActive = (state & CPaintContext::kRightButton) != 0 ||
                      ((state & CPaintContext::kLeftButton) &&
                       (state & (CPaintContext::kControl | CPaintContext::kMeta)));
    UPointCoords mouse;
    context.getMousePosition(mouse);
    // The first pass goes through without movement, so a press alone already reports a position.
    if (((state & CPaintContext::kLeftButton) || secondaryActive) && (first || !mouse.isEqual(last))) {
      first = false;
      last = mouse;
      const int32_t divisor = (state & CPaintContext::kShift) ? 5 : 3;
      // The divisor applies to the whole travel since the press, in integers: from 20, moving 30
      // pixels gives 30, or 26 with Shift, and 2 pixels give no change. Pressing Shift midway
      // rescales the travel already made.
      const int32_t x = std::clamp(press.x + (mouse.x - start.x) / divisor, 0, width);
      const int32_t y = std::clamp(press.y + (mouse.y - start.y) / divisor, 0, height);
      // A pad without width or height answers the centre instead of dividing by zero.
      const double fx = width > 0 ? static_cast<double>(x) / width : 0.5;
      const double fy = height > 0 ? static_cast<double>(y) / height : 0.5;
      if (secondaryActive) {
        if (!holdX) posX2 = fx;
        if (!holdY) posY2 = fy;
      } else {
        if (!holdX) posX = fx;
        if (!holdY) posY = fy;
      }
      tell();
      markDirty(true);
    }
    processEvents();
    // A host that closes the window under the loop ends it.
    if (!isWindowAlive()) break;
  }
  posX = 0.5;
  tell();
  markDirty(true);
  // Cleared after the listener is told, so it can still see which pair the drag last moved.
  secondaryActive = false;
  markDirty(true);
}

bool CTrackBallView::wheelTurned(CPaintContext& context, const UPointCoords& where, float distance) {
  (void)where;
  const int32_t state = context.getMouseButtons();
  if (state & CPaintContext::kAlt) {
    deltaX = distance;
    deltaY = 0.0;
  } else {
    deltaX = 0.0;
    // Negated because posY grows downward: a positive distance moves the ball up.
    deltaY = -distance;
  }
  // Shift picks the second pair here, whereas in a drag it slows the ball.
  secondaryActive = (state & (CPaintContext::kShift | CPaintContext::kRightButton)) != 0;
  const double step = wheelStep;
  if (secondaryActive) {
    posX2 = std::clamp(posX2 + step * deltaX, 0.0, 1.0);
    posY2 = std::clamp(posY2 + step * deltaY, 0.0, 1.0);
  } else {
    posX = std::clamp(posX + step * deltaX, 0.0, 1.0);
    posY = std::clamp(posY + step * deltaY, 0.0, 1.0);
  }
  // Told before posX is centred below, so the listener reads the moved position.
  tell();
  processEvents();
  markDirty(true);
  posX = 0.5;
  secondaryActive = false;
  markDirty(true);
  return true;
}
