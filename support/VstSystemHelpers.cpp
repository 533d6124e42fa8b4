// System helpers over the platform layer and the framework's defaults store.
#include "support/VstSystemHelpers.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/Shell.h"
#include "support/IVstFileSystem.h"
#include "support/VstPath.h"

namespace {
// Checks arguments, mostly turning bad input into false, null or 0, and passes the work to the
// platform shell, the defaults store or POSIX calls. Pages and PDFs end in openTarget, which
// prefers an installed opener over the desktop; the documentation lookup reaches it through
// openExisting and openPdf. The opener and the language provider are process-wide pointers without
// a lock. Paths, name lists and clipboard texts handed out are new allocations that the caller
// frees.
VstDocumentOpener documentOpener = nullptr;
VstLanguageProvider languageProvider = nullptr;

bool openTarget(const char* target) {
  return documentOpener != nullptr ? documentOpener(target) : plat::shell::openInDesktop(target);
}

bool isFile(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file passes, while a folder, a device or a
  // dangling link does not.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool containsIgnoringCase(const char* text, const char* part) {
  const size_t n = std::strlen(part);
  // Tries a match at each start position, so the part may sit anywhere: "Kick.WAV.bak" contains
  // ".wav".
  for (; *text != '\0'; ++text)
    if (strncasecmp(text, part, n) == 0) return true;
  return false;
}
}  // namespace

// ---- folders ----

VstPath* userDataFolder(IVstPluginIdentity* plugin, const char* folderName) {
  char name[64] = {};
  if (folderName != nullptr) {
    std::snprintf(name, sizeof name, "%s", folderName);
  } else if (plugin == nullptr || !plugin->getProductName(name)) {
    return nullptr;
  }
  // Ends the text even when getProductName filled all 64 bytes; a given folder name was already
  // cut to 63 characters by snprintf.
  name[sizeof name - 1] = '\0';
  if (name[0] == '\0') return nullptr;
  const std::string base = plat::shell::userDataFolder();
  if (base.empty()) return nullptr;
  auto* path = new VstPath;
  if (path == nullptr) return nullptr;
  // If either step fails the path is deleted here, so the caller gets a finished folder path or
  // null, with nothing to free.
  if (!path->storeText(base.c_str()) || !path->createSubFolder(name)) {
    delete path;
    return nullptr;
  }
  return path;
}

VstPath* pluginFolder(IVstPluginIdentity* plugin) {
  char module[VstPath::kBufferSize] = {};
  if (plugin == nullptr || !plugin->getModulePath(module) || module[0] == '\0') return nullptr;
  auto* path = new VstPath;
  if (path == nullptr) return nullptr;
  if (!path->storeText(module) || !path->setFileName("")) {
    delete path;
    return nullptr;
  }
  return path;
}

bool appDataFolderText(char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return false;
  const std::string base = plat::shell::userDataFolder();
  if (base.empty()) return false;
  const int written = std::snprintf(buffer, static_cast<size_t>(size), "%s/", base.c_str());
  // snprintf returns the length the whole text needs, so a result equal to size already means a
  // cut. A base of 10 characters gives 11 and needs a size of 12.
  return written > 0 && written < size;
}

// ---- versions ----

bool formatVersion(int32_t major, int32_t minor, int32_t release, int32_t build, int32_t stage, char* buffer,
                   int32_t size) {
  if (buffer == nullptr || size <= 0) return false;
  static const char* const kStages[] = {"", "Alpha", "Beta", "RC", "PreRelease"};
  if (stage >= 1 && stage <= 4) {
    std::snprintf(buffer, static_cast<size_t>(size), "%d.%d.%d.%d %s", major, minor, release, build, kStages[stage]);
  } else {
    std::snprintf(buffer, static_cast<size_t>(size), "%d.%d.%d.%d", major, minor, release, build);
  }
  return true;
}

uint32_t packVersion(int32_t major, int32_t minor, int32_t release, int32_t build, int32_t stage) {
  return (static_cast<uint32_t>(stage) & 0x7u) << 29 | (static_cast<uint32_t>(major) & 0x1Fu) << 24 |
         (static_cast<uint32_t>(minor) & 0xFFu) << 16 | (static_cast<uint32_t>(release) & 0xFFu) << 8 |
         (static_cast<uint32_t>(build) & 0xFFu);
}

// ---- settings ----

