// FNotifiyInThread: a ready-made thread that hands its target "threadEntry" on the new
// thread and, when the target survives, posts "threadFinished" back through the messenger.
// The object deletes itself when its run ends.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FThread.h"

class FNotifiyInThread : public FThread, public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FNotifiyInThread, CmObject)

  FNotifiyInThread(CmObject* target, const char* name, int32_t id, bool doNotStart = false);

  // A copy is a new thread object for the same target, not started.
  FNotifiyInThread(const FNotifiyInThread& other)
      : FThread(), CmObject(other), target(other.target), name(other.name), id(other.id) {}

  int32_t run() override;
  const char* getName() const override;

 private:
  CmObject* target;
  CmStr name;
  int32_t id;
};
