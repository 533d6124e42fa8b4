// Attribute values keyed by name or by numeric id.
#include "framework/core/FStringIDAttribute.h"

#include "framework/core/FBinaryArchive.h"

// Adds a key, a name or a 32-bit id, to the base attribute value, for ordering and archiving.
// Comparison looks at the key alone, so entries with equal keys match whatever values they hold.
// Archiving puts the key before the base value.
CM_DEFINE_CLASS(FStringIDAttribute, FAttributeValue)
CM_DEFINE_CLASS(FIntIDAttribute, FAttributeValue)

bool FStringIDAttribute::isEqual(const CmObject* other) const { return compare(other) == 0; }

int32_t FStringIDAttribute::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("FStringIDAttribute")) return CmObject::compare(other);
  return name.compareString(static_cast<const FStringIDAttribute*>(other)->name, kCmCaseSensitive);
}

bool FStringIDAttribute::storeToArchive(FBinaryArchive& archive) const {
  return name.writeToArchive(archive) && FAttributeValue::storeToArchive(archive);
}

bool FStringIDAttribute::loadFromArchive(FBinaryArchive& archive) {
  // Must mirror the order in storeToArchive. If the base part fails to load, the name has already
  // been read.
  return name.readFromArchive(archive) && FAttributeValue::loadFromArchive(archive);
}

bool FIntIDAttribute::isEqual(const CmObject* other) const {
  return other && other->isKindOf("FIntIDAttribute") && static_cast<const FIntIDAttribute*>(other)->id == id;
}

int32_t FIntIDAttribute::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("FIntIDAttribute")) return CmObject::compare(other);
  const uint32_t otherId = static_cast<const FIntIDAttribute*>(other)->id;
  if (otherId == id) return 0;
  // Compared rather than subtracted because ids are unsigned: 1 against 0xFFFFFFFF gives -1, while
  // a wrapped difference would be 2.
  return otherId < id ? 1 : -1;
}

bool FIntIDAttribute::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  return stream && stream->writeUInt32(id) && FAttributeValue::storeToArchive(archive);
}

bool FIntIDAttribute::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  return stream && stream->readUInt32(id) && FAttributeValue::loadFromArchive(archive);
}
