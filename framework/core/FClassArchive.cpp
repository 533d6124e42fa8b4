// The class archive: class chains, per-object lengths and offset back-references.
#include "framework/core/FClassArchive.h"

#include <cstring>
#include <memory>

#include "framework/core/ClassInfo.h"

namespace {
// Stores each object behind a class tag and a byte length, and finds classes and shared objects
// again by their stream offset. Writing puts out the class chain, holds a place for the length,
// lets the object store itself and then goes back to fill the length in. Reading resolves the tag
// to a class entry, makes and loads the object, and moves to the end its length gives, whatever
// the load consumed. Both directions measure offsets from the position at construction, so the
// stream must stand at the archive's start by then.
constexpr int32_t kAncestorRecord = -2;
constexpr int32_t kClassRecord = -1;
constexpr uint32_t kClassRecordBit = 0x80000000u;

}  // namespace

FClassArchive::FClassArchive(FStream* stream, bool writing) : FBinaryArchive(stream, writing) {
  baseOffset = stream ? stream->tell() : 0;
}

FClassArchive::~FClassArchive() {
  // Each entry gives back the references passed in through holdObject and then the archive's own.
  for (auto& [offset, entry] : objects) {
    for (int32_t i = 0; i < entry.holdCount; ++i) entry.object->release();
    entry.object->release();
  }
}

int64_t FClassArchive::offsetHere() { return stream->tell() - baseOffset; }

// --- writing ---------------------------------------------------------------------------------

bool FClassArchive::writeClassRecord(int32_t marker, const ClassInfo* info) {
  // Taken before the marker is written, because references point at the marker. The limit of
  // INT32_MAX keeps bit 31 free for kClassRecordBit.
  const int64_t offset = offsetHere();
  if (offset < 0 || offset > INT32_MAX) {
    setError(kErrorFormat);
    return false;
  }
  if (!stream->writeInt32(marker) || !stream->writeString(info->getName()) ||
      !stream->writeInt16(static_cast<int16_t>(info->getVersion())))
    return false;
  writtenClasses.emplace(info, static_cast<int32_t>(offset));
  return true;
}

bool FClassArchive::writeClassChain(const ClassInfo* info) {
  // The class may have been written earlier only as another's ancestor; its ancestor record then
  // serves as the description.
  if (auto found = writtenClasses.find(info); found != writtenClasses.end())
    return stream->writeUInt32(kClassRecordBit | static_cast<uint32_t>(found->second));
  // Goes from the nearest parent upwards and stops at the first ancestor already written. For C
  // derived from B derived from A, the records are -2 B, -2 A, -1 C; a later D derived from B
  // needs only -1 D.
  for (const ClassInfo* ancestor = info->getParent(); ancestor && !writtenClasses.count(ancestor);
       ancestor = ancestor->getParent())
    if (!writeClassRecord(kAncestorRecord, ancestor)) return false;
  return writeClassRecord(kClassRecord, info);
}

bool FClassArchive::writeClass(const ClassInfo* info) {
  if (!writing || !stream || !info || error) return false;
  return writeClassChain(info) && stream->writeInt32(0);
}

bool FClassArchive::writeObject(const CmObject* object, bool shared) {
  if (!writing || !stream || error) return false;
  if (!object) return stream->writeInt32(0);
  if (shared) {
    if (const int32_t* offset = writtenObjects.find(object)) return stream->writeInt32(*offset);
  }
  NestingGuard guard(nesting);
  if (guard.tooDeep()) {
    setError(kErrorFormat);
    return false;
  }
  if (!writeClassChain(object->getClassInfo())) return false;
  const int64_t room = offsetHere();
  if (room < 0 || room > INT32_MAX) {
    setError(kErrorFormat);
    return false;
  }
  // The length is not known yet: hold its place and fill it in after the data.
  if (!stream->writeInt32(0)) return false;
  // Recorded before the data is stored, so an object that reaches itself through its members is
  // written there as a back-reference instead of recursing.
  if (shared) writtenObjects.add(object, static_cast<int32_t>(room));
  if (!object->storeToArchive(*this)) {
    setError(kErrorFormat);
    return false;
  }
  const int64_t end = stream->tell();
  // The 4 is the length field itself. With a base of 100, room 20 and end 140, the data starts at
  // 124 and the length is 16.
  const int64_t length = end - (baseOffset + room + 4);
  if (length < 0 || length > INT32_MAX) {
    setError(kErrorFormat);
    return false;
  }
  stream->seek(baseOffset + room, 0);
  const bool ok = stream->writeInt32(static_cast<int32_t>(length));
  // Returns to the end of the data; otherwise the next write would overwrite this object.
  stream->seek(end, 0);
  return ok;
}

