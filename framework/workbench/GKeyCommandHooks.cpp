// Loading this library gives the registry its key command editor and the action processors
// their edit history.
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/workbench/GActionStackView.h"
#include "framework/workbench/GCommandEditController.h"
#include "framework/workbench/GCommandEditor.h"

namespace {

// The skin's own editor when it has one, else the one built in code.
void openKeyCommandEditor(GCommandManager& manager) {
  if (!GCommandEditController::run(manager)) GCommandEditor::run(manager);
}

void openHistory(GActionProcessor& processor) { GActionStackDialog::show(processor); }

[[maybe_unused]] const bool hooksInstalled = [] {
  GCommandManager::setEditorHook(&openKeyCommandEditor);
  GActionProcessor::setHistoryHook(&openHistory);
  return true;
}();

}  // namespace
