// FNFileSystem: the native file system; the one object through which the
// program opens, creates, removes, renames, moves and copies files and
// folders and asks about volumes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FNPath.h"

class CmContainer;
class CmTime;
namespace plat::shell {
struct MountEntry;
}
class FFileStream;
class IByteStream;

// The file system for code that only holds interfaces. Path arguments are
// path interfaces whose object must be a native path (else E_INVALIDARG);
// results are 0 done, 1 not done.
struct IFileSystem : public IUnknown {
  static constexpr GUID kInterfaceId{0xe75c4fcc, 0x3e32, 0x494d, {0x85, 0xf2, 0x27, 0x63, 0x85, 0x1c, 0xee, 0xd4}};
  static constexpr GUID kInterfaceId2{0xa1ebf758, 0x29f5, 0x42bb, {0x8c, 0x3f, 0x61, 0x65, 0xa2, 0x28, 0x4d, 0x4b}};
  virtual HRESULT fsCreateFile(IUnknown* path, int32_t flags, IByteStream** stream) = 0;
  virtual HRESULT fsOpenStream(IUnknown* path, int32_t flags, IByteStream** stream) = 0;
  virtual HRESULT fsCloseStream(IUnknown* stream) = 0;
  virtual HRESULT fsRemove(IUnknown* path) = 0;
  virtual HRESULT fsExists(IUnknown* path, int32_t* exists) = 0;
  virtual HRESULT fsRename(IUnknown* path, const char* newName) = 0;
  virtual HRESULT fsMove(IUnknown* source, IUnknown* destination, int32_t update) = 0;
  virtual HRESULT fsMakeValidName(char* buffer) = 0;
  virtual HRESULT fsMakePath(const char* text, IPath** path) = 0;
  virtual HRESULT fsFileDialog(int32_t save, const char* title, const FileTypeRecord* type, IPath** path) = 0;
  virtual HRESULT fsFolderExists(IUnknown* path) = 0;
  virtual HRESULT fsCreateFolder(IUnknown* path) = 0;
  virtual HRESULT fsVolumeSerialNumber(IUnknown* path, uint32_t* serial) = 0;
  virtual HRESULT fsFolderDialog(int32_t existing, const char* title, IUnknown* start, IPath** path) = 0;
  virtual HRESULT fsFileTime(IUnknown* path, int32_t which, CmTime* time) = 0;
  virtual HRESULT fsFileDialogList(const char* title, const FileTypeRecord* records, int32_t count, int32_t typeIndex,
                                   IUnknown* start, int32_t modeFlags, IUnknown** list) = 0;

 protected:
  ~IFileSystem() = default;
};

class FNFileSystem : public FFileSystem, public IFileSystem {
 public:
  CM_DECLARE_CLASS(FNFileSystem, FFileSystem)

  // Volume kinds (bits); all of them together.
  enum VolumeKind : int32_t { kFixed = 2, kRemovable = 4, kOptical = 8, kRam = 16, kNetwork = 32, kArchive = 64 };
  static constexpr int32_t kAllVolumes = 126;
  // Notification codes of notifyChange.
  enum Change : int32_t { kCreated = 1, kRemoved = 2, kRenamed = 4 };

  FNFileSystem();
  FNFileSystem(const FNFileSystem& other);
  ~FNFileSystem() override;

  // The process's file system; every other part calls through it.
  static FNFileSystem* instance();

  // The process's file system lives as long as the library; any other one (made by name, read
  // from an archive) counts its references like every object. Containers count through these
  // two, not through the COM face, so the exception must sit here.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  int32_t incrementRefCount() override;
  int32_t decrementRefCount() override;

  // IFileSystem. The dialogs answer 1: this build has no dialog layer.
  HRESULT fsCreateFile(IUnknown* path, int32_t flags, IByteStream** stream) override;
  HRESULT fsOpenStream(IUnknown* path, int32_t flags, IByteStream** stream) override;
  HRESULT fsCloseStream(IUnknown* stream) override;
  HRESULT fsRemove(IUnknown* path) override;
  HRESULT fsExists(IUnknown* path, int32_t* exists) override;
  HRESULT fsRename(IUnknown* path, const char* newName) override;
  HRESULT fsMove(IUnknown* source, IUnknown* destination, int32_t update) override;
  HRESULT fsMakeValidName(char* buffer) override;
  HRESULT fsMakePath(const char* text, IPath** path) override;
  HRESULT fsFileDialog(int32_t save, const char* title, const FileTypeRecord* type, IPath** path) override;
  HRESULT fsFolderExists(IUnknown* path) override;
  HRESULT fsCreateFolder(IUnknown* path) override;
  HRESULT fsVolumeSerialNumber(IUnknown* path, uint32_t* serial) override;
  HRESULT fsFolderDialog(int32_t existing, const char* title, IUnknown* start, IPath** path) override;
  HRESULT fsFileTime(IUnknown* path, int32_t which, CmTime* time) override;
  HRESULT fsFileDialogList(const char* title, const FileTypeRecord* records, int32_t count, int32_t typeIndex,
                           IUnknown* start, int32_t modeFlags, IUnknown** list) override;

