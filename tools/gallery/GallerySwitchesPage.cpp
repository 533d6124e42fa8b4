// The "switches" page: the switch family built in code on strips whose frames each have one
// plain colour, so every state shows which frame it drew: the bitmap kinds with and without
// rollover, an icon switch, text switches with and without a bitmap, a state text switch and
// transparent buttons; check boxes on, off and disabled, a cross and a bitmap check box, radio
// buttons and a radio group control of three. "switches-pressed" is the same page as its script
// leaves it: the "onoff" switch, the "Off" check box and the second radio button clicked on, the
// pointer resting on the rollover switch and on the hover-only button.
#include <cstdint>

#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UCheckBox.h"
#include "framework/ui/widgets/URadioGroup.h"
#include "framework/ui/widgets/UTextSwitch.h"
#include "framework/ui/widgets/UTransparentButton.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kSwitchesWidth = 440, kSwitchesHeight = 215;
constexpr uint32_t kSwitchFrameColours[9] = {0xC03030, 0x30C030, 0x3050D0, 0xD0C030, 0x30C0C0,
                                             0xC030C0, 0x906020, 0x209060, 0x602090};

// A vertical strip of `frames` frames, each `h` rows in one colour with a dark edge.
CmRef<UDIBitmap> colourStrip(int32_t w, int32_t h, int32_t frames) {
  CmRef<UDIBitmap> strip(new UDIBitmap(UPointCoords{w, h * frames}, 24, nullptr));
  for (int32_t y = 0; y < h * frames; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool edge = x == 0 || x == w - 1 || y % h == 0 || y % h == h - 1;
      const uint32_t c = edge ? 0x202020 : kSwitchFrameColours[y / h];
      uint8_t* p = strip->getRow(y) + 3 * x;
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
    }
  return strip;
}

UValue* switchValue(int32_t minimum, int32_t maximum, int32_t number) {
  auto* v = new UIntValue(minimum, maximum);
  v->setValue(number);
  return v;
}

// The page takes the view's reference and the switch's value one of its own.
template <typename V>
V* addSwitch(UView& page, V* view, UValue* value) {
  page.addSubview(view);
  if (value) value->release();
  return view;
}

void addCaption(UView& page, int32_t x, int32_t y, const char* text) {
  page.addSubview(new ULabel(URectCoords{x - 10, y, x + 50, y + 14}, text, 0, 0));
}

struct SwitchesPageViews {
  USwitch* onOff = nullptr;
  USwitch* rollover = nullptr;
  UTransparentButton* hoverOnly = nullptr;
  UCheckBox* offBox = nullptr;
  URadioButton* secondRadio = nullptr;
};

