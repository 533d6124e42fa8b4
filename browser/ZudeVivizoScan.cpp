// The content scan: native folders and mounted archives into the browser index.
#include "browser/ZudeVivizoScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "browser/ArchiveInfo.h"
#include "browser/ProgramCategories.h"
#include "browser/VstArchiveFileSystem.h"
#include "browser/ZudeVivizoDB.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"
#include "framework/desk/windows/dialogs/UAlert.h"
#include "support/VstPath.h"

namespace {
constexpr const char* kExcluded[] = {"/proc", "/sys", "/dev", "/run"};

bool isProgramName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && strcasecmp(name.c_str() + dot + 1, "fxp") == 0;
}

std::string extensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}
}  // namespace

ZudeVivizoScan::ZudeVivizoScan(ZudeVivizoDB& database) : index(database) {}

// The scan thread works on this object's members, and destroying a std::thread that is still
// joinable ends the process, so the scan is told to stop and joined first.
ZudeVivizoScan::~ZudeVivizoScan() {
  requestCancel();
  wait();
}

void ZudeVivizoScan::addFolder(const std::string& path) {
  std::string text = path;
  while (text.size() > 1 && text.back() == '/' && !ZudeVivizoDB::isRootText(text)) text.pop_back();
  folders.push_back(text);
}

bool ZudeVivizoScan::isExcludedFolder(const std::string& path) {
  for (const char* excluded : kExcluded)
    if (path == excluded) return true;
  return false;
}

// Judges by the extension in lower case, ASCII letters only, with "aiff" and "aifc" taken as "aif"
// before the lookup. Only "txt" leads to opening the file, so for other types nativePath may be
// empty, as scanArchive makes use of.
bool ZudeVivizoScan::isAcceptedFile(const std::string& nativePath, const std::string& name) {
  const std::string extension = extensionOf(name);
  if (extension.empty()) return false;
  const auto& types = ZudeVivizoDB::browsableExtensions();
  std::string dos = extension;
  for (char& c : dos) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (dos == "aiff" || dos == "aifc") dos = "aif";
  if (std::find(types.begin(), types.end(), dos) == types.end()) return false;
  if (dos != "txt") return true;
  // A text file is a sample list only when it says so; one that cannot be read is given the
  // benefit of the doubt.
  VstPath path(nativePath.c_str());
  VstFileStream stream(&path);
  if (!stream.open(kVstOpenRead)) return true;
  char head[16] = {};
  const int64_t got = stream.read(head, sizeof head);
  // The comparison is case-sensitive and needs at least 13 bytes, two more than the 11 compared: a
  // file holding just "vst samples" is refused.
  return got >= 13 && std::memcmp(head, "vst samples", 11) == 0;
}

void ZudeVivizoScan::report(const char* value, const std::string& text) {
  if (reporter && value) reporter(value, text);
}

// Writes one file's row and returns the code of its type, which the callers OR into the bits of
// the folder. A program whose category can be read carries that category's code; other files are
// stored with -1.
int64_t ZudeVivizoScan::indexFile(const std::string& path, const std::string& name) {
  report("fileInfo", "Found: " + name);
  int64_t categ = -1;
  if (isProgramName(name)) {
    ProgramCategoryRef pair;
    if (readProgramCategory(VstPath(path.c_str()), pair)) categ = codeOfCategory(pair);
  }
  index.addFile(path.c_str(), categ);
  return index.fileTypeCodeOfName(name.c_str());
}

