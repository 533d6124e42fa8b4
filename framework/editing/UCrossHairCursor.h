// UCrossHairCursor: the pair of lines through the mouse position that helps line positions up
// while drawing or sizing: a vertical line over the view's visible height and a horizontal one
// over its width, each on a mask band. A viewer makes one while a cross-hair tool is over it;
// the owning view calls draw from its own drawing. The look and whether it is used at all are
// process-wide settings (the "Cross Hair Cursor" preference). User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"

class UView;

// The horizontal and the vertical band, handed around as one.
struct UCrossHairBands {
  URectCoords horizontal;
  URectCoords vertical;
  bool meets(const URectCoords& rect) const;
};

class UCrossHairCursor : public CmObject {
 public:
  enum Style : int32_t { kVerticalOnly = 1 };
  enum KeepMask : uint32_t { kKeepHorizontal = 1, kKeepVertical = 2 };
  enum InvalidateFlag : uint32_t { kSkipHorizontal = 1, kSkipVertical = 2, kNoImmediateRedraw = 4 };

  // The process-wide look and the switch.
  struct Settings {
    bool enabled = false;
    int32_t maskWidth = 2;            // 1..3
    uint32_t maskColor = 0xFFFFFF;    // 0xRRGGBB
    uint32_t lineColor = 0x000000;
    int32_t lineStyle = 2;            // handed to the pen; any value but 0 draws dotted
  };
  static Settings& settings();
  static constexpr const char* kSettingsGroup = "UCrossHairCursor";

  // The view is not retained.
  UCrossHairCursor(UView* view, bool verticalOnly);
  UCrossHairCursor(const UCrossHairCursor& other) = default;

  virtual void applySettings();
  // 1 when it was shown already.
  virtual int32_t show();
  virtual void hide();
  virtual void moveTo(const UPointCoords& point);
  virtual void draw(const URectCoords& updateRect);
  virtual void getBands(URectCoords& horizontal, URectCoords& vertical) const;
  virtual void invalidate(uint32_t flags);

  UCrossHairBands bands() const;
  bool isShown() const { return (visibility & 1) != 0; }
  const UPointCoords& getPosition() const { return position; }
  int32_t getStyle() const { return style; }
  int32_t getMaskWidth() const { return maskWidth; }
  const UPen& getLinePen() const { return linePen; }
  const UBrush& getMaskBrush() const { return maskBrush; }
  UView* getView() const { return view; }

 private:
  UPointCoords position;
  UView* view = nullptr;  // not counted
  uint32_t visibility = 0;
  uint32_t keepMask = 0;
  int32_t style = 0;
  UPen linePen;
  UBrush maskBrush;
  int32_t maskWidth = 2;
};

// The enabled setting.
bool isCrossHairEnabled();
