// VsZizoruzerPreset and VsModulationPreset: their element forms, and the editor's item creators.
#include "editor/presets/VsZonePresets.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/model/VsUserParamSet.h"
#include "engine/model/XFadeEnvelope.h"
#include "plugin/InstrumentEditorFactory.h"
#include "support/VstXmlElement.h"
#include "support/VstXmlElementWriter.h"

namespace {

// An element without a name matches nothing; the null check also keeps strcmp from reading a null
// pointer.
bool named(const VstXmlElement& element, const char* name) {
  return element.name() != nullptr && std::strcmp(element.name(), name) == 0;
}

// Fields of one element that share a name stem: "playif0" … "playif3" and the like.
template <int32_t N>
struct FieldNames {
  const char* names[N];
};
constexpr FieldNames<4> kPlayIfNames{{"playif0", "playif1", "playif2", "playif3"}};
constexpr FieldNames<3> kBoolNames{{"bool0", "bool1", "bool2"}};
constexpr FieldNames<4> kControllerFields{{"c0", "c1", "c2", "c3"}};

// N comes from the name table alone, so the array behind fields must hold at least N values:
// kPlayIfNames fills playIf[0] to playIf[3]. writeFields walks the same table, which keeps stored
// names and array positions paired in both directions.
template <int32_t N>
void readFields(const VstXmlElement& element, const FieldNames<N>& names, int32_t* fields) {
  for (int32_t i = 0; i < N; ++i) VstPresetItem::readAttribute(element, names.names[i], &fields[i]);
}

template <int32_t N>
bool writeFields(VstXmlElementWriter& writer, const char* element, const FieldNames<N>& names, const int32_t* fields) {
  VstPresetAttributes attributes;
  for (int32_t i = 0; i < N; ++i) attributes.add(names.names[i], fields[i]);
  return attributes.write(writer, element);
}

// "idx" (0 when absent or no number) limited to 0..last.
int32_t indexOf(const VstXmlElement& element, int32_t last) {
  // The clamp lets callers index an array with the result unchecked. With last = 7, an "idx" of 9
  // gives 7 and -2 gives 0, so a stray element lands on an end slot instead of being dropped.
  int32_t index = 0;
  if (!VstPresetItem::readAttribute(element, "idx", &index)) index = 0;
  return std::clamp(index, 0, last);
}

void readCurve(const VstXmlElement& element, VsModulationPreset::Curve& curve) {
  VstPresetItem::readAttribute(element, "range", &curve.range);
  VstPresetItem::readAttribute(element, "offset", &curve.offset);
  VstPresetItem::readAttribute(element, "func", &curve.func);
}

// The attribute names must stay those readCurve looks up, and "idx" is what indexOf reads to find
// the slot again.
bool writeCurve(VstXmlElementWriter& writer, const char* element, int32_t index, const VsModulationPreset::Curve& curve) {
  VstPresetAttributes attributes;
  attributes.add("idx", index).add("range", curve.range).add("offset", curve.offset).add("func", curve.func);
  return attributes.write(writer, element);
}

}  // namespace

// ---- VsZizoruzerPreset ----

bool VsZizoruzerPreset::readElement(const VstXmlElement& element) {
  // The condition's place comes from element.index(), not from an attribute. A fourth condition,
  // at position 3, is dropped but still answered with true, because false is kept for names this
  // preset does not know.
  if (named(element, "Condition")) {
    const int32_t position = element.index();
    if (position < 0 || position >= kConditions) return true;
    Condition& c = conditions[position];
    readAttribute(element, "cond", &c.cond);
    readAttribute(element, "min", &c.min);
    readAttribute(element, "max", &c.max);
    return true;
  }
  if (named(element, "PlayIf")) {
    readFields(element, kPlayIfNames, playIf);
    return true;
  }
  if (named(element, "Bool")) {
    readFields(element, kBoolNames, bools);
    return true;
  }
  if (named(element, "Logic")) {
    readAttribute(element, "value", &logic);
    return true;
  }
  return false;
}