// Walks depth first and returns the type bits of what was indexed below the folder, 0 for a folder
// it refuses. With a subfolder returning 4 and a file here giving 1, the folder is stored with 5.
// isRoot lets a folder starting with a dot be scanned when it was asked for directly, while such
// folders met on the way are passed over.
int64_t ZudeVivizoScan::scanNative(const std::string& folder, bool isRoot, std::vector<Visited>& chain) {
  if (isExcludedFolder(folder)) return 0;
  const std::string leaf = ZudeVivizoDB::leafOf(folder);
  if (!isRoot && !leaf.empty() && leaf[0] == '.') return 0;
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
  // A folder met again through a hard link or a mount stops the walk: loops end.
  for (const Visited& seen : chain)
    if (seen.device == info.st_dev && seen.inode == info.st_ino) return 0;
  report("folderInfo", "Current Folder: " + folder);
  DIR* listing = opendir(folder.c_str());
  if (!listing) return 0;
  // The names are read in full and the listing closed before a subfolder is entered, so the walk
  // holds one open directory however deep it goes. Sorting makes the order independent of what
  // readdir delivers.
  std::vector<std::string> names;
  while (dirent* entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(listing);
  std::sort(names.begin(), names.end());
  // The chain holds just the folders above the entries being looked at, as each call takes its own
  // off again at the end. Code added below must still reach the pop_back, or later siblings would
  // be compared with folders that are not above them.
  chain.push_back({info.st_dev, info.st_ino});
  int64_t bits = 0;
  const std::string prefix = ZudeVivizoDB::folderPrefixOf(folder);
  for (const std::string& name : names) {
    if (isCancelRequested()) break;
    const std::string path = prefix + name;
    struct stat entry;
    // Links to folders are not followed; links to files are indexed as files.
    if (lstat(path.c_str(), &entry) != 0) continue;
    if (S_ISDIR(entry.st_mode)) {
      bits |= scanNative(path, false, chain);
      continue;
    }
    // lstat described the link itself; this stat overwrites entry with the target, so the test
    // below sees a regular file. Dangling links and links to folders are dropped.
    if (S_ISLNK(entry.st_mode) && (stat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode))) continue;
    if (S_ISREG(entry.st_mode) && isAcceptedFile(path, name)) bits |= indexFile(path, name);
  }
  chain.pop_back();
  if (bits != 0) index.setFolderFileTypes(folder.c_str(), bits);
  return bits;
}

// The counterpart of scanNative for a mounted archive: inner is the path inside it, empty at the
// root, and mount stays the same through the recursion. The type bits are gathered and returned in
// the same way.
int64_t ZudeVivizoScan::scanArchive(FResourceArchive& archive, FFileArchiveNode& folder, const std::string& mount,
                                    const std::string& inner) {
  CmStr address;
  VstArchiveFileSystem::formatAddress(address, mount.c_str(), inner.c_str());
  const std::string folderAddress = inner.empty() ? "archive://" + mount + "/" : std::string(address.text());
  report("folderInfo", "Current Folder: " + folderAddress);
  std::vector<std::pair<std::string, bool>> children;
  for (CmILink* link = folder.getChildren().getFirst(); link; link = link->getNext()) {
    auto* node = static_cast<FFileArchiveNode*>(link);
    if (node->isDeleted()) continue;
    CmStr name;
    node->getName(name);
    children.emplace_back(name.text(), node->isFolder());
  }
  int64_t bits = 0;
  for (const auto& [name, isFolder] : children) {
    if (isCancelRequested()) break;
    const std::string childInner = inner.empty() ? name : inner + "/" + name;
    if (isFolder) {
      FFileArchiveNode* child = folder.findChildFolder(name.c_str());
      if (child) bits |= scanArchive(archive, *child, mount, childInner);
      continue;
    }
    CmStr childAddress;
    VstArchiveFileSystem::formatAddress(childAddress, mount.c_str(), childInner.c_str());
    const std::string extension = extensionOf(name);
    if (strcasecmp(extension.c_str(), "txt") == 0) {
      if (!isAcceptedFile(childAddress.text(), name)) continue;
    } else if (!isAcceptedFile("", name)) {
      continue;
    }
    bits |= indexFile(childAddress.text(), name);
  }
  if (bits != 0) index.setFolderFileTypes(folderAddress.c_str(), bits);
  return bits;
}

// Climbs from the parent to the top, ending when parentOf gives an empty text. Bits are only
// added: a parent holding 1 gets 5 when the scan found 4.
void ZudeVivizoScan::storeChainBits(const std::string& folder, int64_t bits) {
  // Folders above the scanned one keep what earlier scans found below them too.
  for (std::string at = ZudeVivizoDB::parentOf(folder); !at.empty(); at = ZudeVivizoDB::parentOf(at))
    index.setFolderFileTypes(at.c_str(), index.folderFileTypes(at.c_str()) | bits);
}