namespace {
// Looked up anew on each access, so a VstSettings keeps only the group's name and no pointer into
// the pool. On null the setters do nothing and the getters return false, 0 or null.
FDefaults* groupOf(const char* group) {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool != nullptr ? pool->getDefaults(group, 0, true) : nullptr;
}
}  // namespace

VstSettings::VstSettings(const char* groupName) {
  const char* name = groupName != nullptr ? groupName : "defaults";
  // The name is copied, so the caller's string may go away after construction. The destructor
  // frees the copy, and the deleted copy operations keep two objects from freeing it twice.
  group = new char[std::strlen(name) + 1];
  std::strcpy(group, name);
}

VstSettings::~VstSettings() { delete[] group; }

void VstSettings::setInt(const char* name, int32_t value) {
  if (FDefaults* d = groupOf(group)) d->setInt(name, value);
}

bool VstSettings::queryInt(const char* name, int32_t* out) {
  FDefaults* d = groupOf(group);
  // The null tests must stand before the call, which dereferences out. The false result tells a
  // caller that there is no store, which the 0 of getInt cannot.
  return d != nullptr && out != nullptr && d->queryInt(name, *out);
}

int32_t VstSettings::getInt(const char* name) {
  FDefaults* d = groupOf(group);
  return d != nullptr ? d->getInt(name) : 0;
}

void VstSettings::setFloat(const char* name, double value) {
  if (FDefaults* d = groupOf(group)) d->setFloat(name, value);
}

bool VstSettings::queryFloat(const char* name, double* out) {
  FDefaults* d = groupOf(group);
  return d != nullptr && out != nullptr && d->queryFloat(name, *out);
}

double VstSettings::getFloat(const char* name) {
  FDefaults* d = groupOf(group);
  return d != nullptr ? d->getFloat(name) : 0.0;
}

void VstSettings::setString(const char* name, const char* text) {
  if (FDefaults* d = groupOf(group)) d->setString(name, text);
}

const char* VstSettings::getString(const char* name) {
  FDefaults* d = groupOf(group);
  return d != nullptr ? d->getString(name) : nullptr;
}

// ---- files and folders ----

int32_t listFolder(const char* folder, char*** names, int32_t kind) {
  if (names == nullptr) return 0;
  *names = nullptr;
  // The list pointer was set to null before this test, so after a 0 result it can still be passed
  // to freeNameList.
  if (folder == nullptr || (kind != kVstListFolders && kind != kVstListSamples)) return 0;
  DIR* dir = opendir(folder);
  if (dir == nullptr) return 0;
  std::vector<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat info {};
    // An entry that cannot be examined, such as a dangling link, is left out without ending the
    // listing. A link to a folder counts as a folder.
    if (stat((std::string(folder) + "/" + entry->d_name).c_str(), &info) != 0) continue;
    const bool isFolder = S_ISDIR(info.st_mode);
    // The condition describes what is skipped: in folder mode everything but folders, in sample
    // mode folders and names without either text. "Loop.AIFF" stays because it contains ".aif".
    if (kind == kVstListFolders ? !isFolder
                                : isFolder || !(containsIgnoringCase(entry->d_name, ".wav") ||
                                                containsIgnoringCase(entry->d_name, ".aif")))
      continue;
    found.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (found.empty()) return 0;
  // The array and each name are separate new[] blocks, which freeNameList undoes. It needs the
  // returned count, since no null entry ends the list.
  auto** list = new char*[found.size()];
  for (size_t i = 0; i < found.size(); ++i) {
    list[i] = new char[found[i].size() + 1];
    std::memcpy(list[i], found[i].c_str(), found[i].size() + 1);
  }
  *names = list;
  return static_cast<int32_t>(found.size());
}

void freeNameList(char** names, int32_t count) {
  if (names == nullptr) return;
  for (int32_t i = 0; i < count; ++i) delete[] names[i];
  delete[] names;
}

bool deleteFile(const VstPath* path) {
  // unlink removes a symbolic link itself and not its target; a file that is already missing gives
  // false.
  return path != nullptr && !path->isEmpty() && unlink(path->textPointer()) == 0;
}

bool copyFile(const VstPath* source, const VstPath* target, IVstProgress* progress) {
  return getVstFileSystem()->copyFile(source, target, 0, progress);
}

