// Bitwise raster operations: the 16 binary (pen over destination) and 256 ternary (pattern, source,
// destination) truth tables, evaluated on whole native pixel values.
#pragma once

#include <cstdint>

namespace plat::ui::gfx {

// R2_ modes 1-16: mode − 1 is the truth table, bit (pen << 1 | dst) giving the result.
inline uint32_t rop2(int32_t mode, uint32_t pen, uint32_t dst) {
  switch (mode) {
    case 13: return pen;        // R2_COPYPEN
    case 11: return dst;        // R2_NOP
    case 6: return ~dst;        // R2_NOT
    case 7: return pen ^ dst;   // R2_XORPEN
    case 10: return ~(pen ^ dst);  // R2_NOTXORPEN
    case 15: return pen | dst;  // R2_MERGEPEN
    case 9: return pen & dst;   // R2_MASKPEN
    default: break;
  }
  const uint32_t table = static_cast<uint32_t>(mode - 1) & 0xFu;
  uint32_t out = 0;
  if (table & 1u) out |= ~pen & ~dst;
  if (table & 2u) out |= ~pen & dst;
  if (table & 4u) out |= pen & ~dst;
  if (table & 8u) out |= pen & dst;
  return out;
}

// The truth table byte of a ternary code (bits 16-23), bit (pat << 2 | src << 1 | dst).
inline uint8_t rop3Table(uint32_t code) { return static_cast<uint8_t>(code >> 16); }

inline uint32_t rop3(uint8_t table, uint32_t pat, uint32_t src, uint32_t dst) {
  switch (table) {
    case 0xCC: return src;
    case 0x33: return ~src;
    case 0x88: return src & dst;
    case 0xEE: return src | dst;
    case 0x66: return src ^ dst;
    case 0x99: return ~(src ^ dst);
    case 0x55: return ~dst;
    case 0xF0: return pat;
    case 0xAA: return dst;
    case 0x00: return 0;
    case 0xFF: return ~0u;
    default: break;
  }
  uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(table & (1u << i))) continue;
    out |= ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dst : ~dst);
  }
  return out;
}

// Whether a ternary operation reads the source, the pattern or the destination at all.
inline bool rop3UsesSource(uint8_t t) { return ((t >> 2) & 0x33u) != (t & 0x33u); }
inline bool rop3UsesPattern(uint8_t t) { return ((t >> 4) & 0x0Fu) != (t & 0x0Fu); }

}  // namespace plat::ui::gfx
