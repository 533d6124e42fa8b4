// SamplerInstrument: the edit clipboard it owns and what the clipboard asks of it.
#include <new>

#include "engine/model/ProgramNode.h"
#include "engine/model/VsClipboard.h"
#include "engine/model/Zone.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"

VsClipboard* SamplerInstrument::getClipboard() {
  // Made on first use, and only once a sample manager exists. The result can be null, so callers
  // have to check it, as saveUndo does.
  if (!editClipboard && sampleManager) editClipboard = new (std::nothrow) VsClipboard(sampleManager);
  return editClipboard;
}

void SamplerInstrument::destroyClipboard() { cmRelease(editClipboard); }

void SamplerInstrument::saveUndo(ProgramNode* node) {
  if (VsClipboard* clipboard = getClipboard()) clipboard->saveUndo(node);
}

int32_t SamplerInstrument::selectedKeyboardKey() {
  InstrumentEditorInterface* editor = getEditorInterface();
  return editor ? editor->getSelectedKey() : -1;
}

// Returns the previous state so that holds can nest: the caller passes that value back to end its
// own hold.
bool SamplerInstrument::holdProgramEdits(bool on) {
  const bool was = busy;
  busy = on;
  return was;
}

void SamplerInstrument::programSlotReplaced(int32_t index, ProgramNode* previous) {
  if (index < 0 || index >= kPrograms || !root) return;
  // The slot is read from the tree, so the new node must already be in place there.
  programs[index] = root->childAt(index);
  // The previous node is still searched here, so it must stay alive until this call returns.
  if (findNodeInTree(currentProgram, previous)) currentProgram = programs[index];
  if (isZoneInTree(previous, currentZoneValue)) currentZoneValue = nullptr;
  ensureCurrentZone();
  bindAllParts();
  if (InstrumentEditorInterface* editor = getEditorInterface()) editor->refresh();
}
