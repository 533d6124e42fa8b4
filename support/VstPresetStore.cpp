// VstPresetStore: categories of named entries, the store file's reader and its writer.
#include "support/VstPresetStore.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "support/FxmlParser.h"
#include "support/IVstFileSystem.h"
#include "support/VstFileIterator.h"
#include "support/VstFileStream.h"
#include "support/VstMessageBoxes.h"
#include "support/VstPath.h"
#include "support/VstPresetItem.h"
#include "support/VstSystemHelpers.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

namespace {
// Copies at most 255 bytes and a terminator, a null text becoming the empty name. Names and the
// root name both come through here, so neither can overrun its array.
void copyName(char (&target)[VstPresetEntry::kNameSize], const char* text) {
  std::snprintf(target, sizeof target, "%s", text != nullptr ? text : "");
  // A cut inside a multi-byte character would leave a broken character at the end.
  size_t length = std::strlen(target);
  // True only when the copy was cut. Continuation bytes go first, then the lead byte they belonged
  // to. With 254 plain bytes followed by a two-byte character, only its lead byte fits at index
  // 254, so the result ends at 254 bytes.
  if (text != nullptr && std::strlen(text) > length) {
    while (length > 0 && (static_cast<unsigned char>(target[length - 1]) & 0xC0) == 0x80) --length;
    if (length > 0 && (static_cast<unsigned char>(target[length - 1]) & 0xC0) == 0xC0) --length;
    target[length] = '\0';
  }
}

// Case does not matter, so "A.XML" passes; the length test keeps the pointer from moving before
// the start of a short name.
bool endsWithXml(const char* name) {
  const size_t length = std::strlen(name);
  return length >= 4 && strcasecmp(name + length - 4, ".xml") == 0;
}
}  // namespace

VstPresetEntry::~VstPresetEntry() { delete item; }

// Each replaced character becomes exactly one '_', so the length never changes and a fixed-size
// name still fits: "A<B" becomes "A_B".
void makeLegalXmlName(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text)
    if (*text == '"' || *text == '<' || *text == '>' || *text == '&') *text = '_';
}

// The outputs are set only on success; after a false return the caller has nothing to free.
bool readWholeFile(const VstPath* path, char** data, int64_t* size) {
  if (path == nullptr || data == nullptr || size == nullptr || !path->exists()) return false;
  VstFileStream stream(path);
  if (!stream.open(kVstOpenRead)) return false;
  const int64_t length = stream.size();
  // The store's files are small; a size that no buffer here could hold is no store file.
  if (length <= 0 || length > (int64_t{1} << 30)) return false;
  char* buffer = new (std::nothrow) char[static_cast<size_t>(length) + 1];
  if (buffer == nullptr) return false;
  // A short read frees the buffer here, as the caller has not been given it yet.
  if (stream.read(buffer, length) != length) {
    delete[] buffer;
    return false;
  }
  // The extra byte allocated above holds this terminator; the reported size does not count it.
  buffer[length] = '\0';
  *data = buffer;
  *size = length;
  return true;
}

// ---- the store reader ----

class VstPresetStoreReader : public FxmlParser {
 public:
  VstPresetStoreReader(VstPresetStore& target, const char* text, int32_t length)
      : FxmlParser(text, length), store(target) {}

  bool onText(const char*) override { return true; }
  // Handles one element and, through the nested parse, everything inside it. The depth decides the
  // meaning: 0 is the root, 1 a category's list, 2 a preset, 3 the element that names its item,
  // and deeper ones are the item's own data. Returning false for a wrong name at the first three
  // depths ends the load.
  bool onStartElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                      const char* const* values) override {
    // Built before the switch changes the counter, so the first element below an item carries 0,
    // the next one 1, in document order at whatever depth.
    const VstXmlElement element(counter, name, count, names, values);
    const int32_t outer = level;
    const int32_t outerCategory = category;
    VstPresetEntry* const outerEntry = entry;
    switch (level) {
      case 0:
        if (std::strcmp(name, store.rootName()) != 0) return false;
        break;
      case 1:
        if (std::strcmp(name, "PresetList") != 0) return false;
        // A category that is not found gives -1; its presets are then read past without being
        // added, and the load goes on.
        category = store.findCategory(element.getAttribute("category"));
        break;
      case 2:
        if (std::strcmp(name, "Preset") != 0) return false;
        entry = category >= 0 ? store.addEntry(category, element.getAttribute("name"), nullptr) : nullptr;
        break;
      case 3:
        // The item hangs on the entry already in the store. A second element at this depth
        // replaces the first one's item, and a factory that returns null leaves the entry without
        // one.
        if (entry != nullptr) store.setEntryItem(entry, store.createItem(category, name));
        counter = 0;
        break;
      default:
        // Without an entry or an item the data is passed over, but still parsed so that the end
        // tags match up.
        if (entry != nullptr && entry->item != nullptr) entry->item->readElement(element);
        ++counter;
        break;
    }
    level = outer + 1;
    // An empty element has no content to descend into. The level is raised only around this call
    // and put back whatever the result, so siblings see the same depth.
    const bool ok = isEmpty || parse(name);
    level = outer;
    // The current category and entry belong to the element that set them.
    if (outer < 3) {
      category = outerCategory;
      entry = outerEntry;
    }
    return ok;
  }

 private:
  VstPresetStore& store;
  int32_t level = 0;
  int32_t category = -1;
  VstPresetEntry* entry = nullptr;
  // Elements seen since the current item began; set back to 0 at each item.
  int32_t counter = 0;
};

