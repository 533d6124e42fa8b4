// UShape: laying region views out for the window's size and cutting them from its rectangle.
#include "framework/ui/skin/UShape.h"

#include "framework/ui/windows/URegion.h"
#include "platform/ui/Gdi.h"

namespace ui = plat::ui;

namespace {

// Shapes a window from regions, each held by a view inside an invisible frame. Adding a region
// places its view at the frame's edges; applying the shape resizes the frame to the window so that
// attachments move the views, then cuts from the full window rectangle whatever each view covers
// but its region does not. Areas under no region view stay whole.
URectCoords boundsOf(const URegion* region) {
  URectCoords r;
  if (region != nullptr) region->getBounds(r);
  return r;
}

}  // namespace

// Takes over the caller's reference on the region, which the destructor releases.
URegionView::URegionView(URegion* region) : UView(boundsOf(region)), region(region) {}

URegionView::~URegionView() {
  if (region != nullptr) region->release();
}

UShape::UShape() : frame(new UView(URectCoords{0, 0, kInitialExtent, kInitialExtent})) { plat::com::serverObjectCreated(); }

UShape::~UShape() {
  frame->release();
  plat::com::serverObjectDestroyed();
}

void UShape::addRegion(URegion* region, int32_t attachment, const UPointCoords* offset) {
  if (region == nullptr) return;
  auto* view = new URegionView(region);
  frame->addSubview(view);
  URectCoords placed = view->getFrame();
  const URect& outer = frame->getFrame();
  // Moves the view to the frame's far edge without changing its width. In a frame 200 wide, a
  // region spanning 0 to 20 moves by 180 to 180..200; an offset of -5 then makes it 175..195.
  if (attachment & UView::kAttachRight) placed.offset(outer.right - placed.right, 0);
  if (attachment & UView::kAttachBottom) placed.offset(0, outer.bottom - placed.bottom);
  if (offset != nullptr) placed.offset(offset->x, offset->y);
  view->setFrame(placed, false);
  // Set after placing, so later frame resizes start from this position.
  view->setAttachment(attachment);
}

HRESULT UShape::queryInterface(const GUID& iid, void** object) { return URegion::queryShape(*this, iid, object); }

void UShape::applyTo(UView* window) {
  if (window == nullptr) return;
  const URect& size = window->getFrame();
  frame->setFrame(URectCoords{0, 0, size.width(), size.height()}, false);
  const ui::Hrgn shape = ui::createRectRgn(0, 0, size.width(), size.height());
  const ui::Hrgn cut = ui::createRectRgn(0, 0, 0, 0);
  for (UView* child : frame->getSubviews()) {
    auto* view = dynamic_cast<URegionView*>(child);
    if (view == nullptr || view->getRegion() == nullptr || !view->getRegion()->getHandle()) continue;
    // The view's rectangle in the region's own coordinates, so that a region whose bounds do not
    // start at its origin is cut where its pixels lie.
    const URectCoords bounds = boundsOf(view->getRegion());
    const URect& placed = view->getFrame();
    ui::setRectRgn(cut, bounds.left, bounds.top, bounds.left + placed.width(), bounds.top + placed.height());
    // Where the region lies inside the rectangle, XOR leaves the rectangle's pixels outside the
    // region, which are the ones to remove. A view stretched beyond its region loses the extra
    // strip too.
    ui::combineRgn(cut, cut, view->getRegion()->getHandle(), ui::RGN_XOR);
    // Back to window coordinates: with bounds starting at 10 and the view at 180, the cut moves by
    // 170.
    ui::offsetRgn(cut, placed.left - bounds.left, placed.top - bounds.top);
    ui::combineRgn(shape, shape, cut, ui::RGN_DIFF);
  }
  ui::deleteObject(cut);
  const ui::Hwnd native = URegion::nativeWindowOf(window);
  // After a successful setWindowRgn the system owns the region, so it is deleted only when there
  // is no native window or the call fails.
  if (!native || !ui::setWindowRgn(native, shape, true)) ui::deleteObject(shape);
}
