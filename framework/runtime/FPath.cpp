// The path base: folder text, leaf name, kind, hidden flag and file type.
#include "framework/runtime/FPath.h"

#include <cstring>

// Keeps a path as two texts, the folder with its trailing separator and the leaf name, and splits,
// joins and compares them. setPath divides a full text into the two parts, descend and ascend move
// the boundary one level down or up, and getPath joins them again without adding a separator. The
// IPath methods at the end are thin wrappers that check pointers, map kinds and copy text into
// caller buffers. Root tests, path text and type detection go through virtual methods, so a
// derived path changes the shared algorithms by overriding those.
CM_DEFINE_CLASS(FPath, CmObject)


namespace {

// The range is tested before narrowing: 65537 cast straight to 16 bits would become 1, a folder,
// but here it falls back to kFile.
uint16_t kindFromInterface(int32_t kind) {
  return (kind == 1 || kind == 2 || kind == 3) ? static_cast<uint16_t>(kind) : static_cast<uint16_t>(FPath::kFile);
}

// The limit includes the terminator, so 259 characters fit and 260 yield an empty buffer. S_FALSE
// still passes a SUCCEEDED test; callers must compare with S_OK.
HRESULT copyOut(char* buffer, const char* text) {
  if (!buffer) return E_INVALIDARG;
  size_t n = std::strlen(text);
  if (n >= static_cast<size_t>(IPath::kPathBufferSize)) {
    buffer[0] = 0;
    return S_FALSE;
  }
  std::memcpy(buffer, text, n + 1);
  return S_OK;
}


}  // namespace

void FPath::normalizeSeparators(CmStr& text) { text.replaceChar('\\', '/'); }

FPath::FPath(uint16_t k) : kind(k) {}

// While the base is being constructed, virtual calls reach FPath's versions, so a derived class's
// root rule does not apply here.
FPath::FPath(const char* text, uint16_t k) : kind(k) { FPath::setPath(text, k); }

// The folder text is stored as given, so it must already end with a separator.
FPath::FPath(const char* leaf, const char* folderText, uint16_t k)
    : name(leaf ? leaf : ""), kind(k), folder(folderText ? folderText : "") {}

FPath::FPath(const char* leaf, const FPath& parent, uint16_t k) : name(leaf ? leaf : ""), kind(k) {
  folder = parent.folder;
  // Only a folder parent adds its own name: "/Samples/" plus "Drums" gives "/Samples/Drums/". With
  // another kind of parent the new leaf becomes its sibling.
  if (parent.kind == kFolder) {
    folder.appendString(parent.name);
    if (!parent.name.isEmpty()) folder.append("/");
  }
}

FPath::FPath(const FPath& other)
    : CmObject(other), IPath(), name(other.name), fileType(other.fileType), flags(other.flags), kind(other.kind),
      folder(other.folder) {}

FPath& FPath::operator=(const FPath& other) {
  if (this != &other) {
    name = other.name;
    folder = other.folder;
    kind = other.kind;
    fileType = other.fileType;
    flags = other.flags;
  }
  return *this;
}

