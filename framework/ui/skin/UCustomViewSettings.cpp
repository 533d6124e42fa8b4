// Stand-in until the custom views subsystem is built.
#include "framework/ui/skin/UCustomViewSettings.h"

#include <map>

#include "framework/core/FAttributes.h"
#include "framework/ui/skin/UIWizard.h"

// Keeps an owned, ordered list of settings items and moves their hidden state and order into and
// out of attribute sets. Saving writes one nested set per item under the item's name; restoring
// looks items up by that name, applies hidden states as it goes and rearranges the list only after
// the whole pass. The preset methods wrap these two, and a preset restore also lays out again and
// notifies.
UCustomViewSettings::UCustomViewSettings(const char* name) : name(name ? name : "") {
  items.setOwnership(kCmOwned);
  variants.setOwnership(kCmOwned);
}

UCustomViewSettings::UCustomViewSettings(const UCustomViewSettings& other)
    : CmObject(other), name(other.name), currentVariant(other.currentVariant) {
  items.setOwnership(kCmOwned);
  variants.setOwnership(kCmOwned);
  for (int32_t i = 0; i < other.items.count(); ++i) addItem(static_cast<UCustomSettingsItem*>(other.items.at(i)->clone()));
}

UCustomViewSettings::~UCustomViewSettings() = default;

void UCustomViewSettings::addItem(UCustomSettingsItem* item) {
  // Taken before the append, so the count is the position the item is about to get: 0 for the
  // first.
  item->index = static_cast<int16_t>(items.count());
  items.append(item);
}

UCustomSettingsItem* UCustomViewSettings::itemAt(int32_t position) const {
  return static_cast<UCustomSettingsItem*>(items.at(position));
}

bool UCustomViewSettings::canShowItem(UCustomSettingsItem* item) {
  if (!item || item->condition.isEmpty()) return true;
  UIWizard* wizard = UIWizard::getActive();
  return wizard && wizard->evaluateCondition(item->condition.text(), nullptr);
}

bool UCustomViewSettings::storeItems(FAttributes& attributes) const {
  for (int32_t position = 0; position < items.count(); ++position) {
    UCustomSettingsItem* item = itemAt(position);
    auto* entry = new FAttributes;
    if (item->isHidden()) entry->setInt64("Hidden", 1);
    entry->setInt64("Order", position);
    attributes.setObject(item->name.text(), entry, FAttributes::kOwned);
  }
  return true;
}

bool UCustomViewSettings::restoreItems(FAttributes& attributes) {
  const int32_t n = items.count();
  // Slots by stored position: a sparse table, so a huge stored number costs nothing.
  std::map<int64_t, UCustomSettingsItem*> slots;
  // One missing entry, missing order or duplicate position clears this, and the list then keeps
  // its present order; hidden states already applied stay.
  bool usable = true;
  bool inOrder = true;
  int64_t p = 0;
  for (int32_t position = 0; position < n; ++position) {
    UCustomSettingsItem* item = itemAt(position);
    // getObject hands out a reference of its own.
    CmObject* stored = attributes.getObject(item->name.text(), "FAttributes");
    if (!stored) {
      usable = false;
      continue;
    }
    auto* entry = static_cast<FAttributes*>(stored);
    item->setHidden(entry->getInt64("Hidden") > 0 && !item->isFixed());
    int64_t order = 0;
    const bool hasOrder = entry->queryInt64("Order", order);
    stored->release();
    if (!hasOrder) {
      usable = false;
      continue;
    }
    if (order < 0) order = 0;
    // Two items stored at one position, such as 0, 1, 1, leave no clear order.
    if (!slots.emplace(order, item).second) usable = false;
    if (order != p) {
      if (item->isFixed()) usable = false;
      inOrder = false;
    }
    ++p;
  }
  if (usable && !inOrder) {
    // Ownership is off during the refill, otherwise removeAll would release the items the slots
    // still point to. The map iterates by key, so A, B, C stored as 2, 0, 1 become B, C, A.
    items.setOwnership(kCmNotOwned);
    items.removeAll();
    for (const auto& entry : slots) items.append(entry.second);
    items.setOwnership(kCmOwned);
  }
  currentVariant = -1;
  return true;
}

FAttributes* UCustomViewSettings::storePresetData() {
  auto* data = new FAttributes;
  storeItems(*data);
  return data;
}

bool UCustomViewSettings::restorePresetData(CmObject* data) {
  auto* attributes = dynamic_cast<FAttributes*>(data);
  if (!attributes) return false;
  restoreItems(*attributes);
  relayout();
  changed(1);
  return true;
}
