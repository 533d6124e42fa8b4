// ChunkIo: the chunk walk and the 80-bit extended numbers of AIFF sample rates.
#include "engine/audiofile/ChunkIo.h"

#include <cmath>

namespace chunk_io {

// The first call starts at offset 0 and succeeds only if the container is there; later calls
// accept whatever chunk follows.
bool ChunkWalk::next() {
  const int64_t at = started ? end() : 0;
  const bool first = !started;
  started = true;
  if (stream->seek(at, 0) != at || !readId(stream, chunkId) || !stream->readUInt32(&chunkSize)) return false;
  chunkPosition = at;
  atContainer = isId(chunkId, container);
  if (atContainer && !readId(stream, formType)) return false;
  return !first || atContainer;
}

bool ChunkWalk::isEmpty() const {
  static const char zero[4] = {};
  return isId(chunkId, zero) && chunkSize == 0;
}

double fromExtended(const uint8_t b[10]) {
  const int exponent = ((b[0] & 0x7F) << 8) | b[1];
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = (mantissa << 8) | b[i];
  if (exponent == 0 && mantissa == 0) return 0.0;
  if (exponent == 0x7FFF) return NAN;
  // The mantissa holds its integer bit explicitly, hence the extra 63: exponent 16398 with
  // mantissa 44100 x 2^48 is scaled by 2^-48 and gives 44100.
  const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (b[0] & 0x80) ? -value : value;
}

void toExtended(double value, uint8_t b[10]) {
  std::memset(b, 0, 10);
  // Zero, negative, NaN and infinite values leave ten zero bytes, which fromExtended reads back as
  // 0.
  if (!(value > 0.0) || !std::isfinite(value)) return;
  int exponent = 0;
  const double fraction = std::frexp(value, &exponent);  // value = fraction x 2^exponent, fraction in [0.5, 1)
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  // frexp's fraction lies below 1, so its exponent is one too high here: 44100 gives 16, stored as
  // 16398.
  const int biased = exponent - 1 + 16383;
  b[0] = static_cast<uint8_t>(biased >> 8);
  b[1] = static_cast<uint8_t>(biased);
  for (int i = 0; i < 8; ++i) b[2 + i] = static_cast<uint8_t>(mantissa >> (56 - 8 * i));
}

}  // namespace chunk_io
