// Skins: reading and resolving a generated skin of about 3 400 elements (1 000 bitmaps, 200
// templates of 10 views with size expressions, a scheme and definitions), and finding every
// bitmap of it by name (binary search in the sorted resources section).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"

namespace {

constexpr int32_t kBitmaps = 1000;
constexpr int32_t kTemplates = 200;
constexpr int32_t kViewsPerTemplate = 10;

const std::string& generatedSkin() {
  static const std::string text = [] {
    std::string s = "<skin>\n<header><info name=\"Skin-Name\" value=\"Bench\"/></header>\n<resources>\n";
    // Written in reverse order so that every insertion into the sorted section has to search.
    for (int32_t i = kBitmaps - 1; i >= 0; --i)
      s += "<bitmap name=\"bitmap" + std::to_string(i) + "\" path=\"images/b" + std::to_string(i) +
           ".png\" mask=\"#FF00FF\"/>\n";
    s += "</resources>\n<scheme><color name=\"skin.face\" value=\"#203040\"/></scheme>\n";
    s += "<definitions><define name=\"W\" value=\"40\"/></definitions>\n";
    for (int32_t t = 0; t < kTemplates; ++t) {
      s += "<template name=\"template" + std::to_string(t) + "\" size=\"0,0,400,300\">\n";
      for (int32_t v = 0; v < kViewsPerTemplate; ++v)
        s += "<button name=\"b" + std::to_string(v) + "\" size=\"" + std::to_string(v * 10) +
             ",0,def.W*2,20\" title=\"Button\"/>\n";
      s += "</template>\n";
    }
    return s + "</skin>\n";
  }();
  return text;
}

UIDescription* parseGenerated() {
  const std::string& text = generatedSkin();
  UIDescriptionReader reader(text.c_str(), static_cast<int32_t>(text.size()));
  if (!reader.parse(nullptr)) return nullptr;
  return reader.takeDescription(true);
}

void BM_ParseAndResolveSkin(benchmark::State& state) {
  for (auto _ : state) {
    UIDescription* description = parseGenerated();
    benchmark::DoNotOptimize(description);
    if (description == nullptr) {
      state.SkipWithError("the generated skin did not parse");
      break;
    }
    description->release();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(generatedSkin().size()));
}
BENCHMARK(BM_ParseAndResolveSkin)->Unit(benchmark::kMillisecond);

void BM_FindEveryBitmapByName(benchmark::State& state) {
  UIDescription* description = parseGenerated();
  if (description == nullptr) {
    state.SkipWithError("the generated skin did not parse");
    return;
  }
  std::string names[kBitmaps];
  for (int32_t i = 0; i < kBitmaps; ++i) names[i] = "bitmap" + std::to_string(i);
  for (auto _ : state)
    for (const std::string& name : names) benchmark::DoNotOptimize(description->findBitmapNode(name.c_str()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBitmaps);
  description->release();
}
BENCHMARK(BM_FindEveryBitmapByName);

}  // namespace

BENCHMARK_MAIN();
