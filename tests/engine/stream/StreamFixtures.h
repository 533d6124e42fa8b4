// Sample files and helpers shared by the streaming tests: WAV files written from a known
// integer pattern, so every expected float is exact.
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
#include "tests/common/samples/SampleFiles.h"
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

// Writes `frames` frames of the pattern as a WAV file; empty when it cannot be written.
inline std::string makeWav(const std::string& folder, const std::string& name, int64_t frames, int32_t channels,
                           int32_t bits = 16) {
  const std::string wav = folder + "/" + name + ".wav";
  std::vector<int32_t> samples(static_cast<size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i)
    for (int32_t c = 0; c < channels; ++c) samples[static_cast<size_t>(i * channels + c)] = patternValue(i, c, bits);
  return sample_files::writePcmWav(wav, channels, bits, samples) ? wav : std::string();
}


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
