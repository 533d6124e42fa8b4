// Screen and offscreen devices: where their contexts come from and go to, the shared offscreen
// bitmap, and the measuring device.
#include "framework/ui/graphics/UScreen.h"

#include <algorithm>

#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/ui/graphics/UBitmap.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

namespace gdi = plat::ui;

namespace graphics_detail {

// Copying is deleted because two copies would each give back the same context; devices share one
// instance through a shared_ptr instead.
struct SharedContext {
  enum class Kind { Borrowed, Window, Display, Memory };
  SharedContext(gdi::Hdc dc, Kind kind) : dc(dc), kind(kind) {}
  SharedContext(const SharedContext&) = delete;
  SharedContext& operator=(const SharedContext&) = delete;
  ~SharedContext() {
    switch (kind) {
      case Kind::Borrowed: break;
      // A context from getDC must be released to the window it came from, which is why the window
      // is stored; created contexts are deleted instead.
      case Kind::Window: gdi::releaseDC(window, dc); break;
      case Kind::Display: gdi::deleteDC(dc); break;
      case Kind::Memory:
        // The bitmap is selected out first, since GDI does not delete a bitmap that is still
        // selected and allows it in only one memory context at a time.
        if (previousBitmap) gdi::selectObject(dc, previousBitmap);
        gdi::deleteDC(dc);
        break;
    }
  }

  gdi::Hdc dc;
  Kind kind;
  gdi::Hwnd window;
  gdi::Hbitmap previousBitmap;
};

}  // namespace graphics_detail

using graphics_detail::SharedContext;

namespace {

void clearDeviceField(IDrawTarget* owner, UDrawDevice* device) {
  // The field is cleared only while it still names this device, so a newer device that has taken
  // it over stays registered.
  if (owner && owner->getDeviceField() == device) owner->setDeviceField(nullptr);
}

// Gives null when no context can be made, which callers must test. Without a bitmap the context
// keeps its default one and there is nothing to put back.
std::shared_ptr<SharedContext> memoryContextOn(gdi::Hbitmap bitmap) {
  const gdi::Hdc dc = gdi::createCompatibleDC({});
  if (!dc) return nullptr;
  auto shared = std::make_shared<SharedContext>(dc, SharedContext::Kind::Memory);
  if (bitmap) shared->previousBitmap = gdi::selectObject(dc, bitmap);
  return shared;
}

}  // namespace

// --- UScreen -----------------------------------------------------------------------------------------

UScreen::UScreen(IDrawTarget& target, gdi::Hdc given) {
  owner = &target;
  if (given) {
    shared = std::make_shared<SharedContext>(given, SharedContext::Kind::Borrowed);
  } else if (const gdi::Hwnd window = target.getTargetWindowHandle()) {
    if (const gdi::Hdc dc = gdi::getDC(window)) {
      shared = std::make_shared<SharedContext>(dc, SharedContext::Kind::Window);
      shared->window = window;
    }
  }
  if (shared) context = shared->dc;
  // The device registers itself even when no context was obtained.
  target.setDeviceField(this);
}

// The caller receives a new screen even if the display context fails; it then has no context but
// is still named in the target's device field.
UScreen* UScreen::constructOnDisplay(IDrawTarget& target) {
  UScreen* screen = new UScreen();
  screen->owner = &target;
  if (const gdi::Hdc dc = gdi::createDisplayDC()) {
    screen->shared = std::make_shared<SharedContext>(dc, SharedContext::Kind::Display);
    screen->context = dc;
  }
  target.setDeviceField(screen);
  return screen;
}

UScreen::UScreen(const UScreen& other) : UPhysicalDrawDevice(other), shared(other.shared) {}

UScreen::~UScreen() {
  // The GDI objects go while the context still exists; the reset after it may give the context
  // back if this was the last holder.
  releaseGdiObjects();
  shared.reset();
  clearDeviceField(owner, this);
}

bool UScreen::ownsContext() const { return shared && shared->kind != SharedContext::Kind::Borrowed; }

// --- The shared bitmap ---------------------------------------------------------------------------------

namespace {

struct SharedOffscreen {
  gdi::Hbitmap bitmap;
  int32_t width = 0;
  int32_t height = 0;
  int32_t live = 0;
  UOffscreen::SizeSource sizeSource = nullptr;
};
SharedOffscreen& sharedOffscreen() {
  static SharedOffscreen state;
  return state;
}

bool screenSize(int32_t& width, int32_t& height) {
  const bool several = gdi::monitors().size() > 1;
  // With several monitors the virtual screen spans them all: two of 1920 x 1080 side by side give
  // 3840 x 1080.
  width = gdi::getSystemMetrics(several ? gdi::SM_CXVIRTUALSCREEN : gdi::SM_CXSCREEN);
  height = gdi::getSystemMetrics(several ? gdi::SM_CYVIRTUALSCREEN : gdi::SM_CYSCREEN);
  return width > 0 && height > 0;
}

}  // namespace

void UOffscreen::setSharedSizeSource(SizeSource source) { sharedOffscreen().sizeSource = source; }

void UOffscreen::createSharedBitmap() {
  SharedOffscreen& s = sharedOffscreen();
  // A bitmap of a window layer that has ended since is gone: it is made anew.
  gdi::Bitmap description;
  if (s.bitmap && gdi::getObject(s.bitmap, description)) return;
  s.bitmap = {};
  int32_t width = 0, height = 0;
  // An installed source replaces the screen measurement completely; if it fails, no bitmap is made
  // and the screen size is not tried.
  const bool known = s.sizeSource ? s.sizeSource(width, height) : screenSize(width, height);
  if (!known || width <= 0 || height <= 0) return;
  const gdi::Hdc screen = gdi::createDisplayDC();
  if (!screen) return;
  // Made compatible with a display context because a fresh memory context holds a monochrome
  // bitmap and would yield another.
  s.bitmap = gdi::createCompatibleBitmap(screen, width, height);
  gdi::deleteDC(screen);
  if (!s.bitmap) return;
  s.width = width;
  s.height = height;
}

