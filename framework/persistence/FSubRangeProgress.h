// FProgressForwarder passes every progress call on to another progress;
// FSubRangeProgress is the one handed to each file of a folder-wide job, so
// that each file's copy continues the overall bar where the previous file
// left it instead of restarting it.
#pragma once

#include <cstdint>

#include "framework/runtime/FFileSystem.h"

class FProgressForwarder : public FCopyProgress {
 public:
  explicit FProgressForwarder(FCopyProgress& target) : target(target) {}
  virtual ~FProgressForwarder() = default;
  FProgressForwarder(const FProgressForwarder&) = delete;
  FProgressForwarder& operator=(const FProgressForwarder&) = delete;

  void begin() override { target.begin(); }
  void end() override { target.end(); }
  void setText(const char* text) override { target.setText(text); }
  void setRange(int64_t maximum) override { target.setRange(maximum); }
  void setPosition(int64_t position) override { target.setPosition(position); }
  int64_t getPosition() override { return target.getPosition(); }
  bool advance(int64_t bytes) override { return target.advance(bytes); }
  bool isCanceled() override { return target.isCanceled(); }
  void setCancelFlag(uint8_t* flag) override { target.setCancelFlag(flag); }
  uint8_t* getCancelFlag() override { return target.getCancelFlag(); }
  int32_t getDivisor() override { return target.getDivisor(); }

 protected:
  FCopyProgress& target;
};

class FSubRangeProgress final : public FProgressForwarder {
 public:
  // `divisor`: the overall job's, so every file's positions use the same scale.
  FSubRangeProgress(FCopyProgress& target, int32_t divisor)
      : FProgressForwarder(target), base(target.getPosition()), divisor(divisor) {}

  // The overall job owns the set-up: text, range, nesting and the cancel flag.
  void begin() override {}
  void end() override {}
  void setText(const char*) override {}
  void setRange(int64_t) override {}
  void setCancelFlag(uint8_t*) override {}
  void setPosition(int64_t position) override { target.setPosition(base + position); }
  int64_t getPosition() override { return target.getPosition() - base; }
  int32_t getDivisor() override { return divisor; }

 private:
  int64_t base;
  int32_t divisor;
};

// The smallest power of ten that brings `total` within 31 bits.
inline int32_t progressDivisorFor(int64_t total) {
  int64_t divisor = 1;
  while (divisor < 1000000000 && total / divisor > 2147483647) divisor *= 10;
  return static_cast<int32_t>(divisor);
}
