// ITranslator: the translation table and the user-interface language as the drawing values and
// every layer above them ask for them. The translation table of the application layer installs
// itself at start-up; until then texts stay their keys and the language is English.
#pragma once

#include <cstdint>

#include "framework/core/InterfaceIds.h"
#include "platform/com/ComTypes.h"

// The COM face comes first, in the table's published slot order (IID_ITranslator,
// IID_ITranslator2); the in-process queries follow it. User-interface thread only.
class ITranslator : public IUnknown {
 public:
  // Language indexes of the framework's language table that the drawing code tests for.
  static constexpr int32_t kEnglish = 0;
  static constexpr int32_t kJapanese = 3;
  static constexpr int32_t kChinese = 9;
  static constexpr int32_t kKorean = 17;
  static constexpr int32_t kRussian = 23;

  // --- COM face -------------------------------------------------------------------------
  // Parses translation text without declaring languages; `out` (may be null) gets 0.
  virtual HRESULT loadBuffer(const char* data, int32_t length, int32_t* out) = 0;
  virtual HRESULT reserved(void* first, void* second) = 0;
  // The current two-letter code into a buffer of at least 3 bytes; null is ignored.
  virtual HRESULT getLanguage(char* buffer) = 0;
  // At most size - 1 characters of the translation, always terminated.
  virtual HRESULT translateInto(const char* key, char* buffer, int32_t size) = 0;
  virtual void touch(const char* key) = 0;
  // A translation resource of a module (0: the program), loaded once per unique name.
  virtual HRESULT loadModuleResource(uintptr_t module, const char* resourceName, const char* uniqueName) = 0;

  // --- In-process queries ------------------------------------------------------------------
  // The translation of the key, else the key itself; null for null. The text lives as long as
  // the translator.
  virtual const char* translate(const char* key) = 0;
  // The name of the selected user-interface language, else that of the system's language.
  virtual const char* languageName() = 0;
  // Indexes of the language table: the system's default language, and the user-interface
  // language (the selected one, else the system's).
  virtual int32_t getSystemLanguage() = 0;
  virtual int32_t getUILanguage() = 0;
  // The key whose translation is exactly `text`, else null: names shown translated are found
  // again under their keys.
  virtual const char* untranslate(const char* text) {
    (void)text;
    return nullptr;
  }
  // Parses translation text into the table (declaring its languages when asked, as a skin's
  // translation files do); false on a parse error, which the table reports itself.
  virtual bool parseBuffer(const char* data, int32_t length, bool declareLanguages) {
    (void)data, (void)length, (void)declareLanguages;
    return false;
  }

  // Japanese, Chinese and Korean.
  static bool isAsianLanguage(int32_t index) { return index == kJapanese || index == kChinese || index == kKorean; }
  // Whether the byte starts a two-byte character in the language; the byte after it belongs to
  // the same character. Languages without double-byte characters have no lead bytes.
  static bool isLeadByte(int32_t index, uint8_t byte) {
    switch (index) {
      case kJapanese: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
      case kChinese: return byte >= 0x81 && byte <= 0xFC;
      case kKorean: return byte >= 0x81 && byte <= 0xBF;
      default: return false;
    }
  }

  // The installed translator, else the built-in one (keys as texts, English everywhere).
  static ITranslator& get();
  // Null goes back to the built-in one. Answers the translator installed before (null for the
  // built-in one). The caller keeps the translator alive while it is installed.
  static ITranslator* install(ITranslator* translator);

 protected:
  ~ITranslator() = default;
};
