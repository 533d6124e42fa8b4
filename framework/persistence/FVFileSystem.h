// FVFileSystem: one file-system view on a package whether it is a folder on
// disk or a single archive file; paths are read relative to the view's root.
// FVfsHandler names which archive class serves which file type.
#pragma once

#include <cstdint>

#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FFileType.h"
#include "framework/runtime/FNPath.h"

class FVFileSystem;

// Makes and opens a file system for a path of the handler's type, or null.
using FVfsCreator = FFileSystem* (*)(FPath& path);

class FVfsHandler : public CmObject {
 public:
  CM_DECLARE_CLASS(FVfsHandler, CmObject)

  FVfsHandler() = default;
  FVfsHandler(const FFileType* type, FVfsCreator creator) : fileType(type), creator(creator) {}
  FVfsHandler(const FVfsHandler& other) = default;

  const FFileType* fileType = nullptr;  // registered elsewhere, not owned
  FVfsCreator creator = nullptr;
};

// Appends a handler to the process-wide list; the first one for a type wins.
void registerVfsHandler(const FFileType* type, FVfsCreator creator);

class FVFileIterator : public FFileIterator {
 public:
  CM_CLASS_NAME_OPERATIONS(FVFileIterator, FFileIterator)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FVFileIterator::classInfo; }

  FVFileIterator() = default;
  // Takes over the inner iterator and the translated folder; references the view.
  FVFileIterator(FVFileSystem* view, FFileIterator* inner, FPath* innerFolder);
  FVFileIterator(const FVFileIterator&) = delete;
  FVFileIterator& operator=(const FVFileIterator&) = delete;
  CmObject* clone() const override { return nullptr; }
  ~FVFileIterator() override;

  FPath* current() override { return entry; }
  FPath* next() override;
  void restart() override;

 private:
  FVFileSystem* view = nullptr;
  FFileIterator* inner = nullptr;
  FPath* innerFolder = nullptr;
  FPath* entry = nullptr;
};

class FVFileSystem : public FFileSystem {
 public:
  CM_CLASS_NAME_OPERATIONS(FVFileSystem, FFileSystem)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FVFileSystem::classInfo; }
  CmObject* clone() const override { return nullptr; }

  static constexpr uint8_t kReadAccess = 1;
  static constexpr uint8_t kWriteAccess = 2;

  FVFileSystem() = default;
  // A folder mounts that folder of the native file system; a file is served by
  // the first handler registered for its type.
  FVFileSystem(const FPath& path, bool readOnly);
  // Takes over the caller's reference to the file system.
  FVFileSystem(FFileSystem* inner, bool readOnly);
  ~FVFileSystem() override;
  FVFileSystem(const FVFileSystem&) = delete;
  FVFileSystem& operator=(const FVFileSystem&) = delete;

  virtual bool isValid() const { return inner != nullptr; }
  virtual void setWritable(bool writable);
  // New paths for the caller.
  virtual FPath* toInner(const FPath& path) const;
  virtual FPath* fromInner(const FPath& path) const;

  FStream* createStream(FPath& path, int32_t flags, int32_t* error) override;
  FStream* openStream(FPath& path, int32_t flags, int32_t* error) override;
  bool closeStream(FStream* stream) override;
  bool removeFile(FPath& path) override;
  bool exists(FPath& path) override;
  bool rename(FPath& path, const char* newName) override;
  bool move(FPath& source, FPath& destination, bool update) override;
  FPath* copy(FPath& source, FPath& destination, FCopyProgress* progress) override;
  bool createFolder(FPath& path) override;
  FPath* selectNewFolder(const char* title, FPath* start) override;
  FPath* selectFolder(const char* title, FPath* start) override { (void)title; (void)start; return nullptr; }
  bool setCurrentFolder(FPath& path) override;
  bool getVolumeName(FPath& path, CmStr& out) override;
  bool removeFolder(FPath& path, bool recursive) override;
  bool getFileTimes(FPath& path, CmTime* modified, CmTime* created) override;
  int64_t getStreamSize(FStream* stream) override;
  int64_t getFileSize(FPath& path) override;
  bool makeValidName(CmStr& name, char replacement) override;
  FFileIterator* newIterator(FPath* path, int32_t mode) override;

  FFileSystem* getInner() const { return inner; }
  FNPath* getRoot() const { return root; }
  uint8_t getAccess() const { return access; }

  // Every file below `folder` of one file system to the same paths in another.
  static bool copyFolderFiles(FFileSystem& source, FPath& folder, FFileSystem& target, FPath& targetFolder,
                              FCopyProgress* progress);

 private:
  bool writable() const { return inner && (access & kWriteAccess) != 0; }

  FPath* sourcePath = nullptr;
  FFileSystem* inner = nullptr;
  FNPath* root = nullptr;
  uint8_t access = kReadAccess;
};
