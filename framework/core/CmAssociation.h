// CmAssociation, the key/value pair that the dictionaries hold, and the
// dictionary protocol shared by the list, hash and B-tree dictionaries.
#pragma once

#include "framework/core/CmContainer.h"
#include "framework/core/CmObject.h"

// Holds two pointers and never counts them: the dictionary holding the
// association does all reference handling for key and value.
class CmAssociation : public CmObject {
  CM_DECLARE_CLASS(CmAssociation, CmObject)

 public:
  CmAssociation() = default;
  CmAssociation(CmObject* key, CmObject* value) : key(key), value(value) {}
  // Key and value are the other's clones (null stays null).
  CmAssociation(const CmAssociation& other);
  // Clones like the copy, and releases nothing it held before.
  CmAssociation& operator=(const CmAssociation& other);
  ~CmAssociation() override = default;

  // Equality, order and hash are the key's.
  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  uint32_t hash(uint32_t buckets) const override;

  // Key, then value, as shareable objects. Loading needs a key; a null value
  // reads back as null. The references reading gives to key and value pass to
  // the dictionary that takes the association.
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

  CmObject* getKey() const { return key; }
  CmObject* getValue() const { return value; }
  // Stores the new value and answers the previous one; counts nothing.
  CmObject* setValue(CmObject* newValue) {
    CmObject* old = value;
    value = newValue;
    return old;
  }

 private:
  CmObject* key = nullptr;
  CmObject* value = nullptr;
};

// The dictionary protocol over a container Base whose findEqual, given a probe
// association, answers the stored association with an equal key, and whose
// object-form remove takes out a stored association (released per mode).
//
// Modes: in 0 keys and values are never released, associations are released
// when removed by key and when cleared; in 1 (and 2) keys and values are
// released with their association. A derived dictionary's destructor must
// call clearDictionary(), since the base's destructor would not release keys
// and values.
template <class Base>
class CmDictionaryProtocol : public Base {
 public:
  using Base::Base;
  using Base::add;
  using Base::remove;

  // Only associations whose key is not present yet.
  bool add(CmObject* element) override {
    auto* association = dynamic_cast<CmAssociation*>(element);
    if (!association || !element->isKindOf("CmAssociation")) return false;
    if (findAssociation(association->getKey())) return false;
    return Base::add(element);
  }

  // False when the key is present (or no memory); key and value then stay the caller's.
  bool add(CmObject* key, CmObject* value) {
    auto* association = new (std::nothrow) CmAssociation(key, value);
    if (!association) return false;
    if (!add(association)) {
      association->decrementRefCount();
      return false;
    }
    return true;
  }

  CmAssociation* findAssociation(const CmObject* key) const {
    if (!key) return nullptr;
    CmAssociation probe(const_cast<CmObject*>(key), nullptr);
    return static_cast<CmAssociation*>(Base::findEqual(&probe));
  }

  // Null both for an absent key and for a key stored with a null value.
  CmObject* lookup(const CmObject* key) const {
    CmAssociation* association = findAssociation(key);
    return association ? association->getValue() : nullptr;
  }

  // The stored key object equal to the given key.
  CmObject* findEqual(const CmObject* key) const override {
    CmAssociation* association = findAssociation(key);
    return association ? association->getKey() : nullptr;
  }
  bool containsEqual(const CmObject* key) const override { return findAssociation(key) != nullptr; }
  int32_t countEqual(const CmObject* key) const override {
    if (!key) return 0;
    CmAssociation probe(const_cast<CmObject*>(key), nullptr);
    return Base::countEqual(&probe);
  }

  // Releases the old value per mode.
  bool setValue(const CmObject* key, CmObject* value) {
    CmAssociation* association = findAssociation(key);
    if (!association) return false;
    CmObject* old = association->setValue(value);
    if (releasesPairs() && old && old != value) old->decrementRefCount();
    return true;
  }

  // By key: the association goes, and with it key and value per mode.
  bool remove(CmObject* key) override {
    CmAssociation* association = findAssociation(key);
    if (!association) return false;
    CmObject* storedKey = association->getKey();
    CmObject* storedValue = association->getValue();
    // Out of the container first: in modes 1 and 2 that releases the association.
    if (!Base::remove(association)) return false;
    if (releasesPairs()) {
      if (storedKey) storedKey->decrementRefCount();
      if (storedValue) storedValue->decrementRefCount();
    } else {
      association->decrementRefCount();
    }
    return true;
  }

  // The association alone goes; key and value are not touched. In mode 0 the
  // dictionary still made or took the association, so it is released here
  // too rather than lost.
  bool remove(CmIterator& iterator) override {
    CmObject* association = iterator.current();
    if (!Base::remove(iterator)) return false;
    if (!releasesPairs() && association) association->decrementRefCount();
    return true;
  }
  bool removeAt(int32_t index) override {
    CmObject* association = this->at(index);
    if (!Base::removeAt(index)) return false;
    if (!releasesPairs() && association) association->decrementRefCount();
    return true;
  }

  // Keys and values released in modes 1 and 2, associations always; the mode stays.
  void removeAll() override {
    const uint16_t mode = this->getOwnership();
    if (releasesPairs()) releaseAllPairs();
    this->setOwnership(1);
    Base::removeAll();
    this->setOwnership(mode);
  }

 protected:
  void clearDictionary() { CmDictionaryProtocol::removeAll(); }

 private:
  bool releasesPairs() const { return this->getOwnership() != kCmNotOwned; }
  void releaseAllPairs() {
    CmIterator* it = this->newIterator();
    if (!it) return;
    while (!it->done()) {
      auto* association = dynamic_cast<CmAssociation*>(it->next());
      if (!association) continue;
      if (CmObject* k = association->getKey()) k->decrementRefCount();
      if (CmObject* v = association->getValue()) v->decrementRefCount();
    }
    delete it;
  }
};