  FStream* createStream(FPath& path, int32_t flags, int32_t* error) override;
  FStream* openStream(FPath& path, int32_t flags, int32_t* error) override;
  bool closeStream(FStream* stream) override;
  bool removeFile(FPath& path) override;
  bool exists(FPath& path) override;
  bool rename(FPath& path, const char* newName) override;
  bool move(FPath& source, FPath& destination, bool update) override;
  FPath* copy(FPath& source, FPath& destination, FCopyProgress* progress) override;
  bool createFolder(FPath& path) override;
  bool setCurrentFolder(FPath& path) override;
  bool getVolumeName(FPath& path, CmStr& out) override;
  bool removeFolder(FPath& path, bool recursive) override;
  bool getFileTimes(FPath& path, CmTime* modified, CmTime* created) override;
  int64_t getStreamSize(FStream* stream) override;
  int64_t getFileSize(FPath& path) override;
  bool makeValidName(CmStr& name, char replacement) override { return makeValidNameText(name, replacement); }
  FFileIterator* newIterator(FPath* path, int32_t mode) override;

  // Folder trees.
  virtual bool copyFolderStructure(FNPath& source, FNPath& destination);
  virtual void copyFolder(FNPath& source, FNPath& destination, int32_t depth);
  virtual bool removeEmptyFolders(FNPath& folder);
  virtual bool isFolderEmpty(FNPath& folder);
  virtual bool findFiles(const char* name, FNPath& folder, CmContainer& list);

  virtual bool moveToRecycleBin(FPath& path);
  virtual bool changeFileType(FNPath& path, const FFileType& type);
  virtual bool folderExists(FPath& path);
  virtual bool sizeText(FPath& path, CmStr& out, int32_t largestUnit);
  virtual void addVolumeListener(CmObject* listener);
  virtual void removeVolumeListener(CmObject* listener);
  virtual bool listVolumes(CmContainer& list, int32_t mask);
  virtual int32_t volumeKind(FPath& path);
  virtual const char* volumeKindName(int32_t kind);
  virtual FNPath* rootOf(const FNPath& path);
  // The mount point that holds the path ("/" at least); false for a path that is not native or
  // lies inside an archive. Two paths lie on one volume when their mount points are equal.
  bool mountPointOf(const FPath& path, std::string& out);
  // True for the mount point of a volume itself.
  bool isVolumeRoot(const FPath& path);
  // The volume's own label, as the medium carries it; false when it has none.
  bool getVolumeLabel(FPath& path, CmStr& out);
  virtual bool freeSpace(FPath& path, int64_t* freeBytes, int64_t* totalBytes);
  virtual bool isWritable(FPath& path);
  virtual bool setWritable(FPath& path, bool writable);
  virtual bool isHidden(FPath* path);
  virtual bool isAbsolute(const FPath& path) { return FNPath::absoluteFolderText(path.folderText().text()); }
  virtual bool isRootText(const char* text) { return FNPath::rootText(text); }
  virtual void notifyChange(int32_t code, FPath& path, FPath* oldPath) {
    (void)code;
    (void)path;
    (void)oldPath;
  }

  // Shell services.
  bool createShortcut(FNPath& target, FNPath& link);
  bool resolveShortcut(FNPath& path);
  bool showInFileManager(FNPath& path);
  bool openWithShell(const char* program, FNPath& path);

  // Volumes come from this mount-table text instead of the system's; empty
  // text goes back to the system's. For tests and diagnostics.
  void setMountTableText(const char* text);
  // Volume kinds and labels come from these folders in place of "/sys/block" and
  // "/dev/disk/by-label"; empty texts go back to those. For tests and diagnostics.
  void setDeviceFolders(const char* sysBlockRoot, const char* byLabelRoot);

  static bool makeValidNameText(CmStr& name, char replacement);
  static bool makeValidFolderText(CmStr& text, char replacement);

  // The existing file-system text for a path text: the exact text when it
  // exists, else the first match of each component ignoring case, else the
  // text unchanged.
  static std::string resolveCase(const std::string& text);
  // Names of a folder's entries ("." and ".." left out); empty when unreadable.
  static std::vector<std::string> listNames(const char* folderText);
  // The native text of a path ("/" for the root), or empty when it cannot be used.
  static std::string nativeText(const FPath& path);

  // Posts "VolMount" or "VolUnmount" with the volume's root folder under
  // "kRootPath" to every listener for each mount point that came or went
  // since the last check. The mount-table watcher calls it on every change.
  void checkVolumes();
  bool isWatchingVolumes() const;

  // File dialogs start in the folder last used for a file type.
  static CmCharString dialogFolderKey(const FFileType& type);
  bool recallDialogFolder(const FFileType& type, FNPath& folder) const;
  void rememberDialogFolder(const FFileType& type, const FNPath& chosen) const;

  int32_t countVolumeListeners() const;

 private:
  FFileStream* openDescriptor(FPath& path, int32_t flags, bool create, int32_t* error);

  std::string currentMountTable() const;
  int32_t classifyVolume(const plat::shell::MountEntry& entry) const;

  FNPath* lastFolder;
  CmLinkedList volumeListeners;  // not owning
  std::string mountTableText;
  std::string sysBlockFolder;
  std::string byLabelFolder;
  std::vector<std::string> knownMounts;
  mutable std::mutex volumeLock;  // listeners and known mounts; the watcher thread shares them
  std::unique_ptr<struct VolumeWatch> watch;
};
