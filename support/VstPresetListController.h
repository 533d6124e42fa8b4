// VstPresetListController: the logic behind a preset menu with a name field and store and
// delete buttons, over one category of the preset store.
#pragma once

#include <cstdint>

#include "support/VstPlugObject.h"

class VstPresetEntry;
class VstPresetItem;
class VstPresetStore;

// The named entries a controller works on.
class VstPresetList {
 public:
  virtual ~VstPresetList() = default;
  virtual void release() { delete this; }
  virtual int32_t category() const { return -1; }
  virtual void setCategory(int32_t) {}
  virtual int32_t count() const = 0;
  virtual VstPresetEntry* entryAt(int32_t i) const = 0;
  virtual int32_t find(const char* name) const = 0;
  virtual VstPresetEntry* add(const char* name, VstPresetItem* item) = 0;
  virtual void remove(int32_t i) = 0;
  virtual void markModified() = 0;
  // A list of its own over the same entries, for a copy of a controller; null when the list
  // cannot be copied.
  virtual VstPresetList* copy() const { return nullptr; }
};

// One category of a store, which it does not own.
class VstPresetStoreList : public VstPresetList {
 public:
  VstPresetStoreList(VstPresetStore* store, int32_t category) : store(store), index(category) {}
  int32_t category() const override { return index; }
  void setCategory(int32_t category) override { index = category; }
  int32_t count() const override;
  VstPresetEntry* entryAt(int32_t i) const override;
  int32_t find(const char* name) const override;
  VstPresetEntry* add(const char* name, VstPresetItem* item) override;
  void remove(int32_t i) override;
  void markModified() override;
  VstPresetList* copy() const override;

 private:
  VstPresetStore* store;
  int32_t index;
};

// Does the loading and storing of an entry's item for the controller.
class IVstPresetListener {
 public:
  enum Event : int32_t { kLoad = 0, kStore = 1, kDelete = 2 };
  virtual ~IVstPresetListener() = default;
  // True when done; a refused load or store leaves the list and the shown preset as they were.
  virtual bool presetEvent(int32_t kind, VstPresetEntry* entry, int32_t cookie) = 0;
};

class VstPresetListController {
 public:
  // The text shown when no preset is current; never stored as a name.
  static constexpr const char* kNoPreset = "-";
  static constexpr int32_t kSwitchingCategory = -2;

  // Owns the list.
  VstPresetListController(VstPresetList* list, IVstPresetListener* listener, int32_t cookie);
  VstPresetListController(VstPresetStore* store, int32_t category, IVstPresetListener* listener, int32_t cookie);
  // A copy shows the same entry to the same listener over a copy of the list (none when the list
  // cannot be copied).
  VstPresetListController(const VstPresetListController& other);
  VstPresetListController& operator=(const VstPresetListController&) = delete;
  virtual ~VstPresetListController();

  virtual void setCategory(int32_t index);
  virtual int32_t count() const;
  virtual VstPresetEntry* entry(int32_t i) const;
  // Stores the editor's state under the typed name, new or over an unprotected entry.
  virtual void storeCurrent();
  virtual bool select(int32_t i);
  virtual bool deleteCurrent();
  // Supplied by the view: shows a preset name or "-", and reads the typed name (at most 255
  // characters, the buffer holds 256).
  virtual void showText(const char* text) = 0;
  virtual void readText(char* buffer) = 0;
  // The view rebuilds its menu.
  virtual void refresh() {}

  // Shows an entry as current without loading it; -1 shows "-" with nothing current.
  void showEntry(int32_t i);
  int32_t currentIndex() const { return current; }
  VstPresetList* getList() const { return list; }
  IVstPresetListener* getListener() const { return listener; }
  int32_t getCookie() const { return cookie; }

 private:
  VstPresetList* list;
  IVstPresetListener* listener;
  int32_t cookie;
  int32_t current = -1;
};
