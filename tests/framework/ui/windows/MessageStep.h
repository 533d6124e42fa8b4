// MessageStep: a receiver that runs the test's own step on each message it is sent, so that a
// test can post work into a loop it starts (a modal loop, the message loop) and see it run there.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "framework/core/CmObject.h"
#include "framework/core/FMessage.h"

class MessageStep final : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(MessageStep, CmObject)
  explicit MessageStep(std::function<void()> step) : step(std::move(step)) {}
  CmObject* clone() const override { return nullptr; }
  int32_t handleMessage(FMessage&) override {
    step();
    return 1;
  }

 private:
  std::function<void()> step;
};
