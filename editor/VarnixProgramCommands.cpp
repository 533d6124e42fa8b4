// The Program commands on one node of the program tree. The program model carries out the plain
// edits (mapping, gap filling, crossfades, sorting, refreshing, hiding); the editor adds the
// mapping key, the questions, the clipboard's undo snapshots and the change codes.
#include <cstring>

#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsClipboard.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "framework/ui/windows/controller/UController.h"
#include "plugin/SamplerInstrument.h"

namespace {

// Names the program model carries out by label and that change the tree.
constexpr const char* kModelCommands[] = {
    "Create Folder per Sample", "Preload Samples", "Sort by Pitch", "Sort by Alpha", "Refresh (Loops and Tuning)",
    "Refresh (only Loops)", "Hide", "Show", "Expand", "Map Chromatic", "Map on Black Keys", "Map on White Keys",
    "Map Velocity", "Fill Gaps (Pitch)", "Fill Gaps (Velocity)", "Fill Gaps (Pitch+Velo)", "Fill Gaps (Velo+Pitch)",
    "X-Fade Pitch", "X-Fade Velocity", "Delete Pitch X-Fade", "Delete Velocity X-Fade", "Root to Low Key",
    "Root to Mid Key", "Root to High Key",
};

bool isModelCommand(const char* name) {
  for (const char* model : kModelCommands)
    if (editor_texts::same(name, model)) return true;
  return false;
}

// The selected node of a top program is its first selected descendant.
ProgramNode* selectedBelow(ProgramNode* top) { return top ? top->firstSelectedNode() : nullptr; }

// Every zone of the key-switch run, in the order the keys advance.
void keySwitchZones(ProgramNode* node, bool perSample, int32_t firstKey, Zone* (*apply)(Zone*, int32_t)) {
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
      if (!perSample) ++key;
    }
    return;
  }
  for (int32_t z = 0; z < node->getZoneCount(); ++z) {
    Zone* zone = node->zoneAt(z);
    if (zone && (zone->zoneFlags & ZoneValues::kSelected) != 0 && !zoneStep(zone)) return;
  }
}

