// The progress of the editor's long operations (searches, imports, loads), shown in one of the
// framework's progress dialogs, with or without a second bar that counts the steps.
#pragma once

#include <cstdint>

#include "plugin/SampleSearchProgress.h"

class UProgressDialog;
class UMultiStepProgressDialog;
class UWindow;

// What an operation tells about its progress. The step operations do nothing unless the
// reporter counts steps.
class ProgressReporter {
 public:
  virtual ~ProgressReporter() = default;
  virtual void setRangeStart(int32_t value) = 0;
  virtual void setRangeEnd(int32_t value) = 0;
  virtual void setPosition(int32_t value) = 0;
  virtual int32_t currentStep() = 0;
  virtual void setText(const char* text) = 0;
  virtual void setStepRangeStart(int32_t value) { (void)value; }
  virtual void setStepRangeEnd(int32_t value) { (void)value; }
  virtual void setStep(int32_t step) { (void)step; }
  virtual void setStepText(const char* text) { (void)text; }
  // True once the user asked to stop.
  virtual bool cancelled() = 0;
};

class ProgressDialogReporter : public ProgressReporter {
 public:
  // The dialog opens at once. With a cancel flag it has its Abort button, and the flag follows
  // the user's answer at every call. Single-step: `style` is the dialog's option word;
  // multi-step: style 1 shows the remaining time. Without a window layer, or off its thread, no
  // dialog is made: the operations then do nothing, the caller's flag stays clear and the
  // reporter answers cancelled.
  ProgressDialogReporter(const char* title, bool* cancelFlag, uint32_t style, bool multiStep);
  // Closes the dialog, delivers what it left queued and hands the controller back the progress
  // window that was open before (a nested operation's dialog ends before its caller's).
  ~ProgressDialogReporter() override;
  ProgressDialogReporter(const ProgressDialogReporter&) = delete;
  ProgressDialogReporter& operator=(const ProgressDialogReporter&) = delete;

  void setRangeStart(int32_t value) override;
  void setRangeEnd(int32_t value) override;
  void setPosition(int32_t value) override;
  int32_t currentStep() override { return step; }
  void setText(const char* text) override;
  void setStepRangeStart(int32_t value) override;
  void setStepRangeEnd(int32_t value) override;
  void setStep(int32_t value) override;
  void setStepText(const char* text) override;
  bool cancelled() override;
  // Multi-step only: steps 0 .. count - 1.
  void setStepCount(int32_t count);

  UProgressDialog* getDialog() const { return dialog; }
  UMultiStepProgressDialog* getMultiStepDialog() const { return multiStep; }

 private:
  bool syncCancel();

  UProgressDialog* dialog = nullptr;
  UMultiStepProgressDialog* multiStep = nullptr;
  UWindow* previousWindow = nullptr;
  bool* callerFlag = nullptr;
  uint8_t cancelByte = 0;
  int32_t step = 0;
};

// The sample manager's and the instrument's search progress shown by a reporter: their positions
// and texts go to the bar, whose range stays the caller's. The search stops when the user
// cancelled (the reporter's cancel flag), not merely because no dialog could be shown.
class ReporterSearchProgress : public SampleSearchProgress {
 public:
  ReporterSearchProgress(ProgressReporter& reporter, const bool* cancelFlag) : reporter(reporter), flag(cancelFlag) {}
  bool cancelled() override {
    reporter.cancelled();
    return flag && *flag;
  }
  void setPosition(int32_t position) override { reporter.setPosition(position); }
  void setText(const char* text) override { reporter.setText(text); }

 private:
  ProgressReporter& reporter;
  const bool* flag;
};
