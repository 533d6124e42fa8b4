// Class-info records and the process-wide class registry that creates objects by name.
#pragma once

#include <cstdint>

class CmObject;

// One constant-initialised static record per class that can be named at run
// time. Records are never freed or moved; the registry only points at them.
struct ClassInfo {
  using Creator = CmObject* (*)();

  const char* name;
  const char* keyName;  // element name in attribute documents; an alias replaces it
  const ClassInfo* parent;
  uint16_t instanceSize;
  uint16_t version;
  Creator creator;

  constexpr ClassInfo(const char* className, const ClassInfo* parentRecord, Creator create, uint16_t size,
                      uint16_t archiveVersion)
      : name(className), keyName(className), parent(parentRecord), instanceSize(size),
        version(archiveVersion), creator(create) {}

  // Fills the record (key name = name) and inserts it into the registry,
  // creating the registry on first use. Returns the record.
  static ClassInfo* construct(ClassInfo* record, const char* name, const ClassInfo* parent, Creator creator,
                              uint16_t size, uint16_t version);
  // Makes `aliasName` create instances of `target`, and makes the target's
  // objects appear under the alias in attribute documents.
  static ClassInfo* constructAlias(ClassInfo* record, ClassInfo* target, const char* aliasName);

  // Inserts an already filled, constant-initialised record.
  static const ClassInfo* enroll(ClassInfo* record);

  CmObject* create() const { return creator ? creator() : nullptr; }
  bool inheritsFrom(const char* className) const;

  const char* getName() const { return name; }
  const char* getKeyName() const { return keyName; }
  const ClassInfo* getParent() const { return parent; }
  uint16_t getVersion() const { return version; }
};

// The name-keyed table of class-info records. Filled on the loading thread
// before other threads exist, read-only afterwards; it has no lock.
class ClassRegistry {
 public:
  static ClassRegistry* instance();  // null before the first record and after destruct
  static ClassRegistry* construct();  // creates the empty registry when none exists
  static void destruct();             // frees the table, never the records

  static const ClassInfo* find(const char* name);
  static CmObject* createByName(const char* name);

  void add(const ClassInfo* record);  // after any record of an equal name
  bool remove(const ClassInfo* record);
  const ClassInfo* lookup(const char* name) const;
  int32_t count() const;

 private:
  ClassRegistry();
  ~ClassRegistry();
  struct Table;
  Table* table;
};