Zone* makeKeySwitch(Zone* zone, int32_t key) {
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

int32_t VarnixEditor::mappingKey() const {
  const int32_t key = selectedKey.load(std::memory_order_relaxed);
  return key >= 0 && key < 128 ? key : 48;
}

bool VarnixEditor::doProgramCommand(ProgramNode* node, const char* category, const char* name) {
  VsEditorBusyGuard busyGuard(this);
  if (!editor_texts::same(category, "Program") || !name) return false;
  const int32_t key = mappingKey();
  importKey = static_cast<int16_t>(key);
  if (!node) return false;
  VsClipboard* clipboard = instrument ? instrument->getClipboard() : nullptr;
  ProgramNode* top = node->getTopProgram();
  auto redirect = [&] {
    if (commandFromAction && top && !top->isSelected())
      if (ProgramNode* selected = selectedBelow(top)) node = selected;
  };
  auto treeChanged = [this] { instrumentChanged(kPartProgramChanged); };

  if (editor_texts::same(name, "New Folder")) {
    redirect();
    node->createChild();
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Create Folder per Sample")) {
    redirect();
    if (clipboard) clipboard->saveUndo(node);
    node->splitSelectionIntoChildren();
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Load Folder") || editor_texts::same(name, "Load Program")) {
    loadProgramInto(node, editor_texts::same(name, "Load Folder"));
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Save Folder")) {
    saveProgram(node, kPlainSave);
    return true;
  }
  if (editor_texts::same(name, "Save Folder with Samples") || editor_texts::same(name, "Save Folder without Sample")) {
    saveProgram(node, editor_texts::same(name, "Save Folder with Samples") ? kFolderWithSamples : kFolderWithoutSamples);
    return true;
  }
  if (editor_texts::same(name, "Reload Samples (from RAMSave)") || editor_texts::same(name, "Reload Samples (from RAMSave) only unmuted")) {
    if (UController* controller = UController::instance) controller->flushPaintMessages();
    node->reloadSamples(true, editor_texts::same(name, "Reload Samples (from RAMSave) only unmuted"));
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Import Sample") || editor_texts::same(name, "Import Sample (Clear)")) {
    importSamplesInto(node, key, editor_texts::same(name, "Import Sample (Clear)"));
    return true;
  }
  if (editor_texts::same(name, "Rename")) {
    redirect();
    const bool topLevel = node->getParent() && node->getParent()->isRootNode();
    CmStr text;
    if (editor_texts::askText("Rename To...", topLevel ? "Program Name" : "Folder Name", node->nameText(), text)) {
      node->setName(text.text());
      treeChanged();
    }
    return true;
  }
  if (editor_texts::same(name, "Always Preload")) {
    node->runMenuCommand(name, key);
    if (instrument) instrument->programEdited(node, true);
    return true;
  }
  if (editor_texts::same(name, "Always in RAM")) {
    node->runMenuCommand(name, key);
    return true;
  }
  if (editor_texts::same(name, "Mute") || editor_texts::same(name, "Unmute")) {
    const bool mute = editor_texts::same(name, "Mute");
    auto apply = [mute](ProgramNode* each) {
      each->setZonesMuted(mute, false);
      if (!mute && each->getParent() && each->getParent()->isRootNode()) each->setHidden(false, false);
    };
    ProgramNode* selected = commandFromAction ? selectedBelow(top) : nullptr;
    if (selected && selected->getParent()) {
      ProgramNode* parent = selected->getParent();
      for (int32_t i = 0; i < parent->getChildCount(); ++i)
        if (parent->childAt(i)->isSelected()) apply(parent->childAt(i));
    } else {
      apply(node);
    }
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Unmute All")) {
    redirect();
    if (ProgramNode* parent = node->getParent()) {
      for (int32_t i = 0; i < parent->getChildCount(); ++i) {
        ProgramNode* child = parent->childAt(i);
        child->deselectAllZones();
        child->setSelected(child == node);
        child->setHidden(false, false);
        child->setZonesMuted(false, false);
      }
      for (int32_t z = 0; z < parent->getZoneCount(); ++z)
        if (Zone* zone = parent->zoneAt(z)) zone->muteFlags &= ~Zone::kMuted;
    }
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Solo")) {
    redirect();
    const bool ctrl = UController::instance && (UController::instance->getModifierKeys() & UKeyCode::kCtrl) != 0;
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
    node->setHidden(false, false);
    node->setZonesMuted(false, false);
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Set as Active Program")) {
    if (instrument) instrument->setCurrentProgram(node);
    return true;
  }
  if (editor_texts::same(name, "Hide Others") || editor_texts::same(name, "Show Others")) {
    const bool hide = editor_texts::same(name, "Hide Others");
    if (ProgramNode* parent = node->getParent()) {
      for (int32_t i = 0; i < parent->getChildCount(); ++i) {
        ProgramNode* other = parent->childAt(i);
        if (other == node) continue;
        if (hide) {
          other->deselectAll();
          other->setSelected(false);
        }
        other->setHidden(hide, hide);
      }
    }
    treeChanged();
    return true;
  }
  if (isModelCommand(name)) {
    node->runMenuCommand(name, key);
    if (editor_texts::same(name, "Root to Low Key") || editor_texts::same(name, "Root to Mid Key") || editor_texts::same(name, "Root to High Key"))
      instrumentChanged(kCurrentZoneChanged);
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Paste Parameters")) {
    if (clipboard) clipboard->pasteParametersToSelection(node);
    instrumentChanged(kCurrentZoneChanged);
    return true;
  }
  if (editor_texts::same(name, "Reset Parameters")) {
    if (editor_texts::ask("Are you sure you want to Reset Parameters?", "Reset Parameters", "Cancel") == 1) {
      if (clipboard) clipboard->resetParametersOfSelection(node);
      instrumentChanged(kCurrentZoneChanged);
      treeChanged();
    }
    return true;
  }
  if (editor_texts::same(name, "Edit in External")) return true;
  if (editor_texts::same(name, "Load Selected")) {
    node->reloadSamplesOfSelection();
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Unload Selected")) {
    node->unloadSamplesOfSelection(true, false);
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Search and Replace")) {
    static constexpr const char* kTitle = "Search and Replace Characters in Filename...";
    CmStr find;
    CmStr replacement;
    if (!editor_texts::askText(kTitle, "Search", "", find)) return true;
    if (!editor_texts::askText(kTitle, "Replace By", "", replacement)) return true;
    const bool alsoNames = editor_texts::ask("Replace in Sample Name too?", "Yes", "No") == 1;
    node->replaceInSamplePaths(find.text(), replacement.text(), alsoNames, false);
    treeChanged();
    return true;
  }
  if (editor_texts::same(name, "Create KeySwitches per Sample") || editor_texts::same(name, "Create KeySwitches per Folder")) {
    if (clipboard) clipboard->saveUndo(node);
    const int32_t chosen = selectedKey.load(std::memory_order_relaxed);
    keySwitchZones(node, editor_texts::same(name, "Create KeySwitches per Sample"), chosen >= 0 && chosen < 128 ? chosen : 1,
                   &makeKeySwitch);
    if (instrument) instrument->programEdited(node, false);
    markKeys(true);
    instrumentChanged(kCurrentZoneChanged);
    return true;
  }
  return false;
}
