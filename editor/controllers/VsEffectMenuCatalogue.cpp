// VsEffectMenuCatalogue: the shared effect menu and the cache of per-type preset menus.
#include "editor/controllers/VsEffectMenuCatalogue.h"

#include <cstring>

#include "editor/commands/EditorCommandTexts.h"
#include "engine/effects/EffectSlot.h"
#include "engine/effects/VsEffectPreset.h"
#include "framework/app/UMenu.h"
#include "support/VstPresetStore.h"

namespace {

// Builds the menus that the effects pages share and keeps the one counted instance of them behind
// this pointer. The first acquire makes and fills it, and each acquire needs one release; the
// count is a plain integer with no lock. Both kinds of menu are refilled in place rather than
// replaced, so a value holding a menu keeps the right object, and each refill ends with change
// code 1, which tells such values to read the items again.
VsEffectMenuCatalogue* sharedCatalogue = nullptr;

}  // namespace

VsEffectMenuCatalogue* VsEffectMenuCatalogue::acquire() {
  if (!sharedCatalogue) {
    sharedCatalogue = new VsEffectMenuCatalogue;
    sharedCatalogue->rebuildEffectMenu();
  }
  ++sharedCatalogue->references;
  return sharedCatalogue;
}

VsEffectMenuCatalogue* VsEffectMenuCatalogue::current() { return sharedCatalogue; }

void VsEffectMenuCatalogue::release() {
  if (--references > 0) return;
  if (sharedCatalogue == this) sharedCatalogue = nullptr;
  delete this;
}

VsEffectMenuCatalogue::VsEffectMenuCatalogue() : effectMenu(new UMenu) {}

VsEffectMenuCatalogue::~VsEffectMenuCatalogue() {
  for (UMenu* menu : presetMenus) menu->release();
  effectMenu->release();
}

void VsEffectMenuCatalogue::rebuildEffectMenu() {
  effectMenu->removeAllItems();
  effectMenu->addItem(editor_texts::tr("No Effect"), kNoEffect, nullptr);
  effectMenu->addSeparator();
  const EffectTypeList& types = EffectTypeList::shared();
  for (int32_t t = 0; t < types.count(); ++t) {
    // Compares neighbours only, so types of one category must stand together in the registry to
    // form one group. The first type needs no separator, as one was added above the loop.
    if (t > 0 && types.categoryAt(t) != types.categoryAt(t - 1)) effectMenu->addSeparator();
    UMenu* sub = effectMenu->addSubMenu(types.nameAt(t));
    if (!sub) continue;
    EffectPresetIterator presets(types.nameAt(t));
    int32_t n = 0;
    while (VstPresetEntry* entry = presets.nextItem()) sub->addItem(entry->name, itemId(t, n++), nullptr);
    // The bare type number equals itemId(t, 0), so this item unpacks as preset 0 of type t.
    if (n == 0) sub->addItem(editor_texts::tr("(Default)"), t, nullptr);
  }
  effectMenu->changed(1);
}

void VsEffectMenuCatalogue::fillPresetMenu(UMenu& menu, const char* effectName) {
  menu.removeAllItems();
  EffectPresetIterator presets(effectName);
  int32_t n = 0;
  while (VstPresetEntry* entry = presets.nextItem()) menu.addItem(entry->name, n++, nullptr);
  if (n == 0) menu.addItem(editor_texts::tr("(Default)"), 0, nullptr);
  menu.changed(1);
}

UMenu* VsEffectMenuCatalogue::presetMenu(const char* effectName) {
  const char* name = effectName ? effectName : "";
  // The title is the search key, so a null name shares the menu titled with the empty string.
  for (UMenu* menu : presetMenus)
    if (std::strcmp(menu->getTitle().text(), name) == 0) return menu;
  auto* menu = new UMenu(name);
  fillPresetMenu(*menu, name);
  presetMenus.push_back(menu);
  return menu;
}

void VsEffectMenuCatalogue::refillPresetMenus() {
  for (UMenu* menu : presetMenus) fillPresetMenu(*menu, menu->getTitle().text());
}
