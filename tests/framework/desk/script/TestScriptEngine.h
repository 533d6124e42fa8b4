// A script engine for the tests: registered under "ScriptEngine", it answers the engine's slots
// and keeps what the host handed it (globals, classes, functions, printed texts). Its "programs"
// are test functions chosen by the exact source text; compiling any other text fails and reports
// an error. A program calls back through the objects' script faces, as a real engine would.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <cstring>

#include "framework/core/CmObject.h"
#include "framework/runtime/FConsole.h"
#include "framework/desk/script/IScriptEngine.h"

namespace script_test {

class TestScriptContext;

// What a program or a function does; its answer is the engine's status.
using Program = std::function<HRESULT(TestScriptContext& context, ScriptResult* result)>;

// How the next engines behave, and what happened to them. Reset by `reset()`.
struct EngineLog {
  HRESULT initializeAnswer = 0;
  bool offersEngine = true;  // whether the service answers the engine's id
  int32_t servicesMade = 0;
  int32_t servicesAlive = 0;
  int32_t initializeCalls = 0;
  int32_t compileCalls = 0;
  int32_t contextsAlive = 0;
  std::vector<uint32_t> releasedScripts;
  std::map<std::string, Program> programs;  // by source text
  std::string lastSourceName;
  int32_t lastLength = 0;
};
EngineLog& log();
// Registers the engine's component once and empties the log.
void reset();

class TestScriptContext final : public IScriptContext {
 public:
  TestScriptContext();
  ~TestScriptContext();

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return static_cast<uint32_t>(++references); }
  uint32_t release() override;
  HRESULT setHost(FScriptContext* value) override;
  FScriptContext* getHost() override { return host; }
  HRESULT setErrorHandler(IScriptErrorHandler* handler) override;
  HRESULT print(const char* text, int32_t reserved) override;
  HRESULT registerClass(const ScriptClassDescriptor* descriptor) override;
  HRESULT setGlobal(const char* name, IScriptObject* object) override;
  HRESULT registerFunction(const char* name, ScriptHostFunction function, int32_t argumentCount,
                           int32_t flags) override;
  HRESULT unusedSlot10() override { return 1; }
  HRESULT unusedSlot11() override { return 1; }
  HRESULT compile(uint32_t* handle, const char* text, int32_t length, int32_t reserved,
                  const ScriptSourceInfo* source) override;
  HRESULT run(uint32_t handle, ScriptResult* result) override;
  HRESULT releaseScript(uint32_t handle) override;
  HRESULT callFunction(int32_t reserved, uint32_t function, ScriptArguments* arguments, ScriptResult* result) override;

  // A global by name, or null.
  IScriptObject* global(const char* name) const;
  // A new object of a registered class through its creator (the caller's reference), or null.
  IScriptObject* create(const char* className, std::vector<VariantValue> arguments);
  // Calls a method with these arguments; the status.
  int32_t invoke(IScriptObject* object, int8_t id, std::vector<VariantValue> arguments, VariantValue* result);

  FScriptContext* host = nullptr;
  IScriptErrorHandler* errorHandler = nullptr;
  std::vector<std::string> printed;
  std::vector<std::string> globalOrder;
  std::map<std::string, const ScriptClassDescriptor*> classes;
  std::map<std::string, ScriptHostFunction> functions;
  std::map<uint32_t, Program> callable;  // function handles scripts hand out

 private:
  int32_t references = 1;
  std::map<std::string, IScriptObject*> globals;  // one reference each
  std::map<uint32_t, Program> compiled;
  uint32_t nextHandle = 1;
};

// A console that keeps what is written on it.
class LineConsole : public FConsole {
 public:
  CM_DECLARE_CLASS_NAME(LineConsole, FConsole)
  int32_t write(const char* text) override {
    written += text;
    return static_cast<int32_t>(std::strlen(text));
  }
  char readChar() override { return 0; }
  std::string written;
};

// The error a failed compile reports: code 7 at line 1 of the source, "unknown program".
inline constexpr int32_t kCompileErrorCode = 7;

}  // namespace script_test
