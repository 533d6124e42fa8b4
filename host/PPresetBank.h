// Preset banks of the device tree: PPresetBank (the bank with the global numbering across its
// sub-banks), PHostPresets (presets kept as files of a framework preset list, one folder per bank
// ID, sub-folders as sub-banks) and FAttribPreset (one stored state).
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/core/FAttributes.h"
#include "host/FNode.h"

class CmContainer;
class FPresetList;
class PDeviceNode;

class FAttribPreset : public FAttributes {
  CM_DECLARE_CLASS(FAttribPreset, FAttributes)

 public:
  FAttribPreset() = default;
  FAttribPreset(const FAttribPreset& other) : FAttributes(other) {}
  ~FAttribPreset() override;
};

class PPresetBank : public FNode {
  CM_DECLARE_ABSTRACT_CLASS(PPresetBank, FNode)

 public:
  PPresetBank() = default;
  PPresetBank(const char* name, FNode* parent) : FNode(name, parent) {}
  PPresetBank(const PPresetBank& other);
  ~PPresetBank() override;

  virtual int32_t getStorageKind() const = 0;
  virtual const char* getBankID() const { return nullptr; }
  virtual bool canRename() const { return false; }
  virtual bool rename(const char* text);
  virtual void setBankName(const char* text) { setName(text); }
  virtual const char* getBankName() const { return getName().text(); }
  virtual int32_t countPresets() = 0;
  virtual const char* getNameOfPreset(CmObject* preset) {
    (void)preset;
    return nullptr;
  }
  virtual const char* getPresetName(int32_t index) = 0;
  virtual bool applyPreset(CmObject* preset, PDeviceNode* node) {
    (void)preset;
    (void)node;
    return false;
  }
  virtual bool recallPreset(int32_t index, PDeviceNode* node);
  virtual bool beforeApply(int32_t index, PDeviceNode* node);
  virtual bool afterApply(int32_t index, PDeviceNode* node);
  virtual int32_t getCurrentPreset(PDeviceNode* node) = 0;
  virtual bool savePreset(CmObject* source, const char* presetName) {
    (void)source;
    (void)presetName;
    return false;
  }
  virtual bool overwritePreset(int32_t index, CmObject* source, const char* presetName) {
    (void)index;
    (void)source;
    (void)presetName;
    return false;
  }
  virtual bool deletePreset(int32_t index) {
    (void)index;
    return false;
  }
  virtual bool deletePresets(CmContainer& presets);
  // A new object with a reference for the caller, or null.
  virtual CmObject* getPresetObject(int32_t index) {
    (void)index;
    return nullptr;
  }
  virtual int32_t indexOfPreset(CmObject* preset) {
    (void)preset;
    return -1;
  }
  virtual int32_t countSubBanks() const { return countChildren(); }
  virtual FNode* getSubBank(int32_t index) const { return getChild(index); }
  virtual PPresetBank* createSubBank(const char* text) {
    (void)text;
    return nullptr;
  }

  // Where presets were added or removed last (never set by this system: both read 0).
  void getNumberingChange(int32_t& position, int32_t& count) const {
    position = changePosition;
    count = changeCount;
  }

  // Global numbering, depth-first: own presets, then each sub-bank's tree in child order.
  int32_t countAllPresets();
  int32_t getFirstGlobalIndex();
  int32_t getGlobalIndex(int32_t local);
  // The bank and local index of a global index; false when the tree has no such preset.
  bool findGlobalIndex(int32_t global, PPresetBank*& bank, int32_t& local);

 private:
  int32_t changePosition = 0;
  int32_t changeCount = 0;
  int32_t reserved = 0;
};

class PHostPresets : public PPresetBank {
  CM_DECLARE_CLASS(PHostPresets, PPresetBank)

 public:
  // A binary form of this version or later comes from a newer program and is refused.
  static constexpr int32_t kFirstUnknownVersion = 101;

  PHostPresets() = default;
  // A bank whose presets live in the pool's folder list named `bankID`.
  PHostPresets(const char* name, int32_t storageType, const char* bankID, FNode* parent);
  // The sub-bank of a parent for one of its list's sub-lists.
  PHostPresets(const PHostPresets& parentBank, FPresetList* subList);
  PHostPresets(const PHostPresets& other);
  ~PHostPresets() override;

  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  bool storeToArchive(FBinaryArchive& archive) const override;
  bool loadFromArchive(FBinaryArchive& archive) override;

  int32_t getStorageKind() const override { return 2; }
  const char* getBankID() const override { return bankID.text(); }
  int32_t countPresets() override;
  const char* getNameOfPreset(CmObject* preset) override;
  const char* getPresetName(int32_t index) override;
  bool applyPreset(CmObject* preset, PDeviceNode* node) override;
  bool recallPreset(int32_t index, PDeviceNode* node) override;
  int32_t getCurrentPreset(PDeviceNode* node) override {
    (void)node;
    return 0;
  }
  bool savePreset(CmObject* source, const char* presetName) override;
  bool overwritePreset(int32_t index, CmObject* source, const char* presetName) override;
  bool deletePreset(int32_t index) override;
  CmObject* getPresetObject(int32_t index) override;
  int32_t indexOfPreset(CmObject* preset) override;
  PPresetBank* createSubBank(const char* text) override;

  // The object a source stores as a preset: a new preset holding a device node's snapshot, or an
  // attribute set itself (with a reference added). Null for anything else.
  CmObject* createPresetObject(CmObject* source);
  FPresetList* getPresetList();
  int32_t getStorageType() const { return storageType; }

 private:
  void buildSubBanks();
  // Hands a list taken from the pool back; the next use finds the list of the current ID.
  void forgetList();

  int32_t storageType = 0;
  CmCharString bankID;
  FPresetList* presetList = nullptr;
  bool ownsList = false;  // taken from the preset pool rather than given by the parent bank
  const char* pendingName = nullptr;
};