// Clears the rows of all the folders first, then scans them one by one inside the same
// transaction. After a cancel the transaction is still committed, so folders not reached stay out
// of the index until a later scan.
void ZudeVivizoScan::run() {
  running.store(true, std::memory_order_release);
  index.beginTransaction();
  report("folderInfo", "Removing folder from database ...");
  for (const std::string& folder : folders) index.removePath(folder.c_str());
  for (const std::string& folder : folders) {
    if (isCancelRequested()) break;
    int64_t bits = 0;
    if (ZudeVivizoDB::isArchiveText(folder)) {
      const size_t hostEnd = folder.find('/', 10);
      const std::string mount = folder.substr(10, hostEnd == std::string::npos ? std::string::npos : hostEnd - 10);
      std::string inner = hostEnd == std::string::npos ? std::string() : folder.substr(hostEnd + 1);
      while (!inner.empty() && inner.back() == '/') inner.pop_back();
      VstArchiveFileSystem* files = getArchiveFileSystem();
      CmRef<FResourceArchive> archive(files ? files->findArchive(mount.c_str()) : nullptr);
      if (!archive || !archive->getRoot()) continue;
      if (FPath* container = archive->getContainerPath())
        report("titleString", std::string("Scanning new content file: ") + container->getName().text());
      FFileArchiveNode* start = archive->getRoot();
      if (!inner.empty()) {
        FPath path = archiveInnerPath(inner.c_str());
        path.setKind(FPath::kFolder);
        start = archive->findNode(path);
      }
      if (!start || !start->isFolder()) continue;
      bits = scanArchive(*archive, *start, mount, inner);
    } else {
      struct stat info;
      if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        char text[VstPath::kBufferSize + 64];
        std::snprintf(text, sizeof text, "The Folder %s\n does not exist.", folder.c_str());
        UAlert::notify(text, "OK");
        continue;
      }
      std::vector<Visited> chain;
      bits = scanNative(folder, true, chain);
    }
    if (bits != 0) storeChainBits(folder, bits);
  }
  index.commitTransaction();
  // Cleared before the end mark goes out, so a reporter that receives the null value finds
  // isRunning false.
  running.store(false, std::memory_order_release);
  if (reporter) reporter(nullptr, std::string());
}

// Refuses while an earlier thread has not been joined, even if its scan is over: wait has to come
// between two starts.
bool ZudeVivizoScan::start() {
  if (thread.joinable()) return false;
  cancelRequested.store(false, std::memory_order_release);
  // Set here as well as in run: the new thread may not have begun when wait looks, and a false
  // flag would send the user-interface thread straight to join without serving requests.
  running.store(true, std::memory_order_release);
  thread = std::thread([this] { run(); });
  return true;
}

bool ZudeVivizoScan::wait() {
  // The scan asks this thread about a folder that does not exist and waits for the answer:
  // waiting here without serving it would hold both.
  if (thread.joinable() && FAlertFromThread::isUserInterfaceThread())
    while (running.load(std::memory_order_acquire)) FAlertFromThread::serveWaitingRequests(kServeStepMs);
  if (thread.joinable()) thread.join();
  return !isCancelRequested();
}

int32_t updateContentIndex(ZudeVivizoDB& index) {
  index.beginTransaction();
  CmRef<ArchiveInfoCache> cache(ArchiveInfoCache::getArchiveInfoCache(true));
  if (index.takeRemovalPass()) {
    std::vector<std::string> known;
    index.collectKnownArchives(known);
    for (const std::string& mount : known) {
      CmRef<ArchiveInfo> info(cache ? cache->lookupByMountName(mount.c_str()) : nullptr);
      bool present = false;
      if (info && info->getPath()) {
        FNPath file(info->getPath()->fullText().text(), FPath::kFile);
        present = FNFileSystem::instance()->exists(file);
      }
      if (!present) index.removePath(("archive://" + mount + "/").c_str());
    }
  }
  std::vector<std::string> addresses;
  std::vector<FPath*> paths;
  if (cache) cache->collectPaths(paths);
  for (FPath* path : paths) {
    CmRef<ArchiveInfo> info(cache->lookupByPath(*path));
    path->release();
    if (!info || !info->guid.isValid()) continue;
    CmStr guid;
    info->getGuidText(guid, false);
    if (!index.isKnownArchive(guid.text())) addresses.push_back(std::string("archive://") + guid.text() + "/");
  }
  // Committed before the scan starts, because run opens its own transaction from the scan's
  // thread.
  index.commitTransaction();
  if (addresses.empty()) return 0;
  // run passes over an archive that findArchive does not return, so the mounting comes before the
  // scan.
  if (VstArchiveFileSystem* files = getArchiveFileSystem()) files->mountAll();
  ZudeVivizoScan scan(index);
  for (const std::string& address : addresses) scan.addFolder(address);
  scan.start();
  scan.wait();
  return static_cast<int32_t>(addresses.size());
}
