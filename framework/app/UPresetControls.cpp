// The preset option menu, the preset view and the organise dialog.
#include "framework/app/UPresetControls.h"

#include <algorithm>

#include "framework/app/UMenu.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/app/UPresetListValue.h"
#include "framework/app/UPresetMenu.h"
#include "framework/core/FMessage.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

// Three pieces of preset interface share one route: scheme buttons report a press through update,
// pressedButtonTag turns it into a tag, and the tag picks the command. The option menu and the
// preset view hold no presets themselves; they pass clicks and presses to a UPresetListValue,
// which recalls, stores, renames and removes. The organise dialog instead edits a clone of a list,
// and only accept copies that clone back, so closing it any other way leaves the list as it was.
// Its rows and the clone's presets must keep the same order, because a row number is used directly
// as a preset index.
const char* controlText(const char* key) { return ITranslator::get().translate(key); }

// Without a current scheme each metric is 0, so sizes shrink to their fixed parts: sizeFor then
// answers 248 by 20 for the wide view and 100 by 34 for the narrow one.
int32_t presetMetric(int32_t index) {
  UScheme* scheme = UScheme::getCurrent();
  return scheme ? scheme->getMetric(index) : 0;
}

// A scheme text button reporting to the controller under the tag; null when the scheme makes none.
UControl* makePresetButton(UScheme* scheme, const URectCoords& frame, const char* title, CmObject* controller, int32_t tag) {
  UView* view = scheme ? scheme->createControl(UScheme::kTextButton, frame, 0, nullptr, title) : nullptr;
  auto* button = dynamic_cast<UControl*>(view);
  if (!button) {
    // The scheme may answer a view that is no UControl; it cannot report a press, so it is
    // released here instead of leaking.
    if (view) view->release();
    return nullptr;
  }
  button->setController(controller, tag);
  return button;
}

// A button's value turned on, as a press leaves it; its tag, else 0.
int32_t pressedButtonTag(CmObject* changedObject) {
  // The cast below relies on this kind check. A button going back to 0 also yields 0, so the
  // release of a button does not run its command a second time.
  if (!changedObject || !changedObject->isKindOf("UValue")) return 0;
  auto* value = static_cast<UValue*>(changedObject);
  return value->getValue() != 0 ? value->getTag() : 0;
}

}  // namespace

// --- UPresetOptionMenu -------------------------------------------------------------------------

UPresetOptionMenu::UPresetOptionMenu(const URectCoords& frame, int32_t style, UPresetListValue* value,
                                     const char* title)
    : UOptionMenu(frame, style | kPresetStyle, value, title, nullptr) {}

UPresetListValue* UPresetOptionMenu::getPresetValue() const { return dynamic_cast<UPresetListValue*>(getValue()); }

// The order of the tests matters: a missing or disabled value leaves the click to the plain option
// menu, a double click renames before a popup can open, and only a list with sub-lists needs the
// preset menu.
bool UPresetOptionMenu::mouseDown(const UPointCoords& where) {
  UPresetListValue* value = getPresetValue();
  if (!value || !value->isEnabled()) return UOptionMenu::mouseDown(where);
  // Only a preset that can be renamed waits to see whether a second click follows.
  if (value->isPresetModifiable())
    if (auto* controller = dynamic_cast<UController*>(UControllerFacade::get()); controller && controller->isDoubleClick()) {
      value->renamePreset();
      return true;
    }
  FPresetList* list = value->getList();
  if (!list || list->countSubLists() == 0) return UOptionMenu::mouseDown(where);
  // A choice in the popup reaches the value, and through it whatever listens there, before popup
  // returns. The two references keep this control and the value alive until the method is done
  // with them.
  CmRef<UPresetOptionMenu> hold = CmRef<UPresetOptionMenu>::share(this);
  CmRef<UPresetListValue> holdValue = CmRef<UPresetListValue>::share(value);
  UMenu* menu = buildPresetMenu(*list, value->getValue(), value, nullptr, false);
  if (!menu) return true;
  // Local coordinates until localToScreen: the lower edge of the control when it pops down, else
  // its top. The popup call below gets kNoTag in place of a negative value, so no item counts as
  // current when no preset is chosen.
  UPointCoords at{0, has(kPopDown) ? getFrame().height() : 0};
  localToScreen(at);
  // The chosen item's select sends "MenuSelect" with its tag to the value, its target.
  menu->popup(at.x, at.y, -1, nullptr, value->getValue() >= 0 ? value->getValue() : UMenu::kNoTag, nullptr);
  menu->release();
  return true;
}

