// CmDictionary: the dictionary kept in a doubly linked list, in insertion order.
#pragma once

#include "framework/core/CmAssociation.h"
#include "framework/core/CmLinkedList.h"

class CmDictionary : public CmDictionaryProtocol<CmDLinkedList> {
  CM_DECLARE_CLASS(CmDictionary, CmDLinkedList)

 public:
  CmDictionary() = default;
  CmDictionary(const CmDictionary& other) : CmDictionaryProtocol<CmDLinkedList>() { copyFrom(other); }
  CmDictionary& operator=(const CmDictionary& other);
  ~CmDictionary() override { clearDictionary(); }

  // The key of the first association, in list order, whose stored value is
  // not null and equals the given value.
  CmObject* keyForValue(const CmObject* value) const;
};
