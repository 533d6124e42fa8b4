// UView: the base of everything shown inside a window. A view has a frame in its parent's local
// coordinates, a content rectangle (the bounds, frame-relative; its top-left is the inset of a
// border, not a scroll position), an ordered list of subviews (first drawn first, last hit
// first), state flags, a name and a tool-tip text. The root of every tree is a window, which
// overrides what needs a native window (visibility, attachment, invalidation, device, offset).
//
// Sections: flags and change codes; the virtual operations (drawing, state, input, focus, drag
// and drop, structure, layout, search, attachment); access; coordinates; focus traversal.
// Coordinates: parent (the frame's), frame-relative, local (relative to the bounds' top-left)
// and window (the root's local). Ownership: a parent holds one reference per subview; it takes
// the caller's reference on insertion and hands it back on removal. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/IDrawTarget.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UKeyCode.h"

class CmContainer;
class CmIterator;
class UBrush;
class UDrawDevice;
class UScheme;
class UScrollView;

class UView : public CmObject, public IDrawTarget {
  CM_DECLARE_CLASS_NAME(UView, CmObject)

 public:
  enum Flag : int32_t {
    kVisible = 0x1,
    kWantsFocus = 0x4,
    kTakesRightButton = 0x8,  // a right press goes to mouseDown before the window's context menu
    kActive = 0x10,
    kNoAutoLayout = 0x20,
    kRelayoutOnParentSize = 0x40,
    kDisabled = 0x80,
    kAttachLeft = 0x100,
    kAttachTop = 0x200,
    kAttachRight = 0x400,
    kAttachBottom = 0x800,
    kAttachAll = 0xf00,
    kStoresState = 0x1000,  // restored from the window's "SubViews" attributes
    kHilite = 0x4000,
    kReservedScrollBarFlag = 0x100000,  // taken by scroll bars; the base never sets it
  };
  // Codes of CmObject::changed that views send.
  enum ChangeCode : int32_t { kChanged = 1, kDestroyed = 2, kSizeChanged = 11 };
  // Direction flags of the push and pull operations.
  enum Direction : int32_t { kHorizontal = 0, kVertical = 1, kForward = 2 };

  // Visible, empty rectangles and texts.
  UView();
  // The frame copied, bounds (0, 0, width, height), visible.
  explicit UView(const URectCoords& frame, const char* name = nullptr);
  // Same flags, rectangles and texts; no parent, subviews or device.
  UView(const UView& other);
  UView& operator=(const UView&) = delete;
  ~UView() override;

  // --- Drawing -------------------------------------------------------------------------------
  // Draws the subviews that meet the local rectangle, bottom-most first, each clipped to its
  // frame and then its bounds; false without subviews.
  virtual bool draw(const URectCoords& update);
  // The frame-relative rectangle, border included; the base draws nothing.
  virtual bool drawBackground(const URectCoords& update);
  virtual void setActive(bool active);
  virtual void setHilite(bool hilite);
  // The window became active or inactive; top-most subview first.
  virtual void activate(bool active);
  // Hands the visible part of the local rectangle to the window; false without a window or when
  // not visible.
  virtual bool invalidate(const URectCoords& rect);
  virtual void validate(const URectCoords& rect);
  // Erases and draws the local rectangle at once, or invalidates it while drawing is deferred.
  virtual void redraw(const URectCoords& rect);
  virtual bool isDrawDeferred() const;
  // Own flag and a visible parent; false without a parent.
  virtual bool isVisible() const;
  virtual void show();
  virtual void hide();
  virtual UScheme* getScheme() const;
  virtual UBrush* getBackground() const;

