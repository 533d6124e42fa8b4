// The MIDI controller matrix: its names, cells, choice list, view, learn, reset and presets.
#include "editor/controllers/MidiControllerMatrix.h"

#include <cstdio>
#include <new>

#include "engine/voice/VsMidiTargetList.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UColumnView.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/windows/UPopupTracker.h"
#include "plugin/MidiControllerMap.h"
#include "support/VstPresetListController.h"
#include "support/VstPresetStore.h"

namespace {

// Index = controller number. "Sostenuto ", "Data Incr " and "Data Decr " keep their blank: the
// names are the ones users know from the matrix.
const char* const kControllerNames[MidiControllerMap::kControllers] = {
    "BankSel.MSB", "Modulation", "BreathCtrl", "Contr. 3", "Foot Ctrl", "Porta.Time", "DataEntMSB", "MainVolume",
    "Balance", "Contr. 9", "Pan", "Expression", "FXControl1", "FXControl2", "Contr. 14", "Contr. 15", "Gen.Purp.1",
    "Gen.Purp.2", "Gen.Purp.3", "Gen.Purp.4", "Contr. 20", "Contr. 21", "Contr. 22", "Contr. 23", "Contr. 24",
    "Contr. 25", "Contr. 26", "Contr. 27", "Contr. 28", "Contr. 29", "Contr. 30", "Contr. 31", "BankSel.LSB",
    "Modul. LSB", "BrthCt LSB", "Contr. 35", "FootCt LSB", "Port.T LSB", "DataEntLSB", "MainVolLSB", "BalanceLSB",
    "Contr. 41", "Pan LSB", "Expr. LSB", "Contr. 44", "Contr. 45", "Contr. 46", "Contr. 47", "Gen.P.1LSB",
    "Gen.P.2LSB", "Gen.P.3LSB", "Gen.P.4LSB", "Contr. 52", "Contr. 53", "Contr. 54", "Contr. 55", "Contr. 56",
    "Contr. 57", "Contr. 58", "Contr. 59", "Contr. 60", "Contr. 61", "Contr. 62", "Contr. 63", "Damper Ped",
    "Porta. Ped", "Sostenuto ", "Soft Pedal", "Legato Sw", "Hold 2", "SoundCont 1", "SoundCont 2", "SoundCont 3",
    "SoundCont 4", "SoundCont 5", "SoundCont 6", "SoundCont 7", "SoundCont 8", "SoundCont 9", "SoundCont 10",
    "Gen.Purp.5", "Gen.Purp.6", "Gen.Purp.7", "Gen.Purp.8", "Portamento", "Contr. 85", "Contr. 86", "Contr. 87",
    "Contr. 88", "Contr. 89", "Contr. 90", "FX 1 Depth", "FX 2 Depth", "FX 3 Depth", "FX 4 Depth", "FX 5 Depth",
    "Data Incr ", "Data Decr ", "Non-RegLSB", "Non-RegMSB", "Reg LSB", "Reg MSB", "Contr. 102", "Contr. 103",
    "Contr. 104", "Contr. 105", "Contr. 106", "Contr. 107", "Contr. 108", "Contr. 109", "Contr. 110", "Contr. 111",
    "Contr. 112", "Contr. 113", "Contr. 114", "Contr. 115", "Contr. 116", "Contr. 117", "Contr. 118", "Contr. 119",
    "Contr. 120", "Reset Ctrl", "Local Ctrl", "AllNoteOff", "OmniModOff", "OmniModeOn", "MonoModeOn", "PolyModeOn",
};

constexpr const char* kNoController = "-";
// The scheme's font the cells draw with, and the inset of a left-aligned text.
constexpr int32_t kCellFont = UScheme::kTinyLabelFont;
constexpr int32_t kCellTextInset = 2;
// The matrix: a vertical bar, lines both ways, one row selected at a time and never none, and
// the columns' titles over the rows (without them nothing says which column is which).
constexpr uint32_t kMatrixStyle = UScrollView::kVerticalBar | matrix_style::kVerticalLines |
                                   matrix_style::kHorizontalLines | matrix_style::kRowSelection |
                                   matrix_style::kSingleSelection | matrix_style::kKeepSelection | UScrollView::kHeader;
constexpr int32_t kColumnShift = 15;
constexpr uint16_t kColumnListFlags = UColumnList::kMovable | UColumnList::kResizable;

// "%d. %s", or "-" for a number outside 0..127.
void controllerText(int32_t controller, CmStr& text) {
  const char* name = midiControllerName(controller);
  if (name == nullptr) {
    text = kNoController;
    return;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d. %s", controller, name);
  text = buffer;
}

void redrawMatrix(UView* view) {
  if (auto* matrix = dynamic_cast<UMatrixView*>(view)) {
    matrix->redrawRow(-1);
  } else if (view != nullptr) {
    view->invalidateAll();
  }
}

}  // namespace

const char* midiControllerName(int32_t controller) {
  return controller >= 0 && controller < MidiControllerMap::kControllers ? kControllerNames[controller] : nullptr;
}

// ---- MidiControllerMatrixDef ----

MidiControllerMatrixDef::MidiControllerMatrixDef(MidiControllerMap* controllerMap, VsMidiTargetList* rowTargets)
    : map(controllerMap != nullptr ? controllerMap : &MidiControllerMap::shared()), targets(rowTargets) {}

MidiControllerMatrixDef::~MidiControllerMatrixDef() { delete targets; }

int32_t MidiControllerMatrixDef::rowCount() const { return targets != nullptr ? targets->extraTargetCount() : 0; }

int32_t MidiControllerMatrixDef::targetOfRow(int32_t row) const {
  return row >= 0 && row < rowCount() ? targets->extraTarget(row) : -1;
}

void MidiControllerMatrixDef::cellText(int32_t row, int32_t column, CmStr& text) const {
  text = "";
  const int32_t target = targetOfRow(row);
  if (target < 0) return;
  if (column == kTargetColumn) {
    const char* name = targets->targetName(target);
    text = name != nullptr ? name : "";
  } else if (column == kControllerColumn) {
    controllerText(map->findController(target), text);
  }
}

bool MidiControllerMatrixDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  CmStr text;
  cellText(row, column, text);
  if (text.isEmpty()) return true;
  UMatrixView* view = getView();
  UScheme* scheme = view != nullptr ? view->getScheme() : UScheme::getCurrent();
  if (scheme != nullptr) {
    UFont font(scheme->getFont(kCellFont));
    // The selected row's fill is the list's selection colour: its text takes the list's
    // selected-text colour, which reads on it, where the views' dark text would not.
    const bool selected = view != nullptr && view->isRowSelected(row) && view->getMatrixClient() != nullptr;
    font.setColor(selected ? view->getMatrixClient()->getListColor(UMatrixClient::kSelectText)
                           : scheme->getSkinColorOrNamed("textColor", UColor::kBlack));
    device.setFont(font);
  }
  // A lone "-" stands in the middle of its cell; names start at its left.
  const bool none = text == kNoController;
  device.drawTextInRect(text.text(), cell, none ? 0 : UDrawDevice::kAlignLeft, none ? 0 : kCellTextInset);
  return true;
}

