// The flat index of presets in a list and its sub-lists, the menu of a preset list, and a
// preset's text by flat index: what the preset controls and other menus of presets share.
#pragma once

#include <cstdint>

class CmObject;
class CmStr;
class FPresetList;
class UMenu;

// Breadth first: the list's presets, then those of its sub-lists, level by level.
int32_t countFlatPresets(FPresetList& list);
// The flat index of the first preset of a list inside the walk from `root`; -1 when it is not
// in that walk.
int32_t firstFlatIndexOf(FPresetList& root, const FPresetList& list);
// The sub-list holding the flat index and the index inside it; false beyond the presets.
bool mapFlatPresetIndex(int32_t index, FPresetList& list, FPresetList** subList, int32_t* inner);
// Sub-lists become sub-menus, presets items tagged with their flat index and aimed at the
// target; the selected one is checked. A new menu (popup flag) when none is given.
UMenu* buildPresetMenu(FPresetList& list, int32_t selected, CmObject* target, UMenu* menu, bool separatorFirst);
// "-" for -1; the preset's name, "Preset %d" (flat index + 1) for an empty one, prefixed by
// "<sub-list> - " inside a sub-list. False beyond the presets.
bool presetTextAt(FPresetList& list, int32_t index, CmStr& out);
