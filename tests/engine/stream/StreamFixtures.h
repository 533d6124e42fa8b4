// Sample files and helpers shared by the streaming tests: WAV files made by sox from
// a known integer pattern, so every expected float is exact.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/stream/SampleStream.h"
#include "engine/stream/StreamingEngine.h"
#include "support/VstPath.h"
#include "tests/common/OutsideTools.h"
#include "tests/common/TestFolders.h"

namespace stream_fixtures {


// The stored integer of one sample: distinct over 65536 frames, both signs.
inline int32_t patternValue(int64_t frame, int32_t channel, int32_t bits) {
  const int64_t span = int64_t{1} << bits;
  const int64_t v = (frame * 7919 + channel * 104729 + 12345) % span;
  return static_cast<int32_t>(v - span / 2);
}

inline float expectedSample(int64_t frame, int32_t channel, int32_t bits) {
  return static_cast<float>(patternValue(frame, channel, bits)) / static_cast<float>(int64_t{1} << (bits - 1));
}

// Writes `frames` frames of the pattern as signed little-endian raw data and lets sox
// wrap it as a WAV file. Empty when sox is missing or fails.
inline std::string makeWav(const std::string& folder, const std::string& name, int64_t frames, int32_t channels,
                           int32_t bits = 16) {
  if (!testing_support::haveTool("sox")) return {};
  const std::string raw = folder + "/" + name + ".raw";
  const std::string wav = folder + "/" + name + ".wav";
  std::FILE* out = std::fopen(raw.c_str(), "wb");
  if (!out) return {};
  const int32_t bytes = bits / 8;
  std::vector<uint8_t> frame(static_cast<size_t>(bytes * channels));
  for (int64_t i = 0; i < frames; ++i) {
    for (int32_t c = 0; c < channels; ++c) {
      const uint32_t v = static_cast<uint32_t>(patternValue(i, c, bits));
      for (int32_t b = 0; b < bytes; ++b) frame[static_cast<size_t>(c * bytes + b)] = static_cast<uint8_t>(v >> (8 * b));
    }
    std::fwrite(frame.data(), 1, frame.size(), out);
  }
  std::fclose(out);
  const std::string command = "sox -t raw -r 44100 -e signed -b " + std::to_string(bits) + " -c " +
                              std::to_string(channels) + " -L '" + raw + "' '" + wav + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::remove(raw.c_str());
  return wav;
}

#define REQUIRE_SOX() VARNIX_REQUIRE_TOOL("sox")

// The worker is stopped so a test drives the fills itself, one call at a time.
struct ManualEngine {
  explicit ManualEngine(double seconds = 1.6, int32_t voices = 16)
      : engine(new StreamingEngine(44100.0, nullptr, seconds, voices, true)) {
    engine->stop();
  }
  ~ManualEngine() { engine->decrementRefCount(); }
  StreamingEngine* operator->() const { return engine; }
  StreamingEngine* engine;
};

// A stream reference that is given back when the test ends.
struct StreamRef {
  StreamRef(StreamingEngine* engine, const std::string& file) {
    VstPath path(file.c_str());
    stream = new SampleStream(engine, &path);
  }
  ~StreamRef() { stream->decrementRefCount(); }
  SampleStream* operator->() const { return stream; }
  SampleStream* stream;
};

// Fills the handle's slot until the worker would have nothing more to do.
inline void pump(SampleStream* stream, SampleStreamHandle* handle, int32_t maxFills = 200) {
  for (int32_t i = 0; i < maxFills; ++i) {
    StreamSlot* slot = handle->slot;
    if (!slot || !slot->active || !stream->needsData(slot)) return;
    stream->fill(slot);
  }
}

}  // namespace stream_fixtures
