// The Program commands on one node of the program tree. The program model carries out the plain
// edits (mapping, gap filling, crossfades, sorting, refreshing, hiding); the editor adds the
// mapping key, the questions, the clipboard's undo snapshots and the change codes.
#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsClipboard.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "framework/ui/windows/controller/UController.h"
#include "plugin/SamplerInstrument.h"

namespace {

// Every zone of the key-switch run, in the order the keys advance.
void keySwitchZones(ProgramNode* node, bool perSample, int32_t firstKey, Zone* (*apply)(Zone*, int32_t)) {
  // The lambda shares this key by reference, so the count runs on across folders. With perSample
  // and a first key of 126, two zones get 126 and 127; the third finds 128, and its false ends the
  // whole run.
  int32_t key = firstKey;
  auto zoneStep = [&](Zone* zone) {
    if (key > 127) return false;
    apply(zone, key);
    if (perSample) ++key;
    return true;
  };
  if (node->getChildCount() > 0) {
    for (int32_t c = 0; c < node->getChildCount() && key <= 127; ++c) {
      ProgramNode* child = node->childAt(c);
      // A child with zones of its own is handled by those alone. Only a child without zones is
      // searched one level deeper, and folders below the grandchildren are not visited.
      if (child->getZoneCount() > 0) {
        for (int32_t z = 0; z < child->getZoneCount(); ++z)
          if (!zoneStep(child->zoneAt(z))) return;
      } else {
        for (int32_t g = 0; g < child->getChildCount(); ++g) {
          ProgramNode* grandChild = child->childAt(g);
          for (int32_t z = 0; z < grandChild->getZoneCount(); ++z)
            if (!zoneStep(grandChild->zoneAt(z))) return;
        }
      }
      // Per folder, all zones under one child share a key: from 48, three children get 48, 49 and
      // 50. A child without any zones still uses up its key.
      if (!perSample) ++key;
    }
    return;
  }
  // A node without children takes only its selected zones, unlike the folder walk above, which
  // ignores selection. Without perSample they all get the same key, since nothing here advances
  // it.
  for (int32_t z = 0; z < node->getZoneCount(); ++z) {
    Zone* zone = node->zoneAt(z);
    if (zone && (zone->zoneFlags & ZoneValues::kSelected) != 0 && !zoneStep(zone)) return;
  }
}

Zone* makeKeySwitch(Zone* zone, int32_t key) {
  // Maps the key range 0 to 127 onto 0 to 1, so key 127 gives 1.0 and key 48 about 0.378.
  const float normalizedKey = static_cast<float>(key) / 127.0f;
  zone->setParameter(218, 122.0f / 123.0f);
  zone->setParameter(212, normalizedKey);
  zone->setParameter(215, normalizedKey);
  zone->setParameter(212, normalizedKey);
  zone->setParameter(222, 5.0f / 7.0f);
  zone->setParameter(225, 0.0f);
  return zone;
}

}  // namespace

// Reads the atomic once, so the value tested is the value returned even if another thread changes
// the selection meanwhile. With no valid key, such as -1 or 128, the answer is 48.
int32_t VarnixEditor::mappingKey() const {
  const int32_t key = selectedKey.load(std::memory_order_relaxed);
  return key >= 0 && key < 128 ? key : 48;
}

bool VarnixEditor::doProgramCommand(ProgramNode* node, const char* category, const char* name) {
  VsEditorBusyGuard busyGuard(this);
  if (!editor_texts::same(category, "Program") || !name) return false;
  const int32_t key = mappingKey();
  // Stored before the node test, so a "Program" command without a node still updates importKey.
  importKey = static_cast<int16_t>(key);
  // The handlers below use call.node without testing it, so a null node has to be stopped before
  // the command is dispatched.
  if (!node) return false;
  CommandCall call;
  call.node = node;
  call.key = key;
  return runCommand(category, name, call);
}