SwitchesPageViews buildSwitches(UView& page) {
  SwitchesPageViews made;
  page.addSubview(new Backdrop(URectCoords{0, 0, kSwitchesWidth, kSwitchesHeight}, 0x303848, 0x303848));
  CmRef<UDIBitmap> four = colourStrip(30, 20, 4), six = colourStrip(30, 20, 6), two = colourStrip(30, 20, 2);
  CmRef<UDIBitmap> nine = colourStrip(30, 20, 9), wide = colourStrip(70, 20, 4);
  CmRef<UDIBitmap> icon = colourStrip(10, 10, 1);

  // The bitmap kinds, one column each.
  struct Column {
    const char* caption;
    UDIBitmap* strip;
    int32_t style, maximum, number;
    bool enabled;
  };
  const Column columns[] = {
      {"onoff", four.get(), USwitchBase::kOnOff, 1, 0, true},
      {"on", four.get(), USwitchBase::kOnOff, 1, 1, true},
      {"rollover", six.get(), USwitchBase::kOnOff | USwitchBase::kRollover, 1, 0, true},
      {"push", two.get(), USwitchBase::kPush, 1, 0, true},
      {"multiple", nine.get(), USwitchBase::kMultiple | USwitchBase::kRollover, 3, 2, true},
      {"disabled", four.get(), USwitchBase::kOnOff, 1, 1, false},
  };
  const int32_t y = 14;
  int32_t x = 20;
  UValue* v = nullptr;
  for (const Column& c : columns) {
    v = switchValue(0, c.maximum, c.number);
    v->setEnabled(c.enabled);
    USwitch* shown = addSwitch(page, new USwitch(URectCoords{x, y, x, y}, v, c.strip, c.style), v);
    if (c.caption == columns[0].caption) made.onOff = shown;
    if (c.caption == columns[2].caption) made.rollover = shown;
    addCaption(page, x, y + 24, c.caption);
    x += 57;
  }
  v = switchValue(0, 1, 0);
  addSwitch(page, new UIconSwitch(URectCoords{x, y, x, y}, four.get(), icon.get(), USwitchBase::kOnOff, v), v);
  addCaption(page, x, y + 24, "icon");

  // The text switches.
  const int32_t ty = 64;
  v = switchValue(0, 1, 0);
  addSwitch(page, new UTextSwitch(URectCoords{20, ty, 100, ty + 22}, nullptr, "Push", USwitchBase::kPush, v), v);
  v = switchValue(0, 1, 1);
  addSwitch(page, new UTextSwitch(URectCoords{110, ty, 190, ty + 22}, nullptr, "On", USwitchBase::kOnOff, v), v);
  v = switchValue(0, 1, 0);
  addSwitch(page, new UTextSwitch(URectCoords{200, ty, 200, ty}, wide.get(), "Strip", USwitchBase::kOnOff, v), v);
  v = switchValue(0, 1, 1);
  addSwitch(page, new UStateTextSwitch(URectCoords{290, ty, 360, ty + 20}, wide.get(), "Off", "On", USwitchBase::kOnOff, v),
            v);

  // The transparent buttons.
  const int32_t by = 110;
  v = switchValue(0, 1, 0);
  addSwitch(page, new UTransparentButton(URectCoords{20, by, 100, by + 22}, v, nullptr, USwitchBase::kPush, "Button"),
            v);
  v = switchValue(0, 1, 0);
  made.hoverOnly = addSwitch(
      page,
      new UTransparentButton(URectCoords{110, by, 190, by + 22}, v, nullptr,
                             USwitchBase::kPush | USwitchBase::kNoDraw | USwitchBase::kRollover, "Hover"),
      v);
  v = switchValue(0, 1, 1);
  addSwitch(page,
            new UTransparentButton(URectCoords{200, by, 280, by + 22}, v, icon.get(),
                                   USwitchBase::kOnOff | USwitchBase::kRollover, "Icon"),
            v);
  v = switchValue(0, 1, 0);
  addSwitch(page, new UTransparentButton(URectCoords{290, by, 320, by + 22}, v, icon.get(), USwitchBase::kPush, nullptr),
            v);

  // Check boxes and radio buttons on a panel of their own.
  page.addSubview(new Backdrop(URectCoords{10, 148, kSwitchesWidth - 10, kSwitchesHeight - 8}, 0x586070, 0x808080));
  const int32_t cy = 154, ry = 180;
  v = switchValue(0, 1, 1);
  addSwitch(page, new UCheckBox(URectCoords{20, cy, 20, cy + 18}, v, "On"), v);
  v = switchValue(0, 1, 0);
  made.offBox = addSwitch(page, new UCheckBox(URectCoords{70, cy, 70, cy + 18}, v, "Off"), v);
  v = switchValue(0, 1, 1);
  v->setEnabled(false);
  addSwitch(page, new UCheckBox(URectCoords{120, cy, 120, cy + 18}, v, "Disabled"), v);
  v = switchValue(0, 1, 1);
  addSwitch(page, new UCrossCheckBox(URectCoords{200, cy, 260, cy + 18}, v, "Cross"), v);
  CmRef<UDIBitmap> marks = colourStrip(14, 14, UBitmapCheckBox::kFrameCount);
  v = switchValue(0, 1, 1);
  addSwitch(page, new UBitmapCheckBox(URectCoords{270, cy, 330, cy + 18}, v, "Strip", marks.get()), v);
  v = switchValue(0, 1, 1);
  addSwitch(page, new URadioButton(URectCoords{20, ry, 20, ry + 18}, v, "First"), v);
  v = switchValue(0, 1, 0);
  made.secondRadio = addSwitch(page, new URadioButton(URectCoords{80, ry, 80, ry + 18}, v, "Second"), v);
  static constexpr const char* kWaves[] = {"Sine", "Saw", "Square", nullptr};
  auto* waves = new UStringListValue(kWaves);
  waves->setValue(1);
  addSwitch(page, new URadioGroupControl(URectCoords{160, ry, 400, ry + 18}, URadioGroupControl::kHorizontal, waves, nullptr),
            waves);
  return made;
}

void buildSwitchesPage(UView& page) { buildSwitches(page); }

// What the page's script leaves: clicks on "onoff", the "Off" box and the second radio button
// switch them on (through the values' user setter, as a click does), and the pointer rests on the
// rollover switch and the hover button.
void buildSwitchesPressedPage(UView& page) {
  const SwitchesPageViews made = buildSwitches(page);
  made.onOff->getValue()->editValue(1);
  made.offBox->getValue()->editValue(1);
  made.secondRadio->getValue()->editValue(1);
  made.rollover->mouseEnter(UPointCoords{2, 2});
  made.hoverOnly->mouseEnter(UPointCoords{2, 2});
}

}  // namespace

const Page& switchesPage() {
  static const Page page{"switches", kSwitchesWidth, kSwitchesHeight, [](UDrawDevice&) {}, &buildSwitchesPage, true};
  return page;
}

const Page& switchesPressedPage() {
  static const Page page{"switches-pressed", kSwitchesWidth, kSwitchesHeight, [](UDrawDevice&) {},
                         &buildSwitchesPressedPage};
  return page;
}

}  // namespace gallery
