// IPopupMatrix: what a popup list needs of a matrix view to pick one of its rows with the mouse
// or the keyboard: the cell under a point, selecting and deselecting a row, and the first
// selected row. The matrix view implements it beside its view class; `UMatrixPopupTracker`
// (UPopupTracker.h) runs a popup over it.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UPoint.h"

class IPopupMatrix {
 public:
  // The cell under a point in the matrix view's own coordinates: its column number and row.
  // False when the point is over no cell.
  virtual bool cellAtPoint(const UPointCoords& where, int32_t& column, int32_t& row) = 0;
  // Rows outside the matrix are ignored by both.
  virtual void selectRow(int32_t row) = 0;
  virtual void deselectRow(int32_t row) = 0;
  // The lowest selected row, or -1 when none is selected.
  virtual int32_t getFirstSelectedRow() const = 0;

 protected:
  ~IPopupMatrix() = default;
};
