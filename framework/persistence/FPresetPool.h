// FPresetPool: the process-wide owner of preset lists, found or made by name and kind, loaded
// and saved with the settings.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/runtime/FNPath.h"

class FFilePresetList;
class FNPath;
class FPresetList;

class FPresetPool : public CmObject {
 public:
  CM_DECLARE_CLASS(FPresetPool, CmObject)
  using LoadedHook = void (*)();

  FPresetPool();
  FPresetPool(const FPresetPool& other);
  FPresetPool& operator=(const FPresetPool&) = delete;
  ~FPresetPool() override;

  // The process-wide pool.
  static FPresetPool& instance();

  // The memory list of that name (no reference added), made when missing.
  FPresetList* getList(const char* name, bool ownFile);
  // Kinds 0 and 1 give memory lists; others a folder list on <parent or the settings
  // folder>/Presets/<name>, shared while its users hold it. Hand every list back with
  // FPresetList::releaseList.
  FPresetList* getPresetList(const char* name, int32_t kind, const FNPath* parentFolder);
  // Reads "RAMPresets" and the preset-list files of the folder; false without "RAMPresets".
  bool loadAll(const FNPath& folder);
  // Writes "RAMPresets" and one preset-list file per own-file list; true.
  bool saveAll(const FNPath& folder);
  // Run in registration order after every pool load.
  static void addLoadedHook(LoadedHook hook);

  // The settings store's load and save of the pool.
  static void loadWithSettings();
  static void saveWithSettings();
  // The same over given folders: the user's and the factory's "Presets" folders and the legacy
  // "Presets2.bin", which is deleted by the first save after it was imported.
  void loadFrom(FNPath& userFolder, FNPath& factoryFolder, FNPath& legacyFile);
  void saveTo(FNPath& userFolder, FNPath& legacyFile);

  // A folder list given back by its last user leaves the pool.
  void forgetFolderList(FFilePresetList* list);
  int32_t countMemoryLists() const { return memoryLists.count(); }
  int32_t countFolderLists() const { return folderLists.count(); }
  // Empties the pool (tests).
  void clear();

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  bool loadFromArchive(FBinaryArchive& archive) override;

 private:
  CmLinkedList memoryLists;  // owned
  CmLinkedList folderLists;  // not owned
  bool ramPresetsWritten = false;
  bool legacyToDelete = false;  // "Presets2.bin" was read and waits for the next save
  FNPath legacyFile;
};
