// The archive interface and the compact object archive.
#include "framework/core/FBinaryArchive.h"

#include <memory>

// Turns graphs of reference-counted objects into int32 tags plus object data, and back. The base
// class keeps the error, version and back-reference state and the shared steps of checking, making
// and loading an object; the compact archive adds item numbers. Writer and reader each count
// classes and shared objects as they appear, so both must number in the same order or
// back-references miss. The first error stays recorded and makes further object reads return null
// until it is reset.
CM_DEFINE_CLASS(FPointer, CmObject)
CM_DEFINE_CLASS(FIndex, CmObject)

namespace {
constexpr int32_t kNewClass = -1;
constexpr uint32_t kClassBit = 0x80000000u;

}  // namespace

// --- FBinaryArchive --------------------------------------------------------------------------

int32_t FBinaryArchive::getError() {
  if (error == 0 && stream && !stream->isValid()) error = kErrorStream;
  return error;
}

// Dividing avoids the overflow that count times size could cause: with 10 bytes left and 4 each,
// 10 / 4 gives 2, so a count of 3 is refused. A negative bytesLeft counts as an unknown length and
// lets the count pass.
bool FBinaryArchive::canHold(int64_t count, int64_t minBytesEach) {
  if (count <= 0) return true;
  if (!stream) return false;
  const int64_t left = stream->bytesLeft();
  if (left < 0) return true;
  return minBytesEach <= 0 || count <= left / minBytesEach;
}

bool FBinaryArchive::isRequested(const CmObject* object, const char* className) {
  if (!object) {
    setError(kErrorFormat);
    return false;
  }
  if (className && !object->isKindOf(className)) {
    setError(kErrorWrongClass);
    return false;
  }
  return true;
}

CmObject* FBinaryArchive::handOutReference(CmObject* object, const char* className) {
  if (!isRequested(object, className)) return nullptr;
  object->addRef();
  lastWasReference = true;
  return object;
}

CmObject* FBinaryArchive::createObject(const ClassInfo* info, const char* className) {
  CmObject* object = info ? info->create() : nullptr;
  if (isRequested(object, className)) return object;
  if (object) object->release();
  return nullptr;
}

bool FBinaryArchive::loadObject(CmObject& object, int32_t version) {
  // Saved and put back because the object's load may read nested objects, which come through here
  // with versions of their own.
  const int32_t saved = currentVersion;
  currentVersion = version;
  const bool loaded = object.loadFromArchive(*this);
  currentVersion = saved;
  return loaded;
}

// --- FPointer --------------------------------------------------------------------------------

bool FPointer::isEqual(const CmObject* other) const {
  return other && other->isKindOf("FPointer") && static_cast<const FPointer*>(other)->pointer == pointer;
}

// Orders by address as an unsigned integer, with a null other counting as address 0. The cast is
// unchecked, so other must be an FPointer.
int32_t FPointer::compare(const CmObject* other) const {
  const auto* p = static_cast<const FPointer*>(other);
  const auto mine = reinterpret_cast<uintptr_t>(pointer);
  const auto theirs = reinterpret_cast<uintptr_t>(p ? p->pointer : nullptr);
  if (mine == theirs) return 0;
  return theirs < mine ? 1 : -1;
}

// The low four bits are dropped first: address 0x1230 with 16 buckets gives 0x123 % 16 = 3. Zero
// buckets answer 0 rather than divide by zero.
uint32_t FPointer::hash(uint32_t buckets) const {
  return buckets ? static_cast<uint32_t>((reinterpret_cast<uintptr_t>(pointer) >> 4) % buckets) : 0;
}

// --- FObjectArchive --------------------------------------------------------------------------

FObjectArchive::FObjectArchive(FStream* stream, bool writing) : FBinaryArchive(stream, writing) {
  if (!writing) {
    items.reserve(4096);
    // Fills index 0, so that item numbers, which start at 1, index the vector directly.
    items.push_back({0, nullptr, nullptr});
  }
}

FObjectArchive::~FObjectArchive() {
  for (Item& item : items) cmRelease(item.object);
}

