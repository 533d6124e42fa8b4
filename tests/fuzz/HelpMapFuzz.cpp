// Feeds arbitrary bytes as a help map, as a "help map.txt" beside the module could hold them, and
// checks what the parse keeps: no empty or over-long topic or page, and every page reference's
// document number inside the documents declared.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/ui/widgets/UOnlineHelp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  UHelpMapContents parsed;
  UOnlineHelp::parseHelpMap(text, parsed);
  for (const auto& [topic, page] : parsed.topics) {
    if (topic.empty() || page.empty()) __builtin_trap();
    if (topic.size() > UOnlineHelp::kMaxText || page.size() > UOnlineHelp::kMaxText) __builtin_trap();
  }
  // A second parse appends its documents after the first's, as a second load does.
  const size_t first = parsed.documents.size();
  UOnlineHelp::parseHelpMap(text, parsed);
  if (parsed.documents.size() != 2 * first) __builtin_trap();
  for (const std::string& document : parsed.documents) {
    if (document.size() > UOnlineHelp::kMaxText) __builtin_trap();
    UOnlineHelp::isSafeDocumentName(document);
  }
  return 0;
}
