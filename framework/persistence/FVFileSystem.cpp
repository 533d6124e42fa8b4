// File-system views on a disk folder or an archive file, relative to the view's root.
#include "framework/persistence/FVFileSystem.h"

#include <new>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/persistence/FPathParts.h"
#include "framework/runtime/FNFileSystem.h"

// Serves file operations by translating each path into one of an inner file system, calling that,
// and translating a returned path back. A native folder is mounted with itself as root; any other
// native path goes to the first registered handler whose type matches, and then there is no root
// and paths pass through as plain copies. Handlers therefore have to be registered before a view
// is constructed. Operations that change files check the write bit first. Iterators hold a
// reference on their view, because they need it to translate each entry.
CM_DEFINE_CLASS(FVfsHandler, CmObject)
CM_CLASS_INFO_RECORD(FVFileIterator, FFileIterator, &::cm::createInstance<FVFileIterator>, 0)
CM_CLASS_INFO_RECORD(FVFileSystem, FFileSystem, &::cm::createInstance<FVFileSystem>, 0)

namespace {

// Filled by start-up registrations. A static object, not a heap one, so that a plug-in library
// unloaded by its host gives the handlers back.
CmArray& handlers() {
  static CmArray list;
  static const bool owning = [] {
    // The initializer of a function-local static runs once, so the list owns its elements before
    // the first caller can append one.
    list.setOwnership(kCmOwned);
    return true;
  }();
  (void)owning;
  return list;
}

template <class T>
T* copyOf(const T& object) {
  // The caller owns the result and has to test it, since a clone that fails comes back as null.
  CmObject* made = object.clone();
  return made ? static_cast<T*>(made) : nullptr;
}

}  // namespace

void registerVfsHandler(const FFileType* type, FVfsCreator creator) {
  if (!type || !creator) return;
  if (auto* handler = new (std::nothrow) FVfsHandler(type, creator)) {
    // A handler the list did not take has no owner yet, so it is released here.
    if (!handlers().append(handler)) handler->release();
  }
}

// ---------------------------------------------------------------------------
// FVFileIterator

FVFileIterator::FVFileIterator(FVFileSystem* v, FFileIterator* i, FPath* folder)
    : FFileIterator(folder), view(v), inner(i), innerFolder(folder) {
  // next() calls the view's fromInner(), so the view has to outlive the iterator. The listing and
  // the folder are taken over without a further reference.
  if (view) view->addRef();
}

FVFileIterator::~FVFileIterator() {
  cmRelease(entry);
  cmRelease(inner);
  cmRelease(innerFolder);
  // The view goes last, since it holds the file system that made the listing.
  cmRelease(view);
}

FPath* FVFileIterator::next() {
  // The path given out by the previous call is released here; a caller that wants it longer has to
  // keep its own copy or reference.
  cmRelease(entry);
  if (!inner || !view) return nullptr;
  FPath* found = inner->next();
  if (!found) return nullptr;
  entry = view->fromInner(*found);
  return entry;
}

void FVFileIterator::restart() {
  cmRelease(entry);
  if (inner) inner->restart();
}

// ---------------------------------------------------------------------------
// FVFileSystem

FVFileSystem::FVFileSystem(const FPath& path, bool readOnly)
    : sourcePath(copyOf(path)), access(readOnly ? kReadAccess : static_cast<uint8_t>(kReadAccess | kWriteAccess)) {
  // Any other kind of path leaves inner null, so isValid() answers false and the operations
  // refuse.
  if (!path.isKindOf("FNPath")) return;
  FNFileSystem* fs = FNFileSystem::instance();
  if (!fs) return;
  const auto& native = static_cast<const FNPath&>(path);
  if (native.isFolder()) {
    root = copyOf(native);
    // The view stays invalid without its root. With inner set and no root, paths would reach the
    // native file system untranslated.
    if (!root) return;
    // The destructor releases inner wherever it came from, so the shared instance needs a
    // reference of its own.
    fs->addRef();
    inner = fs;
    return;
  }
  // The creator takes a non-const path, so it gets a copy of the constructor's argument.
  FNPath typed(native);
  const FFileType& type = typed.getFileType();
  for (int32_t i = 0; i < handlers().count(); ++i) {
    auto* handler = static_cast<FVfsHandler*>(handlers().at(i));
    if (!handler->fileType || !handler->fileType->matches(type)) continue;
    // The first handler of the type decides, even when it cannot open the file.
    inner = handler->creator(typed);
    break;
  }
}