// ---- the store ----

VstPresetStore::VstPresetStore() = default;

// Frees the remembered import paths only; the files themselves stay on disk unless a save removed
// them.
VstPresetStore::~VstPresetStore() {
  for (int32_t i = 0; i < kCategoryCount; ++i) clearCategory(i);
  for (int32_t i = 0; i < importedCount; ++i) delete[] imported[i];
  delete[] imported;
}

void VstPresetStore::setRootName(const char* name) { copyName(root, name); }

bool VstPresetStore::registerCategory(int32_t index, const char* name, VstPresetItemFactory factory) {
  if (index < 0 || index >= kCategoryCount) return false;
  copyName(categories[index].name, name);
  categories[index].factory = factory;
  return true;
}

// A slot is free as long as it has no factory, whatever its name; -1 when all 20 are taken.
int32_t VstPresetStore::firstFreeCategory() const {
  for (int32_t i = 0; i < kCategoryCount; ++i)
    if (categories[i].factory == nullptr) return i;
  return -1;
}

int32_t VstPresetStore::findCategory(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < kCategoryCount; ++i)
    if (std::strcmp(categories[i].name, name) == 0) return i;
  return -1;
}

const char* VstPresetStore::categoryName(int32_t category) const {
  return category >= 0 && category < kCategoryCount ? categories[category].name : nullptr;
}

int32_t VstPresetStore::entryCount(int32_t category) const {
  return category >= 0 && category < kCategoryCount ? categories[category].count : 0;
}

// The entry stays owned by the store. Growing a category moves only the pointer array, so the
// returned pointer holds until the entry is removed or its category cleared.
VstPresetEntry* VstPresetStore::entryAt(int32_t category, int32_t i) const {
  if (category < 0 || category >= kCategoryCount) return nullptr;
  const VstPresetCategory& c = categories[category];
  return i >= 0 && i < c.count ? c.entries[i] : nullptr;
}

// Returns the first exact match. Stored names have had their illegal characters replaced, so an
// entry added as "A&B" is found as "A_B". A bad category has a count of 0 and ends in -1.
int32_t VstPresetStore::findEntry(int32_t category, const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < entryCount(category); ++i)
    if (std::strcmp(categories[category].entries[i]->name, name) == 0) return i;
  return -1;
}

VstPresetItem* VstPresetStore::createItem(int32_t category, const char* elementName) const {
  if (category < 0 || category >= kCategoryCount || categories[category].factory == nullptr) return nullptr;
  return categories[category].factory(elementName);
}

// Takes over the item even when it fails, so the caller must not delete it after a null return.
// Names are not checked for duplicates; callers that want to overwrite look the name up first.
VstPresetEntry* VstPresetStore::addEntry(int32_t category, const char* name, VstPresetItem* item) {
  if (category < 0 || category >= kCategoryCount) {
    delete item;
    return nullptr;
  }
  VstPresetCategory& c = categories[category];
  // The array grows by 10 pointers when full: 0, 10, 20. The old array is released only after the
  // new one is filled, so a failed allocation leaves the category as it was.
  if (c.count == c.capacity) {
    auto** grown = new (std::nothrow) VstPresetEntry*[static_cast<size_t>(c.capacity + kGrowth)];
    if (grown == nullptr) {
      delete item;
      return nullptr;
    }
    for (int32_t i = 0; i < c.count; ++i) grown[i] = c.entries[i];
    delete[] c.entries;
    c.entries = grown;
    c.capacity += kGrowth;
  }
  auto* entry = new VstPresetEntry;
  if (entry == nullptr) {
    delete item;
    return nullptr;
  }
  copyName(entry->name, name);
  makeLegalXmlName(entry->name);
  entry->item = item;
  // Set for the whole of a factory load; this is what protects those entries and keeps them out of
  // the user file.
  entry->flags = loadingFactory ? VstPresetEntry::kFactory : 0;
  c.entries[c.count++] = entry;
  modified = true;
  return entry;
}

