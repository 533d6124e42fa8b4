// A plain 16-bit PCM file of a rising pattern, written for the benchmarks: WAV up to six
// channels (the WAV reader takes no more), AIFF above.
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

inline void putBig32(std::FILE* f, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  std::fwrite(b, 1, 4, f);
}
inline void putBig16(std::FILE* f, uint16_t v) {
  const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
  std::fwrite(b, 1, 2, f);
}

// The same pattern as an AIFF file at 44.1 kHz; the path, or empty when it cannot be written.
inline std::string writeAiff(const std::string& path, int32_t frames, int32_t channels) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  const uint32_t dataBytes = static_cast<uint32_t>(frames) * channels * 2;
  std::fwrite("FORM", 1, 4, f);
  putBig32(f, 4 + 26 + 16 + dataBytes);
  std::fwrite("AIFFCOMM", 1, 8, f);
  putBig32(f, 18);
  putBig16(f, static_cast<uint16_t>(channels));
  putBig32(f, static_cast<uint32_t>(frames));
  putBig16(f, 16);
  // 44100 as an 80-bit extended float.
  const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  std::fwrite(rate, 1, 10, f);
  std::fwrite("SSND", 1, 4, f);
  putBig32(f, 8 + dataBytes);
  putBig32(f, 0);
  putBig32(f, 0);
  for (size_t i = 0; i < static_cast<size_t>(frames) * channels; ++i) putBig16(f, static_cast<uint16_t>(int16_t(i * 31)));
  std::fclose(f);
  return path;
}

// `stem` plus the extension of the format the channel count needs.
inline std::string writeSample(const std::string& stem, int32_t frames, int32_t channels) {
  return channels > 6 ? writeAiff(stem + ".aif", frames, channels) : writeWav(stem + ".wav", frames, channels);
}

}  // namespace bench_wav
