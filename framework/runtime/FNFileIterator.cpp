// Listing one native folder's entries as paths.
#include "framework/runtime/FNFileIterator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "framework/runtime/FNFileSystem.h"

// Reads a native folder whole into a sorted list and then hands its entries out one at a time
// through a single reused path object. The restart method does the reading, current builds the
// path for the present position, and next does the same and then advances. The fi methods offer
// the same walk through the IFileIterator interface.
CM_DEFINE_CLASS(FNFileIterator, FFileIterator)


FNFileIterator::FNFileIterator(FPath* f, int32_t m) : FFileIterator(f), mode(m) {
  // Any other kind of path leaves the folder null; restart then lists nothing and current returns
  // null.
  folder = f && f->isKindOf("FNPath") ? static_cast<FNPath*>(f) : nullptr;
  restart();
}

FNFileIterator::FNFileIterator(const FNFileIterator& other)
    : FFileIterator(other), IFileIterator(), entry(other.entry), mode(other.mode), folder(other.folder),
      items(other.items), position(other.position), done(other.done) {}

HRESULT FNFileIterator::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IFileIterator::kInterfaceId)) {
    // The caller receives a counted reference and has to release it.
    addRef();
    *object = static_cast<IFileIterator*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

void FNFileIterator::restart() {
  items.clear();
  position = 0;
  done = false;
  if (!folder) return;
  std::string text = FNFileSystem::resolveCase(FNFileSystem::nativeText(*folder));
  if (text.empty()) text.push_back('/');  // assigning "/" trips a false -Wrestrict in g++ 12
  DIR* dir = opendir(text.c_str());
  if (!dir) {
    done = true;
    return;
  }
  std::string prefix = text.back() == '/' ? text : text + "/";
  while (dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct stat st;
    std::string full = prefix + d->d_name;
    bool isDir = false;
    int64_t size = 0;
    // Links report what they point to, so a linked sample folder lists as a folder.
    if (stat(full.c_str(), &st) == 0) {
      isDir = S_ISDIR(st.st_mode);
      size = st.st_size;
    }
    // An entry whose stat fails, such as a link with no target, is still listed, as a file of size
    // 0.
    items.push_back(Item{d->d_name, isDir, d->d_name[0] == '.', size});
  }
  closedir(dir);
  // Directory order is arbitrary; a stable order keeps listings reproducible.
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
  done = items.empty();
}

FPath* FNFileIterator::current() {
  if (!folder || done || position >= items.size()) return nullptr;
  const Item& item = items[position];
  entry = *folder;
  entry.descend(item.name.c_str(), item.folder ? FPath::kFolder : FPath::kFile);
  entry.setCachedSize(static_cast<int32_t>(item.size & 0xFFFFFFFF));
  entry.setHidden(item.hidden);
  std::string full = FNFileSystem::nativeText(entry);
  struct stat st;
  // The listing followed links, but lstat looks at the entry itself, so a link is marked as a
  // shortcut whatever it points to.
  if (!full.empty() && lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) entry.setKind(FPath::kShortcut);
  entry.determineFileType(false);
  return &entry;
}

FPath* FNFileIterator::next() {
  FPath* result = current();
  if (result) {
    ++position;
    // Set as soon as the last entry is handed out, so a caller can test for the end before asking
    // again.
    done = position >= items.size();
  }
  return result;
}

HRESULT FNFileIterator::fiSetFolder(IPath* path, int32_t m) {
  if (!path) return E_INVALIDARG;
  void* object = nullptr;
  if (path->queryInterface(GUID{}, &object) != S_OK || !object) return E_INVALIDARG;
  auto* root = static_cast<CmObject*>(object);
  if (!root->isKindOf("FNPath")) return E_INVALIDARG;
  folder = static_cast<FNPath*>(root);
  folderRef = folder;
  mode = m;
  restart();
  return S_OK;
}

IPath* FNFileIterator::fiNext() {
  FPath* p = next();
  return p ? static_cast<IPath*>(p) : nullptr;
}

HRESULT FNFileIterator::fiReset() {
  restart();
  return S_OK;
}
