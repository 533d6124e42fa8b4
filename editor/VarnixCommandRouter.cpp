// The editor's command router: every key command and command menu item ends in interpretCommand,
// which finds the command's row in the command tables and runs its handler. The Page, Edit and
// Navigate handlers are here; the Program, Global and Sample ones beside (VarnixProgramCommands.cpp,
// VarnixGlobalCommands.cpp).
#include "editor/VarnixEditor.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/commands/VarnixCommandTables.h"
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

// The framework's own history takes undo and redo while it holds something to take back; only
// then does the program clipboard's one step get its turn.
bool frameworkUndo(bool redo) {
  GActionProcessorBase* processor = GActionProcessorBase::defaultProcessor;
  if (!processor) return false;
  // An empty history in the wanted direction answers false, which lets onUndo turn to the
  // clipboard.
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
  // Targets left from an earlier call are dropped here, so that the routes below fall back to the
  // instrument's current program or zone. Otherwise a target set beforehand is kept and wins over
  // the current one.
  if (commandFromAction) {
    programTarget = nullptr;
    zoneTarget = nullptr;
  }
  // How each category finds its target before its row runs; a category without a route is not
  // the editor's.
  using Route = bool (*)(VarnixEditor& editor, const char* category, const char* name);
  // The lambdas capture nothing, so they convert to plain Route pointers and the table can be
  // constexpr. Written inside a member function, they have the editor's own access to its members.
  struct CategoryRoute {
    const char* category;
    Route route;
  };
  static constexpr Route kRowAlone = [](VarnixEditor& editor, const char* category, const char* name) {
    return editor.runCommand(category, name);
  };
  static constexpr CategoryRoute kRoutes[] = {
      {"Page", kRowAlone},
      {"Edit",
       [](VarnixEditor& editor, const char* category, const char* name) {
         // The edit table is tried first; a name without a row there goes on to the zone commands.
         return editor.doEditCommand(name) || editor.doZoneCommand(editor.zoneTarget, category, name);
       }},
      {"Global",
       [](VarnixEditor& editor, const char* category, const char* name) { return editor.doGlobalCommand(category, name); }},
      {"Sample",
       [](VarnixEditor& editor, const char* category, const char* name) {
         // A zone chosen beforehand wins over the current one. With neither, the command is
         // refused before doSampleCommand is reached, and a handled command clears the target so
         // that the next one chooses afresh.
         if (!editor.zoneTarget && editor.instrument) editor.zoneTarget = editor.instrument->currentZone();
         if (!editor.zoneTarget || !editor.doSampleCommand(editor.zoneTarget, category, name)) return false;
         editor.zoneTarget = nullptr;
         return true;
       }},
      {"Program",
       [](VarnixEditor& editor, const char* category, const char* name) {
         if (!editor.programTarget && editor.instrument)
           editor.programTarget = editor.instrument->getCurrentProgram();
         // Unlike the Sample route, this one passes a null target on, so doProgramCommand must
         // cope with having no program.
         if (!editor.doProgramCommand(editor.programTarget, category, name)) return false;
         editor.programTarget = nullptr;
         return true;
       }},
      {"Loop",
       [](VarnixEditor& editor, const char* category, const char* name) {
         // There is no fallback to the current zone here: zoneTarget goes on as it stands, null
         // included.
         return editor.doZoneCommand(editor.zoneTarget, category, name);
       }},
      {"Navigate", kRowAlone},
  };
  for (const CategoryRoute& each : kRoutes)
    if (editor_texts::same(category, each.category)) return each.route(*this, category, name);
  return false;
}

// The call is passed by value: the caller supplies the node, and the row then overwrites name and
// argument. This lets one handler serve several rows, as onUndo does for undo and redo. True means
// that a row was found, not that the handler changed anything; a cancelled delete also answers
// true.
bool VarnixEditor::runCommand(const char* category, const char* name, CommandCall call) {
  const varnix_commands::VarnixCommandRow* row = varnix_commands::findCommand(category, name);
  if (!row) return false;
  call.name = row->name;
  call.argument = row->argument;
  (this->*row->handler)(call);
  return true;
}

bool VarnixEditor::runCommand(const char* category, const char* name) {
  return runCommand(category, name, CommandCall{});
}

void VarnixEditor::onPage(CommandCall& call) { setPage(call.argument); }

void VarnixEditor::onStepChannel(CommandCall& call) {
  if (!instrument) return;
  const int32_t part = instrument->getCurrentPart();
  constexpr int32_t channels = MidiProcessor::kChannels;
  // Adding the channel count first keeps the sum from going negative, since % keeps the sign in
  // C++. With 16 channels, part 0 and a step of -1 give 15, and part 15 and a step of 1 give 0.
  // The step must not go below minus the channel count.
  instrument->setCurrentPart((part + channels + call.argument) % channels);
}

// A row with this handler counts as handled although nothing happens, because runCommand answers
// true for it.
void VarnixEditor::onNothingToDo(CommandCall& call) { (void)call; }

ProgramNode* VarnixEditor::selectionTarget(ProgramNode* node) const {
  ProgramNode* top = node ? node->getTopProgram() : nullptr;
  // For a command from an action, the first selected node replaces the given one, unless the top
  // program itself is selected. With no selection, or for other commands, the given node stays;
  // null stays null.
  if (commandFromAction && top && !top->isSelected())
    if (ProgramNode* selected = top->firstSelectedNode()) return selected;
  return node;
}

