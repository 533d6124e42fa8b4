// UTimer: one periodic timer. Its receiver gets the "Timer" message (object attribute "Timer", the
// timer) on the user-interface thread each time it is due. Timers are made and stopped only
// through the controller (`startTimer`, `stopTimer`).
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

class UTimer : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(UTimer, CmObject)
  CmObject* clone() const override { return new UTimer(*this); }

  // The receiver is not retained; null starts and stops normally but delivers nothing.
  UTimer(CmObject* receiver, int32_t id, int32_t interval) : receiver(receiver), id(id), interval(interval) {}
  UTimer(const UTimer& other) = default;

  int32_t handleMessage(FMessage& message) override {
    (void)message;
    return 0;
  }

  // Asks the controller to stop the timer, which also releases it: forget it afterwards.
  void stop();
  bool isRunning() const { return nativeId != 0; }
  CmObject* getReceiver() const { return receiver; }
  int32_t getId() const { return id; }
  int32_t getInterval() const { return interval; }

 private:
  friend class UController;
  CmObject* receiver;
  int32_t id;
  int32_t interval;
  uintptr_t nativeId = 0;
};
