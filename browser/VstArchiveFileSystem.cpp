// The content file system: archive addresses, archive streams, mounting and the archive export.
#include "browser/VstArchiveFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "browser/ArchiveInfo.h"
#include "framework/core/CmDate.h"
#include "framework/core/FMessage.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/desk/windows/dialogs/UAlert.h"
#include "framework/desk/windows/dialogs/UProgressBar.h"
#include "framework/desk/windows/dialogs/UProgressDialog.h"
#include "support/VstPath.h"

namespace {
// The instance that setGlobalFileSystem installed, or null. No reference is taken, so the
// destructor has to take the instance out again.
std::atomic<VstArchiveFileSystem*> gInstalled{nullptr};

// The archive's copy progress shown in a progress dialog with Abort, open from the first begin to
// the last end. Positions beyond the bar's 31 bits are scaled down by the divisor the copy asks for.
class ArchiveBuildProgress final : public FCopyProgress {
 public:
  // The dialog and the base class get the address of the same flag, so one press of Abort is seen
  // by both.
  explicit ArchiveBuildProgress(const char* title) : dialog(new UProgressDialog(title, &cancelled, 0)) {
    setCancelFlag(&cancelled);
  }
  ~ArchiveBuildProgress() {
    dialog->close();
    dialog->release();
  }
  // A copy would share the dialog and go on pointing at the flag of the first object.
  ArchiveBuildProgress(const ArchiveBuildProgress&) = delete;
  ArchiveBuildProgress& operator=(const ArchiveBuildProgress&) = delete;

  // Only the outermost begin opens the dialog and only its matching end closes it: begin, begin,
  // end, end opens once and closes once. A surplus end is ignored, so the count does not fall
  // below zero.
  void begin() override {
    if (nesting++ == 0) dialog->open();
  }
  void end() override {
    if (nesting > 0 && --nesting == 0) dialog->close();
  }
  void setText(const char* text) override { dialog->setText(text); }
  void setRange(int64_t maximum) override { dialog->getBar()->setMax(static_cast<int32_t>(maximum)); }
  // The full 64-bit position is kept for getPosition; the dialog gets a 32-bit value.
  void setPosition(int64_t position) override {
    at = position;
    dialog->setValue(static_cast<int32_t>(position));
  }
  int64_t getPosition() override { return at; }
  bool isCanceled() override { return cancelled != 0 || FCopyProgress::isCanceled(); }