bool VarnixEditor::doEditCommand(const char* name) {
  // The target is looked up before the row is known to exist and cleared only once a row has run,
  // so after a false answer it is still set.
  if (!programTarget && instrument) programTarget = instrument->getCurrentProgram();
  CommandCall call;
  call.node = programTarget;
  if (!runCommand("Edit", name, call)) return false;
  programTarget = nullptr;
  return true;
}

VsClipboard* VarnixEditor::commandClipboard() const { return instrument ? instrument->getClipboard() : nullptr; }

namespace {

ProgramNode* topOf(ProgramNode* node) { return node ? node->getTopProgram() : nullptr; }

}  // namespace

void VarnixEditor::onKeyActivate(CommandCall& call) {
  (void)call;
  // Any value other than 0 turns to 0, and 0 turns to 1. Without the controller or its value
  // nothing happens.
  if (VsEditorController* options = findNamedController("options"))
    if (UValue* value = options->findValue("keyActivatesSample")) value->setValueEx(value->getValue() == 0 ? 1 : 0, true);
}

void VarnixEditor::onUndo(CommandCall& call) {
  // A nonzero argument means redo. If the framework's history took the step, neither the clipboard
  // nor the notices below are touched.
  if (frameworkUndo(call.argument != 0)) return;
  if (VsClipboard* clipboard = commandClipboard()) clipboard->undo();
  instrumentChanged(kPartProgramChanged);
  instrumentChanged(kCurrentZoneChanged);
  instrumentChanged(kZoneSelectionChanged);
}

void VarnixEditor::onCut(CommandCall& call) {
  VsClipboard* clipboard = commandClipboard();
  // The node itself is cut, while copy and delete work from its top program. The notices follow
  // even when nothing was cut.
  if (clipboard && call.node) clipboard->cut(call.node, true);
  instrumentChanged(kPartProgramChanged);
  instrumentChanged(kZoneSelectionChanged);
}

void VarnixEditor::onCopy(CommandCall& call) {
  VsClipboard* clipboard = commandClipboard();
  ProgramNode* top = topOf(call.node);
  // Copying leaves the program and its selection as they were, so no notice is sent.
  if (clipboard && top) clipboard->copy(top);
}

void VarnixEditor::onDelete(CommandCall& call) {
  VsClipboard* clipboard = commandClipboard();
  ProgramNode* top = topOf(call.node);
  if (!clipboard || !top) return;
  FDefaultPool* pool = FDefaultPool::instance();
  int32_t dontAsk = 0;
  // Without a pool or a stored entry the setting counts as 0, so the question is asked.
  if (!pool || !pool->queryInt("edit", "DontAskForDelete", dontAsk)) dontAsk = 0;
  if (dontAsk <= 0) {
    uint8_t check = 0;
    // Answers other than 1 leave before the tick is stored, so cancelling with the box ticked does
    // not silence later questions.
    if (editor_texts::ask("Are you sure you want to delete selected Programs/Samples?", "Delete", "Cancel", nullptr,
                          &check) != 1)
      return;
    // A ticked box stores 1, which makes the next delete skip the question through the test above.
    if (pool) pool->setInt("edit", "DontAskForDelete", check ? 1 : 0);
  }
  clipboard->deleteSelection(top, true);
  instrumentChanged(kPartProgramChanged);
  instrumentChanged(kZoneSelectionChanged);
}

void VarnixEditor::onPaste(CommandCall& call) {
  // The paste goes to the node that selectionTarget picks, which for an action can be a selected
  // zone's node instead of the current program.
  if (VsClipboard* clipboard = commandClipboard()) clipboard->paste(selectionTarget(call.node), nullptr, false, false);
  instrumentChanged(kPartProgramChanged);
  instrumentChanged(kZoneSelectionChanged);
}

// Argument 1 inverts the selection.
void VarnixEditor::onSelectAll(CommandCall& call) {
  // The selection covers the whole program, since it starts from the top of the node's tree.
  if (ProgramNode* top = topOf(call.node)) {
    if (call.argument == 0)
      top->selectAllZones();
    else
      top->invertZoneSelection();
  }
  instrumentChanged(kPartProgramChanged);
  instrumentChanged(kZoneSelectionChanged);
}

bool VarnixEditor::menuItemSelected(CmObject* item) {
  (void)item;
  return true;
}

bool VarnixEditor::doZoneCommand(Zone* zone, const char* category, const char* name) {
  (void)zone, (void)category, (void)name;
  // False tells the Edit and Loop routes that the command was not taken, and interpretCommand
  // passes that on to its caller.
  return false;
}

UMenuItem* VarnixEditor::addCommandItem(UMenu* menu, const char* category, const char* name, const char* title,
                                        int32_t tag) {
  if (!menu) return nullptr;
  GCommandManager& manager = GCommandManager::instance();
  GCommand* command = manager.findCommand(category, name);
  // The item is made even when the command is not found, but then it gets no key. Without a title,
  // the command's name is translated and shown instead.
  auto* item = new UCommandMenuItem(editor_texts::tr(title ? title : name), tag, command);
  menu->addItem(item);
  if (command) {
    const UKeyCode key = manager.mainKeyOf(category, name);
    // A key with all three parts zero means that no shortcut is assigned, so the item is left
    // without one.
    if (key.character || key.virtualKey || key.modifiers) item->setKeyCode(key);
  }
  return item;
}