void UOffscreen::deleteSharedBitmap() {
  SharedOffscreen& s = sharedOffscreen();
  if (s.bitmap) gdi::deleteObject(s.bitmap);
  s.bitmap = {};
  s.width = s.height = 0;
}

void UOffscreen::recreateSharedBitmap() {
  // Only one that was made: an unmade one comes at the first paint, at the size of that time.
  const bool made = hasSharedBitmap();
  deleteSharedBitmap();
  if (made) createSharedBitmap();
}

bool UOffscreen::hasSharedBitmap() {
  gdi::Bitmap description;
  return sharedOffscreen().bitmap && gdi::getObject(sharedOffscreen().bitmap, description);
}
int32_t UOffscreen::sharedWidth() { return sharedOffscreen().width; }
int32_t UOffscreen::sharedHeight() { return sharedOffscreen().height; }
int32_t UOffscreen::liveOffscreens() { return sharedOffscreen().live; }

// --- UOffscreen ------------------------------------------------------------------------------------------

UOffscreen::UOffscreen(IDrawTarget& view, const URectCoords& rect) : area(rect) {
  owner = &view;
  UPointCoords offset;
  view.getWindowOffset(offset);
  // With a window offset of (100, 50), a view rectangle starting at (10, 20) is kept as starting
  // at (110, 70).
  area.offsetByPoint(offset);
  ++sharedOffscreen().live;
}

// Not counted as live, so an offscreen on a bitmap does not block the one that uses the shared
// bitmap.
UOffscreen::UOffscreen(UBitmap& bitmap) : targetBitmap(&bitmap) {
  bitmap.getBounds(area);
  shared = memoryContextOn(bitmap.getHandle());
  if (shared) context = shared->dc;
}

UOffscreen::UOffscreen(const UOffscreen& other)
    : UPhysicalDrawDevice(other), area(other.area), targetBitmap(other.targetBitmap), shared(other.shared) {
  // Mirrors the destructor, which lowers the count for each offscreen without a target bitmap,
  // clones included.
  if (!targetBitmap) ++sharedOffscreen().live;
}

UOffscreen::~UOffscreen() {
  releaseGdiObjects();
  if (!targetBitmap) --sharedOffscreen().live;
  shared.reset();
  clearDeviceField(owner, this);
  // Sent after the reset, so that the bitmap is out of the memory context by then unless a clone
  // still holds it.
  if (targetBitmap) targetBitmap->sendChange();
}

// An area with right 300 and bottom 200 gives 310.
int32_t UOffscreen::maxCoordinate() const { return std::max(area.right, area.bottom) + 10; }

bool UOffscreen::ensureContext() {
  const SharedOffscreen& s = sharedOffscreen();
  // Tested before the context, so even an offscreen that already has one gets false while a
  // second, a clone included, is alive.
  if (s.live > 1) return false;
  if (context) return true;
  // Made at the first paint that wants it: a plug-in whose editor never opens keeps a desktop's
  // worth of pixels (8 MB at 1920 x 1080) out of its memory.
  if (!hasSharedBitmap()) createSharedBitmap();
  // The edges are compared, not the width and height, because drawing keeps window coordinates: an
  // area from 1800 to 2000 does not fit a bitmap 1920 wide, though it is only 200 wide itself.
  if (!hasSharedBitmap() || area.right > s.width || area.bottom > s.height) return false;
  shared = memoryContextOn(s.bitmap);
  if (!shared) return false;
  context = shared->dc;
  if (owner) owner->setDeviceField(this);
  return true;
}

bool UOffscreen::copyTo(UPhysicalDrawDevice* device, const URectCoords* clipRect, int16_t mode) {
  if (!device) return false;
  if (area.isEmpty()) return true;
  const gdi::Hdc to = device->getHDC();
  if (clipRect) {
    const gdi::Hrgn region = gdi::createRectRgn(clipRect->left, clipRect->top, clipRect->right, clipRect->bottom);
    gdi::selectClipRgn(to, region);
    // selectClipRgn works with a copy of the region, so this one can be deleted at once.
    gdi::deleteObject(region);
  }
  // 0x00990066: destination not-xor source.
  const uint32_t rop = mode == 2 ? 0x00990066u : gdi::SRCCOPY;
  gdi::bitBlt(to, area.left, area.top, area.width(), area.height(), context, area.left, area.top, rop);
  return true;
}

// --- The measuring device ---------------------------------------------------------------------------------

namespace {
struct Measuring {
  UBitmap* bitmap = nullptr;
  UOffscreen* device = nullptr;
};
Measuring& measuring() {
  static Measuring state;
  return state;
}
}  // namespace

UOffscreen* UOffscreen::measuringDevice() {
  Measuring& m = measuring();
  if (m.device) return m.device;
  m.bitmap = new UBitmap(500, 100);
  m.device = new UOffscreen(*m.bitmap);
  // Without a context the pair is torn down, so a later call tries afresh. The return below relies
  // on cmRelease having cleared the pointer.
  if (!m.device->hasContext()) releaseMeasuringDevice();
  return m.device;
}

void UOffscreen::releaseMeasuringDevice() {
  Measuring& m = measuring();
  // The device goes first: its destructor still uses the bitmap, which it does not retain.
  cmRelease(m.device);
  cmRelease(m.bitmap);
}
