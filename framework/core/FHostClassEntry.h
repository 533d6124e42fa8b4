// FHostClassEntry and FWrapperEntry: the process-wide lists that hand out objects by id
// (id creators, with the deferred registrations that fill them) and adapters by class name.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"

// A creator returns an interface (a new object with one reference for the caller, or a
// process-wide object without one), or null.
using FUidCreator = IUnknown* (*)();
// The creator of a new T handed out through its interface Face: `&newAs<FMessage, IMessage>`.
template <class T, class Face>
IUnknown* newAs() {
  T* made = new (std::nothrow) T;
  return made ? static_cast<Face*>(made) : nullptr;
}
// Builds an adapter interface for `object`; may answer null.
using FAdapterCreator = IUnknown* (*)(CmObject* object);
using FDeferredRegistration = void (*)();

// One id-creator registration.
class FHostClassEntry : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FHostClassEntry, CmObject)

  FHostClassEntry(const GUID& id, FUidCreator creator) : id(&id), creator(creator) {}
  FHostClassEntry(const FHostClassEntry& other) = default;

  // Entries with the same 16 id bytes are equal whatever their creators.
  bool isEqual(const CmObject* other) const override;

  const FUID& getId() const { return id; }
  FUidCreator getCreator() const { return creator; }

 private:
  FUID id;
  FUidCreator creator;
};

// One class adapter: the class name is a static text, neither copied nor freed.
class FWrapperEntry : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FWrapperEntry, CmObject)

  FWrapperEntry(const char* className, FAdapterCreator creator) : className(className), creator(creator) {}
  FWrapperEntry(const FWrapperEntry& other) = default;

  const char* getName() const { return className; }
  FAdapterCreator getCreator() const { return creator; }

 private:
  const char* className;
  FAdapterCreator creator;
};

// Static initializers only queue registrations here; the application object runs the queue
// once, in order, when it is constructed. A second run does nothing.
bool addDeferredRegistration(FDeferredRegistration registration);
void runDeferredRegistrations();

// Appends in registration order; a later registration of the same id is never reached.
bool registerUidCreator(const GUID& id, FUidCreator creator);
// The first matching creator's answer; null when no creator is registered for the id.
IUnknown* createInstanceForUid(const GUID& id);
// The host-interface form: stores the answer, 0 when an object came back, 1 when none.
HRESULT createInstanceForUid(const GUID& id, void** object);

bool registerClassAdapter(const char* className, FAdapterCreator creator);
// Tries the object's class, then each ancestor; the first entry registered for the nearest
// class decides, even when its answer is null.
IUnknown* createAdapterForClass(CmObject* object);
