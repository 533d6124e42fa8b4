// Every effect type through ten seconds of generated noise, sines and silence, block by block in
// blocks of changing size, at the lowest, a common and a high rate under extreme settings and
// each type's own hazards: every output sample stays finite and below a bound. One case per type
// and rate, so that ctest runs them side by side.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/effects/EffectFactory.h"
#include "tests/engine/effects/EffectFixtures.h"

using namespace effects_test;

namespace {

// Inputs stay within -1..1. The loudest outputs that are meant are the gain stages at their
// tops: the parametric equaliser with both bands and its output at +20 dB reaches about 1000 on
// a sine at its centre, the vocoder at +20 dB drive a few hundred. An unstable path grows far past
// this within the ten seconds, and a path that merely amplifies its own resonances by orders of
// magnitude (as the vocoder's bands did below 32 kHz) does too.
constexpr float kBound = 2000.0f;
constexpr int kSeconds = 10;
constexpr int kBlockSizes[] = {256, 1, 64, 17, 512, 100, 3, 333};

// A type's own hazard: settings over the defaults, the rates it shows at, and whether the input
// opens with an infinite sample. A flip moves one parameter between two values every block.
struct Hazard {
  int id;
  const char* name;
  std::vector<std::pair<int, float>> settings;
  std::vector<float> rates;
  bool infiniteFirst = false;
  int flipIndex = -1;
  float flipValues[2] = {0.0f, 0.0f};
};

const std::vector<float> kRates = {8000.0f, 44100.0f, 192000.0f};

const std::vector<Hazard>& hazards() {
  static const std::vector<Hazard> all = {
      {85, "HiTune1", {{0, 1.0f}, {2, 1.0f}, {3, 1.0f}}, {34000.0f, 36000.0f, 38000.0f, 40000.0f, 40300.0f}},
      {72, "InfiniteSample", {{0, 1.0f}, {5, 0.0f}}, kRates, true},
      {55, "StopHiAcc1", {{0, 1.0f}, {2, 0.0f}, {8, 1.0f}, {9, 1.0f}}, kRates},
      {5, "TimeMovedEveryBlock", {{0, 1.0f}}, kRates, false, 2, {0.99f, 1.0f}},
      {81, "ModeEveryBlock", {{3, 1.0f}, {4, 1.0f}}, kRates, false, 2, {0.5f, 1.0f}},
      {110, "EnvDuckFullDrive", {{0, 1.0f}, {2, 0.6f}, {3, 0.0f}, {4, 1.0f}}, kRates},
      {110, "VocoderFastFollowers", {{0, 1.0f}, {2, 1.0f}, {3, 0.0f}, {4, 1.0f}}, kRates},
      {110, "ModeEveryBlock", {{0, 1.0f}, {4, 1.0f}}, kRates, false, 2, {0.6f, 1.0f}},
  };
  return all;
}

struct SoakCase {
  int id;
  float rate;
  const Hazard* hazard;  // null: the shared table of extreme settings
};

// The shared extremes: every parameter at 0, every one at 1, and the two alternations.
struct Extreme {
  const char* name;
  float (*value)(int index);
};
constexpr Extreme kExtremes[] = {
    {"all 0", [](int) { return 0.0f; }},
    {"all 1", [](int) { return 1.0f; }},
    {"even 1", [](int i) { return i % 2 == 0 ? 1.0f : 0.0f; }},
    {"odd 1", [](int i) { return i % 2 == 1 ? 1.0f : 0.0f; }},
};

// One-second segments in turn: noise on both sides, two sines, silence, noise beside a sine.
class SoakInput {
 public:
  explicit SoakInput(float rate) : fs(rate) {}
  void fill(float* l, float* r, int frames) {
    for (int i = 0; i < frames; ++i, ++frame) {
      const double t = static_cast<double>(frame) / fs;
      switch (static_cast<int>(t) % 4) {
        case 0:
          l[i] = next();
          r[i] = next();
          break;
        case 1:
          l[i] = static_cast<float>(std::sin(2.0 * M_PI * 110.0 * t));
          r[i] = static_cast<float>(std::sin(2.0 * M_PI * 3500.0 * t));
          break;
        case 2: l[i] = r[i] = 0.0f; break;
        default:
          l[i] = next();
          r[i] = static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * t));
          break;
      }
    }
  }

 private:
  float next() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  }
  double fs;
  long frame = 0;
  uint32_t seed = 12345u;
};

