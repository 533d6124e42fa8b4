// UOptionPopup: an option menu whose press opens a pop-up of its own in place of a menu.
// UColorSetPopup: an option menu over a colour set showing the chosen colour; its pop-up is a
// strip of swatches, the default colour first, with the hovered colour's name below. Its value
// is -1 for the default colour, else the index in the set.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/windows/UPopupTracker.h"
#include "framework/ui/widgets/UOptionMenu.h"

class UColorSet;
class URegion;

class UOptionPopup : public UOptionMenu {
  CM_DECLARE_ABSTRACT_CLASS_NAME(UOptionPopup, UOptionMenu)

 public:
  UOptionPopup() = default;
  UOptionPopup(const URectCoords& frame, int32_t style, UValue* value, const char* title, const UFont* font);
  UOptionPopup(const UOptionPopup& other) = default;

  bool mouseDown(const UPointCoords& where) override;
  void redraw(const URectCoords& rect) override;
  virtual bool openPopup() = 0;
};

class UColorSetPopup : public UOptionPopup {
  CM_DECLARE_CLASS_NAME(UColorSetPopup, UOptionPopup)

 public:
  enum PopupStyle : int32_t {
    kHideDisabled = 0x800000,
    kDefaultShowsNothing = 0x400000,
    kNoPopup = 0x1000000,
    kTriangle = 0x2000000,
    kPassWheel = 0x8000000,
  };
  static constexpr int32_t kSwatchWidth = 22;

  UColorSetPopup();
  // Takes a reference on the set.
  UColorSetPopup(UColorSet* set, const URectCoords& frame, int32_t style, UValue* value);
  UColorSetPopup(const UColorSetPopup& other);
  ~UColorSetPopup() override;

  void setDefaultIndex(int32_t index);
  void setDefaultColor(const UColor& color);
  UColor getDefaultColor() const;

  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  bool openPopup() override;

 private:
  UColorSet* colorSet = nullptr;  // one reference
  int32_t defaultIndex = -1;
  UColor defaultColor;
};

// The pop-up content of a colour set pop-up: row 0 the default colour, row k the set's colour
// k - 1.
// It answers the class name "UView".
class UColorStrip : public UView, public UPopupTracker {
 public:
  UColorStrip(UColorSet* set, const UColor& defaultColor, const UPointCoords& swatchSize, bool showNames);
  ~UColorStrip() override;

  // The strip is made for each opening: a copy would have no pop-up to serve.
  CmObject* clone() const override { return nullptr; }
  int32_t getSelection() const { return selection; }
  void setSelection(int32_t row);
  const URect& getSwatchRect() const { return swatchRect; }
  const URect& getNameRect() const { return nameRect; }
  URect swatchFrame(int32_t row) const;
  // The popup's outline: the bounds grown by one pixel and the frame, two rectangles united into
  // one region, made on first request and kept (the strip holds its reference).
  URegion& windowRegion();

  bool draw(const URectCoords& update) override;
  bool itemAt(const UPointCoords& where, int32_t& item, int32_t& subItem) override;
  void highlightItem(int32_t item, int32_t subItem, bool on) override;
  bool getCurrentItem(int32_t& item, int32_t& subItem) override;
  IWindowShape* getWindowShape() override;

  // Runs a strip at the screen point (its top-left); the chosen row - 1, else `initialIndex`.
  static int32_t choose(UColorSet* set, const UColor& defaultColor, const UPointCoords& anchor,
                        const UPointCoords& swatchSize, int32_t initialIndex, bool showNames = true);

 private:
  UColorSet* colorSet;
  UColor defaultColor;
  int32_t selection = -1;
  URect swatchRect;
  URect nameRect;
  bool showNames;
  URegion* region = nullptr;  // one reference, made on first request
};
