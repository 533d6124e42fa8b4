// UIconCache: the small and large icons file lists and browsers show, one shell lookup per file
// type instead of one per file, named icons for the standard places and the drive kinds, and
// the two folder icons. The first cache made is the process-wide one. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmIList.h"
#include "framework/core/CmObject.h"

class FFileType;
class FPath;
class UBitmap;
class UIconBitmap;

// One key (a file type or a name) with its small (0) and large (1) icon.
class UIconEntry : public CmILink {
  CM_DECLARE_CLASS_NAME(UIconEntry, CmILink)

 public:
  // Takes over the key.
  explicit UIconEntry(CmObject* key);
  // Its own copy of the key and its own references on the icons.
  UIconEntry(const UIconEntry& other);
  UIconEntry& operator=(const UIconEntry&) = delete;
  ~UIconEntry() override;

  const CmObject* getKey() const { return key; }
  UBitmap* getIcon(int32_t sizeIndex) const;
  // Takes over the caller's reference; the old icon is released unless it is the same.
  void setIcon(UBitmap* icon, int32_t sizeIndex);

 private:
  CmObject* key = nullptr;
  UBitmap* icons[2] = {nullptr, nullptr};
};

class UIconCache : public CmObject {
 public:
  enum SizeIndex : int32_t { kSmall = 0, kLarge = 1 };

  // When the shell's icons are fetched: at once, or at the cache's first use (any lookup or
  // store), so a plug-in whose editor never opens spends none of its start-up on them.
  enum class ShellIcons { kNow, kAtFirstUse };

  // Becomes the process-wide cache when there is none, and fetches the small folder icons of
  // the folder that holds the module; with kAtFirstUse, those and the standard icons
  // (loadStandardIcons) come at the first use, before what that use asks or stores.
  explicit UIconCache(ShellIcons when = ShellIcons::kNow);
  UIconCache(const UIconCache&) = delete;
  UIconCache& operator=(const UIconCache&) = delete;
  ~UIconCache() override;

  static UIconCache* getInstance() { return instance; }

  // A new icon holding a copy of the shell's, or null. A drive text ("C:") is asked with a
  // backslash appended.
  static UIconBitmap* getShellIcon(const FPath& path, bool open, int32_t sizeIndex);
  static UIconBitmap* getSpecialFolderIcon(int32_t csidl, int32_t sizeIndex);

  // Without adopt a reference is taken. The entry with an equal key gets the icon at that index;
  // a new entry with a copy of the key is added when there is none.
  void setIcon(const FFileType& type, UBitmap* icon, bool adopt, int32_t sizeIndex);
  void setIcon(const char* name, UBitmap* icon, bool adopt, int32_t sizeIndex);
  // A skin bitmap of that name for the file type.
  void setIcon(const FFileType& type, const char* skinBitmapName, int32_t sizeIndex);
  // No reference added; null when nothing is stored.
  UBitmap* getIcon(const FFileType& type, int32_t sizeIndex) const;
  UBitmap* getIcon(const char* name, int32_t sizeIndex) const;
  // "Floppy" (4), "CD-ROM" (8), "Network Drive" (32), else "Harddisk".
  UBitmap* getDriveIcon(int32_t driveType, int32_t sizeIndex) const;
  // The standard places and one icon per drive kind present now.
  void loadStandardIcons();
  // No reference added; null when there is none. Programs and links are never cached.
  UBitmap* getIconForPath(FPath& path, bool open, int32_t sizeIndex);
  // With a new reference, or null.
  static UBitmap* iconFor(FPath& path, int32_t sizeIndex);

  void setFolderIcons(UBitmap* closed, UBitmap* open);
  UBitmap* getFolderIcon(bool open) const;
  // Takes a reference; returned for URLs that resolve to nothing.
  void setDefaultIcon(UBitmap* icon);
  int32_t countEntries() const;

 private:
  void fetchFolderIcons();
  // The deferred fetch, once, before anything else reads or changes the cache.
  void takeUpShellIcons() const;
  UIconEntry* findEntry(const CmObject& key) const;
  void storeIcon(CmObject* ownedKey, UBitmap* icon, bool adopt, int32_t sizeIndex);

  static UIconCache* instance;
  UBitmap* closedFolder = nullptr;
  UBitmap* openFolder = nullptr;
  UBitmap* defaultIcon = nullptr;
  CmILinkedList entries;
  bool shellIconsPending = false;
};
