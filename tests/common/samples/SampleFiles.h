// Sample files written in code for the tests and the benchmarks: 16-bit PCM as WAV (six
// channels at most, as the WAV reader takes no more) or AIFF, integer and 32-bit float WAV; the
// signals they hold (a sine, constants, a rising pattern); and the reader of the float files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sample_files {

// Interleaved frames of one file.
template <class T>
struct Frames {
  int32_t channels = 1;
  int32_t rate = 44100;
  std::vector<T> samples;
  int32_t frameCount() const { return channels > 0 ? static_cast<int32_t>(samples.size()) / channels : 0; }
};
using Pcm16 = Frames<int16_t>;
using Float32 = Frames<float>;

// ---- Signals -------------------------------------------------------------------------------

// A full-scale sine of 440 Hz on every channel; with `distinct`, channel c plays 440 + 110c Hz,
// so a mixed-up channel shows.
Pcm16 sine(int32_t frames, int32_t channels = 1, bool distinct = false);
// Channel c holds levels[c] throughout (0.5 is exactly 16384).
Pcm16 constant(int32_t frames, const std::vector<double>& levels);
// Interleaved sample i holds 31i, wrapping: every sample differs from its neighbours.
Pcm16 risingPattern(int32_t frames, int32_t channels);

// ---- Files ---------------------------------------------------------------------------------
// Each writer answers whether the whole file was written.

// Canonical WAV files (no extensions): format 1 for the integers, 3 for the floats.
bool writeWav(const std::string& path, const Pcm16& f);
bool writeWav(const std::string& path, const Float32& f);
// Interleaved integers of 16, 24 or 32 bits as a WAV file at 44.1 kHz.
bool writePcmWav(const std::string& path, int32_t channels, int32_t bits, const std::vector<int32_t>& samples);
// A 16-bit AIFF file at 44.1 kHz.
bool writeAiff(const std::string& path, const Pcm16& f);
// `stem` plus the extension of the format the channel count needs; empty when the file cannot
// be written.
std::string writeSample(const std::string& stem, const Pcm16& f);
// A float file as writeWav writes it; false when the file is missing or of another shape.
bool readFloatWav(const std::string& path, Float32& f);

}  // namespace sample_files
