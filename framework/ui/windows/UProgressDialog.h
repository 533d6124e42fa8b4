// UProgressDialog: a modeless progress window with a title, a text line, a position in a range
// and a cancel button, fed by long operations as their copy progress.
// Stand-in until the native windows and dialogs subsystem is built: nothing is shown; the last
// title and text are kept, and a test can press cancel once a position is reached.
#pragma once

#include <cstdint>
#include <string>

#include "framework/runtime/FFileSystem.h"

class UProgressDialog : public FCopyProgress {
 public:
  explicit UProgressDialog(const char* windowTitle) : title(windowTitle ? windowTitle : "") { lastTitle() = title; }
  virtual ~UProgressDialog() = default;
  UProgressDialog(const UProgressDialog&) = delete;
  UProgressDialog& operator=(const UProgressDialog&) = delete;

  void setText(const char* line) override { text = line ? line : ""; }
  void setRange(int64_t maximum) override { range = maximum; }
  void setPosition(int64_t value) override {
    position = value;
    const int64_t at = cancelAt();
    if (at >= 0 && value >= at) {
      cancelled = true;
      cancelAt() = -1;
    }
  }
  int64_t getPosition() override { return position; }
  bool isCanceled() override { return cancelled || FCopyProgress::isCanceled(); }
  void cancel() { cancelled = true; }

  const std::string& getTitle() const { return title; }
  const std::string& getText() const { return text; }
  int64_t getRange() const { return range; }

  // Scripted cancel: the next dialog that reaches this position is cancelled (-1: none).
  static int64_t& cancelAt() {
    static int64_t position = -1;
    return position;
  }
  static std::string& lastTitle() {
    static std::string shown;
    return shown;
  }

 private:
  std::string title;
  std::string text;
  int64_t range = 0;
  int64_t position = 0;
  bool cancelled = false;
};
