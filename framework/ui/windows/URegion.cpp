// URegion: rectangular, bitmap and combined regions, and setting them on windows.
#include "framework/ui/windows/URegion.h"

#include <cstring>

#include "framework/core/InterfaceIds.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UView.h"
#include "platform/ui/Gdi.h"

namespace ui = plat::ui;

namespace {

// 0 marks an unknown mode; the native modes are all non-zero, so combine() can test for it.
int32_t nativeMode(int32_t mode) {
  switch (mode) {
    case URegion::kUnion: return ui::RGN_OR;
    case URegion::kIntersection: return ui::RGN_AND;
    case URegion::kExclusiveOr: return ui::RGN_XOR;
    case URegion::kDifference: return ui::RGN_DIFF;
    default: return 0;
  }
}

ui::Hrgn copyOf(ui::Hrgn region) {
  // combineRgn writes into an existing region, so an empty one is made first; RGN_COPY takes only
  // the first source.
  const ui::Hrgn copy = ui::createRectRgn(0, 0, 0, 0);
  if (copy) ui::combineRgn(copy, region, ui::Hrgn(), ui::RGN_COPY);
  return copy;
}

}  // namespace

URegion::URegion() : URegion(ui::Hrgn()) {}

URegion::URegion(const URectCoords& rect) : URegion(ui::createRectRgn(rect.left, rect.top, rect.right, rect.bottom)) {}

// Takes over the handle, which the destructor deletes. The server object count raised here is
// lowered there, so the two must stay a pair.
URegion::URegion(ui::Hrgn adopted) : handle(adopted) { plat::com::serverObjectCreated(); }

URegion::~URegion() {
  if (handle) ui::deleteObject(handle);
  plat::com::serverObjectDestroyed();
}

URegion* URegion::fromBitmap(UBitmap& bitmap, const UColor& color) {
  return new URegion(ui::createRegionWithoutColor(bitmap.getHandle(), UBitmap::pixelRef(color)));
}

void URegion::combine(const URegion& other, int32_t mode) {
  const int32_t native = nativeMode(mode);
  if (native == 0) return;
  // An empty object gets a region without pixels to combine into: a union then gives the other
  // region, an intersection or a difference nothing.
  if (!handle) handle = ui::createRectRgn(0, 0, 0, 0);
  // An empty region object takes part as a region without pixels.
  const ui::Hrgn operand = other.handle ? other.handle : ui::createRectRgn(0, 0, 0, 0);
  ui::combineRgn(handle, handle, operand, native);
  // Only the temporary operand is deleted; the other region keeps its own handle.
  if (!other.handle) ui::deleteObject(operand);
}

void URegion::getBounds(URectCoords& out) const {
  ui::Rect box{0, 0, 0, 0};
  if (handle) ui::getRgnBox(handle, box);
  out.setCoords(box.left, box.top, box.right, box.bottom);
}

ui::Hwnd URegion::nativeWindowOf(UView* view) {
  if (view == nullptr || view->getWindow() != view) return ui::Hwnd();
  return view->getTargetWindowHandle();
}

HRESULT URegion::queryShape(IWindowShape& shape, const GUID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (std::memcmp(&iid, &IID_IWindowShape, sizeof(GUID)) == 0 || std::memcmp(&iid, &IID_IUnknown, sizeof(GUID)) == 0) {
    // The new reference belongs to the caller, who gets the pointer.
    shape.addRef();
    *object = &shape;
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT URegion::queryInterface(const GUID& iid, void** object) { return queryShape(*this, iid, object); }

void URegion::applyTo(UView* window) {
  const ui::Hwnd native = nativeWindowOf(window);
  if (!native) return;
  if (!handle) {
    ui::setWindowRgn(native, ui::Hrgn(), true);
    return;
  }
  const ui::Hrgn copy = copyOf(handle);
  // After a successful setWindowRgn the system owns the copy; only on failure is it still ours to
  // delete. Passing the region's own handle would leave the destructor deleting a region the
  // window uses.
  if (copy && !ui::setWindowRgn(native, copy, true)) ui::deleteObject(copy);
}
