/*
 * Compiles script text through an engine component and runs it, turning results into framework
 * variants. The registry starts the engine when a context is first asked for and keeps it for
 * later ones. A host context wraps an engine context, receives its errors and prints them to a
 * console. Compiling yields a handle, and a script object pairs that handle with a counted
 * reference to its context until it is destroyed.
 */
#include "framework/desk/script/FScript.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/app/UTranslator.h"
#include "framework/core/CmVariant.h"
#include "framework/runtime/FComponentRegistry.h"
#include "framework/runtime/FConsole.h"
#include "framework/runtime/FServiceManager.h"

namespace {
ScriptEngineRegistry* sharedRegistry = nullptr;
UTranslatableText errorFormat("%s(%d): Error %s: '%s' %s\n");

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// The format is the translation's, so it cannot be checked at compile time.
void printTo(FConsole& console, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  console.vprintf(format, arguments);
  va_end(arguments);
}
}  // namespace

void ScriptResult::clear() {
  // Text the engine allocated goes back through the allocator, and the emptied value then leaves
  // the general clear below nothing to free twice.
  if ((value.type & VariantValue::kText) != 0 && (value.type & script::kEngineAllocated) != 0) {
    if (value.value.text != nullptr && allocator != nullptr) allocator->free(value.value.text);
    // The allocator's text is never the C heap's, even when the engine also marked it owned.
    value.type = static_cast<uint16_t>(value.type & ~VariantValue::kOwned);
    value.value.raw = 0;
  }
  value.clear();
}

// --- Engines -------------------------------------------------------------------------------------

ScriptEngineEntry::~ScriptEngineEntry() {
  if (engine != nullptr) engine->release();
  if (service != nullptr) service->decrementRefCount();
}

ScriptEngineRegistry::ScriptEngineRegistry() {
  // The first registry becomes the shared one; one made while it lives works on its own and leaves
  // the pointer alone.
  if (sharedRegistry == nullptr) sharedRegistry = this;
}

ScriptEngineRegistry::~ScriptEngineRegistry() {
  engines.setOwnership(kCmOwned);
  engines.removeAll();
  if (sharedRegistry == this) sharedRegistry = nullptr;
}

ScriptEngineRegistry* ScriptEngineRegistry::getShared() { return sharedRegistry; }

IScriptContext* ScriptEngineRegistry::createContext() {
  // The engine is started on demand. A failed start adds no entry, so the next call tries again.
  if (engines.count() == 0) {
    CmObject* service = FComponentRegistry::instance()->createInstance(nullptr, kCategory, 0);
    if (service != nullptr) {
      IScriptEngine* engine = nullptr;
      if (service->queryInterface(IID_IScriptEngine, reinterpret_cast<void**>(&engine)) == S_OK && engine != nullptr) {
        if (engine->initialize(FServiceManager::hostContext()) != S_OK) {
          engine->release();
          engine = nullptr;
        } else {
          // The entry takes over both references, the engine's and the service's; on the failure
          // paths they are dropped here instead.
          engines.add(new ScriptEngineEntry(engine, service));
        }
      } else {
        engine = nullptr;
      }
      if (engine == nullptr) service->decrementRefCount();
    }
  }
  auto* entry = static_cast<ScriptEngineEntry*>(engines.at(0));
  if (entry == nullptr) return nullptr;
  IScriptContext* context = nullptr;
  return entry->getEngine()->createContext(&context, 0) == S_OK ? context : nullptr;
}

// --- Host context ----------------------------------------------------------------------------------

FScriptContext::FScriptContext(IScriptContext* engineContext) : engineContext(engineContext) {
  // No reference is added although the destructor releases one: the caller's reference passes to
  // this object.
  if (engineContext != nullptr) {
    engineContext->setErrorHandler(this);
    engineContext->setHost(this);
  }
}

FScriptContext::~FScriptContext() {
  if (engineContext != nullptr) engineContext->release();
  if (console != nullptr) console->decrementRefCount();
}

void FScriptContext::setConsole(FConsole* value) {
  if (value == console) return;
  // Counting the new console first keeps it alive even if the old one held the last other
  // reference to it.
  if (value != nullptr) value->incrementRefCount();
  if (console != nullptr) console->decrementRefCount();
  console = value;
}

uint32_t FScriptContext::compile(const char* text, int32_t length, const ScriptSourceInfo* source) {
  if (text == nullptr || *text == '\0' || engineContext == nullptr) return 0;
  // A negative length means the text ends at its null character.
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  uint32_t handle = 0;
  // Zero stands for failure, and FScript's destructor skips the release for it.
  return engineContext->compile(&handle, text, length, 0, source) == S_OK ? handle : 0;
}

void FScriptContext::reportError(void* reserved, const ScriptError* error) {
  (void)reserved;
  if (console == nullptr || error == nullptr) return;
  char code[20] = "";
  // Code 0 leaves this text empty. The longest 32-bit value, -2147483648, needs 12 bytes with its
  // terminator, so 20 are enough.
  if (error->code != 0) std::snprintf(code, sizeof code, "%d", error->code);
  printTo(*console, errorFormat.text(), orEmpty(error->sourceName), error->line, code,
                   orEmpty(error->description), orEmpty(error->extra));
}

// --- Compiled scripts ------------------------------------------------------------------------------

FScript::FScript(uint32_t handle, FScriptContext* context) : handle(handle), context(context) {
  if (context != nullptr) context->incrementRefCount();
}

FScript::~FScript() {
  if (context != nullptr) {
    // The handle is released before the context's count drops, because that drop may destroy the
    // engine context needed here.
    if (handle != 0 && context->getEngineContext() != nullptr) context->getEngineContext()->releaseScript(handle);
    context->decrementRefCount();
  }
}

bool FScript::run(CmVariant* result) {
  IScriptContext* engine = context != nullptr ? context->getEngineContext() : nullptr;
  if (engine == nullptr) return false;
  if (result == nullptr) return engine->run(handle, nullptr) == S_OK;
  ScriptResult record(defaultMemoryAllocator);
  const bool ran = engine->run(handle, &record) == S_OK;
  if (ran) {
    // The receiver copies what it holds; the script's own bits (engine text, function) are not
    // the framework's to read.
    VariantValue plain;
    // Text marked as engine-allocated, for example, is passed on as kText alone.
    plain.type = static_cast<uint16_t>(record.value.type & (VariantValue::kInt64 | VariantValue::kDouble |
                                                            VariantValue::kText | VariantValue::kInterface));
    plain.value.raw = record.value.value.raw;
    result->fromVariantValue(plain);
    // The record still owns the text, so the borrowed view is emptied before the record frees it.
    plain.type = VariantValue::kEmpty;
  }
  // Done after a failed run too, in case the engine had already filled the record.
  record.clear();
  return ran;
}
