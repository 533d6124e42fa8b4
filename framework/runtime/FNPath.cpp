// Native paths: parsing native and Windows-form text, and names compared without regard to case.
#include "framework/runtime/FNPath.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FFileStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "platform/shell/Shell.h"

// Holds a native path as a folder text, normally with its final separator, and a last name,
// together with a kind and a file type. Text enters through setNativePath, which unifies the
// separators and splits at the last one; the archive and attribute readers fill the same fields
// and unify separators too. Relative paths are made by comparing components with a base and
// resolved by walking them over a base again. Methods that need the disk, such as makeUnique and
// determineFileType, go through the FNFileSystem instance.
CM_DEFINE_CLASS(FNPath, FPath)

namespace {

constexpr const char* kDefaultPathsGroup = "Default Paths";


// Folder components of a folder text ("/a/b/" -> "/", "a", "b").
std::vector<std::string> components(const FNPath& path) {
  std::vector<std::string> out;
  CmCharString full = path.fullText();
  std::string text = full.text();
  size_t i = 0;
  if (text.rfind("//", 0) == 0) {
    // A network root counts as one component.
    size_t server = text.find('/', 2);
    size_t share = server == std::string::npos ? std::string::npos : text.find('/', server + 1);
    // For "//srv/share/x" the first component is "//srv/share" and the next is "x". Paths on
    // different shares therefore have no component in common.
    out.push_back(text.substr(0, share));
    i = share == std::string::npos ? text.size() : share + 1;
  } else if (!text.empty() && text[0] == '/') {
    out.push_back("/");
    i = 1;
  }
  while (i < text.size()) {
    size_t end = text.find('/', i);
    if (end == std::string::npos) end = text.size();
    // Empty pieces are dropped, so doubled or final separators add no component.
    if (end > i) out.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

// Uses the same case rule as isEqual, so both agree on whether two folders match.
bool sameName(const std::string& a, const std::string& b) { return CmStr(a.c_str()).compare(b.c_str(), kCmCaseInsensitive) == 0; }

}  // namespace

// Judges the text by its form alone, without asking the disk. Empty text counts as a root, as do
// "/", "C:" and "C:/".
bool FNPath::rootText(const char* text) {
  if (!text) return false;
  size_t n = std::strlen(text);
  if (n == 0) return true;
  if (n == 1) return FPath::isSeparator(text[0]);
  if (n == 2 && text[1] == ':') return true;
  if (n == 3 && text[1] == ':' && FPath::isSeparator(text[2])) return true;
  if (FPath::isSeparator(text[0]) && FPath::isSeparator(text[1])) {
    // A network root: two separators, server, separator, share, at most one final separator.
    const char* p = text + 2;
    const char* server = p;
    while (*p && !FPath::isSeparator(*p)) ++p;
    // Two separators with no server name after them are not a root.
    if (p == server) return false;
    if (!*p) return true;
    ++p;
    while (*p && !FPath::isSeparator(*p)) ++p;
    if (!*p) return true;
    // At most the final separator may follow the share: "//srv/share/" is a root, "//srv/share/x"
    // is not.
    return p[1] == 0;
  }
  return false;
}

// A leading separator or a drive letter with a colon makes the text absolute. Empty text is not
// absolute, although rootText accepts it.
bool FNPath::absoluteFolderText(const char* f) {
  if (!f) return false;
  size_t n = std::strlen(f);
  if (n > 2 && f[0] == '.' && f[1] == '.') return false;
  if (n >= 1 && FPath::isSeparator(f[0])) return true;
  if (n >= 2 && ((f[0] >= 'A' && f[0] <= 'Z') || (f[0] >= 'a' && f[0] <= 'z')) && f[1] == ':') return true;
  return false;
}

FNPath::FNPath(uint16_t k) : FPath(k) {}

FNPath::FNPath(const char* leaf, const FNPath& parent, uint16_t k) : FPath(leaf, parent.folder.text(), k) {
  folder.appendString(parent.name);
  // A root folder has an empty name and keeps its whole text in the folder part, so a separator is
  // added only after a real name. Parent "/a/" with name "b" gives "/a/b/".
  if (!parent.name.isEmpty()) folder.append("/");
}

FNPath::FNPath(const FNPath& other) : FPath(other), cachedSize(other.cachedSize) {}

FNPath::FNPath(const char* nativeText, uint16_t k) : FPath(k) { setNativePath(nativeText); }

FNPath::FNPath(const FNPath& base, const FNPath& target) : FPath(kFile) { makeRelative(base, target); }

// Builds a path under one of the known base folders. The constructor cannot report failure: when
// the base is unknown to the system or missing and not created, it stops early, so the sub-folder
// is not added.
FNPath::FNPath(const char* leaf, int32_t base, uint16_t k, const char* subFolder, bool create) : FPath(k) {
  name = leaf ? leaf : "";
  std::string baseText;
  switch (base) {
    case kUserData: baseText = plat::shell::userDataFolder(); break;
    case kTemporary: baseText = plat::shell::temporaryFolder(); break;
    // The address of a function in this code tells the shell layer which loaded module is meant.
    case kModule: baseText = plat::shell::moduleFolder(reinterpret_cast<const void*>(&FNPath::rootText)); break;
    case kSystem: baseText = plat::shell::systemFolder(); break;
    default: break;
  }
  if (base >= kUserData && base <= kSystem) {
    if (baseText.empty()) return;
    folder = baseText.c_str();
    if (lastCharOf(folder) != '/') folder.append("/");
  }
  FNFileSystem* fs = FNFileSystem::instance();
  // The file system is asked about a separate folder path, because this object may itself name a
  // file.
  FNPath probe(kFolder);
  probe.setNativePath(folder.text());
  if (!fs || !fs->folderExists(probe)) {
    // With create false a missing base folder ends the work here and nothing is made on disk.
    if (!create || !fs || !fs->createFolder(probe)) return;
  }
  if (subFolder && *subFolder) {
    folder.append(subFolder);
    if (create && fs) {
      FNPath sub(kFolder);
      sub.setNativePath(folder.text());
      if (!fs->folderExists(sub) && !fs->createFolder(sub)) return;
    }
    folder.append("/");
  }
}

FNPath& FNPath::operator=(const FNPath& other) {
  FPath::operator=(other);
  // The cached size belongs to this class, so the base assignment does not cover it.
  cachedSize = other.cachedSize;
  return *this;
}

// Compares folder and name without regard to case; kind and file type play no part. A file and a
// folder with the same text are therefore equal.
bool FNPath::isEqual(const CmObject* other) const {
  if (!other || !other->isKindOf("FNPath")) return false;
  const FNPath* o = static_cast<const FNPath*>(other);
  return folder.compareString(o->folder, kCmCaseInsensitive) == 0 && name.compareString(o->name, kCmCaseInsensitive) == 0;
}

// Orders by folder first and by name within a folder, so a sorted list keeps a folder's entries
// together. The result is held to -1, 0 or 1; an object that is not a native path gives -1.
int32_t FNPath::compare(const CmObject* other) const {
  if (!other || !other->isKindOf("FNPath")) return -1;
  const FNPath* o = static_cast<const FNPath*>(other);
  int32_t c = folder.compareString(o->folder, kCmCaseInsensitive);
  if (c != 0) return c < 0 ? -1 : 1;
  c = name.compareString(o->name, kCmCaseInsensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The order of the writes is the stored format: name, file type, version, kind, folder.
// loadFromArchive reads in the same order, so a change here needs a new version number and a
// matching branch there.
bool FNPath::storeToArchive(FBinaryArchive& archive) const {
  FStream* s = archive.getStream();
  if (!s) return false;
  s->writeString(name.text());
  fileType.storeToArchive(archive);
  s->writeInt32(1);
  s->writeInt16(static_cast<int16_t>(kind));
  s->writeString(folder.text());
  return archive.getError() == 0;
}

bool FNPath::loadFromArchive(FBinaryArchive& archive) {
  FStream* s = archive.getStream();
  if (!s) return true;
  // The stream hands over an allocated text that must be freed here. When none comes back the old
  // name stays.
  if (char* text = s->readString(kMaxPath)) {
    name = text;
    delete[] text;
  }
  fileType.loadFromArchive(archive);
  int32_t version = 0;
  int16_t k = 0;
  // An unreadable version is treated as version 0.
  if (!s->readInt32(version)) version = 0;
  if (!s->readInt16(k)) k = 0;
  kind = static_cast<uint16_t>(k);
  // Version 0 carries no folder text. Its 40 bytes (2 + 4 + 2 + 32) are read and dropped so that
  // the stream stands at whatever follows the path.
  if (version == 0) {
    int16_t a;
    int32_t b;
    uint8_t raw[32];
    s->readInt16(a);
    s->readInt32(b);
    s->readInt16(a);
    s->read(raw, sizeof(raw));
  } else if (version == 1 || version == 2) {
    if (char* text = s->readString(kMaxPath)) {
      folder = text;
      delete[] text;
    }
    // Stored paths may come from either separator convention.
    normalizeSeparators(folder);
  }
  // Folder and name are simply joined to form the full text, so a folder without a final separator
  // would run into the name.
  if (!folder.isEmpty() && lastCharOf(folder) != '/' && !name.isEmpty()) folder.append("/");
  return true;
}

// An empty folder and a kind of 0 are left out; loadAttributes takes their absence as exactly
// these values.
bool FNPath::storeAttributes(FAttributes& attributes) const {
  attributes.setCmString("Name", name);
  if (!folder.isEmpty()) attributes.setCmString("Path", folder);
  if (kind != 0) attributes.setInt64("Type", kind);
  if (kind != kFolder && fileType.isValid()) attributes.storeObject("FileType", fileType);
  return true;
}

bool FNPath::loadAttributes(FAttributes& attributes) {
  CmStr text;
  // Without a name nothing is changed, and the call still reports success.
  if (!attributes.queryString("Name", text)) return true;
  name = text;
  folder = attributes.queryString("Path", text) ? text : CmStr();
  uint16_t storedKind = 0;
  kind = attributes.queryUInt16("Type", storedKind) ? storedKind : 0;
  if (kind != kFolder) attributes.restoreObject("FileType", fileType);
  // "PathType" told which separator the folder text was written with; both
  // are accepted whatever it says, so files from either system load.
  normalizeSeparators(folder);
  if (!folder.isEmpty() && lastCharOf(folder) != '/' && !name.isEmpty()) folder.append("/");
  return true;
}

bool FNPath::isAbsolute() const { return absoluteFolderText(folder.text()); }
bool FNPath::isRootText(const char* text) const { return rootText(text); }

// The kind is set before the text is parsed, because text that names a root has the last word and
// makes the path a folder.
void FNPath::setPath(const char* text, uint16_t newKind) {
  kind = newKind;
  setNativePath(text);
}

// Splits text at its last separator: "/a/b/c.txt" becomes folder "/a/b/" and name "c.txt". Null
// input changes nothing.
void FNPath::setNativePath(const char* input) {
  if (!input) return;
  CmCharString text(input);
  normalizeSeparators(text);
  if (text.length() > 1 && text.text()[0] == '.' && text.text()[1] == '/') text.remove(0, 2);
  // The file-system root keeps its one separator; elsewhere a final one only marks a folder.
  if (text.length() > 1 && lastCharOf(text) == '/') text.remove(text.length() - 1);
  // A root has no last name to split off; the whole text goes into the folder part.
  if (rootText(text.text())) {
    folder = text;
    kind = kFolder;
    name = "";
    return;
  }
  int32_t cut = text.findLastChar('/', kCmCaseSensitive);
  // The cut keeps the separator with the folder part, as the joining of folder and name requires.
  if (cut >= 0) {
    name = text.text() + cut + 1;
    text.remove(cut + 1);
    folder = text;
  } else {
    name = text;
  }
}

bool FNPath::makeValid(char replacement) {
  FNFileSystem::makeValidNameText(name, replacement);
  FNFileSystem::makeValidFolderText(folder, replacement);
  return true;
}

bool FNPath::getNativePath(char* buffer, int32_t size) const {
  if (!buffer || size <= 0) return false;
  int32_t n = folder.length() + name.length();
  // A length equal to the size is refused too, since the final zero needs one byte. With folder
  // "/a/" and name "b", n is 4 and the buffer must hold at least 5. On failure the buffer receives
  // an empty text.
  if (n >= size || n >= kMaxPath) {
    buffer[0] = 0;
    return false;
  }
  std::memcpy(buffer, folder.text(), static_cast<size_t>(folder.length()));
  std::memcpy(buffer + folder.length(), name.text(), static_cast<size_t>(name.length()) + 1);
  return true;
}

void FNPath::appendTypeExtension(bool replace) {
  if (fileType.isValid() && extensionPosition(true) >= 0) return;
  if (replace) {
    int32_t at = extensionPosition(false);
    // The position is that of the extension's first character, so one less also removes the dot.
    if (at > 0) name.remove(at - 1);
  }
  int32_t limit = 255 - static_cast<int32_t>(std::strlen(fileType.getDosExtension()));
  if (name.length() > limit) name.remove(limit);
  name.append(".");
  name.append(fileType.getDosExtension());
}

// Finds the type by extension first. The content is read only when the name has no extension, so
// an unknown extension is never checked against the data. A folder ends with a cleared type.
void FNPath::determineFileType(bool sniff) {
  fileType.clear();
  if (kind == kFolder) return;
  FFileType empty;
  FFileType saved = fileType;
  int32_t at = extensionPosition(false);
  if (at >= 0) {
    if (const FFileType* hit = FFileType::findType(name.text() + at)) {
      fileType = *hit;
      return;
    }
  } else if (sniff) {
    if (FNFileSystem* fs = FNFileSystem::instance()) {
      int32_t error = 0;
      if (FStream* stream = fs->openStream(*this, FNFileSystem::kRead | FNFileSystem::kShareRead, &error)) {
        const FFileType* hit = FFileType::sniffType(*stream);
        // The stream is closed before the result is looked at, so it is released on both outcomes.
        fs->closeStream(stream);
        if (hit) {
          fileType = *hit;
          return;
        }
      }
    }
  }
  const char* extension = at >= 0 ? name.text() + at : "???";
  CmCharString copy(extension);
  fileType.setDosExtension(copy.text());
  fileType.setUnixExtension(copy.text());
}

// Leaves a free name alone; otherwise numbers the name until the file system reports it free. When
// "report.txt" is taken, "report-01.txt" is tried next. Only the name is chosen: nothing is
// created, so another program can still take it first.
bool FNPath::makeUnique() {
  FNFileSystem* fs = FNFileSystem::instance();
  if (!fs) return false;
  if (name.isEmpty()) name = "Untitled";
  // The question follows the path's kind and is put to a copy, so the file system cannot alter the
  // path being renamed.
  auto taken = [&](FNPath& p) {
    FNPath probe(p);
    return p.kind == kFolder ? fs->folderExists(probe) : fs->exists(probe);
  };
  if (!taken(*this)) return true;
  CmStr extension;
  bool hasExtension = getExtension(extension);
  CmStr stem;
  getNameWithoutExtension(stem, false);
  if (stem.isEmpty()) stem = "file";
  int32_t counter = 1;
  {
    int32_t n = stem.length();
    int32_t i = n;
    while (i > 0 && stem.text()[i - 1] >= '0' && stem.text()[i - 1] <= '9') --i;
    // A number counts as a counter only after a hyphen and with something before it. "a-07"
    // becomes stem "a" and counter 8, so the next try is "a-08" and not "a-07-01".
    if (i < n && i > 0 && stem.text()[i - 1] == '-') {
      counter = std::atoi(stem.text() + i) + 1;
      stem.remove(i - 1);
    }
  }
  int32_t limit = hasExtension ? 256 - extension.length() : 257;
  if (counter > 100) limit -= 2;
  if (stem.length() > limit) stem.remove(limit);
  // Folders skip the directory scan and simply count upwards.
  bool scanned = kind == kFolder;
  for (int guard = 0; guard < 1000000; ++guard) {
    CmStr candidate;
    if (hasExtension)
      candidate.printf("%s-%02d.%s", stem.text(), counter, extension.text());
    else
      candidate.printf("%s-%02d", stem.text(), counter);
    name = candidate;
    ++counter;
    if (!taken(*this)) return true;
    // One scan, made after the first numbered name proves taken, spares a file query for each
    // number in a well-filled folder. If "report-57.txt" is the highest entry found, the counter
    // jumps to 58.
    if (!scanned) {
      scanned = true;
      std::vector<std::string> entries = FNFileSystem::listNames(folder.text());
      int32_t stemLength = stem.length();
      bool raised = false;
      for (const std::string& entry : entries) {
        // Agree with the stem up to the first difference, which must fall in its last three characters.
        int32_t i = 0;
        while (i < stemLength && i < static_cast<int32_t>(entry.size()) &&
               std::tolower(static_cast<unsigned char>(entry[static_cast<size_t>(i)])) ==
                   std::tolower(static_cast<unsigned char>(stem.text()[i])))
          ++i;
        if (i < stemLength && i < stemLength - 3) continue;
        FNPath other(kFile);
        other.setName(entry.c_str());
        CmStr otherStem;
        other.getNameWithoutExtension(otherStem, false);
        int32_t end = otherStem.length();
        int32_t start = end;
        while (start > 0 && otherStem.text()[start - 1] >= '0' && otherStem.text()[start - 1] <= '9') --start;
        // Entries without a final number say nothing about the counter. More than nine digits are
        // ignored so that the value and its successor fit in 32 bits.
        if (start == end || end - start > 9) continue;
        int32_t e = std::atoi(otherStem.text() + start);
        if (e + 1 > counter) {
          counter = e + 1;
          raised = true;
        }
      }
      if (raised && counter > 100) {
        limit -= 2;
        if (stem.length() > limit) stem.remove(limit);
      }
    }
  }
  // Reached only after a million tries; the name is then the last one tried.
  return false;
}

bool FNPath::storeDefaultPath(const char* key) const {
  if (!key || !*key) return false;
  FDefaultPool* pool = FDefaultPool::instance();
  FDefaults* group = pool ? pool->getDefaults(kDefaultPathsGroup, 0, true) : nullptr;
  return group && group->setString(key, fullText().text());
}

// Replaces folder and name with the text remembered under the key. A missing key, pool or entry
// leaves the path untouched and gives false.
bool FNPath::loadDefaultPath(const char* key) {
  if (!key || !*key) return false;
  FDefaultPool* pool = FDefaultPool::instance();
  FDefaults* group = pool ? pool->getDefaults(kDefaultPathsGroup, 0, true) : nullptr;
  const char* text = group ? group->getString(key) : nullptr;
  if (!text) return false;
  // The text lives in the group; copy it before the path is rebuilt from it.
  CmStr remembered(text);
  // Parsing can turn the path into a folder, so the caller's kind and flags are put back
  // afterwards. The file type is cleared because it belonged to the former name.
  uint16_t keptKind = kind;
  uint16_t keptFlags = flags;
  setNativePath(remembered.text());
  kind = keptKind;
  flags = keptFlags;
  fileType.clear();
  return true;
}

// Expresses the target as seen from the base folder. From "/a/b" to "/a/c/d.txt" the components
// "/" and "a" are shared, one "../" leaves "b", and the result is "../c/d.txt". A base that is no
// folder or a target that is not absolute gives false.
bool FNPath::makeRelative(const FNPath& base, const FNPath& target) {
  if (!base.isFolder() || !target.isAbsolute()) return false;
  // A target equal to its base has no steps to take and is written as ".".
  if (base.isEqual(&target)) {
    folder = "";
    name = ".";
    kind = target.kind;
    fileType = target.fileType;
    return true;
  }
  std::vector<std::string> from = components(base);
  FNPath parent(target);
  std::vector<std::string> to = components(target);
  if (!to.empty()) to.pop_back();  // the target's own name
  size_t common = 0;
  while (common < from.size() && common < to.size() && sameName(from[common], to[common])) ++common;
  // With nothing in common, as between two drives, no chain of "../" could lead across, so the
  // full target is kept. A target that is itself a root also ends here.
  if (common == 0) {
    *this = target;
    return true;
  }
  CmCharString text;
  for (size_t i = common; i < from.size(); ++i) text.append("../");
  for (size_t i = common; i < to.size(); ++i) {
    text.append(to[i].c_str());
    text.append("/");
  }
  folder = text;
  name = target.name;
  kind = target.kind;
  fileType = target.fileType;
  flags = target.flags;
  return true;
}

bool FNPath::makeRelativeTo(const FNPath& base) {
  if (!isAbsolute()) return false;
  // The copy keeps the target whole while makeRelative overwrites this object.
  FNPath target(*this);
  return makeRelative(base, target);
}

// Walks this path's folder part and then its name over a copy of the base: "../c/d.txt" over
// "/a/b" gives "/a/c/d.txt". The caller owns the new object and must release it. Null means that
// this path is already absolute or that memory ran out.
FNPath* FNPath::resolveRelative(const FNPath& base) const {
  if (isAbsolute()) return nullptr;
  FNPath* out = new (std::nothrow) FNPath(base);
  if (!out) return nullptr;
  out->fileType = fileType;
  std::string text = folder.text();
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find('/', i);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") out->ascend();
    else out->descend(part.c_str(), kFolder);
  }
  // A name of "." or ".." is a step and not an entry, so it must not be appended to the result.
  if (name.compare(".", kCmCaseSensitive) == 0) return out;
  if (name.compare("..", kCmCaseSensitive) == 0) {
    out->ascend();
    return out;
  }
  // The steps before this one are folders; only the last name takes this path's own kind.
  out->descend(name.text(), kind);
  out->fileType = fileType;
  return out;
}

bool FNPath::resolveRelativeInPlace(const FNPath& base) {
  FNPath* resolved = resolveRelative(base);
  if (!resolved) return false;
  *this = *resolved;
  // The value has been copied, so the reference from resolveRelative is given back here.
  resolved->release();
  return true;
}

int32_t FNPath::countParentSteps() const {
  int32_t steps = 0;
  const char* p = folder.text();
  // Counts only leading steps that end in a separator: "../../x/" gives 2, and a final ".."
  // without a separator is not counted. The zero at the end of the text stops each test before it
  // reads further.
  while (p[0] == '.' && p[1] == '.' && isSeparator(p[2])) {
    ++steps;
    p += 3;
  }
  return steps;
}
