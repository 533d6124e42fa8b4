// The boundary to an outside script engine: the records that cross it and the interfaces both
// sides offer. The engine is a component of its own, found under the service category
// "ScriptEngine"; this program ships none. Every operation takes its interface first and answers
// 0 for success. The slots of the interfaces are fixed, unused ones included, because an engine
// built elsewhere calls through them by position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/CmVariant.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/FAllocator.h"
#include "platform/com/ComTypes.h"

class FScriptContext;
struct IScriptContext;
struct IScriptObject;

// VariantValue types only scripts use, beside the integer, float, text, object and owned bits.
namespace script {
inline constexpr uint16_t kEngineAllocated = 0x100;  // a text the engine's allocator made
inline constexpr uint16_t kFunction = 0x200;         // an engine function handle in the low 32 bits
}  // namespace script

// The arguments of a method call or a creator, and the engine context they come from.
struct ScriptArguments {
  int32_t count = 0;
  VariantValue* values = nullptr;
  IScriptContext* context = nullptr;
};
static_assert(offsetof(ScriptArguments, count) == 0 && offsetof(ScriptArguments, values) == 8 &&
              offsetof(ScriptArguments, context) == 16 && sizeof(ScriptArguments) == 24);

struct ScriptPropertyEntry {
  int32_t id;
  const char* name;
  int32_t flags;
};
static_assert(offsetof(ScriptPropertyEntry, name) == 8 && offsetof(ScriptPropertyEntry, flags) == 16 &&
              sizeof(ScriptPropertyEntry) == 24);

struct ScriptMethodEntry {
  int32_t id;
  const char* name;
  int32_t argumentCount;
  int32_t flags;
};
static_assert(offsetof(ScriptMethodEntry, name) == 8 && offsetof(ScriptMethodEntry, argumentCount) == 16 &&
              offsetof(ScriptMethodEntry, flags) == 20 && sizeof(ScriptMethodEntry) == 24);

// What an engine learns of a class: its name, how to make one, its property and method names by id.
// A class without properties or methods lists one placeholder (id 0x80, empty name).
struct ScriptClassDescriptor {
  static constexpr int32_t kPlaceholderId = 0x80;
  using Creator = IScriptObject* (*)(ScriptArguments* arguments);
  char name[100];
  Creator creator;
  int32_t propertyCount;
  const ScriptPropertyEntry* properties;
  int32_t methodCount;
  const ScriptMethodEntry* methods;
};
static_assert(offsetof(ScriptClassDescriptor, creator) == 104 && offsetof(ScriptClassDescriptor, propertyCount) == 112 &&
              offsetof(ScriptClassDescriptor, properties) == 120 && offsetof(ScriptClassDescriptor, methodCount) == 128 &&
              offsetof(ScriptClassDescriptor, methods) == 136 && sizeof(ScriptClassDescriptor) == 144);

// Names the source of a script text; `size` is the record's own size.
struct ScriptSourceInfo {
  int32_t size = static_cast<int32_t>(sizeof(ScriptSourceInfo));
  const char* name = nullptr;
  int32_t reserved = 0;
};
static_assert(offsetof(ScriptSourceInfo, name) == 8 && offsetof(ScriptSourceInfo, reserved) == 16 &&
              sizeof(ScriptSourceInfo) == 24);

// A compile or run error as the engine reports it; the host reads the named fields only.
struct ScriptError {
  int32_t engineData[2] = {};
  int32_t code = 0;
  const char* description = nullptr;
  const char* sourceName = nullptr;
  int32_t line = 0;
  int32_t engineData2 = 0;
  const char* extra = nullptr;
};
static_assert(offsetof(ScriptError, code) == 8 && offsetof(ScriptError, description) == 16 &&
              offsetof(ScriptError, sourceName) == 24 && offsetof(ScriptError, line) == 32 &&
              offsetof(ScriptError, extra) == 40);

// A value the engine hands back, with the allocator that made any text it holds.
struct ScriptResult {
  ScriptResult() = default;
  explicit ScriptResult(IMemoryAllocator* allocator) : allocator(allocator) {}
  ScriptResult(const ScriptResult&) = delete;
  ScriptResult& operator=(const ScriptResult&) = delete;
  ~ScriptResult() { clear(); }

  // An engine-made text (kEngineAllocated) goes back to its allocator, once; then the value is
  // cleared as a VariantValue, which frees or releases what it owns otherwise.
  void clear();

  VariantValue value;
  IMemoryAllocator* allocator = nullptr;
};
static_assert(sizeof(VariantValue) == 16 && offsetof(ScriptResult, allocator) == 16 && sizeof(ScriptResult) == 24);
// The name the widgets' script methods know the same holder by.
using VariantHolder = ScriptResult;

// Host objects as scripts see them; ids are the class descriptor's. Non-zero: not handled.
struct IScriptObject : public IUnknown {
  virtual const ScriptClassDescriptor* getClass() = 0;
  virtual int32_t setProperty(int8_t id, const VariantValue* value, void* context) = 0;
  virtual int32_t getProperty(int8_t id, VariantValue* value, void* context) = 0;
  virtual int32_t invoke(int8_t id, ScriptArguments* arguments, VariantValue* result) = 0;

 protected:
  ~IScriptObject() = default;
};

struct IScriptErrorHandler {
  virtual void reportError(void* reserved, const ScriptError* error) = 0;

 protected:
  ~IScriptErrorHandler() = default;
};

// A function of the host that scripts call by name; its arguments are the engine's business.
using ScriptHostFunction = int32_t (*)(void* engineData);

struct IScriptContext : public IUnknown {
  virtual HRESULT setHost(FScriptContext* host) = 0;                  // 3
  virtual FScriptContext* getHost() = 0;                              // 4
  virtual HRESULT setErrorHandler(IScriptErrorHandler* handler) = 0;  // 5
  virtual HRESULT print(const char* text, int32_t reserved) = 0;     // 6
  virtual HRESULT registerClass(const ScriptClassDescriptor* descriptor) = 0;
  // The engine keeps the reference it is given.
  virtual HRESULT setGlobal(const char* name, IScriptObject* object) = 0;
  virtual HRESULT registerFunction(const char* name, ScriptHostFunction function, int32_t argumentCount,
                                   int32_t flags) = 0;  // 9
  virtual HRESULT unusedSlot10() = 0;
  virtual HRESULT unusedSlot11() = 0;
  virtual HRESULT compile(uint32_t* handle, const char* text, int32_t length, int32_t reserved,
                          const ScriptSourceInfo* source) = 0;                     // 12
  virtual HRESULT run(uint32_t handle, ScriptResult* result) = 0;                 // 13
  virtual HRESULT releaseScript(uint32_t handle) = 0;                             // 14
  virtual HRESULT callFunction(int32_t reserved, uint32_t function, ScriptArguments* arguments,
                               ScriptResult* result) = 0;  // 15

 protected:
  ~IScriptContext() = default;
};

struct IScriptEngine : public IUnknown {
  // Non-zero refuses the engine.
  virtual HRESULT initialize(IUnknown* hostServices) = 0;  // 3
  virtual HRESULT unusedSlot4() = 0;
  // A new context with one reference.
  virtual HRESULT createContext(IScriptContext** context, int32_t reserved) = 0;  // 5

 protected:
  ~IScriptEngine() = default;
};
