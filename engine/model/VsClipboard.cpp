// VsClipboard: the edit clipboard with its bank XML text and one-step undo.
#include "engine/model/VsClipboard.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/model/ModelHost.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/SampleManager.h"
#include "engine/model/VstXmlBank.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "support/VstSystemHelpers.h"

namespace {

// The originator number: the clipboard's address, the process and a count of the clipboards
// made in it, so that neither another process's instrument at the same address nor a later
// clipboard on a reused address takes a text for its own.
uint32_t makeIdentity(const void* self) {
  static std::atomic<uint32_t> made{0};
  // Each call takes a new count, and the + 1 keeps even the first one from multiplying to zero.
  uint64_t x = reinterpret_cast<uintptr_t>(self) ^ (static_cast<uint64_t>(getpid()) << 32) ^
               (static_cast<uint64_t>(made.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull);
  // The process number sits in bits 32 and up, and a multiplication carries only upwards. These
  // folds bring the high half down, so that it still has a say in the low 32 bits that are
  // returned.
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  return static_cast<uint32_t>(x);
}

// Climbs the parent links from the zone, so the cost is the depth of the tree and not its size.
// The tree's own node counts as inside; a null zone or a null tree gives false.
bool inTree(const ProgramNode* tree, const Zone* zone) {
  for (const ProgramNode* node = zone != nullptr ? zone->parent : nullptr; node != nullptr; node = node->getParent())
    if (node == tree) return true;
  return false;
}

// Children before the node's own zones, as the editor's selection edits go.
template <typename Step>
void forEachZone(ProgramNode* node, bool selectionOnly, Step step) {
  // The node must not be null here; applyParameters checks it before calling. With selectionOnly
  // it is each zone's own flag that decides, not whether its node is selected.
  for (int32_t i = 0; i < node->getChildCount(); ++i) forEachZone(node->childAt(i), selectionOnly, step);
  for (int32_t i = 0; i < node->getZoneCount(); ++i) {
    Zone* zone = node->zoneAt(i);
    if (!selectionOnly || (zone->zoneFlags & Zone::kSelected) != 0) step(zone);
  }
}

}  // namespace

VsClipboard::VsClipboard(SampleManager* sampleManager)
    : manager(sampleManager),
      instrument(sampleManager != nullptr ? sampleManager->getHost() : nullptr),
      clipboardNode(new ProgramNode(sampleManager, nullptr, nullptr)),
      undoNode(new ProgramNode(sampleManager, nullptr, nullptr)),
      identity(makeIdentity(this)) {}

// The parameter zone came from the manager's allocateZone and goes back to the same manager; the
// two nodes are released instead.
VsClipboard::~VsClipboard() {
  cmRelease(clipboardNode);
  cmRelease(undoNode);
  if (parameterZone != nullptr && manager != nullptr) manager->freeZone(parameterZone);
}

ProgramNode* VsClipboard::programRoot() const { return manager != nullptr ? manager->getRoot() : nullptr; }

// ---- Edit commands ----

bool VsClipboard::copy(ProgramNode* node) {
  // No node means the root, so the selection of every program is copied.
  ProgramNode* source = node != nullptr ? node : programRoot();
  if (source == nullptr) return false;
  // The new content and its text are both finished before the old clipboard is touched, so running
  // out of memory leaves the previous copy usable.
  ProgramNode* fresh = new (std::nothrow) ProgramNode(manager, nullptr, nullptr);
  if (fresh == nullptr) return false;
  std::string text;
  try {
    source->copySelectionTo(fresh);
    text = VstXmlBankWriter().write(source, identity);
  } catch (const std::bad_alloc&) {
    fresh->release();
    return false;
  }
  cmRelease(clipboardNode);
  clipboardNode = fresh;
  if (useSystemClipboard) {
    clearClipboard();
    setClipboardText(text.c_str());
  }
  return true;
}

bool VsClipboard::cut(ProgramNode* node, bool withUndo) {
  // Nothing is removed unless the copy succeeded, and the undo state is taken while the content is
  // still there.
  if (!copy(node) || node == nullptr) return false;
  if (withUndo) saveUndo(node);
  node->resetContent(true);
  return true;
}

bool VsClipboard::deleteSelection(ProgramNode* node, bool withUndo) {
  // Without a node there is nothing to delete: every program's selection is not what a
  // missing node asks for.
  if (node == nullptr) return false;
  if (useSystemClipboard) clearClipboard();
  if (withUndo) saveUndo(node);
  node->resetContent(true);
  return true;
}

bool VsClipboard::paste(ProgramNode* target, const ZoneRange* pasteRange, bool deleteFirst, bool adoptName) {
  // A local copy, because a selected keyboard key may replace the range's keys below.
  ZoneRange range = pasteRange != nullptr ? *pasteRange : ZoneRange();
  ProgramNode* edited = instrument != nullptr ? instrument->editedProgram() : nullptr;
  if (target == nullptr) target = edited;
  if (useSystemClipboard && target != nullptr) {
    char* text = nullptr;
    const int32_t size = getClipboardText(&text);
    bool read = false;
    if (size > 0) {
      char own[64];
      // The same number that copy() handed to the bank writer, as eight hex digits: 0x1A2B is
      // looked for as 00001A2B. A text carrying it is this clipboard's own, so it is not parsed
      // and the paste goes on from clipboardNode.
      std::snprintf(own, sizeof own, "<originator>VarnixPlayer %08X</originator>", identity);
      if (std::strstr(text, own) == nullptr) {
        const int32_t key = instrument != nullptr ? instrument->selectedKeyboardKey() : -1;
        if (key != -1) range.setKey(key);
        read = target->readBankXml(text, size, &range, 1);
      }
    }
    // Reached with or without a text, and before the return, so the buffer is freed on both ways
    // out.
    delete[] text;
    if (read) return true;
  }
  if (clipboardNode == nullptr || target == nullptr) return false;
  saveUndo(edited != nullptr ? edited : target);
  // Has to come before the merge, or the delete would also see the zones just pasted.
  if (deleteFirst) target->deleteSelection(true);
  ProgramNode* destination = target;
  // An unselected target with children passes the paste on to its first selected node; if there is
  // none, the target itself receives it.
  if (!target->isSelected() && target->getChildCount() > 0) {
    if (ProgramNode* selected = target->firstSelectedNode()) destination = selected;
  }
  int32_t keyOffset = 0;
  if (range.startKey >= 0) {
    // The extent only narrows what it is given: the content's lowest key goes to the range's.
    int32_t low = 128;
    // The extent starts inverted. If the clipboard has no zones to narrow it, low stays 128, fails
    // the test below and the keys are not shifted.
    int32_t high = -1;
    clipboardNode->getKeyExtent(low, high);
    // With a range starting at key 60 and content whose lowest key is 48, all of it moves up by
    // 12.
    if (low >= 0 && low <= 127) keyOffset = range.startKey - low;
  }
  destination->mergeFrom(clipboardNode, keyOffset, adoptName);
  if (instrument != nullptr) {
    instrument->programEdited(target, true);
    ProgramNode* program = instrument->editedProgram();
    // The current zone may have gone with the deleted selection. If it is no longer under the
    // edited program's top node, a zone of that program takes its place.
    if (program != nullptr && !inTree(program->getTopProgram(), instrument->currentZone()))
      instrument->setCurrentZone(program->firstZone(true));
  }
  return true;
}

// Any text on the system clipboard counts, without looking whether it is a bank, so true does not
// promise that paste() succeeds.
bool VsClipboard::canPaste() const {
  return (useSystemClipboard && clipboardHasText()) || (clipboardNode != nullptr && clipboardNode->totalZoneCount() > 0);
}

// ---- Zone parameters ----

bool VsClipboard::copyParameters(const Zone* zone) {
  // The old zone is given back first, so after a failed copy there is no parameter zone and the
  // paste methods refuse.
  if (parameterZone != nullptr && manager != nullptr) manager->freeZone(parameterZone);
  parameterZone = nullptr;
  if (zone == nullptr || manager == nullptr) return false;
  parameterZone = manager->allocateZone(nullptr);
  if (parameterZone == nullptr) return false;
  parameterZone->copyFrom(zone, true);
  return true;
}

bool VsClipboard::applyParameters(ProgramNode* node, const Zone* source, bool selectionOnly) {
  if (node == nullptr || source == nullptr) return false;
  // One undo state covers the whole batch. The host hears of each zone as it changes, but of the
  // program once, after the last.
  saveUndo(node);
  forEachZone(node, selectionOnly, [&](Zone* zone) {
    zone->copyFrom(source, true);
    if (instrument != nullptr) instrument->zoneChanged(zone);
  });
  if (instrument != nullptr) instrument->programEdited(node, false);
  return true;
}

bool VsClipboard::pasteParameters(Zone* zone) {
  if (parameterZone == nullptr || zone == nullptr) return false;
  saveUndo(zone->parent);
  zone->copyFrom(parameterZone, true);
  if (instrument != nullptr) {
    instrument->zoneChanged(zone);
    instrument->programEdited(zone->parent, false);
  }
  return true;
}

bool VsClipboard::pasteParametersToSelection(ProgramNode* node) {
  return parameterZone != nullptr && applyParameters(node, parameterZone, true);
}

// Resets by copying from a newly allocated zone that lives only for this call. With selection set
// the node is used, otherwise the zone; the two callers below pass the matching one.
bool VsClipboard::withFreshZone(ProgramNode* node, Zone* zone, bool selection) {
  if (manager == nullptr || (node == nullptr && zone == nullptr)) return false;
  Zone* fresh = manager->allocateZone(nullptr);
  if (fresh == nullptr) return false;
  bool done = false;
  if (selection) {
    done = applyParameters(node, fresh, true);
  } else {
    saveUndo(zone->parent);
    zone->copyFrom(fresh, true);
    if (instrument != nullptr) {
      instrument->zoneChanged(zone);
      instrument->programEdited(zone->parent, false);
    }
    done = true;
  }
  manager->freeZone(fresh);
  return done;
}

bool VsClipboard::resetParameters(Zone* zone) { return zone != nullptr && withFreshZone(nullptr, zone, false); }

bool VsClipboard::resetParametersOfSelection(ProgramNode* node) {
  return node != nullptr && withFreshZone(node, nullptr, true);
}

// ---- Undo ----

void VsClipboard::saveUndo(ProgramNode* node) {
  if (undoNode == nullptr) return;
  // The old state is dropped before anything can fail. If no program is stored, undoSlot stays -1
  // and canUndo() says no, instead of undo() bringing back an older edit.
  undoNode->clear(false);
  undoNode->resetToDefaults(false);
  undoSlot = -1;
  ProgramNode* root = programRoot();
  if (node == nullptr || root == nullptr) return;
  // The value returned here is handed back at the end, so a hold already set by a caller outlasts
  // this method.
  const bool held = instrument != nullptr && instrument->holdProgramEdits(true);
  ProgramNode* program = node->getTopProgram();
  // Undo works on whole programs: a node deep inside the third child of the root saves that entire
  // child, with slot 2.
  const int32_t slot = root->indexOfChild(program);
  if ((program->getZoneCount() > 0 || program->getChildCount() > 0) && slot >= 0 && slot < kProgramSlots) {
    if (instrument != nullptr) instrument->keepEditorAlive();
    undoSlot = slot;
    undoNode->copyFrom(program);
    undoNode->sortZonesByKey();
  }
  if (instrument != nullptr) instrument->holdProgramEdits(held);
}

// The slot must still hold a program, since undo() exchanges it with the stored one.
bool VsClipboard::canUndo() const {
  const ProgramNode* root = programRoot();
  return undoNode != nullptr && root != nullptr && undoSlot >= 0 && undoSlot < kProgramSlots &&
         root->childAt(undoSlot) != nullptr;
}

bool VsClipboard::undo() {
  if (!canUndo()) return false;
  ProgramNode* root = programRoot();
  ProgramNode* program = root->childAt(undoSlot);
  if (instrument != nullptr) {
    instrument->keepEditorAlive();
    // The maps point at this program's zones, so they are cleared before its samples are unloaded
    // and it leaves the tree.
    instrument->clearProgramMaps(program);
  }
  program->unloadAllSamples(true, false);
  // The two programs change places and undoSlot stays as it is, so calling undo() again brings the
  // edit back.
  ProgramNode* previous = root->replaceChildAt(undoSlot, undoNode);
  previous->setParent(nullptr);
  undoNode = previous;
  if (instrument != nullptr) instrument->programSlotReplaced(undoSlot, previous);
  return true;
}