// Later entries move down one place and keep their order, so indices above the removed one are
// stale: removing 1 from A, B, C leaves C at 1.
void VstPresetStore::removeEntry(int32_t category, int32_t i) {
  VstPresetEntry* entry = entryAt(category, i);
  if (entry == nullptr) return;
  VstPresetCategory& c = categories[category];
  delete entry;
  for (int32_t k = i + 1; k < c.count; ++k) c.entries[k - 1] = c.entries[k];
  --c.count;
  modified = true;
}

void VstPresetStore::setEntryItem(VstPresetEntry* entry, VstPresetItem* item) {
  if (entry == nullptr) {
    delete item;
    return;
  }
  // Handing back the item the entry already holds must not delete it, or the entry would keep a
  // dangling pointer.
  if (entry->item == item) return;
  delete entry->item;
  entry->item = item;
}

// Resets the whole slot, name and factory included, so the category has to be registered again
// before it can be loaded or found.
void VstPresetStore::clearCategory(int32_t category) {
  if (category < 0 || category >= kCategoryCount) return;
  VstPresetCategory& c = categories[category];
  for (int32_t i = 0; i < c.count; ++i) delete c.entries[i];
  delete[] c.entries;
  c = VstPresetCategory{};
}

// ---- files ----

bool VstPresetStore::load(const VstPath* path) {
  // Adding entries sets the flag, but reading a file is not a change by the user, so the earlier
  // value is put back after the parse.
  const bool wasModified = modified;
  char* data = nullptr;
  int64_t size = 0;
  if (!readWholeFile(path, &data, &size)) return false;
  const bool ok = size < INT32_MAX && loadText(data, static_cast<int32_t>(size));
  delete[] data;
  modified = wasModified;
  return ok;
}

bool VstPresetStore::loadText(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return false;
  VstPresetStoreReader reader(*this, text, length);
  return reader.parse(nullptr);
}

bool VstPresetStore::loadFactory(const VstPath* path) {
  // Read by addEntry while the file is parsed, and cleared again whether or not the load worked.
  loadingFactory = true;
  const bool ok = load(path);
  loadingFactory = false;
  return ok;
}

// Both allocations are made before any member changes, so a failure leaves the old list intact.
bool VstPresetStore::rememberImported(const char* text) {
  auto** grown = new (std::nothrow) char*[static_cast<size_t>(importedCount) + 1];
  char* copy = new (std::nothrow) char[std::strlen(text) + 1];
  if (grown == nullptr || copy == nullptr) {
    delete[] grown;
    delete[] copy;
    return false;
  }
  std::strcpy(copy, text);
  for (int32_t i = 0; i < importedCount; ++i) grown[i] = imported[i];
  grown[importedCount++] = copy;
  delete[] imported;
  imported = grown;
  return true;
}

void VstPresetStore::deleteImportedFiles() {
  for (int32_t i = 0; i < importedCount; ++i) {
    std::remove(imported[i]);
    delete[] imported[i];
  }
  delete[] imported;
  imported = nullptr;
  importedCount = 0;
}

bool VstPresetStore::loadUser(const VstPath* folder, const char* mainFileName) {
  if (folder == nullptr || mainFileName == nullptr) return false;
  bool result = false;
  bool asked = false;
  bool importing = false;
  bool importedAny = false;
  VstFileIterator files(folder, VstFileIterator::kFiles);
  VstPath file;
  char name[VstPath::kBufferSize];
  while (files.next(&file)) {
    file.getFileName(name);
    if (!endsWithXml(name)) continue;
    if (strcasecmp(name, mainFileName) == 0) {
      result = load(&file);
      continue;
    }
    // The question comes up at most once, and only when a further ".xml" file is met; the answer
    // holds for the rest of the folder.
    if (!asked) {
      asked = true;
      importing = askQuestion(
          "Additional preset files found, do you want to import presets?\n\n"
          "(Please note that the files will be deleted after import!)",
          root);
    }
    // The order matters: a file is remembered for deletion only after it loaded, so one that does
    // not parse stays on disk.
    if (importing && load(&file) && rememberImported(file.textPointer())) importedAny = true;
  }
  // Imported presets exist only in memory as user entries until a save, so the flag makes the last
  // close write them. Without imports the store counts as unchanged.
  modified = importedAny;
  return result;
}