// --- UPresetView -------------------------------------------------------------------------------

UPresetView::UPresetView(const UPointCoords& position, CmObject* target, const char* listName, bool wide)
    : UView(URectCoords{position.x, position.y, position.x + sizeFor(wide).x, position.y + sizeFor(wide).y}),
      value(new UPresetListValue(target, FPresetPool::instance().getPresetList(listName, 0, nullptr),
                                 UPresetListValue::kObjectMode)) {
  build(wide);
}

// The caller keeps its own reference; the one added here is what the destructor gives back. A null
// value is allowed and yields a view without a menu whose buttons do nothing.
UPresetView::UPresetView(const UPointCoords& position, UPresetListValue* presetValue, bool wide)
    : UView(URectCoords{position.x, position.y, position.x + sizeFor(wide).x, position.y + sizeFor(wide).y}),
      value(presetValue) {
  if (value) value->addRef();
  build(wide);
}

UPresetView::~UPresetView() { cmRelease(value); }

UPointCoords UPresetView::sizeFor(bool wide) {
  const int32_t m = presetMetric(UScheme::kMargin), b = presetMetric(UScheme::kButtonHeight);
  const int32_t f = presetMetric(UScheme::kDataFieldHeight);
  // The wide row is 88 for the menu and 78 for each button, 244 in all, with a margin at both ends
  // and between the controls: 244 + 4m, which leaves 4 spare in 248 + 4m.
  if (wide) return UPointCoords{248 + 4 * m, b + m + 20};
  return UPointCoords{100, 2 * b + f + m + 34};
}

void UPresetView::build(bool wide) {
  const int32_t m = presetMetric(UScheme::kMargin), b = presetMetric(UScheme::kButtonHeight);
  const int32_t f = presetMetric(UScheme::kDataFieldHeight);
  const int32_t w = getFrame().width(), h = getFrame().height();
  auto* frame = new UFrame(URectCoords{0, 0, w, h}, UFrame::kGroupFrame, controlText("Presets"));
  frame->setAttachment(kAttachAll);
  addSubview(frame);
  UScheme* scheme = UScheme::getCurrent();
  // The rows lie in the frame's content, below its title: the margin from the view's left and
  // right edges, centred in the content's height.
  const URect& content = frame->getBounds();
  // Subviews of the frame are placed relative to its content, so the content's inset is taken off
  // the margin. With w = 132, content from 2 to 130 and m = 8, left is 6 and right is 128 - (8 -
  // 2) = 122, which lie at 8 and 124 in the view.
  const int32_t left = m - content.left, right = content.width() - (m - (w - content.right));
  URectCoords menuRect, storeRect, removeRect;
  if (wide) {
    // When the content is lower than the row, the row starts at 0 and runs over the bottom, so its
    // upper part stays visible.
    const int32_t top = std::max(0, (content.height() - b) / 2);
    menuRect = URectCoords{left, top, left + 88, top + b};
    storeRect = URectCoords{menuRect.right + m, top, menuRect.right + m + 78, top + b};
    removeRect = URectCoords{storeRect.right + m, top, storeRect.right + m + 78, top + b};
  } else {
    // Top down: the menu f high, then Store and Remove, the margin between.
    const int32_t top = std::max(0, (content.height() - (f + 2 * m + 2 * b)) / 2);
    menuRect = URectCoords{left, top, right, top + f};
    storeRect = URectCoords{left, menuRect.bottom + m, right, menuRect.bottom + m + b};
    removeRect = URectCoords{left, storeRect.bottom + m, right, storeRect.bottom + m + b};
  }
  if (value) {
    menu = new UPresetOptionMenu(menuRect, UOptionMenu::kBorder | UOptionMenu::kNoTitle, value);
    frame->addSubview(menu);
  }
  store = makePresetButton(scheme, storeRect, controlText("Store"), this, kStoreTag);
  if (store) frame->addSubview(store);
  remove = makePresetButton(scheme, removeRect, controlText("Remove"), this, kRemoveTag);
  if (remove) frame->addSubview(remove);
}

void UPresetView::update(CmObject* changedObject, int32_t code) {
  (void)code;
  if (!value) return;
  switch (pressedButtonTag(changedObject)) {
    case kStoreTag: value->storePreset(nullptr); break;
    case kRemoveTag: value->removePreset(); break;
    default: break;
  }
}

// --- UOrganizePresetsDialog --------------------------------------------------------------------

