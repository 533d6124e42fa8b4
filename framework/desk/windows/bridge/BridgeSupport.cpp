#include "framework/desk/windows/bridge/PluginViewInterfaces.h"

namespace bridge {

CmObject* frameworkObjectOf(IUnknown* object) {
  if (!object) return nullptr;
  void* behind = nullptr;
  constexpr GUID kZeroId{};
  // Another module's object answers the all-zero id with a failure, or not at all with success.
  if (object->queryInterface(kZeroId, &behind) != S_OK || !behind) return nullptr;
  return static_cast<CmObject*>(behind);
}

CmObject* frameworkObjectOfKind(IUnknown* object, const char* className) {
  CmObject* behind = frameworkObjectOf(object);
  return behind && behind->isKindOf(className) ? behind : nullptr;
}

}  // namespace bridge