bool MidiControllerMatrixDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  (void)byKeyboard;
  UMatrixView* view = getView();
  const int32_t target = targetOfRow(row);
  if (column != kControllerColumn || target < 0 || view == nullptr) return false;
  int32_t width = cell.right - cell.left;
  if (UColumnList* columns = view->getColumnList())
    if (UColumn* controllers = columns->findColumn(kControllerColumn)) width = controllers->getWidth();
  CmRef<UStringList> list(new UStringList(URectCoords{0, 0, width + 2, kChoiceListHeight}, kChoiceListStyle));
  list->addString(kNotAssigned);
  CmStr text;
  for (int32_t controller = 0; controller < MidiControllerMap::kControllers; ++controller) {
    controllerText(controller, text);
    list->addString(text.text());
  }
  list->setSelectedIndex(map->findController(target) + 1);
  // The cell lies in the scrolled client: its corner on the screen already allows for the scroll.
  UPointCoords at{cell.left, cell.top};
  view->getMatrixClient()->localToScreen(at);
  UMatrixPopupTracker tracker(list.get());
  int32_t chosen = -1;
  int32_t subItem = -1;
  if (tracker.runPopup(at, chosen, subItem, 0) && chosen >= 0) {
    map->assignController(target, chosen - 1);
    redrawMatrix(view);
  }
  return true;
}

// ---- The options page's uses ----

UMatrixView* createMidiControllerMatrix(const URectCoords& frame, VsMidiTargetList* targets) {
  const int32_t half = (frame.right - frame.left) / 2;
  auto* columns = new UColumnList(kColumnListFlags);
  columns->addColumn(half - kColumnShift, "Target", -1, 0);
  columns->addColumn(half + kColumnShift, "Midi CC", -1, 0);
  auto* def = new MidiControllerMatrixDef(nullptr, targets);
  auto* view = new UMatrixView(frame, kMatrixStyle, def, columns);
  view->setRowCount(def->rowCount());
  // The titles stand on the dialog's background, as labels do: in the labels' colour, which the
  // column font's own dark colour is not on a dark skin.
  auto* header = dynamic_cast<UColumnView*>(view->getHeaderView());
  if (UScheme* scheme = UScheme::getCurrent(); header != nullptr && scheme != nullptr) {
    UFont font(header->getFont());
    font.setColor(scheme->getColor(UScheme::kLabelColor));
    header->setFont(font);
  }
  return view;
}

bool learnMidiController(UView* matrixView, int32_t controller) {
  auto* matrix = dynamic_cast<UMatrixView*>(matrixView);
  auto* def = matrix != nullptr ? dynamic_cast<MidiControllerMatrixDef*>(matrix->getMatrixDef()) : nullptr;
  if (def == nullptr || midiControllerName(controller) == nullptr) return false;
  const int32_t target = def->targetOfRow(matrix->getFirstSelectedRow());
  if (target < 0 || def->getMap().findController(target) == controller) return false;
  def->getMap().assignController(target, controller);
  redrawMatrix(matrix);
  return true;
}

void resetMidiControllers(MidiControllerMap& map, UView* matrixView) {
  map.assignDefaults();
  redrawMatrix(matrixView);
}

bool midiControllerPresetAction(int32_t operation, VstPresetEntry* entry, MidiControllerMap& map,
                                UView* matrixView) {
  if (entry == nullptr) return false;
  switch (operation) {
    case IVstPresetListener::kLoad: {
      // An entry read from a file without a map of its own holds nothing to load.
      const auto* preset = dynamic_cast<const VsMidiControllerPreset*>(entry->item);
      if (preset == nullptr) return false;
      map.copyFromPreset(*preset);
      redrawMatrix(matrixView);
      return true;
    }
    case IVstPresetListener::kStore: {
      auto* preset = new (std::nothrow) VsMidiControllerPreset();
      if (preset == nullptr) return false;
      map.copyToPreset(*preset);
      VstPresetStore::setEntryItem(entry, preset);
      return true;
    }
    default:
      return true;
  }
}
