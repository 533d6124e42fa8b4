// ArchiveInfo: the description of a content archive ("archive.xml" at its root), its pictures,
// and ArchiveInfoCache, the process-wide memory of every archive the program has seen (the file
// "archives" in the user data folder, completed from the installed-archive list).
//
// Threads: infos are made and changed on the user-interface thread; the scan thread reads them
// (categories are built under the info's own lock).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmDate.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FLock.h"
#include "framework/core/FUID.h"
#include "browser/ProgramCategories.h"

class FAttributes;
class FFileArchive;
class FPath;
class FStream;
class UDIBitmap;

// One picture of an archive ("archive-icon", "archive-image"): its PNG bytes, which the archive
// and the cache store as they came, and the bitmap decoded from them, which the browser and the
// info dialog draw.
class ArchiveResource : public CmObject {
 public:
  CM_DECLARE_CLASS(ArchiveResource, CmObject)

  ArchiveResource() = default;
  ArchiveResource(const char* resourceName, std::vector<uint8_t> picture);
  // Shares the other's decoded bitmap.
  ArchiveResource(const ArchiveResource& other);
  ArchiveResource& operator=(const ArchiveResource&) = delete;
  ~ArchiveResource() override;

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // Decoded at 32 bits with the constant alpha 255 on the first ask, so a process that never
  // draws an archive never decodes one; borrowed, null when the bytes are no picture.
  // User-interface thread.
  UDIBitmap* getBitmap() const;
  bool hasBitmap() const { return getBitmap() != nullptr; }
  // Whatever the bytes hold, they are kept: a picture the process cannot decode now is not lost
  // from the archive or the cache.
  bool hasPicture() const { return !png.empty(); }
  const std::vector<uint8_t>& getPng() const { return png; }

  CmStr name;

 private:
  void forgetBitmap();

  std::vector<uint8_t> png;
  mutable UDIBitmap* bitmap = nullptr;
  mutable bool decoded = false;
};

class ArchiveInfo : public CmObject {
 public:
  CM_DECLARE_CLASS(ArchiveInfo, CmObject)

  ArchiveInfo() = default;
  ArchiveInfo(const ArchiveInfo& other);
  ArchiveInfo& operator=(const ArchiveInfo&) = delete;
  ~ArchiveInfo() override;

  virtual bool isValid() const;
  virtual void setAttribute(const char* name, const char* value);
  virtual void getAttribute(CmStr& out, const char* name) const;

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // The info of an open archive's "archive.xml" with its pictures, for the caller; null when
  // the file is missing or describes no valid info.
  static ArchiveInfo* readArchiveInfo(FFileArchive& archive);
  // Writes "archive.xml" and the pictures into the archive.
  bool writeArchiveInfo(FFileArchive& archive) const;
  // The "archive.xml" text of this info.
  bool writeXml(FStream& stream) const;
  // Reads "archive.xml" text; false when the stream holds no parsable document.
  bool readXml(FStream& stream);

  // 32 upper-case hex digits, or the braced form.
  void getGuidText(CmStr& out, bool braced) const;
  ArchiveResource* findResource(const char* resourceName) const;  // borrowed
  // The decoded picture of that name (borrowed), or null.
  UDIBitmap* getResourceBitmap(const char* resourceName) const;
  void setResource(ArchiveResource* resource, bool replace);       // takes the reference
  // Pairs with a negative sub-category match every sub-category of their category.
  bool hasCategory(const ProgramCategoryRef& pair);

  const FPath* getPath() const { return path; }
  void setPath(const FPath* newPath);  // a copy of its own

  CmTime modificationTime;
  FUID guid;
  CmStr friendlyName, shortName, manufacturer, comment, website;
  CmStr vstUniqueId;
  std::vector<ArchiveResource*> resources;

 private:
  void buildCategories();

  FPath* path = nullptr;
  FLock categoryLock;
  bool categoriesBuilt = false;
  std::vector<ProgramCategoryRef> categories;
};

class ManufacturerInfo : public ArchiveInfo {
 public:
  CM_DECLARE_CLASS(ManufacturerInfo, ArchiveInfo)
  ManufacturerInfo() = default;
  ManufacturerInfo(const ManufacturerInfo& other) = default;
};

class ArchiveInfoCache : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(ArchiveInfoCache, CmObject)
  CmObject* clone() const override { return nullptr; }

  ArchiveInfoCache() = default;
  ~ArchiveInfoCache() override;
  ArchiveInfoCache(const ArchiveInfoCache&) = delete;
  ArchiveInfoCache& operator=(const ArchiveInfoCache&) = delete;

  // The process-wide instance with one more reference; made and loaded on first use.
  static ArchiveInfoCache* getArchiveInfoCache(bool importRegistry);

  // References for the caller, or null.
  ArchiveInfo* lookupByPath(const FPath& archivePath);
  ArchiveInfo* lookupByMountName(const char* text);
  void add(ArchiveInfo* info);  // adds its own reference
  bool removeByPath(const FPath& archivePath);
  // Appended copies, for the caller to release.
  int32_t collectPaths(std::vector<FPath*>& list);
  // Appended references, for the caller to release.
  int32_t collectMissing(std::vector<ArchiveInfo*>& list);
  bool save();

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;

  // The settings-store key of the installed-archive list ("Software\Quillmark\<set name>").
  static void registryKeyOf(CmStr& out, const char* contentSetName);
  // What the first use does: "archives" read and sorted out, then the registry import.
  void load(bool importRegistry);

 private:
  void sortOut();
  void importFromRegistry();

  FLock lock;
  std::vector<ArchiveInfo*> infos;
  std::vector<ArchiveInfo*> missing;
};

// Drops the process's own reference on the cache; the last reference writes "archives".
void releaseArchiveInfoCache();
