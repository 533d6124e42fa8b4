/*
 * Lets the user change which modifier keys each editing action takes, in a working copy whose
 * entries reach the process-wide pool only through apply(). The view polls the held modifiers in
 * idle() and remembers them; a press of the button arrives in update(), which hands the remembered
 * value to the cells to assign. Entries travel between pools in their attribute form, for applying
 * and resetting alike. The first loadAttributes() call takes a snapshot of the pool before
 * reading, and resetToDefault() depends on it.
 */
#include "framework/workbench/GEditModifierPreference.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "framework/workbench/GPreferenceManager.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/editing/GEditModifierPool.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultsDocument.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UDrawDevice.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UTextDisplay.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/ui/widgets/USeparatorView.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/widgets/UTextView.h"

// Its record names CmObject as the parent, as the stored class records have it.
CM_CLASS_INFO_RECORD(GEditModifierView, CmObject, &::cm::createInstance<GEditModifierView>, 0)
CM_DEFINE_CLASS(GEditModifierPreference, GPreference)

namespace {

// Stays null until the first load, and resetToDefault() does nothing as long as it is.
GEditModifierPool* defaultsSnapshot = nullptr;  // one reference

bool releaseSnapshot() {
  if (defaultsSnapshot) defaultsSnapshot->release();
  defaultsSnapshot = nullptr;
  return true;
}

FTerminator snapshotTerminator(&releaseSnapshot, "GEditModifierPreference");

const char* modifierTr(const char* key) { return ITranslator::get().translate(key); }

// The keys as the page shows them: the key-code text of the modifiers alone.
CmStr modifierText(int32_t bits) {
  // Only the low eight bits survive the cast below, so 0x104 would read the same as 0x04.
  CmStr text;
  // Any key will do: only its modifiers are written, and a key code without a key has no text.
  UKeyCode(0, UKeyCode::kF1, static_cast<uint8_t>(bits)).toString(text, true, true);
  return text;
}

// Copies one pool's entries into another through their stored form.
void copyEntries(const GEditModifierPool& from, GEditModifierPool& to) {
  // If this allocation fails, the target pool keeps its entries unchanged.
  CmRef<FAttributes> attributes(new (std::nothrow) FAttributes);
  if (!attributes) return;
  from.storeAttributes(*attributes);
  to.loadAttributes(*attributes);
}

void registerPreference() {
  GPreferenceManager* manager = GPreferenceManager::instance();
  if (!manager) return;
  auto* preference = new (std::nothrow) GEditModifierPreference;
  if (!preference) return;
  // The null entry ends the folder path.
  const char* const folder[] = {modifierTr("Editing"), nullptr};
  manager->addPreference(preference, folder, nullptr);
}

}  // namespace

void enableEditModifierPreference() { GEditModifierPool::setFirstSetHook(&registerPreference); }

// --- EditModifierCells ---------------------------------------------------------------------------

void EditModifierCells::setSet(GEditModifiers* shown) {
  // Stored before the view check, so the cells know their set even when no matrix is there to show
  // it.
  set = shown;
  UMatrixView* matrix = getView();
  if (!matrix) return;
  matrix->setRowCount(set ? set->count() : 0);
  matrix->deselectAll();
  // An empty set leaves nothing selected, and assign() then stops at its row check.
  if (matrix->getRowCount() > 0) matrix->selectRow(0);
  matrix->invalidateAll();
}

int32_t EditModifierCells::selectedRow() const {
  UMatrixView* matrix = getView();
  if (!matrix) return -1;
  for (int32_t row = 0; row < matrix->getRowCount(); ++row)
    if (matrix->isRowSelected(row)) return row;
  return -1;
}