// --- reading ---------------------------------------------------------------------------------

void FClassArchive::skipTo(int64_t position) {
  if (stream->tell() != position) stream->seek(position, 0);
}

// Reads the marker's name and version at `offset` (already past the marker) into the class table.
bool FClassArchive::readClassRecord(int32_t offset) {
  std::unique_ptr<char[]> name(stream->readString(kMaxClassName));
  if (!name) {
    setError(kErrorWrongClass);
    return false;
  }
  int16_t version = 0;
  if (!stream->readInt16(version)) {
    setError(kErrorFormat);
    return false;
  }
  const ClassInfo* info = ClassRegistry::find(name.get());
  // An unknown class is entered too, with null info, so later references to its record resolve and
  // their objects can be skipped.
  classes[offset] = {info, info ? version : -1};
  return true;
}

// Takes in any ancestor records, then sorts the tag that follows. For none, tag holds 0 or a
// back-reference and no length is read; for object, entry and length are set and the stream stands
// at the data; for failed, the error is set.
FClassArchive::Reference FClassArchive::readReference(int32_t& tag, const ClassEntry*& entry, int32_t& length) {
  entry = nullptr;
  length = 0;
  int64_t tagOffset = offsetHere();
  if (!stream->readInt32(tag)) {
    setError(kErrorFormat);
    return Reference::failed;
  }
  while (tag == kAncestorRecord) {
    if (tagOffset < 0 || tagOffset > INT32_MAX) {
      setError(kErrorFormat);
      return Reference::failed;
    }
    if (!readClassRecord(static_cast<int32_t>(tagOffset))) return Reference::failed;
    tagOffset = offsetHere();
    if (!stream->readInt32(tag)) {
      setError(kErrorFormat);
      return Reference::failed;
    }
  }
  if (tag >= 0) return Reference::none;
  if (tag == kClassRecord) {
    if (tagOffset < 0 || tagOffset > INT32_MAX) {
      setError(kErrorFormat);
      return Reference::failed;
    }
    if (!readClassRecord(static_cast<int32_t>(tagOffset))) return Reference::failed;
    if (!stream->readInt32(length)) {
      setError(kErrorFormat);
      return Reference::failed;
    }
    entry = &classes[static_cast<int32_t>(tagOffset)];
    return Reference::object;
  }
  if (!stream->readInt32(length)) {
    setError(kErrorFormat);
    return Reference::failed;
  }
  const auto offset = static_cast<int32_t>(static_cast<uint32_t>(tag) & 0x7FFFFFFFu);
  auto found = classes.find(offset);
  if (found == classes.end()) {
    // A descriptor not read in sequence: it must lie before this reference, and be a record
    // itself (never another reference), so damaged data cannot send the reader in circles.
    if (offset >= tagOffset) {
      setError(kErrorFormat);
      return Reference::failed;
    }
    // The position after the length is kept, since the object's data is read from there once the
    // earlier record has been fetched.
    const int64_t resume = stream->tell();
    int32_t marker = 0;
    const bool positioned = stream->seek(baseOffset + offset, 0) == baseOffset + offset;
    if (!positioned || !stream->readInt32(marker) || (marker != kAncestorRecord && marker != kClassRecord)) {
      setError(kErrorFormat);
      stream->seek(resume, 0);
      return Reference::failed;
    }
    const bool read = readClassRecord(offset);
    stream->seek(resume, 0);
    if (!read) return Reference::failed;
    found = classes.find(offset);
  }
  entry = &found->second;
  return Reference::object;
}

