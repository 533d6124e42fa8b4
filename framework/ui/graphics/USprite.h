// USprite: an image floating over a window while something is dragged (a column header, a
// splitter). It saves the pixels under itself before it draws, so it moves and goes away without
// asking the views underneath to redraw. With the flicker-free flag a move restores only what it
// leaves, saves only what it enters and draws once at the new place. The sprite assumes nothing
// else draws under it while it is shown, and a port scale of 1 (buffers are in port units). Only
// a sprite shown whole moves without flicker; a clipped one is hidden and shown again.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class IDrawTarget;
class UBitmap;
class UDrawDevice;
class UDrawPort;

class USprite : public CmObject {
  CM_DECLARE_CLASS_NAME(USprite, CmObject)

 public:
  enum Flag : int32_t { kFlickerFree = 1 };
  // Called with the device clipped to the sprite's rectangle; draws the image there.
  using DrawCallback = std::function<void(UDrawDevice& device, USprite& sprite)>;

  // The reference point is where the pointer holds the sprite (in port coordinates, like the
  // rectangle); the window and the last integer are kept for callers and not read.
  USprite(IDrawTarget* window, const URectCoords& rect, int32_t flags, DrawCallback drawCallback,
          const UPointCoords& referencePoint, int32_t userData = 0);
  // Every field, with buffers of its own.
  USprite(const USprite& other);
  USprite& operator=(const USprite&) = delete;
  ~USprite() override;

  // Moves the reference point there; the rectangle follows.
  virtual void moveTo(UDrawPort& port, const UPointCoords& point);
  // Saves what lies under the part inside the clip and the port's clip, and draws there. Shown
  // afterwards even when that part is empty.
  virtual void show(UDrawPort& port, const URectCoords& clip);
  // Puts the saved pixels back; nothing when not shown. Only the part the show saved goes back:
  // the rest of the buffer holds nothing of the screen.
  virtual void hide(UDrawPort& port);

  const URectCoords& getRect() const { return rect; }
  const UPointCoords& getHotSpot() const { return hotSpot; }
  const UPointCoords& getPosition() const { return position; }
  bool isShown() const { return shown; }
  int32_t getFlags() const { return flags; }
  UBitmap* getSaveBuffer() const { return saveBuffer; }
  UBitmap* getMoveBuffer() const { return moveBuffer; }

 private:
  void makeBuffers();
  void deleteBuffers();
  bool moveWithoutFlicker(UDrawPort& port, const UPointCoords& point);
  void drawImage(UDrawPort& port, const URectCoords& clip);
  // The port's pixels under `rect` (port coordinates) into the buffer at `at`.
  static void capture(UDrawPort& port, UBitmap& buffer, const URectCoords& rect, const URectCoords& at);

  DrawCallback drawCallback;
  URectCoords rect;
  UPointCoords hotSpot;
  UPointCoords position{0, 0};
  bool shown = false;
  URectCoords saved;  // what saveBuffer holds of the screen, in the sprite's own coordinates
  UBitmap* saveBuffer = nullptr;
  UBitmap* moveBuffer = nullptr;
  int32_t flags;
  int32_t userData;
};
