// The edit history: one action processor's undo and redo stacks as a list, newest first, the
// undone actions above a marker and the done ones below it. Moving the marker by key or by
// dragging undoes or redoes one action at a time, live. GActionStackDialog is the modal
// "Edit History" window around it; "Edit"/"History" again closes it. User-interface thread.
#pragma once

#include <cstdint>
#include <string>

#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/UModalDialog.h"

class GAction;
class GActionProcessor;

class GActionStackDef : public UMatrixDef {
  CM_CLASS_NAME_OPERATIONS(GActionStackDef, UMatrixDef)
  CmObject* clone() const override { return nullptr; }

 public:
  explicit GActionStackDef(GActionProcessor& processor);

  int32_t rowCount() const;
  // Rows above R are undone (redo order from the newest), from R on done (newest first).
  GAction* actionAt(int32_t row) const;
  // The row of the last undone action; -1 when nothing is undone.
  int32_t getPosition() const { return position; }
  // Clamped to -1 .. rows - 1; the processor undoes (the marker moves down) or redoes (up) one
  // action per row.
  void setPosition(int32_t wanted);

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  const char* getRowText(int32_t row) override;

 private:
  int32_t redoCount() const;

  GActionProcessor* processor;  // not counted: the dialog's caller keeps it
  int32_t position;
  std::string text;
};

class UStackView : public UMatrixView {
  CM_CLASS_NAME_OPERATIONS(UStackView, UMatrixView)

 public:
  UStackView(const URectCoords& frame, GActionStackDef* def, UColumnList* columns);

  // End, Home, the arrows and the page keys move the marker, with any modifiers.
  bool keyDown(const UKeyCode& key) override;
  // A press on the rows drags the marker to the nearer row boundary until the release.
  bool mouseDown(const UPointCoords& where) override;
  GActionStackDef& getStackDef() const { return *static_cast<GActionStackDef*>(getMatrixDef()); }
  // The marker for a point of the client: the boundary nearer to it.
  int32_t positionAt(const UPointCoords& clientPoint) const;

 private:
  void redrawBetween(int32_t oldPosition, int32_t newPosition);
};

class GActionStackView : public UView {
  CM_CLASS_NAME_OPERATIONS(GActionStackView, UView)
  CmObject* clone() const override { return nullptr; }

 public:
  static constexpr int32_t kWidth = 350;
  static constexpr int32_t kHeight = 320;
  explicit GActionStackView(GActionProcessor& processor);
  UStackView* getStackView() const { return stack; }

 private:
  UStackView* stack = nullptr;
};

class GActionStackDialog : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(GActionStackDialog, UModalDialog)
  CmObject* clone() const override { return nullptr; }

 public:
  static constexpr uint32_t kStyle = 12289;
  explicit GActionStackDialog(GActionProcessor& processor);
  ~GActionStackDialog() override;

  // Made and run modally (through the alert presenter when there is one) unless both stacks
  // are empty; released afterwards.
  static void show(GActionProcessor& processor);
  static bool isShown();

  void update(CmObject* changedObject, int32_t code) override;
  // "Interpret" of "Edit"/"History" closes the dialog.
  int32_t handleMessage(FMessage& message) override;
  GActionStackView* getView() const { return view; }

 private:
  GActionProcessor* processor;
  GActionStackView* view = nullptr;
  bool closeInModal = false;
};
