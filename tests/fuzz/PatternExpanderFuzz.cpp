// Feeds arbitrary bytes as a display pattern, as a skin would name one, to a pattern value over a
// small value table, and walks the same bytes with every reading operation of the tokenizer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/runtime/FMemoryStream.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UPatternValue.h"
#include "framework/ui/views/values/UStreamTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 14)) return 0;
  const std::string pattern(reinterpret_cast<const char*>(data), size);
  {
    FValueTable table;
    table.addIntValue(0, 100000, nullptr, 1, "length")->setValue(3725);
    table.addStringValue(nullptr, 2, "which");
    UPatternValue value(pattern.c_str(), &table);
    CmStr text;
    value.toString(text);
    // Every byte of output comes from the pattern or a value's text: it stays proportional.
    if (static_cast<size_t>(text.length()) > 64 * (size + 1)) __builtin_trap();
  }
  CmRef<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(data), static_cast<int64_t>(size)));
  UStreamTokenizer tokens(input.get());
  tokens.setIdentifierChars("_.");
  CmStr out;
  CmStr key;
  CmStr rest;
  for (int32_t round = 0; tokens.getCurrent() && round < 100000; ++round) {
    switch (static_cast<uint8_t>(tokens.getCurrent()) % 6) {
      case 0: tokens.readIdentifier(out); break;
      case 1: tokens.readToken(out, true); break;
      case 2: tokens.readLine(out); break;
      case 3: tokens.readUntil("=>", out); break;
      case 4: tokens.readChars(out, 3); break;
      default: tokens.skipLine(); break;
    }
    UStreamTokenizer::splitKeyValue(out.text(), key, rest);
    if (!tokens.accept(tokens.getCurrent())) break;
    out = "";
  }
  return 0;
}
