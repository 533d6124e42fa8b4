// VsEditorController: the value table and lookups every named controller shares.
#include "editor/controllers/VsEditorController.h"

#include "framework/ui/views/values/UValue.h"

CM_DEFINE_CLASS(VsEditorController, CmObject)

VsEditorController::VsEditorController(VarnixEditor* editor) : editor(editor) {}

VsEditorController::VsEditorController(const VsEditorController& other)
    : CmObject(other), FValueTable(other), VsControllerListener(other), editor(other.editor) {
  // The cloned values still name the original as their controller, which the copy may outlive.
  const CmObject* original = &other;
  for (int32_t i = 0; i < countValues(); ++i) {
    UValue* value = getValueAt(i);
    if (value && value->getController() == original) value->setObject(this, value->getTag(), false);
  }
}

VsEditorController::~VsEditorController() = default;
