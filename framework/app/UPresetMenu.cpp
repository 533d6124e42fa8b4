// The flat preset index, the preset menu and preset texts.
#include "framework/app/UPresetMenu.h"

#include <deque>
#include <utility>

#include "framework/app/UMenu.h"
#include "framework/app/UTranslator.h"
#include "framework/core/CmStr.h"
#include "framework/persistence/FPreset.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kPresetMenuPresetD("Preset %d");
}  // namespace

namespace {
// Calls visit(list, firstFlatIndex) for each list in walk order; stops when visit answers true.
template <class Visit>
void walkLists(FPresetList& root, Visit visit) {
  // The queue gives the level order, and first is the sum of the presets in the lists already
  // visited. With 3 presets in the root, 2 in sub-list A and 4 in sub-list B, the visits are
  // (root, 0), (A, 3), (B, 5).
  std::deque<FPresetList*> pending{&root};
  int32_t first = 0;
  // A list that holds itself among its sub-lists would never end the walk.
  constexpr int32_t kMaxLists = 1 << 16;
  for (int32_t seen = 0; !pending.empty() && seen < kMaxLists; ++seen) {
    FPresetList* list = pending.front();
    pending.pop_front();
    if (visit(*list, first)) return;
    first += list->countPresets();
    for (int32_t i = 0; i < list->countSubLists(); ++i)
      if (FPresetList* sub = list->getSubList(i)) pending.push_back(sub);
  }
}
}  // namespace

int32_t countFlatPresets(FPresetList& list) {
  int32_t total = 0;
  walkLists(list, [&](FPresetList& l, int32_t) {
    total += l.countPresets();
    return false;
  });
  return total;
}

// Lists are compared by address, so an equal copy of a list is not found.
int32_t firstFlatIndexOf(FPresetList& root, const FPresetList& list) {
  int32_t found = -1;
  walkLists(root, [&](FPresetList& l, int32_t first) {
    if (&l != &list) return false;
    found = first;
    return true;
  });
  return found;
}

// A list owns the half-open range from first to first + count, so an empty list matches no index.
// With lists of 3, 2 and 4 presets, index 6 falls into the third, which starts at 5, and inner
// becomes 1. Both outputs are optional and stay untouched on false.
bool mapFlatPresetIndex(int32_t index, FPresetList& list, FPresetList** subList, int32_t* inner) {
  bool found = false;
  if (index < 0) return false;
  walkLists(list, [&](FPresetList& l, int32_t first) {
    if (index < first || index >= first + l.countPresets()) return false;
    if (subList != nullptr) *subList = &l;
    if (inner != nullptr) *inner = index - first;
    found = true;
    return true;
  });
  return found;
}

UMenu* buildPresetMenu(FPresetList& list, int32_t selected, CmObject* target, UMenu* menu, bool separatorFirst) {
  if (menu == nullptr) menu = new UMenu(UMenu::kPopupMenu);
  if (menu == nullptr) return nullptr;
  if (separatorFirst) menu->addSeparator();
  // The walk is repeated here because a list has to travel together with the menu it fills. It
  // must keep the order of walkLists: flat runs on from list to list, and the item tags are read
  // back through mapFlatPresetIndex.
  std::deque<std::pair<FPresetList*, UMenu*>> pending{{&list, menu}};
  int32_t flat = 0;
  constexpr int32_t kMaxLists = 1 << 16;
  for (int32_t seen = 0; !pending.empty() && seen < kMaxLists; ++seen) {
    auto [current, into] = pending.front();
    pending.pop_front();
    for (int32_t i = 0; i < current->countSubLists(); ++i) {
      FPresetList* sub = current->getSubList(i);
      if (sub == nullptr) continue;
      if (UMenu* subMenu = into->addSubMenu(sub->getName().text())) pending.emplace_back(sub, subMenu);
    }
    for (int32_t i = 0; i < current->countPresets(); ++i, ++flat) {
      const char* name = current->getPresetName(i);
      if (UMenuItem* item = into->addItem(name != nullptr ? name : "", flat, target)) item->setChecked(flat == selected);
    }
  }
  return menu;
}

bool presetTextAt(FPresetList& list, int32_t index, CmStr& out) {
  // Handled before the mapping, which turns down negative indexes.
  if (index == -1) {
    out = "-";
    return true;
  }
  FPresetList* holder = nullptr;
  int32_t inner = 0;
  if (!mapFlatPresetIndex(index, list, &holder, &inner)) return false;
  const char* name = holder->getPresetName(inner);
  CmStr text;
  if (name == nullptr || name[0] == '\0') {
    // The number comes from the flat index, not the one inside the sub-list: an unnamed preset at
    // flat index 6 reads "Preset 7" even when it is the second of its list.
    text.printf(kPresetMenuPresetD.text(), index + 1);
  } else {
    text = name;
  }
  if (holder != &list) {
    out = holder->getName();
    out.append(" - ");
    out.appendString(text);
  } else {
    out = text;
  }
  return true;
}
