// The "boxes" page: value boxes in each look (arrows, border with title, LED, value bar, bilinear
// bar, popup slider), a rational box over its up/down boxes, a row of boxes and a rack of framed
// boxes, and a bitmap scroll bar each way over a set drawn in code.
#include <cstdint>

#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/UScrollBarBitmaps.h"
#include "framework/ui/windows/controls/UBitmapScrollBar.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/windows/controls/URationalValueBox.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/views/tree/URackView.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UUpDownBox.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kBoxesWidth = 440, kBoxesHeight = 250;
// The value bar's colours, as a skin gives them.
constexpr uint32_t kBoxesBarBack = 0x606878, kBoxesBar = 0x4890D0, kBoxesBarHandle = 0xF0F0F0;

void addBoxesCaption(UView& page, int32_t x, int32_t y, const char* text, int32_t width = 90) {
  page.addSubview(new ULabel(URectCoords{x, y, x + width, y + 14}, text, 0, 0));
}

UValueBox* boxesBox(const URectCoords& frame, int32_t style, int32_t number, const char* title = "") {
  return new UValueBox(frame, style, number, 0, 100, title);
}

// One solid part of the scroll bar set: `first` for the first `split` pixels along the bar.
UBitmap* boxesBarPart(int32_t w, int32_t h, uint32_t first, uint32_t second, int32_t split, bool vertical) {
  auto* b = new UDIBitmap(UPointCoords{w, h}, 24, nullptr);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t rgb = (vertical ? y : x) < split ? first : second;
      uint8_t* p = b->getRow(y) + 3 * x;
      p[0] = rgb & 0xFF;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = (rgb >> 16) & 0xFF;
    }
  return b;
}

// Sixteen parts for a 12-pixel bar: blue arrows, a striped track, a green thumb with dark caps.
UScrollBarBitmaps* boxesBarSet() {
  auto* c = new UBitmapCollection();
  const uint32_t arrow = 0x3058B0, pressed = 0xB05830, track = 0xB8B8B8, stripe = 0x989898, thumb = 0x40A048,
                 cap = 0x205828, end = 0x584068;
  for (int32_t i = 0; i < 2; ++i) c->add(boxesBarPart(12, 24, arrow, pressed, 12, true));
  c->add(boxesBarPart(12, 8, track, stripe, 4, true));
  c->add(boxesBarPart(12, 4, thumb, thumb, 4, true));
  for (int32_t i = 0; i < 2; ++i) c->add(boxesBarPart(12, 3, cap, cap, 3, true));
  for (int32_t i = 0; i < 2; ++i) c->add(boxesBarPart(24, 12, arrow, pressed, 12, false));
  c->add(boxesBarPart(8, 12, track, stripe, 4, false));
  c->add(boxesBarPart(4, 12, thumb, thumb, 4, false));
  for (int32_t i = 0; i < 2; ++i) c->add(boxesBarPart(3, 12, cap, cap, 3, false));
  for (int32_t i = 0; i < 2; ++i) c->add(boxesBarPart(12, 2, end, end, 2, true));
  for (int32_t i = 0; i < 2; ++i) c->add(boxesBarPart(2, 12, end, end, 2, false));
  auto* set = new UScrollBarBitmaps(c);
  c->release();
  return set;
}

UBitmapScrollBar* boxesScrollBar(UScrollBarBitmaps* set, const URectCoords& frame, int32_t style, int32_t position) {
  auto* value = new UScrollValue();
  value->setMax(100);
  value->setPageSize(25);
  value->setValue(position);
  auto* bar = new UBitmapScrollBar(frame, set, style | UBitmapScrollBar::kTrackCaps, value, UBitmapScrollBar::kSkinFlag,
                                   UBitmapScrollBar::kSkinMinimumThumb, UBitmapScrollBar::kSkinDrawMode);
  value->release();
  return bar;
}

