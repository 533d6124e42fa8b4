// The "choices" page: option menus in each look ("border", "led", "transparent", "nodropdown",
// "hidefirst" at its minimum and a hovered "rollover") and multi-panes with their tabs on top
// and below, each pane a plain-coloured area so the shown one is plain to see; beside them a tab
// view and a frame of every style.
#include <cstdint>

#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UMultiPane.h"
#include "framework/ui/widgets/UOptionMenu.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

// The option menus and multi-panes on the left, the tab view and frames beside them.
constexpr int32_t kChoicesOwnWidth = 440, kChoicesOwnHeight = 250;
constexpr int32_t kChoicesWidth = kChoicesOwnWidth + kChoicesFramesWidth + 10;
constexpr int32_t kChoicesHeight = kChoicesOwnHeight > kChoicesFramesHeight + 10 ? kChoicesOwnHeight : kChoicesFramesHeight + 10;
constexpr uint32_t kChoicesPaneColours[3] = {0x486890, 0x489068, 0x906848};

void addChoicesCaption(UView& page, int32_t x, int32_t y, const char* text) {
  page.addSubview(new ULabel(URectCoords{x, y, x + 90, y + 14}, text, 0, 0));
}

// A multi-pane of three plain-coloured panes titled "Mix", "Effects" and "Settings", the second
// one shown.
void addChoicesMultiPane(UView& page, const URectCoords& frame, int32_t style) {
  auto* pane = new UMultiPane(frame, style);
  page.addSubview(pane);
  const char* titles[3] = {"Mix", "Effects", "Settings"};
  const URect area = pane->getBounds();
  for (int32_t i = 0; i < 3; ++i) {
    auto* shown = new Backdrop(URectCoords{area.left + 8, area.top + 8, area.right - 8, area.bottom - 8},
                               kChoicesPaneColours[i], 0x202020);
    shown->setName(titles[i]);
    pane->addSubview(shown);
  }
  pane->setActivePane(1);
}

void buildChoicesPage(UView& page) {
  page.addSubview(new Backdrop(URectCoords{0, 0, kChoicesWidth, kChoicesHeight}, 0x303848, 0x303848));
  struct Menu {
    const char* caption;
    int32_t style;
    int32_t number;
    bool hovered;
  };
  const Menu menus[] = {
      {"border", UOptionMenu::kBorder, 2, false},
      {"led", UOptionMenu::kLed | UOptionMenu::kBorder, 3, false},
      {"transparent", UOptionMenu::kTransparentLook | UOptionMenu::kBorder, 1, false},
      {"nodropdown", UOptionMenu::kNoDropDown | UOptionMenu::kBorder, 4, false},
      {"hidefirst", UOptionMenu::kHideFirst | UOptionMenu::kBorder, 0, false},
      {"rollover", UOptionMenu::kRolloverLook, 2, true},
  };
  int32_t y = 10;
  for (const Menu& m : menus) {
    addChoicesCaption(page, 10, y + 3, m.caption);
    auto* value = new UIntValue(0, 9);
    value->setValue(m.number);
    auto* menu = new UOptionMenu(URectCoords{100, y, 180, y + 20}, m.style, value, nullptr, nullptr);
    value->release();
    page.addSubview(menu);
    if (m.hovered) menu->setHilite(true);
    y += 26;
  }
  addChoicesMultiPane(page, URectCoords{200, 10, 430, 120}, UMultiPane::kTabsTop);
  addChoicesMultiPane(page, URectCoords{200, 130, 430, 240}, UMultiPane::kTabsBottom);
  buildChoicesFrames(page, UPointCoords{kChoicesOwnWidth, 5});
}

}  // namespace

const Page& choicesPage() {
  static const Page page{"choices", kChoicesWidth, kChoicesHeight, [](UDrawDevice&) {}, &buildChoicesPage, true};
  return page;
}

}  // namespace gallery
