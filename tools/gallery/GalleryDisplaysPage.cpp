// The "displays" page: a bitmap display on a strip of numbered frames, a vertical and a
// horizontal bitmap scale each with a peak marker, the up/down boxes of every style (a single
// button shown held, and the LED look), a wrapped text view in each alignment, a combo box and a
// password display; beside them a bitmap text display with its unit, an option toggle and a
// ticker stopped at a fixed place.
#include <cstdint>
#include <vector>

#include "framework/ui/graphics/UBitmapFont.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UBitmapDisplay.h"
#include "framework/ui/widgets/UBitmapScale.h"
#include "framework/ui/widgets/UBitmapTextDisplay.h"
#include "framework/ui/widgets/UComboBox.h"
#include "framework/ui/widgets/UPasswordDisplay.h"
#include "framework/ui/widgets/UScrollDisplay.h"
#include "framework/ui/widgets/UTextView.h"
#include "framework/ui/widgets/UUpDownBox.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

// Builds a fixed-size page of display controls, with the images they need drawn here in code. The
// page's builder lays down a backdrop and then calls four helpers, each adding its own group of
// controls at fixed coordinates. Bitmaps, fonts and values are made by small helpers that return
// counted references, and the controls receive them as raw pointers. A scale's peak value is also
// handed to a keeper view, which holds it while the page exists.
constexpr int32_t kDisplaysWidth = 640, kDisplaysHeight = 330;
constexpr uint32_t kDisplaysBack = 0x303848;

// The right and bottom edges are exclusive, so adjoining rectangles share no pixel and r <= l
// fills nothing. Nothing is clipped: the caller must stay inside the bitmap, which must have 24
// bits per pixel because each step is three bytes.
void displaysFill(UDIBitmap& b, int32_t l, int32_t t, int32_t r, int32_t bottom, uint32_t rgb) {
  for (int32_t y = t; y < bottom; ++y)
    for (int32_t x = l; x < r; ++x) {
      uint8_t* p = b.getRow(y) + 3 * x;
      // The low byte goes first, as a 24-bit DIB stores blue, green, red: 0x30D040 becomes 40, D0,
      // 30.
      p[0] = static_cast<uint8_t>(rgb);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb >> 16);
    }
}

CmRef<UDIBitmap> displaysImage(int32_t w, int32_t h, uint32_t rgb) {
  // The depth of 24 must stay in step with the three-byte pixels displaysFill writes.
  CmRef<UDIBitmap> b(new UDIBitmap(UPointCoords{w, h}, 24, nullptr));
  displaysFill(*b, 0, 0, w, h, rgb);
  return b;
}

// Four 40 x 40 frames, each its own colour with as many white bars as its number plus one.
CmRef<UDIBitmap> displaysStrip() {
  constexpr uint32_t colours[4] = {0x884444, 0x448844, 0x444488, 0x888844};
  CmRef<UDIBitmap> strip = displaysImage(40, 160, 0);
  for (int32_t f = 0; f < 4; ++f) {
    displaysFill(*strip, 0, f * 40, 40, f * 40 + 40, colours[f]);
    // Bars are 4 pixels wide with 4 between them. In frame 3 the last one covers x 30 to 33, still
    // inside the 40-pixel frame.
    for (int32_t bar = 0; bar <= f; ++bar) displaysFill(*strip, 6 + bar * 8, f * 40 + 8, 10 + bar * 8, f * 40 + 32, 0xFFFFFF);
  }
  return strip;
}

