// VarnixEditor: the parameter proxies of the editor's "parameterValues" table and the binding of
// "param:" names.
#include <cstring>

#include "editor/VarnixEditor.h"
#include "editor/VstSamplerParameter.h"
#include "plugin/SamplerInstrument.h"

namespace {
// The parameter names are read into buffers of this size, zeroed first, and compared whole.
constexpr int32_t kNameSize = 100;
}  // namespace

VstSamplerParameter* VarnixEditor::getParameterValue(int32_t id) {
  if (auto* proxy = dynamic_cast<VstSamplerParameter*>(parameterValues.findValueByTag(id))) return proxy;
  return createParameterValue(id);
}

VstSamplerParameter* VarnixEditor::createParameterValue(int32_t id) {
  if (!instrument || id < 0 || id >= SamplerInstrument::kParameterCount) return nullptr;
  auto* proxy = new (std::nothrow) VstSamplerParameter(instrument, id);
  if (!proxy) return nullptr;
  char name[kNameSize] = {};
  instrument->getParameterName(id, name);
  name[kNameSize - 1] = 0;
  return static_cast<VstSamplerParameter*>(parameterValues.addValue(proxy, getObject(), id, name));
}

VstSamplerParameter* VarnixEditor::findParameterValueByName(const char* parameterName) {
  if (!parameterName || !instrument) return nullptr;
  if (auto* proxy = dynamic_cast<VstSamplerParameter*>(parameterValues.findValue(parameterName))) return proxy;
  // Every part has the same names, so a part parameter's name finds 128 + k first: the current
  // part's parameter.
  for (int32_t id = 0; id < SamplerInstrument::kParameterCount; ++id) {
    char name[kNameSize] = {};
    instrument->getParameterName(id, name);
    name[kNameSize - 1] = 0;
    if (std::strcmp(name, parameterName) == 0) return createParameterValue(id);
  }
  return nullptr;
}
