/*
 * Ties the script engine to the user interface: script text from UI descriptions is compiled in
 * one shared context and run with that context's "port" and "view" globals aimed at a view. Hooks
 * given to UIDescription and the event binder create the scripts, graphics views and event
 * executors. Graphics views run their script when drawn and executors when started, both through
 * UIScript::runForView, which sets the view before the run and clears it after.
 * ensureUIScriptContext has to succeed before text can be compiled, as the hooks look the context
 * up but do not create it.
 */
#include "framework/desk/script/UIScriptContext.h"

#include "framework/core/CmVariant.h"
#include "framework/core/FInitializer.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/desk/script/FScriptObject.h"

namespace {
// Set by the constructor of the first context and cleared by destroyUIScriptContext or that
// context's destructor.
UIScriptContext* sharedContext = nullptr;

int32_t debugPrint(void*) { return 0; }

void setGlobal(IScriptContext& engine, const char* name, FScriptObject* object) {
  engine.setGlobal(name, object->face());
}

// Null when there is no shared context or when the compiler returns handle 0. Otherwise the caller
// receives the new script with its first reference.
CmObject* compileScript(const char* sourceName, const char* text) {
  UIScriptContext* context = UIScriptContext::getShared();
  if (context == nullptr) return nullptr;
  ScriptSourceInfo source;
  source.name = sourceName;
  const uint32_t handle = context->compile(text, -1, &source);
  return handle != 0 ? new UIScript(handle) : nullptr;
}

// Gives 0 for null or for an object that is not a UIScript. The script's 64-bit result is cut to
// 32 bits, so 4294967301 comes back as 5.
int32_t runScript(CmObject* script) {
  if (script == nullptr || !script->isKindOf("UIScript")) return 0;
  CmVariant result;
  static_cast<UIScript*>(script)->run(&result);
  return static_cast<int32_t>(result.getInt64());
}

UView* makeGraphicsView(const URectCoords& frame, const char* title, CmObject* script) {
  if (script == nullptr || !script->isKindOf("UIScript")) return nullptr;
  return new UGraphicsView(frame, title, static_cast<UIScript*>(script));
}

// Text is either a script's name or the script itself. A named one is looked up in the
// description, which keeps its own reference; an inline one is compiled on the spot. Null means
// that no handler could be made.
UIEventHandler* bindScriptEvent(UView& view, UIDescription* description, const char* text, bool inlined) {
  if (!inlined) {
    CmObject* script = description != nullptr ? description->getScript(text) : nullptr;
    return script != nullptr && script->isKindOf("UIScript") ? new UIScriptExecutor(static_cast<UIScript*>(script), &view)
                                                             : nullptr;
  }
  UIScriptContext* context = UIScriptContext::getShared();
  const uint32_t handle = context != nullptr ? context->compile(text, -1, nullptr) : 0;
  if (handle == 0) return nullptr;
  auto* script = new UIScript(handle);
  auto* executor = new UIScriptExecutor(script, &view);
  // The new script has one reference and the executor adds a second; dropping the first leaves the
  // executor as sole holder, so the script goes with it.
  script->release();
  return executor;
}

bool installHooks() {
  installUIScriptHooks();
  return true;
}

bool shutDownScripts() {
  destroyUIScriptContext();
  return true;
}

// Installing the hooks needs no engine, because they ask for the shared context when they are
// called, not when they are set.
FInitializer scriptHooks(&installHooks, "UIScriptContext");
FTerminator scriptShutDown(&shutDownScripts, "UIScriptContext");
}  // namespace

void installUIScriptHooks() {
  UIDescription::setScriptHooks(&compileScript, &runScript);
  UIDescription::setGraphicsViewMaker(&makeGraphicsView);
  setScriptEventBinder(&bindScriptEvent);
}

// --- The shared context -----------------------------------------------------------------------------

UIScriptContext::UIScriptContext(IScriptContext* engineContext) : FScriptContext(engineContext) {
  // A further context leaves the shared one in place.
  if (sharedContext == nullptr) sharedContext = this;
}

UIScriptContext::~UIScriptContext() {
  // A context that was not the shared one must not clear the pointer to the one that is.
  if (sharedContext == this) sharedContext = nullptr;
}

UIScriptContext* UIScriptContext::getShared() { return sharedContext; }

