// The output menu.
#include "editor/controllers/VsOutputMenu.h"

#include <cstdio>

#include "framework/app/UMenu.h"

namespace {

// Puts the extra targets at ids below first, leaving first itself to the outputs. With first =
// 100, kind 1 uses 99; kind 0 uses 99, 97, 95 and 93 for the slots and 91 for "Prog. FX". Other
// kinds add nothing.
void addLeadingItems(UMenu& menu, int32_t kind, int32_t first, CmObject* target) {
  if (kind == 1) {
    menu.addItem("Program", first - 1, target);
    menu.addSeparator();
    return;
  }
  if (kind != 0) return;
  char title[32];
  for (int32_t slot = 1; slot <= 4; ++slot) {
    std::snprintf(title, sizeof title, "Ins.%d FX", static_cast<int>(slot));
    menu.addItem(title, first - (2 * slot - 1), target);
  }
  menu.addSeparator();
  menu.addItem("Prog. FX", first - 9, target);
  menu.addSeparator();
}

// Each group has a block of six ids, of which offsets 0, 2, 3 and 4 get items. A single group
// carries no number.
void addSurroundGroup(UMenu& menu, int32_t group, int32_t count, int32_t base, CmObject* target) {
  char title[32];
  if (count == 1)
    std::snprintf(title, sizeof title, "5.1");
  else
    std::snprintf(title, sizeof title, "5.1 %d", static_cast<int>(group));
  UMenu* sub = menu.addSubMenu(title);
  if (!sub) return;
  static const char* const kParts[] = {"5.1", "5.1 C", "5.1 LFE", "5.1 LsRs"};
  static const int32_t kOffsets[] = {0, 2, 3, 4};
  for (int32_t i = 0; i < 4; ++i) {
    // The first part needs a space before its number: "5.1 2", but "5.1 C2".
    if (count == 1)
      std::snprintf(title, sizeof title, "%s", kParts[i]);
    else
      std::snprintf(title, sizeof title, "%s%s%d", kParts[i], i == 0 ? " " : "", static_cast<int>(group));
    sub->addItem(title, base + kOffsets[i], target);
  }
}

}  // namespace

// Ids advance by two per stereo output, one per mono and six per 5.1 group, so they depend on the
// counts. With firstId 100, two stereo, three mono and one 5.1, stereo takes 100 and 102, mono 104
// to 106, and the 5.1 group starts at 107.
void fillOutputMenu(UMenu& menu, int32_t kind, int32_t firstId, CmObject* target, const VsOutputCounts& counts) {
  const int32_t b = firstId;
  addLeadingItems(menu, kind, b, target);
  char title[32];
  for (int32_t n = 1; n <= counts.stereo; ++n) {
    std::snprintf(title, sizeof title, "Stereo %d", static_cast<int>(n));
    menu.addItem(title, b + 2 * (n - 1), target);
  }
  // A separator appears only between groups that both have entries.
  if (counts.stereo > 0 && counts.mono > 0) menu.addSeparator();
  for (int32_t n = 1; n <= counts.mono; ++n) {
    std::snprintf(title, sizeof title, "Mono %d", static_cast<int>(n));
    menu.addItem(title, b + 2 * counts.stereo + (n - 1), target);
  }
  if ((counts.stereo > 0 || counts.mono > 0) && counts.surround > 0) menu.addSeparator();
  for (int32_t g = 1; g <= counts.surround; ++g)
    addSurroundGroup(menu, g, counts.surround, b + 2 * counts.stereo + counts.mono + 6 * (g - 1), target);
}
