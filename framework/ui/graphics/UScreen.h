// The two concrete draw devices. UScreen draws into a window's context (given, or its own) or
// into the whole display. UOffscreen draws into a memory context: on the one process-wide bitmap
// the size of the screen that double-buffers every paint (one user at a time), or on a given
// bitmap. A clone shares its original's context through a count; the last holder releases or
// deletes it. Also here: the measuring device behind measureTextWidth and its kin.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/ui/graphics/UPhysicalDrawDevice.h"

class UBitmap;

namespace graphics_detail {
// A context and how it is given back when its last device goes.
struct SharedContext;
}  // namespace graphics_detail

class UScreen : public UPhysicalDrawDevice {
  CM_DECLARE_CLASS_NAME(UScreen, UPhysicalDrawDevice)

 public:
  // On the owner's window: the given context (not owned), else the window's own (released to it
  // at the end). The owner's device field names the new device.
  UScreen(IDrawTarget& owner, plat::ui::Hdc given);
  // A context for the whole display ("DISPLAY"), deleted at the end.
  static UScreen* constructOnDisplay(IDrawTarget& owner);
  UScreen(const UScreen& other);
  UScreen& operator=(const UScreen&) = delete;
  ~UScreen() override;

  bool ownsContext() const;

 private:
  UScreen() = default;
  std::shared_ptr<graphics_detail::SharedContext> shared;
};

class UOffscreen : public UPhysicalDrawDevice {
  CM_DECLARE_CLASS_NAME(UOffscreen, UPhysicalDrawDevice)

 public:
  // For a view and a rectangle in its local coordinates; the area is kept in window coordinates.
  // No context until ensureContext.
  UOffscreen(IDrawTarget& view, const URectCoords& rect);
  // On a bitmap: a memory context with the bitmap's handle selected. The bitmap is not retained.
  explicit UOffscreen(UBitmap& bitmap);
  UOffscreen(const UOffscreen& other);
  UOffscreen& operator=(const UOffscreen&) = delete;
  ~UOffscreen() override;

  // Takes the shared bitmap: false while another offscreen for a view lives, without the shared
  // bitmap or when the area reaches past it. On success the view's device field names this one.
  bool ensureContext();
  // The area from this offscreen's context to the device's at the same coordinates, through the
  // clip when one is given (it stays the device context's clip region); mode 2 not-xors with the
  // destination, any other copies.
  bool copyTo(UPhysicalDrawDevice* device, const URectCoords* clipRect, int16_t mode);
  const URectCoords& getArea() const { return area; }
  bool hasContext() const { return static_cast<bool>(context); }

  int32_t minCoordinate() const override { return -5; }
  int32_t maxCoordinate() const override;

  // --- The shared bitmap -----------------------------------------------------------------------
  // Made at the screen's size (one monitor) or the virtual screen's (several) unless a size
  // source is installed (the desktop's rectangle); ensureContext makes it when none is made yet.
  // recreateSharedBitmap remakes one that exists at the size of now and leaves an unmade one.
  using SizeSource = bool (*)(int32_t& width, int32_t& height);
  static void setSharedSizeSource(SizeSource source);
  static void createSharedBitmap();
  static void deleteSharedBitmap();
  static void recreateSharedBitmap();
  static bool hasSharedBitmap();
  static int32_t sharedWidth();
  static int32_t sharedHeight();
  // Offscreens for views alive now.
  static int32_t liveOffscreens();

  // --- The measuring device (500 × 100) -------------------------------------------------------
  static UOffscreen* measuringDevice();
  static void releaseMeasuringDevice();

 private:
  URectCoords area;
  UBitmap* targetBitmap = nullptr;
  std::shared_ptr<graphics_detail::SharedContext> shared;
};
