// VstArchiveFileSystem: the process-wide file system of the instrument, which mounts content
// archives and answers paths "archive://<mount name>/<path inside>" from them; every other path
// takes the native behaviour.
//
// Sections: ArchiveEntry (one mounted archive), ArchiveUrl (a parsed address), VstArchiveStream
// (an open file inside an archive), ArchiveExportLog (the missing files of a build), the file
// system itself.
//
// Threads: the user-interface thread mounts and unmounts, the scan thread looks archives up, the
// streaming worker opens and closes archive streams. One lock guards the entry, listener and
// failed-path lists; use counts are atomic; listener messages go out after the lock is released,
// so a listener may call back into the file system.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FLock.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FPath.h"
#include "support/IVstFileSystem.h"
#include "support/VstFileStream.h"

class ArchiveInfo;
class FNPath;
class FStream;

class ArchiveEntry : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(ArchiveEntry, CmObject)
  CmObject* clone() const override { return nullptr; }

  // Takes over the caller's references on both.
  ArchiveEntry(FResourceArchive* archive, const char* name, bool created, ArchiveInfo* info);
  ~ArchiveEntry() override;
  ArchiveEntry(const ArchiveEntry&) = delete;
  ArchiveEntry& operator=(const ArchiveEntry&) = delete;

  FResourceArchive* archive = nullptr;
  CmStr name;
  bool created = false;
  std::atomic<int32_t> useCount{0};
  ArchiveInfo* info = nullptr;
  // Archive operations on one archive do not overlap: its tree and cache are not thread-safe.
  FLock archiveLock;
};

// A parsed archive address. `entry` holds a reference while the record lives.
struct ArchiveUrl {
  ArchiveUrl() = default;
  ~ArchiveUrl() { cmRelease(entry); }
  ArchiveUrl(const ArchiveUrl&) = delete;
  ArchiveUrl& operator=(const ArchiveUrl&) = delete;

  ArchiveEntry* entry = nullptr;
  FPath innerPath;  // leaf and folder inside the archive
  CmStr innerText;  // the inner path with '\' separators, as shown to users
  CmStr mountName;
};

class VstArchiveFileSystem;

class VstArchiveStream : public CmObject, public IVstFileStream {
 public:
  CM_CLASS_NAME_OPERATIONS(VstArchiveStream, CmObject)
  CmObject* clone() const override { return nullptr; }

  // Takes over the data stream; counts one more use on the entry and holds a reference on it.
  VstArchiveStream(VstArchiveFileSystem* owner, VstFileStream* stream, ArchiveEntry* entry, const FPath& innerPath,
                   FStream* data);
  ~VstArchiveStream() override;
  VstArchiveStream(const VstArchiveStream&) = delete;
  VstArchiveStream& operator=(const VstArchiveStream&) = delete;

  bool isOpen() override { return false; }
  bool setSize(int64_t) override { return false; }
  int64_t size() override;
  int64_t tell() override;
  void rewind() override;
  int64_t seek(int64_t offset, int32_t origin) override;
  void flush() override {}
  int64_t write(const void* data, int64_t count) override;
  int64_t read(void* data, int64_t count) override;
  bool importFrom(VstFileStream* source, IVstProgress* progress) override;
  bool exportTo(VstFileStream*, IVstProgress*) override { return false; }

 private:
  VstArchiveFileSystem* fileSystem;
  VstFileStream* owner;
  FPath innerPath;
  FStream* dataStream;
  ArchiveEntry* entry;
};

// Told by the archive about each file whose source is missing while it builds itself.
class ArchiveExportLog : public IResourceEntryHandler {
 public:
  explicit ArchiveExportLog(const FPath& archivePath);
  ~ArchiveExportLog() override;
  ArchiveExportLog(const ArchiveExportLog&) = delete;
  ArchiveExportLog& operator=(const ArchiveExportLog&) = delete;

  bool acceptSource(FNPath&) override { return true; }
  void beforeAdd(FResourceArchive&, FFileArchiveNode&) override {}
  void sourceMissing(FResourceArchive& archive, FFileArchiveNode& node, bool& abort) override;

  int32_t getMissingCount() const { return missingCount; }
  bool logWasOpened() const { return logStream != nullptr; }
  // "<archive>.log" beside the archive.
  static void logPathOf(const FPath& archivePath, FPath& out);