  // --- Input (local coordinates) ----------------------------------------------------------------
  // Passes a press to the top-most enabled visible subview whose frame holds it, moving the
  // focus on a primary press; an unhandled press falls through to the subviews below.
  virtual bool mouseDown(const UPointCoords& where);
  virtual bool mouseUp(const UPointCoords& where);
  virtual bool mouseMove(const UPointCoords& where);
  virtual bool mouseEnter(const UPointCoords& where);
  virtual bool mouseLeave(const UPointCoords& where);
  // A disabled view and its subviews get no presses or releases.
  virtual void setEnabled(bool enabled);
  // Page Up and Page Down without modifiers page the nearest scroll view above; other keys
  // answer false and travel on to the key commands.
  virtual bool keyDown(const UKeyCode& key);
  virtual bool keyUp(const UKeyCode& key);
  virtual bool wantsFocus() const;
  virtual void focusGained();
  virtual void focusLost();
  // The base passes it to its first scroll view.
  virtual void drawFocus(bool focused);
  // From the controller's idle pass for views that asked with setWantsIdle.
  virtual void idle(uint32_t ticks);
  virtual bool dragEnter(const UPointCoords& where, CmObject* data);
  virtual bool dragLeave(const UPointCoords& where, CmObject* data);
  virtual bool dragOver(const UPointCoords& where, CmObject* data);
  virtual int32_t drop(const UPointCoords& where, CmObject* data);

  // --- Structure -------------------------------------------------------------------------------
  virtual bool addSubview(UView* view);
  // 0 = bottom-most, count = top-most. Takes over the caller's reference; resets the subview's
  // bounds; false for null.
  virtual bool insertSubview(int32_t index, UView* view);
  // Hands the reference back to the caller; false (nothing changed) for a view that is not a
  // subview of this one.
  virtual bool removeSubview(UView* view);
  virtual void removeAllSubviews();
  virtual bool isAncestorOf(const UView* view) const;
  // Last to draw and first to be hit; the parent is not invalidated.
  virtual bool bringToFront(UView* subview);
  virtual bool sendToBack(UView* subview);
  virtual void setName(const char* name);
  // The point is for subclasses that show a text per place.
  virtual void getToolTipText(CmStr& out, const UPointCoords& where) const;
  virtual bool hasToolTipText() const;

