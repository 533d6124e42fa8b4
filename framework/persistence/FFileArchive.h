// FFileArchive: a file system whose files live inside one container (a file
// or an open stream), with its directory as a tree of FFileArchiveNode
// objects, read streams as windows onto the container, and an extraction
// cache on disk that makes entries writable. The container format belongs to
// subclasses (FResourceArchive).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmIList.h"
#include "framework/core/CmStr.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FNPath.h"

class FFileArchive;
class FStream;

class FFileArchiveNode : public CmILink {
 public:
  CM_DECLARE_ABSTRACT_CLASS(FFileArchiveNode, CmILink)

  static constexpr uint32_t kDeleted = 1;
  // The entry's data is a file on disk: its cache file or its attached file.
  static constexpr uint32_t kReplaced = 2;
  static constexpr uint32_t kStoreUncompressed = 4;

  FFileArchiveNode();
  // A copy has no parent, no children and shares the attached path.
  FFileArchiveNode(const FFileArchiveNode& other);
  ~FFileArchiveNode() override;
  FFileArchiveNode& operator=(const FFileArchiveNode&) = delete;

  virtual bool isFolder() const = 0;
  virtual void getDisplayName(CmStr& out) const = 0;
  virtual void getName(CmStr& out) const = 0;
  virtual void setName(const char* text) = 0;
  virtual int64_t getOffset() const = 0;
  virtual int64_t getStoredSize() const = 0;
  virtual int64_t getSize() const = 0;

  // Folders before files, then by name without regard to case.
  bool isEqual(const CmObject* other) const override;
  int32_t compare(const CmObject* other) const override;

  void addChild(FFileArchiveNode* child);  // takes over the caller's reference
  // A new path for the caller: the node's archive path ("\" separated from the root).
  FPath* getPath() const;
  // Folder children only; names compare without regard to case.
  FFileArchiveNode* findChildFolder(const char* name) const;
  // The first child of either kind with that name.
  FFileArchiveNode* findChild(const char* name) const;
  int32_t countFiles(bool countFolders, bool recursive, int64_t* totalSize) const;
  void dump(FStream& out, int32_t depth) const;

  FFileArchiveNode* getParent() const { return parent; }
  CmILinkedList& getChildren() { return children; }
  const CmILinkedList& getChildren() const { return children; }
  uint32_t getNodeFlags() const { return nodeFlags; }
  void setNodeFlags(uint32_t value) { nodeFlags = value; }
  bool isDeleted() const { return (nodeFlags & kDeleted) != 0; }
  bool isReplaced() const { return (nodeFlags & kReplaced) != 0; }
  FPath* getAttachedPath() const { return attached; }
  void setAttachedPath(FPath* path);  // adds its own reference

 private:
  FFileArchiveNode* parent = nullptr;
  CmILinkedList children;  // owns its elements
  uint32_t nodeFlags = 0;
  FPath* attached = nullptr;
};

class FFileArchiveIterator : public FFileIterator {
 public:
  CM_DECLARE_CLASS_NAME(FFileArchiveIterator, FFileIterator)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FFileArchiveIterator::classInfo; }

  FFileArchiveIterator() = default;
  // Holds a reference on the archive, so the tree outlives the listing.
  FFileArchiveIterator(FFileArchive* archive, FFileArchiveNode* folder);
  FFileArchiveIterator(const FFileArchiveIterator& other);
  ~FFileArchiveIterator() override;

  FPath* current() override;
  FPath* next() override;
  void restart() override;

 private:
  FFileArchive* archive = nullptr;
  FFileArchiveNode* folder = nullptr;
  FFileArchiveNode* position = nullptr;
  FPath entry;
};

class FFileArchive : public FFileSystem {
 public:
  CM_CLASS_NAME_OPERATIONS(FFileArchive, FFileSystem)
  static ClassInfo classInfo;
  const ClassInfo* getClassInfo() const override { return &FFileArchive::classInfo; }
  // An archive holds an open container and owns a cache folder on disk; a
  // copy would close or delete what its source still uses, so none is made.
  CmObject* clone() const override { return nullptr; }

