// Scroll views: a content view shown through a client of fixed size, with optional horizontal
// and vertical bars (made by the scheme's control factory), an optional header strip that follows
// the content horizontally, bars that come and go with the content size, wheel, page-key and
// middle-button scrolling, and bringing a rectangle into sight. Both positions live in
// UScrollValues that the bars share; the view depends on both.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/views/tree/UView.h"

class UScrollValue;
class UScrollView;

// Clips and backs the content; its background is the scheme's work-area brush unless set.
class UScrollClient : public UView {
  CM_DECLARE_CLASS_NAME(UScrollClient, UView)

 public:
  explicit UScrollClient(const URectCoords& frame);

  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  UBrush* getBackground() const override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  // Sets the frame, then lets the scroll view fit its bars to the new content size.
  bool setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) override;
  int32_t handleMessage(FMessage& message) override;
  void setBackground(const UBrush& brush) { background = brush; }

 private:
  UScrollView* scrollView() const;
  mutable UBrush background;
};

class UScrollView : public UView {
  CM_CLASS_NAME_OPERATIONS(UScrollView, UView)
  // It owns its client, bars and values: a copy would share them.
  CmObject* clone() const override { return nullptr; }

 public:
  enum ScrollFlag : int32_t {
    kHorizontalBar = 0x1,
    kVerticalBar = 0x2,
    kHeader = 0x8,
    kTwoPixelFrame = 0x10,
    kOnePixelFrame = 0x20,
    kHeaderFollows = 0x40,
    kContentCovers = 0x80,
    kEraseAroundContent = 0x100,
    kFixedBars = 0x200,
    kRedrawOnScroll = 0x400,
    kWheelHorizontal = 0x800,
    kSideViews = 0x1000,
    kKeepTracking = 0x2000,
    kAutoHorizontalBar = 0x4000,
    kAutoVerticalBar = 0x8000,
  };
  // Page directions of scrollPage.
  enum PageDirection : int32_t { kPageLeft = -1, kPageRight = 1, kPageUp = -2, kPageDown = 2 };

  // The content (may be null) becomes the client's subview; a header height of -1 takes the
  // scheme's column-header height.
  UScrollView(const URectCoords& frame, int32_t scrollFlags, UView* content = nullptr, int32_t headerHeight = -1);
  UScrollView(const UScrollView&) = delete;
  ~UScrollView() override;

  // --- Content and header ------------------------------------------------------------------------
  UView* getContentView() const { return content; }
  // The old content leaves the client and goes back to the caller (not released).
  UView* setContentView(UView* view);
  // A point of the scroll view, tested against the content.
  bool isPointInContent(const UPointCoords& where) const;
  UScrollClient* getClient() const { return client; }
  // Only with kHeader; the old header is released.
  void setHeaderView(UView* view);
  UView* getHeaderView() const { return header; }
  void setHeaderHeight(int32_t height);

  // --- Values and steps ----------------------------------------------------------------------------
  UScrollValue* getHorizontalScrollValue() const { return horizontalValue; }
  UScrollValue* getVerticalScrollValue() const { return verticalValue; }
  // The view takes a reference and rebinds the bar.
  void setHorizontalScrollValue(UScrollValue* value);
  void setVerticalScrollValue(UScrollValue* value);
  void setHorizontalPosition(int32_t position);
  void setVerticalPosition(int32_t position);
  // Pixels per value unit; -1 means one.
  void setScrollStep(int32_t x, int32_t y);
  // Pixels per wheel notch; -1 scrolls a fifth of the client.
  void setWheelStep(int32_t x, int32_t y);
  // Below -1 leaves an inset as it is.
  void setHorizontalBarInsets(int32_t left, int32_t right);
  void setVerticalBarInsets(int32_t top, int32_t bottom);
  int32_t getScrollFlags() const { return scrollFlags; }
  // Bits passed through to the bars and the header later on (a header that now exists).
  void addScrollFlags(int32_t bits) { scrollFlags |= bits; }

  // --- Bars --------------------------------------------------------------------------------------
  void addScrollBars(int32_t flags);
  void removeScrollBars(int32_t flags);
  void updateScrollBars();
  void updateScrollValues();
  UView* getHorizontalBar() const { return horizontalBar; }
  UView* getVerticalBar() const { return verticalBar; }
  // The client's place for the bars there are now (local coordinates).
  URect getClientRect() const;

  // The value of the axis moves by its page step; false without a scroll value there.
  bool scrollPage(int32_t direction);
  bool scrollPage(bool down) override;
  void setClientBackground(const UBrush& brush);

  bool drawBackground(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void updateBounds() override;
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;

  // Bringing into sight for a view inside: answers whether a value changed.
  bool scrollRectVisibleFor(UView& view, const URectCoords& rect);
  // The value that brings the pixel range [low, high) inside [visibleLow, visibleHigh); the
  // distance moved goes to `distance`. False when the range is inside already.
  static bool targetFor(int32_t low, int32_t high, int32_t visibleLow, int32_t visibleHigh, int32_t value,
                        int32_t step, int32_t& target, int32_t& distance);
  int32_t getStepX() const { return stepX; }
  int32_t getStepY() const { return stepY; }
  // The bottom-right corner lies on the window's size grip (found with the bars' frames).
  bool getBarsMeetGrip() const { return barsMeetGrip; }
  // With kSideViews, a bar this long or shorter hides the views beside it and takes their room.
  static constexpr int32_t kSideViewsMinBar = 44;

 private:
  int32_t thickness() const;
  URect horizontalBarRect() const;
  URect verticalBarRect() const;
  UView* makeBar(int32_t orientation);
  void layoutBars();
  bool findBarsMeetGrip() const;
  // With kSideViews: shows the views in the bar's inset zones, or hides them and gives the bar
  // their room when it is short; answers the bar's frame.
  URect placeSideViews(URect bar, bool horizontal);
  void moveHeader(int32_t dx);
  void repaintAfterScroll(int32_t dx, int32_t dy);
  void rebind(UScrollValue*& slot, UScrollValue* value, UView*& bar);
  int32_t wheel(FMessage& message);

  int32_t scrollFlags;
  UView* content = nullptr;
  UScrollClient* client = nullptr;
  UView* header = nullptr;
  int32_t headerHeight;
  URect barInsets{-1, -1, -1, -1};
  UView* horizontalBar = nullptr;
  UView* verticalBar = nullptr;
  UScrollValue* horizontalValue = nullptr;
  UScrollValue* verticalValue = nullptr;
  int32_t lastX = 0;
  int32_t lastY = 0;
  int32_t stepX = -1;
  int32_t stepY = -1;
  int32_t wheelStepX = -1;
  int32_t wheelStepY = -1;
  bool updatingBars = false;
  mutable bool barsMeetGrip = false;
};

// Scrolls while something is dragged near the edge of a view inside a scroll view.
class UScroller : public CmObject {
  CM_DECLARE_CLASS_NAME(UScroller, CmObject)

 public:
  explicit UScroller(int32_t margin) : margin(margin) {}
  // The deltas that bring the mouse, grown by the margin, into the view's sight; true when
  // either is non-zero.
  bool computeAutoScroll(UView& view);
  // Adds the deltas to the values (the start values are remembered on first use).
  void apply();
  int32_t getDeltaX() const { return dx; }
  int32_t getDeltaY() const { return dy; }

 private:
  UScrollView* scrollView = nullptr;
  int32_t margin;
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t startX = -1;
  int32_t startY = -1;
};
