// The native file system: streams, folders, moves, copies, removal and file times.
#include "framework/runtime/FNFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/core/CmContainer.h"
#include "framework/core/CmDate.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FFileStream.h"
#include "framework/runtime/FNFileIterator.h"
#include "framework/runtime/FRecursiveFileIterator.h"
#include "framework/runtime/IArchiveRouter.h"
#include "platform/shell/Shell.h"

// Serves file operations on native paths by turning a path into slash-separated text, matching it
// to the names on disk without regard to case, and passing the result to POSIX calls. Reads of
// paths inside a mounted archive go to the file system that the archive router names. One static
// instance is made at load and is exempt from reference counting. While volume listeners exist, a
// watcher compares the mount table with the last known one and posts a message for each volume
// that came or went; volumeLock guards the state this shares with the other volume calls.
CM_DEFINE_CLASS(FNFileSystem, FFileSystem)

struct VolumeWatch {
  plat::shell::MountWatcher watcher;
};

namespace {

// These two pointers are set before any constructor runs, so theFileSystem below finds theInstance
// null and claims it.
FNFileSystem* theInstance = nullptr;
IArchiveRouter* theRouter = nullptr;

// Built at load, so every part finds the file system from the start.
FNFileSystem theFileSystem;

// The static_casts to FNPath in this file rest on this test. Derived classes such as FNExecutable
// pass it too.
bool isNative(const FPath& path) { return path.isKindOf("FNPath"); }

// The router when the path lies inside a mounted archive; checked first by
// every operation, so with nothing mounted paths behave as plain paths.
IArchiveRouter* routerFor(const FPath& path) {
  return theRouter && isNative(path) && theRouter->isArchivePath(path) ? theRouter : nullptr;
}

// The mounted file system and the path inside it for an archive path.
struct ArchiveTarget {
  FFileSystem* fileSystem = nullptr;
  CmRef<FPath> inside;
  // False when the router knows no file system for the path or gives no inner path, so callers
  // need a single test for both.
  explicit operator bool() const { return fileSystem && inside; }
};

ArchiveTarget archiveTarget(IArchiveRouter& router, const FPath& path) {
  ArchiveTarget target;
  target.fileSystem = router.getFileSystemOf(path);
  if (target.fileSystem) target.inside = CmRef<FPath>(router.newArchivePath(path));
  return target;
}

// Gives "/a" for "/a/b", "/" for "/a", and an empty text for a name without a slash.
std::string parentText(const std::string& text) {
  size_t cut = text.find_last_of('/');
  if (cut == std::string::npos) return {};
  return cut == 0 ? "/" : text.substr(0, cut);
}

// Follows links, so it describes what a link points to; code that needs the link itself calls
// lstat.
bool statOf(const std::string& text, struct stat& st) { return !text.empty() && stat(text.c_str(), &st) == 0; }

// The name a rename may give: a plain name inside the same folder.
bool isPlainName(const char* name) {
  if (!name || !*name) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  // A backslash is refused as well, because nativeText turns it into a slash and the name would
  // then reach into another folder.
  return std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr;
}

// Returns 0 or an errno value. With the flag, the kernel tests for an existing target and renames
// in one step, so a file that appears in between is not overwritten.
int renameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int e = errno;
  // Only these two errors mean that the flag is not supported. Others, EEXIST among them, are real
  // answers and go back to the caller.
  if (e != EINVAL && e != ENOSYS) return e;
  // File systems without the no-replace form: check, then rename.
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

FNFileSystem::FNFileSystem() : lastFolder(new (std::nothrow) FNPath(FPath::kFolder)) {
  // Only the first object built becomes the process-wide one; a later one leaves the pointer alone
  // and counts its references normally.
  if (!theInstance) theInstance = this;
}

FNFileSystem::FNFileSystem(const FNFileSystem& other)
    : FFileSystem(other), lastFolder(new (std::nothrow) FNPath(*other.lastFolder)), mountTableText(other.mountTableText) {}

IArchiveRouter* getArchiveRouter() { return theRouter; }
void setArchiveRouter(IArchiveRouter* router) { theRouter = router; }

FNFileSystem::~FNFileSystem() {
  // The process-wide archive manager goes with the process's file system.
  if (theInstance == this && theRouter) theRouter->releaseRouter();
  // The watcher's callback works on this object, so it has to stop before the listeners and the
  // other members go.
  if (watch) watch->watcher.stop();
  if (theInstance == this) theInstance = nullptr;
  delete lastFolder;
  volumeListeners.removeAll();
}

FNFileSystem* FNFileSystem::instance() { return theInstance; }

// The process-wide instance is a static object that must not be deleted when a holder lets go, so
// its count is reported as a constant 1 in both directions.
int32_t FNFileSystem::incrementRefCount() { return this == theInstance ? 1 : CmObject::incrementRefCount(); }

int32_t FNFileSystem::decrementRefCount() { return this == theInstance ? 1 : CmObject::decrementRefCount(); }

// Converts backslashes to slashes, so both spellings of a path reach the system calls alike. A
// text of kMaxPath characters or more comes back empty, and callers treat an empty text as a
// failure.
std::string FNFileSystem::nativeText(const FPath& path) {
  CmCharString text = path.fullText();
  std::string out = text.text();
  for (char& c : out)
    if (c == '\\') c = '/';
  if (out.size() >= static_cast<size_t>(FNPath::kMaxPath)) return {};
  return out;
}

// Finds the spelling on disk for a path typed in another case. With "/data/Kick.wav" on disk,
// "/Data/kick.WAV" fails the first test; "Data" is then matched to "data" in the listing of "/",
// and "kick.WAV" to "Kick.wav" in "/data". An exact match returns at once without reading a
// folder.
std::string FNFileSystem::resolveCase(const std::string& text) {
  struct stat st;
  if (text.empty() || lstat(text.c_str(), &st) == 0) return text;
  // Walk from the front, keeping each component that exists and looking the
  // others up among their folder's entries without regard to case.
  std::string done;
  size_t i = 0;
  if (text[0] == '/') {
    done = "/";
    i = 1;
  }
  while (i <= text.size()) {
    size_t end = text.find('/', i);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(i, end - i);
    i = end + 1;
    // An empty part comes from a doubled or trailing slash and adds nothing to the result.
    if (part.empty()) {
      if (end == text.size()) break;
      continue;
    }
    std::string candidate = done.empty() ? part : (done.back() == '/' ? done + part : done + "/" + part);
    if (lstat(candidate.c_str(), &st) != 0) {
      // A relative path starts at the current folder.
      std::string folder = done.empty() ? "." : done;
      bool found = false;
      // If several entries differ only in case, the first one in directory order wins.
      for (const std::string& entry : listNames(folder.c_str())) {
        if (CmStr(entry.c_str()).compare(part.c_str(), kCmCaseInsensitive) == 0) {
          candidate = done.empty() ? entry : (done.back() == '/' ? done + entry : done + "/" + entry);
          found = true;
          break;
        }
      }
      // One unmatched component returns the whole text as it was given, dropping the corrections
      // already made; a following system call then fails in the ordinary way.
      if (!found) return text;
    }
    done = candidate;
    if (end == text.size()) break;
  }
  return done;
}

// Names come in directory order and include hidden ones. A null or empty text means the current
// folder. A folder that cannot be opened gives the same empty list as one with no entries.
std::vector<std::string> FNFileSystem::listNames(const char* folderText) {
  std::vector<std::string> names;
  std::string folder = folderText && *folderText ? folderText : ".";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

// Does the work for both createStream and openStream: opens the descriptor, rejects folders, and
// wraps the descriptor in a stream with its own path. Failures return null with a Windows error
// code in `error`, if given; success sets it to 0.
FFileStream* FNFileSystem::openDescriptor(FPath& path, int32_t flags, bool create, int32_t* error) {
  auto fail = [&](int e) -> FFileStream* {
    if (error) *error = static_cast<int32_t>(FFileStream::windowsErrorFromErrno(e));
    return nullptr;
  };
  std::string text = nativeText(path);
  // The native text is empty for two reasons, told apart here: a path that has text was too long,
  // and one without text names nothing.
  if (text.empty()) return fail(path.fullText().length() ? ENAMETOOLONG : ENOENT);
  // A file being created keeps the spelling it was given; only an existing file is looked up
  // without regard to case.
  if (!create) text = resolveCase(text);
  // With neither flag set, the file is opened for reading.
  int access = (flags & kRead) && (flags & kWrite) ? O_RDWR : ((flags & kWrite) ? O_WRONLY : O_RDONLY);
  int mode = access | O_CLOEXEC;
  // A file being replaced must not keep stale bytes past its new end.
  if (create) mode |= O_CREAT | O_TRUNC;
  // Each write then returns only once its data has reached the device.
  if ((flags & kWrite) && (flags & kWriteThrough)) mode |= O_DSYNC;
  int fd = open(text.c_str(), mode, 0666);
  // Permission errors get one second attempt, and only when setWritable really changed the mode.
  if (fd < 0 && (flags & kForceWritable) && (flags & kWrite) && (errno == EACCES || errno == EPERM)) {
    FNPath retry(text.c_str(), FPath::kFile);
    if (setWritable(retry, true)) fd = open(text.c_str(), mode, 0666);
  }
  if (fd < 0) return fail(errno);
  struct stat st;
  // Opening a folder for reading succeeds on Linux, so folders have to be turned away after the
  // open.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return fail(EISDIR);
  }
  if (!create && (flags & kSequential)) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // The stream gets a path object of its own, so later changes to the caller's path do not affect
  // it.
  FNPath* held = isNative(path) ? static_cast<FNPath*>(path.clone()) : new (std::nothrow) FNPath(text.c_str(), FPath::kFile);
  FFileStream* stream = new (std::nothrow) FFileStream(flags, held, fd);
  if (held) held->release();
  if (!stream) {
    // Without a stream nothing else owns the descriptor, so it is closed here.
    close(fd);
    return fail(ENOMEM);
  }
  stream->setFileType(path.fileTypeField());
  if (error) *error = 0;
  return stream;
}

FStream* FNFileSystem::createStream(FPath& path, int32_t flags, int32_t* error) {
  // Mounted archives are read-only volumes.
  if (!isNative(path) || routerFor(path)) return nullptr;
  // For a file path this makes the missing folders above it. The result is not needed, because the
  // open that follows fails and reports the error if the folder is still missing.
  createFolder(path);
  FFileStream* stream = openDescriptor(path, flags, true, error);
  return stream;
}

// A refusal made here, for a foreign path, a folder or a write into an archive, returns null
// without setting `error`, so callers should give it a value first.
FStream* FNFileSystem::openStream(FPath& path, int32_t flags, int32_t* error) {
  if (!isNative(path) || path.isFolder()) return nullptr;
  if (IArchiveRouter* router = routerFor(path)) {
    if (flags & kWrite) return nullptr;
    ArchiveTarget target = archiveTarget(*router, path);
    return target ? target.fileSystem->openStream(*target.inside, flags, error) : nullptr;
  }
  return openDescriptor(path, flags, false, error);
}

bool FNFileSystem::closeStream(FStream* stream) {
  if (!stream) return false;
  if (stream->isKindOf("FFileStream")) {
    auto* file = static_cast<FFileStream*>(stream);
    // Closed before the notification, so that whoever reacts to it finds the file complete.
    file->close();
    if ((file->getOpenFlags() & (kWrite | kShareWrite)) && file->getPath()) notifyChange(kCreated, *file->getPath(), nullptr);
  }
  // Uses up the caller's reference; the stream must not be touched after this call.
  stream->release();
  return true;
}

bool FNFileSystem::removeFile(FPath& path) {
  if (!isNative(path) || routerFor(path)) return false;
  std::string text = resolveCase(nativeText(path));
  if (text.empty()) return false;
  bool ok = unlink(text.c_str()) == 0;
  // The second attempt is made only if the file is there and setWritable changed its mode;
  // otherwise the first failure stands.
  if (!ok && exists(path) && setWritable(path, true)) ok = unlink(text.c_str()) == 0;
  if (ok) notifyChange(kRemoved, path, nullptr);
  return ok;
}

bool FNFileSystem::exists(FPath& path) {
  if (!isNative(path)) return false;
  if (IArchiveRouter* router = routerFor(path)) {
    ArchiveTarget target = archiveTarget(*router, path);
    // The root of a mounted archive counts as existing without asking the archive for an entry.
    return target && (router->isVolumeRoot(path) || target.fileSystem->exists(*target.inside));
  }
  std::string text = nativeText(path);
  if (text.empty()) return false;
  struct stat st;
  // Uses lstat, so a link whose target is gone still counts as existing and its name as taken.
  return lstat(resolveCase(text).c_str(), &st) == 0;
}

// On success the path is also marked as a folder, so callers such as createFolder and copy may
// find their argument changed. A link to a folder counts as a folder.
bool FNFileSystem::folderExists(FPath& path) {
  if (!isNative(path)) return false;
  if (IArchiveRouter* router = routerFor(path)) {
    ArchiveTarget target = archiveTarget(*router, path);
    if (!target) return false;
    bool yes = router->isVolumeRoot(path);
    if (!yes) {
      // Only a folder can be listed.
      target.inside->setKind(FPath::kFolder);
      CmRef<FFileIterator> listing(target.fileSystem->exists(*target.inside)
                                       ? target.fileSystem->newIterator(target.inside.get(), 1)
                                       : nullptr);
      yes = listing.get() != nullptr;
    }
    if (yes) path.setKind(FPath::kFolder);
    return yes;
  }
  std::string text = nativeText(path);
  if (text.empty()) return false;
  struct stat st;
  bool yes = statOf(resolveCase(text), st) && S_ISDIR(st.st_mode);
  if (yes) path.setKind(FPath::kFolder);
  return yes;
}

bool FNFileSystem::rename(FPath& path, const char* newName) {
  if (!isNative(path) || routerFor(path)) return false;
  // Renaming stays inside the folder; a name with a separator or ".." could
  // otherwise send the file anywhere.
  if (!isPlainName(newName)) return false;
  // Kept for the notification, which needs the former name after the path has been changed.
  FNPath old(static_cast<FNPath&>(path));
  std::string from = resolveCase(nativeText(path));
  FNPath renamed(static_cast<FNPath&>(path));
  renamed.setName(newName);
  // The folder is taken from the resolved text, so the new name lands in the folder as the disk
  // spells it.
  std::string to = parentText(from.empty() ? std::string() : from);
  if (from.empty() || to.empty()) return false;
  // Keeps a single slash at the root: "/a.wav" renamed to "b.wav" gives "/b.wav", not "//b.wav".
  to = (to == "/" ? to : to + "/") + newName;
  if (to.size() >= static_cast<size_t>(FNPath::kMaxPath)) return false;
  int e = renameNoReplace(from, to);
  if (e == EEXIST) {
    // Changing only the case of a name is a rename onto itself.
    struct stat a, b;
    // On a volume that ignores case, "Kick.wav" and "kick.wav" are one file with the same inode
    // and device, so the conflict is with the file itself and a plain rename may go ahead.
    if (stat(from.c_str(), &a) == 0 && stat(to.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev)
      e = ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  if (e != 0) return false;
  // The path changes only after the disk has, so a failed rename leaves the caller's path as it
  // was.
  path.setName(newName);
  notifyChange(kRenamed, path, &old);
  return true;
}

bool FNFileSystem::move(FPath& source, FPath& destination, bool update) {
  if (!isNative(source) || !isNative(destination) || routerFor(source) || routerFor(destination)) return false;
  // An existing destination is refused here and again by the rename itself, which covers a file
  // that appears in between.
  if (exists(destination) || !exists(source)) return false;
  std::string from = resolveCase(nativeText(source));
  std::string to = nativeText(destination);
  if (to.empty()) return false;
  int e = renameNoReplace(from, to);
  if (e == EXDEV) {
    // Another volume: copy, then remove the original only once the copy is complete.
    struct stat st;
    // Folders are not carried to another volume; only a single file is copied.
    if (!statOf(from, st) || S_ISDIR(st.st_mode)) return false;
    FPath* copied = copyBetween(*this, source, *this, destination, nullptr, false, 0);
    if (!copied) return false;
    copied->release();
    // If the original cannot be removed, the move reports failure and both files remain.
    e = unlink(from.c_str()) == 0 ? 0 : errno;
  }
  if (e != 0) return false;
  // With `update` set, the source path afterwards names the file in its new place.
  if (update) static_cast<FNPath&>(source).setNativePath(to.c_str());
  return true;
}

// Returns a path for the copy, which the caller releases, or null on failure. A destination that
// is an existing folder receives the file under its own name. Folders are not copied here;
// copyFolder does that and calls this for each file.
FPath* FNFileSystem::copy(FPath& source, FPath& destination, FCopyProgress* progress) {
  if (!isNative(source) || !isNative(destination) || source.isFolder()) return nullptr;
  IArchiveRouter* fromArchive = routerFor(source);
  if (fromArchive || routerFor(destination)) {
    // Each side that lies in an archive is served by that archive.
    if (routerFor(destination)) return nullptr;  // archives are read-only volumes
    // The destination is not in an archive at this point, so the source must be, and fromArchive
    // is not null.
    ArchiveTarget from = archiveTarget(*fromArchive, source);
    if (!from) return nullptr;
    FPath* target = &destination;
    FNPath inside(FPath::kFile);
    if (folderExists(destination)) {
      inside = FNPath(source.getName().text(), static_cast<FNPath&>(destination), FPath::kFile);
      target = &inside;
    }
    CmRef<FPath> copied(copyBetween(*from.fileSystem, *from.inside, *this, *target, progress, false, 0));
    if (!copied) return nullptr;
    // Cloned because `target` may point to the local `inside`, which ends with this call.
    CmObject* result = target->clone();
    return result ? static_cast<FPath*>(result) : nullptr;
  }
  struct stat st;
  // A path marked as a file may still name a folder on disk, so the disk is asked too.
  if (statOf(resolveCase(nativeText(source)), st) && S_ISDIR(st.st_mode)) return nullptr;
  if (folderExists(destination)) {
    FNPath inside(source.getName().text(), static_cast<FNPath&>(destination), FPath::kFile);
    inside.setFileType(source.fileTypeField());
    return copyBetween(*this, source, *this, inside, progress, false, 0);
  }
  // The path is marked as a folder but none exists there, so there is no place for the file.
  if (destination.isFolder()) return nullptr;
  return copyBetween(*this, source, *this, destination, progress, false, 0);
}

// Makes a folder together with the missing ones above it, and returns true if it already exists.
// With only "/a" present, "/a/b/c" first asks for "/a/b", which finds "/a" and is made, and then
// "c" follows.
bool FNFileSystem::createFolder(FPath& path) {
  if (!isNative(path) || path.folderText().isEmpty() || routerFor(path)) return false;
  // A path to a file or shortcut asks for the folder that holds it, so callers can pass the file
  // they are about to write.
  if (path.isFile() || path.isShortcut() || path.isKind3()) {
    FNPath parent(static_cast<FNPath&>(path));
    parent.ascend();
    return createFolder(parent);
  }
  if (folderExists(path)) return true;
  // A root that does not exist cannot be made, and there is nothing above it to start from.
  if (path.isRoot()) return false;
  std::string text = nativeText(path);
  if (text.empty()) return false;
  FNPath parent(static_cast<FNPath&>(path));
  if (parent.ascend() && !parent.isRoot() && !createFolder(parent)) return false;
  if (mkdir(text.c_str(), 0777) != 0 && errno != EEXIST) return false;
  path.setKind(FPath::kFolder);
  notifyChange(kCreated, path, nullptr);
  return true;
}

// The current folder belongs to the whole process, so this changes what relative paths mean on
// every thread.
bool FNFileSystem::setCurrentFolder(FPath& path) {
  std::string text = resolveCase(nativeText(path));
  return !text.empty() && chdir(text.c_str()) == 0;
}

bool FNFileSystem::removeFolder(FPath& path, bool recursive) {
  if (!isNative(path) || routerFor(path)) return false;
  std::string text = resolveCase(nativeText(path));
  // The root is refused before anything in it is listed or removed.
  if (text.empty() || text == "/") return false;
  if (recursive) {
    FNPath folder(static_cast<FNPath&>(path));
    folder.setKind(FPath::kFolder);
    // The iterator read the whole listing when it was built, so removing entries inside the loop
    // does not disturb it.
    FNFileIterator listing(&folder, 0);
    while (FPath* entry = listing.next()) {
      FNPath item(*static_cast<FNPath*>(entry));
      struct stat st;
      // A link to a folder is removed as a link; its target is left alone.
      bool isDir = lstat(nativeText(item).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      // The first failure ends the work; entries removed before it stay removed, and the folder
      // remains.
      if (isDir ? !removeFolder(item, true) : !removeFile(item)) return false;
    }
  }
  if (rmdir(text.c_str()) != 0) return false;
  notifyChange(kRemoved, path, nullptr);
  return true;
}

bool FNFileSystem::getFileTimes(FPath& path, CmTime* modified, CmTime* created) {
  if (IArchiveRouter* router = routerFor(path)) {
    ArchiveTarget target = archiveTarget(*router, path);
    return target && target.fileSystem->getFileTimes(*target.inside, modified, created);
  }
  struct stat st;
  if (!isNative(path) || !statOf(resolveCase(nativeText(path)), st)) return false;
  if (modified) *modified = CmTime::fromUnixTime(st.st_mtime);
  // Creation time is not kept by every file system; the status-change time is the nearest.
  if (created) *created = CmTime::fromUnixTime(st.st_ctime);
  return true;
}

int64_t FNFileSystem::getStreamSize(FStream* stream) {
  if (!stream || !stream->isKindOf("FFileStream")) return 0;
  auto* file = static_cast<FFileStream*>(stream);
  struct stat st;
  // Asks the open descriptor rather than the path, so the answer holds even if the file has been
  // renamed meanwhile.
  if (fstat(file->getDescriptor(), &st) != 0) {
    // A size of 0 is also what an empty file gives, so the failure is recorded on the stream to
    // tell them apart.
    file->setError(FFileStream::windowsErrorFromErrno(errno), errno);
    return 0;
  }
  return st.st_size;
}

// Returns 0 for an empty file, a folder, a missing file and a foreign path alike; callers that
// must tell them apart need exists as well.
int64_t FNFileSystem::getFileSize(FPath& path) {
  if (IArchiveRouter* router = routerFor(path)) {
    ArchiveTarget target = archiveTarget(*router, path);
    return target ? target.fileSystem->getFileSize(*target.inside) : 0;
  }
  struct stat st;
  if (!isNative(path) || !statOf(resolveCase(nativeText(path)), st) || S_ISDIR(st.st_mode)) return 0;
  return st.st_size;
}

// Makes one name usable, without its folder: "a/b?.wav" becomes "a_b_.wav". Slashes are replaced
// too, so a whole path must not be passed. Returns true when the name was changed.
bool FNFileSystem::makeValidNameText(CmStr& name, char replacement) {
  bool changed = false;
  if (name.length() > 255) {
    // Cut on a character boundary so the name stays valid UTF-8.
    int32_t n = 255;
    while (n > 0 && (static_cast<unsigned char>(name.text()[n]) & 0xC0) == 0x80) --n;
    name.remove(n);
    changed = true;
  }
  char with = replacement ? replacement : '_';
  CmCharString out(name);
  for (int32_t i = 0; i < out.length(); ++i) {
    char c = out.text()[i];
    // The test for zero is needed because strchr also finds the terminator of its list.
    if (c && std::strchr("\\*?/:<>|\"", c)) {
      out.replaceFilled(i, 1, 1, with);
      changed = true;
    }
  }
  name = out;
  return changed;
}

// Works on a whole folder path, so separators stay. The first colon stays as well, as in a drive
// prefix: "C:\a:b?" becomes "C:\a_bS". A given replacement character takes the place of all the
// built-in substitutes.
bool FNFileSystem::makeValidFolderText(CmStr& text, char replacement) {
  bool changed = false;
  bool colonSeen = false;
  CmCharString out(text);
  for (int32_t i = 0; i < out.length(); ++i) {
    char c = out.text()[i];
    char with = 0;
    if (c == ':') {
      if (!colonSeen) {
        colonSeen = true;
        continue;
      }
      with = '_';
    } else if (c == '?') {
      with = 'S';
    } else if (c == '*') {
      with = 'x';
    } else if (c == '"' || c == '<' || c == '>' || c == '|') {
      with = '_';
    }
    if (with) {
      out.replaceFilled(i, 1, 1, replacement ? replacement : with);
      changed = true;
    }
  }
  text = out;
  return changed;
}

FFileIterator* FNFileSystem::newIterator(FPath* path, int32_t mode) {
  if (!path) return nullptr;
  if (IArchiveRouter* router = routerFor(*path)) return router->newArchiveIterator(*path);
  return new (std::nothrow) FNFileIterator(path, mode);
}

bool FNFileSystem::moveToRecycleBin(FPath& path) {
  if (!isNative(path)) return false;
  std::string text = resolveCase(nativeText(path));
  // Only an absolute path is handed to the trash; an empty or relative text is refused.
  if (text.empty() || text[0] != '/') return false;
  if (plat::shell::moveToTrash(text) != 0) return false;
  notifyChange(kRemoved, path, nullptr);
  return true;
}

bool FNFileSystem::changeFileType(FNPath& path, const FFileType& type) {
  // This copy keeps the former name, by which the file is found on disk once `path` has taken the
  // new type and extension.
  FNPath old(path);
  path.setFileType(type);
  path.appendTypeExtension(true);
  CmCharString newName(path.getName());
  old.setFileType(type);
  rename(old, newName.text());
  return true;
}

// Writes the size with three decimals in the largest fitting unit: 1536 bytes become "1.500 KB".
// `largestUnit` runs from 1 (Bytes) to 4 (GB), and other values mean GB. An empty or missing file
// gives false and leaves `out` alone.
bool FNFileSystem::sizeText(FPath& path, CmStr& out, int32_t largestUnit) {
  int64_t size = getFileSize(path);
  if (size <= 0) return false;
  static const char* const units[] = {"", "Bytes", "KB", "MB", "GB"};
  int32_t top = (largestUnit >= 1 && largestUnit <= 4) ? largestUnit : 4;
  double value = static_cast<double>(size);
  int32_t level = 1;
  // The comparison is strict, so exactly 1024 bytes stay "1024.000 Bytes".
  while (level < top && value > 1024.0) {
    value /= 1024.0;
    ++level;
  }
  out.printf("%.3f %s", value, units[level]);
  return true;
}

namespace {

// Leaves out pseudo file systems, so their coming and going is not announced as a volume change.
std::vector<std::string> mountPoints(const std::string& table) {
  std::vector<std::string> out;
  for (const auto& entry : plat::shell::parseMountTable(table))
    if (!plat::shell::isPseudoFileSystem(entry.fsType)) out.push_back(entry.mountPoint);
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  for (const auto& s : list)
    if (s == item) return true;
  return false;
}

}  // namespace

// Takes volumeLock, which is not recursive, so it must not be called with the lock held. A text
// given to setMountTableText takes the place of the system's table.
std::string FNFileSystem::currentMountTable() const {
  std::lock_guard<std::mutex> hold(volumeLock);
  return mountTableText.empty() ? plat::shell::readMountTable() : mountTableText;
}

void FNFileSystem::addVolumeListener(CmObject* listener) {
  if (!listener) return;
  bool first = false;
  {
    std::lock_guard<std::mutex> hold(volumeLock);
    if (volumeListeners.contains(listener)) return;
    // Read before the append, so that it is true only for the listener that ends an empty list.
    first = volumeListeners.isEmpty();
    volumeListeners.append(listener);
  }
  if (first) {
    std::string table = currentMountTable();
    {
      std::lock_guard<std::mutex> hold(volumeLock);
      // The volumes present now become the baseline before the watcher starts; otherwise the first
      // check would announce them all as new.
      knownMounts = mountPoints(table);
    }
    if (!watch) watch.reset(new (std::nothrow) VolumeWatch);
    // Started with the lock released, since checkVolumes takes it.
    if (watch) watch->watcher.start([](void* self) { static_cast<FNFileSystem*>(self)->checkVolumes(); }, this);
  }
}

void FNFileSystem::removeVolumeListener(CmObject* listener) {
  if (!listener) return;
  // Noted under the lock but acted on after it is released, because a check in progress needs the
  // lock to finish.
  bool last = false;
  {
    std::lock_guard<std::mutex> hold(volumeLock);
    if (!volumeListeners.remove(listener)) return;
    last = volumeListeners.isEmpty();
  }
  // The watcher lives exactly as long as someone listens; a later listener starts a new one.
  if (last && watch) watch->watcher.stop();
}

bool FNFileSystem::isWatchingVolumes() const { return watch && watch->watcher.running(); }

int32_t FNFileSystem::countVolumeListeners() const {
  std::lock_guard<std::mutex> hold(volumeLock);
  return volumeListeners.count();
}

void FNFileSystem::checkVolumes() {
  // Read before the lock is taken, because currentMountTable takes the same lock.
  std::vector<std::string> now = mountPoints(currentMountTable());
  std::lock_guard<std::mutex> hold(volumeLock);
  // Compares both ways: with "/" and "/media/a" known and "/" and "/media/b" mounted now, this
  // yields VolMount for "/media/b" and VolUnmount for "/media/a".
  std::vector<std::pair<const char*, std::string>> changes;
  for (const auto& m : now)
    if (!contains(knownMounts, m)) changes.emplace_back("VolMount", m);
  for (const auto& m : knownMounts)
    if (!contains(now, m)) changes.emplace_back("VolUnmount", m);
  // Updated even when there is no messenger, so changes seen without one are not announced later.
  knownMounts = now;
  FMessenger* messenger = FMessenger::instance;
  if (!messenger || changes.empty()) return;
  CmIterator* it = volumeListeners.newIterator();
  if (!it) return;
  for (; !it->done(); it->next()) {
    CmObject* listener = it->current();
    for (const auto& [id, point] : changes) {
      // Each listener gets its own message with its own path object for each change.
      FMessage* message = new (std::nothrow) FMessage(id);
      if (!message) continue;
      FNPath* root = new (std::nothrow) FNPath(point.c_str(), FPath::kFolder);
      if (root) {
        root->setKind(FPath::kFolder);
        message->setObject("kRootPath", root, true);
      }
      messenger->post(listener, message, false);
    }
  }
  delete it;
}

// Folders are remembered by file type: the extension "wav" gives the key "Dialog Folder wav".
CmCharString FNFileSystem::dialogFolderKey(const FFileType& type) {
  CmCharString key("Dialog Folder ");
  key.append(type.getDosExtension());
  return key;
}

bool FNFileSystem::recallDialogFolder(const FFileType& type, FNPath& folder) const {
  // Types without an extension would all share one key, so nothing is kept for them.
  if (type.getDosExtension()[0] == 0) return false;
  // Loaded into a local path first, so `folder` keeps its value when nothing was remembered.
  FNPath remembered(FPath::kFolder);
  if (!remembered.loadDefaultPath(dialogFolderKey(type).text())) return false;
  folder = remembered;
  folder.setKind(FPath::kFolder);
  return true;
}

void FNFileSystem::rememberDialogFolder(const FFileType& type, const FNPath& chosen) const {
  if (type.getDosExtension()[0] == 0) return;
  FNPath folder(chosen);
  // The chosen path names a file; what is remembered is the folder that holds it.
  folder.ascend();
  folder.storeDefaultPath(dialogFolderKey(type).text());
}

// A null or empty text returns to the system's own mount table.
void FNFileSystem::setMountTableText(const char* text) {
  std::lock_guard<std::mutex> hold(volumeLock);
  mountTableText = text ? text : "";
}

bool FNFileSystem::listVolumes(CmContainer& list, int32_t mask) {
  // Mounted archives come first and are not in the mount table, so the router adds them itself.
  if ((mask & kArchive) && theRouter) theRouter->listVolumes(list);
  std::string text = currentMountTable();
  std::vector<std::string> seen;
  for (const auto& entry : plat::shell::parseMountTable(text)) {
    if (plat::shell::isSystemMount(entry)) continue;
    int32_t kind = classifyVolume(entry);
    if (!(kind & mask)) continue;
    // A mount point can appear in the table more than once, for instance when one volume is
    // mounted over another; it is listed once.
    bool duplicate = false;
    for (const std::string& s : seen) duplicate = duplicate || s == entry.mountPoint;
    if (duplicate) continue;
    seen.push_back(entry.mountPoint);
    FNPath* root = new (std::nothrow) FNPath(FPath::kFolder);
    // Out of memory ends the listing, and the volumes added so far stay in the list.
    if (!root) return false;
    root->setNativePath(entry.mountPoint.c_str());
    root->setKind(FPath::kFolder);
    list.add(root);
  }
  return true;
}

// Returns one of the volume kinds, or 0 when no mount in the table holds the path.
int32_t FNFileSystem::volumeKind(FPath& path) {
  if (routerFor(path)) return kArchive;
  std::string text = currentMountTable();
  plat::shell::MountEntry entry;
  if (!plat::shell::mountOf(plat::shell::parseMountTable(text), nativeText(path), entry)) return 0;
  return classifyVolume(entry);
}

// Takes volumeLock to read the folder setting, so callers must not hold it.
int32_t FNFileSystem::classifyVolume(const plat::shell::MountEntry& entry) const {
  std::lock_guard<std::mutex> hold(volumeLock);
  return sysBlockFolder.empty() ? plat::shell::classifyVolume(entry)
                                : plat::shell::classifyVolume(entry, sysBlockFolder);
}

// A null or empty text for either folder goes back to the platform's default place for it.
void FNFileSystem::setDeviceFolders(const char* sysBlockRoot, const char* byLabelRoot) {
  std::lock_guard<std::mutex> hold(volumeLock);
  sysBlockFolder = sysBlockRoot ? sysBlockRoot : "";
  byLabelFolder = byLabelRoot ? byLabelRoot : "";
}

bool FNFileSystem::mountPointOf(const FPath& path, std::string& out) {
  if (!isNative(path) || routerFor(path)) return false;
  std::string text = nativeText(path);
  if (text.empty() || text[0] != '/') return false;
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  plat::shell::MountEntry entry;
  std::vector<plat::shell::MountEntry> table;
  // Pseudo file systems are dropped first, so the answer is the nearest real volume above the
  // path.
  for (auto& e : plat::shell::parseMountTable(currentMountTable()))
    if (!plat::shell::isPseudoFileSystem(e.fsType)) table.push_back(std::move(e));
  // When no listed mount holds the path, the root stands in, so an absolute native path still gets
  // an answer.
  out = plat::shell::mountOf(table, text, entry) ? entry.mountPoint : std::string("/");
  return true;
}

bool FNFileSystem::isVolumeRoot(const FPath& path) {
  std::string point;
  if (!mountPointOf(path, point)) return false;
  std::string text = nativeText(path);
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // Trailing slashes are trimmed first, so "/media/usb/" matches the mount point "/media/usb".
  return text == point;
}

bool FNFileSystem::getVolumeLabel(FPath& path, CmStr& out) {
  if (!isNative(path) || routerFor(path)) return false;
  plat::shell::MountEntry entry;
  if (!plat::shell::mountOf(plat::shell::parseMountTable(currentMountTable()), nativeText(path), entry))
    return false;
  std::string labels;
  {
    std::lock_guard<std::mutex> hold(volumeLock);
    // Copied out under the lock so that the label lookup below can run without holding it.
    labels = byLabelFolder;
  }
  const std::string label =
      labels.empty() ? plat::shell::volumeLabel(entry.device) : plat::shell::volumeLabel(entry.device, labels);
  if (label.empty()) return false;
  out = label.c_str();
  return true;
}

const char* FNFileSystem::volumeKindName(int32_t kind) {
  switch (kind) {
    case kFixed: return "Harddisk";
    case kRemovable: return "Removable Drive";
    case kOptical: return "Compact Disc";
    case kNetwork: return "Network Drive";
    // Archives and unknown volumes have no kind name; getVolumeName then gives an empty text and
    // false.
    default: return nullptr;
  }
}

// Tries the archive's prefix for a path in an archive, and otherwise the volume label and then the
// name of the volume kind.
bool FNFileSystem::getVolumeName(FPath& path, CmStr& out) {
  if (!isNative(path)) return false;
  if (IArchiveRouter* router = routerFor(path)) return router->getVolumePrefix(path, out);
  CmStr label;
  if (getVolumeLabel(path, label)) {
    CmCharString shown(label.text());
    // Labels are often all capitals; shown as a name, only the first letter stays large.
    shown.makeLower();
    // Puts the label's own first character back after lowering: "SAMPLES" becomes "samples" and
    // then "Samples".
    shown.replaceFilled(0, 1, 1, label.text()[0]);
    out = shown;
    return true;
  }
  const char* kindName = volumeKindName(volumeKind(path));
  out = kindName ? kindName : "";
  return kindName != nullptr;
}

// Returns a new path that the caller owns, or null when out of memory.
FNPath* FNFileSystem::rootOf(const FNPath& path) {
  FNPath* root = new (std::nothrow) FNPath(path);
  if (!root) return nullptr;
  // The limit ends the climb for a path that never reports itself as a root.
  for (int guard = 0; guard < 4096 && !root->isRoot(); ++guard)
    if (!root->ascend()) break;
  return root;
}

bool FNFileSystem::freeSpace(FPath& path, int64_t* freeBytes, int64_t* totalBytes) {
  // An archive is read-only, so it reports no space at all, and this counts as success.
  if (routerFor(path)) {
    if (freeBytes) *freeBytes = 0;
    if (totalBytes) *totalBytes = 0;
    return true;
  }
  struct statvfs vfs;
  std::string text = resolveCase(nativeText(path));
  if (text.empty() || statvfs(text.c_str(), &vfs) != 0) return false;
  // Uses the blocks open to ordinary users, not those reserved for the system. Both factors are
  // widened before multiplying: 1000 blocks of 4096 bytes give 4096000.
  if (freeBytes) *freeBytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  if (totalBytes) *totalBytes = static_cast<int64_t>(vfs.f_blocks) * static_cast<int64_t>(vfs.f_frsize);
  return true;
}

bool FNFileSystem::isWritable(FPath& path) {
  if (!isNative(path) || routerFor(path)) return false;
  std::string text = resolveCase(nativeText(path));
  struct stat st;
  if (!statOf(text, st)) return false;
  // Looks for a write bit of owner, group or others; it does not test whether this process may use
  // it.
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return false;
  struct statvfs vfs;
  // The mode bits can allow writing on a volume that is mounted read-only, so the mount is asked
  // as well.
  if (statvfs(text.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return false;
  return volumeKind(path) != kOptical;
}

// Returns true only when the mode was really changed. A file already in the wanted state gives
// false, which keeps removeFile and openDescriptor from retrying for nothing.
bool FNFileSystem::setWritable(FPath& path, bool writable) {
  if (!isNative(path)) return false;
  std::string text = resolveCase(nativeText(path));
  struct stat st;
  if (!statOf(text, st)) return false;
  bool isWritableNow = (st.st_mode & S_IWUSR) != 0;
  if (isWritableNow == writable) return false;
  mode_t mode = st.st_mode & 07777;
  // Turning writing off clears all three write bits, but turning it on sets only the owner's: 0666
  // becomes 0444 and then 0644.
  mode = writable ? (mode | S_IWUSR) : (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
  if (chmod(text.c_str(), mode) == 0) return true;
  if (writable && !path.isRoot()) {
    FNPath parent(static_cast<FNPath&>(path));
    if (parent.ascend() && !parent.isRoot()) {
      setWritable(parent, true);
      return chmod(text.c_str(), mode) == 0;
    }
  }
  return false;
}

bool FNFileSystem::isHidden(FPath* path) {
  // A null path counts as hidden.
  if (!path) return true;
  const char* leaf = path->getName().text();
  if (leaf[0] == 0) {
    // A folder named by its folder text alone: look at its last component.
    FNPath copy(path->fullText().text(), FPath::kFolder);
    leaf = copy.getName().text();
    return leaf[0] == '.';
  }
  return leaf[0] == '.';
}

bool FNFileSystem::createShortcut(FNPath& target, FNPath& link) {
  FNPath named(link);
  named.setFileType(FFileType());
  // A link given only as a folder takes the name of its target.
  if (named.getName().isEmpty()) named.setName(target.getName().text());
  named.makeUnique();
  std::string from = nativeText(named);
  std::string to = resolveCase(nativeText(target));
  if (from.empty() || to.empty()) return false;
  if (plat::shell::createShortcut(to, from) != 0) return false;
  // The caller's path takes the final name, which may differ from the one asked for, only after
  // the shortcut exists.
  link = named;
  link.setKind(FPath::kShortcut);
  return true;
}

// On success the path is replaced by the target and loses its shortcut kind. A target that does
// not exist is marked as a file. On failure the path is unchanged.
bool FNFileSystem::resolveShortcut(FNPath& path) {
  std::string target;
  if (!plat::shell::resolveShortcut(resolveCase(nativeText(path)), target)) return false;
  struct stat st;
  uint16_t kind = statOf(target, st) && S_ISDIR(st.st_mode) ? FPath::kFolder : FPath::kFile;
  path.setKind(kind);
  path.setNativePath(target.c_str());
  return true;
}

bool FNFileSystem::showInFileManager(FNPath& path) {
  std::string text = resolveCase(nativeText(path));
  struct stat st;
  if (!statOf(text, st)) return false;
  // File managers differ in how they select a file; opening its folder is what all of them do.
  plat::shell::openInDesktop(S_ISDIR(st.st_mode) ? text : parentText(text));
  return false;
}

bool FNFileSystem::openWithShell(const char* program, FNPath& path) {
  std::string text = resolveCase(nativeText(path));
  if (text.empty()) return false;
  // The path goes as one element of an argument vector, so spaces in it need no quoting. Without a
  // program, the desktop chooses one.
  if (program && *program) return plat::shell::spawnProgram(program, {text}) > 0;
  return plat::shell::openInDesktop(text);
}

// Hidden entries count as content. A folder that cannot be read also gives true, so the answer
// alone is no ground for a recursive removal.
bool FNFileSystem::isFolderEmpty(FNPath& folder) { return listNames(nativeText(folder).c_str()).empty(); }

// Removes empty folders below `folder` from the bottom up, but not `folder` itself; the result
// tells whether nothing is left in it. If "a" holds only an empty "b", "b" goes and "a" gives
// true. A file in "b" keeps both and gives false.
bool FNFileSystem::removeEmptyFolders(FNPath& folder) {
  bool empty = true;
  FNPath listed(folder);
  listed.setKind(FPath::kFolder);
  FNFileIterator listing(&listed, 0);
  // The iterator reuses one path object, so the entries are copied before use.
  std::vector<FNPath> entries;
  while (FPath* entry = listing.next()) entries.push_back(*static_cast<FNPath*>(entry));
  for (FNPath& entry : entries) {
    // A link is content like a file: it is neither followed nor removed.
    if (entry.isFolder() && !entry.isShortcut()) {
      // The folder is read again after the inner call, and the plain removal uses rmdir, which
      // refuses a folder that still has entries.
      if (removeEmptyFolders(entry) && isFolderEmpty(entry) && removeFolder(entry, false)) continue;
    }
    empty = false;
  }
  return empty;
}

// `depth` counts the levels of subfolders to enter: 0 copies only the files directly in `source`,
// 1 adds those of its direct subfolders, and -1 sets no limit. The destination folder itself is
// made when the first file is copied into it.
void FNFileSystem::copyFolder(FNPath& source, FNPath& destination, int32_t depth) {
  FNPath listed(source);
  listed.setKind(FPath::kFolder);
  FNFileIterator listing(&listed, 0);
  std::vector<FNPath> entries;
  while (FPath* entry = listing.next()) entries.push_back(*static_cast<FNPath*>(entry));
  for (FNPath& entry : entries) {
    // Links are left out, so the copy cannot wander outside the source or run round a loop of
    // links.
    if (entry.isShortcut()) continue;
    if (entry.isFolder()) {
      if (depth > 0 || depth == -1) {
        FNPath inside(entry.getName().text(), destination, FPath::kFolder);
        if (createFolder(inside)) copyFolder(entry, inside, depth == -1 ? -1 : depth - 1);
      }
    } else {
      FNPath target(entry.getName().text(), destination, FPath::kFile);
      // A file that cannot be copied is passed over and the rest go on. The returned path is not
      // needed, so it is released.
      if (FPath* made = copy(entry, target, nullptr)) made->release();
    }
  }
}

// Recreates the tree of folders below `source` in `destination` without copying files.
bool FNFileSystem::copyFolderStructure(FNPath& source, FNPath& destination) {
  FNPath* root = new (std::nothrow) FNPath(source);
  if (!root) return false;
  root->setKind(FPath::kFolder);
  FRecursiveFileIterator walk(root);
  bool destinationInside = destination.isInside(source);
  while (FPath* entry = walk.next()) {
    if (!entry->isFolder()) continue;
    FNPath folder(*static_cast<FNPath*>(entry));
    // When the destination lies inside the source, it and its content are skipped, or the walk
    // would copy the folders being made here.
    if (destinationInside && (folder.isEqual(&destination) || folder.isInside(destination))) continue;
    // Collects the names from the folder up to the source and then applies them in reverse. For
    // source "/s" and folder "/s/a/b" they are "b" and "a", which gives "/d/a/b" under destination
    // "/d".
    std::vector<std::string> names;
    FNPath up(folder);
    while (!(up.isEqual(&source) || (up.fullText().compareString(source.fullText(), kCmCaseInsensitive) == 0))) {
      names.emplace_back(up.getName().text());
      // Reaching a root without meeting the source means that the folder cannot be placed, so the
      // whole call gives up.
      if (up.isRoot() || !up.ascend()) return false;
      if (names.size() > 4096) return false;
    }
    FNPath made(destination);
    made.setKind(FPath::kFolder);
    for (auto it = names.rbegin(); it != names.rend(); ++it) made.descend(it->c_str(), FPath::kFolder);
    createFolder(made);
  }
  return true;
}

// Adds a copy of each entry with the given name, folders included, from `folder` and all levels
// below it. An explicit stack replaces recursion, so deep trees do not use up the call stack.
bool FNFileSystem::findFiles(const char* name, FNPath& folder, CmContainer& list) {
  std::vector<FNPath> pending{folder};
  while (!pending.empty()) {
    FNPath current = pending.back();
    pending.pop_back();
    current.setKind(FPath::kFolder);
    FNFileIterator listing(&current, 0);
    std::vector<FNPath> subFolders;
    while (FPath* entry = listing.next()) {
      if (name && entry->getName().compare(name) == 0) {
        if (CmObject* copy = entry->clone()) list.add(copy);
      }
      // Links to folders are not entered, so a link that points back up the tree cannot make the
      // search endless.
      if (entry->isFolder() && !entry->isShortcut()) subFolders.push_back(*static_cast<FNPath*>(entry));
    }
    // Pushed in reverse because the stack is read from its end: of "a" and "b", "a" is searched
    // first, which keeps the results in name order.
    for (auto it = subFolders.rbegin(); it != subFolders.rend(); ++it) pending.push_back(*it);
  }
  return false;
}
