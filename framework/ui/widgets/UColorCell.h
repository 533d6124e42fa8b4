// UColorCell: one colour swatch bound to a colour value, usable from skins as the control class
// "colorcell"; a press tells the value's controller "ColorCell Selected". UColorCellArray: the
// 33 named colours as a two-row palette whose value is the index of the colour pressed.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UColor.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/widgets/UStyleWords.h"

class FControllerInterface;
class UColorValue;
class UDrawDevice;

class UColorCell : public UControl {
  CM_DECLARE_CLASS_NAME(UColorCell, UControl)

 public:
  enum Style : uint32_t {
    kOffscreen = 0x01,
    kBorder = 0x02,
    kOutline = 0x04,
    kSelection = 0x08,
    kClick = 0x10,  // kept for skins; no behaviour of its own
    kDoubleClick = 0x20,
  };
  static constexpr const char* kSelectedMessage = "ColorCell Selected";
  static constexpr const char* kCellAttribute = "ColorCell";
  static constexpr const char* kWhereAttribute = "where";
  static constexpr const char* kDoubleClickAttribute = "Dbl Click";
  // The skin's "style" keywords of a "colorcell" element.
  static const UStyleWord kStyleKeywords[6];

  UColorCell();
  // A colour value of its own set to the colour.
  UColorCell(const URectCoords& frame, const UColor& color, uint32_t style);
  // Shares the value (a colour value).
  UColorCell(const URectCoords& frame, UColorValue* value, uint32_t style);
  UColorCell(const UColorCell& other) = default;

  void setColor(const UColor& color);
  // One process-wide colour that the next call overwrites.
  UColor& getColor() const;
  void setSelected(bool flag);
  bool isSelected() const { return selected; }
  uint32_t getStyle() const { return style; }

  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  bool offersValue() override { return false; }

  // The cell a skin's "colorcell" element makes: with "schemelookup" a value of its own holding
  // the default scheme's skin colour of that name, else the controller's colour value of that
  // name; null when there is neither. One reference for the caller.
  static UColorCell* createFromElement(const URectCoords& frame, const char* styleText, const char* name,
                                       FControllerInterface* controller);
  // The skin colour "dialogback" the "selection" style fills with (black when the skin has
  // none): the loaded skin's colour of that name, else the default scheme's skin item; read when
  // the skin library registers the class at start-up and after every skin load and reload, and
  // by `readSkinColors`.
  static const UColor& selectionBackground();
  static void readSkinColors();

 private:
  void drawCell(UDrawDevice& port);

  bool selected = false;
  uint32_t style = 0;
};

class UColorCellArray : public UControl {
  CM_DECLARE_CLASS_NAME(UColorCellArray, UControl)

 public:
  static constexpr int32_t kCellCount = 33;
  static constexpr int32_t kFirstRowCount = 16;

  UColorCellArray();
  // The value is an index 0-32 of a named colour (a new one when null).
  UColorCellArray(const URectCoords& frame, UValue* value);
  UColorCellArray(const UColorCellArray& other);

  int32_t getCellWidth() const { return cellWidth; }
  // The frame of the cell of that index in the array's coordinates.
  URect cellFrame(int32_t index) const;
  // The index a press at that point picks (no bound check beyond the value's range).
  int32_t indexAt(const UPointCoords& where) const;
  bool mouseDown(const UPointCoords& where) override;

 private:
  int32_t cellWidth = 0;
};
