// FFilePresetList: a preset list mirroring one folder, one attribute document per preset.
#include <strings.h>

#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FFileSystem.h"
#include "framework/runtime/FNFileSystem.h"
#include "framework/runtime/FNPath.h"

// Presents a folder of XML files as a preset list: each file becomes a preset whose object is the
// file's path, and each subfolder becomes a nested list. The folder is read once, by the first
// call that needs its entries, and the methods taking an index scan before they use it. Adding,
// renaming or removing a preset changes the disk first and the list in memory only after that has
// worked. The stored object is not kept here but parsed from its file on request.
CM_DEFINE_CLASS(FFilePresetList, FPresetList)

namespace {
constexpr const char* kPresetExtension = "xml";

// Case does not matter, so "Lead.xml" and "Lead.XML" both count, while a folder with such a name
// does not.
bool isPresetFile(const FPath& path) {
  CmStr extension;
  return path.isFile() && path.getExtension(extension) && strcasecmp(extension.text(), kPresetExtension) == 0;
}

// Holds a stream of the native file system and closes it at the end of the scope.
class OpenStream {
 public:
  // Without a native file system the stream stays null, so users of this class test get() before
  // reading or writing.
  OpenStream(FNPath& path, bool writing) {
    if (FNFileSystem* fs = FNFileSystem::instance()) {
      int32_t error = 0;
      stream = writing ? fs->createStream(path, FFileSystem::kWrite, &error)
                       : fs->openStream(path, FFileSystem::kRead, &error);
    }
  }
  ~OpenStream() { close(); }
  OpenStream(const OpenStream&) = delete;
  OpenStream& operator=(const OpenStream&) = delete;
  FStream* get() const { return stream; }
  // The member is cleared before closing, so the destructor's later call finds nothing and the
  // stream is closed only once. With no stream open the result is true; otherwise it is the file
  // system's answer.
  bool close() {
    FStream* open = stream;
    stream = nullptr;
    return open == nullptr || FNFileSystem::instance()->closeStream(open);
  }

 private:
  FStream* stream = nullptr;
};
}  // namespace

// The stem becomes part of an XML element name, which cannot hold spaces: "My Synth" gives
// "My_Synth". A null name gives an empty stem.
CmStr presetStemOf(const char* name) {
  CmStr stem(name != nullptr ? name : "");
  stem.replaceChar(' ', '_');
  return stem;
}

FFilePresetList::FFilePresetList(const FNPath& folderPath, const char* stemText)
    : FPresetList(folderPath.getName().text()), folder(new FNPath(folderPath)) {
  if (folder != nullptr) folder->setKind(FPath::kFolder);
  // Only a null stem text falls back to the folder's name. The scan passes its own stem to nested
  // lists, so their documents use the same root element.
  stem = stemText != nullptr ? CmStr(stemText) : presetStemOf(name.text());
}

// The folder path is duplicated. The scanned state travels with the copied presets, so a copy of a
// filled list does not read the folder and append everything a second time.
FFilePresetList::FFilePresetList(const FFilePresetList& other)
    : FPresetList(other), folder(other.folder != nullptr ? new FNPath(*other.folder) : nullptr),
      scanned(other.scanned), stem(other.stem) {}

FFilePresetList::~FFilePresetList() { cmRelease(folder); }

// The stem "My_Synth" gives "My_SynthPreset". Writing and reading both take the root element from
// here, so a document is looked for under the name it was saved with.
CmStr FFilePresetList::rootElement() const {
  CmStr root(stem);
  root.append("Preset");
  return root;
}

// The new path belongs to the caller; "Lead" gives "Lead.xml" inside the folder. Null means that
// the list has no folder.
FNPath* FFilePresetList::presetPath(const char* presetName) const {
  if (folder == nullptr) return nullptr;
  auto* path = new FNPath(*folder);
  if (path == nullptr) return nullptr;
  CmStr file(presetName);
  file.append(".");
  file.append(kPresetExtension);
  path->descend(file.text(), FPath::kFile);
  return path;
}

void FFilePresetList::scan() {
  if (scanned) return;
  // Set before the work, so a scan that finds no file system, folder or iterator is not tried
  // again by later calls.
  scanned = true;
  FNFileSystem* fs = FNFileSystem::instance();
  if (fs == nullptr || folder == nullptr) return;
  CmAutoDelete<FFileIterator> entries(fs->newIterator(folder, 0));
  if (!entries) return;
  entries->restart();
  while (FPath* entry = entries->next()) {
    if (!entry->isVisible()) continue;
    if (entry->isFolder()) {
      // Only the nested list object is made here; its own folder is read when that list is first
      // used.
      auto* sub = new FFilePresetList(*static_cast<FNPath*>(entry), stem.text());
      if (sub != nullptr) subLists.append(sub);
    } else if (isPresetFile(*entry)) {
      CmStr presetName;
      entry->getNameWithoutExtension(presetName, false);
      // The preset gets its own copy of the path, independent of the iterator's entry. FPreset
      // adds a reference, and CmRef drops the one from clone.
      CmRef<CmObject> path(entry->clone());
      auto* preset = new FPreset(path.get(), presetName.text());
      if (preset != nullptr) presets.append(preset);
    }
  }
  // Sorting goes by preset name, so an index does not depend on the order in which the folder
  // lists its files.
  presets.sort();
}

int32_t FFilePresetList::countPresets() {
  scan();
  return FPresetList::countPresets();
}

const char* FFilePresetList::getPresetName(int32_t index) {
  scan();
  return FPresetList::getPresetName(index);
}