CmObject* FClassArchive::readObject(const char* className, bool shared) {
  if (writing || !stream || error) return nullptr;
  NestingGuard guard(nesting);
  if (guard.tooDeep()) {
    setError(kErrorFormat);
    return nullptr;
  }
  int32_t tag = 0;
  const ClassEntry* entry = nullptr;
  int32_t length = 0;
  const Reference kind = readReference(tag, entry, length);
  if (kind == Reference::failed) return nullptr;
  if (kind == Reference::none) {
    if (tag == 0) return nullptr;
    auto found = objects.find(tag);
    return handOutReference(found == objects.end() ? nullptr : found->second.object, className);
  }

  // Lengths are checked against what the stream still holds before anything is skipped or made.
  const int64_t left = stream->bytesLeft();
  // A negative bytesLeft means the remaining size is unknown, so only the sign of the length can
  // be checked.
  if (length < 0 || (left >= 0 && left < length)) {
    setError(kErrorFormat);
    return nullptr;
  }
  const int64_t dataStart = stream->tell();
  const int64_t dataEnd = dataStart + length;
  if (!entry->info) {
    skipTo(dataEnd);
    return nullptr;
  }
  CmObject* object = createObject(entry->info, className);
  // A class mismatch has set the error by now, but the data is still skipped, so a caller that
  // resets the error can read on at the next value.
  if (!object) {
    skipTo(dataEnd);
    return nullptr;
  }
  // Gives the same offset the writer recorded as room: data at 124 with a base of 100 gives 20,
  // the number a back-reference carries.
  const auto lengthOffset = static_cast<int32_t>(dataStart - 4 - baseOffset);
  if (shared) {
    object->addRef();  // the archive's own, so back-references never meet a freed object
    // Entered before the load, so members that refer back to this object find it while it is still
    // being read.
    objects[lengthOffset] = {object, 0};
  }
  const bool loaded = loadObject(*object, entry->version);
  // Moves to the recorded end even if the load read less or more, which keeps the next value in
  // step when stored data has fields this load does not read.
  skipTo(dataEnd);
  if (!loaded) {
    if (shared) {
      auto found = objects.find(lengthOffset);
      if (found != objects.end() && found->second.object == object) {
        // Drops the references held during the failed load and the archive's own; the release
        // further down gives up the one meant for the caller.
        for (int32_t i = 0; i < found->second.holdCount; ++i) object->release();
        object->release();
        objects.erase(found);
      }
    }
    object->release();
    setError(kErrorObjectLoad);
    return nullptr;
  }
  lastWasReference = false;
  return object;
}

const ClassInfo* FClassArchive::readClass() {
  if (writing || !stream || error) return nullptr;
  int32_t tag = 0;
  const ClassEntry* entry = nullptr;
  int32_t length = 0;
  if (readReference(tag, entry, length) != Reference::object) return nullptr;
  const int64_t left = stream->bytesLeft();
  if (length < 0 || (left >= 0 && left < length)) {
    setError(kErrorFormat);
    return nullptr;
  }
  skipTo(stream->tell() + length);
  // Stays current after the return, unlike the version set while an object loads, which is put
  // back.
  currentVersion = entry->version;
  return entry->info;
}

// Knows only the classes whose records have been read so far; before that, and for unknown
// classes, the answer is 0.
int32_t FClassArchive::getClassVersion(const char* className) const {
  if (!className) return 0;
  for (const auto& [offset, entry] : classes)
    if (entry.info && std::strcmp(entry.info->getName(), className) == 0) return entry.version;
  return 0;
}

// Finds only shared objects read from this archive. On false the reference stays with the caller,
// who must still release it.
bool FClassArchive::holdObject(CmObject* object) {
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    if (it->second.object == object) {
      ++it->second.holdCount;  // the caller's reference passes to the archive
      return true;
    }
  }
  return false;
}