// Keeps a nonzero combination from being given to two entries. With the values 2, 4, 0, the third
// row selected and 4 held, the second entry matches; on "Overwrite" the values become 2, 0, 4,
// otherwise nothing changes.
void EditModifierCells::assign(int32_t bits) {
  if (!set) return;
  const int32_t row = selectedRow();
  if (row < 0) return;
  // Zero means no keys and may be shared by several entries, so clearing a row needs no search and
  // no question.
  if (bits != 0)
    for (int32_t other = 0; other < set->count(); ++other) {
      // The selected row is skipped, so giving it the keys it already has raises no question.
      if (other == row || set->entryValue(other) != bits) continue;
      char question[1024];
      std::snprintf(question, sizeof question, modifierTr("This modifier combination is used by %s.\nDo you want to overwrite it?"),
                    modifierTr(set->entryName(other)));
      if (FAlertFromThread::show(FAlertFromThread::kQuestion, question, modifierTr("Overwrite"), modifierTr("Cancel"), nullptr, nullptr) != 1)
        return;
      set->setEntryValue(other, 0);
      if (getView()) getView()->redrawRow(other);
      // One match is enough as long as no two entries already share a nonzero value.
      break;
    }
  set->setEntryValue(row, bits);
  if (getView()) getView()->redrawRow(row);
}

bool EditModifierCells::drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) {
  // Guards the lookup, as the matrix keeps a row count of its own that is set in setSet().
  if (!set || row >= set->count()) return true;
  if (column == 0) {
    device.drawTextInRect(modifierTr(set->entryName(row)), cell, UDrawDevice::kAlignLeft, 4);
  } else if (column == 1) {
    const int32_t bits = set->entryValue(row);
    // The local keeps the text alive while the pointer from text() is being drawn.
    const CmStr text = modifierText(bits);
    device.drawTextInRect(bits != 0 ? text.text() : modifierTr("(none)"), cell, UDrawDevice::kAlignLeft, 4);
  }
  return true;
}

// --- GEditModifierView ---------------------------------------------------------------------------

