// UColorThemePanel, its theme matrix and the matrix's cells; the manager's openPanel.
#include "framework/desk/plugin/UColorThemePanel.h"

#include <algorithm>
#include <vector>

#include "framework/app/UTranslator.h"
#include "framework/app/UPresetControls.h"
#include "framework/app/UPresetListValue.h"
#include "framework/persistence/FPreset.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/desk/plugin/UColorTheme.h"
#include "framework/desk/plugin/UCommonDialog.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UColorSelector.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/windows/desktop/UDesktop.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kColorThemePanelAddItem("Add Item");
UTranslatableText kColorThemePanelRenameItem("Rename Item");
UTranslatableText kColorThemePanelName("Name:");
UTranslatableText kColorThemePanelClose("Close");
UTranslatableText kColorThemePanelColorTheme("Color Theme");
}  // namespace

namespace {

constexpr int32_t kSwatchWidth = 20;
constexpr int32_t kCellMargin = 2;
constexpr uint16_t kThemeColumnFlags = UColumnList::kMovable | UColumnList::kResizable;
constexpr uint32_t kThemeMatrixStyle = 0x3001A;
constexpr int32_t kGray50 = 7;

UScheme& schemeOf(const UView& view) {
  // A view without a scheme of its own falls back to the current one, which must exist by then.
  UScheme* scheme = view.getScheme();
  return scheme ? *scheme : *UScheme::getCurrent();
}

}  // namespace

// --- Cells -----------------------------------------------------------------------------------------

bool UColorThemeMatrixDef::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  // The matrix has one row more than the theme has items. With three items, rows 0 to 2 show them,
  // and row 3 gets a null item and draws the "Add Item" text in the name column.
  UColorThemeItem* item = theme->getItemAt(row);
  if (item && column == kSwatchColumn) {
    UColor color;
    item->toColor(color);
    device.setBrush(UBrush(color));
    device.fillRect(cell);
  } else if (item && column == kNameColumn) {
    device.drawTextInRect(item->getName(), cell, UDrawDevice::kAlignLeft, kCellMargin);
  } else if (row == theme->countItems() && column == kNameColumn) {
    CmStr text;
    text.printf("<%s...>", kColorThemePanelAddItem.text());
    UFont font(UScheme::getCurrent()->getFont(UScheme::kListFont));
    font.setColor(UColor::named(kGray50));
    device.setFont(font);
    device.drawTextInRect(text.text(), cell, UDrawDevice::kAlignLeft, kCellMargin);
  }
  return true;
}

bool UColorThemeMatrixDef::clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) {
  (void)cell;
  (void)byKeyboard;
  UColorThemeItem* item = theme->getItemAt(row);
  if (item && column == kSwatchColumn) editColor(*item);
  if (item && column == kNameColumn) renameItem(*item);
  // renameItem may just have removed the item, so the pointer is tested for null here and not
  // dereferenced.
  if (!item && row == theme->countItems() && column == kNameColumn) addItem();
  return true;
}

void UColorThemeMatrixDef::editColor(UColorThemeItem& item) {
  // The panel may close while the selector runs (a skin reload): the cells stay until it ends.
  CmRef<UColorThemeMatrixDef> keep = CmRef<UColorThemeMatrixDef>::share(this);
  UColor color;
  item.toColor(color);
  // The reference keeps the selector alive past run, so the dependent can still be removed from
  // it.
  CmRef<UColorSelector> selector(new UColorSelector(color, false));
  // This is set before run because update handles the selector's messages only while an edited
  // item is set, and themeChanged compares against it.
  editedItem = &item;
  selector->addDependent(this);
  selector->run();
  selector->removeDependent(this);
  editedItem = nullptr;
}

void UColorThemeMatrixDef::renameItem(UColorThemeItem& item) {
  CmStr name;
  // False leaves the item as it was, whereas a confirmed empty name deletes it.
  if (!runTextInputDialog(kColorThemePanelRenameItem.text(), kColorThemePanelName.text(), item.getName(), name))
    return;
  if (name.isEmpty()) {
    // The theme's reference goes here and the item may be destroyed, so nothing after this line
    // may use it.
    theme->removeItem(&item);
    refresh();
    return;
  }
  item.setName(name.text());
  if (UMatrixView* view = getView()) view->redrawRow(theme->indexOfItem(&item));
}