// Conditions carry no index of their own, so they are written first and in array order for
// readElement to place them by position.
bool VsZizoruzerPreset::writeElements(VstXmlElementWriter& writer) const {
  bool ok = true;
  for (const Condition& c : conditions) {
    VstPresetAttributes attributes;
    attributes.add("cond", c.cond).add("min", c.min).add("max", c.max);
    // The write stands left of && so that it runs even after an earlier one failed. With the
    // operands swapped, the first failure would skip the remaining elements; as it is, the result
    // only records that something failed.
    ok = attributes.write(writer, "Condition") && ok;
  }
  ok = writeFields(writer, "PlayIf", kPlayIfNames, playIf) && ok;
  ok = writeFields(writer, "Bool", kBoolNames, bools) && ok;
  VstPresetAttributes attributes;
  attributes.add("value", logic);
  return attributes.write(writer, "Logic") && ok;
}

// ---- VsModulationPreset ----

VsModulationPreset::VsModulationPreset() = default;

// The member initialisers run first, so the assignment starts from default rows and empty envelope
// slots.
VsModulationPreset::VsModulationPreset(const VsModulationPreset& other) { *this = other; }

VsModulationPreset& VsModulationPreset::operator=(const VsModulationPreset& other) {
  // std::copy must not be given a destination that begins inside its source range, so
  // self-assignment leaves before the copies.
  if (this == &other) return *this;
  std::copy(std::begin(other.rows), std::end(other.rows), rows);
  std::copy(std::begin(other.controllers), std::end(other.controllers), controllers);
  std::copy(std::begin(other.controllerCurves), std::end(other.controllerCurves), controllerCurves);
  std::copy(std::begin(other.rowCurves), std::end(other.rowCurves), rowCurves);
  // Each envelope is duplicated, so the two presets never share one. An empty source slot clears
  // the slot here, and a failed allocation leaves it empty too. The copy is built before reset
  // deletes the old envelope.
  for (int32_t i = 0; i < kEnvelopes; ++i) {
    const XFadeEnvelope* source = other.envelopes[i].get();
    envelopes[i].reset(source != nullptr ? new (std::nothrow) XFadeEnvelope(*source) : nullptr);
  }
  return *this;
}

// Defined here because the header only forward-declares XFadeEnvelope, and unique_ptr needs the
// complete type to delete it.
VsModulationPreset::~VsModulationPreset() = default;

// The preset keeps ownership of the returned envelope. Null can mean an index outside 0..12, an
// empty slot without create, or a failed allocation, so callers check the result even when they
// pass create.
XFadeEnvelope* VsModulationPreset::envelope(int32_t index, bool create) {
  if (index < 0 || index >= kEnvelopes) return nullptr;
  if (!envelopes[index] && create) envelopes[index].reset(new (std::nothrow) XFadeEnvelope(XFadeEnvelope::kMaxPoints));
  return envelopes[index].get();
}

const XFadeEnvelope* VsModulationPreset::envelope(int32_t index) const {
  return index >= 0 && index < kEnvelopes ? envelopes[index].get() : nullptr;
}

// Two ways of addressing are at work: "Entry" goes by element position and is dropped beyond the
// twelfth, while curves and envelopes go by a clamped "idx" and always reach a slot.
bool VsModulationPreset::readElement(const VstXmlElement& element) {
  if (named(element, "Entry")) {
    const int32_t position = element.index();
    if (position < 0 || position >= kRows) return true;
    Row& row = rows[position];
    readAttribute(element, "src", &row.src);
    readAttribute(element, "srcVal", &row.srcVal);
    readAttribute(element, "mod", &row.mod);
    readAttribute(element, "modVal", &row.modVal);
    readAttribute(element, "dst", &row.dst);
    readAttribute(element, "rangeLo", &row.rangeLo);
    readAttribute(element, "rangeHi", &row.rangeHi);
    return true;
  }
  if (named(element, "Controller")) {
    readFields(element, kControllerFields, controllers);
    return true;
  }
  if (named(element, "ControllerROF")) {
    // An "idx" of 6 ends up at curve 3 here, the last of the four, whereas the same number under
    // "ROF" reaches row curve 6.
    readCurve(element, controllerCurves[indexOf(element, kControllers - 1)]);
    return true;
  }
  if (named(element, "ROF")) {
    readCurve(element, rowCurves[indexOf(element, kRowCurves - 1)]);
    return true;
  }
  if (named(element, "XFade")) {
    // An envelope already in the slot is read into, not replaced. If a new one cannot be
    // allocated, the element is skipped yet still counts as known.
    if (XFadeEnvelope* e = envelope(indexOf(element, kEnvelopes - 1), true)) e->readElement(element);
    return true;
  }
  return false;
}

