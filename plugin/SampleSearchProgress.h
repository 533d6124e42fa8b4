// The progress window of the sample search: the sample manager's search progress with the
// number of steps the whole search takes.
#pragma once

#include <cstdint>

#include "engine/model/SampleManager.h"

class SampleSearchProgress : public SearchProgress {
 public:
  virtual void setStepCount(int32_t steps) { (void)steps; }
};
