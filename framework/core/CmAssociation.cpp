// CmAssociation: a key/value pair compared, ordered and hashed by its key.
#include "framework/core/CmAssociation.h"

#include "framework/core/FBinaryArchive.h"

CM_DEFINE_CLASS(CmAssociation, CmObject)

namespace {
CmObject* cloneOrNull(const CmObject* object) { return object ? object->clone() : nullptr; }
}  // namespace

CmAssociation::CmAssociation(const CmAssociation& other)
    : CmObject(other), key(cloneOrNull(other.key)), value(cloneOrNull(other.value)) {}

CmAssociation& CmAssociation::operator=(const CmAssociation& other) {
  CmObject::assign(other);
  if (&other == this) return *this;
  key = cloneOrNull(other.key);
  value = cloneOrNull(other.value);
  return *this;
}

bool CmAssociation::isEqual(const CmObject* other) const {
  if (!key || !other || !other->isKindOf("CmAssociation")) return false;
  const auto* association = dynamic_cast<const CmAssociation*>(other);
  return association && key->isEqual(association->key);
}

int32_t CmAssociation::compare(const CmObject* other) const {
  if (!key || !other || !other->isKindOf("CmAssociation")) return -1;
  const auto* association = dynamic_cast<const CmAssociation*>(other);
  return association ? key->compare(association->key) : -1;
}

uint32_t CmAssociation::hash(uint32_t buckets) const { return key ? key->hash(buckets) : CmObject::hash(buckets); }

bool CmAssociation::storeToArchive(FBinaryArchive& archive) const {
  return archive.writeObject(key) && archive.writeObject(value);
}

// The references that reading gives pass to whoever holds the association
// (its dictionary), since the association itself counts nothing. A key is
// required; a null value is a stored null (dictionaries allow it), told apart
// from a failed read by the archive's error.
bool CmAssociation::loadFromArchive(FBinaryArchive& archive) {
  CmObject* readKey = archive.readObject("CmObject");
  if (!readKey) return false;
  CmObject* readValue = archive.readObject("CmObject");
  if (!readValue && archive.getError() != 0) {
    readKey->release();
    return false;
  }
  key = readKey;
  value = readValue;
  return true;
}
