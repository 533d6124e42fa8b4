/*
 * Plays a script engine through three linked objects: the component registry calls makeService,
 * the service hands out its engine, and the engine makes contexts. A context's compile looks the
 * source text up in the log's programs and files the function found under a handle, which run then
 * calls. The three share the one record behind log(), which both steers their answers and counts
 * what happened. A test therefore calls reset() first and sets programs and answers afterwards.
 */
#include "tests/framework/desk/script/TestScriptEngine.h"

#include <cstring>

#include "framework/runtime/FComponentRegistry.h"
#include "framework/desk/script/FScript.h"

namespace script_test {
namespace {

class TestEngine final : public IScriptEngine {
 public:
  HRESULT queryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
  uint32_t addRef() override { return static_cast<uint32_t>(++references); }
  uint32_t release() override {
    // The count is copied because references is gone once delete has run. It starts at 1 for the
    // maker, so a fresh engine dies with its first unmatched release.
    const int32_t left = --references;
    if (left == 0) delete this;
    return static_cast<uint32_t>(left);
  }
  HRESULT initialize(IUnknown*) override {
    ++log().initializeCalls;
    return log().initializeAnswer;
  }
  HRESULT unusedSlot4() override { return 1; }
  HRESULT createContext(IScriptContext** context, int32_t) override {
    *context = new TestScriptContext();
    return S_OK;
  }

 private:
  int32_t references = 1;
};

// The service object the component registry makes: it answers the engine's id.
class TestEngineService : public CmObject {
 public:
  CM_DECLARE_CLASS_NAME(TestEngineService, CmObject)
  TestEngineService() { ++log().servicesAlive; }
  // The member initializer gives a copy an engine of its own, and the count goes up here too, so
  // the destructor's release and decrement stay balanced.
  TestEngineService(const TestEngineService&) : CmObject() { ++log().servicesAlive; }
  ~TestEngineService() override {
    // Drops the service's own reference only; an engine that a caller still holds lives on.
    if (engine != nullptr) engine->release();
    --log().servicesAlive;
  }
  HRESULT queryInterface(const GUID& iid, void** object) override {
    // With offersEngine off, the engine's id takes the same way as an unknown id and is left to
    // CmObject.
    if (isEqualGUID(iid, IID_IScriptEngine) && log().offersEngine) {
      engine->addRef();
      *object = engine;
      return S_OK;
    }
    return CmObject::queryInterface(iid, object);
  }

