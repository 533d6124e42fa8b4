// The thread that calls its target on a new thread and reports back through the messenger.
#include "framework/core/FNotifiyInThread.h"

#include <new>

#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"

FNotifiyInThread::FNotifiyInThread(CmObject* target, const char* threadName, int32_t threadId, bool doNotStart)
    : target(target), name(threadName), id(threadId) {
  if (!doNotStart) start("FThread");
}

int32_t FNotifiyInThread::run() {
  if (target && FMessenger::instance) {
    target->incrementRefCount();
    {
      FMessage entry("threadEntry");
      entry.setInt("id", id);
      target->handleMessage(entry);
    }
    if (target->decrementRefCount() > 0) {
      if (auto* finished = new (std::nothrow) FMessage("threadFinished")) {
        finished->setInt("id", id);
        if (FMessenger* messenger = FMessenger::instance)
          messenger->post(target, finished, false);
        else
          finished->release();
      }
    }
  }
  // Usually the last reference: the thread object goes while its thread ends.
  CmObject::release();
  return 0;
}

const char* FNotifiyInThread::getName() const {
  const char* text = name.text();
  return text ? text : CmStr::emptyText();
}
