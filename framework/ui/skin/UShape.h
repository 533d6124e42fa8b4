// UShape: a window shape composed of regions that keep their places relative to the window's
// edges: each region sits in a view attached to a frame view that takes the window's size, and the
// parts of each region view's rectangle outside its region are cut from the window.
#pragma once

#include <cstdint>

#include "framework/ui/views/tree/IWindowShape.h"
#include "framework/ui/views/tree/UView.h"
#include "platform/com/ComServer.h"

class URegion;

// Holds one region and its reference; its frame starts as the region's bounds.
class URegionView : public UView {
 public:
  explicit URegionView(URegion* region);
  ~URegionView() override;
  URegion* getRegion() const { return region; }

 private:
  URegion* region;
};

class UShape final : public IWindowShape {
 public:
  // The frame view that region views attach to starts at 100 by 100.
  static constexpr int32_t kInitialExtent = 100;

  UShape();
  UShape(const UShape&) = delete;
  UShape& operator=(const UShape&) = delete;

  // Takes over the caller's reference. Attached right (UView::kAttachRight) the region moves to the
  // frame view's right edge, attached bottom to its bottom edge; the offset (may be null) moves it
  // further.
  void addRegion(URegion* region, int32_t attachment, const UPointCoords* offset);
  const UView& getFrameView() const { return *frame; }

  // --- IWindowShape -----------------------------------------------------------------------------
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return refs.add(); }
  uint32_t release() override { return refs.release(this); }
  // Lays the regions out for the window's size and sets the window's region (which the native
  // window then owns); without a native window the region is computed and dropped.
  void applyTo(UView* window) override;
  void windowResized(UView* window) override { applyTo(window); }

 private:
  friend class plat::com::RefCount;
  ~UShape();

  plat::com::RefCount refs;
  UView* frame;  // owned, with its region views
};
