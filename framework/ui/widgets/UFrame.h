// UFrame: a decoration view. Its rectangle is drawn as one of the scheme's standard elements
// (work area, dialog or group frame with a title, separator, tab shape) or as a plain filled or
// outlined rectangle in its brush, and other views sit inside it. Skins make it from the "decor"
// element; alerts and dialogs make it directly. The library installs it as the popup slider's
// border, so that view below this library gets one when it is linked.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/views/tree/UView.h"

// A "decor" keyword and the frame style it names.
struct UFrameStyleWord {
  const char* word;
  int32_t style;
};

class UFrame : public UView {
  CM_DECLARE_CLASS_NAME(UFrame, UView)

 public:
  // The named styles; any other number is drawn as that scheme element kind.
  enum Style : int32_t {
    kWorkArea = 0,
    kDialogFrame = 2,
    kGroupFrame = 3,
    kTopTabInactive = 14,
    kSeparator = 17,
    kSolidRect = -1,
    kFrameRect = -2,
    kInvisible = -3,
    kMouseDownTrue = -4,
  };

  UFrame();
  // The brush is the current scheme's "windowback".
  UFrame(const URectCoords& frame, int32_t style, const char* title = nullptr);
  // The brush is the current scheme's brush of that index.
  UFrame(const URectCoords& frame, int32_t style, int32_t schemeBrushIndex, const char* title);
  UFrame(const UFrame& other);

  int32_t getStyle() const { return style; }
  const UBrush& getBrush() const { return brush; }
  void setBrush(const UBrush& newBrush) { brush = newBrush; }
  // Grows or shrinks the frame's right and bottom edges until the bounds have the rectangle's size.
  void setContentSize(const URectCoords& content, bool redraw);

  // The title also moves a titled group frame's content down.
  void setName(const char* title) override;
  bool drawBackground(const URectCoords& update) override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseDownOnBorder(const UPointCoords& where) override;
  void updateBounds() override;
  UBrush* getBackground() const override;

  // Makes popup sliders border themselves with a dialog frame; loading the library does it.
  static bool installPopupBorder();

 private:
  int32_t style = kWorkArea;
  UBrush brush;
};

// The keywords of the "decor" element.
inline constexpr UFrameStyleWord kFrameStyleWords[] = {
    {"workarea", UFrame::kWorkArea},       {"dialogframe", UFrame::kDialogFrame},
    {"groupframe", UFrame::kGroupFrame},   {"toptab-inactive", UFrame::kTopTabInactive},
    {"separator", UFrame::kSeparator},     {"solidrect", UFrame::kSolidRect},
    {"framerect", UFrame::kFrameRect},     {"invisible", UFrame::kInvisible},
    {"mousedowntrue", UFrame::kMouseDownTrue},
};

// The style of a "decor" keyword (compared exactly); false, leaving `style`, for any other word.
bool frameStyleOf(const char* word, int32_t& style);
