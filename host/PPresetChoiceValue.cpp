/*
 * Keeps a preset index in step with a bank tree that can change underneath it. While a bank is
 * attached, the value is one of its dependents: setBank and leaveBank join and leave as a pair,
 * and update moves the index whenever the bank's numbering shifts. The text is looked up from the
 * index unless a display text overrides it.
 */
#include "host/PPresetChoiceValue.h"

#include "host/PPresetBank.h"

CM_DEFINE_CLASS(PPresetChoiceValue, UValue)

PPresetChoiceValue::PPresetChoiceValue() {
  setStepped(true);
  setStyle(kStyle);
}

PPresetChoiceValue::PPresetChoiceValue(PDeviceNode* owner, PPresetBank* presets, int32_t chosen)
    : PPresetChoiceValue() {
  node = owner;
  index = chosen;
  setBank(presets, chosen);
}

// The copy refers to the same node and bank, so it joins the bank's dependents too.
PPresetChoiceValue::PPresetChoiceValue(const PPresetChoiceValue& other)
    : UValue(other), index(other.index), node(other.node), displayText(other.displayText) {
  // The node is already copied by now; setBank would refuse without it.
  if (other.bank) setBank(other.bank, other.index);
}

PPresetChoiceValue::~PPresetChoiceValue() { leaveBank(); }

void PPresetChoiceValue::leaveBank() {
  if (bank) bank->removeDependent(this);
  bank = nullptr;
}

bool PPresetChoiceValue::setBank(PPresetBank* newBank, int32_t newIndex) {
  if (newBank == nullptr || node == nullptr) return false;
  leaveBank();
  index = newIndex;
  bank = newBank;
  bank->addDependent(this);
  changed(1);
  return true;
}

void PPresetChoiceValue::setValue(int32_t number) {
  const int32_t clamped = clamp(number);
  if (clamped == index) return;
  // The override belonged to the old choice, so a new index drops it and the name comes from the
  // bank again.
  displayText.assign("");
  index = clamped;
  changed(1);
}

int32_t PPresetChoiceValue::getMax() const {
  return node && bank ? bank->countAllPresets() - 1 : 0;
}

void PPresetChoiceValue::toString(CmStr& text) const {
  if (!displayText.isEmpty()) {
    text.assign(displayText.text());
    return;
  }
  if (bank == nullptr || bank->countAllPresets() <= 0) {
    text.assign("");
    return;
  }
  PPresetBank* found = nullptr;
  int32_t local = -1;
  if (bank->findGlobalIndex(index, found, local)) text.assign(found->getPresetName(local));
}

void PPresetChoiceValue::update(CmObject* sender, int32_t code) {
  if (sender == nullptr || sender != bank) return;
  if (code == 2) {
    leaveBank();
    return;
  }
  int32_t position = 0;
  int32_t count = 0;
  bank->getNumberingChange(position, count);
  if (count == 0) return;
  // A negative count removes the presets from position up to position - count. With position 3 and
  // count -2, indices 3 and 4 go: index 4 falls back to the node's current preset, index 6 becomes
  // 4 and index 2 stays.
  if (count < 0 && position <= index && index < position - count) {
    index = node ? bank->getCurrentPreset(node) : 0;
  } else if (position <= index) {
    index += count;
  }
  changed(1);
}
