// Popup tracking: option menus, combo boxes and tree selectors show their list in a temporary
// popup window and let the user pick an item with the mouse or the keyboard. `UPopupTracker`
// tells, for one content view, which item lies under a point, highlights an item and reports the
// current one; `runPopup` shows the content in a `UPopupViewWindow` and runs a nested loop until
// the popup closes. Items are addressed by item and sub-item (row and column of a list); (-1, -1)
// is none. At most one tracked popup is open at a time.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/UPopupWindow.h"

class CmObject;
class IPopupMatrix;
struct IWindowShape;
class IPopupTree;
class UScrollView;
class UView;

class UPopupTracker {
 public:
  // The content view is the caller's: the tracker does not keep a reference.
  explicit UPopupTracker(UView* content) : content(content) {}
  virtual ~UPopupTracker() = default;
  UPopupTracker(const UPopupTracker&) = delete;
  UPopupTracker& operator=(const UPopupTracker&) = delete;

  UView* getContentView() const { return content; }

  // The item under a point in the content's coordinates; false when the point hits none.
  virtual bool itemAt(const UPointCoords& where, int32_t& item, int32_t& subItem) = 0;
  virtual void highlightItem(int32_t item, int32_t subItem, bool on) = 0;
  // The content's current (selected) item; false when it has none.
  virtual bool getCurrentItem(int32_t& item, int32_t& subItem) = 0;
  // A press in the content's coordinates that the tracker handles itself, so that it chooses
  // nothing.
  virtual bool mouseDown(const UPointCoords& where);
  // The drop target the popup window uses (not counted), or null.
  virtual CmObject* getDropTarget();
  // The outline the popup window takes (not counted; the window holds its own reference), or
  // null for the window's plain rectangle.
  virtual IWindowShape* getWindowShape() { return nullptr; }

  // Shows the content at the screen point, kept 8 pixels inside the monitor holding it, and runs
  // the popup until it closes. True when an item was chosen; item and sub-item then hold it, and
  // after Esc the last hovered one. False at once, showing nothing, while another tracked popup
  // is open.
  bool runPopup(const UPointCoords& screenPoint, int32_t& item, int32_t& subItem, uint32_t windowStyle);

  // The tracked popup that is open, or null.
  static class UPopupViewWindow* getTrackedPopup();

 protected:
  UView* content;
};

// The popup window of a tracked popup. It has no class of its own: it answers "UPopupWindow".
class UPopupViewWindow : public UPopupWindow {
 public:
  // The monitor margin a popup keeps, and the pacing of the scrolling while the mouse is held
  // beyond the list: a step when more than max(kFastestStep, kSlowestStep - (a / 10) * kStepGain)
  // milliseconds passed, a being the distance from the list.
  static constexpr int32_t kMonitorMargin = 8;
  static constexpr int32_t kFastestStep = 5, kSlowestStep = 105, kStepGain = 15;

  // Adds the content (the caller's reference stays the caller's), takes the tracker's drop
  // target and the keyboard focus, clears the result and reads the current item into the
  // caller's variables.
  UPopupViewWindow(UPopupTracker* tracker, uint32_t windowStyle, UView* content, const URectCoords& frame,
                   int32_t* itemOut, int32_t* subItemOut, uint8_t* resultOut);
  ~UPopupViewWindow() override;
  UPopupViewWindow(const UPopupViewWindow&) = delete;
  UPopupViewWindow& operator=(const UPopupViewWindow&) = delete;
  // It points into its caller's variables: a copy would have nobody to tell.
  CmObject* clone() const override { return nullptr; }

  bool mouseDown(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override { return mouseMove(where); }
  bool mouseUp(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  bool keyUp(const UKeyCode& key) override;
  // Both close the popup and end its loops, once only: a popup closed by a window that took the
  // activation, by Esc or by the desktop is not closed again by the loop that ran it.
  void deactivate() override;
  void close() override;
  bool isFinished() const { return finished; }

  UScrollView* getScrollView() const { return scrollView; }
  UPopupTracker* getTracker() const { return tracker; }
  // The milliseconds that must pass between two scroll steps with the mouse `distance` pixels
  // beyond the list.
  static int32_t scrollInterval(int32_t distance);

 private:
  void hover(const UPointCoords& where);
  void finish(uint8_t result);
  // One scroll step towards the mouse when it lies beyond the list and its time has come.
  void scrollTowards(const UPointCoords& inContent, uint32_t now);
  void trackPress();

  UPopupTracker* tracker;
  UView* content;
  UScrollView* scrollView = nullptr;
  int32_t* itemOut;
  int32_t* subItemOut;
  uint8_t* resultOut;
  uint32_t lastScrollTick = 0;
  bool finished = false;
};

// A list popup over a matrix view (option menus, combo boxes): items are rows and sub-items
// columns; hovering selects the row.
class UMatrixPopupTracker : public UPopupTracker {
 public:
  // A view class that also implements the matrix face.
  template <typename Matrix>
  explicit UMatrixPopupTracker(Matrix* matrix)
      : UMatrixPopupTracker(static_cast<UView*>(matrix), static_cast<IPopupMatrix*>(matrix)) {}
  UMatrixPopupTracker(UView* view, IPopupMatrix* matrix) : UPopupTracker(view), matrix(matrix) {}

  bool itemAt(const UPointCoords& where, int32_t& item, int32_t& subItem) override;
  void highlightItem(int32_t item, int32_t subItem, bool on) override;
  // The first selected row; the sub-item is left as it is.
  bool getCurrentItem(int32_t& item, int32_t& subItem) override;

 private:
  IPopupMatrix* matrix;
};

// A popup over a scroll view that holds a tree view (tree-shaped selectors). The tree is the
// first view inside the scroll view's content, the content included, that has the tree face.
class UTreePopupTracker : public UPopupTracker {
 public:
  explicit UTreePopupTracker(UScrollView* scrollView);

  bool itemAt(const UPointCoords& where, int32_t& item, int32_t& subItem) override;
  void highlightItem(int32_t item, int32_t subItem, bool on) override;
  bool getCurrentItem(int32_t& item, int32_t& subItem) override;
  // Only a press in the scroll view's content area, and only when the tree takes it.
  bool mouseDown(const UPointCoords& where) override;

  IPopupTree* getTree() const { return tree; }

 private:
  // The scroll view's point in the tree view's coordinates.
  UPointCoords toTree(const UPointCoords& where) const;

  UScrollView* scrollView;
  UView* treeView = nullptr;
  IPopupTree* tree = nullptr;
};
