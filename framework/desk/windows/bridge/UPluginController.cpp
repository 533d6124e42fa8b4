/*
 * Connects views built from a skin with the component behind them. createPluginView either parses
 * the component's skin description and builds it with a UPluginController as controller and a
 * UPlugFileSys for its files, or wraps a view the component makes itself. While the views are
 * built and used, UPluginController answers requests for values, conditions, sub-controllers,
 * views and commands by asking the component for the matching optional interface. The delegate is
 * asked first for values but last for views and messages, and not at all for conditions and
 * sub-controllers. Values and sub-controllers made here are kept by name and released with the
 * controller.
 */
#include "framework/desk/windows/bridge/UPluginController.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/app/GAction.h"
#include "framework/app/UPresetListValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/ui/windows/UBaseView.h"
#include "framework/desk/windows/bridge/UPlugFileSys.h"
#include "framework/desk/windows/bridge/UPlugView.h"
#include "framework/desk/windows/bridge/UPluginValue.h"
#include "framework/ui/views/tree/UViewElement.h"

namespace {

// The element a component's view factory reads while it makes the element's view; it lives for
// that call only, so its count only counts.
class ViewDescription final : public IViewDescription {
 public:
  explicit ViewDescription(const UViewElement* element) : element(element) {}
  // Only IUnknown is answered; a component gets at the description through the pointer it is
  // handed in createView.
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (!object) return E_INVALIDARG;
    if (isEqualGUID(iid, IID_IUnknown)) {
      addRef();
      *object = static_cast<IViewDescription*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return static_cast<uint32_t>(++count); }
  // Reaching zero deletes nothing, as the object lives on createView's stack. A component must not
  // keep the pointer beyond that call, whatever references it holds.
  uint32_t release() override { return static_cast<uint32_t>(--count); }
  const char* getName() override { return element ? element->getName() : ""; }
  const char* getTitle() override { return element ? element->getTitle() : ""; }
  const char* getText() override { return element ? element->getText() : ""; }
  const char* getAttribute(const char* name) override { return element ? element->getAttribute(name) : nullptr; }
  int32_t getIntAttribute(const char* name, int32_t fallback) override {
    const char* text = getAttribute(name);
    if (!text) return fallback;
    // "#" and hexadecimal digits, else a decimal number; anything unreadable is the default.
    const bool hex = text[0] == '#';
    const char* digits = hex ? text + 1 : text;
    char* end = nullptr;
    // strtol sets errno only on failure, so an ERANGE left from earlier would turn a good number
    // into the default.
    errno = 0;
    const long value = std::strtol(digits, &end, hex ? 16 : 10);
    if (end == digits || errno == ERANGE || value < INT32_MIN || value > static_cast<long>(UINT32_MAX)) return fallback;
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  int32_t countParameters() override { return element ? element->countParameters() : 0; }
  const char* getParameterName(int32_t index) override { return element ? element->getParameterName(index) : nullptr; }
  const char* getParameterValue(int32_t index) override { return element ? element->getParameterValue(index) : nullptr; }
  const char* findParameterValue(const char* name) override {
    if (!name) return nullptr;
    for (int32_t i = 0; i < countParameters(); ++i)
      if (std::strcmp(getParameterName(i), name) == 0) return getParameterValue(i);
    return nullptr;
  }

 private:
  const UViewElement* element;
  int32_t count = 1;
};

// What a component is given for stored state: the attributes' own interface.
HRESULT passAttributes(IAttributeState& state, CmObject& attributes, bool restore) {
  // The face is held just for the call: a component that wants the attributes longer needs a
  // reference of its own. Its result is passed on unchanged.
  IUnknown* face = bridge::queryFace<IUnknown>(&attributes, IID_IAttributes);
  if (!face) return E_FAIL;
  const HRESULT r = restore ? state.restoreState(face) : state.storeState(face);
  face->release();
  return r;
}

// Null for a node of another kind; createView then goes on with an empty rectangle and empty
// names.
const UViewElement* elementOf(CmObject* node) {
  return node && node->isKindOf("UViewElement") ? static_cast<const UViewElement*>(node) : nullptr;
}

}  // namespace

// The preset list's target: its stored form is the component's state. It outlives no controller
// it speaks for: the controller cuts the link when it goes.
class UPluginController::StateFace final : public CmObject {
 public:
  // The owner is not counted: the controller holds this object, and a counted link back would keep
  // both alive for good.
  explicit StateFace(UPluginController* owner) : owner(owner) {}
  CmObject* clone() const override { return nullptr; }
  // Fails once the controller has cut the link or when the component offers no IAttributeState.
  bool storeAttributes(FAttributes& attributes) const override {
    bridge::FaceRef<IAttributeState> state(owner ? owner->pluginController : nullptr, IID_IAttributeState);
    return state && passAttributes(*state.get(), attributes, false) == S_OK;
  }
  bool loadAttributes(FAttributes& attributes) override { return owner && owner->setState(&attributes); }
  UPluginController* owner;
};

// The preset list controller as the skin asks it for values by name.
class UPluginController::PresetFace final : public FController {
 public:
  // Adopts the caller's reference, which the destructor gives back.
  explicit PresetFace(UPresetListController* presets) : presets(presets) {}
  ~PresetFace() override { cmRelease(presets); }
  UValue* findValue(const char* name) override {
    CmObject* found = presets->findObject(name);
    return found && found->isKindOf("UValue") ? static_cast<UValue*>(found) : nullptr;
  }
  UPresetListController* presets;
};

UPluginController::UPluginController(IUnknown* controller) : pluginController(controller) {
  // Takes a reference of its own, unlike UPlugView and UPlugFileSys, which adopt the caller's.
  // Callers here therefore still release theirs.
  if (pluginController) pluginController->addRef();
}

UPluginController::~UPluginController() {
  for (auto& [name, sub] : subControllers) sub->release();
  if (pluginController) pluginController->release();
  // Cut before the preset objects are released: if someone else still holds one of them, storing
  // and loading then fail instead of reaching a controller that is gone.
  if (stateFace) stateFace->owner = nullptr;
  cmRelease(presetController);
  cmRelease(stateFace);
  if (delegate) delegate->release();
  for (UPluginValue* value : values) value->release();
}

void UPluginController::setDelegate(FControllerInterface* newDelegate) {
  // Retained before the old one is released, so setting the same delegate again cannot destroy it
  // in between.
  if (newDelegate) newDelegate->retain();
  if (delegate) delegate->release();
  delegate = newDelegate;
}

UValue* UPluginController::findValue(const char* name) {
  if (delegate)
    if (UValue* value = delegate->findValue(name)) return value;
  if (!pluginController || !name) return nullptr;
  // Wrappers made earlier are reused, so controls bound to the same name share one value. Names
  // the component did not know are not remembered and are asked for again.
  for (UPluginValue* value : values)
    if (value->getName().compare(name) == 0) return value;
  IUnknown* parameter = nullptr;
  // The object given to the constructor must be an IPluginController, since the cast takes it for
  // one; this holds for sub-controllers too.
  static_cast<IPluginController*>(pluginController)->findParameter(name, &parameter);
  if (!parameter) return nullptr;
  // A framework value offered by the component is bound as it is.
  if (CmObject* own = bridge::frameworkObjectOfKind(parameter, "UValue")) {
    parameter->release();
    return static_cast<UValue*>(own);
  }
  auto* value = new UPluginValue(parameter, name);
  parameter->release();
  // The list keeps the reference from `new`; the caller gets a borrowed pointer.
  values.push_back(value);
  return value;
}

bool UPluginController::testCondition(const char* name) {
  // A component that offers IPluginConditions has the last word: its "no" is final, and the view
  // factory is asked only when that interface is absent.
  if (bridge::FaceRef<IPluginConditions> conditions(pluginController, IID_IPluginConditions); conditions)
    return conditions->testCondition(name) == S_OK;
  if (bridge::FaceRef<IPluginViewFactory> factory(pluginController, IID_IPluginViewFactory); factory)
    return factory->testCondition(name) == S_OK;
  return false;
}

FControllerInterface* UPluginController::findController(const char* name) {
  if (!name) return nullptr;
  // "Preset" is reserved for the preset list, so a component's sub-controller of that name is not
  // reached. Failures are not remembered, and the next request tries again.
  if (std::strcmp(name, "Preset") == 0) {
    if (!presetController) {
      bridge::FaceRef<IAttributeState> state(pluginController, IID_IAttributeState);
      if (!state) return nullptr;
      char kind[IPluginDescriptionSource::kNameSize] = {};
      state->getPresetKind(kind);
      // Ends the text even if the component filled the whole array.
      kind[sizeof(kind) - 1] = '\0';
      FPresetList* list = FPresetPool::instance().getList(kind, false);
      if (!list) return nullptr;
      if (!stateFace) stateFace = new StateFace(this);
      presetController = new PresetFace(new UPresetListController(new UPresetListValue(stateFace, list, int16_t{0})));
    }
    return presetController;
  }
  if (const auto it = subControllers.find(name); it != subControllers.end()) return it->second;
  bridge::FaceRef<IPluginSubControllers> subs(pluginController, IID_IPluginSubControllers);
  IUnknown* found = nullptr;
  if (!subs || subs->findController(name, &found) != S_OK || !found) {
    // An object handed out along with a failing result still carries a reference to give back.
    if (found) found->release();
    return nullptr;
  }
  auto* sub = new UPluginController(found);
  found->release();
  // The map keeps the one reference and callers borrow it. The new controller gets no delegate, so
  // it answers from its own component alone.
  subControllers[name] = sub;
  return sub;
}

UView* UPluginController::createView(CmObject* node, void* extra) {
  bridge::FaceRef<IPluginViewFactory> first(pluginController, IID_IPluginViewFactory);
  bridge::FaceRef<IPluginViewFactory2> second(pluginController, IID_IPluginViewFactory2);
  // With both factories present only the second is used, even if it makes nothing. When no view
  // comes out of either, the delegate gets its turn below.
  if (first || second) {
    const UViewElement* element = elementOf(node);
    const URectCoords r = element ? element->getRect() : URectCoords{0, 0, 0, 0};
    PluginViewRect rect{r.left, r.top, r.right, r.bottom};
    const char* name = element ? element->getName() : "";
    IPluginView* made = nullptr;
    if (second) {
      ViewDescription description(element);
      IUnknown* slot = &description;
      // The slot works both ways: it goes in pointing at the description and comes back pointing
      // at the view. Null or the unchanged description means that no view was made.
      second->createView(name, &rect, &slot);
      if (slot && slot != &description) {
        // A framework view goes straight into the tree, without a UPlugView around it.
        if (CmObject* own = bridge::frameworkObjectOfKind(slot, "UView")) return static_cast<UView*>(own);
        // This query yields a reference of its own, which the UPlugView adopts below, so the
        // slot's can be released.
        made = bridge::queryFace<IPluginView>(slot, IID_IPluginView);
        slot->release();
      }
    } else {
      first->createView(name, &rect, &made);
    }
    if (made) return new UPlugView(r, element ? element->getTitle() : "", made);
  }
  return delegate ? delegate->createView(node, extra) : nullptr;
}

int32_t UPluginController::handleMessage(FMessage& message) {
  if (message.isMessage("Interpret") || message.isMessage("CanInterpret")) {
    if (bridge::FaceRef<IPluginCommandHandler> handler(pluginController, IID_IPluginCommandHandler); handler) {
      CmObject* object = message.getObject("Action");
      const GAction* action = object && object->isKindOf("GAction") ? static_cast<const GAction*>(object) : nullptr;
      // S_OK gives 1 and E_FAIL gives -1; with another result the component has not taken the
      // command and the delegate is asked. A message without an action passes empty texts.
      const HRESULT r = handler->interpret(action ? action->category().text() : "", action ? action->name().text() : "",
                                           message.isMessage("CanInterpret"));
      if (r == E_FAIL) return -1;
      if (r == S_OK) return 1;
    }
  } else if (message.isMessage("modal apply") || message.isMessage("Apply")) {
    if (bridge::FaceRef<IPluginApply> apply(pluginController, IID_IPluginApply); apply)
      return apply->apply() == E_FAIL ? -1 : 1;
  }
  return delegate ? delegate->handleMessage(message) : 0;
}

FAttributes* UPluginController::getState() {
  bridge::FaceRef<IAttributeState> state(pluginController, IID_IAttributeState);
  if (!state) return nullptr;
  // On success the caller owns the attributes; on failure they are dropped, so no half-filled
  // state gets out.
  auto* attributes = new FAttributes;
  if (passAttributes(*state.get(), *attributes, false) == S_OK) return attributes;
  attributes->release();
  return nullptr;
}

bool UPluginController::setState(CmObject* object) {
  if (!object || !object->isKindOf("FAttributes")) return false;
  bridge::FaceRef<IAttributeState> state(pluginController, IID_IAttributeState);
  return state && passAttributes(*state.get(), *object, true) == S_OK;
}

namespace {

// The description's text size a component may report: 1 byte to 16 MiB.
constexpr int32_t kMaximumDescriptionSize = 16 << 20;

UView* viewFromDescription(IPluginDescriptionSource& source, IUnknown* object, int32_t index, FControllerInterface* delegate) {
  char name[IPluginDescriptionSource::kNameSize] = {};
  int32_t size = 0;
  // The first call fetches the name and the size, the second the text.
  if (source.getDescription(index, name, nullptr, &size) != S_OK) return nullptr;
  name[sizeof(name) - 1] = '\0';
  if (size < 1 || size > kMaximumDescriptionSize) return nullptr;
  std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
  if (!text) return nullptr;
  // Zero filling lets strlen below find the true end when the component writes less than it
  // reported: with 100 reported and 80 characters written, 80 are parsed.
  std::memset(text.get(), 0, static_cast<size_t>(size) + 1);
  if (source.getDescription(index, nullptr, text.get(), nullptr) != S_OK) return nullptr;
  text[static_cast<size_t>(size)] = '\0';
  IUnknown* controller = nullptr;
  // The controller may stay null; findValue in the wrapper then has just the delegate to ask.
  source.getController(index, &controller);
  UView* built = nullptr;
  IDescriptionBuilder* builder = descriptionBuilder();
  CmObject* description = builder ? builder->parse(text.get(), static_cast<int32_t>(std::strlen(text.get()))) : nullptr;
  if (description) {
    // The file system adopts the queried reference. Without IPluginFileAccess it holds null and
    // opens nothing.
    auto* files = new UPlugFileSys(bridge::queryFace<IPluginFileAccess>(object, IID_IPluginFileAccess));
    auto* wrapper = new UPluginController(controller);
    wrapper->setDelegate(delegate);
    built = builder->build(description, name, wrapper, files);
    // These releases give up this function's own references; whatever the built view still needs
    // it has to hold itself.
    wrapper->release();
    files->release();
    description->release();
  }
  if (controller) controller->release();
  return built;
}

}  // namespace

UView* createPluginView(IUnknown* object, int32_t index, FControllerInterface* delegate) {
  // The description takes precedence: if the component offers one but it cannot be read or built,
  // the result is null and IPluginViewSource is not tried.
  if (bridge::FaceRef<IPluginDescriptionSource> source(object, IID_IPluginDescriptionSource); source)
    return viewFromDescription(*source.get(), object, index, delegate);
  bridge::FaceRef<IPluginViewSource> views(object, IID_IPluginViewSource);
  if (!views) return nullptr;
  PluginViewRect rect{};
  // The size is needed first, as it goes into createView and also becomes the frame of both the
  // base view and the hosted view.
  if (views->getViewSize(index, &rect) != S_OK) return nullptr;
  IPluginView* made = nullptr;
  views->createView(index, &rect, &made);
  if (!made) return nullptr;
  const URectCoords frame{rect.left, rect.top, rect.right, rect.bottom};
  auto* base = new UBaseView(frame, 0, nullptr);
  base->addSubview(new UPlugView(frame, "", made));
  return base;
}
