// The settings documents on disk and the installedDocument document format.
//
// A save never touches the previous file until the new one is complete and on
// disk: the document is written to memory, then to a temporary file in the
// same folder, synced, and renamed over the old one. The previous file is
// kept as "<name>_old.xml" until the rename succeeded, so even a crash in
// between leaves one complete document, which the next load picks up.
#include "framework/runtime/FDefaultsDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/runtime/FMemoryStream.h"
#include "platform/shell/Shell.h"
#include "platform/system/MakeFolder.h"
#include "platform/system/SetAside.h"
#include "platform/system/StateFolder.h"

namespace {

std::atomic<FDefaultsDocument*> installedDocument{nullptr};

// Settings documents are small; anything this large is not one of ours.
constexpr off_t kMaxDocumentSize = 64 << 20;

bool endsWithXml(const std::string& name) {
  return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".xml") == 0;
}

std::string withExtension(std::string name) {
  if (!endsWithXml(name)) name += ".xml";
  return name;
}

std::string folderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// "<folder>/<name>_old.xml" beside "<folder>/<name>.xml".
std::string backupPathOf(const std::string& path) {
  std::string stem = endsWithXml(path) ? path.substr(0, path.size() - 4) : path;
  return stem + "_old.xml";
}

bool isFile(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool writeAll(int fd, const uint8_t* data, int64_t size) {
  while (size > 0) {
    ssize_t wrote = ::write(fd, data, static_cast<size_t>(size));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= wrote;
  }
  return true;
}

void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool readFile(const std::string& path, FMemoryStream& into) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info{};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxDocumentSize;
  uint8_t buffer[8192];
  while (ok) {
    ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    ok = into.write(buffer, got) == got;
  }
  ::close(fd);
  into.rewind();
  return ok && into.isValid();
}

bool readDocumentAt(const std::string& path, const char* rootName, CmObject& object) {
  FDefaultsDocument* document = getDefaultsDocument();
  if (!document) return false;
  FMemoryStream stream;
  return readFile(path, stream) && document->readDocument(stream, rootName, object);
}

// The temporary file gets a unique name beside the target, so two programs
// saving at once never write into the same file.
bool writeTemporary(const std::string& target, const FMemoryStream& bytes, std::string& temporary) {
  std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  temporary = name.data();
  bool ok = writeAll(fd, bytes.getBuffer(), bytes.getSize()) && ::fsync(fd) == 0;
  fchmod(fd, 0600);
  ok = (::close(fd) == 0) && ok;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace

FDefaultsDocument* getDefaultsDocument() { return installedDocument.load(std::memory_order_acquire); }

void setDefaultsDocument(FDefaultsDocument* document) { installedDocument.store(document, std::memory_order_release); }

std::string settingsDocumentPath(const char* fileName) {
  if (!fileName || !*fileName) return std::string();
  return plat::sys::stateFolder() + "/" + withExtension(fileName);
}

bool settingsDocumentExists(const char* fileName) {
  std::string path = settingsDocumentPath(fileName);
  return !path.empty() && (isFile(path) || isFile(backupPathOf(path)));
}

bool loadSettingsDocument(const char* fileName, const char* rootName, CmObject& object, bool setAsideUnreadable) {
  std::string path = settingsDocumentPath(fileName);
  if (path.empty()) return false;
  if (!rootName) rootName = fileName;
  // A save that was cut off after the old file was set aside leaves only the
  // backup: that is the last complete document.
  std::string backup = backupPathOf(path);
  if (!isFile(path) && isFile(backup)) ::rename(backup.c_str(), path.c_str());
  if (isFile(path)) {
    if (readDocumentAt(path, rootName, object)) return true;
    // A document that is there but does not read (cut off, overwritten, not ours) is kept
    // under another name rather than replaced by the defaults at the next save.
    if (setAsideUnreadable && getDefaultsDocument()) plat::sys::setAsideDamagedFile(path);
    return false;
  }
  static const int moduleAnchor = 0;
  std::string shipped = plat::shell::moduleFolder(&moduleAnchor);
  if (shipped.empty()) return false;
  return readDocumentAt(shipped + "/" + withExtension(fileName), rootName, object);
}

bool saveSettingsDocument(const char* fileName, const char* rootName, const CmObject& object) {
  FDefaultsDocument* document = getDefaultsDocument();
  std::string path = settingsDocumentPath(fileName);
  if (!document || path.empty()) return false;
  if (!rootName) rootName = fileName;

  FMemoryStream bytes;
  if (!document->writeDocument(bytes, rootName, object) || !bytes.isValid()) return false;

  std::string folder = folderOf(path);
  if (!plat::sys::makeFolder(folder)) return false;
  std::string temporary;
  if (!writeTemporary(path, bytes, temporary)) return false;

  // The backup is a second name for the old file, so the document itself
  // stays where it is until the rename replaces it in one step.
  std::string backup = backupPathOf(path);
  bool hadBackup = false;
  if (isFile(path)) {
    ::unlink(backup.c_str());
    hadBackup = ::link(path.c_str(), backup.c_str()) == 0;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    if (hadBackup) ::unlink(backup.c_str());
    return false;
  }
  syncFolder(folder);
  if (hadBackup) ::unlink(backup.c_str());
  return true;
}