  static constexpr uint8_t kPersistentCache = 1;
  // Each read stream opens the container file again, so entries can be read
  // from several threads at once.
  static constexpr uint8_t kOwnHandles = 2;

  // Longest cache path text; a longer one fails the operation that needs it.
  static constexpr int32_t kMaxCachePath = 260;

  FFileArchive();
  explicit FFileArchive(const FPath& containerPath);
  // References the stream and never closes it.
  explicit FFileArchive(FStream* container);
  ~FFileArchive() override;
  FFileArchive(const FFileArchive&) = delete;
  FFileArchive& operator=(const FFileArchive&) = delete;

  // Archive operations.
  virtual bool createFromFolder(FNPath& folder, int32_t flags, FCopyProgress* progress, const FUID* engineId);
  virtual bool open();
  virtual bool save(int32_t flags, FPath* target, FCopyProgress* progress);
  virtual bool close();
  virtual bool scanOverlay(bool createMissing);
  virtual bool extractFile(FPath& archivePath, FNPath& targetFolder, FCopyProgress* progress);
  virtual bool extractFolder(FPath& archiveFolder, FNPath& targetFolder, FCopyProgress* progress);
  virtual bool attachFile(FPath& archivePath, FPath& file);
  virtual FFileArchiveNode* newNode(bool folder);
  virtual FStream* openEntryStream(FFileArchiveNode& node);

  // File-system operations; paths are paths inside the archive.
  FStream* createStream(FPath& path, int32_t flags, int32_t* error) override;
  FStream* openStream(FPath& path, int32_t flags, int32_t* error) override;
  bool closeStream(FStream* stream) override;
  bool removeFile(FPath& path) override;
  bool exists(FPath& path) override;
  bool rename(FPath& path, const char* newName) override;
  bool getFileTimes(FPath& path, CmTime* modified, CmTime* created) override;
  int64_t getStreamSize(FStream* stream) override;
  int64_t getFileSize(FPath& path) override;
  FFileIterator* newIterator(FPath* path, int32_t mode) override;

  // The data of one entry: its cache or attached file, or a window onto the
  // container. Write access first copies the entry to its cache file.
  virtual FStream* openNodeStream(FFileArchiveNode& node, int32_t mode, int32_t* error);
  // The entry's data into a file on disk; a failed copy leaves no file.
  bool copyNodeToDisk(FFileArchiveNode& node, FNPath& target, FCopyProgress* progress);

  // Made on first use below the per-user cache folder "~Cache".
  FNPath* getCacheFolder();
  // Replaces the cache folder (adds a reference); the archive never removes a
  // folder it was given.
  void setCacheFolder(FNPath* folder);
  FFileArchiveNode* findNode(const FPath& path) const;
  FFileArchiveNode* makeNodePath(const FPath& path);
  // A new path for the caller, or null when the text would be too long.
  FNPath* getCachePath(const FPath& path, FFileArchiveNode& node);
  void dumpTree(FStream& out) const;

  uint8_t getFlags() const { return flags; }
  void setFlags(uint8_t value) { flags = value; }
  FPath* getContainerPath() const { return containerPath; }
  FFileArchiveNode* getRoot() const { return root; }
  bool isOpen() const { return containerStream != nullptr; }

  // The name an entry gets on disk: separators and the names "." and ".."
  // cannot lead out of the folder it is written to.
  static void diskNameOf(const char* entryName, CmStr& out);

 protected:
  // For subclasses that read or build the tree.
  void setRoot(FFileArchiveNode* node);  // takes over the reference; releases the old tree
  FFileArchiveNode* takeRoot();          // hands the tree over; the archive has none then
  void setContainerStream(FStream* stream);  // takes over the reference

  bool extractNode(FFileArchiveNode& node, FNPath& targetFolder, FCopyProgress* progress, int32_t divisor);
  // A new cache path for the caller from the entry's names, or null.
  FNPath* cachePathOf(const std::vector<std::string>& parts, bool folder);

  FPath* containerPath = nullptr;
  FStream* containerStream = nullptr;
  FFileArchiveNode* root = nullptr;
  FNPath* cacheFolder = nullptr;
  uint8_t flags = 0;

 private:
  bool cacheIsOurs = false;       // the cache folder was made by this archive
};