void buildBoxesPage(UView& page) {
  // The rational box's step boxes come from the widgets library: the up/down box must be linked in.
  UUpDownBox::installRationalStepBoxes();
  UScheme::loadProcessDefaults();  // the system's colours: text and field differ
  if (UScheme* scheme = UScheme::getCurrent()) {
    scheme->setSkinColor("valuebarback", UColor(kBoxesBarBack));
    scheme->setSkinColor("valuebar", UColor(kBoxesBar));
    scheme->setSkinColor("valuebarhandle", UColor(kBoxesBarHandle));
  }
  page.addSubview(new Backdrop(URectCoords{0, 0, kBoxesWidth, kBoxesHeight}, 0xC8CCD4, 0xC8CCD4));
  struct Look {
    const char* caption;
    int32_t style;
    int32_t height;
    int32_t number;
    const char* title;
  };
  const Look looks[] = {
      {"arrows", 0, 16, 42, ""},
      {"border", UValueBox::kBorder, 18, 7, "Gain"},
      {"led", UValueBox::kLed | UValueBox::kBorder, 14, 64, ""},
      {"value bar", UValueBox::kHorizValueBar | UValueBox::kNoUpDown, 20, 30, ""},
      {"bilinear", UValueBox::kHorizValueBar | UValueBox::kBilinear, 20, 80, ""},
      {"popup slider", UValueBox::kPopupSlider | UValueBox::kBorder, 18, 55, ""},
  };
  int32_t y = 10;
  for (const Look& l : looks) {
    addBoxesCaption(page, 10, y + 2, l.caption);
    UValueBox* box = boxesBox(URectCoords{100, y, 160, y + l.height}, l.style, l.number, l.title);
    if (l.style & UValueBox::kLed) {
      UFont green = box->getFont();
      green.setColor(UColor(0x40E040));
      box->setFont(green);
    }
    page.addSubview(box);
    y += l.height + 8;
  }
  addBoxesCaption(page, 10, y + 2, "rational");
  auto* fraction = new URationalValue();
  fraction->setFraction(3, 4);
  page.addSubview(new URationalValueBox(URectCoords{100, y, 160, y + 16}, 0, "", fraction));
  fraction->release();

  // A row of three boxes and a rack of titled boxes, each growing around what it holds.
  addBoxesCaption(page, 200, 12, "row", 36);
  auto* row = new URowColumn(URectCoords{240, 8, 241, 9}, URowColumnLayout::kRow);
  row->setMarginAndSpacing(4, 4);
  page.addSubview(row);
  for (int32_t i = 0; i < 3; ++i) row->addSubview(boxesBox(URectCoords{0, 0, 48, 16}, 0, 10 * (i + 1)));
  addBoxesCaption(page, 200, 46, "rack", 36);
  auto* rack = new URackView(URectCoords{240, 42, 241, 43});
  rack->setMarginAndSpacing(4, 4);
  page.addSubview(rack);
  const char* sections[] = {"Filter", "Amp", "LFO"};
  for (int32_t i = 0; i < 3; ++i)
    rack->addSubview(boxesBox(URectCoords{0, 0, 100, 18}, UValueBox::kBorder | UValueBox::kTitleRight, 20 * (i + 1),
                              sections[i]));

  // A bitmap scroll bar each way.
  addBoxesCaption(page, 200, 170, "bitmap bars");
  CmRef<UScrollBarBitmaps> set(boxesBarSet());
  page.addSubview(boxesScrollBar(set.get(), URectCoords{410, 10, 422, 230}, UBitmapScrollBar::kVertical, 30));
  page.addSubview(boxesScrollBar(set.get(), URectCoords{200, 190, 400, 202}, 0, 60));
}

}  // namespace

const Page& boxesPage() {
  static const Page page{"boxes", kBoxesWidth, kBoxesHeight, [](UDrawDevice&) {}, &buildBoxesPage, true};
  return page;
}

}  // namespace gallery