FVFileSystem::FVFileSystem(FFileSystem* fileSystem, bool readOnly)
    : inner(fileSystem), access(readOnly ? kReadAccess : static_cast<uint8_t>(kReadAccess | kWriteAccess)) {}

FVFileSystem::~FVFileSystem() {
  cmRelease(sourcePath);
  cmRelease(inner);
  cmRelease(root);
}

void FVFileSystem::setWritable(bool on) {
  // Only the write bit changes: read and write is 3, and switching writing off leaves 1.
  access = on ? static_cast<uint8_t>(access | kWriteAccess) : static_cast<uint8_t>(access & ~kWriteAccess);
}

// With a root, a file path with the parts a and b.txt becomes the root, then folder a, then file
// b.txt. The result is null when a copy fails or a part is refused.
FPath* FVFileSystem::toInner(const FPath& path) const {
  if (!root) return copyOf(path);
  const std::vector<std::string> parts = pathPartsOf(path.fullText().text());
  FNPath* out = copyOf(*root);
  // A path without parts names the view's root itself.
  if (!out || parts.empty()) return out;
  out->setKind(FPath::kFolder);
  for (size_t i = 0; i < parts.size(); ++i) {
    // A view never reaches above its root.
    const std::string& part = parts[i];
    // The whole path is refused, even where the dots would stay below the root, as in a/../b.
    if (part == "." || part == "..") {
      out->release();
      return nullptr;
    }
    // Only the last part can be a file; whatever comes before it has to be a folder.
    bool last = i + 1 == parts.size();
    out->descend(part.c_str(), last && !path.isFolder() ? FPath::kFile : FPath::kFolder);
  }
  return out;
}

FPath* FVFileSystem::fromInner(const FPath& path) const {
  if (!root) return copyOf(path);
  CmCharString rootText = root->fullText();
  CmCharString folder = path.folderText();
  int32_t at = folder.find(rootText.text(), -1, kCmCaseInsensitive);
  // With the root text /data/pack, the folder text /data/pack/sub becomes /sub. An entry directly
  // in the root can leave an empty text, which becomes a single slash below.
  if (at >= 0 && rootText.length() > 0) folder.remove(at, rootText.length());
  // The view's paths start at its own root.
  if (folder.isEmpty() || !FPath::isSeparator(folder.text()[0])) {
    CmCharString rooted("/");
    rooted.appendString(folder);
    folder = rooted;
  }
  auto* out = new (std::nothrow) FNPath(path.getKind());
  if (!out) return nullptr;
  out->setFolder(folder.text());
  out->setName(path.getName().text());
  out->setKind(path.getKind());
  return out;
}

FStream* FVFileSystem::createStream(FPath& path, int32_t flags, int32_t* error) {
  // writable() also tests inner, which is why the writing operations use it without a check of
  // their own.
  if (!writable()) return nullptr;
  CmRef<FPath> p(toInner(path));
  return p ? inner->createStream(*p, flags, error) : nullptr;
}

FStream* FVFileSystem::openStream(FPath& path, int32_t flags, int32_t* error) {
  if (!inner) return nullptr;
  // A write stream is a write operation.
  if ((flags & kWrite) && !writable()) return nullptr;
  CmRef<FPath> p(toInner(path));
  // When the path cannot be translated, the result is null and the error argument stays as it was.
  return p ? inner->openStream(*p, flags, error) : nullptr;
}

bool FVFileSystem::closeStream(FStream* stream) { return inner ? inner->closeStream(stream) : false; }

bool FVFileSystem::removeFile(FPath& path) {
  if (!writable()) return false;
  CmRef<FPath> p(toInner(path));
  return p && inner->removeFile(*p);
}

bool FVFileSystem::exists(FPath& path) {
  if (!inner) return false;
  CmRef<FPath> p(toInner(path));
  return p && inner->exists(*p);
}

bool FVFileSystem::rename(FPath& path, const char* newName) {
  if (!writable()) return false;
  CmRef<FPath> p(toInner(path));
  return p && inner->rename(*p, newName);
}

bool FVFileSystem::move(FPath& source, FPath& destination, bool update) {
  if (!writable()) return false;
  CmRef<FPath> from(toInner(source));
  CmRef<FPath> to(toInner(destination));
  return from && to && inner->move(*from, *to, update);
}