// A meter's lit image: green rising to yellow and red along its length.
CmRef<UDIBitmap> displaysMeter(int32_t w, int32_t h, bool vertical) {
  CmRef<UDIBitmap> b = displaysImage(w, h, 0);
  const int32_t length = vertical ? h : w;
  for (int32_t i = 0; i < length; ++i) {
    // Row 0 is the top of the image, so a vertical meter counts its level from the bottom: with h
    // = 100, row 99 is level 0 and row 0 is level 99.
    const int32_t level = vertical ? h - 1 - i : i;
    // Multiplying both sides keeps the 60% and 80% limits in whole numbers. For a length of 100,
    // levels 0-59 are green, 60-79 yellow and 80-99 red.
    const uint32_t rgb = level * 10 < length * 6 ? 0x30D040 : level * 10 < length * 8 ? 0xE0D030 : 0xE04030;
    if (vertical)
      displaysFill(*b, 0, i, w, i + 1, rgb);
    else
      displaysFill(*b, i, 0, i + 1, h, rgb);
  }
  return b;
}

// A 5 x 7 font of the digits, the blank and the letters the unit needs, one 6-pixel cell each.
constexpr const char* kDisplaysFontSet = "0123456789 dB";
// The entries follow the order of kDisplaysFontSet, since a glyph's position is all that ties it
// to its character. A new character needs an entry in both, and a higher count here and in
// displaysFont.
constexpr uint8_t kDisplaysGlyphs[13][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F},
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
};
CmRef<UBitmapFont> displaysFont() {
  // The cell leaves its sixth column blank as letter spacing, and the height of 9 leaves one empty
  // row above and below the seven glyph rows. The sheet is 13 * 6 = 78 pixels wide.
  constexpr int32_t glyphs = 13, cell = 6, high = 9;
  CmRef<UDIBitmap> sheet = displaysImage(glyphs * cell, high, 0x102010);
  // Bit 0x10 is the leftmost column and bit 0x01 the rightmost, so a row value of 0x11 would light
  // columns 0 and 4 of its cell.
  for (int32_t g = 0; g < glyphs; ++g)
    for (int32_t row = 0; row < 7; ++row)
      for (int32_t col = 0; col < 5; ++col)
        if (kDisplaysGlyphs[g][row] & (0x10 >> col))
          displaysFill(*sheet, g * cell + col, row + 1, g * cell + col + 1, row + 2, 0x60FF60);
  return CmRef<UBitmapFont>(createBitmapFont(*sheet, kDisplaysFontSet, glyphs, 0, 0));
}

// Keeps the values no control holds (a scale only follows its peak) for as long as the page lives.
class DisplaysValueKeeper : public UView {
 public:
  // The empty frame means the keeper takes up no room on the page; it is a view only so that the
  // page can hold it.
  DisplaysValueKeeper() : UView(URectCoords{0, 0, 0, 0}) {}
  // Copying the CmRef into the vector adds a reference that outlasts the caller's local one.
  void keep(const CmRef<UValue>& value) { kept.push_back(value); }

 private:
  std::vector<CmRef<UValue>> kept;
};

// The fields show light text on a dark ground, as on the page's other dark areas.
constexpr uint32_t kDisplaysFieldBack = 0x182030;

void displaysCaption(UView& page, int32_t x, int32_t y, int32_t w, const char* text) {
  page.addSubview(new ULabel(URectCoords{x, y, x + w, y + 14}, text, 0, 0));
}

// The range is set at construction, before the number is stored, so callers should pass a number
// within it.
CmRef<UValue> displaysNumber(int32_t minimum, int32_t maximum, int32_t number) {
  CmRef<UValue> value(new UIntValue(minimum, maximum));
  value->setValue(number);
  return value;
}

