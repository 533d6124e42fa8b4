// A translation table for tests of the drawing values and the layers above them: chosen
// languages, and translations looked up in `texts`. Installed while it lives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "framework/ui/graphics/ITranslator.h"

namespace graphics_test {

// A test translation table that answers from its public fields, which a test may change at any
// time. The constructor installs it and keeps the table it displaced, and the destructor puts that
// one back, so nested stubs must end in reverse order. Copying is deleted because a copy would run
// the same restoring destructor. The reference counts are constant, so the declaring scope alone
// ends its life.
class LanguageStub final : public ITranslator {
 public:
  LanguageStub(int32_t systemLanguage, int32_t uiLanguage);
  ~LanguageStub();
  LanguageStub(const LanguageStub&) = delete;
  LanguageStub& operator=(const LanguageStub&) = delete;

  HRESULT queryInterface(const GUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  HRESULT loadBuffer(const char*, int32_t, int32_t*) override { return S_FALSE; }
  HRESULT reserved(void*, void*) override { return E_NOTIMPL; }
  // The two-letter code, when one is set.
  HRESULT getLanguage(char* buffer) override {
    // The size 3 covers two characters and the terminator, so "deu" arrives as "de". With no code
    // set the buffer stays untouched.
    if (buffer && !languageCode.empty()) std::snprintf(buffer, 3, "%s", languageCode.c_str());
    return S_OK;
  }
  HRESULT translateInto(const char*, char*, int32_t) override { return E_NOTIMPL; }
  void touch(const char*) override {}
  HRESULT loadModuleResource(uintptr_t, const char*, const char*) override { return S_FALSE; }
  const char* translate(const char* key) override {
    if (!key) return nullptr;
    const auto it = texts.find(key);
    return it == texts.end() ? key : it->second.c_str();
  }
  const char* untranslate(const char* text) override {
    // The scan runs in key order, so among keys sharing one text the alphabetically first wins.
    for (const auto& [key, shown] : texts) {
      if (text && shown == text) return key.c_str();
    }
    return nullptr;
  }
  const char* languageName() override { return name.c_str(); }
  int32_t getSystemLanguage() override { return system; }
  int32_t getUILanguage() override { return ui; }

  std::map<std::string, std::string> texts;
  std::string languageCode;
  std::string name = "Stub";

 private:
  int32_t system;
  int32_t ui;
  ITranslator* previous;
};

}  // namespace graphics_test
