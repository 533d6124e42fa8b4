// FPreset, FPresetList and FPresetListOwnFile: presets in memory, their attribute and archive forms.
#include "framework/persistence/FPreset.h"

#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FStream.h"

// Keeps named presets and nested lists in memory and converts them to and from two stored forms,
// attribute sets and a binary archive. A preset holds a counted reference on its object, and a
// list owns its presets and sublists, so elements that are read back are handed over to its
// arrays. The attribute form includes sublists, while the archive form of a list has only its name
// and modifiable presets. Archive readers depend on the exact order in which the writers put the
// values.
CM_DEFINE_CLASS(FPreset, CmObject)
CM_DEFINE_CLASS(FPresetList, CmObject)
CM_DEFINE_CLASS(FPresetListOwnFile, FPresetList)

namespace {
// Older documents and archives name the classes by their first names, which make the
// present classes.
constinit ClassInfo presetLegacyName{"PPreset", nullptr, &::cm::createInstance<FPreset>, 0, 0};
constinit ClassInfo presetListLegacyName{"PPresetList", nullptr, &::cm::createInstance<FPresetList>, 0, 0};
// These constants are there for the call to enroll, which runs during static initialization.
[[maybe_unused]] const ClassInfo* const presetLegacyEnrolled = ClassInfo::enroll(&presetLegacyName);
[[maybe_unused]] const ClassInfo* const presetListLegacyEnrolled = ClassInfo::enroll(&presetListLegacyName);

constexpr int32_t kMaxNameBytes = 4096;

// A null stream counts as a failed read, so callers may use the stream without a check once this
// has returned true. On failure the name keeps its old value; on success the buffer from
// readString is freed after copying.
bool readName(FStream* stream, CmStr& name) {
  char* text = stream != nullptr ? stream->readString(kMaxNameBytes) : nullptr;
  if (text == nullptr) return false;
  name = text;
  delete[] text;
  return true;
}

// Restores one new object of the class from each set of the list, appended to the array.
template <class T>
bool restoreEach(FAttributes& attributes, const char* list, CmArray& into) {
  // The first attempt that restores nothing marks the end of the list and is not an error. An
  // object has to exist before each attempt, so one is left over: two stored sets mean three
  // objects made, two kept and one released.
  for (;;) {
    auto* object = new T;
    if (object == nullptr) return false;
    if (!attributes.restoreObjectFromList(list, *object)) {
      object->release();
      return true;
    }
    into.append(object);
  }
}
}  // namespace

// Hands each element of the wanted class to `take` together with its reference and releases the
// others. Elements read before a failure are still delivered, so a false result can come with part
// of the presets.
bool readArchivedObjects(FBinaryArchive& archive, const char* className, const std::function<void(CmObject*)>& take) {
  CmLinkedList read;
  const bool ok = read.loadFromArchive(archive);
  // Reading gave every element one reference, whatever mode was stored: it passes to `take`.
  read.setOwnership(kCmNotOwned);
  while (read.count() > 0) {
    CmObject* object = read.at(0);
    // With ownership off, this takes the element out without releasing it, so it is still alive
    // for the class test and for `take`.
    read.removeAt(0);
    if (object == nullptr) continue;
    if (object->isKindOf(className)) {
      take(object);
    } else {
      object->release();
    }
  }
  return ok;
}

// ---- FPreset ----

FPreset::FPreset(CmObject* value, const char* text) : name(text), flags(kModifiable) { setObject(value); }

// The copy shares the object with its source through a reference of its own; the object is not
// cloned.
FPreset::FPreset(const FPreset& other) : CmObject(other), name(other.name), flags(other.flags) {
  setObject(other.object);
}

FPreset::~FPreset() { cmRelease(object); }

void FPreset::setObject(CmObject* value) {
  if (value == object) return;
  // The new object gets its reference before the old one is released, because the old one may hold
  // the last other reference to it.
  if (value != nullptr) value->addRef();
  cmRelease(object);
  object = value;
}

// Presets order by name, which is what sorting a preset array relies on; other objects fall back
// to the base comparison.
int32_t FPreset::compare(const CmObject* other) const {
  if (other == nullptr || !other->isKindOf("FPreset")) return CmObject::compare(other);
  return name.compareString(static_cast<const FPreset*>(other)->name);
}

bool FPreset::storeAttributes(FAttributes& attributes) const {
  attributes.setCmString("Name", name);
  attributes.setObject("Object", object, FAttributes::kBorrowed);
  // Only departures from "modifiable and renamed" are written, and the loader takes a missing
  // entry as that default. A preset fresh from the constructor is modifiable but not renamed, so
  // it stores "Unrenamed" and no "No Modify".
  if (!isModifiable()) attributes.setInt64("No Modify", 1);
  if (!isRenamed()) attributes.setInt64("Unrenamed", 1);
  return true;
}