bool VsModulationPreset::writeElements(VstXmlElementWriter& writer) const {
  bool ok = true;
  // All twelve rows are written, unchanged ones included. Leaving one out would move the later
  // rows up a place when read back, since a row's number is its position.
  for (const Row& row : rows) {
    VstPresetAttributes attributes;
    attributes.add("src", row.src).add("srcVal", row.srcVal).add("mod", row.mod).add("modVal", row.modVal);
    attributes.add("dst", row.dst).add("rangeLo", row.rangeLo).add("rangeHi", row.rangeHi);
    ok = attributes.write(writer, "Entry") && ok;
  }
  ok = writeFields(writer, "Controller", kControllerFields, controllers) && ok;
  for (int32_t i = 0; i < kControllers; ++i) ok = writeCurve(writer, "ControllerROF", i, controllerCurves[i]) && ok;
  for (int32_t i = 0; i < kRowCurves; ++i) ok = writeCurve(writer, "ROF", i, rowCurves[i]) && ok;
  // Empty slots can be left out because each element stores its slot number: with only envelopes 0
  // and 5 present, "idx" 0 and 5 are written and return to the same slots.
  for (int32_t i = 0; i < kEnvelopes; ++i)
    if (envelopes[i]) ok = envelopes[i]->writeElement(writer, "XFade", i) && ok;
  return ok;
}

// ---- The creators ----

namespace {
// Item must derive from VstPresetItem and be default-constructible. Null stands for a missing
// name, a different name or a failed allocation alike; otherwise the caller receives a new object.
template <typename Item>
VstPresetItem* createFor(const char* elementName, const char* className) {
  if (elementName == nullptr || std::strcmp(elementName, className) != 0) return nullptr;
  return new (std::nothrow) Item();
}
}  // namespace

VstPresetItem* createModulationPresetItem(const char* elementName) {
  return createFor<VsModulationPreset>(elementName, VsModulationPreset::kClassName);
}

VstPresetItem* createZizoruzerPresetItem(const char* elementName) {
  return createFor<VsZizoruzerPreset>(elementName, VsZizoruzerPreset::kClassName);
}

VstPresetItem* createQuickControlsPresetItem(const char* elementName) {
  return createFor<VsUserParamSet>(elementName, VsUserParamSet::kClassName);
}

// The downcast holds because createFor<XFadeEnvelope> yields either a new XFadeEnvelope or null,
// and null passes through unchanged.
VstPresetItem* createQuickControlCurvePresetItem(const char* elementName) {
  // A curve preset holds a quick control's curve, which works with two points.
  auto* curve = static_cast<XFadeEnvelope*>(createFor<XFadeEnvelope>(elementName, XFadeEnvelope::kClassName));
  if (curve != nullptr) curve->setTwoPoints();
  return curve;
}

// The numbers are the store's category ids. The 6 is also VsQuickControlsEditor::kPresetCategory,
// so the two have to change together.
void installEditorPresetItems() {
  installEditorPresetItemFactory(1, &createModulationPresetItem);
  installEditorPresetItemFactory(3, &createZizoruzerPresetItem);
  installEditorPresetItemFactory(6, &createQuickControlsPresetItem);
  installEditorPresetItemFactory(7, &createQuickControlCurvePresetItem);
}
