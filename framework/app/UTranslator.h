// UTranslator: the process-wide translation table. Every user-visible text is written as its
// English key and looked up here; the table is filled at start from "translation.xml" beside
// the module (else the module's built-in copy) in the language the user chose, and afterwards
// only grows (skins, module resources). The file is read by a small parser of its own whose
// error report points the translator at the place. UTranslatableText: a constant text of the
// code, translated on first use and kept.
// User-interface thread only; no locks. Returned texts live as long as the translator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/ITranslator.h"

class UTranslator final : public ITranslator {
 public:
  static constexpr int32_t kBuckets = 2048;
  static constexpr int32_t kHashedBytes = 30;
  static constexpr int32_t kBlockSize = 40960;
  static constexpr int32_t kTokenBuffer = 32768;
  static constexpr int32_t kMaxAttributes = 8;
  static constexpr const char* kBuiltInName = "American English (built-in)";
  static constexpr const char* kFileName = "translation.xml";
  static constexpr const char* kRestartText = "You must restart the application for the language switch to take effect.";

  UTranslator();
  ~UTranslator();
  UTranslator(const UTranslator&) = delete;
  UTranslator& operator=(const UTranslator&) = delete;

  // The process-wide table; the application installs it at start.
  static UTranslator& instance();

  // --- ITranslator ---------------------------------------------------------------------------
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  HRESULT loadBuffer(const char* data, int32_t length, int32_t* out) override;
  HRESULT reserved(void* first, void* second) override;
  HRESULT getLanguage(char* buffer) override;
  HRESULT translateInto(const char* key, char* buffer, int32_t size) override;
  void touch(const char* key) override;
  HRESULT loadModuleResource(uintptr_t module, const char* resourceName, const char* uniqueName) override;
  // The translation, else the American English text, else the key; null for null.
  const char* translate(const char* key) override;
  // The key whose translation is the text: the dictionary in bucket order, or without it the
  // English texts; null when none.
  const char* untranslate(const char* text) override;
  // On failure the "Translation Error" box shows the report; entries before the error stay.
  bool parseBuffer(const char* data, int32_t length, bool declareLanguages) override;
  const char* languageName() override;
  int32_t getSystemLanguage() override;
  int32_t getUILanguage() override;

  // --- Loading and choosing --------------------------------------------------------------------
  // The start-up load: the "Language" setting of the application, the module's file, else its
  // resource, then the language is selected.
  bool load(const char* applicationName);
  // The same from a given file (null: none) and, when that fails, the module's resource when
  // `useResource` is set.
  bool loadFrom(const char* applicationName, const char* filePath, bool useResource);
  // The declared language that agrees with the current code in its first two letters fixes the
  // language for the run; none drops the dictionary and falls back to American English.
  void selectLanguage();
  // The user's choice among the declared languages: another language than the one in use is
  // stored for the next start and the restart notice shows; the tables stay as they are.
  void setLanguage(int32_t index);
  // The position of the current code among the declared languages; 0 when absent.
  int32_t getLanguageIndex() const;
  // The current code, else the system language's.
  const char* getLanguageCode() const;
  int32_t languageCount() const { return static_cast<int32_t>(languages.size()); }
  const char* languageCodeAt(int32_t index) const { return languages[index].code; }
  const char* languageNameAt(int32_t index) const { return languages[index].name; }
  // What the "Language" preference offers: the declared names, else the built-in language.
  std::vector<const char*> offeredLanguages() const;

  // The settings-store key of an application ("Software\Quillmark\<name>") and its "Language"
  // value, as setLanguage writes it (null writes the empty text).
  static std::string settingsKey(const char* applicationName);
  static bool storeLanguageCode(const char* applicationName, const char* code);
  static bool readLanguageCode(const char* applicationName, std::string& code);

  // Null when the buffer parses, else the position where the parse stopped, with the report in
  // `errorText`; nothing is stored.
  static const char* checkTranslation(const char* data, int32_t length, CmStr& errorText);
  // The report of an error: the reason, the lines before the position, the marker and what
  // follows it.
  static std::string describeError(const char* data, int32_t length, int32_t position, const char* reason);

  // The dictionary's bucket of a key: over its first 30 bytes, each byte signed.
  static int32_t hashKey(const char* key);
  int32_t bucketSize(int32_t bucket) const;
  bool hasDictionary() const { return buckets != nullptr; }

  // Called by the parser. A declaration counts only while the parse declares languages.
  void addLanguage(const char* code, const char* name);
  void addString(const char* key, const char* language, const char* text);

 private:
  struct Node {
    const char* key;
    const char* text;
    Node* next;
  };
  struct Bucket {
    Node* first = nullptr;
    int32_t count = 0;
  };
  struct LanguageEntry {
    const char* code;
    const char* name;
  };
  struct Pair {
    const char* key;
    const char* text;
  };

  const char* store(const char* text);
  const char* lookup(const char* key) const;
  bool parse(const char* data, int32_t length, bool declare, bool showErrors);
  bool loadResource(uintptr_t module, const char* name, bool declare);
  void showError(const std::string& description);

  std::vector<LanguageEntry> languages;
  std::unique_ptr<Bucket[]> buckets;
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<Pair> englishTexts;
  const char* languageCode = nullptr;
  char codeBuffer[4] = {};
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t blockCapacity = 0;  // of the last block
  size_t blockUsed = 0;
  std::vector<CmStr> loadedResources;
  std::string applicationName;
  bool declaring = false;
};

// A constant user-visible text: the key until first use, its translation from then on.
class UTranslatableText {
 public:
  constexpr explicit UTranslatableText(const char* key) : key(key) {}
  // The shared empty text for a null or empty key.
  const char* text();
  bool isTranslated() const { return translated; }

 private:
  const char* key;
  bool translated = false;
};