bool runProgram(const char* commandLine) {
  if (commandLine == nullptr) return false;
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  // Blanks split words unless a quote is open, and quotes are dropped: play "My Song.wav" gives
  // the two words play and My Song.wav. A backslash has no special meaning, so a quote character
  // cannot be passed on.
  for (const char* p = commandLine; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      // Marking a word here lets a pair of quotes with nothing between them pass as an empty
      // argument.
      inWord = true;
    } else if ((*p == ' ' || *p == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += *p;
      inWord = true;
    }
  }
  // The last word has no blank behind it and is stored here; an unclosed quote simply runs to the
  // end of the line.
  if (inWord) words.push_back(word);
  if (words.empty()) return false;
  const std::string program = words.front();
  // The arguments are handed over without the program's own name in front.
  words.erase(words.begin());
  return plat::shell::spawnProgram(program, words) > 0;
}

// ---- documents ----

void setVstDocumentOpener(VstDocumentOpener opener) { documentOpener = opener; }

void setVstLanguageProvider(VstLanguageProvider provider) { languageProvider = provider; }

bool openInBrowser(const char* parameters) {
  if (parameters == nullptr || parameters[0] == '\0') return false;
  // Only web addresses and files go out: anything else could name a program or an option.
  const bool web = strncasecmp(parameters, "http://", 7) == 0 || strncasecmp(parameters, "https://", 8) == 0;
  // The scheme test ignores case. Other text has to name an existing regular file, which turns
  // away folders and addresses such as mailto:.
  if (!web && !isFile(parameters)) return false;
  return openTarget(parameters);
}

bool openPdf(const VstPath* path) {
  if (path == nullptr || path->isEmpty() || !isFile(path->textPointer())) return false;
  return openTarget(path->textPointer());
}

namespace {
// Codes are compared exactly, so "DE" and "de_AT" give "eng", as null does.
const char* languageFolder(const char* language) {
  static const struct {
    const char* code;
    const char* folder;
  } kLanguages[] = {{"de", "deu"}, {"fr", "fra"}, {"it", "ita"}, {"es", "esp"}, {"nl", "dut"}};
  if (language != nullptr)
    for (const auto& l : kLanguages)
      if (std::strcmp(language, l.code) == 0) return l.folder;
  return "eng";
}

// False for a missing file or a refused opening, which makes openDocumentationIn go on to its next
// candidate.
bool openExisting(const std::string& path) {
  if (!isFile(path)) return false;
  VstPath document;
  return document.storeText(path.c_str()) && openPdf(&document);
}
}  // namespace

bool openDocumentationIn(const char* moduleFolder, const char* fileName, const char* language) {
  if (moduleFolder == nullptr || fileName == nullptr || fileName[0] == '\0') return false;
  // A file name is one name: separators would lead out of the documentation folder.
  if (std::strchr(fileName, '/') != nullptr || std::strcmp(fileName, "..") == 0) return false;
  // The nested call below passes "eng", which makes this false there and ends the recursion after
  // one level. It is taken before a null language is replaced.
  const bool outermost = language == nullptr || std::strcmp(language, "eng") != 0;
  // Only a missing language goes through the code table; a given one is used as the folder name as
  // it stands, so callers pass "deu" and not "de".
  if (language == nullptr) language = languageFolder(languageProvider != nullptr ? languageProvider() : nullptr);
  const std::string documentation = std::string(moduleFolder) + "/Documentation/";
  if (openExisting(documentation + language + "/" + fileName)) return true;
  // The nested call also tries the documentation folder itself. For a "de" interface the order is
  // deu/x.pdf, eng/x.pdf, then x.pdf.
  if (outermost && openDocumentationIn(moduleFolder, fileName, "eng")) return true;
  return openExisting(documentation + fileName);
}

bool openDocumentation(const char* fileName, const char* language) {
  // The function's own address tells the shell layer which loaded module is meant, so the search
  // starts at the library's folder and not at that of a host program.
  const std::string folder = plat::shell::moduleFolder(reinterpret_cast<const void*>(&openDocumentation));
  return !folder.empty() && openDocumentationIn(folder.c_str(), fileName, language);
}

// ---- clipboard ----

bool clipboardHasText() { return plat::shell::clipboardHasText(); }

bool clearClipboard() { return plat::shell::clearClipboard(); }

int32_t getClipboardText(char** text) {
  if (text == nullptr) return 0;
  *text = nullptr;
  std::string held;
  // The size is returned as int32_t without the terminator, so a longer text counts as none. Null
  // is already stored, so a failure leaves nothing to free.
  if (!plat::shell::getClipboardText(held) || held.empty() || held.size() > INT32_MAX - 1) return 0;
  char* copy = new char[held.size() + 1];
  std::memcpy(copy, held.data(), held.size());
  copy[held.size()] = '\0';
  *text = copy;
  return static_cast<int32_t>(held.size());
}

