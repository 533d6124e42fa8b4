// USeparatorView: the draggable bar between sibling views, a top/left group above or left of it
// and a bottom/right group below or right of it. Dragging the bar moves it and the near and far
// edges of the views beside it within minimum sizes; a parent resize keeps the minimum sizes;
// "multiple" separators stacked in one parent move together; the bar and the view extents are
// stored and restored as attributes. The separator holds its views without references: their
// parent owns them and keeps them alive as long as the separator. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/CmLinkedList.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UStyleWords.h"

class FAttributes;
class UBitmap;
class UDrawPort;

class USeparatorView : public UView {
  CM_DECLARE_CLASS_NAME(USeparatorView, UView)

 public:
  enum Style : int32_t {
    kHorizontal = 0,  // views side by side; the bar moves left and right
    kVertical = 0x1,  // views stacked; the bar moves up and down
    kTopLeftMax = 0x2,
    kBottomRightMax = 0x4,
    kKeepTopLeft = 0x8,
    kKeepBottomRight = 0x10,
    kAttachTopLeft = 0x20,
    kUpdate = 0x40,
    kMultiple = 0x80,
    kSimple = 0x100,
    kTiled = 0x200,
    kNoTouch = 0x400,
    kDragging = 0x800,
  };
  static constexpr int32_t kDefaultMinSize = 35;
  static constexpr int32_t kDefaultThickness = 5;
  static constexpr int32_t kSimpleThickness = 2;
  // The skin's "style" words of a "separated" element, in the skin table's order.
  static const UStyleWord kStyleKeywords[11];

  // (port, bitmap, bar rectangle in local coordinates, update rectangle).
  using DrawCallback = std::function<void(UDrawPort& port, UBitmap* bitmap, const URectCoords& rect,
                                          const URectCoords& update)>;

  USeparatorView();
  // Settles the gap between the two sibling views (frames in their parent's coordinates) and
  // places the bar in it; takes a reference on the bitmap. The separator is not added anywhere.
  USeparatorView(UView* first, UView* second, int32_t style, UBitmap* bitmap);
  // The same lists (still without references), style, minimum sizes, bitmap and callback.
  USeparatorView(const USeparatorView& other);
  ~USeparatorView() override;

  // Ignored with "br-max", which fixed the value at construction.
  void setMinTopLeft(int32_t pixels);
  // Ignored with "tl-max".
  void setMinBottomRight(int32_t pixels);
  int32_t getMinTopLeft() const { return minTopLeft; }
  int32_t getMinBottomRight() const { return minBottomRight; }
  int32_t getStyle() const { return style; }
  bool isVerticalStyle() const { return (style & kVertical) != 0; }
  bool isDragging() const { return (style & kDragging) != 0; }
  UBitmap* getBitmap() const { return bitmap; }
  void setDrawCallback(DrawCallback callback) { drawCallback = std::move(callback); }

  // With align the view first takes the far (near) edge of the first view of its list.
  void addTopLeftView(UView* view, bool align);
  void addBottomRightView(UView* view, bool align);
  void addMovingView(UView* view);
  // From the first list that holds it.
  void removeView(UView* view);
  bool hasView(UView* view) const;
  UView* getTopLeftView(int32_t index) const;
  UView* getBottomRightView(int32_t index) const;
  UView* getMovingView(int32_t index) const;

  // Moves the bar, the edges of its views and the moving views by `delta` along the drag axis
  // (and the stacked peers with "multiple"), redrawing the window once at the end.
  void moveBy(int32_t delta, bool redraw);

  bool draw(const URectCoords& update) override;
  // Drags the bar until every button is up; false with "no-touch" or outside a window.
  bool mouseDown(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  // Keeps the first views at their minimum sizes where both can have them.
  bool sizeChanged(const URectCoords& oldBounds) override;
  // "Separator" (the bar), "TopLeft" and "BottomRight" (one frame per view, in list order).
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

 private:
  int32_t nearEdge(const URectCoords& r) const { return isVerticalStyle() ? r.top : r.left; }
  int32_t farEdge(const URectCoords& r) const { return isVerticalStyle() ? r.bottom : r.right; }
  int32_t sizeAlong(const UView* view) const;
  // The stacked "vertical" separators of the parent above this one, topmost first.
  std::vector<USeparatorView*> collectPeers() const;
  USeparatorView* nearestPeer() const;
  void movePeers(int32_t delta, bool redraw);
  void moveOwnViews(int32_t delta, bool redraw);
  // The drag's bounds of the bar's near edge, window coordinates.
  void dragBounds(int32_t& low, int32_t& high) const;
  int32_t barPositionInWindow() const;
  void trackDrag(UView& window, const UPointCoords& where);
  void setDragging(bool on) { style = on ? (style | kDragging) : (style & ~kDragging); }

  CmLinkedList topLeftViews;      // not counted
  CmLinkedList bottomRightViews;  // not counted
  CmLinkedList movingViews;       // not counted
  int32_t style = 0;
  int32_t minTopLeft = kDefaultMinSize;
  int32_t minBottomRight = kDefaultMinSize;
  UBitmap* bitmap = nullptr;  // one reference
  DrawCallback drawCallback;
};

// A restored rectangle with a negative width or height collapses to an empty one at its left or
// top edge, so no view is ever given an inverted frame from stored settings.
void emptyInvertedRect(URectCoords& rect);
