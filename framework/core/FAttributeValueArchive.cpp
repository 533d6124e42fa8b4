// The binary archive form of an attribute value: 16-bit flags, then the value by kind.
#include <cstring>

#include "framework/core/ClassInfo.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FBinaryArchive.h"

namespace {
uint64_t pointerBits(const void* pointer) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)); }
}  // namespace

bool FAttributeValue::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (!stream) return false;
  const uint16_t k = kind();
  // Decide first, so an entry that cannot be written leaves no flags behind.
  const bool writable = (k == kInt64 || k == kDouble) || (k == kObject && getObject()) ||
                        (k == kText && !(flags & kShared) && value != 0);
  if (!writable) return false;
  if (!stream->writeUInt16(flags)) return false;
  switch (k) {
    case kInt64:
      if (!stream->writeInt64(static_cast<int64_t>(value))) return false;
      break;
    case kDouble:
      if (!stream->writeUInt64(value)) return false;
      break;
    case kObject:
      if (!archive.writeObject(getObject())) return false;
      break;
    default:  // owned text
      if (!archive.writeObject(asPointer<CmString>())) return false;
      break;
  }
  return archive.getError() == 0;
}

bool FAttributeValue::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  uint16_t readFlags = 0;
  if (!stream || !stream->readUInt16(readFlags)) return false;
  clear();
  flags = readFlags;
  switch (kind()) {
    case kInt64: {
      int64_t v = 0;
      if (!stream->readInt64(v)) return false;
      value = static_cast<uint64_t>(v);
      break;
    }
    case kDouble:
      if (!stream->readUInt64(value)) return false;
      break;
    case kObject: {
      CmObject* object = archive.readObject("CmObject");
      if (!object) return false;
      // The object read is new and ours; an entry that did not own or share it would leak it.
      if (!(flags & (kShared | kOwned))) flags |= kOwned;
      value = pointerBits(object);
      break;
    }
    case kText: {
      if (flags & kShared) {  // a borrowed text is never written, so this is damaged data
        flags = static_cast<uint16_t>(flags & kMarkerMask);
        return false;
      }
      CmObject* text = archive.readObject("CmString");
      if (!text) return false;
      value = pointerBits(text);
      break;
    }
    default:
      flags = static_cast<uint16_t>(flags & kMarkerMask);
      return false;
  }
  return archive.getError() == 0;
}