bool setClipboardText(const char* text) {
  // An empty text is refused and leaves the clipboard as it was; clearClipboard is the call that
  // empties it.
  if (text == nullptr || text[0] == '\0') return false;
  return plat::shell::setClipboardText(text);
}

// ---- system state ----

bool diskFreeSpace(const VstPath* path, int64_t* bytes) {
  if (path == nullptr || bytes == nullptr || path->isEmpty()) return false;
  // A path that does not exist yet is asked about through the nearest folder that does.
  std::string at = path->textPointer();
  struct statvfs vfs {};
  // Each failure drops the last name: /data/new/x, /data/new, /data, then /. A relative path runs
  // out of separators and gives false.
  while (statvfs(at.c_str(), &vfs) != 0) {
    const size_t slash = at.find_last_of('/');
    if (slash == std::string::npos || at == "/") return false;
    at = slash == 0 ? std::string("/") : at.substr(0, slash);
  }
  *bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
  return true;
}

namespace {
// A "Name:   value kB" line of a /proc status file, in bytes.
bool readProcValue(const char* file, const char* key, uint64_t* bytes) {
  std::ifstream in(file);
  std::string line;
  const size_t keyLength = std::strlen(key);
  while (std::getline(in, line)) {
    // The colon must follow the key directly, so a longer name with the same beginning does not
    // match. The length is tested before the character is read.
    if (line.compare(0, keyLength, key) != 0 || line.size() <= keyLength || line[keyLength] != ':') continue;
    unsigned long long value = 0;
    // The conversion skips the padding: "MemTotal:   2048 kB" gives 2097152 bytes. On failure the
    // output stays untouched, and readMemoryStatus relies on that for its zeros.
    if (std::sscanf(line.c_str() + keyLength + 1, "%llu", &value) != 1) return false;
    *bytes = static_cast<uint64_t>(value) * 1024u;
    return true;
  }
  return false;
}
}  // namespace

bool readMemoryStatus(VstMemoryStatus* status) {
  if (status == nullptr) return false;
  status->clear();
  readProcValue("/proc/meminfo", "MemTotal", &status->totalPhysical);
  // Where the kernel does not report MemAvailable, MemFree stands in; it leaves out memory that
  // could be reclaimed from caches.
  if (!readProcValue("/proc/meminfo", "MemAvailable", &status->availablePhysical))
    readProcValue("/proc/meminfo", "MemFree", &status->availablePhysical);
  // The address space this process may use: its limit when one is set, else the 47 bits of a
  // user address space.
  rlimit limit{};
  status->totalVirtual = uint64_t{1} << 47;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) status->totalVirtual = limit.rlim_cur;
  uint64_t used = 0;
  readProcValue("/proc/self/status", "VmSize", &used);
  // The values are unsigned, so usage above the limit would wrap to a huge number without this
  // test.
  status->availableVirtual = used < status->totalVirtual ? status->totalVirtual - used : 0;
  // Without a known total the load stays 0, which avoids a division by zero. With 16 GB in all and
  // 4 GB available it is 0.75.
  if (status->totalPhysical > 0)
    status->memoryLoad =
        static_cast<float>(status->totalPhysical - status->availablePhysical) / static_cast<float>(status->totalPhysical);
  status->virtualInUse = static_cast<float>(status->totalVirtual - status->availableVirtual) /
                         static_cast<float>(status->totalVirtual);
  return true;
}

void formatByteSize(char* buffer, double bytes) {
  if (buffer == nullptr) return;
  static const char* const kUnits[] = {"Bytes", "KB", "MB", "GB"};
  int divisions = 0;
  // The bound of 3 keeps the index inside kUnits, so a terabyte shows as "1024.00 GB".
  while (bytes > 1024.0 && divisions < 3) {
    bytes /= 1024.0;
    ++divisions;
  }
  if (divisions == 3) {
    std::snprintf(buffer, 32, "%.2lf %s", bytes, kUnits[divisions]);
  } else {
    // Adding 0.5 before the cast rounds to the nearest whole number: 1536 bytes are 1.5 and show
    // as "2 KB".
    std::snprintf(buffer, 32, "%d %s", static_cast<int>(bytes + 0.5), kUnits[divisions]);
  }
}
