// The ways an editing window offers its tools: tool buttons (a tool's icon; the selected button
// of a tool with options opens a menu of them), the tool group a skin places (a radio group of
// buttons bound to the edit controller's tool index value) and the tool popup, a small borderless
// window of buttons at the pointer that lives until the mouse button is released over it.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/widgets/USwitch.h"
#include "framework/ui/windows/UPopupWindow.h"

class GEditController;
class GTool;

class GToolButton : public UIconSwitch {
  CM_DECLARE_CLASS(GToolButton, UIconSwitch)

 public:
  // The style bits every tool button adds to its own.
  static constexpr int32_t kToolButtonStyle = 0x102;

  GToolButton() = default;
  // Holds a reference on the tool; a tool with options is followed for its current icon.
  GToolButton(const URectCoords& frame, UBitmap* bitmap, GTool* tool, int32_t style, UValue* value);
  // Shares the tool.
  GToolButton(const GToolButton& other);
  ~GToolButton() override;

  void update(CmObject* changedObject, int32_t code) override;
  bool mouseDown(const UPointCoords& where) override;
  GTool* getTool() const { return tool; }

 private:
  void showToolIcon();
  void popupOptions();

  GTool* tool = nullptr;  // one reference
};

class GToolPopup : public UPopupWindow {
  CM_DECLARE_CLASS_NAME(GToolPopup, UPopupWindow)

 public:
  static constexpr uint32_t kPopupStyle = 0x10000200;
  // At least this many columns; more when the tools need more than two rows of them.
  static constexpr int32_t kMinimumColumns = 4;

  GToolPopup() = default;
  // Builds the buttons and opens at the pointer at once; the desktop owns the popup while open.
  GToolPopup(GEditController* controller, bool openedByRightClick);
  GToolPopup(const GToolPopup& other) = default;

  // The columns a popup of that many tools lays its buttons out in.
  static int32_t columnsFor(int32_t toolCount);

  void update(CmObject* changedObject, int32_t code) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  bool mouseUp(const UPointCoords& where) override;

  GEditController* getController() const { return controller; }
  bool wasOpenedByRightClick() const { return openedByRightClick != 0; }

 private:
  GEditController* controller = nullptr;  // not counted
  uint8_t openedByRightClick = 0;
};
