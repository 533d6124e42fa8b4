// VstPresetListController and the store's list adaptor.
#include "support/VstPresetListController.h"

#include <cstring>

#include "support/VstPresetStore.h"

// Connects a list of presets with a view and a listener that loads and stores their contents. The
// adaptor forwards list calls to one category of a store and answers with zero, null or -1 when it
// has no store. The controller keeps the current index, asks the listener to fill or apply an
// entry, and then updates the shown text and refreshes the view.
int32_t VstPresetStoreList::count() const { return store != nullptr ? store->entryCount(index) : 0; }

VstPresetEntry* VstPresetStoreList::entryAt(int32_t i) const {
  return store != nullptr ? store->entryAt(index, i) : nullptr;
}

int32_t VstPresetStoreList::find(const char* name) const {
  return store != nullptr ? store->findEntry(index, name) : -1;
}

VstPresetEntry* VstPresetStoreList::add(const char* name, VstPresetItem* item) {
  return store != nullptr ? store->addEntry(index, name, item) : nullptr;
}

void VstPresetStoreList::remove(int32_t i) {
  if (store != nullptr) store->removeEntry(index, i);
}

void VstPresetStoreList::markModified() {
  if (store != nullptr) store->setModified(true);
}

// The new adaptor refers to the same store, so entries are shared and not duplicated.
VstPresetList* VstPresetStoreList::copy() const { return new VstPresetStoreList(store, index); }

// The controller takes over the list passed in: its destructor releases it.
VstPresetListController::VstPresetListController(VstPresetList* presetList, IVstPresetListener* presetListener,
                                                 int32_t value)
    : list(presetList), listener(presetListener), cookie(value) {}

VstPresetListController::VstPresetListController(VstPresetStore* store, int32_t category,
                                                 IVstPresetListener* presetListener, int32_t value)
    : list(new VstPresetStoreList(store, category)), listener(presetListener), cookie(value) {}

VstPresetListController::VstPresetListController(const VstPresetListController& other)
    : list(other.list != nullptr ? other.list->copy() : nullptr),
      listener(other.listener),
      cookie(other.cookie),
      current(other.current) {}

VstPresetListController::~VstPresetListController() {
  if (list != nullptr) list->release();
}

void VstPresetListController::setCategory(int32_t index) {
  if (list != nullptr) list->setCategory(index);
  // The old index belonged to the former category, so current holds this marker while showText
  // runs and becomes -1 afterwards.
  current = kSwitchingCategory;
  showText(kNoPreset);
  current = -1;
  refresh();
}

int32_t VstPresetListController::count() const { return list != nullptr ? list->count() : 0; }

VstPresetEntry* VstPresetListController::entry(int32_t i) const {
  return list != nullptr ? list->entryAt(i) : nullptr;
}

void VstPresetListController::storeCurrent() {
  // Without a listener nothing could fill the entry, so nothing is stored.
  if (list == nullptr || listener == nullptr) return;
  char name[256] = {};
  readText(name);
  name[255] = '\0';
  // Done before the search, so that the name looked up is the same one that would be added.
  makeLegalXmlName(name);
  if (name[0] == '\0' || std::strcmp(name, kNoPreset) == 0) return;
  int32_t index = list->find(name);
  VstPresetEntry* target = nullptr;
  bool added = false;
  if (index < 0) {
    // Taken before the add, when the count equals the index a new last entry will get.
    index = list->count();
    target = list->add(name, nullptr);
    added = target != nullptr;
  } else if (!list->entryAt(index)->isProtected()) {
    target = list->entryAt(index);
    list->markModified();
  }
  // The target is still null for a protected entry or a failed add; the listener is then not asked
  // and only the refresh follows.
  if (target != nullptr) {
    if (listener->presetEvent(IVstPresetListener::kStore, target, cookie)) {
      current = index;
    } else if (added) {
      // The listener refused to fill the new entry, so it is taken out again; an entry that
      // existed before stays in the list.
      list->remove(index);
    }
  }
  refresh();
}

// The listener applies the preset first; if it refuses, the current index and the shown text stay
// as they were.
bool VstPresetListController::select(int32_t i) {
  VstPresetEntry* target = entry(i);
  if (target == nullptr || listener == nullptr || !listener->presetEvent(IVstPresetListener::kLoad, target, cookie))
    return false;
  current = i;
  showText(target->name);
  refresh();
  return true;
}

bool VstPresetListController::deleteCurrent() {
  if (current < 0) return false;
  VstPresetEntry* target = entry(current);
  if (target == nullptr || target->isProtected()) return false;
  // Told before the removal, while the entry still exists; its answer does not stop the deletion.
  if (listener != nullptr) listener->presetEvent(IVstPresetListener::kDelete, target, cookie);
  list->remove(current);
  showText(kNoPreset);
  current = -1;
  refresh();
  return true;
}

// Marks an entry as current without sending kLoad, unlike select, so the listener is not asked to
// apply it.
void VstPresetListController::showEntry(int32_t i) {
  if (i == -1) {
    if (current == -1) return;
    showText(kNoPreset);
    current = -1;
    // The view's menu must stop marking the entry that was current.
    refresh();
    return;
  }
  VstPresetEntry* target = entry(i);
  // An index without an entry changes nothing, so the former entry stays current.
  if (target == nullptr) return;
  current = i;
  showText(target->name);
  refresh();
}
