// Narrow text to code points: UTF-8 with Windows-1252 for bytes that are not valid UTF-8, and the
// symbol encoding of symbol-character-set fonts.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace plat::ui::gfx {

std::vector<uint32_t> decodeNarrowText(std::string_view text);
// Each byte through the symbol font encoding (Greek letters, mathematical signs, arrows).
std::vector<uint32_t> decodeSymbolText(std::string_view text);
uint32_t windows1252ToUnicode(uint8_t byte);

}  // namespace plat::ui::gfx
