// Program categories: the fixed tables that name categories and sub-categories, the five user
// favourite names, and the category index of content archives ("patchcategories.bin"), kept per
// mounted archive by one process-wide listener of the content file system.
#pragma once

#include <cstdint>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FLock.h"

class FFileArchive;
class FResourceArchive;
class FStream;
class VstArchiveFileSystem;
class VstPath;

// A program's category pair; category -100 means not known yet. Stored in the index as
// category * 65536 + sub-category.
struct ProgramCategoryRef {
  int16_t category = -100;
  int16_t subCategory = 0;
  bool operator==(const ProgramCategoryRef&) const = default;
};

// Null for a number not in the table.
const char* getCategoryName(int32_t category, bool shortName);
// "All" for sub-category -1; a user favourite text names category 1's sub-categories 2 to 6.
const char* getSubCategoryName(const ProgramCategoryRef& pair, bool shortName);
// Copies `text` into slot 0-4 (cut to 127 characters) and returns the position after its NUL in
// the source, so NUL-separated texts can be fed one after the other; null for a bad slot or text.
const char* setUserCategoryName(int32_t slot, const char* text);
// The index's category code (category * 65536 + sub-category) and back.
ProgramCategoryRef categoryOfCode(int64_t code);
int64_t codeOfCategory(const ProgramCategoryRef& pair);
// What a category code is called in the browser: "(No category)" for 0, "<category> - <sub>", or
// "? Unknown Category: c,s" when the tables name either part not.
std::string categoryCodeText(int64_t code);
// The rows of one category's sub-categories, in order, and the whole table's row count.
int32_t countSubCategories(int32_t category);
int32_t subCategoryRowCount();

class VsPatchCategoryIndex : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(VsPatchCategoryIndex, CmObject)
  CmObject* clone() const override { return new (std::nothrow) VsPatchCategoryIndex(*this); }

  static constexpr uint32_t kMagic = 0x74614350;  // "PCat"
  static constexpr int32_t kVersion = 1;
  static constexpr int32_t kMaxNameLength = 4095;
  // The NUL and the two 16-bit numbers.
  static constexpr int64_t kMinEntrySize = 5;

  struct Entry {
    std::string name;
    ProgramCategoryRef pair;
  };

  VsPatchCategoryIndex() = default;
  VsPatchCategoryIndex(const VsPatchCategoryIndex& other) = default;

  void addEntry(const char* name, const ProgramCategoryRef& pair);
  bool isEmpty() const { return entries.empty(); }
  bool lookup(const char* name, ProgramCategoryRef& out) const;
  bool removeEntry(const char* name);
  const std::vector<Entry>& getEntries() const { return entries; }

  // Refuses another magic or version (the list stays), and a file whose entries would run past
  // its end (the list is cleared).
  bool read(FStream& stream);
  bool write(FStream& stream) const;
  bool writeToArchive(FFileArchive& archive) const;

 private:
  std::vector<Entry> entries;
};

// The process-wide listener: one index per mounted archive.
class VsPatchCategoryListener : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(VsPatchCategoryListener, CmObject)
  CmObject* clone() const override { return nullptr; }

  VsPatchCategoryListener() = default;
  ~VsPatchCategoryListener() override;
  VsPatchCategoryListener(const VsPatchCategoryListener&) = delete;
  VsPatchCategoryListener& operator=(const VsPatchCategoryListener&) = delete;

  int32_t handleMessage(FMessage& message) override;
  // Registers with the file system (first, when it has no listener yet).
  void attach(VstArchiveFileSystem* fileSystem);
  bool lookupCategory(const VstPath& path, ProgramCategoryRef& out);
  bool hasIndex(const char* mountName);
  void clear();

  // The cache copy of a mount's index ("Patch Categories/<mount>.bin" in the user data folder).
  static bool cachePathOf(const char* mountName, std::string& out);
  // The mount's index from the cache copy or the archive, with the loose-file updates applied.
  static bool loadIndex(FResourceArchive& archive, const char* mountName, VsPatchCategoryIndex& index);

 private:
  FLock lock;
  VstArchiveFileSystem* attached = nullptr;
  std::map<std::string, VsPatchCategoryIndex*> indexes;
};

VsPatchCategoryListener& patchCategoryListener();
bool lookupCategory(const VstPath& path, ProgramCategoryRef& out);
// The index first, then the program file itself.
bool readProgramCategory(const VstPath& path, ProgramCategoryRef& out);
