// UColumnList's stored forms: the object archive and the attribute set.
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/ui/widgets/UColumnList.h"

bool UColumnList::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  return s && columns.storeToArchive(archive) && s->writeInt16(static_cast<int16_t>(flags)) &&
         s->writeInt16(sortColumn) && archive.getError() == 0;
}

bool UColumnList::loadFromArchive(FBinaryArchive& archive) {
  removeAllColumns();
  FStream* s = archive.getStream();
  uint16_t mode = 0;
  int32_t stored = 0;
  if (!s || !s->readUInt16(mode) || !s->readInt32(stored) || mode > kCmShared || stored < 0 ||
      !archive.canHold(stored))
    return false;
  for (int32_t i = 0; i < stored; ++i) {
    CmObject* object = archive.readObject("UColumn");
    // The list owns and releases its columns, so one column read twice (a back-reference)
    // would be released twice.
    if (!object || archive.lastReadWasReference()) {
      cmRelease(object);
      return false;
    }
    if (!columns.append(object)) {
      object->release();
      return false;
    }
  }
  // Lists written before the class had a version end with one int32 whose low half is the flags.
  if (archive.getVersion() == 0) {
    int32_t oldFlags = 0;
    if (!s->readInt32(oldFlags)) return false;
    flags = static_cast<uint16_t>(oldFlags & 0xffff);
    sortColumn = 0;
  } else {
    int16_t readFlags = 0, readSort = 0;
    if (!s->readInt16(readFlags) || !s->readInt16(readSort)) return false;
    flags = static_cast<uint16_t>(readFlags);
    sortColumn = readSort;
  }
  flags |= kTranslated;
  return archive.getError() == 0;
}

bool UColumnList::storeAttributes(FAttributes& attributes) const {
  for (int32_t i = 0; i < getColumnCount(); ++i) {
    // A copy, so that the set stays as stored while the list goes on changing.
    CmObject* copy = columnAt(i)->clone();
    if (!copy) return false;
    if (!attributes.appendObjectToList("Columns", copy, true)) {
      copy->release();
      return false;
    }
  }
  return attributes.setInt64("Flags", flags) && attributes.setInt64("SortingCol", sortColumn);
}

bool UColumnList::loadAttributes(FAttributes& attributes) {
  removeAllColumns();
  attributes.resetList("Columns");
  const int32_t stored = attributes.getListCount("Columns");
  for (int32_t i = 0; i < stored; ++i) {
    CmObject* object = attributes.nextObjectFromList("Columns", "UColumn");
    if (!object) continue;
    CmObject* copy = object->clone();
    object->release();
    if (copy && !columns.append(copy)) copy->release();
  }
  attributes.resetList("Columns");
  attributes.queryUInt16("Flags", flags);
  attributes.queryInt16("SortingCol", sortColumn);
  return true;
}
