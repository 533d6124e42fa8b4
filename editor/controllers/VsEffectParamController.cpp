// VsEffectParamController, its parameter values and the effect preset source.
#include "editor/controllers/VsEffectParamController.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/controllers/CPresetController.h"
#include "editor/controllers/VsEffectsController.h"
#include "engine/effects/VsEffectPreset.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "support/VstPresetStore.h"

namespace {

// Turns one effect slot into bindable values and a preset list. A changed value travels through
// update to the slot as a 0..1 parameter; a preset applied to the slot comes back through notify,
// which reads the values again. The preset source narrows the shared store to one effect type, so
// its indices count that type's entries and are translated before a removal. Controller and
// parameter values each hold a slot reference, and a value's tag, 100 plus the parameter index,
// ties it to its parameter. Stores and removals reach the menus by a posted message.
VstPresetStore* effectStore() { return EffectTypeList::shared().presetStore(); }

// The scroll view around a parameter list taller than its element: a vertical bar, the content
// covering the client.
constexpr int32_t kParameterScrollStyle = UScrollView::kVerticalBar | UScrollView::kContentCovers;

}  // namespace

// ---- VsEffectPresetSource ------------------------------------------------------------------------

VsEffectPresetSource::VsEffectPresetSource(const char* name) {
  std::snprintf(effectName, sizeof effectName, "%s", name ? name : "");
}

int32_t VsEffectPresetSource::count() const { return EffectPresetIterator(effectName).count(); }

VstPresetEntry* VsEffectPresetSource::entryAt(int32_t i) const { return EffectPresetIterator(effectName).itemAt(i); }

// Gives the position among this type's presets, the same numbering entryAt and remove take, not
// the store's own index; -1 for a null or unknown name.
int32_t VsEffectPresetSource::find(const char* name) const {
  if (!name) return -1;
  EffectPresetIterator presets(effectName);
  int32_t n = 0;
  while (VstPresetEntry* entry = presets.nextItem()) {
    if (std::strcmp(entry->name, name) == 0) return n;
    ++n;
  }
  return -1;
}

VstPresetEntry* VsEffectPresetSource::add(const char* name, VstPresetItem* item) {
  VstPresetStore* store = effectStore();
  if (!store) {
    // The item is this method's to dispose of as soon as it is passed in, so without a store it is
    // deleted here rather than left to the caller.
    delete item;
    return nullptr;
  }
  if (!item) item = new VsEffectPreset(effectName, 0);
  return store->addEntry(EffectTypeList::kPresetRow, name, item);
}

void VsEffectPresetSource::remove(int32_t i) {
  VstPresetStore* store = effectStore();
  // The store numbers the presets of all effect types in one row. If this type's presets sit at
  // store positions 4 and 7, index 1 here has to become 7, or another type's preset would be
  // removed.
  const int32_t at = EffectPresetIterator(effectName).storeIndexOf(i);
  if (store && at >= 0) store->removeEntry(EffectTypeList::kPresetRow, at);
}

void VsEffectPresetSource::markModified() {
  if (VstPresetStore* store = effectStore()) store->setModified(true);
}

// ---- VsEffectParamValue --------------------------------------------------------------------------

VsEffectParamValue::VsEffectParamValue(EffectSlot* effectSlot, int32_t parameter)
    : UFloatDefValue(0.0f, kRange, 0.0f), slot(effectSlot), index(parameter) {
  if (slot) slot->addRef();
}

VsEffectParamValue::VsEffectParamValue(const VsEffectParamValue& other)
    : UFloatDefValue(other), slot(other.slot), index(other.index) {
  if (slot) slot->addRef();
}

VsEffectParamValue::~VsEffectParamValue() {
  if (slot) slot->release();
}

void VsEffectParamValue::toString(CmStr& text) const {
  char display[InsertEffect::kTextSize] = {};
  // The buffer starts zeroed, so without a slot the text comes out empty.
  if (slot) slot->getParamDisplay(index, display);
  text = display;
}

