// The "lists" pages: a table with a three-column header sorted by its first column, grid lines
// in the 3-D style, shaded odd rows, two selected rows, a cursor cell and a stretched last column;
// a string list with a separator and a bold row; a list box on an integer value. The
// "lists-selected" page is the same after its input script: a click on row 2, a Shift-click on row
// 5 and a Ctrl-click on row 3 of the table, and "b" typed into the string list.
#include <cstdint>

#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UListBox.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UStringList.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kListsWidth = 620, kListsHeight = 230;

struct ListsSample {
  const char* name;
  const char* key;
  const char* size;
};
constexpr ListsSample kListsSamples[] = {
    {"Acoustic Bass", "E1", "1.2 MB"}, {"Brass Section", "C3", "4.8 MB"}, {"Choir Aahs", "A3", "7.1 MB"},
    {"Drum Kit", "C2", "12.4 MB"},     {"Electric Piano", "F3", "6.0 MB"}, {"Flute", "G4", "0.9 MB"},
    {"Glockenspiel", "C6", "0.4 MB"},  {"Harp", "D4", "2.2 MB"},          {"Marimba", "A4", "1.6 MB"},
    {"Nylon Guitar", "E3", "3.3 MB"},  {"Organ", "C4", "2.7 MB"},
};
constexpr int32_t kListsSampleCount = static_cast<int32_t>(sizeof(kListsSamples) / sizeof(kListsSamples[0]));

// The table's cells: name, key and size of each sample.
class ListsSampleDef final : public UMatrixDef {
 public:
  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override {
    if (row < 0 || row >= kListsSampleCount) return true;
    const ListsSample& s = kListsSamples[row];
    const char* text = column == 0 ? s.name : column == 1 ? s.key : s.size;
    device.drawTextInRect(text, cell, UDrawDevice::kAlignLeft, 3);
    return true;
  }
  const char* getRowText(int32_t row) override {
    return row >= 0 && row < kListsSampleCount ? kListsSamples[row].name : nullptr;
  }
};

// The views the input script reaches.
struct ListsViews {
  UMatrixView* table = nullptr;
  UStringList* strings = nullptr;
};

ListsViews buildListsViews(UView& page) {
  // The list colours and fonts an application loads at start-up (the views copy them when made).
  UScheme::loadProcessDefaults();
  page.addSubview(new Backdrop(URectCoords{0, 0, kListsWidth, kListsHeight}, 0x303848, 0x303848));
  using namespace matrix_style;
  auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kResizable | UColumnList::kSortable);
  columns->addColumn(130, "Name");
  columns->addColumn(50, "Key");
  columns->addColumn(70, "Size");
  columns->setSortColumn(0);
  const uint32_t tableStyle = UScrollView::kHeader | UScrollView::kVerticalBar | UScrollView::kOnePixelFrame |
                              kVerticalLines | kHorizontalLines | k3DLines | kRowSelection | kCellCursor |
                              kCursorUnfocused | kStretchLast;
  ListsViews views;
  views.table = new UMatrixView(URectCoords{10, 10, 330, 220}, tableStyle, new ListsSampleDef, columns, 18,
                                matrix_draw::kShadeOddRows | matrix_draw::kSortColumnText);
  page.addSubview(views.table);
  views.table->setRowCount(kListsSampleCount);
  views.table->selectRow(1);
  views.table->selectRow(3);
  views.table->setCursorColumn(1);
  views.table->setCursorRow(4);

  views.strings = new UStringList(URectCoords{345, 10, 475, 220},
                                  UScrollView::kVerticalBar | UScrollView::kOnePixelFrame | kRowSelection |
                                      kSingleSelection | kTypeAhead);
  for (const char* text : {"Bass", "Bell", UStringList::kSeparator, "Drum", "Organ", "Pad", "Strings"})
    views.strings->addString(text);
  views.strings->setBoldRow(0);
  page.addSubview(views.strings);

  auto* voices = new UIntValue(1, 8);
  voices->setValue(3);
  page.addSubview(new UListBox(URectCoords{490, 10, 610, 220},
                               UScrollView::kHeader | UScrollView::kVerticalBar | UScrollView::kOnePixelFrame | kRowSelection |
                                   kSingleSelection,
                               "Voices", voices));
  voices->release();
  return views;
}

void buildListsPage(UView& page) { buildListsViews(page); }

// The modifiers the script holds, as a controller would report them; nothing is pressed, so a
// tracking loop ends after its first step.
class ListsScriptInput final : public UControllerFacade {
 public:
  ListsScriptInput() : previous(UControllerFacade::install(this)) {}
  ~ListsScriptInput() { UControllerFacade::install(previous); }
  ListsScriptInput(const ListsScriptInput&) = delete;
  ListsScriptInput& operator=(const ListsScriptInput&) = delete;
  const char* getModuleFolder() override { return previous ? previous->getModuleFolder() : "/"; }
  int32_t getModifierKeys() override { return modifiers; }
  int32_t getCachedModifiers() override { return modifiers; }
  int32_t getMouseEventButtons() override { return kPrimaryButton; }
  int32_t modifiers = 0;

 private:
  UControllerFacade* previous;
};

// A press in the middle of the row's first cell, in the table client's coordinates.
void pressListsRow(UMatrixView& table, int32_t row, int32_t modifiers, ListsScriptInput& input) {
  URect cell;
  if (!table.getCellRect(0, row, cell)) return;
  input.modifiers = modifiers;
  table.getMatrixClient()->mouseDown(UPointCoords{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  input.modifiers = 0;
}

void buildListsSelectedPage(UView& page) {
  const ListsViews views = buildListsViews(page);
  ListsScriptInput input;
  pressListsRow(*views.table, 2, 0, input);
  pressListsRow(*views.table, 5, UControllerFacade::kShift, input);
  pressListsRow(*views.table, 3, UControllerFacade::kCtrl, input);
  views.strings->getMatrixClient()->keyDown(UKeyCode('b', 'B' + UKeyCode::kCharacterKeyOffset, 0));
}

}  // namespace

const Page& listsPage() {
  static const Page page{"lists", kListsWidth, kListsHeight, [](UDrawDevice&) {}, &buildListsPage, true};
  return page;
}

const Page& listsSelectedPage() {
  static const Page page{"lists-selected", kListsWidth, kListsHeight, [](UDrawDevice&) {}, &buildListsSelectedPage,
                         true};
  return page;
}

}  // namespace gallery
