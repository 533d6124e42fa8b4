// Test doubles and helpers shared by the effect tests.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "engine/effects/EffectFactory.h"
#include "engine/effects/EffectSlot.h"
#include "engine/effects/InsertEffect.h"

namespace effects_test {

// An effect that names the parameters it is told to, counts what it is asked and scales the block
// by 1 + its parameter 0 so that a test sees whether, and how often, it ran.
class ProbeEffect : public InsertEffect {
 public:
  explicit ProbeEffect(std::vector<int> named = {0, 1, 2, 3}) : names(std::move(named)) {}
  void setSampleRate(float rate) noexcept override {
    storeRate(rate);
    ++rateCalls;
    refreshParameters();
  }
  void setBeatLength(float tempo, float beatsPerFrame) noexcept override {
    ++beatCalls;
    lastTempo = tempo;
    lastBeatsPerFrame = beatsPerFrame;
  }
  void setParameter(int32_t index, float v) noexcept override {
    InsertEffect::setParameter(index, v);
    ++parameterCalls;
    if (firstParameter < 0) firstParameter = index;
  }
  void getParamName(int32_t index, char* text) override {
    text[0] = 0;
    for (int n : names)
      if (n == index) std::snprintf(text, kTextSize, "P%d", index);
  }
  void process(StereoBuffer io, int32_t frames, double, uint8_t*) noexcept override {
    processCalls.fetch_add(1, std::memory_order_relaxed);
    const float gain = 1.0f + getParameter(0);
    for (int32_t i = 0; i < frames; ++i) {
      io.left[i] *= gain;
      io.right[i] *= gain;
    }
  }

  std::vector<int> names;
  int rateCalls = 0;
  int beatCalls = 0;
  int parameterCalls = 0;
  int firstParameter = -1;
  float lastTempo = 0.0f;
  float lastBeatsPerFrame = 0.0f;
  std::atomic<int> processCalls{0};
};

// A slot around a new probe; the caller holds the one reference.
inline EffectHost* probeSlot(ProbeEffect** probe = nullptr, std::vector<int> named = {0, 1, 2, 3}) {
  auto* effect = new ProbeEffect(std::move(named));
  if (probe) *probe = effect;
  return new EffectHost(effect);
}

// The shared list with every type of the factory.
inline EffectTypeList& registeredTypes() {
  EffectTypeList& list = EffectTypeList::shared();
  list.registerTypes();
  return list;
}

inline std::string nameOf(InsertEffect& effect, int32_t index) {
  char text[InsertEffect::kTextSize] = {};
  effect.getParamName(index, text);
  return text;
}

inline std::string displayOf(InsertEffect& effect, int32_t index, float v) {
  effect.setParameter(index, v);
  char text[InsertEffect::kTextSize] = {};
  effect.getParamDisplay(index, text);
  return text;
}

// The generator the tests and the reference model share: floats in -1..1 from a 32-bit seed.
inline std::vector<float> noise(int frames, uint32_t seed) {
  std::vector<float> out(frames);
  for (float& v : out) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  }
  return out;
}

// A new effect of the type id at the rate, at 120 BPM.
inline std::unique_ptr<InsertEffect> make(int id, float rate = 44100.0f) {
  std::unique_ptr<InsertEffect> effect(createInsertEffect(id, nullptr, nullptr));
  effect->setSampleRate(rate);
  effect->setBeatLength(120.0f, 120.0f / (rate * 60.0f));
  return effect;
}

// The name of a type's parameter and, when text is not empty, its display at v.
struct NameAndDisplay {
  int id;
  int index;
  float v;
  const char* name;
  const char* text;
};

template <size_t N>
void expectNamesAndDisplays(const NameAndDisplay (&cases)[N]) {
  for (const NameAndDisplay& c : cases) {
    auto effect = make(c.id);
    EXPECT_EQ(nameOf(*effect, c.index), c.name) << c.id << " " << c.index;
    if (c.index >= 0 && c.text[0]) {
      EXPECT_EQ(displayOf(*effect, c.index, c.v), c.text) << c.id << " " << c.index;
    }
  }
}

}  // namespace effects_test
