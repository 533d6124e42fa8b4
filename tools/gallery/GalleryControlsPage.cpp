// The "controls" page: the controls a skin binds to parameters, built in code as a tree: a
// slider of every look at several values, horizontal and vertical, and on the right the knobs
// and text fields whose builders live beside their own pages' code. Its bitmaps are drawn in
// code, so the page reads no files.
#include <cstdint>

#include "framework/ui/graphics/UBitmapKinds.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/USlider.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "tools/gallery/GalleryPages.h"
#if __has_include("tools/gallery/GalleryKnobs.h")
#include "tools/gallery/GalleryKnobs.h"
// Defined only when the knobs header exists, so buildControlsPage leaves out the call, and the
// page still builds, in a tree without it.
#define VARNIX_GALLERY_KNOBS 1
#endif
#if __has_include("tools/gallery/GalleryTextFields.h")
#include "tools/gallery/GalleryTextFields.h"
#define VARNIX_GALLERY_TEXT_FIELDS 1
#endif

namespace gallery {
namespace {

// The right column sets the size: the text fields reach 515 + 260 = 775 across and 170 + 110 = 280
// down, which leaves margins of 15 and 10.
constexpr int32_t kControlsWidth = 790, kControlsHeight = 290;
// Where the knobs (150 × 150) and the text fields (260 × 110) go.
constexpr int32_t kRightLeft = 515, kKnobsTop = 10, kTextTop = 170;
constexpr uint32_t kPanel = 0x485468, kEdge = 0x6A7890;

// The range is 0 to 100, so the percentage is stored as it stands. The caller owns the returned
// reference and must release it once a slider has been built on the value.
UValue* valueAt(int32_t percent, int32_t style = 0) {
  auto* v = new UIntValue(0, 100);
  v->setValue(percent);
  v->setStyle(style);
  return v;
}

// The slider in a captioned panel; the page takes the slider's reference.
void addCaptioned(UView& page, USlider* slider, const char* caption) {
  const URect f = slider->getFrame();
  // The panel reaches 4 pixels beyond the slider on each side and is added first, so that it lies
  // behind the slider.
  page.addSubview(new Backdrop(URectCoords{f.left - 4, f.top - 4, f.right + 4, f.bottom + 4}, kPanel, kEdge));
  page.addSubview(slider);
  const bool vertical = slider->isVertical();
  // A vertical slider has its caption below, 14 pixels wider on both sides, so a 22-pixel slider
  // gets a 50-pixel label. A horizontal one has it 10 pixels to the right, 120 wide.
  const URectCoords label = vertical ? URectCoords{f.left - 14, f.bottom + 6, f.right + 14, f.bottom + 22}
                                     : URectCoords{f.right + 10, f.top, f.right + 130, f.bottom};
  page.addSubview(new ULabel(label, caption, vertical ? 0 : ULabel::kLeft, 0));
}

void addHorizontalSliders(UView& page) {
  // Eight frames of 150 × 18 stacked in one bitmap; the height must stay the frame height times
  // the count given to the film strip.
  CmRef<UDIBitmap> frames = swatch(150, 18 * 8, 9);
  CmRef<UFilmStrip> strip(new UFilmStrip(*frames, 8, false, 1000, 0));
  CmRef<UDIBitmap> handle = swatch(10, 18, 5);
  CmRef<UDIBitmap> twoState = swatch(150, 36, 6);
  const int32_t x = 14, w = 150, h = 18;
  int32_t y = 14;
  // Each call hands out the current row and moves y on by 30 (14, 44, 74 and so on), so call it
  // exactly once per slider.
  auto row = [&] {
    const URectCoords r{x, y, x + w, y + h};
    y += h + 12;
    return r;
  };
  // Arguments are evaluated before the body runs, so the slider is already built on the value when
  // this drops the creating reference. After that the slider's own hold has to keep the value
  // alive.
  auto take = [](UValue* v, USlider* s) {
    v->release();
    return s;
  };
  UValue* v = valueAt(0);
  addCaptioned(page, take(v, new USlider(row(), USlider::kHorizontal, v)), "plain at 0");
  v = valueAt(50);
  addCaptioned(page, take(v, new USlider(row(), USlider::kHorizontalSmall | USlider::kRamp, v)), "small ramp at 0.5");
  v = valueAt(100);
  addCaptioned(page, take(v, new USlider(row(), USlider::kHorizontal | USlider::kFramed, v)), "framed at 1");
  v = valueAt(70);
  addCaptioned(page, take(v, new UVolumeSlider(row(), v)), "volume");
  v = valueAt(40);
  addCaptioned(page, take(v, new USlider(row(), USlider::kHorizontal | USlider::kPopup, v)), "popup");
  v = valueAt(30);
  addCaptioned(page, take(v, new URibbonSlider(row(), USlider::kHorizontal, v, strip.get(), 0, handle.get())), "ribbon");
  v = valueAt(60);
  addCaptioned(page,
               take(v, new UBitmapSlider(row(), USlider::kHorizontal | USlider::kSplit, v, handle.get(), twoState.get(),
                                         UPointCoords{})),
               "bitmap split");
  v = valueAt(45);
  // Built outside take because setStripColor is called on the UBitmapSlider, while take returns a
  // plain USlider pointer.
  auto* lit = new UBitmapSlider(row(), USlider::kHorizontal | USlider::kLightStripLinear, v, handle.get(), nullptr,
                                UPointCoords{});
  lit->setStripColor(UColor(0x40C070));
  addCaptioned(page, take(v, lit), "light strip");
}

void addVerticalSliders(UView& page) {
  struct Column {
    const char* caption;
    int32_t style;
    int32_t percent;
    int32_t valueStyle;
  };
  // "plain" and "rev" share the value 25, so the reversed value style is the only difference
  // between them.
  const Column columns[] = {
      {"plain", USlider::kVertical, 25, 0},
      {"rev", USlider::kVertical, 25, USlider::kReversedValueStyle},
      {"small", USlider::kVerticalSmall, 75, 0},
      {"popup", USlider::kVertical | USlider::kPopup, 60, 0},
  };
  int32_t x = 330;
  for (const Column& c : columns) {
    UValue* v = valueAt(c.percent, c.valueStyle);
    auto* s = new USlider(URectCoords{x, 14, x + 22, 204}, c.style, v);
    v->release();
    addCaptioned(page, s, c.caption);
    // The columns start at 330, 372, 414 and 456; the last slider ends at 478 and its caption at
    // 492, short of the right column at 515.
    x += 42;
  }
}

void buildControlsPage(UView& page) {
  // The value-bar colours a skin gives its popup sliders.
  if (UScheme* scheme = UScheme::getCurrent()) {
    // Set before any slider is built; without a current scheme the colours are skipped and the
    // page is built all the same.
    scheme->setSkinColor("valuebar", UColor(0x4878C0));
    scheme->setSkinColor("valuebarback", UColor(0x202830));
    scheme->setSkinColor("valuebarhandle", UColor(0xE0E8F0));
  }
  page.addSubview(new Backdrop(URectCoords{0, 0, kControlsWidth, kControlsHeight}, 0x303848, 0x303848));
  addHorizontalSliders(page);
  addVerticalSliders(page);
#ifdef VARNIX_GALLERY_KNOBS
  addGalleryKnobs(page, kRightLeft, kKnobsTop);
#endif
#ifdef VARNIX_GALLERY_TEXT_FIELDS
  addTextFields(page, kRightLeft, kTextTop);
#endif
  (void)kRightLeft;
  (void)kKnobsTop;
  (void)kTextTop;
}

}  // namespace

const Page& controlsPage() {
  // Made on the first call and shared by later ones. The drawing callback is empty because
  // buildControlsPage supplies the content as views.
  static const Page page{"controls", kControlsWidth, kControlsHeight, [](UDrawDevice&) {}, &buildControlsPage};
  return page;
}

}  // namespace gallery