bool FPreset::loadAttributes(FAttributes& attributes) {
  attributes.queryString("Name", name);
  CmObject* read = attributes.getObject("Object", "CmObject");
  setObject(read);
  // The preset took its own reference in setObject, so the one that came with the read is given
  // back.
  if (read != nullptr) read->release();
  int64_t value = 0;
  setModifiable(!(attributes.queryInt64("No Modify", value) && value != 0));
  value = 0;
  setRenamed(!(attributes.queryInt64("Unrenamed", value) && value != 0));
  return true;
}

bool FPreset::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  // The flags are stored as one raw integer, so changing the value of a flag bit would change the
  // meaning of existing archives. The first failed write stops the rest.
  return stream != nullptr && stream->writeString(name.text()) && archive.writeObject(object) &&
         stream->writeInt32(flags);
}

bool FPreset::loadFromArchive(FBinaryArchive& archive) {
  FStream* stream = archive.getStream();
  if (!readName(stream, name)) return false;
  // A null object is accepted and leaves the preset empty; only the name and the flags decide the
  // result.
  CmObject* read = archive.readObject("CmObject");
  setObject(read);
  if (read != nullptr) read->release();
  return stream->readInt32(flags);
}

// ---- FPresetList ----

FPresetList::FPresetList(const char* text) : name(text), presets(0, 10), subLists(0, 10) {
  // Because the arrays own their elements, a successful append or insert takes over the creator's
  // reference; after a failed one the creator must release the element itself.
  presets.setOwnership(kCmOwned);
  subLists.setOwnership(kCmOwned);
}

FPresetList::FPresetList(const FPresetList& other)
    : CmObject(other), name(other.name), presets(other.presets), subLists(other.subLists) {}

FPresetList::~FPresetList() = default;

// An index out of range gives null instead of reaching the array, and the methods taking an index
// build their checks on that. The pointer is borrowed from the list.
FPreset* FPresetList::presetAt(int32_t index) const {
  CmObject* element = index >= 0 && index < presets.count() ? presets.at(index) : nullptr;
  return static_cast<FPreset*>(element);
}

bool FPresetList::storeAttributes(FAttributes& attributes) const {
  attributes.setCmString("ID", name);
  for (int32_t i = 0; i < presets.count(); ++i) {
    const FPreset* preset = presetAt(i);
    // Fixed presets and presets without an object are left out, so of five presets with two fixed
    // ones at most three are stored.
    if (preset->isModifiable() && preset->getObject() != nullptr)
      attributes.appendStoredObjectToList("Presets", *preset);
  }
  for (int32_t i = 0; i < subLists.count(); ++i)
    attributes.appendStoredObjectToList("SubLists", *static_cast<const FPresetList*>(subLists.at(i)));
  // An empty list is not kept inside an enclosing one.
  return attributes.getListCount("Presets") > 0 || attributes.getListCount("SubLists") > 0;
}

bool FPresetList::loadAttributes(FAttributes& attributes) {
  if (!attributes.queryString("ID", name)) return false;
  // Restored elements are added to those already present; unlike loadFromArchive, this does not
  // empty the list first.
  return restoreEach<FPreset>(attributes, "Presets", presets) && restoreEach<FPresetList>(attributes, "SubLists", subLists);
}

bool FPresetList::storeToArchive(FBinaryArchive& archive) const {
  FStream* stream = archive.getStream();
  if (stream == nullptr || !stream->writeString(name.text())) return false;
  CmLinkedList modifiable;
  for (int32_t i = 0; i < presets.count(); ++i)
    if (presetAt(i)->isModifiable()) modifiable.append(presetAt(i));
  // Written as an owning container, as readers expect; it owns nothing here.
  modifiable.setOwnership(kCmOwned);
  const bool ok = modifiable.storeToArchive(archive);
  // This must be undone before the local list is destroyed, or it would release presets that still
  // belong to this list.
  modifiable.setOwnership(kCmNotOwned);
  return ok;
}

bool FPresetList::loadFromArchive(FBinaryArchive& archive) {
  // The old presets are gone even if reading the name then fails; sublists are left untouched.
  presets.removeAll();
  if (!readName(archive.getStream(), name)) return false;
  return readArchivedObjects(archive, "FPreset", [this](CmObject* preset) { presets.append(preset); });
}

int32_t FPresetList::countPresets() { return presets.count(); }

