// VstPresetStore: the instrument's named presets for parts of its editor, kept by category
// in one XML file per store, with the factory file's entries protected from change.
#pragma once

#include <cstdint>

#include "support/VstPlugObject.h"

class IVstPluginIdentity;
class VstPath;
class VstPresetItem;

// Makes a new item for an element name; null when the name is not one of the category's.
using VstPresetItemFactory = VstPresetItem* (*)(const char* elementName);

class VstPresetEntry : public VstPlugObject {
 public:
  enum Flags : int32_t { kFactory = 1, kProtected = 2 };
  static constexpr int32_t kNameSize = 256;

  ~VstPresetEntry() override;
  // Both bits keep the entry from being overwritten or deleted; only the factory bit keeps
  // it out of the user file.
  bool isProtected() const { return (flags & (kFactory | kProtected)) != 0; }

  char name[kNameSize] = {};
  VstPresetItem* item = nullptr;  // owned
  int32_t flags = 0;
};

struct VstPresetCategory {
  char name[VstPresetEntry::kNameSize] = {};  // empty when not in use
  VstPresetItemFactory factory = nullptr;
  VstPresetEntry** entries = nullptr;  // owned, with the entries
  int32_t capacity = 0;
  int32_t count = 0;
};

// Used on the user-interface thread only.
class VstPresetStore : public VstPlugObject {
 public:
  static constexpr int32_t kCategoryCount = 20;
  static constexpr int32_t kGrowth = 10;

  VstPresetStore();
  VstPresetStore(const VstPresetStore&) = delete;
  VstPresetStore& operator=(const VstPresetStore&) = delete;
  ~VstPresetStore() override;

  bool registerCategory(int32_t index, const char* name, VstPresetItemFactory factory);
  int32_t firstFreeCategory() const;
  int32_t findCategory(const char* name) const;
  const char* categoryName(int32_t category) const;

  int32_t entryCount(int32_t category) const;
  VstPresetEntry* entryAt(int32_t category, int32_t i) const;
  int32_t findEntry(int32_t category, const char* name) const;
  VstPresetItem* createItem(int32_t category, const char* elementName) const;
  // The name is made legal for the file and cut to 255 bytes; the item is owned from here.
  VstPresetEntry* addEntry(int32_t category, const char* name, VstPresetItem* item);
  void removeEntry(int32_t category, int32_t i);
  // The entry's item becomes the given one (the old one is deleted); without an entry the item
  // is deleted. Needs no store: a preset target fills the entry it is handed.
  static void setEntryItem(VstPresetEntry* entry, VstPresetItem* item);
  void clearCategory(int32_t category);

  // Entries added before a failure stay; false when the file cannot be read or parsed.
  bool load(const VstPath* path);
  // The same reader over a document in memory; the modified flag follows the entries added.
  bool loadText(const char* text, int32_t length);
  // Entries read here are factory entries.
  bool loadFactory(const VstPath* path);
  // Loads the main file of the folder and, when the user agrees, imports the other ".xml"
  // files there; those are deleted by the next successful save, once the file holding their
  // presets is written. False when the main file is missing or does not parse.
  bool loadUser(const VstPath* folder, const char* mainFileName);
  // Writes a temporary file beside the path and renames it over the path, so a failed write
  // leaves the old file whole.
  bool save(const VstPath* path);

  // The one store of the library, shared by every plug-in instance. The first open registers
  // the categories (through the given function), loads the factory file beside the library and
  // the user file in the user data folder; the last close saves the user file when presets
  // changed and clears every category. Open and close come in pairs.
  static constexpr const char* kFileName = "VarnixPlayer Presets.xml";
  static constexpr const char* kUserFolderName = "VarnixPlayer Presets";
  using CategoryRegistration = void (*)(VstPresetStore& store);
  static VstPresetStore& shared();
  static void openShared(IVstPluginIdentity* plugin, CategoryRegistration registerCategories);
  static void closeShared(IVstPluginIdentity* plugin);
  static int32_t sharedUsers();

  const char* rootName() const { return root; }
  void setRootName(const char* name);
  bool isModified() const { return modified; }
  void setModified(bool value) { modified = value; }
  bool isLoadingFactory() const { return loadingFactory; }

 private:
  friend class VstPresetStoreReader;
  bool writeTo(class VstFileStream& stream) const;
  void deleteImportedFiles();
  bool rememberImported(const char* text);

  char root[VstPresetEntry::kNameSize] = "PresetRoot";
  VstPresetCategory categories[kCategoryCount];
  bool modified = false;
  bool loadingFactory = false;
  // Files imported by loadUser, deleted after the next successful save.
  char** imported = nullptr;
  int32_t importedCount = 0;
};

// Reads the whole file into a new buffer (freed with delete[]); false when the path does not
// exist, the file is empty or fewer bytes came in than its size.
bool readWholeFile(const VstPath* path, char** data, int64_t* size);
// Replaces every character that would break an attribute value written as it is ('"', '<',
// '>', '&') with '_', in place.
void makeLegalXmlName(char* text);
