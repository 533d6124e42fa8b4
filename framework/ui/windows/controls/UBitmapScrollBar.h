// UBitmapScrollBar: a scroll bar the framework draws itself from a skin's scroll-bar bitmaps,
// in place of the layer's native bar. Two arrow buttons step by a line, presses on the track page
// towards the mouse (turning into a thumb drag once the thumb reaches it), and the thumb drags.
// The scheme's control factory makes one for kind 4 while a skin with such bitmaps is active and
// does not ask for native scroll bars. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/URect.h"
#include "framework/ui/windows/controls/UControl.h"

class UBitmap;
class UDrawDevice;
class UScrollBarBitmaps;

class UBitmapScrollBar : public UControl {
  CM_DECLARE_CLASS_NAME(UBitmapScrollBar, UControl)

 public:
  enum Style : int32_t {
    kVertical = 0x1,
    kLargeSet = 0x2,   // set at construction when the bitmap set holds more than 12 parts
    kTrackCaps = 0x4,  // the track is drawn with its end caps
    kNoArrows = 0x8,
  };
  enum PressedPart : int32_t { kNone = 0, kLineUp, kLineDown, kPageUp, kPageDown, kThumb };
  // What skins pass for the flag, the minimum thumb length and the draw mode.
  static constexpr int32_t kSkinFlag = 1, kSkinMinimumThumb = 2, kSkinDrawMode = 4;
  // The first pass of a held press and every later one, in milliseconds.
  static constexpr uint32_t kFirstRepeat = 500, kRepeat = 20;
  static constexpr const char* kNativeVariable = "Use Native Scrollbars";
  static constexpr const char* kSkinCollection = "scrollbar";

  UBitmapScrollBar();
  // Without a value the bar makes a scroll value of its own. The set gets a reference.
  UBitmapScrollBar(const URectCoords& frame, UScrollBarBitmaps* bitmaps, int32_t style, UValue* value, int32_t flag,
                   int32_t minimumThumb, int32_t drawMode);
  UBitmapScrollBar(const UBitmapScrollBar& other);
  UBitmapScrollBar& operator=(const UBitmapScrollBar&) = delete;
  ~UBitmapScrollBar() override;

  // The bar the scheme's factory makes for kind 4 from the active skin (orientation 1 vertical),
  // or null when no skin offers bitmaps or the skin asks for native bars.
  static UView* createSkinned(const URectCoords& frame, int32_t orientation, UValue* value);

  // --- Control and view operations -----------------------------------------------------------
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void detached(UView* parent) override;
  void attached(UView* parent) override;

  // --- Bar operations ------------------------------------------------------------------------
  virtual int32_t getRange() const;
  virtual int32_t getStyle() const { return style; }

  // The thumb for the value (along the whole bar's width or height); sets noThumbRoom.
  URect thumbRect();
  // The two arrow buttons (each half the bar while it is too short).
  URect firstButtonRect() const;
  URect secondButtonRect() const;
  // Every part for the update rectangle on the device.
  void drawOn(UDrawDevice& port, const URectCoords& rect);

  bool isVerticalBar() const { return vertical != 0; }
  bool isTooShort() const { return tooShort != 0; }
  bool hasNoThumbRoom() const { return noThumbRoom != 0; }
  int32_t getPressedPart() const { return pressedPart; }
  int32_t getButtonLength() const { return buttonLength; }
  int32_t getThickness() const { return thickness; }
  int32_t getTrackLength() const { return trackLength; }
  int32_t getLineStep() const { return lineStep; }
  int32_t getPageStep() const { return pageStep; }

 private:
  void computeTrack();
  void computeSteps();
  int32_t barLength() const;
  // The position along the bar of a local point.
  int32_t along(const UPointCoords& p) const { return vertical ? p.y : p.x; }
  UBitmap* part(int32_t index) const;
  void drawTrackTiles(UDrawDevice& port, const URectCoords& rect);
  void drawThumb(UDrawDevice& port, const URect& thumb);
  void drawArrow(UDrawDevice& port, int32_t which, const URect& at);
  void tile(UDrawDevice& port, UBitmap* bitmap, const URect& area);
  void sendToWindow(const char* id);

  UScrollBarBitmaps* bitmaps = nullptr;
  int32_t style = 0;
  uint8_t vertical = 0;
  uint8_t tooShort = 0;
  uint8_t noThumbRoom = 0;
  int16_t buttonLength = 0;
  int16_t thickness = 0;
  int32_t trackLength = 1;
  int32_t minimumThumb = 0;
  int32_t drawMode = 4;
  int32_t pressedPart = kNone;
  int32_t range = 0;
  int32_t lineStep = 1;
  int32_t pageStep = 5;
  int32_t thumbLength = 0;
  int32_t thumbStart = 0;
};