  // --- Layout -------------------------------------------------------------------------------------
  // Moves and resizes in parent coordinates; the parent invalidates what changes when redraw
  // is set. The same frame does nothing.
  virtual bool setFrame(const URectCoords& frame, bool redraw);
  virtual void moved();
  // Lays the attached subviews out to the new size, then tells dependents (code 11).
  virtual bool sizeChanged(const URectCoords& oldBounds);
  // The layout hook through which a container moves a subview.
  virtual bool setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw);
  // Grows or shrinks to the right and bottom extents of the subviews plus the margins; a
  // negative margin keeps that dimension.
  virtual void sizeToFit(int32_t rightMargin, int32_t bottomMargin);
  virtual void updateFrame();
  // (0, 0, frame width, frame height); views with a border keep an inset.
  virtual void updateBounds();

  // --- Search and coordinates ----------------------------------------------------------------------
  // The top-most visible subview whose frame holds the point (its own answer with deep), else
  // this view; never null. Disabled views are found too.
  virtual UView* findViewAt(const UPointCoords& where, bool deep);
  // Views that are of the class (isKindOf); appended to the list when there is one, else the
  // first match is returned. Never this view itself.
  virtual UView* findViewsOfClass(const char* className, CmContainer* list, bool deep);
  virtual bool containsPoint(const UPointCoords& where) const;
  // The root window as a view; null outside any window.
  virtual UView* getWindow() const;
  virtual bool isAttached() const;
  // Enables or disables every control below; a control's own subviews are its business.
  virtual void enableControls(bool enabled);
  virtual void setDrawDevice(UDrawDevice* device);
  UDrawDevice* getDrawDevice(UPointCoords& offset) override;
  // A press inside the frame but outside the bounds, frame-relative.
  virtual bool mouseDownOnBorder(const UPointCoords& where);
  // Adds the position of the local origin in window coordinates.
  bool getWindowOffset(UPointCoords& offset) const override;
  UDrawDevice* getParentDrawDevice(UPointCoords& offset) override;
  const UBrush* getWindowBackground() const override;
  const UBrush* getTargetBackground() const override { return getBackground(); }
  const char* getTargetClassName() const override { return getClassName(); }
  const IDrawTarget* getTargetWindow() const override;
  // A device registered here is not counted (it clears the field when it ends); one set through
  // setDrawDevice is.
  void setDeviceField(UDrawDevice* device) override;
  UDrawDevice* getDeviceField() const override { return drawDevice; }
  virtual void detached(UView* parent);
  virtual void attached(UView* parent);
  // Holds (or lets go of) the window's full redraw while a view relays out; answers whether it
  // was held before. Only a root with a native window holds anything.
  virtual bool holdFullRedraw(bool on);
  // Whether the root window draws a size grip in its bottom-right corner, which bars reaching
  // that corner leave room for. Only a window with the grip style answers true.
  virtual bool hasSizeGripCorner() const;
  // Whether the root window is still there for a tracking loop: not closed, and its native
  // window (when it has one) not destroyed under it, by a host say. A tree without a window
  // answers true.
  virtual bool isWindowAlive() const;
  // A scroll view's page step (down or up); other views answer false.
  virtual bool scrollPage(bool down);

  // --- Access ----------------------------------------------------------------------------------
  UView* getParent() const { return parent; }
  const URect& getFrame() const { return frame; }
  const URect& getBounds() const { return bounds; }
  int32_t getWidth() const { return bounds.width(); }
  int32_t getHeight() const { return bounds.height(); }
  URect getSizeRect() const { return URect(getWidth(), getHeight()); }
  URect getFrameSizeRect() const { return URect(frame.width(), frame.height()); }
  const char* getName() const { return name.text(); }
  const char* getToolTip() const { return toolTipText.text(); }
  void setHelpText(const char* text) { toolTipText = text ? text : ""; }
  int32_t getFlags() const { return flags; }
  int32_t getAttachment() const { return flags & kAttachAll; }
  // Replaces the attachment bits; the others stay.
  void setAttachment(int32_t attachment) { flags = (flags & ~kAttachAll) | (attachment & kAttachAll); }
  void setNoAutoLayout(bool state) { setFlag(kNoAutoLayout, state); }
  void setRelayoutOnParentSize(bool state) { setFlag(kRelayoutOnParentSize, state); }
  void setWantsFocus(bool state) { setFlag(kWantsFocus, state); }
  bool isEnabled() const { return (flags & kDisabled) == 0; }
  bool hasOwnDrawDevice() const { return drawDevice != nullptr; }
  const URectCoords& getContentRect() const override { return bounds; }

  // --- Subviews --------------------------------------------------------------------------------
  int32_t countSubviews() const;
  UView* getFirstSubview() const;
  UView* getLastSubview() const;
  // Null without subviews; the caller deletes it.
  CmIterator* newSubviewIterator() const;
  UView* getNextSubview(const UView* subview) const;
  UView* getPreviousSubview(const UView* subview) const;
  // The subviews first to last, as they are now (safe against changes while walking).
  std::vector<UView*> getSubviews() const;

  bool hasAncestor(const UView* view) const;
  int32_t getDepth() const;
  // The nearest ancestor of exactly this class.
  UView* findParentOfClass(const char* className) const;

  // --- Layout of rows and columns ----------------------------------------------------------------
  // Adds the view and moves the siblings beyond it out of its way by its extent plus distance.
  bool insertSubviewPushing(UView* view, int32_t distance, int32_t direction);
  // Removes the view and moves the siblings beyond it into the gap; the caller gets its
  // reference back.
  bool removeSubviewPulling(UView* view, int32_t direction);
  // The subviews other than v beyond it in the direction, nearest first; true when any
  // subview meets v's frame.
  static bool collectSiblingsBeyond(const std::vector<UView*>& subviews, std::vector<UView*>& out, const UView* v,
                                    int32_t direction);

  // --- Coordinates (each changes the point in place and returns it) --------------------------------
  UPointCoords& parentToLocal(UPointCoords& p) const;
  UPointCoords& localToParent(UPointCoords& p) const;
  UPointCoords& parentToFrame(UPointCoords& p) const;
  UPointCoords& frameToParent(UPointCoords& p) const;
  UPointCoords& localToWindow(UPointCoords& p) const;
  UPointCoords& windowToLocal(UPointCoords& p) const;
  UPointCoords& frameToWindow(UPointCoords& p) const;
  UPointCoords& windowToFrame(UPointCoords& p) const;
  UPointCoords& localToScreen(UPointCoords& p) const;
  UPointCoords& screenToLocal(UPointCoords& p) const;
  UPointCoords& frameToScreen(UPointCoords& p) const;
  UPointCoords& screenToFrame(UPointCoords& p) const;
  // The controller's mouse position in local coordinates.
  UPointCoords getMousePosition() const;
  // The controller's live buttons: 1 primary, 2 middle, 4 secondary.
  int32_t getMouseButtons() const;

  // --- Visibility ------------------------------------------------------------------------------
  bool getVisibleRect(URectCoords& out) const override;
  bool getVisibleFrame(URectCoords& out) const override;
  void invalidateAll();
  // The whole view invalidated; with `now` the window paints what is pending at once.
  void redrawTarget(bool now) override;
  void invalidateFrame();
  void redrawVisible();

  // --- Scrolling into sight ------------------------------------------------------------------------
  // The nearest scroll view among the parent, grandparent and great-grandparent.
  UScrollView* getScrollView() const;
  // Scrolls the nearest scroll view so the local rectangle shows; true when a position changed.
  bool scrollRectVisible(const URectCoords& rect);
  bool scrollPointVisible(const UPointCoords& point);

  // --- Search with a test ------------------------------------------------------------------------
  using ViewTest = bool (*)(UView* view, void* argument);
  UView* findSubview(ViewTest test, void* argument) const;
  UView* findSubviewReverse(ViewTest test, void* argument) const;
  UView* findSubviewAfter(ViewTest test, void* argument, const UView* start) const;
  UView* findSubviewBefore(ViewTest test, void* argument, const UView* start) const;
  // Below before above: each subview's own descendants are tested before it.
  UView* findDescendant(ViewTest test, void* argument) const;
  UView* findDescendantReverse(ViewTest test, void* argument) const;
  UView* findDescendantAfter(ViewTest test, void* argument, const UView* start) const;
  UView* findDescendantBefore(ViewTest test, void* argument, const UView* start) const;

  // --- Focus -------------------------------------------------------------------------------------
  // Wants the focus and is enabled.
  bool acceptsFocus() const;
  // Also visible with something of it on screen.
  bool canTakeFocus() const;
  bool isFocused() const;
  UView* findFirstFocusable() const;
  UView* findLastFocusable() const;
  UView* findNextFocusable(const UView* after) const;
  UView* findPreviousFocusable(const UView* before) const;
  // Registers the view for the controller's idle pass.
  void setWantsIdle(bool state);

 protected:
  void setFlag(int32_t flag, bool state) { flags = state ? (flags | flag) : (flags & ~flag); }
  // For views with a border: an inset content rectangle, frame-relative.
  void setBounds(const URectCoords& content) { bounds = content; }
  // The frame as read back from elsewhere (a native window), with no layout or notification.
  void assignFrame(const URectCoords& newFrame) { frame = newFrame; }
  // Draws one subview: background, content clipped to its bounds, focus mark.
  void drawView(UView* subview, const URectCoords& frameRelative);
  // Takes the view's tool tip out of the tool-tip registry.
  void leaveToolTips();

  int32_t flags = kVisible;

 private:
  void invalidateChange(const URectCoords& oldFrame, const URectCoords& newFrame);

  UView* parent = nullptr;
  CmLinkedList* subviews = nullptr;
  UDrawDevice* drawDevice = nullptr;
  bool drawDeviceCounted = false;
  URect bounds;
  URect frame;
  CmCharString name;
  CmCharString toolTipText;
};

// The registries that views leave when they hide or go (the tool tips and the skin events), and
// the skin's event runner.
// Empty until the controls and the skin install their registries.
struct UViewHooks {
  using Hook = void (*)(UView& view);
  static Hook leaveToolTips;
  static Hook dropSkinEvents;
  // Runs the view's skin event of that index ("onSwitchon" is 4); installed by the skin.
  using EventHook = void (*)(UView& view, int32_t index);
  static EventHook fireSkinEvent;
};

// A rectangle with a number, for callers that list parts of a view.
class USubView : public CmObject {
  CM_DECLARE_CLASS_NAME(USubView, CmObject)

 public:
  USubView(int32_t number, const URectCoords& rect) : rect(rect), number(number) {}
  USubView(const USubView& other) : CmObject(other), rect(other.rect), number(other.number) {}

  const URect& getRect() const { return rect; }
  void setRect(const URectCoords& r) { rect = r; }
  int32_t getNumber() const { return number; }
  void setNumber(int32_t n) { number = n; }

 private:
  URect rect;
  int32_t number;
};
