// OptionalModule and IntFloatConverterModule: an optional faster converter loaded at run time.
#pragma once

#include <cstdint>

class IntFloatConverter;

// The generic loader loads nothing and hands back the fallback.
class OptionalModule {
 public:
  virtual ~OptionalModule() { unload(); }
  virtual bool load(const char* folder);
  virtual void unload();
  // The module's object for the fallback, or the fallback itself.
  virtual void* create(void* fallback, int32_t argument);
  // A text of the module's string table as narrow text; null when there is none or it does not fit.
  virtual char* getText(int32_t id, char* buffer, int32_t size);
  virtual int32_t unused() { return 0; }

  bool isLoaded() const { return handle != nullptr; }

 protected:
  using CreateFunction = void* (*)(void* fallback, int32_t argument);
  using TextFunction = const char16_t* (*)(int32_t id);
  // Loads `file` from `folder` when it exports "Check<name>" answering `version`.
  bool loadNamed(const char* folder, const char* file, const char* interfaceName, int32_t version);

  void* handle = nullptr;
  CreateFunction createFunction = nullptr;
  TextFunction textFunction = nullptr;
};

// "convif.opt" from the plug-in's own folder; interface "IntFloatConverter", version 3.
class IntFloatConverterModule : public OptionalModule {
 public:
  bool load(const char* folder) override;
  IntFloatConverter* createConverter(IntFloatConverter* fallback, int32_t argument) {
    return static_cast<IntFloatConverter*>(create(fallback, argument));
  }
};