CmObject* FFilePresetList::getPresetObject(int32_t index) {
  scan();
  const FPreset* preset = presetAt(index);
  // The class test must come before the cast to FNPath below; a preset holding anything else has
  // no file to read.
  if (preset == nullptr || preset->getObject() == nullptr || !preset->getObject()->isKindOf("FNPath")) return nullptr;
  OpenStream stream(*static_cast<FNPath*>(preset->getObject()), false);
  if (stream.get() == nullptr) return nullptr;
  FXmlArchive archive(stream.get(), FXmlArchive::kReading);
  FAttributes document;
  if (!archive.readDocument(rootElement().text(), document)) return nullptr;
  return document.getObject("Preset", "CmObject");
}

bool FFilePresetList::renamePreset(int32_t index, const char* newName) {
  scan();
  FPreset* preset = presetAt(index);
  FNFileSystem* fs = FNFileSystem::instance();
  if (preset == nullptr || !preset->isModifiable() || fs == nullptr || newName == nullptr || newName[0] == '\0')
    return false;
  CmObject* object = preset->getObject();
  if (object == nullptr || !object->isKindOf("FNPath")) return false;
  auto* path = static_cast<FNPath*>(object);
  CmStr file(newName);
  CmStr extension;
  // The old extension is kept as it is spelled: renaming "Lead.XML" to "Bass" gives "Bass.XML".
  if (path->getExtension(extension)) {
    file.append(".");
    file.appendString(extension);
  }
  // Never onto another preset's file.
  FNPath target(*path);
  target.setName(file.text());
  if (fs->exists(target) || !fs->rename(*path, file.text())) return false;
  // The path and name in memory change only after the disk rename, so on failure the preset still
  // points at its existing file. The list is not sorted again, so the preset keeps its index.
  path->setName(file.text());
  preset->setName(newName);
  preset->setRenamed(true);
  return true;
}

bool FFilePresetList::isPresetModifiable(int32_t index) {
  scan();
  return FPresetList::isPresetModifiable(index);
}

bool FFilePresetList::isPresetRenamed(int32_t index) {
  scan();
  return FPresetList::isPresetRenamed(index);
}

void FFilePresetList::clearPresetRenamed(int32_t index) {
  scan();
  FPresetList::clearPresetRenamed(index);
}

// The index argument is ignored because sorting decides the position. The result is the index
// after sorting, or -1 when nothing was added.
int32_t FFilePresetList::addPreset(CmObject* object, const char* presetName, bool modifiable, int32_t) {
  if (presetName == nullptr || presetName[0] == '\0') return -1;
  FNFileSystem* fs = FNFileSystem::instance();
  CmRef<FNPath> path(presetPath(presetName));
  if (fs == nullptr || !path || fs->exists(*path)) return -1;
  // The scan must come before the file is created; a later one would find the new file and list
  // the preset twice.
  scan();
  bool written = false;
  {
    OpenStream stream(*path, true);
    if (stream.get() == nullptr) return -1;
    FAttributes document;
    document.setInt64("Can Modify", modifiable ? 1 : 0);
    document.setObject("Preset", object, FAttributes::kBorrowed);
    FXmlArchive archive(stream.get(), FXmlArchive::kWriting);
    written = archive.writeDocument(rootElement().text(), document);
    // Closing is part of the write, so its result counts too. The call stands left of the && so
    // that the file is closed even after a failed write, before it is removed below.
    written = stream.close() && written;
  }
  // A file that was not written whole would hold no preset.
  if (!written) {
    fs->removeFile(*path);
    return -1;
  }
  // The name is taken back from the path just as the scan does it, so a later scan of the folder
  // would show the same name.
  CmStr shown;
  path->getNameWithoutExtension(shown, false);
  auto* preset = new FPreset(path.get(), shown.text());
  if (preset == nullptr) return -1;
  preset->setModifiable(modifiable);
  presets.append(preset);
  presets.sort();
  return presets.indexOf(preset);
}

bool FFilePresetList::removePreset(int32_t index) {
  scan();
  const FPreset* preset = presetAt(index);
  FNFileSystem* fs = FNFileSystem::instance();
  if (preset == nullptr || !preset->isModifiable() || fs == nullptr) return false;
  CmObject* object = preset->getObject();
  // If the file cannot be removed, the preset stays listed.
  if (object == nullptr || !object->isKindOf("FNPath") || !fs->removeFile(*static_cast<FNPath*>(object)))
    return false;
  return presets.removeAt(index);
}

// The presets here hold file paths rather than the stored objects, so nothing is handed out.
bool FFilePresetList::collectObjects(CmContainer&) { return false; }

void FFilePresetList::retain() { addRef(); }

void FFilePresetList::releaseList() {
  // With a count of one, the release below destroys the list, so the pool is told while the
  // pointer is still valid.
  if (getRefCount() == 1) FPresetPool::instance().forgetFolderList(this);
  release();
}

int32_t FFilePresetList::countSubLists() {
  scan();
  return FPresetList::countSubLists();
}

FPresetList* FFilePresetList::getSubList(int32_t index) {
  scan();
  return FPresetList::getSubList(index);
}

FPresetList* FFilePresetList::findSubList(const char* text) {
  scan();
  return FPresetList::findSubList(text);
}

// No folder is created on disk here. The returned list is owned by this one, so the caller does
// not release it.
FPresetList* FFilePresetList::addSubList(const char* text) {
  scan();
  if (folder == nullptr || text == nullptr) return nullptr;
  FNPath sub(*folder);
  sub.descend(text, FPath::kFolder);
  auto* list = new FFilePresetList(sub, presetStemOf(text).text());
  if (list == nullptr) return nullptr;
  if (!subLists.append(list)) {
    list->release();
    return nullptr;
  }
  return list;
}
