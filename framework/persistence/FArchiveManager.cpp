// Mounting archives as volumes and serving native paths inside them.
#include "framework/persistence/FArchiveManager.h"

#include <new>

// Keeps a list of mounted archives and answers path questions by splitting a text such as
// "zip:\\DISK\a.txt" into a name, a volume and the path inside. Path lookups take the volume in
// upper case and match it against the mounted entries; the name before the colon is not compared.
// The list owns its entries but borrows their sources and file systems, so a source must unmount
// before it goes away. Iterators and root paths put the prefix back, so callers see native paths
// again.
CM_CLASS_INFO_RECORD(FileSystemEntry, CmObject, &::cm::createInstance<FileSystemEntry>, 0)
CM_CLASS_INFO_RECORD(FFileIteratorUrlWrapper, FFileIterator, &::cm::createInstance<FFileIteratorUrlWrapper>, 0)
CM_CLASS_INFO_RECORD(FArchiveManager, CmObject, &::cm::createInstance<FArchiveManager>, 0)

namespace {

FArchiveManager* theManager = nullptr;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Where ":\\" starts (a colon and two separators: native paths keep the
// backslashes as slashes), or -1.
int32_t markerOf(const char* text) {
  // The tests stop at the first mismatch, so nothing behind the terminator is read. "zip:\\DISK"
  // gives 3; "C:\dir" has a single separator and gives -1.
  for (int32_t i = 0; text[i]; ++i)
    if (text[i] == ':' && isSeparator(text[i + 1]) && isSeparator(text[i + 2])) return i;
  return -1;
}

void upperAscii(CmStr& text) {
  CmCharString out(text);
  for (int32_t i = 0; i < out.length(); ++i) {
    char c = out.text()[i];
    if (c >= 'a' && c <= 'z') out.replaceFilled(i, 1, 1, static_cast<char>(c - 'a' + 'A'));
  }
  text = out;
}

}  // namespace

// ---------------------------------------------------------------------------

FileSystemEntry::~FileSystemEntry() {
  // mount clears this pointer for an entry it rejects, so a source hears only of mounts that took
  // place.
  if (source) source->mountReleased();
}

// ---------------------------------------------------------------------------

FFileIteratorUrlWrapper::FFileIteratorUrlWrapper(FFileSystem& archive, FPath* folder, const char* text)
    : archiveFolder(folder), prefix(text) {
  if (archiveFolder) inner = archive.newIterator(archiveFolder, 1);
}

FFileIteratorUrlWrapper::~FFileIteratorUrlWrapper() {
  // The inner iterator was made from the folder, so it is released first.
  cmRelease(inner);
  cmRelease(archiveFolder);
}

FPath* FFileIteratorUrlWrapper::wrap(FPath* found) {
  if (!found) return nullptr;
  CmCharString text(prefix);
  text.appendString(found->fullText());
  entry = FNPath(FPath::kFile);
  entry.setNativePath(text.text());
  entry.setKind(found->getKind());
  entry.determineFileType(false);
  return &entry;
}

FPath* FFileIteratorUrlWrapper::current() { return inner ? wrap(inner->current()) : nullptr; }
FPath* FFileIteratorUrlWrapper::next() { return inner ? wrap(inner->next()) : nullptr; }

// ---------------------------------------------------------------------------

FArchiveManager::FArchiveManager() { entries.setOwnership(kCmOwned); }

// Drops the newest mount first; each entry that goes notifies its source.
FArchiveManager::~FArchiveManager() {
  while (entries.count() > 0) entries.removeAt(entries.count() - 1);
  entries.removeAll();
}

void FArchiveManager::getArchiveName(const FPath& path, CmStr& out) {
  CmCharString text = path.fullText();
  int32_t at = markerOf(text.text());
  out = "";
  if (at >= 0) out = CmCharString(text.text(), at);
}

void FArchiveManager::getVolumeOf(const FPath& path, CmStr& out) {
  CmCharString text = path.fullText();
  int32_t at = markerOf(text.text());
  out = "";
  if (at < 0) return;
  // Skips the colon and both separators: in "zip:\\disk\a.txt" the marker is at 3, the volume
  // starts at 6 and the result is "DISK".
  const char* start = text.text() + at + 3;
  const char* end = start;
  while (*end && !isSeparator(*end)) ++end;
  out = CmCharString(start, static_cast<int32_t>(end - start));
  upperAscii(out);
}

void FArchiveManager::volumePrefixOf(const FPath& path, CmStr& out) {
  CmStr name, volume;
  getArchiveName(path, name);
  getVolumeOf(path, volume);
  out = name;
  out.append("://");
  out.appendString(volume);
}

FPath* FArchiveManager::toArchivePath(const FPath& path) {
  CmCharString text = path.fullText();
  text.replaceChar('\\', '/');
  CmStr prefix;
  volumePrefixOf(path, prefix);
  // Without a marker the prefix is just "://", so the marker is tested separately.
  if (markerOf(text.text()) < 0 || text.compareN(prefix.text(), prefix.length(), kCmCaseInsensitive) != 0)
    return new (std::nothrow) FPath(path.getKind());
  const char* rest = text.text() + prefix.length();
  if (*rest && !isSeparator(*rest)) return new (std::nothrow) FPath(path.getKind());
  // A bare volume is its root folder, whatever kind the given path has.
  if (!*rest) return new (std::nothrow) FPath("/", FPath::kFolder);
  return new (std::nothrow) FPath(rest, path.getKind());
}

bool FArchiveManager::isRootOfVolume(const FPath& path) {
  CmRef<FPath> inside(toArchivePath(path));
  return inside && std::strcmp(inside->fullText().text(), "/") == 0;
}

// The comparison is exact and path lookups pass upper case, so a source has to supply its volume
// in upper case to be reached. An empty volume, as from a path without a marker, matches nothing.
FileSystemEntry* FArchiveManager::find(const char* volume) const {
  if (!volume || !*volume) return nullptr;
  for (int32_t i = 0; i < entries.count(); ++i) {
    auto* entry = static_cast<FileSystemEntry*>(entries.at(i));
    if (std::strcmp(entry->volume.text(), volume) == 0) return entry;
  }
  return nullptr;
}

bool FArchiveManager::mount(IMountSource* source) {
  if (!source) return false;
  auto* entry = new (std::nothrow) FileSystemEntry(source);
  if (!entry) return false;
  CmStr name, volume;
  bool described = source->describeMount(entry->fileSystem, name, volume);
  entry->name = name;
  entry->volume = volume;
  // append comes last, so a rejected entry never enters the list and can be released here. After
  // success the list owns it.
  if (!described || !entry->fileSystem || volume.isEmpty() || find(volume.text()) || !entries.append(entry)) {
    // Never mounted, so its source is not told of a release: it may well be
    // mounted already under this very volume.
    entry->source = nullptr;
    entry->release();
    return false;
  }
  return true;
}

// Removing the entry runs its destructor, which calls mountReleased on the source before this
// returns.
bool FArchiveManager::unmount(IMountSource* source) {
  for (int32_t i = 0; i < entries.count(); ++i) {
    if (static_cast<FileSystemEntry*>(entries.at(i))->source == source) return entries.removeAt(i);
  }
  return false;
}

bool FArchiveManager::isArchivePath(const FPath& path) {
  CmStr volume;
  getVolumeOf(path, volume);
  return find(volume.text()) != nullptr;
}

// The pointer is borrowed and must not be used once the volume is unmounted.
FFileSystem* FArchiveManager::getFileSystemOf(const FPath& path) {
  CmStr volume;
  getVolumeOf(path, volume);
  FileSystemEntry* entry = find(volume.text());
  return entry ? entry->fileSystem : nullptr;
}

FPath* FArchiveManager::newArchivePath(const FPath& path) { return isArchivePath(path) ? toArchivePath(path) : nullptr; }

FFileIterator* FArchiveManager::newArchiveIterator(const FPath& path) {
  CmStr volume;
  getVolumeOf(path, volume);
  FileSystemEntry* entry = find(volume.text());
  if (!entry) return nullptr;
  FPath* inside = toArchivePath(path);
  if (!inside) return nullptr;
  // The prefix uses the mounted name, so the paths found carry it even if the given path had
  // another name before the colon.
  CmStr prefix(entry->name.text());
  prefix.append("://");
  prefix.append(entry->volume.text());
  auto* wrapper = new (std::nothrow) FFileIteratorUrlWrapper(*entry->fileSystem, inside, prefix.text());
  // The wrapper takes over `inside`; without a wrapper it is still owned here.
  if (!wrapper) inside->release();
  return wrapper;
}

// Accepts the volume in any ASCII case; null counts as empty and gives null.
FNPath* FArchiveManager::getVolumeRoot(const char* volumeText) {
  CmStr volume(volumeText ? volumeText : "");
  upperAscii(volume);
  FileSystemEntry* entry = find(volume.text());
  if (!entry) return nullptr;
  CmStr text(entry->name.text());
  text.append("://");
  text.append(entry->volume.text());
  auto* root = new (std::nothrow) FNPath(FPath::kFolder);
  if (!root) return nullptr;
  root->setNativePath(text.text());
  // Set again after the text, so the result is a folder whatever setNativePath made of it.
  root->setKind(FPath::kFolder);
  return root;
}

void FArchiveManager::listVolumes(CmContainer& list) {
  for (int32_t i = 0; i < entries.count(); ++i) {
    auto* entry = static_cast<FileSystemEntry*>(entries.at(i));
    CmStr text(entry->name.text());
    text.append("://");
    text.append(entry->volume.text());
    auto* root = new (std::nothrow) FNPath(FPath::kFolder);
    if (!root) return;
    root->setNativePath(text.text());
    root->setKind(FPath::kFolder);
    if (!list.add(root)) root->release();
  }
}

bool FArchiveManager::getVolumePrefix(const FPath& path, CmStr& out) {
  // `out` stays untouched when the volume is not mounted.
  if (!isArchivePath(path)) return false;
  volumePrefixOf(path, out);
  return true;
}

// Judges the text alone, so it can be true for a volume that is not mounted.
bool FArchiveManager::isVolumeRoot(const FPath& path) { return isRootOfVolume(path); }

// May destroy this object, so nothing of it may be used afterwards.
void FArchiveManager::releaseRouter() { releaseArchiveManager(); }

FArchiveManager* getArchiveManager() {
  if (!theManager) {
    theManager = new (std::nothrow) FArchiveManager();
    if (theManager) setArchiveRouter(theManager);
  }
  return theManager;
}

void releaseArchiveManager() {
  if (!theManager) return;
  FArchiveManager* going = theManager;
  // Cleared before the release because the destructor calls back into the sources: one that asks
  // for the manager then does not get the one being destroyed. The router is reset only if it is
  // still this manager.
  theManager = nullptr;
  if (getArchiveRouter() == going) setArchiveRouter(nullptr);
  going->release();
}