// Does nothing if a shared context exists. When the engine cannot be created it returns false
// without making a context, so a later call can try again, reusing the registry if there is one.
bool ensureUIScriptContext() {
  if (sharedContext != nullptr) return true;
  ScriptEngineRegistry* registry = ScriptEngineRegistry::getShared();
  if (registry == nullptr) registry = new ScriptEngineRegistry();
  IScriptContext* engine = registry->createContext();
  if (engine == nullptr) return false;
  auto* context = new UIScriptContext(engine);
  context->registerGlobals();
  return sharedContext != nullptr;
}

// Scripts still cached in nodes hold the context; it goes with the last of them, but no new
// script finds it.
void destroyUIScriptContext() {
  if (UIScriptContext* context = sharedContext) {
    sharedContext = nullptr;
    context->release();
  }
  delete ScriptEngineRegistry::getShared();
}

bool UIScriptContext::registerGlobals() {
  IScriptContext* engine = getEngineContext();
  if (engine == nullptr) return true;
  // The port and the view object are kept in members because setView aims them at another view for
  // each run; the other globals are not touched again here.
  port = new USDrawDevice();
  setGlobal(*engine, "port", port);
  setGlobal(*engine, "scheme", new USScheme());
  setGlobal(*engine, "skin", new USSkin());
  setGlobal(*engine, "alert", new USAlert());
  setGlobal(*engine, "console", new USConsole(this));
  viewObject = new USView();
  setGlobal(*engine, "view", viewObject);
  setGlobal(*engine, "theApp", new USApplication());
  engine->registerClass(&USBitmap::descriptor);
  engine->registerClass(&USRect::descriptor);
  engine->registerClass(&USTimer::descriptor);
  engine->registerFunction("DebugPrint", &debugPrint, 1, 0);
  return true;
}

// Null detaches both globals from their view. An object of another kind is ignored and leaves them
// as they are.
void UIScriptContext::setView(CmObject* view) {
  if (view != nullptr && !view->isKindOf("UView")) return;
  auto* target = static_cast<UView*>(view);
  if (port != nullptr) {
    if (target != nullptr) {
      auto* device = new UDrawPort(*target);
      // The fresh device gets the scheme's font before scripts can reach it through the port;
      // without a scheme it keeps the font it was made with.
      if (UScheme* scheme = target->getScheme()) device->setFont(scheme->getFont(1));
      port->setDevice(device);
    } else {
      port->setDevice(nullptr);
    }
  }
  if (viewObject != nullptr) viewObject->setView(target);
}

// --- Scripts for views --------------------------------------------------------------------------------

UIScript::UIScript(uint32_t handle) : FScript(handle, UIScriptContext::getShared()) {}

// The globals are aimed at the view for the length of the run and detached afterwards, whether or
// not the script succeeded, so none is left pointing at a view that may be destroyed. With a null
// view the script runs with the globals untouched.
bool UIScript::runForView(UView* view) {
  auto* context = static_cast<UIScriptContext*>(getContext());
  if (view != nullptr && context != nullptr) context->setView(view);
  const bool ran = run(nullptr);
  if (view != nullptr && context != nullptr) context->setView(nullptr);
  return ran;
}

UGraphicsView::UGraphicsView(const URectCoords& frame, const char* name, UIScript* script)
    : UView(frame, name), script(script) {
  // The script may also be held by the description it came from, so the view takes its own
  // reference and gives it back in the destructor.
  if (script != nullptr) script->addRef();
}

UGraphicsView::~UGraphicsView() {
  if (script != nullptr) script->release();
}

// The script paints first, so whatever UView::draw paints lies on top of it. A failing script does
// not stop that second step.
bool UGraphicsView::draw(const URectCoords& update) {
  if (script != nullptr) script->runForView(this);
  return UView::draw(update);
}

// The script is counted but the view is not, so the executor must not be started after its view
// has gone.
UIScriptExecutor::UIScriptExecutor(UIScript* script, UView* view) : script(script), view(view) {
  if (script != nullptr) script->addRef();
}

UIScriptExecutor::~UIScriptExecutor() {
  if (script != nullptr) script->release();
}

void UIScriptExecutor::start() {
  if (script != nullptr) script->runForView(view);
}