void VsEffectParamValue::editText(const char* text) {
  if (!text) return;
  if (slot && slot->parameterFromText(index, text)) {
    // The effect has taken the text itself, so the value is read back from the slot instead of
    // being worked out from the text.
    setFloat(slot->getParameter(index) * getMaxFloat());
    return;
  }
  float percent = 0.0f;
  if (std::sscanf(text, "%f", &percent) != 1) return;
  // Typed numbers outside the range are pulled to its ends: "150" counts as 100 and gives 32767,
  // while "50" gives 16383.5. Text without a leading number has already returned and changes
  // nothing.
  percent = std::clamp(percent, 0.0f, 100.0f);
  changeFloat(percent / 100.0f * getMaxFloat());
}

// ---- VsEffectParamController ---------------------------------------------------------------------

VsEffectParamController::VsEffectParamController(EffectSlot* effectSlot, VsEffectsController* effects, bool nameMode)
    : slot(effectSlot), effectsController(effects) {
  if (!slot) return;
  slot->addRef();
  // The slot is given this controller as its listener, and the destructor sets it back to null.
  slot->setListener(this);
  presetList = new CPresetController(new VsEffectPresetSource(slot->typeName()), this, 0);
  presetList->showEntry(slot->findPresetIndex());
  // Parameters past the 32nd get no value. The cap keeps the tags within 100 to 131, the range
  // refreshValues and update accept.
  const int32_t count = std::min(slot->numParameters(), kMaxParams);
  for (int32_t i = 0; i < count; ++i) {
    char parameterName[InsertEffect::kTextSize] = {};
    slot->getParamName(i, parameterName);
    char valueName[32];
    std::snprintf(valueName, sizeof valueName, "paramValue%d", static_cast<int>(i + 1));
    auto* value = new VsEffectParamValue(slot, i);
    // The slot's parameters run 0..1 and the value 0..32767, so 0.25 becomes 8191.75. This is done
    // before addValue binds the value to the controller, so the initial reading is not taken for
    // an edit.
    value->setFloat(slot->getParameter(i) * VsEffectParamValue::kRange);
    addValue(value, this, kFirstParamTag + i, nameMode ? parameterName : valueName);
    std::snprintf(valueName, sizeof valueName, "paramName%d", static_cast<int>(i + 1));
    // The label has no owner and tag 0, which lies outside the parameter range, so refreshValues
    // passes over it.
    UValue* label = addStringValue(nullptr, 0, valueName);
    if (auto* text = dynamic_cast<UStringValue*>(label)) text->setText(parameterName);
  }
  refreshValues();
}

VsEffectParamController::~VsEffectParamController() {
  // The preset list goes first because it reports to this object. The slot may live on in the rack
  // or through a parameter value, so it must lose its listener pointer before the reference is
  // dropped.
  if (presetList) presetList->release();
  if (slot) {
    slot->setListener(nullptr);
    slot->release();
  }
}

void VsEffectParamController::refreshValues() {
  if (!slot) return;
  for (int32_t i = 0; i < countValues(); ++i) {
    UValue* value = getValueAt(i);
    const int32_t tag = value ? value->getTag() : -1;
    // Selecting by tag rather than by name skips the labels and works in the name mode too, where
    // the values carry the parameters' own names.
    if (tag < kFirstParamTag || tag >= kFirstParamTag + kMaxParams) continue;
    value->setValueFloat(slot->getParameter(tag - kFirstParamTag) * value->getMaxFloat(), false);
  }
}

