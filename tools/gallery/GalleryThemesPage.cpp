// The "themes" page: the colour theme panel's content over a theme of three items, and beside it
// a themed bitmap and a text switch in the scheme's button look, after the page applied the item
// "scheme.buttonface" of (1, 0, 0) and recoloured the bitmap's item. In the framework program's
// window a click on a swatch opens the colour selector, and "Apply" or "OK" recolours the page at
// once.
#include <cmath>
#include <cstdint>

#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/desk/plugin/UColorTheme.h"
#include "framework/desk/plugin/UColorThemeBitmap.h"
#include "framework/desk/plugin/UColorThemeManager.h"
#include "framework/desk/plugin/UColorThemePanel.h"
#include "framework/ui/windows/controls/UImage.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UTextSwitch.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kThemesWidth = 600, kThemesHeight = 300;
constexpr int32_t kPanelWidth = 400;
constexpr const char* kKnobItem = "knob";
constexpr int32_t kKnobSide = 64;

// The page's backdrop, which repaints the window whenever the theme changes: the scheme's
// colours and the themed bitmap then show what the theme holds.
class ThemedBackdrop final : public Backdrop, public IColorThemeListener {
 public:
  ThemedBackdrop(const URectCoords& frame, uint32_t fill) : Backdrop(frame, fill, fill) {
    UColorThemeManager::instance().addListener(this, 0);
  }
  ~ThemedBackdrop() override { UColorThemeManager::instance().removeListener(this); }
  void themeChanged(UColorTheme*, UColorThemeItem*) override {
    if (UView* window = getWindow()) window->redrawTarget(false);
  }
};

// A grey knob with a lit rim and a pointer, its edge fading out: the bytes a skin's art gives a
// themed bitmap (premultiplied, 32 bits).
CmRef<UDIBitmap> greyKnob() {
  CmRef<UDIBitmap> knob(new UDIBitmap(UPointCoords{kKnobSide, kKnobSide}, 32, nullptr));
  const float centre = (kKnobSide - 1) / 2.0f, radius = kKnobSide / 2.0f - 2.0f;
  for (int32_t y = 0; y < kKnobSide; ++y) {
    uint8_t* p = knob->getRow(y);
    for (int32_t x = 0; x < kKnobSide; ++x, p += 4) {
      const float dx = x - centre, dy = y - centre;
      const float distance = std::sqrt(dx * dx + dy * dy);
      float alpha = std::fmin(1.0f, std::fmax(0.0f, radius + 0.5f - distance));
      float grey = 0.55f + 0.4f * (-dx - dy) / (2.0f * radius);
      if (distance > radius - 4.0f) grey = 1.0f;                              // the rim
      if (std::fabs(dx) < 2.0f && dy < 0.0f && dy > -radius + 6.0f) grey = 0.1f;  // the pointer
      grey = std::fmin(1.0f, std::fmax(0.0f, grey));
      const auto level = static_cast<uint8_t>(grey * alpha * 255.0f);
      p[0] = p[1] = p[2] = level;
      p[3] = static_cast<uint8_t>(alpha * 255.0f);
    }
  }
  return knob;
}

void buildThemesPage(UView& page) {
  UScheme::loadProcessDefaults();
  UColorThemeManager& manager = UColorThemeManager::instance();
  UColorTheme* theme = manager.getCurrentTheme();
  UColorThemeItem* face = theme->getItem("scheme.buttonface", true);
  UColorThemeItem* knobItem = theme->getItem(kKnobItem, true);
  theme->getItem("scheme.focus", true)->setChannels(1.0f, 0.8f, 0.0f);

  const uint32_t back = UScheme::getDefault()->getColor(UScheme::kPanelBack).toRgb();
  page.addSubview(new ThemedBackdrop(URectCoords{0, 0, kThemesWidth, kThemesHeight}, back));
  auto* panel = new UView(URectCoords{0, 0, kPanelWidth, kThemesHeight});
  page.addSubview(panel);
  UColorThemePanel::buildContent(*panel, theme, nullptr, nullptr);

  const int32_t x = kPanelWidth + 20;
  page.addSubview(new ULabel(URectCoords{x, 14, kThemesWidth - 10, 30}, "Themed bitmap", ULabel::kLeft, 0));
  CmRef<UDIBitmap> source = greyKnob();
  CmRef<UColorThemeBitmap> themed(new UColorThemeBitmap(*source, kKnobItem));
  if (UImage* image = UImage::create(URectCoords{x, 34, x + kKnobSide, 34 + kKnobSide}, themed.get(), 0))
    page.addSubview(image);
  page.addSubview(new ULabel(URectCoords{x, 120, kThemesWidth - 10, 136}, "Text switch", ULabel::kLeft, 0));
  auto* pressed = new UIntValue(0, 1);
  page.addSubview(new UTextSwitch(URectCoords{x, 140, x + 120, 164}, nullptr, "Button face", USwitchBase::kPush, pressed));
  pressed->release();

  face->setChannels(1.0f, 0.0f, 0.0f);
  manager.applyTheme(theme, face);
  knobItem->setChannels(0.3f, 0.6f, 1.0f);
  manager.applyTheme(theme, knobItem);
}

}  // namespace

const Page& themesPage() {
  static const Page page{"themes", kThemesWidth, kThemesHeight, [](UDrawDevice&) {}, &buildThemesPage, true};
  return page;
}

}  // namespace gallery