HRESULT FPath::queryInterface(const GUID& iid, void** object) {
  if (object && (isEqualGUID(iid, IPath::kInterfaceId) || isEqualGUID(iid, IPath::kInterfaceId2))) {
    addRef();
    *object = static_cast<IPath*>(this);
    // The cast matters because IPath is the second base and lies at a different address from
    // CmObject.
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

bool FPath::isEqual(const CmObject* other) const {
  if (!other || !other->isKindOf("FPath")) return false;
  return hasSameText(*static_cast<const FPath*>(other));
}

bool FPath::hasSameText(const FPath& other) const {
  return name.compareString(other.name) == 0 && folder.compareString(other.folder) == 0;
}

// Runs over folder, then name, reducing at each step so h stays below the bucket count. With 10
// buckets, "/" (47) gives 7, then "a" (97) gives (7 * 64 + 97) % 10 = 5.
uint32_t FPath::hash(uint32_t buckets) const {
  if (buckets == 0) return 0;
  int64_t n = buckets;
  int64_t h = 0;
  for (const CmCharString* part : {&folder, &name})
    for (const char* p = part->text(); *p; ++p) h = (((h * 64 + static_cast<signed char>(*p)) % n) + n) % n;
  return static_cast<uint32_t>(h);
}

// A plain path has no stored form; native paths have one.
bool FPath::loadFromArchive(FBinaryArchive&) { return false; }
bool FPath::storeToArchive(FBinaryArchive&) const { return false; }

void FPath::setName(const char* text) { name = text ? text : ""; }

// Only the last dot counts: "kick.wav" gives 5. With checkType and a valid type, the text after
// the dot must match one of its extensions; otherwise a space there rules it out, so "No. 5 Mix"
// gives -1.
int32_t FPath::extensionPosition(bool checkType) const {
  int32_t dot = name.findLastChar('.', kCmCaseSensitive);
  if (dot < 0) return -1;
  CmCharString candidate(name.text() + dot + 1);
  if (checkType && fileType.isValid()) {
    if (candidate.compare(fileType.getDosExtension(), kCmCaseInsensitive) != 0 &&
        candidate.compare(fileType.getUnixExtension(), kCmCaseInsensitive) != 0)
      return -1;
  } else if (candidate.findChar(' ', kCmCaseSensitive) >= 0) {
    return -1;
  }
  return dot + 1;
}

bool FPath::getExtension(CmStr& out) const {
  int32_t at = extensionPosition(true);
  if (at < 0) return false;
  out = name.text() + at;
  return true;
}

bool FPath::getNameWithoutExtension(CmStr& out, bool checkType) const {
  out = name;
  int32_t at = extensionPosition(checkType);
  if (at > 0) out.remove(at - 1);
  return true;
}

void FPath::determineFileType(bool) {
  CmStr extension;
  int32_t at = extensionPosition(true);
  if (at >= 0) {
    extension = name.text() + at;
  } else {
    extension = "???";
  }
  fileType.setDosExtension(extension.text());
  fileType.setUnixExtension(extension.text());
}

void FPath::descend(const char* childName, uint16_t childKind) {
  // Supplies the separator that ascend may have taken from a root folder text.
  if (!folder.isEmpty() && !isSeparator(lastCharOf(folder))) folder.append("/");
  if (!name.isEmpty()) {
    folder.appendString(name);
    folder.append("/");
  }
  name = childName ? childName : "";
  kind = childKind;
}

bool FPath::ascend() {
  kind = kFolder;
  if (isRootText(folder.text())) {
    if (name.isEmpty()) return false;
    name = "";
    int32_t n = folder.length();
    // Applies to root texts an override accepts that do not begin with a separator; a plain "/"
    // stays whole.
    if (n > 1 && isSeparator(lastCharOf(folder)) && !isSeparator(folder.text()[0])) folder.remove(n - 1);
    return true;
  }
  if (folder.isEmpty()) return false;
  while (folder.length() > 1 && isSeparator(lastCharOf(folder))) folder.remove(folder.length() - 1);
  int32_t cut = -1;
  for (int32_t i = folder.length() - 1; i >= 0; --i)
    if (isSeparator(folder.text()[i])) {
      cut = i;
      break;
    }
  if (cut < 0) return false;
  // Copy the name before cutting the folder, since it is read from the folder's text.
  // "/Samples/Drums/" is trimmed to "/Samples/Drums", cut is 8, and the result is name "Drums" in
  // "/Samples/".
  name = folder.text() + cut + 1;
  folder.remove(cut + 1);
  return true;
}

bool FPath::isRoot() const { return isRootText(fullText().text()); }

bool FPath::isAbsolute() const { return folder.isEmpty() || isSeparator(folder.text()[0]); }

bool FPath::isInside(const FPath& folderPath) const {
  if (!folderPath.isFolder()) return false;
  CmCharString outer = folderPath.fullText();
  CmCharString inner = fullText();
  int32_t n = outer.length();
  // The length test also keeps the later read of inner[n] within the text or its terminator. Equal
  // paths count as inside, and an outer "/" accepts "/Samples" because it ends in a separator
  // itself.
  if (n == 0 || n > inner.length() || isCaseSensitive() != folderPath.isCaseSensitive()) return false;
  int32_t mode = isCaseSensitive() ? kCmCaseSensitive : kCmCaseInsensitive;
  if (inner.compareN(outer.text(), n, mode) != 0) return false;
  // Whole components only: "/Samples Old" is not inside "/Samples".
  return n == inner.length() || isSeparator(outer.text()[n - 1]) || isSeparator(inner.text()[n]);
}

bool FPath::getFolder(CmStr& out) const {
  out = folder;
  return true;
}

void FPath::setFolder(const char* text) {
  folder = text ? text : "";
  if (!folder.isEmpty() && !isSeparator(lastCharOf(folder))) folder.append("/");
}

bool FPath::getPath(CmStr& out) const {
  out = folder;
  out.appendString(name);
  return true;
}

// Uses the virtual getPath, so an override also affects isRoot, isInside and ipGetPath.
CmCharString FPath::fullText() const {
  CmCharString out;
  getPath(out);
  return out;
}

void FPath::setPath(const char* text, uint16_t newKind) {
  kind = newKind;
  folder = text ? text : "";
  normalizeSeparators(folder);
  // Must come before the trailing separator is dropped, or "/" would end up empty. A root is a
  // folder whatever kind was asked for.
  if (isRootText(folder.text())) {
    kind = kFolder;
    return;
  }
  if (folder.isEmpty()) return;
  if (lastCharOf(folder) == '/') folder.remove(folder.length() - 1);
  int32_t cut = folder.findLastChar('/', kCmCaseSensitive);
  if (cut < 0) return;
  const char* leaf = folder.text() + cut + 1;
  while (*leaf == '/') ++leaf;
  // leaf points into folder, so it is copied before the cut. "/Samples/Kick.wav" has its last
  // separator at 8, leaving "/Samples/" and "Kick.wav".
  name = leaf;
  folder.remove(cut + 1);
}

bool FPath::isRootText(const char* text) const { return text && std::strcmp(text, "/") == 0; }

const FFileType& FPath::getFileType() {
  if (kind == kFolder) {
    if (fileType.getName()[0] == 0) fileType.setName("Directory");
  } else if (!fileType.isValid() && fileType.getMimeType()[0] == 0) {
    // Detection is put off until a type is first asked for, and skipped once the type is valid or
    // has a MIME type.
    determineFileType(true);
  }
  return fileType;
}

HRESULT FPath::ipGetPath(char* buffer) { return copyOut(buffer, fullText().text()); }
HRESULT FPath::ipSetPath(const char* text, int32_t k) {
  setPath(text, kindFromInterface(k));
  return S_OK;
}
HRESULT FPath::ipSetName(const char* text) {
  setName(text);
  return S_OK;
}
HRESULT FPath::ipGetName(char* buffer) { return copyOut(buffer, name.text()); }
HRESULT FPath::ipGetFolder(char* buffer) { return copyOut(buffer, folder.text()); }
HRESULT FPath::ipGetKind(int32_t* out) {
  if (!out) return E_INVALIDARG;
  if (isFile()) *out = 0;
  else if (isFolder()) *out = 1;
  else if (isShortcut()) *out = 2;
  else if (isKind3()) *out = 3;
  return S_OK;
}
HRESULT FPath::ipDescend(const char* childName, int32_t k) {
  descend(childName, kindFromInterface(k));
  return S_OK;
}
HRESULT FPath::ipAscend() {
  // The result is dropped, so the caller gets S_OK even when there was no level to climb.
  ascend();
  return S_OK;
}
HRESULT FPath::ipGetFileType(FileTypeRecord* record) {
  if (!record) return E_INVALIDARG;
  getFileType().toRecord(*record);
  return S_OK;
}
HRESULT FPath::ipSetFileType(const FileTypeRecord* record) {
  if (!record) return E_INVALIDARG;
  setFileType(FFileType(*record));
  return S_OK;
}
HRESULT FPath::ipMakeUnique() {
  makeUnique();
  return S_OK;
}
HRESULT FPath::ipClone(IPath** out) {
  if (!out) return E_INVALIDARG;
  CmObject* copy = clone();
  *out = nullptr;
  // The reference from clone passes to the caller. A failed clone still returns S_OK, with a null
  // pointer in *out.
  if (copy && copy->isKindOf("FPath")) *out = static_cast<FPath*>(copy);
  else if (copy) copy->release();
  return S_OK;
}
HRESULT FPath::ipAppendTypeExtension(int32_t replace) {
  appendTypeExtension(replace != 0);
  return S_OK;
}
HRESULT FPath::ipGetExtension(char* buffer) {
  if (!buffer) return E_INVALIDARG;
  CmStr extension;
  // This method has its own limit: the caller's buffer needs 32 characters, terminator included.
  if (!getExtension(extension) || extension.length() > 31) {
    buffer[0] = 0;
    return S_FALSE;
  }
  std::memcpy(buffer, extension.text(), static_cast<size_t>(extension.length()) + 1);
  return S_OK;
}
HRESULT FPath::ipGetNameWithoutExtension(char* buffer) {
  CmStr stem;
  // Without the type check, "Kick.old" becomes "Kick" even if the file type expects another
  // extension.
  getNameWithoutExtension(stem, false);
  return copyOut(buffer, stem.text());
}
