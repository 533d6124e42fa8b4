// URegion: a window shape made of one native region: a rectangle, the pixels of a bitmap that are
// not its mask colour, or what combining such regions leaves. Applying it gives the window a copy.
#pragma once

#include <cstdint>

#include "framework/ui/views/tree/IWindowShape.h"
#include "platform/com/ComServer.h"
#include "platform/ui/GdiConstants.h"
#include "platform/system/Handle.h"

class UBitmap;
class UColor;
class UView;
struct URectCoords;

class URegion final : public IWindowShape {
 public:
  enum CombineMode : int32_t { kUnion = 0, kIntersection = 1, kExclusiveOr = 2, kDifference = 3 };

  // Empty: applying it removes a window's shape.
  URegion();
  explicit URegion(const URectCoords& rect);
  URegion(const URegion&) = delete;
  URegion& operator=(const URegion&) = delete;

  // The bitmap's pixels whose colour differs from the colour; one reference for the caller. A
  // bitmap whose every pixel is the colour gives a region without pixels (not an empty object).
  static URegion* fromBitmap(UBitmap& bitmap, const UColor& color);
  // Modes outside CombineMode change nothing.
  void combine(const URegion& other, int32_t mode);
  // All zero for an empty region object.
  void getBounds(URectCoords& out) const;
  // Null for an empty region object; the region keeps it.
  plat::ui::Hrgn getHandle() const { return handle; }

  // The native window of a window view; null for a view that is no window or has none yet.
  static plat::ui::Hwnd nativeWindowOf(UView* view);
  // queryInterface of every window shape: itself with a new reference for IID_IWindowShape and
  // IID_IUnknown, E_NOINTERFACE and null for anything else.
  static HRESULT queryShape(IWindowShape& shape, const GUID& iid, void** object);

  // --- IWindowShape -----------------------------------------------------------------------------
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return refs.add(); }
  uint32_t release() override { return refs.release(this); }
  // The window gets its own copy; this region stays as it is.
  void applyTo(UView* window) override;
  void windowResized(UView* window) override { (void)window; }

 private:
  friend class plat::com::RefCount;
  explicit URegion(plat::ui::Hrgn adopted);
  ~URegion();

  plat::com::RefCount refs;
  plat::ui::Hrgn handle;  // owned
};
