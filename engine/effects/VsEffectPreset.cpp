// Effect presets: the store item, its XML and 'Prst' forms, and the walk over one type's presets.
#include "engine/effects/VsEffectPreset.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/effects/EffectSlot.h"
#include "support/VstFileStream.h"
#include "support/VstPresetStore.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

namespace {

// Stored values outside 0..1 are held to it; not-a-number stays, for the slot to replace it by
// the parameter's default.
float held(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// The count is held to 0..32, so 40 becomes 32; the values themselves start at zero.
VsEffectPreset::VsEffectPreset(const char* name, int32_t count) {
  setName(name);
  valueCount = count < 0 ? 0 : (count > kMaxValues ? kMaxValues : count);
}

// Null becomes an empty name, and longer text is cut to 127 characters plus the terminator.
void VsEffectPreset::setName(const char* name) { std::snprintf(effectName, sizeof(effectName), "%s", name ? name : ""); }

// Called once per XML element. The element at index 0 restarts the count, and a Param at index i
// fills values[i - 1]. Elements of other names are accepted and ignored.
bool VsEffectPreset::readElement(const VstXmlElement& element) {
  const int32_t index = element.index();
  if (index == 0) valueCount = 0;
  const char* name = element.name();
  if (!name) return true;
  if (std::strcmp(name, "Param") == 0) {
    if (index < 1 || index > kMaxValues - 1) return false;
    double parsed = 0.0;
    // A missing or unreadable number still takes its place as 0, so the parameters after it keep
    // their positions.
    if (!VstPresetItem::parseNumber(element.getAttribute("value"), &parsed)) parsed = 0.0;
    values[index - 1] = held(static_cast<float>(parsed));
    ++valueCount;
    return true;
  }
  if (std::strcmp(name, "Effect") == 0) {
    if (const char* effect = element.getAttribute("name")) setName(effect);
  }
  return true;
}

bool VsEffectPreset::writeElements(VstXmlElementWriter& writer) const {
  const char* nameKey[] = {"name"};
  const char* nameValue[] = {effectName};
  bool ok = writer.writeElement("Effect", 1, nameKey, nameValue);
  const char* valueKey[] = {"value"};
  for (int32_t i = 0; i < valueCount; ++i) {
    char text[64];
    VstPresetItem::formatNumber(values[i], text, sizeof(text));
    const char* valueText[] = {text};
    // The write stands before ok in the condition, so a failed element does not stop the remaining
    // ones, yet the failure stays in the result.
    ok = writer.writeElement("Param", 1, valueKey, valueText) && ok;
  }
  return ok;
}

// Tag, name, count and floats must keep the order in which readBinary takes them.
bool VsEffectPreset::writeBinary(VstFileStream& stream) const {
  stream.writeInt32(kTag);
  stream.writeText(effectName, true);
  stream.writeInt32(valueCount);
  for (int32_t i = 0; i < valueCount; ++i) stream.writeFloat(values[i]);
  return true;
}

// Name and count are stored before the values are read, so after a false answer the preset may be
// partly overwritten.
bool VsEffectPreset::readBinary(VstFileStream& stream) {
  int32_t tag = 0;
  if (!stream.readInt32(&tag) || tag != kTag) return false;
  char name[kNameSize];
  stream.readLine(name, kNameSize);
  setName(name);
  int32_t count = 0;
  if (!stream.readInt32(&count)) return false;
  if (count < 0) count = 0;
  // A count no stream could hold is read only as far as the bytes go.
  const int64_t left = stream.size() - stream.tell();
  // With 10 bytes left, a count of 1000 becomes 2. A negative remainder leaves the count as it was
  // read.
  if (left >= 0 && count > left / 4) count = static_cast<int32_t>(left / 4);
  valueCount = count > kMaxValues ? kMaxValues : count;
  // Runs over the whole count, not just the 32 kept, so that the stream ends up behind the record.
  for (int32_t i = 0; i < count; ++i) {
    float v = 0.0f;
    if (!stream.readFloat(&v)) return false;
    if (i < kMaxValues) values[i] = held(v);
  }
  return true;
}

// Compares the name exactly and the values in use. Written as !(a == b), the test makes
// not-a-number differ from everything, so a preset holding one is not equal even to itself.
bool VsEffectPreset::equals(const VsEffectPreset& other) const {
  if (std::strcmp(effectName, other.effectName) != 0 || valueCount != other.valueCount) return false;
  for (int32_t i = 0; i < valueCount; ++i)
    if (!(values[i] == other.values[i])) return false;
  return true;
}

// A null element name is accepted and yields a preset; a name other than the class name yields
// null.
VstPresetItem* createEffectPresetItem(const char* elementName) {
  if (elementName && std::strcmp(elementName, VsEffectPreset::kClassName) != 0) return nullptr;
  return new VsEffectPreset();
}

EffectPresetIterator::EffectPresetIterator(const char* effectName) : name(effectName ? effectName : "") {}

// The tag is compared before the cast, so an empty entry or an item of another kind answers null
// instead of being read as a preset.
VsEffectPreset* EffectPresetIterator::presetOf(VstPresetEntry* entry) {
  if (!entry || !entry->item || std::strcmp(entry->item->tagName(), VsEffectPreset::kClassName) != 0) return nullptr;
  return static_cast<VsEffectPreset*>(entry->item);
}

bool EffectPresetIterator::matches(int32_t rowPosition) const {
  VstPresetStore* store = EffectTypeList::shared().presetStore();
  const VsEffectPreset* preset = store ? presetOf(store->entryAt(EffectTypeList::kPresetRow, rowPosition)) : nullptr;
  return preset && std::strcmp(preset->effectName, name) == 0;
}

// Steps forward before testing, which is why position starts at -1. Once the row's end is reached,
// exhausted makes later calls answer null until reset().
VstPresetEntry* EffectPresetIterator::nextItem() {
  VstPresetStore* store = EffectTypeList::shared().presetStore();
  if (!store || exhausted) return nullptr;
  const int32_t rowCount = store->entryCount(EffectTypeList::kPresetRow);
  while (++position < rowCount)
    if (matches(position)) return store->entryAt(EffectTypeList::kPresetRow, position);
  exhausted = true;
  return nullptr;
}

VsEffectPreset* EffectPresetIterator::nextPreset() { return presetOf(nextItem()); }

// n goes down only on a match, because && skips the decrement otherwise. With matches at rows 2, 5
// and 9, n = 1 passes row 2 and returns 5.
int32_t EffectPresetIterator::positionOf(int32_t n) const {
  VstPresetStore* store = EffectTypeList::shared().presetStore();
  if (!store || n < 0) return -1;
  const int32_t rowCount = store->entryCount(EffectTypeList::kPresetRow);
  for (int32_t i = 0; i < rowCount; ++i)
    if (matches(i) && n-- == 0) return i;
  return -1;
}

VstPresetEntry* EffectPresetIterator::itemAt(int32_t n) {
  const int32_t at = positionOf(n);
  VstPresetStore* store = EffectTypeList::shared().presetStore();
  // A position of 0 or more proves that the store exists, since positionOf answers -1 without one.
  return at < 0 ? nullptr : store->entryAt(EffectTypeList::kPresetRow, at);
}

VsEffectPreset* EffectPresetIterator::presetAt(int32_t n) { return presetOf(itemAt(n)); }

// Restarts the scan from the row's beginning for every n, so the cost grows with matches times
// rows; the place of nextItem is not disturbed.
int32_t EffectPresetIterator::count() {
  int32_t n = 0;
  while (positionOf(n) >= 0) ++n;
  return n;
}

int32_t EffectPresetIterator::storeIndexOf(int32_t n) { return positionOf(n); }
