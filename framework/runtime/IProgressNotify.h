// IProgressNotify: the progress interface that long work reports through without knowing who
// shows it (a bar, a dialog, a console). Streams move it by the bytes they transfer.
#pragma once

#include <cstdint>

class IProgressNotify {
 public:
  virtual ~IProgressNotify() = default;

  virtual bool isActive() = 0;
  // The byte behind the cancel flag, false without one.
  virtual bool isCanceled() = 0;
  // Nested: only the outermost begin and end show or hide anything.
  virtual void begin() = 0;
  virtual void end() = 0;
  virtual void setStatusText(const char* text) = 0;
  // A byte of the caller's that the progress sets to 1 when the user cancels; may be null.
  virtual void setCancelFlag(uint8_t* flag) = 0;
  virtual uint8_t* getCancelFlag() = 0;
  virtual void setMinimum(int64_t minimum) = 0;
  virtual void setMaximum(int64_t maximum) = 0;
  virtual void setPosition(int64_t position) = 0;
  virtual int64_t getPosition() = 0;
  virtual void advance(int64_t delta) = 0;
  virtual void setCancelable(bool flag) = 0;
  virtual bool isCancelable() = 0;
  // The divisor (1 by default) by which callers turn byte counts into positions, so that large
  // transfers fit the range of a 32-bit display.
  virtual int32_t getOption() = 0;
};
