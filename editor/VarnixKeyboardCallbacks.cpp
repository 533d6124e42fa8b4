// The editor's side of the keyboard view: the menu of the zones on a key, selecting the zones on a
// key, and the root key of the selected zones.
#include <cmath>
#include <cstdio>
#include <string>

#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsClipboard.h"
#include "engine/model/Zone.h"
#include "framework/app/UMenu.h"
#include "framework/ui/windows/controller/UController.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstNoteHelpers.h"

namespace {
// Both the size of the caller's zone array and the limit given to the search, so the two must stay
// equal.
constexpr int32_t kMaxKeyMenuZones = 20;
constexpr int32_t kKeySwitchController = 122;
constexpr int32_t kZoneRootKeyParameter = 19;
}  // namespace

// Builds a menu row such as "Soft => Pad (KS=C1) [0 - 100]". The folder name appears only if the
// zone's parent is not the top program, and the KS part only if a trigger slot uses the key switch
// controller.
std::string VarnixEditor::keyMenuTitle(const Zone& zone, const ProgramNode* top) {
  std::string title;
  if (zone.parent && zone.parent != top)
    title = std::string(zone.parent->nameText()) + " => " + zone.name;
  else
    title = zone.name;
  for (int32_t i = 0; i < 3; ++i) {
    if (zone.trigCont[i] != kKeySwitchController) continue;
    char note[16] = {};
    // The trigger bound is stored as a fraction of 127 and rounded to the nearest key: 0.5 gives
    // 63.5 and so key 64. The break below means that only the first matching slot is shown.
    formatNoteName(static_cast<int32_t>(std::lround(zone.trigLo[i] * 127.0f)), note);
    title += std::string(" (KS=") + note + ")";
    break;
  }
  char range[32];
  std::snprintf(range, sizeof range, " [%d - %d]", zone.startVelocity, zone.endVelocity);
  return title + range;
}

// The listed array must have room for kMaxKeyMenuZones entries; the returned count says how many
// were filled. Without a program it is 0, and the menu holds just the key line.
int32_t VarnixEditor::fillKeyMenu(UMenu& menu, int32_t key, int32_t velocity, Zone** listed) {
  ProgramNode* program = instrument ? instrument->getCurrentProgram() : nullptr;
  int32_t count = 0;
  if (program) program->findZonesAtKey(key, count, listed, kMaxKeyMenuZones, true);
  const ProgramNode* top = program ? program->getTopProgram() : nullptr;
  // Tags start at 1 because the key line at the bottom uses 0. The Clear Key tag must stay outside
  // the range of the zone rows.
  for (int32_t i = 0; i < count; ++i) menu.addItem(keyMenuTitle(*listed[i], top).c_str(), i + 1, nullptr);
  if (count > 0) {
    menu.addSeparator();
    menu.addItem(editor_texts::tr("Clear Key"), kClearKeyTag, nullptr);
    menu.addSeparator();
  }
  char note[16] = {};
  formatNoteName(key, note);
  char last[64];
  // The translated text serves as the format, so every translation must keep %s, %d and %d in this
  // order.
  std::snprintf(last, sizeof last, editor_texts::tr("Key: %s (%d), Vel.:%d"), note, key, velocity);
  menu.addItem(last, 0, nullptr);
  return count;
}

void VarnixEditor::showKeyMenu(const UPointCoords& where, int32_t key, int32_t velocity) {
  (void)where;
  CmRef<UMenu> menu(new UMenu(UMenu::kPopupMenu));
  Zone* listed[kMaxKeyMenuZones] = {};
  const int32_t count = fillKeyMenu(*menu, key, velocity, listed);
  // The click that opened the menu is where it opens.
  UPointCoords at{0, 0};
  UController* controller = UController::instance;
  if (controller) at = controller->getMousePosition();
  int32_t tag = 0;
  menuOpen = true;
  const int32_t chosen = menu->popup(at.x, at.y, -1, &tag);
  menuOpen = false;
  if (controller) controller->flushPaintMessages();
  // Only Clear Key goes further; dismissing the menu or picking a zone's row ends here.
  if (chosen < 0 || tag != kClearKeyTag || count == 0) return;
  ProgramNode* program = instrument ? instrument->getCurrentProgram() : nullptr;
  if (!program) return;
  // Removal works on the selection, so zones selected elsewhere must be deselected first or they
  // would go too. The undo state is saved before anything is removed.
  program->deselectAllZones();
  if (VsClipboard* clipboard = instrument->getClipboard()) clipboard->saveUndo(program);
  for (int32_t i = 0; i < count; ++i) listed[i]->setSelected(true);
  program->removeSelectedZones(true, true);
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::selectKeyZones(int32_t key, bool addToSelection, bool select) {
  ProgramNode* program = instrument ? instrument->getCurrentProgram() : nullptr;
  if (!program) return;
  // A negative key stands for the whole program, and addToSelection then has no effect.
  if (key < 0) {
    if (select)
      program->selectAllZones();
    else
      program->deselectAllZones();
  } else {
    if (!addToSelection) program->deselectAllZones();
    // The area is one key wide over the full velocity range: key 60 gives 60 to 61 and 0 to 128.
    program->selectZonesInArea(key, key + 1, 0, 128, true);
    int32_t count = 0;
    Zone* atKey = nullptr;
    // A limit of 1 lets a single pointer serve as the result array. The zone found becomes current
    // only if it is really selected.
    program->findZonesAtKey(key, count, &atKey, 1, true);
    if (atKey && (atKey->zoneFlags & ZoneValues::kSelected) != 0) instrument->setCurrentZone(atKey);
  }
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::setRootKey(int32_t key) {
  ProgramNode* program = instrument ? instrument->getCurrentProgram() : nullptr;
  if (currentPage != kKeyzonesPage || !program) return;
  // Undo is saved before the write so that it holds the old root keys.
  if (VsClipboard* clipboard = instrument->getClipboard()) clipboard->saveUndo(program);
  // Parameters take a fraction, so key 60 is passed as 60 / 127, about 0.472.
  program->setZoneParameter(kZoneRootKeyParameter, static_cast<float>(key) / 127.0f, true);
  instrument->programEdited(program, false);
  instrumentChanged(kCurrentZoneChanged);
}
