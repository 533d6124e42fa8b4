// Feeds arbitrary bytes to the translation file parser: once only checked, with its error
// report, and once into a table of its own, whose lookups must then answer for every key.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/app/UTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const auto length = static_cast<int32_t>(size);
  CmStr report;
  const char* stop = UTranslator::checkTranslation(text, length, report);
  if (stop && (stop < text || stop > text + size)) __builtin_trap();
  // The table parses the input twice: the second pass meets every key already stored.
  UTranslator table;
  table.parseBuffer(text, length, true);
  table.parseBuffer(text, length, false);
  for (int32_t i = 0; i < table.languageCount(); ++i)
    if (std::strlen(table.languageCodeAt(i)) > static_cast<size_t>(UTranslator::kTokenBuffer)) __builtin_trap();
  char buffer[16];
  table.translateInto("Cancel", buffer, sizeof buffer);
  table.untranslate(table.translate("Cancel"));
  table.selectLanguage();
  table.translate("Cancel");
  return 0;
}
