// The sample files and signals of SampleFiles.h.
#include "tests/common/samples/SampleFiles.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <type_traits>

namespace sample_files {
namespace {

// Generates interleaved test signals, writes them as WAV or AIFF files, and reads float WAV files
// back. Each writer assembles the whole file in memory, header first, and saves it in one go, so
// the chunk sizes are computed from the sample count beforehand. The reader accepts just the fixed
// 44-byte header layout that the WAV writers produce.
int16_t toPcm16(double x) {
  // 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 scales to 32768 and has to be clamped to
  // 32767.
  const double scaled = std::round(x * 32768.0);
  return static_cast<int16_t>(scaled > 32767.0 ? 32767.0 : (scaled < -32768.0 ? -32768.0 : scaled));
}

// Bytes of a file in the making, in either byte order.
struct Bytes {
  std::vector<uint8_t> data;
  void text(const char* s) { data.insert(data.end(), s, s + std::strlen(s)); }
  // Writes the low n bytes, lowest first, and drops the rest: 0x0102 with n = 2 gives 02 01.
  void little(uint32_t v, int32_t n) {
    for (int32_t b = 0; b < n; ++b) data.push_back(uint8_t(v >> (8 * b)));
  }
  void big(uint32_t v, int32_t n) {
    for (int32_t b = n - 1; b >= 0; --b) data.push_back(uint8_t(v >> (8 * b)));
  }
  bool save(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first in the condition so that the file is closed even after a short write; its
    // result counts because buffered bytes may fail to reach the file only then.
    return std::fclose(f) == 0 && written;
  }
};

// The canonical 44-byte WAV header: format 1 (integers) or 3 (floats), no extensions.
Bytes wavHeader(int32_t channels, int32_t rate, uint32_t format, uint32_t bytes, uint32_t dataBytes) {
  Bytes out;
  out.text("RIFF");
  // The RIFF size leaves out the first 8 bytes: 44 - 8 = 36, plus the samples.
  out.little(36 + dataBytes, 4);
  out.text("WAVEfmt ");
  out.little(16, 4);
  out.little(format, 2);
  out.little(uint32_t(channels), 2);
  out.little(uint32_t(rate), 4);
  // Bytes per second, then bytes per frame and bits per sample: 16-bit stereo at 44100 gives
  // 176400, 4 and 16.
  out.little(uint32_t(rate) * uint32_t(channels) * bytes, 4);
  out.little(uint32_t(channels) * bytes, 2);
  out.little(8 * bytes, 2);
  out.text("data");
  out.little(dataBytes, 4);
  return out;
}

// The samples go in at once where the machine's byte order is the file's: the tests write millions
// of samples, built without optimisation, and a call a byte took a good share of some suites' time.
template <class T>
bool writeFrames(const std::string& path, const Frames<T>& f) {
  constexpr uint32_t bytes = sizeof(T);
  Bytes out = wavHeader(f.channels, f.rate, std::is_floating_point_v<T> ? 3 : 1, bytes,
                        static_cast<uint32_t>(f.samples.size()) * bytes);
  if constexpr (std::endian::native == std::endian::little) {
    const size_t at = out.data.size();
    out.data.resize(at + f.samples.size() * bytes);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!f.samples.empty()) std::memcpy(out.data.data() + at, f.samples.data(), f.samples.size() * bytes);
  } else {
    for (const T s : f.samples) {
      uint32_t word = 0;
      std::memcpy(&word, &s, bytes);
      out.little(word, bytes);
    }
  }
  return out.save(path);
}

}  // namespace

Pcm16 sine(int32_t frames, int32_t channels, bool distinct) {
  Pcm16 f{channels, 44100, std::vector<int16_t>(size_t(frames) * size_t(channels))};
  for (int32_t c = 0; c < channels; ++c) {
    // The phase step per frame. Every channel starts at phase zero, so the first frame is silent.
    const double w = 2.0 * std::numbers::pi * (440.0 + (distinct ? 110.0 * c : 0.0)) / f.rate;
    for (int32_t i = 0; i < frames; ++i) f.samples[size_t(i) * size_t(channels) + size_t(c)] = toPcm16(std::sin(w * i));
  }
  return f;
}