void addDisplaysMeters(UView& page) {
  auto* keeper = new DisplaysValueKeeper;
  page.addSubview(keeper);
  displaysCaption(page, 10, 8, 100, "bitmap display");
  CmRef<UDIBitmap> strip = displaysStrip();
  // The range 0 to 3 matches the strip's four frames; index 2 is the frame with three bars.
  CmRef<UValue> frame = displaysNumber(0, 3, 2);
  page.addSubview(new UBitmapDisplay(URectCoords{10, 24, 50, 64}, frame.get(), strip.get()));

  displaysCaption(page, 4, 76, 140, "scales with a peak");
  // Both images have the size of the scale's frame, 20 x 100, so lit and empty parts line up. The
  // horizontal pair below does the same at 100 x 16.
  CmRef<UDIBitmap> tall = displaysMeter(20, 100, true), tallEmpty = displaysImage(20, 100, 0x182018);
  // With a range of 100 over 100 pixels, one unit corresponds to one pixel of the image.
  CmRef<UValue> level = displaysNumber(0, 100, 60), peak = displaysNumber(0, 100, 85);
  auto* vertical = new UBitmapScale(URectCoords{10, 92, 30, 192}, level.get(), peak.get(), UBitmapScale::kVertical,
                                    tall.get(), tallEmpty.get(), UPointCoords{0, 0});
  vertical->setStep(4);
  // The local reference ends with this function, so the peak has to be kept before it returns.
  keeper->keep(peak);
  page.addSubview(vertical);
  CmRef<UDIBitmap> wide = displaysMeter(100, 16, false), wideEmpty = displaysImage(100, 16, 0x182018);
  CmRef<UValue> across = displaysNumber(0, 100, 45), acrossPeak = displaysNumber(0, 100, 70);
  auto* horizontal = new UBitmapScale(URectCoords{40, 92, 140, 108}, across.get(), acrossPeak.get(), 0, wide.get(),
                                      wideEmpty.get(), UPointCoords{0, 0});
  horizontal->setStep(3);
  keeper->keep(acrossPeak);
  page.addSubview(horizontal);
}

void addDisplaysUpDownBoxes(UView& page) {
  struct Box {
    const char* caption;
    int32_t style;
    int32_t w, h;
    int32_t number;
  };
  // The last number becomes the control's value. Apart from its caption, "up, held" differs from
  // "up" only by having 1 there.
  const Box boxes[] = {
      {"updown", UUpDownBox::kUpDown, 16, 24, 0},    {"leftright", UUpDownBox::kLeftRight, 32, 16, 0},
      {"up", UUpDownBox::kUp, 20, 20, 0},            {"down", UUpDownBox::kDown, 20, 20, 0},
      {"left", UUpDownBox::kLeft, 20, 20, 0},        {"right", UUpDownBox::kRight, 20, 20, 0},
      {"up, held", UUpDownBox::kUp, 20, 20, 1},      {"updown led", UUpDownBox::kUpDown | UUpDownBox::kLedLook, 16, 24, 0},
  };
  int32_t y = 8;
  for (const Box& b : boxes) {
    displaysCaption(page, 160, y + 4, 80, b.caption);
    CmRef<UValue> value = displaysNumber(0, 1, b.number);
    auto* box = new UUpDownBox(URectCoords{245, y, 245 + b.w, y + b.h}, b.style, value.get(), nullptr);
    // The LED look sits on the dark face of the LED fields that embed it.
    if (b.style & UUpDownBox::kLedLook) box->setFaceBrush(UBrush(UColor(kDisplaysFieldBack)));
    page.addSubview(box);
    // Each row starts 6 pixels below the previous box, whatever its height: the first three start
    // at 8, 38 and 60.
    y += b.h + 6;
  }
}

void addDisplaysTextViews(UView& page) {
  struct View {
    const char* caption;
    uint16_t flags;
  };
  const View views[] = {
      {"left, top", UTextView::kLeft | UTextView::kTop},
      {"center", UTextView::kCenter},
      {"right, bottom", UTextView::kRight | UTextView::kBottom},
  };
  // Columns start at 300, 412 and 524. Each backdrop is 105 wide, which leaves a gap of 7, and the
  // last ends at 629 on the 640-pixel page.
  int32_t x = 300;
  for (const View& v : views) {
    displaysCaption(page, x, 8, 100, v.caption);
    page.addSubview(new Backdrop(URectCoords{x, 24, x + 105, 104}, 0x404A60, 0x8090A0));
    // The text view is inset by 4 pixels on every side, so the backdrop shows as a margin around
    // the wrapped text.
    page.addSubview(new UTextView(URectCoords{x + 4, 28, x + 101, 100},
                                  "A text view wraps its title onto lines that fit.", v.flags, nullptr));
    x += 112;
  }
}

