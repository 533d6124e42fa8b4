// FPluginWrapper: turns a foreign object made by a module into a framework object, chosen by
// the component's category name or by an interface the foreign object answers.
#pragma once

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FUID.h"

class CmDelegatingUnknown;
class FPluginComponent;

class FPluginWrapper : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(FPluginWrapper, CmObject)

  // Called by a component's `createInstance`, a non-null result takes over the wrapper's
  // reference; called by `wrapInterface` (`component` null), the wrapper is released afterwards,
  // so a creator that keeps it adds its own reference. Null passes the object on to the next
  // matching wrapper.
  using Creator = CmObject* (*)(CmDelegatingUnknown* wrapper, FPluginComponent* component);

  FPluginWrapper(const char* name, const FUID& interfaceID, Creator creator);

  const char* getName() const { return name.text(); }
  Creator getCreator() const { return creator; }
  // True when the wrapper is chosen by an interface id and `foreign` answers that interface;
  // the query's reference is given back at once.
  bool isAnsweredBy(IUnknown* foreign) const;

  // Appended in registration order to the process-wide list, which owns them. Registration
  // happens on the starting thread before components are made.
  static void registerPluginWrapper(const char* name, Creator creator);
  static void registerPluginWrapper(const FUID& interfaceID, Creator creator);
  // Removes every wrapper with that creator; false when there was none.
  static bool unregisterPluginWrapper(Creator creator);
  static int32_t countWrappers();
  // Null (nothing registered) until the first registration.
  static const FPluginWrapper* wrapperAt(int32_t index);

  // Matches by interface id only. On a match the caller's reference is used up (the temporary
  // wrapper releases it); with no match it is left untouched and the result is null.
  static CmObject* wrapInterface(IUnknown* foreign);

 private:
  CmStr name;
  FUID interfaceID;
  Creator creator = nullptr;
};
