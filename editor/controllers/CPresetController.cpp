// CPresetController: the four values and what their changes do to the preset list.
#include "editor/controllers/CPresetController.h"

#include <cstdio>

#include "framework/core/CmStr.h"
#include "framework/ui/windows/controls/UTextEditCell.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "support/VstPresetStore.h"

// Ties four skin values to the operations of a preset list. The building constructors create the
// values through makeValues, while the copy constructor takes copies and rebinds them. A change
// arrives in update, which picks the operation by the value's tag; showText, readText and refresh
// are the list's way to the name and list values.
CPresetController::CPresetController(VstPresetStore* store, int32_t category, IVstPresetListener* target,
                                     int32_t context)
    : VstPresetListController(store, category, target, context) {
  makeValues();
}

CPresetController::CPresetController(VstPresetList* source, IVstPresetListener* target, int32_t context)
    : VstPresetListController(source, target, context) {
  makeValues();
}

CPresetController::CPresetController(const CPresetController& other)
    : CmObject(other), VstPresetListController(other), FValueTable(other) {
  // Must follow the copying of the table: until then there are no values to rebind, and without it
  // changes in the copy would go to the original.
  bindValuesToThis(&other);
}

CPresetController::~CPresetController() = default;

CmObject* CPresetController::clone() const { return new CPresetController(*this); }

void CPresetController::makeValues() {
  addStringValue(this, kPresetName, "presetName");
  // Looks the value up by its tag, so the name value has to be added first.
  showText(kNoPreset);
  addBoolValue(this, kAddPreset, "addPreset");
  addBoolValue(this, kRemovePreset, "removePreset");
  addStringListValue(this, kPresetList, "presetList");
  // Comes after the list value is added; before that refresh would return without doing anything.
  refresh();
}

void CPresetController::bindValuesToThis(const CmObject* original) {
  for (int32_t i = 0; i < countValues(); ++i) {
    UValue* value = getValueAt(i);
    // Values with another controller keep it. The tag is passed on unchanged because update
    // chooses by it.
    if (value && value->getController() == original) value->setObject(this, value->getTag(), false);
  }
}

void CPresetController::update(CmObject* sender, int32_t code) {
  (void)code;
  if (sender == nullptr || !sender->isKindOf("UValue")) return;
  auto* value = static_cast<UValue*>(sender);
  switch (value->getTag()) {
    case kPresetList:
      select(value->getValue());
      // A load that failed shows the preset that is still in effect.
      value->setValue(currentIndex());
      break;
    case kPresetName:
      // Leaving the field with the mouse or Tab commits the text too, but only Return or Enter
      // means "store it".
      if (UTextEditCell::isCommittingByReturn()) storeCurrent();
      break;
    case kAddPreset:
      // Only a press counts; the button's return to 0 stores nothing.
      if (value->getValue() != 0) storeCurrent();
      break;
    case kRemovePreset:
      if (value->getValue() != 0) deleteCurrent();
      break;
    default:
      break;
  }
}

void CPresetController::showText(const char* text) {
  if (auto* name = dynamic_cast<UStringValue*>(findValueByTag(kPresetName))) name->setText(text);
}

void CPresetController::readText(char* buffer) {
  CmStr text;
  if (UValue* name = findValueByTag(kPresetName)) name->toString(text);
  // The caller's buffer must hold at least 256 bytes: a longer name is cut to 255 and the closing
  // zero.
  std::snprintf(buffer, 256, "%s", text.text());
}

void CPresetController::refresh() {
  auto* names = dynamic_cast<UStringListValue*>(findValueByTag(kPresetList));
  if (names == nullptr) return;
  names->removeAllItems();
  for (int32_t i = 0; i < count(); ++i) {
    const VstPresetEntry* preset = entry(i);
    // A missing entry still gets an empty line, so that line i stays entry i, the index update
    // hands to select.
    names->addItem(preset != nullptr ? preset->name : "");
  }
  // Filling makes the first name the lowest choice; -1 stays the choice of none.
  names->setMin(-1);
  names->setValue(currentIndex());
}

void CPresetController::retain() { addRef(); }
// The base must be named, as a plain release() would call this function again without end.
uint32_t CPresetController::release() { return CmObject::release(); }
CmObject* CPresetController::getObject() { return this; }
int32_t CPresetController::handleMessage(FMessage& message) { return CmObject::handleMessage(message); }
