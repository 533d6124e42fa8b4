// VsEditorController: the controllers' value table, lookups and copies.
#include "editor/controllers/VsEditorController.h"

#include "editor/VarnixEditor.h"
#include "framework/ui/views/values/UValue.h"

VsEditorController::VsEditorController(VarnixEditor* editor) : editor(editor) {}

// The table's values are copied first, then those that answered to the original are moved to the
// copy.
VsEditorController::VsEditorController(const VsEditorController& other)
    : CmObject(other), FValueTable(other), VsEditorListener(other), editor(other.editor) {
  // The cloned values still name the original as their controller, which the copy may outlive.
  const CmObject* original = &other;
  for (int32_t i = 0; i < countValues(); ++i) {
    UValue* value = getValueAt(i);
    // The tag is passed on unchanged, so lookups by tag work in the copy too. Values with another
    // controller keep it.
    if (value && value->getController() == original) value->setObject(this, value->getTag(), false);
  }
}

VsEditorController::~VsEditorController() = default;

// A derived controller that must not be copied overrides this to return null, as
// ParamEditController does.
CmObject* VsEditorController::clone() const { return new VsEditorController(*this); }

bool VsEditorController::query(void* argument) {
  (void)argument;
  return false;
}

// The interface's reference calls go to the CmObject count, so holders of either base share one
// lifetime.
void VsEditorController::retain() { addRef(); }
uint32_t VsEditorController::release() { return CmObject::release(); }
CmObject* VsEditorController::getObject() { return this; }
int32_t VsEditorController::handleMessage(FMessage& message) { return CmObject::handleMessage(message); }
// The qualified call reaches the table's own lookup; unqualified, it would call this method again.
// Overrides can answer their own names first and fall back to this one.
UValue* VsEditorController::findValue(const char* name) { return FValueTable::findValue(name); }
bool VsEditorController::testCondition(const char* name) {
  (void)name;
  return false;
}
FControllerInterface* VsEditorController::findController(const char* name) {
  (void)name;
  return nullptr;
}
UView* VsEditorController::createView(CmObject* node, void* extra) {
  (void)node, (void)extra;
  return nullptr;
}
// By default the view passes through unchanged; an override's result takes its place.
UView* VsEditorController::viewCreated(UView* view, CmObject* node) {
  (void)node;
  return view;
}
void VsEditorController::viewReady(UView* view, CmObject* node) { (void)view, (void)node; }
void* VsEditorController::getExtension() { return nullptr; }
UValue* VsEditorController::findValueByTag(int32_t tag) { return FValueTable::findValueByTag(tag); }
// Without an editor this gives null, so callers have to check.
SamplerInstrument* VsEditorController::getInstrument() const { return editor ? editor->getInstrument() : nullptr; }
SamplerEngine* VsEditorController::getEngine() const { return editor ? editor->getEngine() : nullptr; }

FControllerInterface* VsEditorController::editorControls() const { return editor; }

CmObject* VsEditorController::editorObject() const { return editor; }

void VsEditorController::notifyEditor(int32_t code) const {
  if (editor) editor->instrumentChanged(code);
}

// False without an editor, otherwise the editor's own answer.
bool VsEditorController::runEditorCommand(const char* category, const char* name) const {
  return editor && editor->interpretCommand(category, name);
}
