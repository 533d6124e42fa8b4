// Presets and preset lists: FPreset (a named, stored copy of an object), FPresetList (named
// presets with sub-lists, kept in memory), FPresetListOwnFile (the same, saved in a file of its
// own) and FFilePresetList (a list mirroring one folder, one file per preset).
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class CmContainer;
class FNPath;

class FPreset : public CmObject {
 public:
  CM_DECLARE_CLASS(FPreset, CmObject)
  enum Flags : int32_t { kModifiable = 1, kRenamed = 2 };

  FPreset() = default;  // for reading: flags 0
  // Takes a reference to the object; modifiable, not renamed.
  FPreset(CmObject* object, const char* name);
  FPreset(const FPreset& other);
  FPreset& operator=(const FPreset&) = delete;
  ~FPreset() override;

  // By name, in the process-wide comparison mode.
  int32_t compare(const CmObject* other) const override;
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

  const CmStr& getName() const { return name; }
  void setName(const char* text) { name = text; }
  CmObject* getObject() const { return object; }  // no reference added
  void setObject(CmObject* value);                 // takes its own reference
  int32_t getFlags() const { return flags; }
  void setModifiable(bool on) { flags = on ? (flags | kModifiable) : (flags & ~kModifiable); }
  bool isModifiable() const { return (flags & kModifiable) != 0; }
  void setRenamed(bool on) { flags = on ? (flags | kRenamed) : (flags & ~kRenamed); }
  bool isRenamed() const { return (flags & kRenamed) != 0; }

 private:
  CmStr name;
  CmObject* object = nullptr;
  int32_t flags = 0;
};

class FPresetList : public CmObject {
 public:
  CM_DECLARE_CLASS(FPresetList, CmObject)
  enum StorageKind : int32_t { kMemory = 0, kOwnFile = 1, kFolder = 2 };

  explicit FPresetList(const char* name = nullptr);
  FPresetList(const FPresetList& other);
  FPresetList& operator=(const FPresetList&) = delete;
  ~FPresetList() override;

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

  virtual int32_t countPresets();
  // "" for a preset without a name, null for an index out of range.
  virtual const char* getPresetName(int32_t index);
  // A memory list's stored object (no reference added); a folder list's object read from
  // its file, which the caller owns.
  virtual CmObject* getPresetObject(int32_t index);
  virtual bool renamePreset(int32_t index, const char* name);
  virtual bool isPresetModifiable(int32_t index);
  virtual bool isPresetRenamed(int32_t index);
  virtual void clearPresetRenamed(int32_t index);
  // Index -1 appends. The index of the new preset, or -1.
  virtual int32_t addPreset(CmObject* object, const char* name, bool modifiable, int32_t index);
  virtual bool removePreset(int32_t index);
  virtual bool removeFixedPresets();
  virtual bool collectObjects(CmContainer& container);
  virtual void retain() {}
  virtual void releaseList() {}
  virtual int32_t countSubLists();
  virtual FPresetList* getSubList(int32_t index);
  virtual FPresetList* findSubList(const char* name);
  virtual FPresetList* addSubList(const char* name);
  virtual int32_t getStorageKind() const { return kMemory; }

  // Moves the other list's presets and sub-lists into this one; the caller releases the other.
  void merge(FPresetList& other);
  // Takes the other list's name, presets and sub-lists in place of its own, as a copy takes them.
  void assign(const FPresetList& other);

  const CmStr& getName() const { return name; }
  void setName(const char* text) { name = text; }
  FPreset* presetAt(int32_t index) const;
  CmArray& getPresets() { return presets; }

 protected:
  CmStr name;
  CmArray presets;
  CmArray subLists;
};

class FPresetListOwnFile : public FPresetList {
 public:
  CM_DECLARE_CLASS(FPresetListOwnFile, FPresetList)
  explicit FPresetListOwnFile(const char* name = nullptr) : FPresetList(name) {}
  FPresetListOwnFile(const FPresetListOwnFile& other) = default;
  int32_t getStorageKind() const override { return kOwnFile; }
};

class FFilePresetList : public FPresetList {
 public:
  CM_DECLARE_CLASS(FFilePresetList, FPresetList)

  FFilePresetList() = default;
  // The list's name is the folder's leaf name; without a stem it is that name with blanks
  // made '_'.
  FFilePresetList(const FNPath& folder, const char* stem);
  FFilePresetList(const FFilePresetList& other);
  ~FFilePresetList() override;

  int32_t countPresets() override;
  const char* getPresetName(int32_t index) override;
  CmObject* getPresetObject(int32_t index) override;
  bool renamePreset(int32_t index, const char* name) override;
  bool isPresetModifiable(int32_t index) override;
  bool isPresetRenamed(int32_t index) override;
  void clearPresetRenamed(int32_t index) override;
  int32_t addPreset(CmObject* object, const char* name, bool modifiable, int32_t index) override;
  bool removePreset(int32_t index) override;
  bool collectObjects(CmContainer& container) override;
  void retain() override;
  void releaseList() override;
  int32_t countSubLists() override;
  FPresetList* getSubList(int32_t index) override;
  FPresetList* findSubList(const char* name) override;
  FPresetList* addSubList(const char* name) override;
  int32_t getStorageKind() const override { return kFolder; }

  const FNPath* getFolder() const { return folder; }
  const CmStr& getStem() const { return stem; }
  // The preset file's root element: the stem followed by "Preset".
  CmStr rootElement() const;

 private:
  void scan();
  FNPath* presetPath(const char* presetName) const;  // new, for the caller

  FNPath* folder = nullptr;
  bool scanned = false;
  CmStr stem;
};

// Reads a container of objects in its archive form and hands each object of the class, with
// its one reference, to `take`; the others are released.
bool readArchivedObjects(FBinaryArchive& archive, const char* className, const std::function<void(CmObject*)>& take);

// The stem of a folder list's files: the name with every blank made '_'.
CmStr presetStemOf(const char* name);