Pcm16 constant(int32_t frames, const std::vector<double>& levels) {
  const int32_t channels = static_cast<int32_t>(levels.size());
  Pcm16 f{channels, 44100, std::vector<int16_t>(size_t(frames) * size_t(channels))};
  // The remainder picks the channel of an interleaved sample. With no levels there are no samples
  // either, so the division by zero is never reached.
  for (size_t i = 0; i < f.samples.size(); ++i) f.samples[i] = toPcm16(levels[i % levels.size()]);
  return f;
}

Pcm16 risingPattern(int32_t frames, int32_t channels) {
  Pcm16 f{channels, 44100, std::vector<int16_t>(size_t(frames) * size_t(channels))};
  // Sample 1057 is 32767, and sample 1058 wraps from 32798 to -32738.
  for (size_t i = 0; i < f.samples.size(); ++i) f.samples[i] = static_cast<int16_t>(i * 31);
  return f;
}

bool writeWav(const std::string& path, const Pcm16& f) { return writeFrames(path, f); }
bool writeWav(const std::string& path, const Float32& f) { return writeFrames(path, f); }

bool writePcmWav(const std::string& path, int32_t channels, int32_t bits, const std::vector<int32_t>& samples) {
  const uint32_t bytes = uint32_t(bits) / 8;
  Bytes out = wavHeader(channels, 44100, 1, bytes, static_cast<uint32_t>(samples.size()) * bytes);
  // Keeps the low bytes of the two's complement value: -2 at 24 bits is written as FE FF FF.
  for (const int32_t s : samples) out.little(static_cast<uint32_t>(s), int32_t(bytes));
  return out.save(path);
}

bool writeAiff(const std::string& path, const Pcm16& f) {
  const uint32_t dataBytes = static_cast<uint32_t>(f.samples.size()) * 2;
  Bytes out;
  out.text("FORM");
  // The form type (4), the COMM chunk with its 8-byte header (8 + 18), the SSND header with its
  // two leading fields (8 + 8), then the samples.
  out.big(4 + 26 + 16 + dataBytes, 4);
  out.text("AIFFCOMM");
  out.big(18, 4);
  out.big(uint32_t(f.channels), 2);
  out.big(uint32_t(f.frameCount()), 4);
  out.big(16, 2);
  // 44100 as an 80-bit extended float.
  for (const uint8_t b : {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}) out.data.push_back(b);
  out.text("SSND");
  out.big(8 + dataBytes, 4);
  // The offset and block size fields of SSND, both zero; they are the 8 added to the chunk size
  // above.
  out.big(0, 4);
  out.big(0, 4);
  for (const int16_t s : f.samples) out.big(uint16_t(s), 2);
  return out.save(path);
}

std::string writeSample(const std::string& stem, const Pcm16& f) {
  const std::string path = stem + (f.channels > 6 ? ".aif" : ".wav");
  const bool written = f.channels > 6 ? writeAiff(path, f) : writeWav(path, f);
  // An empty result does not mean that no file exists: a failed write can leave a partial one.
  return written ? path : std::string();
}

bool readFloatWav(const std::string& path, Float32& f) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<uint8_t> b;
  uint8_t chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) b.insert(b.end(), chunk, chunk + n);
  std::fclose(file);
  // Assembles n little-endian bytes starting from the highest, whatever the machine's own byte
  // order.
  const auto word = [&b](size_t at, int32_t n) {
    uint32_t v = 0;
    for (int32_t i = n - 1; i >= 0; --i) v = (v << 8) | b[at + size_t(i)];
    return v;
  };
  // The length check must stay first, since the later tests index into the header. The data size
  // has to match the rest of the file exactly, so a file with further chunks is refused.
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0 ||
      word(20, 2) != 3 || word(34, 2) != 32 || std::memcmp(b.data() + 36, "data", 4) != 0 ||
      word(40, 4) != b.size() - 44 || word(22, 2) == 0)
    return false;
  // f is changed only from here on, so a refused file leaves it as it was.
  f.channels = static_cast<int32_t>(word(22, 2));
  f.rate = static_cast<int32_t>(word(24, 4));
  // Whole floats only: one to three leftover bytes at the end are dropped.
  f.samples.resize((b.size() - 44) / 4);
  std::memcpy(f.samples.data(), b.data() + 44, f.samples.size() * 4);
  return true;
}

}  // namespace sample_files
