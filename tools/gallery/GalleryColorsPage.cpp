// The "colors" page: colour cells in each style, unselected and selected; the 33 named colours
// as a cell array; the colour selector dialog's content with a colour picked from its standard
// colours and darkened on its "Value" row; and a colour set pop-up with its strip open beside
// it, a swatch hovered. Shown in the framework program's window, where the dialog's rows, the
// array and the pop-up take the mouse.
#include <cstdint>

#include "framework/ui/graphics/UColorSet.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/ULabel.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColorCell.h"
#include "framework/ui/widgets/UColorSelector.h"
#include "framework/ui/widgets/UColorSetPopup.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kColorsDialogLeft = 350;
constexpr int32_t kColorsWidth = kColorsDialogLeft + UColorSelectorDialog::kWidth + 10;
constexpr int32_t kColorsHeight = UColorSelectorDialog::kHeight + 20;
constexpr uint32_t kColorsCellColour = 0x3C78D8;

void addColorsCaption(UView& page, int32_t x, int32_t y, int32_t width, const char* text) {
  page.addSubview(new ULabel(URectCoords{x, y, x + width, y + 14}, text, ULabel::kLeft, 0));
}

// Each style as a skin writes it, unselected on the left and selected on the right.
void addColorCells(UView& page) {
  struct Style {
    const char* words;
    uint32_t bits;
  };
  const Style styles[] = {
      {"(none)", 0},
      {"border", UColorCell::kBorder},
      {"outline", UColorCell::kOutline},
      {"border outline", UColorCell::kBorder | UColorCell::kOutline},
      {"selection", UColorCell::kSelection},
      {"selection border", UColorCell::kSelection | UColorCell::kBorder},
      {"selection outline", UColorCell::kSelection | UColorCell::kOutline},
  };
  // The skin colour the "selection" style fills with, as a skin would give it.
  UScheme::getDefault()->setSkinColor("dialogback", UColor(0xF4F0E8u));
  UColorCell::readSkinColors();
  addColorsCaption(page, 140, 8, 60, "off");
  addColorsCaption(page, 190, 8, 60, "selected");
  int32_t y = 26;
  for (const Style& s : styles) {
    addColorsCaption(page, 10, y + 3, 125, s.words);
    for (int32_t column = 0; column < 2; ++column) {
      const int32_t x = 140 + column * 50;
      auto* cell = new UColorCell(URectCoords{x, y, x + 30, y + 20}, UColor(kColorsCellColour), s.bits);
      cell->setSelected(column == 1);
      page.addSubview(cell);
    }
    y += 24;
  }
}

void addColorArray(UView& page) {
  addColorsCaption(page, 10, 196, 200, "Standard colours");
  auto* index = new UIntValue(0, UColorCellArray::kCellCount - 1);
  page.addSubview(new UColorCellArray(URectCoords{10, 212, 274, 252}, index));
  index->release();
}

// A set of five, the third chosen, its strip open at the control's top-right with the fourth
// swatch hovered.
void addColorSetPopup(UView& page) {
  addColorsCaption(page, 10, 260, 120, "Colour set pop-up");
  auto* set = new UColorSet("Track colours");
  const struct {
    const char* name;
    uint32_t rgb;
  } entries[] = {{"Coral", 0xF06048}, {"Olive", 0x808020}, {"Teal", 0x208880}, {"Plum", 0x804880}, {"Sand", 0xD8C090}};
  for (const auto& e : entries) set->insert(e.name, UColor(e.rgb), -1);
  auto* chosen = new UIntValue(-1, set->getCount() - 1);
  chosen->setValue(2);
  const URectCoords frame{10, 278, 30, 294};
  page.addSubview(new UColorSetPopup(set, frame, UColorSetPopup::kTriangle, chosen));
  chosen->release();
  auto* strip = new UColorStrip(set, UColor::named(UColor::kGray50),
                                UPointCoords{UColorSetPopup::kSwatchWidth, frame.bottom - frame.top}, true);
  strip->setSelection(4);
  const URect size = strip->getFrame();
  strip->setFrame(URectCoords{frame.right, frame.top, frame.right + size.width(), frame.top + size.height()}, false);
  page.addSubview(strip);
  set->release();
}

// The dialog stays made while the page lives: its values tell it of every change.
void addColorSelectorContent(UView& page) {
  static UColorSelector selector(UColor(0x000000u), false);
  static UColorSelectorDialog* dialog = nullptr;
  if (!dialog) dialog = new UColorSelectorDialog(URectCoords{0, 0, UColorSelectorDialog::kWidth, UColorSelectorDialog::kHeight}, &selector);
  // Orange picked from the standard colours, then its "Value" lowered to 200.
  dialog->getStandardValue()->editValue(UColor::kOrange);
  dialog->getLevelValue()->editValue(200);
  UScheme* scheme = UScheme::getDialog();
  const uint32_t back = scheme ? scheme->getColor(UScheme::kDialogBack).toRgb() : 0xC0C0C0;
  auto* content = new Backdrop(URectCoords{kColorsDialogLeft, 10, kColorsDialogLeft + UColorSelectorDialog::kWidth,
                                           10 + UColorSelectorDialog::kHeight},
                               back, 0x202020);
  while (UView* view = dialog->getSubviews().empty() ? nullptr : dialog->getSubviews().front()) {
    dialog->removeSubview(view);
    content->addSubview(view);
  }
  page.addSubview(content);
}

void buildColorsPage(UView& page) {
  // The system's colours and fonts, as a program has them: the dialog's labels and fields draw
  // in the dialog scheme's dark text on its light back.
  UScheme::loadProcessDefaults();
  UScheme* scheme = UScheme::getDialog();
  const uint32_t back = scheme ? scheme->getColor(UScheme::kDialogBack).toRgb() : 0xC0C0C0;
  page.addSubview(new Backdrop(URectCoords{0, 0, kColorsWidth, kColorsHeight}, back, back));
  addColorCells(page);
  addColorArray(page);
  addColorSetPopup(page);
  addColorSelectorContent(page);
}

}  // namespace

const Page& colorsPage() {
  static const Page page{"colors", kColorsWidth, kColorsHeight, [](UDrawDevice&) {}, &buildColorsPage, true};
  return page;
}

}  // namespace gallery
