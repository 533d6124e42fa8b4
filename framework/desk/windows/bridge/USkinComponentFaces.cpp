// What the skin's wizard component takes from the bridge: a foreign controller becomes a plug-in
// controller, and a framework view that a foreign host holds goes back to it inside the view
// protocol. The skin lies below the bridge, so the bridge installs both when the library loads.
#include <new>

#include "framework/ui/skin/UIWizardComponent.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/desk/windows/bridge/PluginViewInterfaces.h"
#include "framework/desk/windows/bridge/UHostPlugView.h"
#include "framework/desk/windows/bridge/UPluginController.h"

namespace {

FController* pluginControllerOf(IUnknown* foreign) {
  return foreign != nullptr ? new (std::nothrow) UPluginController(foreign) : nullptr;
}

bool wrapHostView(IUnknown* host, int32_t first, int32_t second, IUnknown** wrapper) {
  bridge::FaceRef<IPluginViewHost> source(host, IID_IPluginViewHost);
  if (!source) return false;
  IUnknown* answer = nullptr;
  if (source->getView(first, second, &answer) != S_OK) answer = nullptr;
  CmObject* own = bridge::frameworkObjectOfKind(answer, "UView");
  // The wrapper adopts a reference of its own; the host's answer goes back to it.
  if (own != nullptr) {
    own->addRef();
    *wrapper = static_cast<IPluginView2*>(new UHostPlugView(static_cast<UView*>(own)));
  }
  if (answer != nullptr) answer->release();
  return own != nullptr;
}

[[maybe_unused]] const bool componentFacesInstalled =
    (UIWizardComponent::setControllerWrapper(&pluginControllerOf), UIWizardComponent::setHostViewWrapper(&wrapHostView),
     true);

}  // namespace
