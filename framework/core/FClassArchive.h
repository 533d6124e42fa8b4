// FClassArchive: the binary object archive with a length before every object's data, for files
// that must stay readable across program versions.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>

#include "framework/core/FBinaryArchive.h"

// Tags (int32, stream byte order; offsets relative to where the archive began): 0 null; n > 0
// back-reference to the object whose length field is at n; a class chain (ancestor records -2,
// then the class record -1, each a counted name and an int16 version) followed by int32 length L
// and L bytes; 0x80000000 | c an object of the class described at c, then L and the data.
// Objects of unknown classes read as null without error and are skipped by their length.
class FClassArchive : public FBinaryArchive {
 public:
  FClassArchive(FStream* stream, bool writing);
  ~FClassArchive() override;  // gives back every reference taken with holdObject

  using FBinaryArchive::readObject;
  using FBinaryArchive::writeObject;
  bool writeObject(const CmObject* object, bool shared) override;
  CmObject* readObject(const char* className, bool shared) override;
  int32_t getClassVersion(const char* className) const override;
  bool holdObject(CmObject* object) override;
  // A class chain followed by an empty length.
  bool writeClass(const ClassInfo* info) override;
  // Reads a class reference and its length, skips the length's bytes and makes the stored version
  // current; null for an unknown class.
  const ClassInfo* readClass() override;

 private:
  struct ObjectEntry {
    CmObject* object;   // the archive holds one reference of its own
    int32_t holdCount;  // further references taken by holdObject
  };
  struct ClassEntry {
    const ClassInfo* info;  // null for a class this program does not know
    int32_t version;        // -1 for an unknown class
  };
  enum class Reference { failed, none, object };

  int64_t offsetHere();
  bool writeClassChain(const ClassInfo* info);
  bool writeClassRecord(int32_t marker, const ClassInfo* info);
  bool readClassRecord(int32_t offset);
  Reference readReference(int32_t& tag, const ClassEntry*& entry, int32_t& length);
  void skipTo(int64_t position);

  int64_t baseOffset = 0;
  std::unordered_map<const ClassInfo*, int32_t> writtenClasses;  // writing: class record -> offset
  FWrittenObjects<int32_t> writtenObjects;                       // writing: shared object -> offset
  std::map<int32_t, ObjectEntry> objects;            // reading, by offset of the length field
  std::map<int32_t, ClassEntry> classes;             // reading, by offset of the record
};
