// VsEffectMenuCatalogue: the effect menus every effects controller of the process shares: the
// menu of effect types with their stored presets, and one menu of preset names per effect type,
// made when first asked for. The first controller's reference makes the catalogue, the last one's
// release deletes it. User-interface thread.
#pragma once

#include <cstdint>
#include <vector>

class UMenu;

class VsEffectMenuCatalogue {
 public:
  // The effect menu's item that empties a slot.
  static constexpr int32_t kNoEffect = 30000;

  // The catalogue with a reference for the caller, made (its effect menu built) on the first.
  static VsEffectMenuCatalogue* acquire();
  // The one catalogue while a controller holds it, else null.
  static VsEffectMenuCatalogue* current();
  // Drops the caller's reference; the last one deletes the catalogue.
  void release();
  int32_t users() const { return references; }

  // "No Effect", then per effect type of the registry a sub-menu of its presets (ids preset << 16
  // | type) or "(Default)" (id type) without presets; a separator between groups of types.
  UMenu* getEffectMenu() const { return effectMenu; }
  void rebuildEffectMenu();
  // The menu of the type's preset names (ids 0, 1, ...; "(Default)" without presets), titled
  // with the name; made and filled on the first request.
  UMenu* presetMenu(const char* effectName);
  // Every preset menu made so far filled again from the store; their dependents hear code 1.
  void refillPresetMenus();

  // Packs and unpacks the effect menu's item ids.
  static int32_t itemId(int32_t type, int32_t preset) { return (preset << 16) | type; }
  static int32_t typeOf(int32_t id) { return id & 0xffff; }
  static int32_t presetOf(int32_t id) { return id >> 16; }

 private:
  VsEffectMenuCatalogue();
  ~VsEffectMenuCatalogue();
  VsEffectMenuCatalogue(const VsEffectMenuCatalogue&) = delete;
  VsEffectMenuCatalogue& operator=(const VsEffectMenuCatalogue&) = delete;
  static void fillPresetMenu(UMenu& menu, const char* effectName);

  UMenu* effectMenu;                // owned
  std::vector<UMenu*> presetMenus;  // one reference each
  int32_t references = 0;
};
