// The interface face of the native file system.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/core/CmDate.h"
#include "framework/core/FStream.h"
#include "framework/runtime/FNFileSystem.h"
#include "platform/system/HexDigit.h"


namespace {

// Lets callers that hold only interface pointers use the native file system. The file and folder
// calls first turn a path interface back into the object behind it and check its class, so a null
// pointer or an object of another class ends in E_INVALIDARG before any work starts. The file
// system's ordinary methods then do the work, and their yes or no becomes S_OK or S_FALSE. The
// dialog calls take no part in this: they clear the result pointer and report not done.
FNPath* nativePathOf(IUnknown* face) {
  if (!face) return nullptr;
  void* object = nullptr;
  if (face->queryInterface(GUID{}, &object) != S_OK || !object) return nullptr;
  auto* root = static_cast<CmObject*>(object);
  return root->isKindOf("FNPath") ? static_cast<FNPath*>(root) : nullptr;
}

HRESULT answer(bool done) { return done ? S_OK : S_FALSE; }

// A null stream becomes S_FALSE and leaves the caller's pointer alone, so the callers set it to
// null beforehand.
HRESULT handOut(FStream* stream, IByteStream** out) {
  if (!stream) return S_FALSE;
  *out = static_cast<IByteStream*>(stream);
  return S_OK;
}

}  // namespace

HRESULT FNFileSystem::queryInterface(const GUID& iid, void** object) {
  // Both interface ids lead to the same face. A null result pointer or another id goes on to the
  // base class.
  if (object && (isEqualGUID(iid, IFileSystem::kInterfaceId) || isEqualGUID(iid, IFileSystem::kInterfaceId2))) {
    *object = static_cast<IFileSystem*>(this);
    return S_OK;
  }
  return FFileSystem::queryInterface(iid, object);
}

HRESULT FNFileSystem::fsCreateFile(IUnknown* face, int32_t flags, IByteStream** out) {
  FNPath* path = nativePathOf(face);
  if (!path || !out) return E_INVALIDARG;
  *out = nullptr;
  int32_t error = 0;
  // Only the low four flag bits pass through the interface. The error code stays here, so a caller
  // learns just that no stream was made.
  return handOut(createStream(*path, flags & 0xF, &error), out);
}

HRESULT FNFileSystem::fsOpenStream(IUnknown* face, int32_t flags, IByteStream** out) {
  FNPath* path = nativePathOf(face);
  if (!path || !out) return E_INVALIDARG;
  *out = nullptr;
  int32_t error = 0;
  return handOut(openStream(*path, flags & 0xF, &error), out);
}

HRESULT FNFileSystem::fsCloseStream(IUnknown* face) {
  if (!face) return E_INVALIDARG;
  void* object = nullptr;
  if (face->queryInterface(GUID{}, &object) != S_OK || !object) return E_INVALIDARG;
  auto* root = static_cast<CmObject*>(object);
  // The cast below is valid only for an FStream, so an object of another class is refused here.
  if (!root->isKindOf("FStream")) return E_INVALIDARG;
  return answer(closeStream(static_cast<FStream*>(root)));
}

HRESULT FNFileSystem::fsRemove(IUnknown* face) {
  FNPath* path = nativePathOf(face);
  if (!path) return E_INVALIDARG;
  // The path's own kind decides, not what lies on disk. A folder is removed with the recursive
  // flag set.
  return answer(path->isFolder() ? removeFolder(*path, true) : removeFile(*path));
}

HRESULT FNFileSystem::fsExists(IUnknown* face, int32_t* flag) {
  FNPath* path = nativePathOf(face);
  if (!path) return E_INVALIDARG;
  bool yes = exists(*path);
  // The flag is optional because the result carries the same answer: S_OK for present, S_FALSE for
  // absent.
  if (flag) *flag = yes ? 1 : 0;
  return answer(yes);
}

HRESULT FNFileSystem::fsRename(IUnknown* face, const char* newName) {
  FNPath* path = nativePathOf(face);
  if (!path || !newName) return E_INVALIDARG;
  return answer(rename(*path, newName));
}