GEditModifierView::GEditModifierView(const URectCoords& rect, GEditModifierPool* edited) : UView(rect), pool(edited) {
  UScheme* scheme = UScheme::getCurrent();
  const int32_t m = scheme ? scheme->getMetric(0) : 4;
  const int32_t b = scheme ? scheme->getMetric(1) : 20;
  const int32_t t = scheme ? scheme->getMetric(3) : 18;
  const int32_t w = rect.width(), h = rect.height();
  // The lists get the upper three quarters, divided before multiplying: a height of 243 gives 60 *
  // 3 = 180. With a margin of 4 the display then starts at 184, and the button follows directly
  // below it.
  const int32_t listBottom = (h / 4) * 3;

  categoryList = new (std::nothrow) UStringList(URectCoords{m, m, m + 150, listBottom}, 0x1C0012, 4, modifierTr("Categories"));
  if (categoryList) {
    if (pool)
      for (int32_t i = 0; i < pool->count(); ++i) categoryList->addString(pool->at(i)->getName().c_str());
    categoryList->setAttachment(kAttachLeft | kAttachTop | kAttachBottom);
    addSubview(categoryList);
  }

  auto* columns = new (std::nothrow) UColumnList(6);
  if (columns) {
    columns->addColumn(150, modifierTr("Action"), 20);
    columns->addColumn(80, modifierTr("Modifiers"), 20);
  }
  cells = new (std::nothrow) EditModifierCells;
  if (cells) {
    matrix = new (std::nothrow) UMatrixView(URectCoords{m + 150, m, w - m, listBottom}, 0x1C001A, cells, columns);
    if (matrix) {
      matrix->setAttachment(kAttachAll);
      addSubview(matrix);
    } else {
      // Without a matrix view to take the cells over, they are released here; the null pointer
      // makes the later steps skip them.
      cells->release();
      cells = nullptr;
    }
  }
  if (!matrix && columns) columns->release();  // else the matrix view took it over

  if (categoryList && matrix) {
    const int32_t matrixWidth = matrix->getFrame().width();
    if (auto* separator = new (std::nothrow) USeparatorView(categoryList, matrix, USeparatorView::kHorizontal, nullptr)) {
      // The limits come from the initial matrix width: 240 gives 40 for the list side and 60 for
      // the matrix side.
      separator->setMinTopLeft(matrixWidth / 6);
      separator->setMinBottomRight(matrixWidth / 4);
      addSubview(separator);
    }
  }
  setAttachment(kAttachAll);

  const int32_t displayTop = listBottom + m;
  // idle() gets this value back through the display's getValue() and writes the held keys into it.
  CmRef<UStringValue> shownKeys(new (std::nothrow) UStringValue(""));
  modifierDisplay = shownKeys ? new (std::nothrow) UTextDisplay(URectCoords{m, displayTop, m + 150, displayTop + t}, 3,
                                                                shownKeys.get(), nullptr)
                              : nullptr;
  if (modifierDisplay) {
    modifierDisplay->setText("");
    modifierDisplay->setAttachment(kAttachBottom);
    addSubview(modifierDisplay);
  }
  // Starts at -1, which update() ignores; a value of 0 or more triggers an assignment.
  assignValue = new (std::nothrow) UIntValue(-1, 1);
  if (assignValue) assignValue->setObject(this, kAssignTag, false);
  const int32_t buttonTop = displayTop + t;
  if (auto* button = new (std::nothrow) UTextButton(URectCoords{m, buttonTop, m + 150, buttonTop + b}, 0, assignValue, modifierTr("Assign"))) {
    button->setAttachment(kAttachBottom);
    addSubview(button);
  }
  const URectCoords frameRect{m + 150 + m, displayTop, w - m, buttonTop + b};
  if (auto* frame = new (std::nothrow) UFrame(frameRect, 3)) {
    frame->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
    if (auto* help = new (std::nothrow) UTextView(URectCoords{m, m, frameRect.width(), frameRect.height() - m},
                                                  modifierTr("Press the 'Assign' Button while Holding Down Modifier Keys"), 0, nullptr)) {
      if (scheme) help->setFont(scheme->getFont(0));
      help->setAttachment(kAttachAll);
      frame->addSubview(help);
    }
    addSubview(frame);
  }

  if (categoryList) {
    // Connected before the first row is selected; the explicit setSet() below fills the cells
    // whether or not that selection is reported.
    categoryList->getSelectionValue().setObject(this, kCategoryTag, false);
    if (pool && pool->count() > 0) categoryList->selectRow(0);
    if (cells) cells->setSet(pool ? pool->at(0) : nullptr);
  }
  if (pool) {
    pool->addRef();
    pool->addDependent(this);
  }
}

GEditModifierView::~GEditModifierView() {
  if (pool) {
    // Deregisters before giving up the reference, since that release may be the last one and
    // destroy the pool.
    pool->removeDependent(this);
    pool->release();
  }
  // The list's value and the button's value can still exist after this body, so both must stop
  // pointing at this view.
  if (categoryList) categoryList->getSelectionValue().setObject(nullptr, kCategoryTag, false);
  if (assignValue) {
    assignValue->setObject(nullptr, kAssignTag, false);
    assignValue->release();
  }
}

// Tells its sources apart by object identity; the code argument matters only to the base class,
// which gets everything not handled here.
void GEditModifierView::update(CmObject* changedObject, int32_t code) {
  if (categoryList && changedObject == &categoryList->getSelectionValue()) {
    const int32_t row = categoryList->getSelectedIndex();
    if (row >= 0 && pool && cells) cells->setSet(pool->at(row));
    return;
  }
  if (assignValue && changedObject == assignValue) {
    // Takes the modifiers from the latest idle() call rather than reading the keyboard now, so a
    // change since then is not seen.
    if (assignValue->getValue() >= 0 && cells) cells->assign(lastModifiers);
    return;
  }
  if (pool && changedObject == pool) {
    // Repainting is enough because drawCell() reads names and values from the set each time.
    if (matrix) matrix->invalidateAll();
    return;
  }
  UView::update(changedObject, code);
}

