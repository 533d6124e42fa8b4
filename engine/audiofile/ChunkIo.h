// Four-character chunk ids on support streams, and the 80-bit rates of AIFF.
#pragma once

#include <cstdint>
#include <cstring>

#include "support/VstFileStream.h"

namespace chunk_io {
inline bool readId(VstFileStream* s, char id[4]) { return s->readFully(id, 4); }
inline bool isId(const char id[4], const char* name) { return std::memcmp(id, name, 4) == 0; }
inline bool writeId(VstFileStream* s, const char* name) { return s->writeFully(name, 4); }

// IEEE 754 extended precision, big-endian: sign and 15-bit exponent, 64-bit mantissa.
double fromExtended(const uint8_t bytes[10]);
void toExtended(double value, uint8_t bytes[10]);
}  // namespace chunk_io
