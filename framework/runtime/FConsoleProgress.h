// FConsoleProgress: a progress display drawn on a console as a bar, a percentage text or a
// spinner, at the place where the console's cursor stood when the display was made.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/runtime/FConsole.h"
#include "framework/runtime/IProgressNotify.h"

class FConsoleProgress : public IProgressNotify {
 public:
  enum Mode : int32_t { kBar = 0, kText = 1, kSpinner = 2 };

  // The console is not owned and must outlive the display.
  FConsoleProgress(FConsole* console, int32_t mode, const char* title);
  FConsoleProgress(const FConsoleProgress&) = delete;
  FConsoleProgress& operator=(const FConsoleProgress&) = delete;

  bool isActive() override { return nesting > 0; }
  bool isCanceled() override { return cancelFlag && *cancelFlag != 0; }
  // Only the outermost begin draws; the outermost end shows the top of the range, no status
  // text, and draws.
  void begin() override;
  void end() override;
  void setStatusText(const char* text) override;
  void setCancelFlag(uint8_t* flag) override { cancelFlag = flag; }
  uint8_t* getCancelFlag() override { return cancelFlag; }
  // The position's range is 0 to 100 until changed.
  void setMinimum(int64_t value) override { minimum = value; }
  void setMaximum(int64_t value) override { maximum = value; }
  void setPosition(int64_t value) override;
  int64_t getPosition() override { return position; }
  void advance(int64_t delta) override;
  void setCancelable(bool flag) override { cancelable = flag; }
  bool isCancelable() override { return cancelable; }
  int32_t getOption() override { return 1; }

  // The position as a part of its range, 0 to 1.
  double fraction() const;

 private:
  void redraw();

  FConsole* console;
  int32_t mode;
  CmStr title;
  CmStr status;
  FConsolePoint place;
  int64_t minimum = 0;
  int64_t maximum = 100;
  int64_t position = 0;
  int32_t nesting = 0;
  int32_t spins = 0;
  uint8_t* cancelFlag = nullptr;
  bool cancelable = false;
};
