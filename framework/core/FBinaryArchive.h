// Binary object archives: the FBinaryArchive interface objects persist through, and FObjectArchive,
// the compact form with class descriptors and item-number back-references.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FStream.h"
#include "framework/core/FWrittenObjects.h"

// What `CmObject::loadFromArchive` and `CmObject::storeToArchive` see. Objects write plain values
// through `getStream()` and the objects they hold through `writeObject`/`readObject`.
// An archive belongs to one thread for a single pass in one direction; it never owns its stream.
class FBinaryArchive {
 public:
  static constexpr int32_t kErrorObjectLoad = -97;  // an object's own load answered false
  static constexpr int32_t kErrorFormat = -98;      // a tag, back-reference or class could not be read or made
  static constexpr int32_t kErrorStream = -99;      // the stream reports itself invalid
  static constexpr int32_t kErrorWrongClass = -100;  // the object found is not of the requested class

  // Deeper nesting of objects inside objects is refused as damaged data (kErrorFormat), so a
  // hostile file cannot exhaust the stack.
  static constexpr int32_t kMaxNesting = 200;
  // Class names longer than this are refused on reading.
  static constexpr int32_t kMaxClassName = 1024;

  FBinaryArchive(FStream* stream, bool writing) : stream(stream), writing(writing) {}
  FBinaryArchive(const FBinaryArchive&) = delete;
  FBinaryArchive& operator=(const FBinaryArchive&) = delete;
  virtual ~FBinaryArchive() = default;

  // The shared forms: an object met twice is written once and read back as the same object.
  virtual CmObject* readObject(const char* className) { return readObject(className, true); }
  virtual bool writeObject(const CmObject* object) { return writeObject(object, true); }
  virtual bool writeObject(const CmObject* object, bool shared) = 0;
  // The object with one reference for the caller, or null (null class name: any class).
  virtual CmObject* readObject(const char* className, bool shared) = 0;
  // While an object reads itself: the version stored with its class; 0 outside.
  virtual int32_t getVersion() const { return currentVersion; }
  virtual int32_t getClassVersion(const char* className) const {
    (void)className;
    return 0;
  }
  // Keeps one more reference to an object read from this archive until the archive dies.
  virtual bool holdObject(CmObject* object) {
    (void)object;
    return false;
  }
  virtual bool writeClass(const ClassInfo* info) {
    (void)info;
    return false;
  }
  virtual const ClassInfo* readClass() { return nullptr; }

  FStream* getStream() const { return stream; }
  // The first error code, or 0; -99 when there is none yet but the stream reports itself invalid.
  int32_t getError();
  void setError(int32_t code) {
    if (error == 0) error = code;
  }
  void resetError() { error = 0; }  // lets a reader go on after a failure it handled

  // False when the stream says it has fewer than count × minBytesEach bytes left. Readers check
  // counts with it before they reserve room, so a damaged count cannot force a huge allocation.
  bool canHold(int64_t count, int64_t minBytesEach = 4);

  // True when the last object read was a back-reference to one read earlier. Owners that
  // release what their elements hold refuse such a shared element: two of them would release
  // the same parts.
  bool lastReadWasReference() const { return lastWasReference; }

 protected:
  // The steps every object archive's read shares. A back-reference hands out the object read
  // earlier with one more reference for the caller; a new object is made from its stored class;
  // its own load runs with the stored class version current. Failures answer null or false and
  // set the error (kErrorFormat for a missing object or one that cannot be made,
  // kErrorWrongClass for one not of the requested class, which is then released).
  CmObject* handOutReference(CmObject* object, const char* className);
  CmObject* createObject(const ClassInfo* info, const char* className);
  bool loadObject(CmObject& object, int32_t version);
  // True for an object of the requested class (any class when null); else sets the error.
  bool isRequested(const CmObject* object, const char* className);

  // Counts one level of object nesting for the duration of a read or write.
  class NestingGuard {
   public:
    explicit NestingGuard(int32_t& depth) : depth(depth) { ++depth; }
    ~NestingGuard() { --depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool tooDeep() const { return depth > kMaxNesting; }

   private:
    int32_t& depth;
  };

  FStream* stream;
  bool writing;
  int32_t error = 0;
  int32_t currentVersion = 0;
  int32_t nesting = 0;
  bool lastWasReference = false;
};

// A CmObject holding one address: the written-items key of the object archive.
class FPointer : public CmObject {
 public:
  CM_DECLARE_CLASS(FPointer, CmObject)
  FPointer() = default;
  explicit FPointer(const void* address) : pointer(address) {}
  FPointer(const FPointer& other) = default;
  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;
  uint32_t hash(uint32_t buckets) const override;
  const void* pointer = nullptr;
};

// A CmObject holding one int32: the written-items value of the object archive.
class FIndex : public CmObject {
 public:
  CM_DECLARE_CLASS(FIndex, CmObject)
  FIndex() = default;
  explicit FIndex(int32_t value) : index(value) {}
  FIndex(const FIndex& other) = default;
  int32_t index = 0;
};

// Tags (int32, stream byte order): 0 null; k > 0 back-reference to item k; -1 a new class
// descriptor (counted name, int16 version) followed by the object's data; 0x80000000 | k an object
// of the class that is item k. Items number classes and shared objects from 1 in order of first
// appearance. Object data carries no length, so an unknown class ends the pass.
class FObjectArchive : public FBinaryArchive {
 public:
  FObjectArchive(FStream* stream, bool writing);
  ~FObjectArchive() override;

  using FBinaryArchive::readObject;
  using FBinaryArchive::writeObject;
  bool writeObject(const CmObject* object, bool shared) override;
  CmObject* readObject(const char* className, bool shared) override;
  bool writeClass(const ClassInfo* info) override;
  const ClassInfo* readClass() override;

 private:
  struct Item {
    int32_t version;
    const ClassInfo* classInfo;  // class items
    CmObject* object;            // shared objects; the archive holds one reference
  };
  bool readClassTag(int32_t tag, const ClassInfo*& info, int32_t& version);
  int32_t nextItem = 1;
  std::vector<Item> items;                               // reading
  std::unordered_map<const ClassInfo*, int32_t> writtenClasses;  // writing: class record -> item
  FWrittenObjects<int32_t> writtenObjects;                       // writing: shared object -> item
};
