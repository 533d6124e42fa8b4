// Deferred creation of a stored object by class name.
#include "framework/persistence/FXmlInstance.h"

#include <cstring>

#include "framework/core/ClassInfo.h"
#include "framework/core/FAttributes.h"
#include "framework/persistence/FXmlReference.h"

// Holds stored attributes until getObjectOfKind turns them into the finished object: registry
// lookup, kind check, creation, then loading. setObject makes the same change with an object made
// elsewhere. References that only observe are listed in weakReferrers and unhooked by the
// destructor.
FXmlInstance::FXmlInstance(int64_t id, const char* className, FAttributes* attributes)
    : FXmlObject(id), attributes(attributes), className(className) {
  if (attributes) attributes->addRef();
}

// weakReferrers stays empty in the copy, because those references still point at the original.
FXmlInstance::FXmlInstance(const FXmlInstance& other)
    : FXmlObject(other),
      object(other.object),
      attributes(other.attributes),
      className(other.className),
      unmade(other.unmade) {
  if (object) object->addRef();
  if (attributes) attributes->addRef();
}

FXmlInstance::~FXmlInstance() {
  for (FXmlReference* reference : weakReferrers) {
    reference->target = nullptr;
    reference->weak = false;
  }
  cmRelease(object);
  cmRelease(attributes);
}

void FXmlInstance::removeWeakReferrer(FXmlReference* reference) {
  for (size_t i = 0; i < weakReferrers.size(); ++i) {
    if (weakReferrers[i] != reference) continue;
    // Order does not matter, so the last entry fills the gap.
    weakReferrers[i] = weakReferrers.back();
    weakReferrers.pop_back();
    return;
  }
}

void FXmlInstance::setObject(CmObject* adopted) {
  cmRelease(object);
  object = adopted;
  cmRelease(attributes);
}

CmObject* FXmlInstance::getObjectOfKind(const char* baseClass) {
  if (object || !attributes) return object && (!baseClass || object->isKindOf(baseClass)) ? object : nullptr;
  if (creating || unmade) return nullptr;
  const ClassInfo* record = ClassRegistry::find(className.text());
  if (!record || !record->creator) {
    unmade = true;
    return nullptr;
  }
  // An alias record has no ancestry of its own; its objects are checked once made.
  const bool isAlias = record->getParent() == nullptr && std::strcmp(record->getName(), "CmObject") != 0;
  // `unmade` stays false here, so a later call asking for a fitting kind can still succeed.
  if (baseClass && !isAlias && !record->inheritsFrom(baseClass)) return nullptr;
  CmObject* made = record->create();
  if (made && baseClass && !made->isKindOf(baseClass)) {
    made->release();
    return nullptr;
  }
  creating = true;
  // cmRelease also clears `made`, which sends a refused load into the failure branch below.
  if (made && !made->loadAttributes(*attributes)) cmRelease(made);
  creating = false;
  if (!made) {
    unmade = true;
    return nullptr;
  }
  object = made;
  cmRelease(attributes);
  return object;
}