void VsEffectParamController::update(CmObject* sender, int32_t code) {
  (void)code;
  auto* value = dynamic_cast<UValue*>(sender);
  if (!value || !slot) return;
  const int32_t tag = value->getTag();
  if (tag < kFirstParamTag || tag >= kFirstParamTag + kMaxParams) return;
  // The reverse of refreshValues: getNormalized brings the value back to the slot's 0..1, so a
  // different maximum would need no change here.
  slot->setParameter(tag - kFirstParamTag, value->getNormalized());
  // The second parameter's text is read with the first one's setting.
  if (tag == kFirstParamTag + 1)
    if (UValue* next = findValueByTag(kFirstParamTag + 2)) next->changed(1);
}

void VsEffectParamController::retain() { addRef(); }
uint32_t VsEffectParamController::release() { return CmObject::release(); }
CmObject* VsEffectParamController::getObject() { return this; }
int32_t VsEffectParamController::handleMessage(FMessage& message) { return CmObject::handleMessage(message); }

bool VsEffectParamController::testCondition(const char* name) {
  if (!name || std::strncmp(name, "hasParam", 8) != 0 || !slot) return false;
  char* end = nullptr;
  const long wanted = std::strtol(name + 8, &end, 10);
  // No digits after the prefix means no number was asked for, so the answer is false. With 8
  // parameters "hasParam8" is true and "hasParam9" false.
  if (end == name + 8) return false;
  return slot->numParameters() >= wanted;
}

FControllerInterface* VsEffectParamController::findController(const char* name) {
  if (name && std::strcmp(name, "presets") == 0 && presetList) return presetList;
  return nullptr;
}

UView* VsEffectParamController::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  if (!element || std::strcmp(element->getName(), "paramContainer") != 0) return nullptr;
  ITemplateFactory* factory = ITemplateFactory::get();
  UView* inner = factory ? factory->createTemplateView("effectParameterViewInner", this, nullptr) : nullptr;
  if (!inner) return nullptr;
  const URectCoords frame = element->getRect();
  // The inner view keeps its own height inside the scroll view; one that fits takes the element's
  // frame instead and needs no bar.
  if (frame.height() < inner->getFrame().height()) return new UScrollView(frame, kParameterScrollStyle, inner);
  inner->setFrame(frame, false);
  return inner;
}

void VsEffectParamController::notify(EffectSlot* changedSlot, int32_t code) {
  // Other slots and other codes are ignored. A preset applied from the effects page arrives here,
  // and the list's highlight then moves to the matching entry.
  if (changedSlot != slot || code != EffectSlot::kPresetApplied) return;
  refreshValues();
  if (presetList) presetList->showEntry(slot->findPresetIndex());
}

bool VsEffectParamController::presetEvent(int32_t kind, VstPresetEntry* entry, int32_t cookie) {
  (void)cookie;
  if (!slot) return false;
  switch (kind) {
    case kLoad: {
      auto* preset = entry ? dynamic_cast<VsEffectPreset*>(entry->item) : nullptr;
      // A preset carries the name of its effect type, and one of another type is refused before
      // the slot is touched.
      if (!preset || std::strcmp(preset->effectName, slot->typeName()) != 0) return false;
      // A preset stored with another parameter count is not applied: the list stays where it was.
      if (!slot->applyPreset(*preset)) return false;
      refreshValues();
      return true;
    }
    case kStore: {
      if (!entry) return false;
      auto* preset = new VsEffectPreset;
      // The whole state is captured into a new preset before it is put into the entry, so the
      // entry is never given a half-filled item.
      slot->capturePreset(*preset);
      VstPresetStore::setEntryItem(entry, preset);
      postPresetChanged();
      return true;
    }
    case kDelete:
      // The entry is still in the store at this moment. Rebuilding the menus directly would list
      // it once more, so the message is posted to be handled later.
      postPresetChanged();
      return true;
    default:
      return true;
  }
}

void VsEffectParamController::postPresetChanged() {
  // The pointer is null once the effects controller has let go of this one, which a view or
  // another holder may still keep alive.
  if (!effectsController || !FMessenger::instance) return;
  FMessenger::instance->post(static_cast<CmObject*>(effectsController), new FMessage("presetChanged"), true);
}
