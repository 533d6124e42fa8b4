// FArchiveManager: the process-wide registry of archives mounted as volumes
// of the native file system. A native path "name:\\VOLUME\path" addresses
// "\path" inside the archive mounted as VOLUME.
#pragma once

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmString.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/IArchiveRouter.h"

// Describes an archive to mount; owns the mounted file system.
class IMountSource {
 public:
  virtual bool describeMount(FFileSystem*& fileSystem, CmStr& name, CmStr& volume) = 0;
  // The entry of this source is gone.
  virtual void mountReleased() = 0;

 protected:
  ~IMountSource() = default;
};

class FileSystemEntry : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(FileSystemEntry, CmObject)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FileSystemEntry::classInfo; }
  CmObject* clone() const override { return nullptr; }

  FileSystemEntry() = default;
  explicit FileSystemEntry(IMountSource* source) : source(source) {}
  ~FileSystemEntry() override;
  FileSystemEntry(const FileSystemEntry&) = delete;
  FileSystemEntry& operator=(const FileSystemEntry&) = delete;

  CmString name;
  CmString volume;
  FFileSystem* fileSystem = nullptr;  // borrowed: the source keeps it alive
  IMountSource* source = nullptr;     // borrowed
};

class FFileIteratorUrlWrapper : public FFileIterator {
 public:
  CM_CLASS_NAME_OPERATIONS(FFileIteratorUrlWrapper, FFileIterator)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FFileIteratorUrlWrapper::classInfo; }
  CmObject* clone() const override { return nullptr; }

  FFileIteratorUrlWrapper() = default;
  // Takes over the path inside the archive.
  FFileIteratorUrlWrapper(FFileSystem& archive, FPath* archiveFolder, const char* prefix);
  ~FFileIteratorUrlWrapper() override;
  FFileIteratorUrlWrapper(const FFileIteratorUrlWrapper&) = delete;
  FFileIteratorUrlWrapper& operator=(const FFileIteratorUrlWrapper&) = delete;

  FPath* current() override;
  FPath* next() override;
  void restart() override {}

 private:
  FPath* wrap(FPath* inner);

  FNPath entry;
  FPath* archiveFolder = nullptr;
  CmCharString prefix;
  FFileIterator* inner = nullptr;
};

class FArchiveManager : public CmObject, public IArchiveRouter {
 public:
  CM_CLASS_NAME_OPERATIONS(FArchiveManager, CmObject)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FArchiveManager::classInfo; }
  CmObject* clone() const override { return nullptr; }

  FArchiveManager();
  ~FArchiveManager() override;
  FArchiveManager(const FArchiveManager&) = delete;
  FArchiveManager& operator=(const FArchiveManager&) = delete;

  bool mount(IMountSource* source);
  bool unmount(IMountSource* source);
  bool isArchivePath(const FPath& path) override;
  FFileSystem* getFileSystemOf(const FPath& path) override;
  FFileIterator* newArchiveIterator(const FPath& path) override;
  // A new folder path of the volume root, or null.
  FNPath* getVolumeRoot(const char* volume);
  void listVolumes(CmContainer& list) override;
  int32_t countMounted() const { return entries.count(); }

  FPath* newArchivePath(const FPath& path) override;
  bool getVolumePrefix(const FPath& path, CmStr& out) override;
  bool isVolumeRoot(const FPath& path) override;
  void releaseRouter() override;

  // Text helpers over an archive path's full text.
  static void getArchiveName(const FPath& path, CmStr& out);
  static void getVolumeOf(const FPath& path, CmStr& out);
  static void volumePrefixOf(const FPath& path, CmStr& out);
  // The path inside the archive ("\" for the volume root itself) with the
  // given path's folder flag; an empty path when the prefix does not match.
  static FPath* toArchivePath(const FPath& path);
  static bool isRootOfVolume(const FPath& path);

 private:
  FileSystemEntry* find(const char* volume) const;

  CmArray entries;  // owned, in mount order
};

// The process-wide manager, made on first use; installs it as the native
// file system's archive router.
FArchiveManager* getArchiveManager();
void releaseArchiveManager();
