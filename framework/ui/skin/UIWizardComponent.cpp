// UIWizardComponent: the wizard offered by id, each build made with its own wizard active.
#include "framework/ui/skin/UIWizardComponent.h"

#include <algorithm>
#include <utility>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FObjectBehind.h"
#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/ui/windows/UModalDialog.h"
#include "framework/ui/windows/UWindow.h"

namespace {

// Gives other modules a wizard through two creator ids and keeps its skin apart by making that
// wizard active only while an operation runs. Loads, parses, dialogs and view builds put a Turn
// around their work, so whatever asks for the active wizard meanwhile finds this component's, and
// the previous one returns afterwards. Windows opened here are remembered without a reference and
// leave the list through the dependent notification. Two static hooks, null until installed, wrap
// foreign controllers and host views.
UIWizardComponent::ControllerWrapper controllerWrapper = nullptr;
UIWizardComponent::HostViewWrapper hostViewWrapper = nullptr;

constexpr HRESULT kDone = 0;
constexpr HRESULT kNotDone = 1;

IUnknown* newComponent() {
  // A failed allocation of the component gives null instead of throwing. The cast picks one of the
  // object's two bases, since each leads to IUnknown.
  auto* component = new (std::nothrow) UIWizardComponent;
  return component != nullptr ? static_cast<IUIWizardComponent*>(component) : nullptr;
}
void registerFirst() { registerUidCreator(IID_SkinDescription, &newComponent); }
void registerSecond() { registerUidCreator(IID_SkinDescription2, &newComponent); }
// The initialiser runs at static initialisation, so creators are only queued here; the second is
// queued only when the first call returned true.
[[maybe_unused]] const bool componentQueued = addDeferredRegistration(&registerFirst) && addDeferredRegistration(&registerSecond);

// The component's wizard is active, and the skin option bit 0 cleared, for the length of one
// operation; both are put back afterwards.
class Turn {
 public:
  // The members save the wizard and options before the body changes either, which the destructor
  // depends on.
  Turn(UIWizard& wizard, bool clearReset)
      : previous(UIWizard::getActive()), options(UIWizard::getSkinOptions()), restoreOptions(clearReset) {
    UIWizard::setActive(&wizard);
    if (clearReset) UIWizard::setResetsScheme(false);
  }
  ~Turn() {
    UIWizard::setActive(previous);
    // Puts back bit 0 alone, so other option bits changed during the operation keep their new
    // value. With saved options of 29, 29 & 1 is 1 and the reset is switched on again; with 28 it
    // stays off.
    if (restoreOptions) UIWizard::setResetsScheme((options & UIWizard::kResetScheme) != 0);
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  UIWizard* previous;
  uint32_t options;
  bool restoreOptions;
};

// The framework's face of a foreign controller; null without one or without a wrapper.
CmRef<FController> wrap(IUnknown* foreign) {
  if (foreign == nullptr || controllerWrapper == nullptr) return CmRef<FController>();
  // The wrapper answers with one reference, which the CmRef takes over and drops when the calling
  // operation ends.
  return CmRef<FController>(controllerWrapper(foreign));
}

}  // namespace

UIWizardComponent::ControllerWrapper UIWizardComponent::setControllerWrapper(ControllerWrapper wrapper) {
  // Hands back the hook that was installed before, so a caller can restore it later.
  return std::exchange(controllerWrapper, wrapper);
}

UIWizardComponent::HostViewWrapper UIWizardComponent::setHostViewWrapper(HostViewWrapper wrapper) {
  return std::exchange(hostViewWrapper, wrapper);
}

// A wizard of its own rather than UIWizard::instance(), so loading here leaves the process-wide
// description alone. The destructor gives up this reference.
UIWizardComponent::UIWizardComponent() : wizard(new UIWizard) {}

UIWizardComponent::~UIWizardComponent() {
  // Their views draw with this wizard's bitmaps and fonts: the windows go before the wizard.
  const std::vector<UWindow*> open = windows;
  // The loop below walks a copy, so the member list can be emptied before any window closes. Each
  // window also loses its dependent first, so closing it does not call update on a component that
  // is being destroyed.
  windows.clear();
  for (UWindow* window : open) {
    window->removeDependent(this);
    window->close();
  }
  wizard->release();
}

void UIWizardComponent::update(CmObject* changedObject, int32_t code) {
  if (code != UView::kDestroyed) return;
  // Compares addresses only, so nothing is read from the object that is going away.
  auto found = std::find(windows.begin(), windows.end(), changedObject);
  if (found != windows.end()) windows.erase(found);
}

HRESULT UIWizardComponent::queryInterface(const GUID& iid, void** object) {
  if (object != nullptr && (isEqualGUID(iid, IID_SkinDescription) || isEqualGUID(iid, IID_SkinDescription2))) {
    addRef();
    *object = static_cast<IUIWizardComponent*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

HRESULT UIWizardComponent::loadFromPath(IUnknown* path) {
  CmObject* object = objectBehind(path);
  // The static_cast below relies on this class check; any other kind of object must be turned away
  // here.
  if (object == nullptr || !object->isKindOf("FNPath")) return E_INVALIDARG;
  bool loaded = false;
  {
    Turn turn(*wizard, true);
    loaded = wizard->load(*static_cast<FPath*>(object));
  }
  // The turn has ended by now, so the message is shown with the previous wizard active again. The
  // error text is still found because it is kept in this component's wizard.
  if (!loaded) wizard->showValidationError();
  return loaded ? kDone : kNotDone;
}

HRESULT UIWizardComponent::loadMemory(int32_t size, const void* data, bool package) {
  // A size of 0 passes this check and is left to the loader to judge.
  if (data == nullptr || size < 0) return E_INVALIDARG;
  // Lent memory: the stream only reads it.
  CmRef<FMemoryStream> stream(new FMemoryStream(const_cast<void*>(data), size));
  bool loaded = false;
  {
    Turn turn(*wizard, true);
    loaded = package ? wizard->loadPackageFromStream(*stream) : wizard->loadFromStream(*stream, false);
  }
  if (!loaded) wizard->showValidationError();
  return loaded ? kDone : kNotDone;
}

HRESULT UIWizardComponent::loadFromMemory(int32_t size, const void* data) { return loadMemory(size, data, false); }

HRESULT UIWizardComponent::loadPackageFromMemory(int32_t size, const void* data) { return loadMemory(size, data, true); }

HRESULT UIWizardComponent::parseText(const char* text) {
  // Passing false leaves the scheme reset option as it is; only the active wizard changes for the
  // parse.
  Turn turn(*wizard, false);
  wizard->parseDescription(text);
  return kDone;
}

HRESULT UIWizardComponent::runDialog(const char* templateName, IUnknown* controller) {
  CmRef<FController> adapter = wrap(controller);
  // runTemplate is given no wizard, so the active one has to stay set until the modal call
  // returns. Being declared after the adapter, the turn ends first and the controller is released
  // with the previous wizard active.
  Turn turn(*wizard, false);
  return UModalDialog::runTemplate(templateName, adapter.get()) ? kDone : kNotDone;
}

HRESULT UIWizardComponent::openWindow(const char* templateName, IUnknown* controller, IUnknown** window,
                                      int32_t mode) {
  if (window != nullptr) *window = nullptr;
  CmRef<FController> adapter = wrap(controller);
  Turn turn(*wizard, false);
  UView* made = wizard->createView(templateName, adapter.get(), nullptr);
  auto* base = dynamic_cast<UBaseView*>(made);
  // Reached for a template that built nothing and for a view that is not a UBaseView; the latter
  // gives back its creation reference here.
  if (base == nullptr) {
    cmRelease(made);
    return kNotDone;
  }
  base->setTemplateName(templateName);
  // The view's reference goes to the window.
  UWindow* shown = base->setWindowMode(mode, true, true);
  if (shown == nullptr) {
    // Without a window nobody took over the view's reference, so it is dropped here.
    base->release();
    return kNotDone;
  }
  windows.push_back(shown);
  // Makes the window report its destruction to update, which removes the bare pointer stored
  // above; without it the list would keep a dangling entry.
  shown->addDependent(this);
  if (window != nullptr) {
    INativeWindow* face = shown->getNativeInterface();
    // This reference belongs to the caller; the component holds none of its own.
    face->addRef();
    *window = face;
  }
  return kDone;
}

HRESULT UIWizardComponent::openDocumentWindow(const char* templateName, IUnknown* controller, IUnknown** window) {
  return openWindow(templateName, controller, window, UBaseView::kDocument);
}

HRESULT UIWizardComponent::openPanelWindow(const char* templateName, IUnknown* controller, IUnknown** window) {
  return openWindow(templateName, controller, window, UBaseView::kPanel);
}

HRESULT UIWizardComponent::createView(const char* templateName, IUnknown* controller, IUnknown** view) {
  if (view == nullptr) return E_INVALIDARG;
  *view = nullptr;
  CmRef<FController> adapter = wrap(controller);
  Turn turn(*wizard, false);
  UView* made = wizard->createView(templateName, adapter.get(), nullptr);
  // The creation reference passes straight to the caller, so no addRef follows.
  if (made == nullptr) return kNotDone;
  *view = static_cast<CmObject*>(made);
  return kDone;
}

HRESULT UIWizardComponent::getBitmap(const char* name, IUnknown** bitmap) {
  if (bitmap == nullptr) return E_INVALIDARG;
  *bitmap = nullptr;
  // Asks for the current description without making one, so a component with no skin loaded
  // answers not done. The bitmap gets no extra reference and the caller must not release it.
  UIDescription* description = wizard->currentDescription();
  UBitmap* found = description != nullptr ? description->getBitmap(name, true) : nullptr;
  if (found == nullptr) return kNotDone;
  *bitmap = static_cast<CmObject*>(found);
  return kDone;
}

HRESULT UIWizardComponent::wrapView(IUnknown* host, int32_t first, int32_t second, IUnknown** wrapper) {
  if (wrapper == nullptr) return E_INVALIDARG;
  *wrapper = nullptr;
  if (host == nullptr || hostViewWrapper == nullptr) return kNotDone;
  // Done needs both a true answer and a non-null wrapper; either one alone counts as not done.
  return hostViewWrapper(host, first, second, wrapper) && *wrapper != nullptr ? kDone : kNotDone;
}
