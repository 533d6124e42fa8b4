// Load-time registrations of the core's own classes: the creators handed out by id.
#include <new>

#include "framework/core/CmDate.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/core/InterfaceIds.h"

namespace {

// A new object comes with the one reference the caller owns.
IUnknown* newMessage() {
  auto* message = new (std::nothrow) FMessage;
  return message ? static_cast<IMessage*>(message) : nullptr;
}

// The messenger exists only while an application runs; it is not counted.
IUnknown* processMessenger() {
  FMessenger* messenger = FMessenger::instance;
  return messenger ? static_cast<IMessenger*>(messenger) : nullptr;
}

IUnknown* newTime() {
  auto* time = new (std::nothrow) CmTime;
  return time ? static_cast<ITime*>(time) : nullptr;
}

IUnknown* newDate() {
  auto* date = new (std::nothrow) CmDate;
  return date ? static_cast<IDate*>(date) : nullptr;
}

void registerMessage() { registerUidCreator(IID_IMessage, &newMessage); }
void registerMessenger() { registerUidCreator(IID_IMessenger, &processMessenger); }
void registerTime() { registerUidCreator(IID_ITime, &newTime); }
void registerDate() { registerUidCreator(IID_IDate, &newDate); }

// The ids are static records of other files: only queue here, copy them once the load is over.
[[maybe_unused]] const bool queued = addDeferredRegistration(&registerMessage) &&
                                     addDeferredRegistration(&registerMessenger) &&
                                     addDeferredRegistration(&registerTime) && addDeferredRegistration(&registerDate);

}  // namespace