void UColorThemeMatrixDef::addItem() {
  // The vector gets its full size at once because choices holds pointers into these strings;
  // growing it later could move them and leave the pointers dangling.
  std::vector<CmStr> names(UScheme::kColorCount);
  std::vector<const char*> choices;
  for (int32_t i = 0; i < UScheme::kColorCount; ++i) {
    names[static_cast<size_t>(i)].printf("%s%s", UColorTheme::kSchemePrefix, UScheme::colorName(i));
    choices.push_back(names[static_cast<size_t>(i)].text());
  }
  // No count is passed to the dialog, so this null entry marks the end of the choices.
  choices.push_back(nullptr);
  CmStr name;
  if (!runChoiceDialog(kColorThemePanelAddItem.text(), "Name:", "", name, choices.data()) || name.isEmpty()) return;
  // A name the theme already has adds nothing; a new one is appended in black and takes the row
  // where "Add Item" was.
  theme->getItem(name.text(), true);
  refresh();
}

void UColorThemeMatrixDef::refresh() {
  UMatrixView* view = getView();
  if (!view) return;
  // The extra row is the "Add Item" line, so four items make five rows. Every place that sets the
  // row count must keep this rule, since drawCell and clickCell rely on it.
  view->setRowCount(theme->countItems() + 1);
  view->redrawTarget(false);
}

void UColorThemeMatrixDef::update(CmObject* changedObject, int32_t code) {
  // Outside editColor the edited item is null, and a selector's message falls through to the base
  // class.
  if (editedItem && changedObject && changedObject->isKindOf("UColorSelector")) {
    const UColor& chosen = static_cast<UColorSelector*>(changedObject)->getColor();
    UColor current;
    editedItem->toColor(current);
    // An unchanged colour stops here, which spares the scheme and all listeners a needless
    // recolouring.
    if (chosen.isNotEqual(current)) {
      // The item takes the colour before applyTheme, because the scheme and the listeners read it
      // from there.
      editedItem->fromColor(chosen);
      UColorThemeManager::instance().applyTheme(theme, editedItem);
      // The matrix's own themeChanged skips its redraw for the edited item, so the row is redrawn
      // here.
      if (UMatrixView* view = getView()) view->redrawRow(theme->indexOfItem(editedItem));
    }
    return;
  }
  UMatrixDef::update(changedObject, code);
}

// --- The theme matrix ------------------------------------------------------------------------------

UColorThemeMatrix::UColorThemeMatrix(const URectCoords& frame, UColorTheme* theme) : UView(frame) {
  UScheme& scheme = schemeOf(*this);
  const int32_t m0 = scheme.getMetric(UScheme::kMargin);
  const int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;

  // The theme's presets, stored and recalled through the manager.
  FPresetList* presets = theme->getPresetList();
  // Without a preset list there is no preset view, and the band below keeps its minimum height.
  if (presets) {
    auto* value = new UPresetListValue(theme, presets, &UColorThemeManager::instance());
    // The list is handed back only after the value has been built on it, and the value is likewise
    // released only after the view has been built on that.
    presets->releaseList();
    presetView = new UPresetView(UPointCoords{0, 0}, value, true);
    value->release();
  }
  // The band under the matrix grows to hold the preset view where the scheme makes it taller.
  const int32_t presetHeight = presetView ? presetView->getFrame().height() : 0;
  // A preset view 20 high with a margin of 8 needs 28, and the band takes that or the minimum,
  // whichever is larger. The clamp below keeps the matrix height from going negative in a short
  // frame.
  const int32_t band = std::max(kMinimumPresetBand, presetHeight + m0);
  const URectCoords area{0, 0, width, std::max(0, height - band)};

  auto* columns = new UColumnList(kThemeColumnFlags);
  columns->addColumn(kSwatchWidth, "");
  columns->addColumn(std::max(0, width - kSwatchWidth), "");
  matrix = new UMatrixView(area, kThemeMatrixStyle, new UColorThemeMatrixDef(theme), columns);
  matrix->setAttachment(kAttachAll);
  addSubview(matrix);
  matrix->setRowCount(theme->countItems() + 1);

  if (presetView) {
    const URectCoords own = presetView->getFrame();
    // The band includes this margin, so the view fits: with a height of 200, a band of 28 and a
    // margin of 8, the matrix ends at 172 and a view 20 high runs from 180 to 200.
    const int32_t top = area.bottom + m0;
    presetView->setFrame(URectCoords{area.left, top, area.left + own.width(), top + own.height()}, false);
    presetView->setAttachment(kAttachBottom);
    addSubview(presetView);
  }
  // Registration comes last because themeChanged uses the matrix, which must exist by then.
  UColorThemeManager::instance().addListener(this, 0);
}

UColorThemeMatrix::~UColorThemeMatrix() { UColorThemeManager::instance().removeListener(this); }

UColorThemeMatrixDef* UColorThemeMatrix::getMatrixDef() const {
  // The result is null when the matrix has another kind of definition; themeChanged allows for
  // that.
  return dynamic_cast<UColorThemeMatrixDef*>(matrix->getMatrixDef());
}