struct Outcome {
  bool ok = true;
  float peak = 0.0f;
  std::string failure;
};

// Renders the whole soak for one setting; the first bad sample ends it.
Outcome render(int id, float rate, const std::vector<std::pair<int, float>>& values, const Hazard* hazard) {
  std::unique_ptr<InsertEffect> effect(createInsertEffect(id, nullptr, nullptr));
  for (auto [index, v] : values) effect->setParameter(index, v);
  effect->setSampleRate(rate);
  effect->setBeatLength(120.0f, 120.0f / (rate * 60.0f));
  SoakInput input(rate);
  std::vector<float> l(512), r(512);
  Outcome out;
  const long total = static_cast<long>(kSeconds) * static_cast<long>(rate);
  long done = 0;
  for (int block = 0; done < total; ++block) {
    const int n = static_cast<int>(std::min<long>(kBlockSizes[block % std::size(kBlockSizes)], total - done));
    input.fill(l.data(), r.data(), n);
    if (hazard && hazard->flipIndex >= 0) effect->setParameter(hazard->flipIndex, hazard->flipValues[block % 2]);
    const bool poisoned = hazard && hazard->infiniteFirst && block == 0;
    if (poisoned) l[std::min(n - 1, 3)] = std::numeric_limits<float>::infinity();
    effect->process({l.data(), r.data()}, n, 0.0, nullptr);
    done += n;
    // The block that carried the infinite sample passes it on; from the next one every sample
    // must be finite again.
    if (poisoned) continue;
    for (int i = 0; i < n; ++i) {
      const float m = std::max(std::fabs(l[i]), std::fabs(r[i]));
      if (!(m < kBound)) {
        char text[160];
        std::snprintf(text, sizeof text, "output %g, %g at frame %ld", l[i], r[i], done - n + i);
        out.ok = false;
        out.failure = text;
        return out;
      }
      out.peak = std::max(out.peak, m);
    }
  }
  return out;
}

class EffectSoak : public ::testing::TestWithParam<SoakCase> {};

std::string typeName(int id) {
  char name[100] = {};
  createInsertEffect(id, name, nullptr);
  return name;
}

std::vector<SoakCase> allCases() {
  std::vector<SoakCase> cases;
  for (int id = 0; id <= kHighestEffectTypeId; ++id) {
    if (typeName(id).empty()) continue;
    for (float rate : kRates) cases.push_back({id, rate, nullptr});
  }
  for (const Hazard& h : hazards())
    for (float rate : h.rates) cases.push_back({h.id, rate, &h});
  return cases;
}

std::string caseName(const ::testing::TestParamInfo<SoakCase>& info) {
  std::string name;
  for (char c : typeName(info.param.id))
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  if (info.param.hazard) name += std::string("_") + info.param.hazard->name;
  return name + "_" + std::to_string(static_cast<int>(info.param.rate));
}

}  // namespace

TEST_P(EffectSoak, OutputStaysFiniteAndBounded) {
  const SoakCase& c = GetParam();
  const bool report = std::getenv("VARNIX_EFFECT_SOAK_REPORT") != nullptr;
  if (c.hazard) {
    const Outcome out = render(c.id, c.rate, c.hazard->settings, c.hazard);
    EXPECT_TRUE(out.ok) << out.failure;
    if (report) std::printf("%s peak %g\n", c.hazard->name, out.peak);
    return;
  }
  for (const Extreme& extreme : kExtremes) {
    std::vector<std::pair<int, float>> values;
    for (int i = 0; i < InsertEffect::kParameterCount; ++i) values.emplace_back(i, extreme.value(i));
    const Outcome out = render(c.id, c.rate, values, nullptr);
    EXPECT_TRUE(out.ok) << extreme.name << ": " << out.failure;
    if (report) std::printf("%s peak %g\n", extreme.name, out.peak);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryType, EffectSoak, ::testing::ValuesIn(allCases()), caseName);
