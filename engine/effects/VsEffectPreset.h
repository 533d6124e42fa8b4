// VsEffectPreset: one slot's effect name and visible parameter values, as a preset store item,
// a 'Prst' record and a comparison; EffectPresetIterator walks the stored presets of one type.
#pragma once

#include <cstdint>

#include "support/VstPresetItem.h"

class VstFileStream;
class VstPresetEntry;
class VstPresetStore;

class VsEffectPreset : public VstPresetItem {
 public:
  static constexpr int32_t kMaxValues = 32;
  static constexpr int32_t kNameSize = 128;
  static constexpr int32_t kTag = 0x50727374;  // 'Prst'
  static constexpr const char* kClassName = "VsEffectPreset";

  explicit VsEffectPreset(const char* name = nullptr, int32_t count = 0);
  ~VsEffectPreset() override = default;

  const char* tagName() const override { return kClassName; }
  bool readElement(const VstXmlElement& element) override;
  bool writeElements(VstXmlElementWriter& writer) const override;

  bool writeBinary(VstFileStream& stream) const;
  // Keeps at most 32 values of the stored count and reads the rest past; false on a wrong tag
  // or a stream that ends inside the record.
  bool readBinary(VstFileStream& stream);
  bool equals(const VsEffectPreset& other) const;
  void setName(const char* name);

  int32_t valueCount = 0;
  char effectName[kNameSize] = {};
  float values[kMaxValues] = {};
};

// The creator of the store's "Effects" row: an empty preset for its element name.
VstPresetItem* createEffectPresetItem(const char* elementName);

// User-interface thread. The name is the caller's and must outlive the iterator.
class EffectPresetIterator {
 public:
  explicit EffectPresetIterator(const char* effectName);

  void reset() {
    position = -1;
    exhausted = false;
  }
  VstPresetEntry* nextItem();
  VsEffectPreset* nextPreset();
  VstPresetEntry* itemAt(int32_t n);
  VsEffectPreset* presetAt(int32_t n);
  int32_t count();
  int32_t storeIndexOf(int32_t n);

 private:
  // The position in the row of the n-th match from the start, or -1.
  int32_t positionOf(int32_t n) const;
  bool matches(int32_t rowPosition) const;
  static VsEffectPreset* presetOf(VstPresetEntry* entry);

  const char* name;
  int32_t position = -1;
  bool exhausted = false;
};
