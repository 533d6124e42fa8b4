// UProgressDialog: a small window with a status text, a progress bar, optionally the estimated
// remaining time and an "Abort" button that sets the caller's cancel flag. It is registered as
// the controller's modal window without a loop of its own: the work that owns it keeps running
// and calls its setters, which yield to the user interface. UMultiStepProgressDialog adds a
// second text and bar that count the steps. UProgressStepper maps a step's progress and the step
// index onto one overall value.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/windows/UModalDialog.h"

class UTextView;
class UProgressBar;
class UValue;

class UProgressDialog : public UModalDialog {
  CM_DECLARE_CLASS_NAME(UProgressDialog, UModalDialog)

 public:
  // Flags: 0x10 the remaining-time line; every flag | 1 becomes the bar's style (0x2 no
  // percentage, 0x4 indeterminate).
  static constexpr uint32_t kRemainingTime = 0x10;
  static constexpr int32_t kAbortTag = 100;

  // A null title is "Progress"; a cancel flag is set to 0 and gets the Abort button.
  UProgressDialog(const char* title, uint8_t* cancelFlag, uint32_t flags);
  UProgressDialog(const UProgressDialog& other) = default;

  void setText(const char* text);
  void setValue(int32_t value);
  void setCancelFlag(uint8_t* flag);
  void setBarStyle(uint32_t style);

  // Shown and registered as the controller's modal window; then a yield.
  bool open() override;
  void close() override;
  bool keyDown(const UKeyCode& key) override;
  void update(CmObject* changedObject, int32_t code) override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseUp(const UPointCoords& where) override;
  // The close box does not close it: the caller does, once it sees the flag.
  bool canClose() override { return false; }
  // The refresh after a value change: the remaining time for the bar's position.
  virtual void update();

  // Fraction 0 restarts the clock; above 1 counts as 1. True when a new time was shown.
  bool updateRemainingTime(float fraction);
  // The remaining-time text for seconds (translated words).
  static CmStr remainingTimeText(uint32_t seconds);

  UProgressBar* getBar() const { return bar; }
  UTextView* getStatusText() const { return statusText; }
  UTextView* getTimeText() const { return timeText; }
  bool isCancelled() const { return cancelled; }
  bool isOpen() const { return opened; }

 protected:
  UProgressDialog(const URectCoords& frame, const char* title, uint8_t* cancelFlag, uint32_t flags,
                  int32_t statusFlags);
  // Sets the caller's flag and the cancelled byte.
  virtual void cancel();

  UProgressBar* bar = nullptr;             // subviews
  UTextView* statusText = nullptr;
  UTextView* timeText = nullptr;
  uint32_t startTick = 0;
  uint32_t lastShown = static_cast<uint32_t>(-1);
  uint8_t* cancelFlag = nullptr;
  bool cancelled = false;
  bool opened = false;
  bool hasAbort = false;
};

class UMultiStepProgressDialog : public UProgressDialog {
  CM_DECLARE_CLASS_NAME(UMultiStepProgressDialog, UProgressDialog)

 public:
  UMultiStepProgressDialog(const char* title, uint8_t* cancelFlag, uint32_t flags);
  UMultiStepProgressDialog(const UMultiStepProgressDialog& other) = default;

  using UProgressDialog::update;
  // (step + the first bar's position) / step maximum (1 when that is 0).
  void update() override;
  void setStepMin(int32_t value);
  void setStepMax(int32_t value);
  void setStepValue(int32_t value);
  int32_t getStepValue() const;
  void setStepText(const char* text);

  UProgressBar* getStepBar() const { return stepBar; }
  UTextView* getStepText() const { return stepText; }

 private:
  UProgressBar* stepBar = nullptr;
  UTextView* stepText = nullptr;
};

// Maps a task value and a step index to an overall value (step count × 10000 wide).
class UProgressStepper : public CmObject {
 public:
  UProgressStepper() = default;
  UProgressStepper(const UProgressStepper&) = delete;
  UProgressStepper& operator=(const UProgressStepper&) = delete;
  ~UProgressStepper() override;

  // Both referenced; the task value is followed.
  void setValues(UValue* task, UValue* overall);
  // Followed: its range gives the step count, its value the current step.
  void setStepsSource(UValue* source);
  // At least 1; the overall maximum becomes count × 10000 and the step goes back to 0.
  void setStepCount(int32_t count);
  int32_t getStepCount() const { return stepCount; }
  // Never beyond count - 1.
  void setStep(int32_t step);
  int32_t getStep() const { return currentStep; }

  void update(CmObject* changedObject, int32_t code) override;

 private:
  void follow(UValue*& slot, UValue* value, bool observe);
  void refresh();

  int32_t stepCount = 1;
  int32_t currentStep = 0;
  UValue* task = nullptr;
  UValue* overall = nullptr;
  UValue* stepsSource = nullptr;
};