 private:
  UProgressDialog* dialog;
  uint8_t cancelled = 0;
  int32_t nesting = 0;
  int64_t at = 0;
};

// isArchiveAddress compares exactly seven characters of this word, so a word of another length
// needs that number changed too.
constexpr const char* kProtocol = "archive";
constexpr const char* kChangedMessage = "Vst File System Changed";
constexpr const char* kKilledMessage = "Vst File System Killed";
constexpr int64_t kCopyBlock = 16384;

// One component of an inner path that may name an entry: not empty, not "." or "..".
bool safeComponent(const char* begin, size_t length) {
  if (length == 0) return false;
  if (length == 1 && begin[0] == '.') return false;
  if (length == 2 && begin[0] == '.' && begin[1] == '.') return false;
  return true;
}

// Checks each part between backslashes: "Kits\Snare.wav" passes, while "Kits\..\Snare.wav", a
// doubled backslash and a trailing backslash fail. Slashes must have been turned into backslashes
// before, since only those split the text here.
bool safeInnerText(const std::string& inner) {
  size_t start = 0;
  for (;;) {
    const size_t end = inner.find('\\', start);
    const size_t stop = end == std::string::npos ? inner.size() : end;
    if (!safeComponent(inner.data() + start, stop - start)) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// An FNPath is copied as it is; any other path is rebuilt from its full text and its kind.
FNPath nativePathOf(const FPath& path) {
  if (path.isKindOf("FNPath")) return static_cast<const FNPath&>(path);
  return FNPath(path.fullText().text(), path.getKind());
}

// Either the native comparison or equal text is enough. A null first path matches nothing, which
// covers an archive without a container path.
bool samePath(const FPath* a, const FPath& b) {
  if (!a) return false;
  return nativePathOf(*a).isEqual(&b) || a->hasSameText(b);
}
}  // namespace

// "Kits\Snare.wav" becomes "/Kits/Snare.wav"; null or empty text becomes "/".
FPath archiveInnerPath(const char* inner) {
  // From the archive's root, as the archive names its own entries.
  std::string text = inner ? inner : "";
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.empty() || text.front() != '/') text.insert(text.begin(), '/');
  return FPath(text.c_str(), FPath::kFile);
}

VstArchiveFileSystem* getArchiveFileSystem() { return gInstalled.load(std::memory_order_acquire); }

// --- ArchiveEntry ------------------------------------------------------------------------------

ArchiveEntry::ArchiveEntry(FResourceArchive* openArchive, const char* mountName, bool wasCreated,
                           ArchiveInfo* archiveInfo)
    : archive(openArchive), name(mountName), created(wasCreated), info(archiveInfo) {}

// The entry owns one reference to the archive and one to the info, both taken over by the
// constructor without an addRef. This runs when the last holder lets go, which may be a stream or
// a lookup that outlived the unmount.
ArchiveEntry::~ArchiveEntry() {
  if (archive) archive->close();
  cmRelease(archive);
  cmRelease(info);
}

// --- VstArchiveStream --------------------------------------------------------------------------

VstArchiveStream::VstArchiveStream(VstArchiveFileSystem* owningSystem, VstFileStream* stream, ArchiveEntry* archiveEntry,
                                   const FPath& inner, FStream* data)
    : fileSystem(owningSystem), owner(stream), innerPath(inner), dataStream(data), entry(archiveEntry) {
  // Two counts with two jobs: the reference keeps the entry's memory alive, while the use count
  // makes unmount refuse as long as the stream is open.
  entry->addRef();
  entry->useCount.fetch_add(1, std::memory_order_acq_rel);
}

VstArchiveStream::~VstArchiveStream() {
  {
    // The archive is shared by all its streams, so the data stream is closed under the archive's
    // lock.
    FScopedLock held(entry->archiveLock);
    entry->archive->closeStream(dataStream);
  }
  // Must fall before streamClosed, which unmounts only at a use count of zero. The reference goes
  // last because streamClosed still reads the entry.
  entry->useCount.fetch_sub(1, std::memory_order_acq_rel);
  // The file system outlives every stream the instrument opens: it goes last at library end.
  if (fileSystem && (fileSystem->getOptions() & VstArchiveFileSystem::kAutoUnmount)) fileSystem->streamClosed(entry);
  cmRelease(entry);
}

// Seeks to the end, takes the answer as the size and seeks back, so the caller's position is the
// same afterwards.
int64_t VstArchiveStream::size() {
  const int64_t at = dataStream->tell();
  const int64_t end = dataStream->seek(0, 2);
  dataStream->seek(at, 0);
  return end;
}

int64_t VstArchiveStream::tell() { return dataStream->tell(); }
void VstArchiveStream::rewind() { dataStream->seek(0, 0); }
int64_t VstArchiveStream::seek(int64_t offset, int32_t origin) { return dataStream->seek(offset, origin); }
int64_t VstArchiveStream::write(const void* data, int64_t count) { return dataStream->write(data, count); }
int64_t VstArchiveStream::read(void* data, int64_t count) { return dataStream->read(data, count); }

// Copies from the source's current position to its end. A closed source is opened for the copy and
// closed again; one that is already open stays open and is not rewound. A read error, a short
// write or a cancel gives false, and the blocks written before it are not taken back.
bool VstArchiveStream::importFrom(VstFileStream* source, IVstProgress* progress) {
  if (!source || !owner) return false;
  const bool opened = !source->isOpen();
  if (opened && !source->open(kVstOpenRead)) return false;
  uint8_t block[kCopyBlock];
  int64_t done = 0;
  bool ok = true;
  for (;;) {
    const int64_t got = source->read(block, kCopyBlock);
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (owner->write(block, got) != got) {
      ok = false;
      break;
    }
    // When each read fills the block, 40000 bytes arrive as 16384, 16384 and 7232, and the
    // progress hears 16384, 32768 and 40000.
    done += got;
    if (progress) {
      progress->setBytesDone(done);
      if (progress->isCanceled()) {
        ok = false;
        break;
      }
    }
  }
  if (opened) source->close();
  return ok;
}

// --- ArchiveExportLog --------------------------------------------------------------------------

ArchiveExportLog::ArchiveExportLog(const FPath& path) : archivePath(static_cast<FPath*>(nativePathOf(path).clone())) {}

ArchiveExportLog::~ArchiveExportLog() {
  if (logStream) FNFileSystem::instance()->closeStream(logStream);
  cmRelease(archivePath);
}

// The log lies beside the archive under the same name with its extension replaced, so an archive
// "Drums.xyz" gets "Drums.log".
void ArchiveExportLog::logPathOf(const FPath& path, FPath& out) {
  FNPath log = nativePathOf(path);
  CmStr stem;
  log.getNameWithoutExtension(stem, false);
  stem.appendString(CmStr(".log"));
  log.setName(stem.text());
  out = log;
}

void ArchiveExportLog::sourceMissing(FResourceArchive& archive, FFileArchiveNode& node, bool& abort) {
  // The build goes on without the file; the log says which and where it was looked for.
  abort = false;
  // Counted before the log is opened, so that unmount reports an incomplete export even when no
  // log can be written.
  ++missingCount;
  FNFileSystem* files = FNFileSystem::instance();
  // The log is created at the first missing file, so an export that misses nothing leaves no log
  // behind. If it cannot be created, the next missing file tries again.
  if (!logStream && archivePath && files) {
    FNPath log;
    logPathOf(*archivePath, log);
    logStream = files->createStream(log, FFileSystem::kWrite, nullptr);
  }
  if (!logStream) return;
  CmRef<FPath> inner(node.getPath());
  CmStr expected;
  // An attached file is expected at its attached path; for any other entry the archive names the
  // place in its cache.
  if (FPath* attached = node.getAttachedPath()) {
    expected = attached->fullText().text();
  } else if (inner) {
    CmRef<FNPath> cache(archive.getCachePath(*inner, node));
    if (cache) expected = cache->fullText().text();
  }
  std::string text = "File missing: ";
  text += inner ? inner->fullText().text() : "";
  text += "\r\n- should be at ";
  text += expected.text() ? expected.text() : "";
  text += "\r\n";
  logStream->write(text.data(), static_cast<int64_t>(text.size()));
}

// --- Parsing -----------------------------------------------------------------------------------

bool VstArchiveFileSystem::isArchiveAddress(const char* text) {
  if (!text) return false;
  const char* scheme = std::strstr(text, "://");
  if (!scheme || scheme - text != 7 || std::strncmp(text, kProtocol, 7) != 0) return false;
  const char* host = scheme + 3;
  const char* slash = std::strchr(host, '/');
  return slash && slash > host && slash[1] != 0;
}

// The counterpart of parseUrl. The mount name must hold no slash, because parseUrl ends the name
// at the first one.
void VstArchiveFileSystem::formatAddress(CmStr& out, const char* mountName, const char* innerPath) {
  std::string inner = innerPath ? innerPath : "";
  std::replace(inner.begin(), inner.end(), '\\', '/');
  out.printf("%s://%s/%s", kProtocol, mountName ? mountName : "", inner.c_str());
}

// True means that the text is an archive address, not that anything was found: url.entry is null
// for an unusable inner path or an archive that is not mounted. Callers must test the entry and
// must not turn to the disk after a true. An entry that was found carries a reference held by the
// url.
bool VstArchiveFileSystem::parseUrl(const char* text, ArchiveUrl& url) {
  if (!isArchiveAddress(text)) return false;
  const char* host = std::strstr(text, "://") + 3;
  const char* slash = std::strchr(host, '/');
  url.mountName = CmStr(host, static_cast<int32_t>(slash - host));
  std::string inner = slash + 1;
  std::replace(inner.begin(), inner.end(), '/', '\\');
  // One trailing separator is dropped, so "Kits/" names the folder "Kits"; a second one fails the
  // check below.
  if (!inner.empty() && inner.back() == '\\') inner.pop_back();
  url.innerText = inner.c_str();
  // The url may have been used before, so the entry of an earlier parse is let go first.
  cmRelease(url.entry);
  // A path that could climb out of its folder or names no entry is answered as "nothing".
  if (inner.empty() || inner.front() == '\\' || !safeInnerText(inner)) return true;
  url.innerPath = archiveInnerPath(inner.c_str());
  {
    FScopedLock held(listLock);
    url.entry = findEntryLocked(url.mountName.text());
    // The reference is taken while the lock is held, because right after it an unmount may drop
    // the list's own.
    if (url.entry) url.entry->addRef();
  }
  // The mountingAll test keeps a lookup made during mountAll, for example by a listener, from
  // starting it again. The call is made without listLock, which mount takes for itself.
  if (!url.entry && !allMounted.load(std::memory_order_acquire) && !mountingAll.load(std::memory_order_acquire)) {
    // A host project whose samples lie in content archives plays after a restart although
    // nothing mounted them yet: the archives the program knows are mounted at first need.
    mountAll();
    FScopedLock held(listLock);
    url.entry = findEntryLocked(url.mountName.text());
    if (url.entry) url.entry->addRef();
  }
  return true;
}

bool VstArchiveFileSystem::parsePath(const VstPath* path, ArchiveUrl& url) {
  return path && parseUrl(path->textPointer(), url);
}

// The caller holds listLock. The entry comes back without a reference of its own, so whoever uses
// it beyond the lock must call addRef first.
ArchiveEntry* VstArchiveFileSystem::findEntryLocked(const char* mountName) const {
  if (!mountName) return nullptr;
  for (ArchiveEntry* entry : entries)
    if (entry->name.compare(mountName) == 0) return entry;
  return nullptr;
}

ArchiveEntry* VstArchiveFileSystem::findEntryByPathLocked(const FPath& path) const {
  for (ArchiveEntry* entry : entries)
    if (samePath(entry->archive->getContainerPath(), path)) return entry;
  return nullptr;
}

// --- IVstFileSystem ----------------------------------------------------------------------------

VstArchiveFileSystem::VstArchiveFileSystem() = default;

VstArchiveFileSystem::~VstArchiveFileSystem() {
  // Sent first, while the listeners are still registered and the entries are still in the list.
  FMessage killed(kKilledMessage);
  broadcast(killed);
  // Only the installed instance takes itself out, so that another one installed since then stays
  // in place.
  if (getArchiveFileSystem() == this) setGlobalFileSystem(nullptr);
  std::vector<ArchiveEntry*> gone;
  {
    FScopedLock held(listLock);
    for (FPath* path : failedPaths) cmRelease(path);
    failedPaths.clear();
    // The entries are moved out under the lock and released after it, since releasing the last
    // reference closes the archive.
    gone.swap(entries);
    listeners.clear();
  }
  for (ArchiveEntry* entry : gone) cmRelease(entry);
}

bool VstArchiveFileSystem::exists(const VstPath* path) {
  ArchiveUrl url;
  if (!parsePath(path, url)) return VstDiskFileSystem::exists(path);
  if (!url.entry) return false;
  // The reference in the url keeps the entry alive, so the archive's own lock is enough and the
  // list stays free for other threads.
  FScopedLock held(url.entry->archiveLock);
  return url.entry->archive->exists(url.innerPath);
}

bool VstArchiveFileSystem::createDirectory(const VstPath* path) {
  ArchiveUrl url;
  if (!parsePath(path, url)) return VstDiskFileSystem::createDirectory(path);
  // Makes nothing in the archive; the answer only says whether the archive is mounted.
  return url.entry != nullptr;
}

// Writes a name for display: an archive with the short name "Drums" and the inner text
// "Kits\Snare.wav" give "Drums\Kits\Snare.wav". The buffer must hold VstPath::kBufferSize bytes,
// and longer text is cut.
void VstArchiveFileSystem::getPathName(char* buffer, const VstPath* path) {
  if (!buffer) return;
  ArchiveUrl url;
  if (!parsePath(path, url)) {
    VstDiskFileSystem::getPathName(buffer, path);
    return;
  }
  CmStr title;
  if (url.entry && url.entry->info) {
    title = url.entry->info->shortName;
  } else if (CmRef<ArchiveInfoCache> cache{ArchiveInfoCache::getArchiveInfoCache(true)}) {
    CmRef<ArchiveInfo> known(cache->lookupByMountName(url.mountName.text()));
    if (known) title = known->shortName;
  }
  if (title.isEmpty()) title = "???";
  std::snprintf(buffer, VstPath::kBufferSize, "%s%c%s", title.text(), '\\', url.innerText.text() ? url.innerText.text() : "");
}

bool VstArchiveFileSystem::copyFile(const VstPath* source, const VstPath* target, int32_t flags,
                                    IVstProgress* progress) {
  ArchiveUrl from;
  ArchiveUrl to;
  // Both paths are parsed before the choice: with no archive involved the disk copies, and only a
  // copy from the disk into an archive goes on below.
  const bool sourceInArchive = parsePath(source, from);
  const bool targetInArchive = parsePath(target, to);
  if (!sourceInArchive && !targetInArchive) return VstDiskFileSystem::copyFile(source, target, flags, progress);
  // What lies in an archive stays there: copying out is not offered.
  if (sourceInArchive) return false;
  if (!to.entry) return false;
  // Attaches the source by its path instead of sending its bytes through a stream, so the file has
  // to stay where it is until unmount builds the archive.
  if (flags & kVstCopyByReference) {
    FNPath file(source->textPointer(), FPath::kFile);
    FScopedLock held(to.entry->archiveLock);
    return to.entry->archive->attachFile(to.innerPath, file);
  }
  return copyThroughStreams(source, target, progress);
}

// Within an archive, 0 stands both for an archive that is not mounted and for an entry without
// times.
int64_t VstArchiveFileSystem::getModificationTime(const VstPath* path) {
  ArchiveUrl url;
  if (!parsePath(path, url)) return VstDiskFileSystem::getModificationTime(path);
  if (!url.entry) return 0;
  CmTime modified;
  FScopedLock held(url.entry->archiveLock);
  if (!url.entry->archive->getFileTimes(url.innerPath, &modified, nullptr)) return 0;
  return static_cast<int64_t>(modified.getSeconds());
}

IVstFileStream* VstArchiveFileSystem::createStream(VstFileStream* stream, int32_t mode) {
  if (!stream) return nullptr;
  ArchiveUrl url;
  if (!parsePath(&stream->getPath(), url)) return VstDiskFileSystem::createStream(stream, mode);
  if (!url.entry) return nullptr;
  FStream* data = nullptr;
  {
    FScopedLock held(url.entry->archiveLock);
    FResourceArchive& archive = *url.entry->archive;
    data = archive.openStream(url.innerPath, mode, nullptr);
    // Writing opens an existing entry first and creates one only when that fails; the other modes
    // do not create entries.
    if (!data && mode == kVstOpenWrite) data = archive.createStream(url.innerPath, mode, nullptr);
  }
  if (!data) return nullptr;
  auto* made = new (std::nothrow) VstArchiveStream(this, stream, url.entry, url.innerPath, data);
  // Without the stream object nobody else would close the data stream, so it is closed here.
  if (!made) {
    FScopedLock held(url.entry->archiveLock);
    url.entry->archive->closeStream(data);
  }
  return made;
}

// --- Mounting ----------------------------------------------------------------------------------

bool VstArchiveFileSystem::nameUsedLocked(const char* name) const { return findEntryLocked(name) != nullptr; }

// The caller must keep listLock until the name is in the list, or two mounts could choose the same
// one. With "Drums" and "Drums(1)" taken, the base "Drums" gives "Drums(2)"; an empty base gives
// "arch1", then "arch2".
void VstArchiveFileSystem::uniqueNameLocked(const CmStr& base, CmStr& out) const {
  if (!base.isEmpty() && !nameUsedLocked(base.text())) {
    out = base;
    return;
  }
  for (int32_t n = 1;; ++n) {
    CmStr candidate;
    if (base.isEmpty()) {
      candidate.printf("arch%d", n);
    } else {
      // The base is text, never a format: a name such as "100%" stays as it is.
      CmStr number;
      number.printf("(%d)", n);
      candidate = base;
      candidate.appendString(number);
    }
    if (!nameUsedLocked(candidate.text())) {
      out = candidate;
      return;
    }
  }
}

// Gives the caller a reference of its own, or null when the archive holds no readable info. The
// cached info is preferred and the archive is read only when that is absent or too old. Either way
// the info gets the current path, and the archive gets a cache folder named by the guid.
ArchiveInfo* VstArchiveFileSystem::readInfoFor(FResourceArchive& archive, const FPath& archivePath) {
  CmRef<ArchiveInfoCache> cache(ArchiveInfoCache::getArchiveInfoCache(true));
  ArchiveInfo* info = cache ? cache->lookupByPath(archivePath) : nullptr;
  if (info) {
    FNPath file = nativePathOf(archivePath);
    CmTime modified;
    // Info older than the file is dropped, and the null left by cmRelease leads into the read
    // below. If the file's time cannot be had, the cached info stands.
    if (FNFileSystem::instance()->getFileTimes(file, &modified, nullptr) &&
        info->modificationTime.getSeconds() < modified.getSeconds())
      cmRelease(info);
  }
  if (!info) info = ArchiveInfo::readArchiveInfo(archive);
  if (!info) return nullptr;
  info->setPath(&archivePath);
  // Room for 32 hex digits, four hyphens, two braces and the final zero.
  char guid[39];
  info->guid.toRegistryString(guid);
  FNPath images("Images", FNPath::kUserData, FPath::kFolder, nullptr, true);
  CmRef<FNPath> extraction(new (std::nothrow) FNPath(guid, images, FPath::kFolder));
  FNFileSystem* files = FNFileSystem::instance();
  // The parent folder has to exist before the guid's folder can be made in it.
  if (!files->folderExists(images)) files->createFolder(images);
  if (extraction && !files->folderExists(*extraction)) files->createFolder(*extraction);
  if (extraction) archive.setCacheFolder(extraction.get());
  if (cache) cache->add(info);
  return info;
}

namespace {

// An entry's name is one leaf of its folder: a separator in it, or "." or "..", would make a path
// built from it stand for a place outside the archive's tree.
bool leadsOutside(const char* name) {
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return true;
  return std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
}

// Takes the entries whose names lead outside the archive out of the tree; their names go to
// `refused`.
void refuseEntriesLeadingOutside(FFileArchiveNode& folder, std::string& refused) {
  for (CmILink* link = folder.getChildren().getFirst(); link;) {
    auto* node = static_cast<FFileArchiveNode*>(link);
    // The next link is read before the node may be removed, because the loop cannot go on from a
    // node that has left the list.
    link = link->getNext();
    CmStr name;
    node->getName(name);
    if (leadsOutside(name.text())) {
      refused += std::string(refused.empty() ? "" : ", ") + "\"" + name.text() + "\"";
      folder.getChildren().remove(static_cast<CmObject*>(node));
    } else if (node->isFolder()) {
      // Only folders that stay are searched; a refused folder leaves together with everything
      // below it.
      refuseEntriesLeadingOutside(*node, refused);
    }
  }
}

}  // namespace

// A file is mounted once: if it already is, the answer is its present name and true, or false when
// it was to be created. The name is an input only when creating; on success it holds the name
// finally chosen. The slow opening runs without listLock, which is why the list is checked before
// it and again after it.
bool VstArchiveFileSystem::mount(const FPath& archivePath, CmStr& name, bool create, std::string* problem) {
  const FNPath path = nativePathOf(archivePath);
  auto say = [problem](const std::string& text) {
    if (problem) *problem = text;
  };
  // Clears an old text. A text can be left even by a successful mount, namely when entries were
  // refused.
  say("");
  {
    FScopedLock held(listLock);
    if (ArchiveEntry* known = findEntryByPathLocked(path)) {
      if (create) return false;
      name = known->name;
      return true;
    }
    // Only files that lacked a description are remembered here; a file that failed to open is
    // tried again at the next call.
    for (FPath* failed : failedPaths)
      if (samePath(failed, path)) {
        say("it holds no archive description (archive.xml)");
        return false;
      }
  }
  CmRef<FResourceArchive> archive(new (std::nothrow) FResourceArchive(path));
  if (!archive) return false;
  bool opened;
  if (create) {
    opened = archive->create(0, nullptr);
  } else {
    archive->setFlags(FFileArchive::kPersistentCache | FFileArchive::kOwnHandles);
    opened = archive->open();
  }
  if (!opened) {
    say(create ? std::string("the file cannot be created") : archive->getOpenProblem());
    archive->close();
    notifyFailedMount(path);
    return false;
  }
  if (!create && archive->getRoot()) {
    std::string refused;
    refuseEntriesLeadingOutside(*archive->getRoot(), refused);
    if (!refused.empty()) say("refused entries whose names lead outside the archive: " + refused);
  }
  if (!create) archive->scanOverlay(true);
  ArchiveInfo* info = nullptr;
  // When creating, or without kCheckInfo, the info stays null and no description is demanded.
  if (!create && (getOptions() & kCheckInfo)) {
    info = readInfoFor(*archive, path);
    if (!info) {
      say("it holds no archive description (archive.xml)");
      {
        FScopedLock held(listLock);
        failedPaths.push_back(static_cast<FPath*>(path.clone()));
      }
      archive->close();
      notifyFailedMount(path);
      return false;
    }
  }
  CmStr base;
  // With info the guid text names the mount, so renaming the file does not change its addresses.
  // Otherwise a new archive takes the caller's name if there is one, and the rest take the file's
  // name.
  if (info) {
    info->getGuidText(base, false);
  } else if (!create || name.isEmpty()) {
    path.getNameWithoutExtension(base, false);
  } else {
    base = name;
  }
  CmStr mountName;
  {
    FScopedLock held(listLock);
    if (ArchiveEntry* raced = findEntryByPathLocked(path)) {
      // Another thread mounted the same file meanwhile: its entry stands.
      cmRelease(info);
      archive->close();
      if (create) return false;
      name = raced->name;
      return true;
    }
    uniqueNameLocked(base, mountName);
    // The references to the archive and the info pass to the entry here, and its destructor
    // releases them.
    auto* entry = new (std::nothrow) ArchiveEntry(archive.detach(), mountName.text(), create, info);
    if (!entry) {
      cmRelease(info);
      return false;
    }
    entries.push_back(entry);
  }
  name = mountName;
  // Sent after listLock is let go, since broadcast takes that lock itself.
  sendChanged(mountName.text(), info, true, create);
  return true;
}

// Refuses while a stream is open. For an archive that was mounted with create, this is also the
// step that writes the file, so the call can take long and shows a dialog and an alert. If the
// save fails the archive stays mounted and the call can be repeated.
bool VstArchiveFileSystem::unmount(const char* mountName) {
  ArchiveEntry* entry = nullptr;
  {
    FScopedLock held(listLock);
    entry = findEntryLocked(mountName);
    if (!entry || entry->useCount.load(std::memory_order_acquire) != 0) return false;
    // Keeps the entry alive through the build, which runs without listLock.
    entry->addRef();
  }
  CmRef<ArchiveEntry> holder(entry);
  if (entry->created) {
    ArchiveExportLog log(*entry->archive->getContainerPath());
    ArchiveBuildProgress progress("Building Archive...");
    bool built;
    {
      FScopedLock held(entry->archiveLock);
      // The log is a local object, so the archive must forget it again before this block ends.
      entry->archive->setEntryHandler(&log);
      built = entry->archive->save(0, nullptr, &progress);
      entry->archive->setEntryHandler(nullptr);
    }
    if (progress.isCanceled()) {
      UAlert::notify("Archive Export canceled on user request!", "OK");
    } else if (built && log.getMissingCount() == 0) {
      // A build that only missed some files still counts as built: the alert calls it incomplete,
      // yet the archive is unmounted.
      UAlert::notify("Archive Export successfully!", "OK");
    } else {
      std::string text = "Archive Export incomplete!";
      if (log.logWasOpened()) text += " A LOG File was created.";
      UAlert::notify(text.c_str(), "OK");
    }
    if (!built) return false;
  }
  {
    FScopedLock held(listLock);
    auto at = std::find(entries.begin(), entries.end(), entry);
    // Tested again because the list was free during the build: another thread may have unmounted
    // the entry or opened a stream in it.
    if (at == entries.end() || entry->useCount.load(std::memory_order_acquire) != 0) return false;
    entries.erase(at);
  }
  CmStr token = entry->name;
  const bool created = entry->created;
  // The list's reference; the holder's goes at the end of the call.
  entry->release();
  sendChanged(token.text(), nullptr, false, created);
  return true;
}

void VstArchiveFileSystem::mountAll() {
  if (allMounted.load(std::memory_order_acquire)) return;
  bool expected = false;
  // One caller does the work; any other that arrives meanwhile returns at once and does not wait
  // for the archives.
  if (!mountingAll.compare_exchange_strong(expected, true)) return;
  std::vector<FPath*> paths;
  if (CmRef<ArchiveInfoCache> cache{ArchiveInfoCache::getArchiveInfoCache(true)}) cache->collectPaths(paths);
  for (FPath* path : paths) {
    CmStr name;
    mount(*path, name, false);
    // Each collected path carries a reference that is dropped here, whether or not its mount
    // succeeded.
    cmRelease(path);
  }
  // Set even when some mounts failed, so that an unknown name does not make parseUrl go through
  // the whole list each time. It is raised before mountingAll falls: in the other order a caller
  // in between would find both down and start over.
  allMounted.store(true, std::memory_order_release);
  mountingAll.store(false, std::memory_order_release);
}

// Listeners hear of a failure only when the info cache knows the file and its guid is valid. The
// token is the guid text, the same base that mount takes for the name.
void VstArchiveFileSystem::notifyFailedMount(const FPath& archivePath) {
  CmRef<ArchiveInfoCache> cache(ArchiveInfoCache::getArchiveInfoCache(true));
  if (!cache) return;
  CmRef<ArchiveInfo> info(cache->lookupByPath(archivePath));
  if (!info || !info->guid.isValid()) return;
  CmStr token;
  info->getGuidText(token, false);
  sendChanged(token.text(), info.get(), false, false);
}

// Must be called without listLock, because broadcast takes it. The info is null when an archive
// has been unmounted, so receivers have to go by the token.
void VstArchiveFileSystem::sendChanged(const char* token, ArchiveInfo* info, bool mounted, bool created) {
  CmRef<FMessage> message(new (std::nothrow) FMessage(kChangedMessage));
  if (!message) return;
  message->setString("token", token ? token : "");
  message->setObject("info", info, false);
  message->setInt("mounted", mounted ? 1 : 0);
  message->setInt("created", created ? 1 : 0);
  if (!mounted && !created) message->setInt("mount failed", 1);
  broadcast(*message);
}

// Works on a copy of the list, so a receiver may add or remove listeners while it handles the
// message, and no lock is held meanwhile. One that is added during the loop hears only the next
// message.
void VstArchiveFileSystem::broadcast(FMessage& message) {
  std::vector<CmObject*> receivers;
  {
    FScopedLock held(listLock);
    receivers = listeners;
  }
  for (CmObject* receiver : receivers) receiver->handleMessage(message);
}

void VstArchiveFileSystem::streamClosed(ArchiveEntry* entry) {
  // Another stream may still use the archive, and then nothing happens; unmount repeats the test
  // under the lock.
  if (entry && entry->useCount.load(std::memory_order_acquire) == 0) unmount(entry->name.text());
}

// --- Lookups -----------------------------------------------------------------------------------

FResourceArchive* VstArchiveFileSystem::findArchive(const char* mountName) {
  // The caller must release the archive it gets. That reference keeps the object alive, but the
  // archive is still closed when its entry goes.
  FScopedLock held(listLock);
  ArchiveEntry* entry = findEntryLocked(mountName);
  if (!entry) return nullptr;
  entry->archive->addRef();
  return entry->archive;
}

ArchiveInfo* VstArchiveFileSystem::findInfo(const char* mountName) {
  // As with findArchive, the caller releases the result; null also stands for an archive mounted
  // without info.
  FScopedLock held(listLock);
  ArchiveEntry* entry = findEntryLocked(mountName);
  if (!entry || !entry->info) return nullptr;
  entry->info->addRef();
  return entry->info;
}

// Appends to the list and gives each info a reference that the caller must release. The answer is
// the size of the whole list, so infos already in it are counted too.
int32_t VstArchiveFileSystem::collectInfos(std::vector<ArchiveInfo*>& list) {
  FScopedLock held(listLock);
  for (ArchiveEntry* entry : entries) {
    if (!entry->info) continue;
    entry->info->addRef();
    list.push_back(entry->info);
  }
  return static_cast<int32_t>(list.size());
}

// An unknown name gives 0 just like an idle archive, so isUnused is true for both.
int32_t VstArchiveFileSystem::getUseCount(const char* mountName) {
  FScopedLock held(listLock);
  ArchiveEntry* entry = findEntryLocked(mountName);
  return entry ? entry->useCount.load(std::memory_order_acquire) : 0;
}

bool VstArchiveFileSystem::isUnused(const char* mountName) { return getUseCount(mountName) == 0; }

int32_t VstArchiveFileSystem::countEntries() {
  FScopedLock held(listLock);
  return static_cast<int32_t>(entries.size());
}

// Compares the archive object itself, not its file, so a second object opened on the same file is
// not found.
bool VstArchiveFileSystem::getMountName(const FResourceArchive* archive, CmStr& out) {
  FScopedLock held(listLock);
  for (ArchiveEntry* entry : entries) {
    if (entry->archive != archive) continue;
    out = entry->name;
    return true;
  }
  return false;
}

bool VstArchiveFileSystem::makeArchiveUrl(VstPath& path, const char* mountName) {
  CmStr folder;
  {
    FScopedLock held(listLock);
    ArchiveEntry* entry = findEntryLocked(mountName);
    if (!entry || !entry->archive->getContainerPath()) return false;
    entry->archive->getContainerPath()->getFolder(folder);
  }
  std::string prefix = folder.text() ? folder.text() : "";
  // The closing slash keeps the folder "/Music" from matching "/Musical/kick.wav".
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  const char* text = path.textPointer();
  if (!text || std::strlen(text) < prefix.size() || strncasecmp(text, prefix.c_str(), prefix.size()) != 0) return false;
  CmStr address;
  formatAddress(address, mountName, text + prefix.size());
  return path.setText(address.text());
}

// A receiver is listed once however often it is added. The list takes no reference, so a receiver
// must call removeListener before it is destroyed.
void VstArchiveFileSystem::addListener(CmObject* receiver) {
  if (!receiver) return;
  FScopedLock held(listLock);
  if (std::find(listeners.begin(), listeners.end(), receiver) == listeners.end()) listeners.push_back(receiver);
}

void VstArchiveFileSystem::removeListener(CmObject* receiver) {
  FScopedLock held(listLock);
  listeners.erase(std::remove(listeners.begin(), listeners.end(), receiver), listeners.end());
}

// Sets the typed pointer of this file and the program's general one together, so that both name
// the same object; null takes both out. The release store pairs with the acquire load in
// getArchiveFileSystem, so a thread that sees the pointer also sees the finished object.
void VstArchiveFileSystem::setGlobalFileSystem(VstArchiveFileSystem* instance) {
  gInstalled.store(instance, std::memory_order_release);
  ::setGlobalFileSystem(instance);
}