UOrganizePresetsDialog::UOrganizePresetsDialog(FPresetList* presets, const char* title)
    : UModalDialog(URectCoords{0, 0, 180, 250}, 0, title ? title : controlText("Organize Presets")),
      list(presets),
      workingCopy(presets ? static_cast<FPresetList*>(presets->clone()) : new FPresetList()) {
  // The list is counted with retain and releaseList, the working copy with the ordinary cmRelease;
  // the destructor must keep the two pairs apart.
  if (list) list->retain();
  UScheme* scheme = getScheme();
  const int32_t m = scheme->getMetric(UScheme::kMargin), b = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t bw = scheme->getMetric(UScheme::kButtonWidth);
  const int32_t w = getFrame().width(), h = getFrame().height();
  // The list over the Rename and Delete row, above OK and Cancel.
  const int32_t rowTop = h - 2 * (m + b);
  listView = new UStringList(URectCoords{m, m, w - m, rowTop - m}, 0x12 | matrix_style::kRowSelection, 0,
                             controlText("Presets"));
  listView->setAttachment(kAttachAll);
  // One row for each preset in index order, which rename and deleteSelected depend on.
  for (int32_t i = 0; i < workingCopy->countPresets(); ++i) listView->addString(workingCopy->getPresetName(i));
  addSubview(listView);
  addCommandButton(URectCoords{m, rowTop, m + bw, rowTop + b}, controlText("Rename"), kRename);
  addCommandButton(URectCoords{2 * m + bw, rowTop, 2 * m + 2 * bw, rowTop + b}, controlText("Delete"), kDelete);
  addButtons(kOk, kCancel);
}

UOrganizePresetsDialog::~UOrganizePresetsDialog() {
  cmRelease(workingCopy);
  if (list) list->releaseList();
}

void UOrganizePresetsDialog::addCommandButton(const URectCoords& frame, const char* title, int32_t command) {
  // The command number doubles as the control's tag: update switches on it and getButton finds the
  // button by it. A scheme that makes no button simply leaves the command out.
  if (UControl* button = makePresetButton(getScheme(), frame, title, this, command)) {
    button->setAttachment(kAttachLeft | kAttachBottom);
    addSubview(button);
  }
}

UControl* UOrganizePresetsDialog::getButton(int32_t command) const {
  return findControlByTag(const_cast<UOrganizePresetsDialog*>(this), command);
}

// Cancel goes straight to close, so accepted stays false and the working copy is dropped with the
// dialog.
void UOrganizePresetsDialog::update(CmObject* changedObject, int32_t code) {
  (void)code;
  switch (pressedButtonTag(changedObject)) {
    case kRename: rename(); break;
    case kDelete: deleteSelected(); break;
    case kOk: accept(); break;
    case kCancel: close(); break;
    default: break;
  }
}

void UOrganizePresetsDialog::rename() {
  const int32_t row = listView->getSelectedIndex();
  // The selected index is negative when no row is selected; the upper bound keeps a row without a
  // preset from reaching the copy.
  if (row < 0 || row >= workingCopy->countPresets()) return;
  // The present name is copied out, since name is both the starting text and the place where
  // askText writes the answer.
  const CmStr current(workingCopy->getPresetName(row));
  CmStr name(current);
  if (!askText(controlText("Type In Preset Name"), controlText("Name"), current.text(), name)) return;
  // Only a modifiable preset takes the name; the row shows what the copy holds.
  workingCopy->renamePreset(row, name.text());
  listView->setString(row, workingCopy->getPresetName(row));
}

void UOrganizePresetsDialog::deleteSelected() {
  // Runs from the bottom up, so a removal shifts only rows already visited. With rows 1 and 3
  // selected, 3 goes first and 1 still has its number; going down, the old row 3 would have become
  // 2.
  for (int32_t row = listView->getCount() - 1; row >= 0; --row) {
    if (!listView->isRowSelected(row)) continue;
    // A fixed preset stays in the copy, and so its row stays: rows and presets keep one order.
    if (workingCopy->removePreset(row)) listView->removeAt(row);
  }
}

void UOrganizePresetsDialog::accept() {
  // The original list changes only here and as a whole. Without a list, OK still closes the dialog
  // and run answers true.
  if (list) list->assign(*workingCopy);
  accepted = true;
  close();
}

bool UOrganizePresetsDialog::run() {
  // Cleared before each run, so that an OK from an earlier run is not reported again after a
  // Cancel.
  accepted = false;
  runModal();
  return accepted;
}