void UColorThemeMatrix::themeChanged(UColorTheme* theme, UColorThemeItem* item) {
  UColorThemeMatrixDef* def = getMatrixDef();
  // Rows are counted from the theme on display, not the one announced, so a change to another
  // theme cannot give this matrix a wrong row count.
  matrix->setRowCount((def ? def->getTheme() : theme)->countItems() + 1);
  // During an edit the definition redraws the one affected row itself, so the full redraw is left
  // out.
  if (def && item && item == def->getEditedItem()) return;
  matrix->redrawTarget(false);
  // Applying a theme may have changed scheme colours used by the rest of the window, so that is
  // redrawn too.
  if (UView* window = getWindow()) window->redrawTarget(false);
}

// --- The panel -------------------------------------------------------------------------------------

UColorThemeMatrix* UColorThemePanel::buildContent(UView& parent, UColorTheme* theme, CmObject* controller,
                                                  UView** closeButton) {
  UScheme& scheme = schemeOf(parent);
  const int32_t m0 = scheme.getMetric(UScheme::kMargin);
  const int32_t m1 = scheme.getMetric(UScheme::kButtonHeight);
  const int32_t m2 = scheme.getMetric(UScheme::kButtonWidth);
  const URectCoords size = parent.getSizeRect();
  // The bottom leaves room for the button and a margin on either side of it. With a height of 400,
  // a margin of 10 and a button height of 20, the content ends at 360 and the button runs from 370
  // to 390.
  const URectCoords content{size.left + m0, size.top + m0, size.right - m0, size.bottom - m1 - m0 - m0};
  auto* themeMatrix = new UColorThemeMatrix(content, theme);
  themeMatrix->setAttachment(kAttachAll);
  parent.addSubview(themeMatrix);

  UView* button = scheme.createControl(UScheme::kTextButton,
                                       URectCoords{content.right - m2, content.bottom + m0, content.right, content.bottom + m0 + m1},
                                       0, nullptr, kColorThemePanelClose.text());
  if (auto* control = dynamic_cast<UControl*>(button)) {
    // Without a controller the button reports to nobody here; the caller can connect it through
    // closeButton.
    if (controller) control->setController(controller, kCloseTag);
    control->setAttachment(kAttachRight | kAttachBottom);
    parent.addSubview(control);
  } else if (button) {
    // A control of another kind never joins the parent, so its reference is dropped here. Clearing
    // the pointer means closeButton is either null or a UControl, which the cast in
    // UColorThemePanel::update depends on.
    button->release();
    button = nullptr;
  }
  if (closeButton) *closeButton = button;
  return themeMatrix;
}

UColorThemePanel::UColorThemePanel()
    : UPanel(URectCoords{0, 0, kWidth, kHeight}, kPanelStyle, kColorThemePanelColorTheme.text()) {
  ISkinLookup::addDescriptionListener(this);
  themeMatrix = buildContent(*this, UColorThemeManager::instance().getCurrentTheme(), this, &closeButton);
  // The opening size is also the minimum; the largest 32-bit values leave growth practically
  // unlimited.
  setSizeLimits(URectCoords{kWidth, kHeight, 0x7FFFFFFF, 0x7FFFFFFF});
}

UColorThemePanel::~UColorThemePanel() { ISkinLookup::removeDescriptionListener(this); }

void UColorThemePanel::update(CmObject* changedObject, int32_t code) {
  if (changedObject && changedObject->isKindOf("UValue")) {
    auto* value = static_cast<UValue*>(changedObject);
    // The tag alone is not enough: the value must also be non-zero and be the very one of this
    // panel's button, so another control with the same tag cannot close the panel.
    if (value->getTag() == kCloseTag && value->getValue() != 0 && closeButton &&
        static_cast<UControl*>(closeButton)->getValue() == value) {
      postClose(this);
      return;
    }
  }
  UPanel::update(changedObject, code);
}

// The content is laid out once, from the scheme and theme current at construction, so the panel
// closes on a new skin description and does not try to adapt.
void UColorThemePanel::descriptionChanged() { postClose(this); }

void UColorThemeManager::openPanel() {
  if (UDesktop* desktop = UDesktop::getDesktop()) {
    // The lookup is by class name, here and in loadTheme, so renaming the class means changing
    // both strings. An open panel is reused, which keeps it to one at a time.
    if (UWindow* open = desktop->findWindowOfClass("UColorThemePanel")) {
      open->toFront();
      return;
    }
  }
  // The panel holds its own reference while it is open; closing it lets that go.
  auto* panel = new UColorThemePanel;
  panel->center();
  panel->open();
}
