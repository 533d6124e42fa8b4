// UColumnView: the header above a list: the titles of the visible columns with the sort marker,
// and the mouse: resizing at the column edges (a double click asks for the best width), sorting
// by a click and moving a column by dragging its header cell. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UFont.h"
#include "framework/ui/views/tree/UView.h"

class UColumn;
class UColumnList;
class USprite;

class UColumnView : public UView {
  CM_DECLARE_CLASS(UColumnView, UView)

 public:
  // Pixels on either side of a column's right edge that start a resize.
  static constexpr int32_t kResizeZone = 3;
  static constexpr int32_t kTitleMargin = 5;

  UColumnView();
  // The list and the client (the view whose width the header follows) are retained, and the
  // header hears the changes of both. Either may be null.
  UColumnView(const URectCoords& frame, UColumnList* columns, UView* client);
  UColumnView(const UColumnView& other);
  ~UColumnView() override;

  UColumnList* getColumnList() const { return columns; }
  void setColumnList(UColumnList* list);
  UView* getClient() const { return client; }
  void setFont(const UFont& newFont) { font = newFont; }
  const UFont& getFont() const { return font; }
  void setLocked(bool on) { locked = on; }
  bool isLocked() const { return locked; }
  bool areColumnsMovable() const;
  bool areColumnsResizable() const;
  bool areColumnsSortable() const;
  // What the pointer was last found over.
  UColumn* getResizeColumn() const { return resizeColumn; }
  UColumn* getPressedColumn() const { return pressedColumn; }

  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  bool draw(const URectCoords& update) override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;

 private:
  enum class Feedback { kNone, kResize, kMove };
  void redrawNow();
  void setFeedback(Feedback state);
  void drawCell(UDrawDevice& port, const URectCoords& cell, const URectCoords& clip, const UColumn& column);
  void resizeByDoubleClick(UColumn& column);
  void trackResize(UColumn& column, const UPointCoords& where);
  void trackMove(UColumn& column, const UPointCoords& where);
  // Scrolls the header sideways when the pointer is left or right of its visible part.
  void scrollTowards(const UPointCoords& local);
  // After the controller's poll: the local mouse position and whether a button is still down.
  // False when the poll failed.
  bool pollMouse(UPointCoords& local, bool& down);

  UView* client = nullptr;
  UColumn* resizeColumn = nullptr;
  UColumn* pressedColumn = nullptr;
  UColumnList* columns = nullptr;
  UFont font;
  bool locked = false;
  Feedback feedback = Feedback::kNone;
};
