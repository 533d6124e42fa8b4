// UStandardDialog: any view in a modal dialog with the scheme's margins and a button row; it
// reports whether the user confirmed it.
#pragma once

#include "framework/ui/windows/UModalDialog.h"

class UStandardDialog : public UModalDialog {
  CM_DECLARE_CLASS_NAME(UStandardDialog, UModalDialog)

 public:
  // The dialog takes over the caller's reference on the view.
  UStandardDialog(UView* view, uint32_t style, bool withCancel, const char* title = nullptr,
                  const char* helpTopic = nullptr, FController* controller = nullptr);
  UStandardDialog(const UStandardDialog& other) : UModalDialog(other), cancelled(other.cancelled) {}

  // OK asks the controller ("modal apply"; -1 keeps the dialog open), Cancel asks to close.
  void update(CmObject* changedObject, int32_t code) override;
  // "modal ok" confirms; "modal cancel" leaves the dialog cancelled. Both are taken.
  int32_t handleMessage(FMessage& message) override;
  bool isCancelled() const { return cancelled; }

  // Runs the view modally (the dialog takes over the reference); true without cancel or when
  // confirmed.
  static bool run(UView* view, uint32_t style, bool withCancel, const char* title = nullptr);

 private:
  bool cancelled = true;
};