bool VstPresetStore::writeTo(VstFileStream& stream) const {
  char line[VstXmlElementWriter::kLineLimit + 1];
  // Fails when the formatted line does not fit the buffer or the stream takes fewer bytes, so a
  // cut line never counts as written.
  auto put = [&](const char* format, auto... args) {
    const int written = std::snprintf(line, sizeof line, format, args...);
    return written >= 0 && written < static_cast<int>(sizeof line) && stream.writeText(line, false) == written;
  };
  if (!put("<%s>\n", root)) return false;
  for (const VstPresetCategory& c : categories) {
    if (c.name[0] == '\0') continue;
    if (!put("\t<%s %s=\"%s\">\n", "PresetList", "category", c.name)) return false;
    for (int32_t i = 0; i < c.count; ++i) {
      const VstPresetEntry* entry = c.entries[i];
      // Protected entries without the factory bit are written, though the bit itself is not.
      if ((entry->flags & VstPresetEntry::kFactory) != 0) continue;
      if (!put("\t\t<%s %s=\"%s\">\n", "Preset", "name", entry->name)) return false;
      if (entry->item != nullptr) {
        const char* tag = entry->item->tagName();
        VstXmlElementWriter writer(&stream, "\t\t\t\t");
        // The left-to-right evaluation puts the opening tag, the item's elements and the closing
        // tag in file order and stops at the first failure.
        if (!put("\t\t\t<%s>\n", tag) || !entry->item->writeElements(writer) || !put("\t\t\t</%s>\n", tag))
          return false;
      }
      if (!put("\t\t</%s>\n", "Preset")) return false;
    }
    if (!put("\t</%s>\n", "PresetList")) return false;
  }
  return put("</%s>\n", root);
}

bool VstPresetStore::save(const VstPath* path) {
  if (path == nullptr || path->isEmpty()) return false;
  VstPath folder(*path);
  folder.setFileName("");
  getVstFileSystem()->createDirectory(&folder);
  char target[VstPath::kBufferSize];
  path->getTextOrEmpty(target);
  char temporary[VstPath::kBufferSize + 8];
  std::snprintf(temporary, sizeof temporary, "%s.tmp", target);
  VstPath temporaryPath;
  if (!temporaryPath.storeText(temporary)) return false;
  VstFileStream stream(&temporaryPath);
  if (!stream.open(kVstOpenWrite)) return false;
  bool ok = writeTo(stream);
  // Opening for writing may keep an existing file's length.
  ok = stream.setSize(stream.tell()) && ok;
  // Closed before the rename, so the file that takes the target's place is finished.
  stream.close();
  if (!ok || std::rename(temporary, target) != 0) {
    std::remove(temporary);
    return false;
  }
  // Only now are the imported presets in the saved file, so only now may their source files go.
  deleteImportedFiles();
  return true;
}

// ---- the library's store ----

namespace {
// Opens not yet matched by a close; the first open loads and the last close saves.
int32_t users = 0;

// The user file's folder and path; false without a user data folder.
bool userFile(IVstPluginIdentity* plugin, VstPath& folder, VstPath& file) {
  VstPath* made = userDataFolder(plugin, VstPresetStore::kUserFolderName);
  if (made == nullptr) return false;
  folder = *made;
  file = *made;
  delete made;
  return file.appendName(VstPresetStore::kFileName);
}
}  // namespace

VstPresetStore& VstPresetStore::shared() {
  static VstPresetStore store;
  return store;
}

int32_t VstPresetStore::sharedUsers() { return users; }

void VstPresetStore::openShared(IVstPluginIdentity* plugin, CategoryRegistration registerCategories) {
  // Later opens only count. Registration has to come before both loads, as the reader drops
  // presets of unknown categories. The factory file goes first, so its entries precede the user's
  // and win a search by name.
  if (users++ > 0) return;
  VstPresetStore& store = shared();
  if (registerCategories != nullptr) registerCategories(store);
  if (VstPath* library = pluginFolder(plugin)) {
    VstPath factory(*library);
    delete library;
    if (factory.appendName(kFileName)) store.loadFactory(&factory);
  }
  VstPath folder, file;
  if (userFile(plugin, folder, file)) store.loadUser(&folder, kFileName);
}

void VstPresetStore::closeShared(IVstPluginIdentity* plugin) {
  // A close without an open changes nothing. The save must come before the categories are cleared,
  // or it would write an empty store.
  if (users == 0 || --users > 0) return;
  VstPresetStore& store = shared();
  VstPath folder, file;
  if (store.isModified() && userFile(plugin, folder, file) && store.save(&file)) store.setModified(false);
  for (int32_t i = 0; i < kCategoryCount; ++i) store.clearCategory(i);
}