bool FObjectArchive::writeClass(const ClassInfo* info) {
  if (!writing || !stream || !info) return false;
  if (auto found = writtenClasses.find(info); found != writtenClasses.end())
    return stream->writeUInt32(kClassBit | static_cast<uint32_t>(found->second));
  if (!stream->writeInt32(kNewClass) || !stream->writeString(info->getName()) ||
      !stream->writeInt16(static_cast<int16_t>(info->getVersion())))
    return false;
  writtenClasses.emplace(info, nextItem++);
  return true;
}

bool FObjectArchive::writeObject(const CmObject* object, bool shared) {
  if (!writing || !stream) return false;
  if (!object) return stream->writeInt32(0);
  if (shared) {
    if (const int32_t* item = writtenObjects.find(object)) return stream->writeInt32(*item);
  }
  NestingGuard guard(nesting);
  if (guard.tooDeep()) {
    setError(kErrorFormat);
    return false;
  }
  if (!writeClass(object->getClassInfo())) return false;
  // Numbered after its class and before its data, the order the reader follows: the first shared
  // object of a first class is item 2 behind class item 1. Adding it before the store lets a cycle
  // back to this object end in a back-reference.
  if (shared) writtenObjects.add(object, nextItem++);
  object->storeToArchive(*this);  // the object's own result is not passed on
  return true;
}

bool FObjectArchive::readClassTag(int32_t tag, const ClassInfo*& info, int32_t& version) {
  info = nullptr;
  version = 0;
  if (tag == kNewClass) {
    std::unique_ptr<char[]> name(stream->readString(kMaxClassName));
    int16_t stored = 0;
    if (!name || !stream->readInt16(stored)) return false;
    info = ClassRegistry::find(name.get());
    version = stored;
    items.push_back({version, info, nullptr});
    return info != nullptr;
  }
  // Clearing the class bit turns 0x80000001 into item 1. Items that hold an object have a null
  // classInfo and are refused.
  const uint32_t k = static_cast<uint32_t>(tag) & 0x7FFFFFFFu;
  if (k == 0 || k >= items.size() || !items[k].classInfo) return false;
  info = items[k].classInfo;
  version = items[k].version;
  return true;
}

const ClassInfo* FObjectArchive::readClass() {
  if (writing || !stream || error) return nullptr;
  int32_t tag = 0;
  if (!stream->readInt32(tag)) {
    setError(kErrorFormat);
    return nullptr;
  }
  if (tag == 0) return nullptr;
  const ClassInfo* info = nullptr;
  int32_t version = 0;
  if (tag > 0 || !readClassTag(tag, info, version)) {
    setError(kErrorFormat);
    return nullptr;
  }
  return info;
}

CmObject* FObjectArchive::readObject(const char* className, bool shared) {
  if (writing || !stream || error) return nullptr;
  int32_t tag = 0;
  if (!stream->readInt32(tag)) {
    setError(kErrorFormat);
    return nullptr;
  }
  if (tag == 0) return nullptr;
  if (tag > 0) {
    const auto k = static_cast<uint32_t>(tag);
    return handOutReference(k < items.size() ? items[k].object : nullptr, className);
  }

  NestingGuard guard(nesting);
  const ClassInfo* info = nullptr;
  int32_t version = 0;
  if (guard.tooDeep() || !readClassTag(tag, info, version)) {
    setError(kErrorFormat);
    return nullptr;
  }
  CmObject* object = createObject(info, className);
  if (!object) return nullptr;
  size_t slot = 0;
  if (shared) {
    // The archive keeps its own reference, so a back-reference never meets a freed object.
    object->addRef();
    // An index rather than a reference, since nested reads may grow the vector and move its items.
    slot = items.size();
    items.push_back({0, nullptr, object});
  }
  if (!loadObject(*object, version)) {
    if (shared) cmRelease(items[slot].object);
    object->release();
    setError(kErrorObjectLoad);
    return nullptr;
  }
  // Cleared only after the load, because back-references read inside the object set it.
  lastWasReference = false;
  return object;
}
