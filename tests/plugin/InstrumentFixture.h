// An instrument made in this process through the library entry and started by the fake host,
// with the generated sounds of the build at hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/AudioEffect.h"
#include "plugin/PluginEntry.h"
#include "plugin/SamplerInstrument.h"
#include "tests/plugin/FakeHost.h"

namespace instrument_fixture {

inline std::string resource(const char* name) { return std::string(VARNIX_RESOURCE_FOLDER) + "/" + name; }

inline SamplerInstrument* instrumentOf(AEffect* effect) {
  return effect ? dynamic_cast<SamplerInstrument*>(static_cast<AudioEffect*>(effect->object)) : nullptr;
}

struct Instrument {
  Instrument() {
    // The host records every call; blocks must not grow the record (the allocation trap).
    host.calls.reserve(1 << 16);
    effect = host.load(&pluginEntry);
    instrument = instrumentOf(effect);
    host.start(effect, 44100.0f, 256);
  }
  ~Instrument() {
    if (effect) host.close(effect);
  }
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;

  // The generated tone over every key of the current part's program.
  bool loadTone() {
    const std::string path = resource("varnix-tone.wav");
    return host.dispatch(effect, effVendorSpecific, vstFourCC('q', 'k', 'R', 'b'), vstFourCC('L', 'o', 'a', 'd'),
                         const_cast<char*>(path.c_str())) == 1;
  }
  // `count` blocks of `frames`, the first two outputs appended to left and right.
  void render(int32_t count, int32_t frames = 256) {
    for (int32_t b = 0; b < count; ++b) {
      host.processBlock(effect, frames);
      left.insert(left.end(), host.outputs[0].begin(), host.outputs[0].end());
      right.insert(right.end(), host.outputs[1].begin(), host.outputs[1].end());
    }
  }
  float peak() const {
    float p = 0.0f;
    for (float s : left) p = std::fmax(p, std::fabs(s));
    return p;
  }

  FakeHost host;
  AEffect* effect = nullptr;
  SamplerInstrument* instrument = nullptr;
  std::vector<float> left;
  std::vector<float> right;
};

}  // namespace instrument_fixture