FPath* FVFileSystem::copy(FPath& source, FPath& destination, FCopyProgress* progress) {
  // The target is written, so a read-only view refuses.
  if (!writable()) return nullptr;
  CmRef<FPath> from(toInner(source));
  CmRef<FPath> to(toInner(destination));
  if (!from || !to) return nullptr;
  CmRef<FPath> made(inner->copy(*from, *to, progress));
  // The inner result only tells whether the copy worked. The caller gets a copy of its own
  // destination, which is already in the view's terms.
  if (!made) return nullptr;
  return copyOf(destination);
}

bool FVFileSystem::createFolder(FPath& path) {
  if (!writable()) return false;
  CmRef<FPath> p(toInner(path));
  return p && inner->createFolder(*p);
}

FPath* FVFileSystem::selectNewFolder(const char* title, FPath* start) {
  if (!writable()) return nullptr;
  // A start folder that cannot be translated counts as none, and the selection still runs.
  CmRef<FPath> p(start ? toInner(*start) : nullptr);
  CmRef<FPath> chosen(inner->selectNewFolder(title, p.get()));
  return chosen ? fromInner(*chosen) : nullptr;
}

bool FVFileSystem::setCurrentFolder(FPath& path) {
  if (!inner) return false;
  CmRef<FPath> p(toInner(path));
  return p && inner->setCurrentFolder(*p);
}

bool FVFileSystem::getVolumeName(FPath& path, CmStr& out) {
  if (!inner) {
    out = "";
    return false;
  }
  CmRef<FPath> p(toInner(path));
  return p && inner->getVolumeName(*p, out);
}

bool FVFileSystem::removeFolder(FPath& path, bool recursive) {
  if (!writable()) return false;
  CmRef<FPath> p(toInner(path));
  // Removing the root would take the whole viewed folder away.
  if (!p || (root && p->fullText().compareString(root->fullText(), kCmCaseInsensitive) == 0)) return false;
  return inner->removeFolder(*p, recursive);
}

bool FVFileSystem::getFileTimes(FPath& path, CmTime* modified, CmTime* created) {
  if (!inner) return false;
  CmRef<FPath> p(toInner(path));
  return p && inner->getFileTimes(*p, modified, created);
}

int64_t FVFileSystem::getStreamSize(FStream* stream) { return inner ? inner->getStreamSize(stream) : 0; }

// 0 is also the answer without an inner file system or for a refused path, so it does not prove
// that the file is empty.
int64_t FVFileSystem::getFileSize(FPath& path) {
  if (!inner) return 0;
  CmRef<FPath> p(toInner(path));
  return p ? inner->getFileSize(*p) : 0;
}

bool FVFileSystem::makeValidName(CmStr& name, char replacement) {
  return inner ? inner->makeValidName(name, replacement) : false;
}

FFileIterator* FVFileSystem::newIterator(FPath* path, int32_t mode) {
  if (!inner || !path || !exists(*path)) return nullptr;
  FPath* folder = toInner(*path);
  if (!folder) return nullptr;
  // The folder and the listing pass to the new iterator only once it exists; each failure before
  // that has to release what was made so far.
  FFileIterator* listing = inner->newIterator(folder, mode);
  if (!listing) {
    folder->release();
    return nullptr;
  }
  auto* out = new (std::nothrow) FVFileIterator(this, listing, folder);
  if (!out) {
    listing->release();
    folder->release();
  }
  return out;
}

bool FVFileSystem::copyFolderFiles(FFileSystem& source, FPath& folder, FFileSystem& target, FPath& targetFolder,
                                   FCopyProgress* progress) {
  CmRef<FFileIterator> listing(source.newIterator(&folder, 1));
  if (!listing) return false;
  listing->restart();
  while (FPath* entry = listing->next()) {
    // Subfolders are skipped, not entered. The first file that fails ends the job, and the files
    // copied before it stay in the target.
    if (entry->isFolder()) continue;
    const char* name = entry->getName().text();
    // The new path takes the target folder's kind, native or plain.
    FPath* made = targetFolder.isKindOf("FNPath")
                      ? new (std::nothrow) FNPath(name, static_cast<FNPath&>(targetFolder), FPath::kFile)
                      : new (std::nothrow) FPath(name, targetFolder, FPath::kFile);
    CmRef<FPath> targetPath(made);
    if (!targetPath) return false;
    CmRef<FPath> copied(FFileSystem::copyBetween(source, *entry, target, *targetPath, progress, true, 0));
    if (!copied) return false;
  }
  return true;
}
