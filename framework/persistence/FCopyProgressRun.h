// FCopyProgressRun: one copy of many files shown on a single progress, from its begin to its end.
#pragma once

#include <cstdint>

#include "framework/persistence/FSubRangeProgress.h"
#include "framework/runtime/FFileSystem.h"

// Starts `progress` (may be null) over `total` bytes with a divisor that keeps positions within
// 31 bits. A progress without a cancel flag is lent the run's own, so that a cancel seen while
// one file is copied also stops the walk over the rest; leaving scope takes the flag back and
// ends the progress. Not copyable: the lent flag lives in the run.
class FCopyProgressRun {
 public:
  FCopyProgressRun(FCopyProgress* notify, int64_t total) : progress(notify) {
    if (!progress) return;
    divisor = progressDivisorFor(total);
    if (!progress->getCancelFlag()) {
      progress->setCancelFlag(&cancel);
      lent = true;
    }
    progress->setText("");
    progress->setRange(total / divisor);
    progress->setPosition(0);
    progress->begin();
  }
  FCopyProgressRun(const FCopyProgressRun&) = delete;
  FCopyProgressRun& operator=(const FCopyProgressRun&) = delete;
  ~FCopyProgressRun() {
    if (!progress) return;
    if (lent) progress->setCancelFlag(nullptr);
    progress->end();
  }

  int32_t getDivisor() const { return divisor; }

 private:
  FCopyProgress* progress;
  int32_t divisor = 1;
  uint8_t cancel = 0;
  bool lent = false;
};