// The text belongs to the preset, so the pointer is good only until the preset is renamed or
// removed.
const char* FPresetList::getPresetName(int32_t index) {
  const FPreset* preset = presetAt(index);
  return preset != nullptr ? preset->getName().text() : nullptr;
}

CmObject* FPresetList::getPresetObject(int32_t index) {
  const FPreset* preset = presetAt(index);
  return preset != nullptr ? preset->getObject() : nullptr;
}

bool FPresetList::renamePreset(int32_t index, const char* text) {
  FPreset* preset = presetAt(index);
  if (preset == nullptr || !preset->isModifiable()) return false;
  preset->setName(text);
  preset->setRenamed(true);
  return true;
}

bool FPresetList::isPresetModifiable(int32_t index) {
  const FPreset* preset = presetAt(index);
  return preset != nullptr && preset->isModifiable();
}

bool FPresetList::isPresetRenamed(int32_t index) {
  const FPreset* preset = presetAt(index);
  return preset != nullptr && preset->isRenamed();
}

void FPresetList::clearPresetRenamed(int32_t index) {
  if (FPreset* preset = presetAt(index)) preset->setRenamed(false);
}

// An index of -1 appends, and 0 up to the count inserts: with three presets, 3 still works and 4
// gives -1. The result is the new preset's index. A preset that the array did not take is released
// here.
int32_t FPresetList::addPreset(CmObject* object, const char* text, bool modifiable, int32_t index) {
  auto* preset = new FPreset(object, text);
  if (preset == nullptr) return -1;
  preset->setModifiable(modifiable);
  if (index == -1) {
    if (!presets.append(preset)) {
      preset->release();
      return -1;
    }
    return presets.count() - 1;
  }
  if (index < 0 || index > presets.count() || !presets.insertAt(index, preset)) {
    preset->release();
    return -1;
  }
  return index;
}

bool FPresetList::removePreset(int32_t index) {
  const FPreset* preset = presetAt(index);
  if (preset == nullptr || !preset->isModifiable()) return false;
  return presets.removeAt(index);
}

bool FPresetList::removeFixedPresets() {
  bool removed = false;
  // Going from the end keeps removals from shifting presets that are still to be checked.
  for (int32_t i = presets.count() - 1; i >= 0; --i) {
    if (presetAt(i)->isModifiable()) continue;
    presets.removeAt(i);
    removed = true;
  }
  return removed;
}

bool FPresetList::collectObjects(CmContainer& container) {
  for (int32_t i = 0; i < presets.count(); ++i)
    if (CmObject* object = presetAt(i)->getObject()) container.add(object);
  return true;
}

int32_t FPresetList::countSubLists() { return subLists.count(); }

FPresetList* FPresetList::getSubList(int32_t index) {
  return index >= 0 && index < subLists.count() ? static_cast<FPresetList*>(subLists.at(index)) : nullptr;
}

// Only direct sublists are searched, and the first one with the name wins.
FPresetList* FPresetList::findSubList(const char* text) {
  for (int32_t i = 0; i < subLists.count(); ++i) {
    auto* list = static_cast<FPresetList*>(subLists.at(i));
    if (list->name.compare(text) == 0) return list;
  }
  return nullptr;
}

// The list stays owned by this one; the caller gets a borrowed pointer.
FPresetList* FPresetList::addSubList(const char* text) {
  auto* list = new FPresetList(text);
  if (list == nullptr) return nullptr;
  if (!subLists.append(list)) {
    list->release();
    return nullptr;
  }
  return list;
}

void FPresetList::assign(const FPresetList& other) {
  if (&other == this) return;
  name = other.name;
  presets = other.presets;
  subLists = other.subLists;
}

// Moves the contents of the other list into this one. Presets are appended without comparing
// names, so equal names stay side by side, while sublists of the same name are merged recursively.
// If both have "A" and the other also has "B", "A" is merged and "B" moves over whole.
void FPresetList::merge(FPresetList& other) {
  // Ownership is given up first, so the other list will not release presets that now belong here.
  other.presets.setOwnership(kCmNotOwned);
  for (int32_t i = 0; i < other.presets.count(); ++i) presets.append(other.presets.at(i));
  for (int32_t i = 0; i < other.subLists.count(); ++i) {
    auto* theirs = static_cast<FPresetList*>(other.subLists.at(i));
    if (FPresetList* mine = findSubList(theirs->name.text())) {
      mine->merge(*theirs);
    } else {
      // This reference balances the one dropped by removeAll below, so the moved sublist survives
      // with its count unchanged.
      theirs->addRef();
      subLists.append(theirs);
    }
  }
  // Sublists already merged lose their reference here; their presets live on because the recursive
  // call has taken over ownership.
  other.subLists.removeAll();
}
