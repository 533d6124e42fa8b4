// Skins: reading and resolving a generated skin of about 3 400 elements (1 000 bitmaps, 200
// templates of 10 views with size expressions, a scheme and definitions), and finding every
// bitmap of it by name (binary search in the sorted resources section); and the window region of
// an editor-sized mask bitmap (769 by 460), keyed outside rounded corners and in a grille of round
// holes: a few thousand runs over 350 000 pixels; and building a template of 300 controls in 30
// rows of a column (text, knob, slider, switch and a plain view, twice per row, made by nested
// loops) with the probe controller, as the editor's page will be built.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionReader.h"
#include "framework/ui/skin/UISkinProbe.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/URegion.h"
#include "framework/ui/views/tree/UView.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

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

constexpr int32_t kMaskWidth = 769;
constexpr int32_t kMaskHeight = 460;
constexpr uint32_t kMaskKey = 0xFF00FF;

bool keyedAt(int32_t x, int32_t y) {
  constexpr int32_t radius = 40;
  const int32_t cx = x < radius ? radius : (x >= kMaskWidth - radius ? kMaskWidth - radius - 1 : x);
  const int32_t cy = y < radius ? radius : (y >= kMaskHeight - radius ? kMaskHeight - radius - 1 : y);
  if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) return true;
  const int32_t hx = x % 24 - 12, hy = y % 24 - 12;
  return y > 300 && y < 420 && hx * hx + hy * hy < 25;
}

void BM_RegionOfAMask(benchmark::State& state) {
  plat::ui::init(plat::ui::BackendKind::Headless);
  std::vector<uint32_t> bits(static_cast<size_t>(kMaskWidth) * kMaskHeight);
  for (int32_t y = 0; y < kMaskHeight; ++y)
    for (int32_t x = 0; x < kMaskWidth; ++x)
      bits[static_cast<size_t>(y) * kMaskWidth + static_cast<size_t>(x)] = keyedAt(x, y) ? kMaskKey : 0x304050;
  auto* mask = new UBitmap(plat::ui::createBitmap(kMaskWidth, kMaskHeight, 1, 32, bits.data()));
  int64_t rects = 0;
  for (auto _ : state) {
    URegion* region = URegion::fromBitmap(*mask, UColor(kMaskKey));
    benchmark::DoNotOptimize(region->getHandle());
    rects = static_cast<int64_t>(plat::ui::regionRects(region->getHandle()).size());
    region->release();
  }
  state.counters["rects"] = static_cast<double>(rects);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMaskWidth * kMaskHeight);
  mask->release();
  plat::ui::shutdown();
}
BENCHMARK(BM_RegionOfAMask)->Unit(benchmark::kMillisecond);

constexpr int32_t kRows = 30;
constexpr int32_t kControlsPerRow = 10;

const char kControlsSkin[] = R"(<skin><templates>
<template name="page">
  <col margin="4" spacing="2">
  <for variable="$r" range="1,30">
    <row margin="2" spacing="4" title="row">
      <for variable="$c" range="1,2">
        <text name="name$r.$c" size="0,0,60,16"/>
        <knob name="level$r.$c" size="0,0,24,24" tip="Level $r"/>
        <slider name="pan$r.$c" size="0,0,80,16"/>
        <switch name="mute$r.$c" size="0,0,16,16" title="M"/>
        <view size="0,0,8,8"/>
      </for>
    </row>
  </for>
  </col>
</template>
</templates></skin>)";

void BM_BuildTemplateOfControls(benchmark::State& state) {
  plat::ui::init(plat::ui::BackendKind::Headless);
  UScheme::prepareProcessSchemes();
  {
    UIWizard wizard;
    UIWizard* previous = UIWizard::getActive();
    UIWizard::setActive(&wizard);
    wizard.parseDescription(kControlsSkin);
    // One probe for every pass: its values are made by the first build only.
    CmRef<UISkinProbe> probe(new UISkinProbe);
    for (auto _ : state) {
      UView* view = wizard.createView("page", probe.get(), nullptr);
      if (view == nullptr) {
        state.SkipWithError("the template did not build");
        break;
      }
      benchmark::DoNotOptimize(view->countSubviews());
      view->release();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows * kControlsPerRow);
    UIWizard::setActive(previous);
  }
  UScheme::releaseProcessSchemes();
  plat::ui::shutdown();
}
BENCHMARK(BM_BuildTemplateOfControls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
