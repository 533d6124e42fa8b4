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
#include "framework/ui/views/tree/UView.h"

// The horizontal and the vertical line's area, handed around as one; an empty one is no line.
struct UCrossHairLines {
  URectCoords horizontal;
  URectCoords vertical;
  // Touching edges count.
  bool intersects(const URectCoords& rect) const;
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
  static bool getShowCursor() { return settings().enabled; }
  static void setShowCursor(bool on) { settings().enabled = on; }
  static int32_t getMaskWidth() { return settings().maskWidth; }
  static uint32_t getMaskColor() { return settings().maskColor; }
  static uint32_t getLineColor() { return settings().lineColor; }
  static int32_t getLineStyle() { return settings().lineStyle; }
  static constexpr const char* kSettingsGroup = "UCrossHairCursor";

  // The view is not retained.
  UCrossHairCursor(UView* view, bool verticalOnly);
  UCrossHairCursor(const UCrossHairCursor& other) = default;

  virtual void applyPreferences();
  // 1 when it was shown already.
  virtual int32_t show();
  virtual void hide();
  virtual void moveTo(const UPointCoords& point);
  // From the owning view's drawing: the lines over what it drew, when they meet the update.
  virtual void drawLines(const URectCoords& updateRect);
  virtual UCrossHairLines& getLineRects(UCrossHairLines& out) const;
  // Repaints the lines' areas; InvalidateFlag bits leave a line out or the painting for later.
  virtual void redraw(uint32_t flags);

  UCrossHairLines lines() const;
  bool isShown() const { return (visibility & 1) != 0; }
  // The bit alone, without repainting.
  void setShown(bool on) { visibility = on ? (visibility | 1) : (visibility & ~1u); }
  uint32_t getEraseMask() const { return keepMask; }
  const UPointCoords& getPosition() const { return position; }
  int32_t getStyle() const { return style; }
  int32_t getWidth() const { return maskWidth; }
  UView* getView() const { return view; }

 private:
  UPointCoords position;
  UView* view = nullptr;  // not counted
  uint32_t visibility = 0;
  uint32_t keepMask = 0;
  int32_t style = 0;
  UPen linePen;
  UBrush maskBrush;
  int32_t maskWidth = 0;  // until the preferences are applied
};

// The enabled setting.
bool isCrossHairEnabled();

// Hands a view's mouse to a cursor: it follows while the mouse is inside and hides when it
// leaves. Holds one reference on its cursor.
class UCrossHairClient {
 public:
  UCrossHairClient() = default;
  UCrossHairClient(const UCrossHairClient&) = delete;
  UCrossHairClient& operator=(const UCrossHairClient&) = delete;
  virtual ~UCrossHairClient();

  void setCursor(UCrossHairCursor* cursor);
  UCrossHairCursor* getCursor() const { return cursor; }

  virtual void drawLines(const URectCoords& updateRect);
  virtual void mouseMoved(const UPointCoords& point);
  virtual void mouseEntered(const UPointCoords& point);
  virtual void mouseLeft();
  // View points to cursor points; the same point here.
  virtual UPointCoords mapPoint(const UPointCoords& point) { return point; }

 private:
  UCrossHairCursor* cursor = nullptr;
};

// A view whose cross-hair follows the mouse over it, both lines, drawn over its content.
class UCrossHairView : public UView {
 public:
  explicit UCrossHairView(const URectCoords& frame);

  UCrossHairClient& getClient() { return client; }
  UCrossHairCursor* getCursor() const { return client.getCursor(); }

  bool draw(const URectCoords& update) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;

 private:
  UCrossHairClient client;
};
