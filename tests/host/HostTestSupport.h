// Small doubles of the host tests: a translation table with a reverse lookup, and a text receiver.
#pragma once

#include <map>
#include <string>

#include "framework/ui/graphics/ITranslator.h"
#include "host/PPort.h"

namespace host_test {

// Installed while it lives; translates the keys of `texts`.
class TranslationTable final : public ITranslator {
 public:
  explicit TranslationTable(std::map<std::string, std::string> texts) : texts(std::move(texts)) {
    previous = ITranslator::install(this);
  }
  ~TranslationTable() { ITranslator::install(previous); }
  TranslationTable(const TranslationTable&) = delete;
  TranslationTable& operator=(const TranslationTable&) = delete;

  HRESULT queryInterface(const GUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  HRESULT loadBuffer(const char*, int32_t, int32_t*) override { return S_FALSE; }
  HRESULT reserved(void*, void*) override { return E_NOTIMPL; }
  HRESULT getLanguage(char*) override { return S_OK; }
  HRESULT translateInto(const char*, char*, int32_t) override { return E_NOTIMPL; }
  void touch(const char*) override {}
  HRESULT loadModuleResource(uintptr_t, const char*, const char*) override { return E_NOTIMPL; }
  const char* translate(const char* key) override {
    auto found = key ? texts.find(key) : texts.end();
    return found == texts.end() ? key : found->second.c_str();
  }
  const char* languageName() override { return "English"; }
  int32_t getSystemLanguage() override { return kEnglish; }
  int32_t getUILanguage() override { return kEnglish; }
  const char* findKey(const char* text) override {
    for (const auto& [key, shown] : texts) {
      if (text && shown == text) return key.c_str();
    }
    return nullptr;
  }

 private:
  std::map<std::string, std::string> texts;
  ITranslator* previous = nullptr;
};

struct TextResult final : ITextReceiver {
  void setText(const char* value) override { text = value ? value : ""; }
  std::string text;
};

}  // namespace host_test
