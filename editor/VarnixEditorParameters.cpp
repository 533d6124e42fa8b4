// VarnixEditor: the parameter proxies of the editor's "parameterValues" table and the binding of
// "param:" names.
#include "editor/VarnixEditor.h"

VstSamplerParameter* VarnixEditor::getParameterValue(int32_t id) {
  (void)id;
  return nullptr;
}

VstSamplerParameter* VarnixEditor::createParameterValue(int32_t id) {
  (void)id;
  return nullptr;
}

VstSamplerParameter* VarnixEditor::findParameterValueByName(const char* parameterName) {
  (void)parameterName;
  return nullptr;
}
