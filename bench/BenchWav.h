// A plain 16-bit PCM WAV file of a rising pattern, written for the benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench_wav {

inline void put32(std::FILE* f, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  std::fwrite(b, 1, 4, f);
}
inline void put16(std::FILE* f, uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

// The path, or empty when the file cannot be written.
inline std::string writeWav(const std::string& path, int32_t frames, int32_t channels) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  const uint32_t dataBytes = static_cast<uint32_t>(frames) * channels * 2;
  std::fwrite("RIFF", 1, 4, f);
  put32(f, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  put32(f, 16);
  put16(f, 1);
  put16(f, static_cast<uint16_t>(channels));
  put32(f, 44100);
  put32(f, 44100 * channels * 2);
  put16(f, static_cast<uint16_t>(channels * 2));
  put16(f, 16);
  std::fwrite("data", 1, 4, f);
  put32(f, dataBytes);
  std::vector<int16_t> data(static_cast<size_t>(frames) * channels);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int16_t>(i * 31);
  std::fwrite(data.data(), 2, data.size(), f);
  std::fclose(f);
  return path;
}

}  // namespace bench_wav