 private:
  FStream* logStream = nullptr;
  FPath* archivePath = nullptr;
  int32_t missingCount = 0;
};

class VstArchiveFileSystem : public VstDiskFileSystem {
 public:
  // Option bits.
  static constexpr uint32_t kAutoUnmount = 1;
  static constexpr uint32_t kCheckInfo = 2;

  VstArchiveFileSystem();
  ~VstArchiveFileSystem() override;
  VstArchiveFileSystem(const VstArchiveFileSystem&) = delete;
  VstArchiveFileSystem& operator=(const VstArchiveFileSystem&) = delete;

  bool exists(const VstPath* path) override;
  bool createDirectory(const VstPath* path) override;
  void getPathName(char* buffer, const VstPath* path) override;
  bool copyFile(const VstPath* source, const VstPath* target, int32_t flags, IVstProgress* progress) override;
  int64_t getModificationTime(const VstPath* path) override;
  IVstFileStream* createStream(VstFileStream* stream, int32_t mode) override;

  // The mount name goes to `name`; with `create` a new, empty archive is started for writing and
  // built when it is unmounted. `problem`, when given, gets why a mount failed, or what a mount
  // left out (entries whose names lead outside the archive); empty when there is nothing to say.
  bool mount(const FPath& archivePath, CmStr& name, bool create, std::string* problem = nullptr);
  bool unmount(const char* mountName);
  void mountAll();
  // References for the caller, or null.
  FResourceArchive* findArchive(const char* mountName);
  ArchiveInfo* findInfo(const char* mountName);
  // Appends a reference to each entry's info; the list's count.
  int32_t collectInfos(std::vector<ArchiveInfo*>& list);
  int32_t getUseCount(const char* mountName);
  bool isUnused(const char* mountName);
  bool getMountName(const FResourceArchive* archive, CmStr& out);
  bool makeArchiveUrl(VstPath& path, const char* mountName);
  void addListener(CmObject* receiver);
  void removeListener(CmObject* receiver);
  static void setGlobalFileSystem(VstArchiveFileSystem* instance);

  uint32_t getOptions() const { return options.load(std::memory_order_relaxed); }
  void setOptions(uint32_t value) { options.store(value, std::memory_order_relaxed); }
  bool isAllMounted() const { return allMounted.load(std::memory_order_acquire); }
  int32_t countEntries();

  // Parses `text`; false when it is no archive address. The entry (with a reference) is the one
  // of that mount name, or null. Inner paths with an empty, "." or ".." component, or that start
  // with a separator, name nothing: the parse succeeds with no entry.
  bool parseUrl(const char* text, ArchiveUrl& url);
  static bool isArchiveAddress(const char* text);
  // "archive://<mount>/<inner>" with '/' separators.
  static void formatAddress(CmStr& out, const char* mountName, const char* innerPath);

  // Called by a closing archive stream.
  void streamClosed(ArchiveEntry* entry);

 private:
  struct Message;
  bool parsePath(const VstPath* path, ArchiveUrl& url);
  ArchiveEntry* findEntryLocked(const char* mountName) const;
  ArchiveEntry* findEntryByPathLocked(const FPath& path) const;
  bool nameUsedLocked(const char* name) const;
  void uniqueNameLocked(const CmStr& base, CmStr& out) const;
  void notifyFailedMount(const FPath& archivePath);
  void sendChanged(const char* token, ArchiveInfo* info, bool mounted, bool created);
  void broadcast(FMessage& message);
  ArchiveInfo* readInfoFor(FResourceArchive& archive, const FPath& archivePath);
  void mountKnownArchivesOnce();

  FLock listLock;
  std::vector<ArchiveEntry*> entries;
  std::vector<CmObject*> listeners;
  std::vector<FPath*> failedPaths;
  std::atomic<uint32_t> options{0};
  std::atomic<bool> allMounted{false};
  std::atomic<bool> mountingAll{false};
};

// The path inside an archive of an inner text ('/' or '\' separated), from the archive's root.
FPath archiveInnerPath(const char* inner);

// The installed content file system, or null while the plug-in library has not made one.
VstArchiveFileSystem* getArchiveFileSystem();