void VarnixEditor::onProgramNewFolder(CommandCall& call) {
  selectionTarget(call.node)->createChild();
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramFolderPerSample(CommandCall& call) {
  ProgramNode* node = selectionTarget(call.node);
  // The snapshot must come before the split, or undo would hold the tree as already divided.
  // Without a clipboard the split goes ahead with no undo.
  if (VsClipboard* clipboard = commandClipboard()) clipboard->saveUndo(node);
  node->splitSelectionIntoChildren();
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramLoad(CommandCall& call) {
  loadProgramInto(call.node, call.argument != 0);
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramSave(CommandCall& call) { saveProgram(call.node, call.argument); }

// Argument 1 reloads the unmuted zones only.
void VarnixEditor::onProgramReload(CommandCall& call) {
  // Paints already waiting are handled before the reload begins, not after it.
  if (UController* controller = UController::instance) controller->flushPaintMessages();
  call.node->reloadSamples(true, call.argument != 0);
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramImport(CommandCall& call) { importSamplesInto(call.node, call.key, call.argument != 0); }

void VarnixEditor::onProgramRename(CommandCall& call) {
  ProgramNode* node = selectionTarget(call.node);
  // A node directly under the root is called a program in the question; any other, including one
  // without a parent, is called a folder.
  const bool topLevel = node->getParent() && node->getParent()->isRootNode();
  CmStr text;
  if (!editor_texts::askText("Rename To...", topLevel ? "Program Name" : "Folder Name", node->nameText(), text)) return;
  node->setName(text.text());
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramModelEdit(CommandCall& call) {
  // The model edits first, so whatever answers the notices below reads the new state. The argument
  // is a set of independent flags, so one command may send several notices or none.
  call.node->runMenuCommand(call.name, call.key);
  if ((call.argument & kModelEditsProgram) != 0 && instrument) instrument->programEdited(call.node, true);
  if ((call.argument & kModelTellsZone) != 0) instrumentChanged(kCurrentZoneChanged);
  if ((call.argument & kModelTellsTree) != 0) instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramMute(CommandCall& call) {
  const bool mute = call.argument != 0;
  auto apply = [mute](ProgramNode* each) {
    each->setZonesMuted(mute, false);
    // Unmuting a top-level program also shows it again, while muting leaves its hidden state
    // alone.
    if (!mute && each->getParent() && each->getParent()->isRootNode()) each->setHidden(false, false);
  };
  ProgramNode* top = call.node->getTopProgram();
  // The selection counts only for a command that came from an action; otherwise, or with nothing
  // selected, the command acts on call.node alone.
  ProgramNode* selected = commandFromAction && top ? top->firstSelectedNode() : nullptr;
  if (selected && selected->getParent()) {
    ProgramNode* parent = selected->getParent();
    // Only the selected siblings of the first selected node are changed; nodes selected under
    // another parent stay as they are.
    for (int32_t i = 0; i < parent->getChildCount(); ++i)
      if (parent->childAt(i)->isSelected()) apply(parent->childAt(i));
  } else {
    apply(call.node);
  }
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramUnmuteAll(CommandCall& call) {
  ProgramNode* node = selectionTarget(call.node);
  // Works on the whole level around the target: every sibling is shown and unmuted, and the target
  // ends as the only selected one. A node without a parent changes nothing, though the notice
  // still goes out.
  if (ProgramNode* parent = node->getParent()) {
    for (int32_t i = 0; i < parent->getChildCount(); ++i) {
      ProgramNode* child = parent->childAt(i);
      child->deselectAllZones();
      child->setSelected(child == node);
      child->setHidden(false, false);
      child->setZonesMuted(false, false);
    }
    // Zones held directly by the parent belong to none of the children, so they need their own
    // pass. Only the mute bit is cleared; other flags in muteFlags stay.
    for (int32_t z = 0; z < parent->getZoneCount(); ++z)
      if (Zone* zone = parent->zoneAt(z)) zone->muteFlags &= ~Zone::kMuted;
  }
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramSolo(CommandCall& call) {
  ProgramNode* top = call.node->getTopProgram();
  ProgramNode* node = selectionTarget(call.node);
  const bool ctrl = UController::instance && (UController::instance->getModifierKeys() & UKeyCode::kCtrl) != 0;
  // Holding Ctrl skips silencing the others, so a further node can be added to those already
  // heard.
  if (!ctrl && top) {
    for (int32_t i = 0; i < top->getChildCount(); ++i) {
      ProgramNode* child = top->childAt(i);
      if (child == node) continue;
      child->deselectAllZones();
      child->setSelected(false);
      child->setHidden(true, false);
      child->setZonesMuted(true, false);
    }
    for (int32_t z = 0; z < top->getZoneCount(); ++z)
      if (Zone* zone = top->zoneAt(z)) zone->muteFlags |= Zone::kMuted;
  }
  // Has to follow the muting above: when the target is the top program itself, its own zones have
  // just been muted there.
  node->setHidden(false, false);
  node->setZonesMuted(false, false);
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramActivate(CommandCall& call) {
  if (instrument) instrument->setCurrentProgram(call.node);
}

// Argument 1 hides the node's siblings (and takes their selection), 0 shows them.
void VarnixEditor::onProgramHideOthers(CommandCall& call) {
  const bool hide = call.argument != 0;
  if (ProgramNode* parent = call.node->getParent()) {
    for (int32_t i = 0; i < parent->getChildCount(); ++i) {
      ProgramNode* other = parent->childAt(i);
      if (other == call.node) continue;
      // Nodes about to be hidden give up their selection first, so later commands on the selection
      // do not reach them unseen. Showing them again does not bring the selection back.
      if (hide) {
        other->deselectAll();
        other->setSelected(false);
      }
      other->setHidden(hide, hide);
    }
  }
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramPasteParameters(CommandCall& call) {
  if (VsClipboard* clipboard = commandClipboard()) clipboard->pasteParametersToSelection(call.node);
  instrumentChanged(kCurrentZoneChanged);
}

void VarnixEditor::onProgramResetParameters(CommandCall& call) {
  // Declining leaves before the reset and before both notices.
  if (!editor_texts::confirmResetParameters()) return;
  if (VsClipboard* clipboard = commandClipboard()) clipboard->resetParametersOfSelection(call.node);
  instrumentChanged(kCurrentZoneChanged);
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramLoadSelected(CommandCall& call) {
  call.node->reloadSamplesOfSelection();
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramUnloadSelected(CommandCall& call) {
  call.node->unloadSamplesOfSelection(true, false);
  instrumentChanged(kPartProgramChanged);
}

void VarnixEditor::onProgramSearchAndReplace(CommandCall& call) {
  static constexpr const char* kTitle = "Search and Replace Characters in Filename...";
  CmStr find;
  CmStr replacement;
  if (!editor_texts::askText(kTitle, "Search", "", find)) return;
  // Cancelling either text question leaves every path untouched. The third question cannot cancel:
  // anything but "Yes" still replaces in the paths and only spares the sample names.
  if (!editor_texts::askText(kTitle, "Replace By", "", replacement)) return;
  const bool alsoNames = editor_texts::ask("Replace in Sample Name too?", "Yes", "No") == 1;
  call.node->replaceInSamplePaths(find.text(), replacement.text(), alsoNames, false);
  instrumentChanged(kPartProgramChanged);
}

// Argument 1 gives each sample a key of its own, 0 each folder.
void VarnixEditor::onProgramKeySwitches(CommandCall& call) {
  if (VsClipboard* clipboard = commandClipboard()) clipboard->saveUndo(call.node);
  // Reads the selected key directly because the fallback differs from mappingKey: without a valid
  // key the run starts at 1, not 48.
  const int32_t chosen = selectedKey.load(std::memory_order_relaxed);
  keySwitchZones(call.node, call.argument != 0, chosen >= 0 && chosen < 128 ? chosen : 1, &makeKeySwitch);
  if (instrument) instrument->programEdited(call.node, false);
  markKeys(true);
  instrumentChanged(kCurrentZoneChanged);
}
