// The host side of the script engine: the registry that loads the engine once, the host context
// that owns one engine context and hears its errors, and a compiled script. Without an engine
// (none ships) no context is made and nothing compiles. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/desk/script/IScriptEngine.h"

class CmVariant;
class FConsole;

// One loaded engine: its interface and the service object it came from.
class ScriptEngineEntry : public CmObject {
 public:
  // Takes over one reference to each.
  ScriptEngineEntry(IScriptEngine* engine, CmObject* service) : engine(engine), service(service) {}
  ScriptEngineEntry(const ScriptEngineEntry&) = delete;
  ~ScriptEngineEntry() override;
  CmObject* clone() const override { return nullptr; }
  IScriptEngine* getEngine() const { return engine; }

 private:
  IScriptEngine* engine;
  CmObject* service;
};

class ScriptEngineRegistry : public CmObject {
  CM_CLASS_NAME_OPERATIONS(ScriptEngineRegistry, CmObject)

 public:
  static constexpr const char* kCategory = "ScriptEngine";

  // The first registry constructed is the shared one until it is destroyed.
  ScriptEngineRegistry();
  ScriptEngineRegistry(const ScriptEngineRegistry&) = delete;
  // Releases every engine.
  ~ScriptEngineRegistry() override;
  CmObject* clone() const override { return nullptr; }
  static ScriptEngineRegistry* getShared();

  // A new engine context (the caller's reference), loading the engine on first need; null
  // without one. A missing or refusing engine is looked for again next time.
  IScriptContext* createContext();
  int32_t countEngines() const { return engines.count(); }

 private:
  CmLinkedList engines;
};

class FScriptContext : public CmObject, public IScriptErrorHandler {
  CM_CLASS_NAME_OPERATIONS(FScriptContext, CmObject)

 public:
  // Takes over the context's reference and makes itself its host and error handler.
  explicit FScriptContext(IScriptContext* engineContext);
  FScriptContext(const FScriptContext&) = delete;
  ~FScriptContext() override;
  CmObject* clone() const override { return nullptr; }

  IScriptContext* getEngineContext() const { return engineContext; }
  // Error reports go to the console when one is attached (a reference is kept), else nowhere.
  void setConsole(FConsole* console);
  FConsole* getConsole() const { return console; }

  // The engine's handle, or 0: at once for a null or empty text. A negative length means the
  // text's own length.
  uint32_t compile(const char* text, int32_t length, const ScriptSourceInfo* source);

  // "<source>(<line>): Error <code>: '<description>' <extra>" on the console; a code of 0 is left
  // out.
  void reportError(void* reserved, const ScriptError* error) override;

 private:
  IScriptContext* engineContext;
  FConsole* console = nullptr;
};

class FScript : public CmObject {
  CM_CLASS_NAME_OPERATIONS(FScript, CmObject)

 public:
  // Holds a reference to the context; the handle is the engine's.
  FScript(uint32_t handle, FScriptContext* context);
  FScript(const FScript&) = delete;
  ~FScript() override;
  CmObject* clone() const override { return nullptr; }

  uint32_t getHandle() const { return handle; }
  FScriptContext* getContext() const { return context; }
  // Whether the engine ran it; the script's result goes to the receiver when one is given.
  bool run(CmVariant* result);

 private:
  uint32_t handle;
  FScriptContext* context;
};
