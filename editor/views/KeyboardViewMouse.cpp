// The keyboard's mouse: the key menu, the root key and the zone selection by modifier, the
// velocity sweep (Ctrl+Alt), the run (Ctrl) and the plain press that plays and follows the
// pointer. The gestures track the mouse inside the press until the button goes up.
#include "editor/views/CPaintContext.h"
#include "editor/views/KeyboardView.h"

namespace {

constexpr int32_t kLeft = CPaintContext::kLeftButton;

// 1, then 12.7 steps truncated (12, 25 … 126): 12.7 in single precision lies just below it, which
// keeps 10 steps below 127 when the product is taken exactly.
int32_t sweepVelocity(int32_t step) {
  return step == 0 ? 1 : static_cast<int32_t>(step * static_cast<double>(12.7f));
}

}  // namespace

void KeyboardView::mousePressed(CPaintContext& context, const UPointCoords& where) {
  const UPointCoords local = toLocal(where);
  const int32_t key = keyAt(local);
  const int32_t velocity = velocityAt(local);
  const int32_t buttons = context.getMouseButtons();
  if (!keyListener) {
    trackPlainPress(context, local, key, velocity);
    return;
  }
  const bool ctrl = buttons & CPaintContext::kControl, alt = buttons & CPaintContext::kAlt;
  if ((buttons & CPaintContext::kRightButton) || (buttons & CPaintContext::kMeta)) {
    keyListener->showKeyMenu(where, key, velocity);
  } else if (alt && !ctrl) {
    keyListener->setRootKey(key);
  } else if (buttons & CPaintContext::kShift) {
    keyListener->selectKeyZones(key, ctrl, true);
  } else if (ctrl && alt) {
    sweepVelocities(context, key);
  } else if (ctrl) {
    runKeys(context, key, velocity);
  } else {
    trackPlainPress(context, local, key, velocity);
  }
}

void KeyboardView::play(int32_t key, int32_t velocity, bool on) {
  if (keyListener) keyListener->playNote(key, velocity, on);
}

void KeyboardView::showSelection(int32_t key, int32_t velocity) {
  setSelectedVelocity(velocity);
  setSelectedKey(key);
  markDirty(true);
}

void KeyboardView::hold(uint32_t milliseconds) {
  const uint32_t start = CPaintContext::getTicks();
  while (CPaintContext::getTicks() - start < milliseconds) CPaintContext::processEvents();
}

void KeyboardView::sweepVelocities(CPaintContext& context, int32_t key) {
  for (; key < KeyGeometry::kKeys && (context.getMouseButtons() & kLeft); ++key) {
    for (int32_t step = 0; sweepVelocity(step) < 128; ++step) {
      const int32_t velocity = sweepVelocity(step);
      showSelection(key, velocity);
      play(key, velocity, true);
      hold(kSweepHoldMs);
      play(key, velocity, false);
    }
  }
}

void KeyboardView::runKeys(CPaintContext& context, int32_t key, int32_t velocity) {
  for (; key < KeyGeometry::kKeys && (context.getMouseButtons() & kLeft); ++key) {
    showSelection(key, velocity);
    play(key, velocity, true);
    hold(kRunHoldMs);
    play(key, velocity, false);
  }
}

void KeyboardView::trackPlainPress(CPaintContext& context, const UPointCoords& local, int32_t key, int32_t velocity) {
  (void)local;
  play(key, velocity, true);
  showSelection(key, velocity);
  while (context.getMouseButtons() & kLeft) {
    CPaintContext::processEvents();
    UPointCoords mouse;
    context.getMousePosition(mouse);
    const UPointCoords now = toLocal(mouse);
    if (now.x < 0 || now.x >= sizeRect.width()) continue;
    velocity = velocityAt(now);
    setSelectedVelocity(velocity);
    markDirty(true);
    const int32_t under = keyAt(now);
    if (under == key) continue;
    play(key, velocity, false);
    key = under;
    play(key, velocity, true);
    setSelectedKey(key);
  }
  play(key, velocity, false);
}