 private:
  TestEngine* engine = new TestEngine();
};

CmObject* makeService(CmObject*, FComponentDescription*) {
  ++log().servicesMade;
  return new TestEngineService();
}

}  // namespace

EngineLog& log() {
  static EngineLog record;
  return record;
}

void reset() {
  // The static's initializer runs on the first call only, so later resets do not register again.
  // The log is replaced on each call, which zeroes the alive counters as well: release services
  // and contexts before a reset, or their destructors count below zero.
  static const bool registered = FComponentRegistry::instance()->registerComponent(
      ScriptEngineRegistry::kCategory, "Test Script Engine", FComponentDescription::kManyInstances, &makeService, nullptr);
  (void)registered;
  log() = EngineLog();
}

TestScriptContext::TestScriptContext() { ++log().contextsAlive; }

TestScriptContext::~TestScriptContext() {
  for (auto& entry : globals) entry.second->release();
  --log().contextsAlive;
}

HRESULT TestScriptContext::queryInterface(const GUID&, void**) { return E_NOINTERFACE; }

uint32_t TestScriptContext::release() {
  const int32_t left = --references;
  if (left == 0) delete this;
  return static_cast<uint32_t>(left);
}

HRESULT TestScriptContext::setHost(FScriptContext* value) {
  host = value;
  return S_OK;
}

HRESULT TestScriptContext::setErrorHandler(IScriptErrorHandler* handler) {
  errorHandler = handler;
  return S_OK;
}

HRESULT TestScriptContext::print(const char* text, int32_t) {
  // A null text is kept as an empty entry, since a std::string must not be built from null.
  printed.emplace_back(text != nullptr ? text : "");
  return S_OK;
}

HRESULT TestScriptContext::registerClass(const ScriptClassDescriptor* descriptor) {
  // Keeps the pointer, not a copy, so the descriptor must live as long as create() may be called.
  classes[descriptor->name] = descriptor;
  return S_OK;
}

HRESULT TestScriptContext::setGlobal(const char* name, IScriptObject* object) {
  // Takes over the caller's reference without an addRef and gives back the one held for the old
  // object. A replaced name is added to globalOrder again: setting a, b, a leaves three names
  // there and two globals.
  if (auto old = globals.find(name); old != globals.end()) old->second->release();
  globals[name] = object;
  globalOrder.emplace_back(name);
  return S_OK;
}

HRESULT TestScriptContext::registerFunction(const char* name, ScriptHostFunction function, int32_t, int32_t) {
  functions[name] = function;
  return S_OK;
}

HRESULT TestScriptContext::compile(uint32_t* handle, const char* text, int32_t length, int32_t,
                                   const ScriptSourceInfo* source) {
  EngineLog& record = log();
  ++record.compileCalls;
  record.lastLength = length;
  record.lastSourceName = source != nullptr && source->name != nullptr ? source->name : "";
  // The key is exactly length characters long, so the text needs no terminator, and one extra
  // blank is enough to miss a program.
  const std::string program(text, static_cast<size_t>(length));
  auto found = record.programs.find(program);
  if (found == record.programs.end()) {
    if (errorHandler != nullptr) {
      ScriptError error;
      error.code = kCompileErrorCode;
      error.description = "unknown program";
      error.sourceName = source != nullptr ? source->name : nullptr;
      error.line = 1;
      // The error lives on this stack frame, so a handler must copy what it wants to keep. The
      // handle is not written on this path.
      errorHandler->reportError(nullptr, &error);
    }
    return 1;
  }
  *handle = nextHandle++;
  // Handles count up from 1, and compiling the same text twice gives two handles that are released
  // separately.
  compiled[*handle] = found->second;
  return S_OK;
}

HRESULT TestScriptContext::run(uint32_t handle, ScriptResult* result) {
  auto found = compiled.find(handle);
  return found != compiled.end() ? found->second(*this, result) : 1;
}

HRESULT TestScriptContext::releaseScript(uint32_t handle) {
  // Logged before the lookup, so a handle released twice shows up twice, while the second erase
  // does nothing.
  log().releasedScripts.push_back(handle);
  compiled.erase(handle);
  return S_OK;
}

HRESULT TestScriptContext::callFunction(int32_t, uint32_t function, ScriptArguments*, ScriptResult* result) {
  // Function handles are looked up in callable, apart from the compiled scripts, so the same
  // number may stand in both maps.
  auto found = callable.find(function);
  return found != callable.end() ? found->second(*this, result) : 1;
}

IScriptObject* TestScriptContext::global(const char* name) const {
  auto found = globals.find(name);
  return found != globals.end() ? found->second : nullptr;
}

IScriptObject* TestScriptContext::create(const char* className, std::vector<VariantValue> arguments) {
  auto found = classes.find(className);
  if (found == classes.end()) return nullptr;
  // The record points into the arguments vector, which lives until this call returns; a creator
  // must not keep the record.
  ScriptArguments record{static_cast<int32_t>(arguments.size()), arguments.data(), this};
  return found->second->creator(&record);
}

int32_t TestScriptContext::invoke(IScriptObject* object, int8_t id, std::vector<VariantValue> arguments,
                                  VariantValue* result) {
  ScriptArguments record{static_cast<int32_t>(arguments.size()), arguments.data(), this};
  return object->invoke(id, &record, result);
}

}  // namespace script_test