void GEditModifierView::idle(uint32_t) {
  const int32_t held = liveEditModifiers();
  if (held == lastModifiers) return;
  // Remembered even without a display, since assigning needs it too.
  lastModifiers = held;
  if (auto* shown = modifierDisplay ? dynamic_cast<UStringValue*>(modifierDisplay->getValue()) : nullptr) {
    shown->setText(modifierText(held).text());
    modifierDisplay->invalidateAll();
  }
}

void GEditModifierView::attached(UView* parent) {
  UView::attached(parent);
  // Idle calls are wanted only while the view has a parent; detached() ends them before the base
  // class does its part.
  setWantsIdle(true);
}

void GEditModifierView::detached(UView* parent) {
  setWantsIdle(false);
  UView::detached(parent);
}

// --- GEditModifierPreference ---------------------------------------------------------------------

GEditModifierPreference::GEditModifierPreference() : GPreference(modifierTr("Tool Modifiers")) {}

GEditModifierPreference::GEditModifierPreference(const GEditModifierPreference& other)
    : GPreference(other), workingCopy(other.workingCopy), view(other.view) {
  if (workingCopy) workingCopy->addRef();
}

GEditModifierPreference::~GEditModifierPreference() { cmRelease(workingCopy); }

GEditModifierPool* GEditModifierPreference::getDefaultsSnapshot() { return defaultsSnapshot; }

UView* GEditModifierPreference::createView(const URectCoords& frame) {
  // An existing working copy is reused, so a view made again before editorClosed() shows the edits
  // so far.
  if (!workingCopy) workingCopy = new (std::nothrow) GEditModifierPool(GEditModifierPool::instance());
  if (!workingCopy) return nullptr;
  URectCoords rect = frame;
  // A narrow frame grows to the right: left 10 and right 310 become 10 and 360.
  if (rect.width() < kMinimumWidth) rect.right = rect.left + kMinimumWidth;
  view = new (std::nothrow) GEditModifierView(rect, workingCopy);
  return view;
}

void GEditModifierPreference::resetToDefault() {
  if (!defaultsSnapshot || !workingCopy) return;
  copyEntries(*defaultsSnapshot, *workingCopy);
  // Passing the working copy as the changed object takes the pool branch of update(), which
  // repaints the matrix.
  if (view) view->update(workingCopy, 1);
}

void GEditModifierPreference::apply() {
  // The pool object itself stays and only takes over entries, so pointers to it remain valid.
  if (workingCopy) copyEntries(*workingCopy, GEditModifierPool::instance());
}

void GEditModifierPreference::editorClosed() {
  // From here on storeAttributes() and loadAttributes() work on the process-wide pool again.
  cmRelease(workingCopy);
  workingCopy = nullptr;
  view = nullptr;
}

void GEditModifierPreference::store() { saveSettingsDocument(kFileName, kRootName, *this); }

void GEditModifierPreference::load() { loadSettingsDocument(kFileName, kRootName, *this); }

bool GEditModifierPreference::storeAttributes(FAttributes& attributes) const {
  // While a working copy exists its entries are the ones stored, even those not yet applied.
  const GEditModifierPool& stored = workingCopy ? *workingCopy : GEditModifierPool::instance();
  return stored.storeAttributes(attributes);
}

bool GEditModifierPreference::loadAttributes(FAttributes& attributes) {
  // Must come before the load below, or the snapshot would hold the stored keys instead of the
  // initial ones. Later loads leave it alone, and it comes from the process-wide pool even when a
  // working copy is open.
  if (!defaultsSnapshot) defaultsSnapshot = new (std::nothrow) GEditModifierPool(GEditModifierPool::instance());
  // With the page open, loaded values land in the working copy and need apply() to go further.
  GEditModifierPool& loaded = workingCopy ? *workingCopy : GEditModifierPool::instance();
  loaded.loadAttributes(attributes);
  if (view) view->invalidateAll();
  return true;
}
