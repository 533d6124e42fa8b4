// A document id that resolves to the instance the same document describes.
#include "framework/persistence/FXmlReference.h"

#include "framework/persistence/FXmlInstance.h"

// Stands in for an instance described elsewhere in the document by forwarding each query to its
// target. A copy registers its own strong or weak hold, and destruction drops it through the same
// setTarget.
FXmlReference::FXmlReference(const FXmlReference& other) : FXmlObject(other) {
  setTarget(other.target, other.weak);
}

FXmlReference::~FXmlReference() { setTarget(nullptr); }

void FXmlReference::setTarget(FXmlInstance* instance, bool weakTarget) {
  if (instance) {
    if (weakTarget)
      instance->addWeakReferrer(this);
    else
      instance->addRef();
  }
  // The new target is taken before the old one is dropped, so setting the same strong target again
  // cannot free it in between.
  FXmlInstance* old = target;
  const bool oldWeak = weak;
  target = instance;
  weak = instance && weakTarget;
  if (!old) return;
  if (oldWeak)
    old->removeWeakReferrer(this);
  else
    old->release();
}

CmObject* FXmlReference::getObject() { return target ? target->getObject() : nullptr; }

FAttributes* FXmlReference::getAttributes() { return target ? target->getAttributes() : nullptr; }

const char* FXmlReference::getInstanceClassName() const {
  return target ? target->getInstanceClassName() : nullptr;
}
