// CmDictionary: key lookup walks the list asking each association.
#include "framework/core/CmDictionary.h"

// Replaces a dictionary's contents on assignment and finds the key for a value by a linear scan.
CM_DEFINE_CLASS(CmDictionary, CmDLinkedList)

CmDictionary& CmDictionary::operator=(const CmDictionary& other) {
  // Self-assignment must leave here, since removeAll would empty the source before copyFrom reads
  // it.
  if (&other == this) return *this;
  removeAll();
  copyFrom(other);
  return *this;
}

CmObject* CmDictionary::keyForValue(const CmObject* value) const {
  for (CmDLinkedListNode* node = head; node; node = node->next) {
    auto* association = dynamic_cast<CmAssociation*>(node->element);
    if (association && association->getValue() && association->getValue()->isEqual(value))
      return association->getKey();
  }
  return nullptr;
}
