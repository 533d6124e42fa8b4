// The cell grid popup: a view that lays out and draws cells in a grid, an option menu whose press
// opens that grid under the control, and the loop that highlights the cell under the mouse and
// answers the one the button was released over. For controls that pick from a palette of cells.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UOptionMenu.h"

struct UCellGridLayout {
  UCellGridLayout(int16_t columns, int16_t cellCount, int16_t cellWidth, int16_t cellHeight, int16_t columnMajor)
      : columns(columns), cellCount(cellCount), cellWidth(cellWidth), cellHeight(cellHeight), columnMajor(columnMajor) {}
  virtual ~UCellGridLayout() = default;
  UCellGridLayout(const UCellGridLayout&) = default;
  UCellGridLayout& operator=(const UCellGridLayout&) = default;

  // With columnMajor 1 the cells fill down the columns first, else along the lines.
  virtual URect cellRect(int32_t index) const;
  // The union of every cell's rectangle.
  virtual URect bounds() const;

  int16_t columns;
  int16_t cellCount;
  int16_t cellWidth;
  int16_t cellHeight;
  int16_t columnMajor;
};

class UCellGridView : public UView {
  CM_DECLARE_ABSTRACT_CLASS_NAME(UCellGridView, UView)

 public:
  // The frame is the grid's bounds.
  UCellGridView(int16_t columns, int16_t cellCount, int16_t cellWidth, int16_t cellHeight, int16_t columnMajor);
  UCellGridView(const UCellGridView& other) = default;

  const UCellGridLayout& getLayout() const { return layout; }
  // The first cell whose rectangle holds the point (left and top edges inside), or -1.
  int32_t cellAt(const UPointCoords& where) const;

  // Every cell, not highlighted.
  bool draw(const URectCoords& update) override;
  // Index -1 draws nothing.
  virtual void drawCell(int32_t index, bool highlighted) = 0;

 private:
  UCellGridLayout layout;
};

class UCellGridMenu : public UOptionMenu {
  CM_DECLARE_CLASS_NAME(UCellGridMenu, UOptionMenu)

 public:
  // Where below the control's top-left the grid opens.
  static constexpr int32_t kPopupOffset = 18;

  // Takes a reference on the grid; the value's range becomes 0 .. cell count - 1.
  UCellGridMenu(const URectCoords& frame, const char* title, UCellGridView* grid, UValue* value);
  UCellGridMenu(const UCellGridMenu& other);
  UCellGridMenu& operator=(const UCellGridMenu&) = delete;
  ~UCellGridMenu() override;

  // The grid opens under the control; a chosen cell goes into the value.
  bool mouseDown(const UPointCoords& where) override;
  // The plain view's redraw: the grid menu has no popup of its own to keep.
  void redraw(const URectCoords& rect) override;

 private:
  UCellGridView* grid = nullptr;
};

// Shows the grid in a popup at the screen point (moved inside the desktop where it fits) and
// follows the mouse while the button state stays as it was 100 ms after opening; answers the cell
// under the mouse at the end, or -1 (no controller, or outside every cell).
int32_t trackCellGrid(UCellGridView* grid, const UPointCoords& screenPoint);
