// The editor's command router: every key command and command menu item ends in interpretCommand.
// Page, Edit and Navigate commands are carried out here; Program, Global and Sample commands go to
// their handlers (VarnixProgramCommands.cpp, VarnixGlobalCommands.cpp).
#include <cstring>

#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/controllers/VsEditorController.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsClipboard.h"
#include "engine/voice/MidiProcessor.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/UMenu.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/views/values/UValue.h"
#include "plugin/SamplerInstrument.h"

namespace {

// The pages by command name: the seven pages, then the sound page's four views.
struct PageName {
  const char* name;
  int32_t page;
};
constexpr PageName kPageNames[] = {
    {"Global", 0}, {"Keyzone", 1}, {"Loop", 2},     {"Sound", 3},    {"Browser", 4}, {"Options", 5},
    {"Macro", 6},  {"Envelope", 3}, {"Modulation", 3}, {"Megatrig", 3}, {"FX", 3},
};

// The framework's own history takes undo and redo while it holds something to take back; only
// then does the program clipboard's one step get its turn.
bool frameworkUndo(bool redo) {
  GActionProcessorBase* processor = GActionProcessorBase::defaultProcessor;
  if (!processor) return false;
  if (redo ? !processor->lastRedoAction() : !processor->lastUndoAction()) return false;
  if (redo)
    processor->redo();
  else
    processor->undo();
  return true;
}

}  // namespace

bool VarnixEditor::interpretCommand(const char* category, const char* name) {
  if (!category || !name) return false;
  if (commandFromAction) {
    programTarget = nullptr;
    zoneTarget = nullptr;
  }
  if (editor_texts::same(category, "Page")) {
    for (const PageName& page : kPageNames) {
      if (!editor_texts::same(name, page.name)) continue;
      setPage(page.page);
      return true;
    }
  } else if (editor_texts::same(category, "Edit")) {
    if (doEditCommand(name)) return true;
  }
  if (editor_texts::same(category, "Global")) {
    if (doGlobalCommand(category, name)) return true;
  } else if (editor_texts::same(category, "Sample")) {
    if (!zoneTarget && instrument) zoneTarget = instrument->currentZone();
    if (zoneTarget && doSampleCommand(zoneTarget, category, name)) {
      zoneTarget = nullptr;
      return true;
    }
  } else if (editor_texts::same(category, "Program")) {
    if (!programTarget && instrument) programTarget = instrument->getCurrentProgram();
    if (doProgramCommand(programTarget, category, name)) {
      programTarget = nullptr;
      return true;
    }
  } else if (editor_texts::same(category, "Loop") || editor_texts::same(category, "Edit")) {
    if (doZoneCommand(zoneTarget, category, name)) return true;
  }
  if (editor_texts::same(category, "Navigate")) {
    const bool previous = editor_texts::same(name, "Select Left") || editor_texts::same(name, "Move Up");
    const bool next = editor_texts::same(name, "Select Right") || editor_texts::same(name, "Move Down");
    if (previous || next) {
      if (instrument) {
        const int32_t part = instrument->getCurrentPart();
        constexpr int32_t channels = MidiProcessor::kChannels;
        instrument->setCurrentPart(previous ? (part + channels - 1) % channels : (part + 1) % channels);
      }
      return true;
    }
    for (const char* focus : {"Focus LoKey", "Focus HiKey", "Focus LoVel", "Focus HiVel", "Focus RootKey"})
      if (editor_texts::same(name, focus)) return true;
  }
  return false;
}

bool VarnixEditor::doEditCommand(const char* name) {
  if (!programTarget && instrument) programTarget = instrument->getCurrentProgram();
  ProgramNode* target = programTarget;
  ProgramNode* top = target ? target->getTopProgram() : nullptr;
  VsClipboard* clipboard = instrument ? instrument->getClipboard() : nullptr;
  auto done = [this] {
    programTarget = nullptr;
    return true;
  };
  if (editor_texts::same(name, "Key Activate")) {
    if (VsEditorController* options = findNamedController("options"))
      if (UValue* value = options->findValue("keyActivatesSample")) value->setValueEx(value->getValue() == 0 ? 1 : 0, true);
    return done();
  }
  if (editor_texts::same(name, "Undo") || editor_texts::same(name, "Redo")) {
    if (frameworkUndo(editor_texts::same(name, "Redo"))) return done();
    if (clipboard) clipboard->undo();
    instrumentChanged(kPartProgramChanged);
    instrumentChanged(kCurrentZoneChanged);
    instrumentChanged(kZoneSelectionChanged);
    return done();
  }
  if (editor_texts::same(name, "Cut")) {
    if (clipboard && target) clipboard->cut(target, true);
    instrumentChanged(kPartProgramChanged);
    instrumentChanged(kZoneSelectionChanged);
    return done();
  }
  if (editor_texts::same(name, "Copy")) {
    if (clipboard && top) clipboard->copy(top);
    return done();
  }
  if (editor_texts::same(name, "Delete")) {
    if (!clipboard || !top) return done();
    FDefaultPool* pool = FDefaultPool::instance();
    int32_t dontAsk = 0;
    if (!pool || !pool->queryInt("edit", "DontAskForDelete", dontAsk)) dontAsk = 0;
    if (dontAsk <= 0) {
      uint8_t check = 0;
      if (editor_texts::ask("Are you sure you want to delete selected Programs/Samples?", "Delete", "Cancel", nullptr,
                            &check) != 1)
        return done();
      if (pool) pool->setInt("edit", "DontAskForDelete", check ? 1 : 0);
    }
    clipboard->deleteSelection(top, true);
    instrumentChanged(kPartProgramChanged);
    instrumentChanged(kZoneSelectionChanged);
    return done();
  }
  if (editor_texts::same(name, "Paste")) {
    if (commandFromAction && top && !top->isSelected())
      if (ProgramNode* selected = top->firstSelectedNode()) target = selected;
    if (clipboard) clipboard->paste(target, nullptr, false, false);
    instrumentChanged(kPartProgramChanged);
    instrumentChanged(kZoneSelectionChanged);
    return done();
  }
  if (editor_texts::same(name, "Select All") || editor_texts::same(name, "Inverse Selection")) {
    if (top) {
      if (editor_texts::same(name, "Select All"))
        top->selectAllZones();
      else
        top->invertZoneSelection();
    }
    instrumentChanged(kPartProgramChanged);
    instrumentChanged(kZoneSelectionChanged);
    return done();
  }
  return false;
}

bool VarnixEditor::menuItemSelected(CmObject* item) {
  (void)item;
  return true;
}

bool VarnixEditor::doZoneCommand(Zone* zone, const char* category, const char* name) {
  (void)zone, (void)category, (void)name;
  return false;
}

UMenuItem* VarnixEditor::addCommandItem(UMenu* menu, const char* category, const char* name, const char* title,
                                        int32_t tag) {
  if (!menu) return nullptr;
  GCommandManager& manager = GCommandManager::instance();
  GCommand* command = manager.findCommand(category, name);
  auto* item = new UCommandMenuItem(editor_texts::tr(title ? title : name), tag, command);
  menu->addItem(item);
  if (command) {
    const UKeyCode key = manager.mainKeyOf(category, name);
    if (key.character || key.virtualKey || key.modifiers) item->setKeyCode(key);
  }
  return item;
}