HRESULT FNFileSystem::fsMove(IUnknown* source, IUnknown* destination, int32_t update) {
  FNPath* from = nativePathOf(source);
  FNPath* to = nativePathOf(destination);
  if (!from || !to) return E_INVALIDARG;
  return answer(move(*from, *to, update != 0));
}

HRESULT FNFileSystem::fsMakeValidName(char* buffer) {
  if (!buffer) return E_INVALIDARG;
  CmCharString name(buffer);
  // A replacement of 0 is passed, so the caller has no say in what stands in for a bad character.
  // On failure the buffer keeps its old text.
  if (!makeValidNameText(name, 0)) return S_FALSE;
  // The result is never longer than the input, so it fits the caller's buffer.
  std::memcpy(buffer, name.text(), static_cast<size_t>(name.length()) + 1);
  return S_OK;
}

HRESULT FNFileSystem::fsMakePath(const char* text, IPath** out) {
  if (!text || !out) return E_INVALIDARG;
  std::string native = text;
  if (native.compare(0, 5, "file:") == 0) {
    size_t start = 5;
    if (native.compare(5, 2, "//") == 0) {
      size_t slash = native.find('/', 7);
      // An address with a host but no slash after it has no path, so the decoded text stays empty.
      start = slash == std::string::npos ? native.size() : slash;
    }
    std::string decoded;
    for (size_t i = start; i < native.size(); ++i) {
      // Two more characters must follow, so a "%" near the end of the text is never read past it.
      // A "%" without two hex digits is kept literally.
      int hi = i + 2 < native.size() ? hexDigitValue(native[i + 1]) : -1;
      int lo = i + 2 < native.size() ? hexDigitValue(native[i + 2]) : -1;
      if (native[i] == '%' && hi >= 0 && lo >= 0) {
        decoded += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        decoded += native[i];
      }
    }
    // "file:///C:/x" carries a drive after its slash.
    if (decoded.size() > 2 && decoded[0] == '/' && decoded[2] == ':') decoded.erase(0, 1);
    native = decoded;
  }
  // The kind given is only a start: text that names a root turns the path into a folder.
  FNPath* path = new (std::nothrow) FNPath(native.c_str(), FPath::kFile);
  *out = path;
  return S_OK;
}

HRESULT FNFileSystem::fsFileDialog(int32_t, const char*, const FileTypeRecord*, IPath** out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

HRESULT FNFileSystem::fsFolderExists(IUnknown* face) {
  FNPath* path = nativePathOf(face);
  if (!path) return E_INVALIDARG;
  return answer(folderExists(*path));
}

HRESULT FNFileSystem::fsCreateFolder(IUnknown* face) {
  FNPath* path = nativePathOf(face);
  if (!path) return E_INVALIDARG;
  return answer(createFolder(*path));
}

HRESULT FNFileSystem::fsVolumeSerialNumber(IUnknown* face, uint32_t* serial) {
  FNPath* path = nativePathOf(face);
  if (!path || !serial) return E_INVALIDARG;
  struct stat st;
  // The path's case may differ from the disk's, so the existing spelling is looked up before stat.
  // When there is no usable text or stat fails, the serial is 0 and the result is still S_OK.
  std::string text = resolveCase(nativeText(*path));
  // The device number identifies the volume as long as it is mounted.
  *serial = (!text.empty() && stat(text.c_str(), &st) == 0) ? static_cast<uint32_t>(st.st_dev) : 0;
  return S_OK;
}

HRESULT FNFileSystem::fsFolderDialog(int32_t, const char*, IUnknown*, IPath** out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

HRESULT FNFileSystem::fsFileTime(IUnknown* face, int32_t which, CmTime* time) {
  FNPath* path = nativePathOf(face);
  // Selector 0 asks for the modification time and 1 for the creation time; other values are
  // refused.
  if (!path || !time || (which != 0 && which != 1)) return E_INVALIDARG;
  return answer(which == 0 ? getFileTimes(*path, time, nullptr) : getFileTimes(*path, nullptr, time));
}

HRESULT FNFileSystem::fsFileDialogList(const char*, const FileTypeRecord*, int32_t, int32_t, IUnknown*, int32_t,
                                       IUnknown** list) {
  if (list) *list = nullptr;
  return S_FALSE;
}
