// Load-time registrations of the core's own classes: the creators handed out by id.
#include <new>

#include "framework/core/CmDate.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/core/InterfaceIds.h"

namespace {

// The messenger exists only while an application runs; it is not counted.
IUnknown* processMessenger() {
  FMessenger* messenger = FMessenger::instance;
  return messenger ? static_cast<IMessenger*>(messenger) : nullptr;
}

// A new object comes with the one reference the caller owns.
void registerMessage() { registerUidCreator(IID_IMessage, &newAs<FMessage, IMessage>); }
void registerMessenger() { registerUidCreator(IID_IMessenger, &processMessenger); }
void registerTime() { registerUidCreator(IID_ITime, &newAs<CmTime, ITime>); }
void registerDate() { registerUidCreator(IID_IDate, &newAs<CmDate, IDate>); }

// The ids are static records of other files: only queue here, copy them once the load is over.
[[maybe_unused]] const bool queued = addDeferredRegistration(&registerMessage) &&
                                     addDeferredRegistration(&registerMessenger) &&
                                     addDeferredRegistration(&registerTime) && addDeferredRegistration(&registerDate);

}  // namespace