void addDisplaysFields(UView& page) {
  displaysCaption(page, 300, 120, 100, "combo box");
  // The array is passed without a count, so the null entry must stay last. The combo box and the
  // option toggle each build their own value from it.
  static const char* const levels[] = {"Low", "Medium", "High", nullptr};
  CmRef<UValue> choices(new UStringListValue(levels));
  // Index 1 is "Medium", the same text as the chosen value below; the two are set separately and
  // have to be changed together.
  choices->setValue(1);
  CmRef<UValue> chosen(new UStringValue("Medium"));
  auto* combo =
      new UComboBox(URectCoords{400, 117, 520, 137}, UTextDisplay::kFramed, chosen.get(), choices.get(), nullptr);
  // The cast is unchecked and relies on the combo's edit view being a UTextDisplay.
  static_cast<UTextDisplay*>(combo->getEditView())->setBackground(UBrush(UColor(kDisplaysFieldBack)));
  page.addSubview(combo);
  displaysCaption(page, 300, 150, 100, "password");
  auto* password = new UPasswordDisplay(URectCoords{400, 147, 520, 167}, UTextDisplay::kFramed, "secret", nullptr);
  password->setBackground(UBrush(UColor(kDisplaysFieldBack)));
  page.addSubview(password);

  displaysCaption(page, 300, 190, 100, "bitmap text");
  CmRef<UBitmapFont> font = displaysFont();
  // The font has glyphs for digits, the blank, "d" and "B" only, so this text and the unit must
  // keep to those characters.
  CmRef<UValue> gain(new UStringValue("12"));
  auto* text = new UBitmapTextDisplay(URectCoords{400, 187, 480, 201}, 0, gain.get(), font.get(), nullptr);
  text->setUnit("dB");
  text->setAlignment(UTextDisplay::kLeft);
  // This is the background colour of the font sheet, so the glyph cells blend into the field.
  text->setBackground(UBrush(UColor(0x102010u)));
  page.addSubview(text);

  displaysCaption(page, 300, 215, 100, "option toggle");
  CmRef<UValue> toggled(new UStringListValue(levels));
  toggled->setValue(2);
  auto* toggle = new UOptionToggle(URectCoords{400, 212, 480, 232}, UTextDisplay::kFramed, toggled.get(), nullptr);
  toggle->setBackground(UBrush(UColor(kDisplaysFieldBack)));
  page.addSubview(toggle);

  displaysCaption(page, 300, 245, 100, "ticker");
  CmRef<UValue> news(new UStringValue("The ticker stops here, 25 pixels into its text."));
  auto* ticker = new UScrollDisplay(URectCoords{400, 242, 620, 258}, news.get(), 0, nullptr, nullptr, nullptr);
  // The ticker is stopped before it is placed, so no scrolling step can move it off the position
  // and the page looks the same each time.
  ticker->setRunning(false);
  ticker->setPosition(25);
  ticker->setBrush(UBrush(UColor(0x202838u)));
  page.addSubview(ticker);
}

void buildDisplaysPage(UView& page) {
  // The backdrop covers the whole page, so it goes in before the controls that have to appear on
  // top of it.
  page.addSubview(new Backdrop(URectCoords{0, 0, kDisplaysWidth, kDisplaysHeight}, kDisplaysBack, kDisplaysBack));
  addDisplaysMeters(page);
  addDisplaysUpDownBoxes(page);
  addDisplaysTextViews(page);
  addDisplaysFields(page);
}

}  // namespace

const Page& displaysPage() {
  // The page is built once, on the first call, and later calls return the same object. Its draw
  // callback is empty because the subviews do the drawing.
  static const Page page{"displays", kDisplaysWidth, kDisplaysHeight, [](UDrawDevice&) {}, &buildDisplaysPage, true};
  return page;
}

}  // namespace gallery
