// The tree viewers' editing: renaming in place, the Edit commands, dragging the selection and
// dropping onto rows, and following the tree's changes. Every change of the tree goes as tree
// commands through the edit controller's action processor, so it can be undone, except below
// entries whose sub-entries the informer loaded, which change directly.
#include <algorithm>
#include <memory>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeCommand.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeIterator.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/editing/UClipboard.h"
#include "framework/editing/UDragPack.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UColumnList.h"

namespace {

// Every edit control gets the next tag, so a late reset meant for an earlier one is known.
int32_t nextEditTag = -1000;
// Installing a control ends the one before, which may try to install again.
bool settingEditControl = false;
// The row a rename started on; one for all viewers.
URectCoords sharedRenameRect;

const char* translated(const char* key) { return ITranslator::get().translate(key); }

// Without a dependency manager this does nothing, so callers need no check of their own. The
// object is passed on unchecked; dropChanges, in contrast, also skips a null one.
void flushChanges(CmObject* object) {
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges(object);
}

void dropChanges(CmObject* object) {
  if (FDependencies::instance && object) FDependencies::instance->removePendingFor(object);
}

// Objects held for the length of one operation.
class HeldObjects {
 public:
  HeldObjects() = default;
  // Two copies would each release the same references in their destructors, so copying is ruled
  // out.
  HeldObjects(const HeldObjects&) = delete;
  HeldObjects& operator=(const HeldObjects&) = delete;
  ~HeldObjects() {
    for (CmObject* object : objects) object->release();
  }
  // Takes over the caller's reference.
  void take(CmObject* object) {
    // A null is skipped, so the result of a lookup that may fail can be passed straight in.
    if (object) objects.push_back(object);
  }
  // Unlike take, this adds a reference of its own: the caller's count stays as it was, and the
  // release in the destructor balances the one added here.
  void hold(CmObject* object) {
    if (!object) return;
    object->addRef();
    objects.push_back(object);
  }
  const std::vector<CmObject*>& all() const { return objects; }
  bool empty() const { return objects.empty(); }

 private:
  std::vector<CmObject*> objects;
};

// Gives back the first selection among the pack's items, or null. It is borrowed: no reference is
// added here and the caller must not release it.
GSelection* selectionOf(UDragPack& pack) {
  for (int32_t i = 0; i < pack.count(); ++i)
    if (auto* found = dynamic_cast<GSelection*>(pack.at(i, "GSelection"))) return found;
  return nullptr;
}

void holdElements(const GSelection& selection, HeldObjects& out) {
  CmAutoDelete<CmIterator> it(selection.newIterator());
  while (it && !it->done()) out.hold(it->next());
}

// What a drag carries: the selection of a pack from this viewer or of another viewer, else the
// pack's own objects.
void draggedObjects(GViewer& viewer, UDragPack& pack, HeldObjects& out) {
  // For a drag that began in this viewer the current selection is read, and the pack's items are
  // not looked at.
  if (pack.isSourceView(&viewer)) {
    holdElements(*viewer.getSelection(), out);
    return;
  }
  if (GSelection* carried = selectionOf(pack)) {
    holdElements(*carried, out);
    return;
  }
  // getObject hands out a reference, which take keeps and the destructor of the holder gives back.
  // Using hold here would leave one reference too many on each object.
  for (int32_t i = 0; i < pack.count(); ++i) out.take(pack.getObject(i, "CmObject"));
}

// The informer's insert questions are asked of an entry's data object, else of the entry.
CmObject* insertTargetOf(GTreeEntry* entry) { return entry->getDataObject() ? entry->getDataObject() : entry; }

// An entry of some tree never leaves it for another: its data object goes in, or for an entry
// without one a new entry of its name.
void addInsertCommand(GTreeMacroCommand& macro, GTree* tree, GTreeEntry* parent, CmObject* item) {
  auto* entry = dynamic_cast<GTreeEntry*>(item);
  // Only an entry that is linked somewhere needs the detour. For example, a linked entry with a
  // data object puts in that object, and a linked one without data puts in a new entry that
  // carries its stored name.
  if (entry && entry->isLinked()) {
    if (CmObject* data = entry->getDataObject())
      macro.addCommand(new GTreeInsertCommand(tree, parent, data, nullptr, false));
    else
      macro.addCommand(new GTreeInsertCommand(tree, parent, nullptr, entry->getStoredName().text(), false));
    return;
  }
  // Reached by objects that are no entries and by entries not linked anywhere; both go in as they
  // are.
  macro.addCommand(new GTreeInsertCommand(tree, parent, item, nullptr, false));
}

// The objects as a container for the informer and tree operations (no references).
void listOf(const std::vector<CmObject*>& objects, CmLinkedList& out) {
  for (CmObject* object : objects) out.append(object);
}

}  // namespace

// --- Renaming in place ---------------------------------------------------------------------------

bool GTreeViewerBase::renamingAllowed() const { return informer && !(informer->getFlags() & GTreeInformer::kNoRenaming); }

// Works out the area of the entry's icon and name and passes it to beginRename. It starts at the
// left edge for the row's depth, spans the icon, then the measured name plus 4. With a left edge
// of 40, an icon width of 20 and a name 50 wide, the right edge is 40 + 20 + 50 + 4 = 114. Gives
// false when the entry is null or has no row that can be located.
bool GTreeViewerBase::startRename(GTreeEntry* entry) {
  TreeRow row;
  row.entry = entry;
  URectCoords rect;
  if (!entry || !locateRow(row) || !getRowRect(row, rect)) return false;
  rect.left = entryLeft(row.depth);
  rect.right = rect.left + iconWidthOf(entry);
  if (GTree* tree = getTree())
    if (const char* name = tree->getEntryName(entry); name && *name) {
      // The name has to be measured in the informer's font, or the width would not fit the text as
      // the rows show it. Without a measuring device the text counts as 0 and just the margin of 4
      // is added.
      UOffscreen* measuring = UOffscreen::measuringDevice();
      if (measuring && informer) measuring->setFont(informer->getStyle().getFont());
      rect.right += (measuring ? measuring->getTextWidth(name) : 0) + 4;
    }
  return beginRename(entry, rect);
}

// Opens a text control over the entry's name. All refusals come before the first change of state,
// so a rename that is turned down leaves a control that is already open untouched. An entry with a
// data object also needs the informer's consent; one without needs just the movable flag and a
// name.
bool GTreeViewerBase::beginRename(GTreeEntry* entry, const URectCoords& rowRect) {
  GTree* tree = getTree();
  if (!tree || !informer || !entry || !entry->hasFlag(GTreeEntry::kMovable)) return false;
  if (CmObject* data = entry->getDataObject(); data && !informer->canRename(data)) return false;
  const char* name = tree->getEntryName(entry);
  if (!name) return false;
  // The old control must be ended before the fields below are overwritten: closing it may commit
  // its text, and that commit uses renameEntry, renameColumn and sharedRenameRect of the earlier
  // rename.
  setEditControl(nullptr);
  renameEntry = entry;
  renameColumn = informer->getCurrentColumn();
  renameState = -1;
  sharedRenameRect = rowRect;

  // The field leaves the icon free and stands out by 2 at the left, top and bottom. With a row
  // area starting at 40 and an icon width of 20, the field starts at 40 + 20 - 2 = 58.
  URectCoords edit = rowRect;
  edit.left += iconWidthOf(entry) - 2;
  edit.top -= 2;
  edit.bottom += 2;
  if (isKindOf("GTreeViewer")) {
    // The right edge depends on the columns: with one visible column the field reaches to the edge
    // of the visible area, with several to the width of the first, and otherwise 5 past the name.
    int32_t right = rowRect.right + 5;
    if (columns && columns->getVisibleCount() == 1) {
      URectCoords visible;
      if (getVisibleRect(visible)) right = visible.right;
    } else if (columns && columns->getVisibleCount() > 1) {
      right = columns->columnAtVisibleIndex(0)->getWidth();
    }
    // The field never ends before the name plus 5 and is at least 60 wide, so a short name still
    // leaves room to type. Left 58 and right 100 would be 42 wide, so right becomes 118.
    edit.right = std::max(right, rowRect.right + 5);
    if (edit.width() < 60) edit.right = edit.left + 60;
  }
  auto* control = new UTextEdit(edit, UTextDisplay::kFramed | UTextDisplay::kNoAutoFieldWidth, name, nullptr);
  control->setFrame(edit, false);
  renameRect = &sharedRenameRect;
  // Set before the control is installed. No control is open at this point, so the install skips
  // the closing branch of setEditControl, which would put the state back to -1.
  renameState = kRenameOpen;
  setEditControl(control);
  return true;
}

// Closes the open control, if there is one, and then installs the given one; null just closes. The
// caller's reference passes to the viewer, which gives it back when the control is closed. The
// order matters when closing: take over the typed text, unhook the control, return the focus, and
// release last.
void GTreeViewerBase::setEditControl(UTextEdit* control) {
  // A nested call changes nothing, but it still has to release the control it was given, because
  // the caller has handed its reference over.
  if (settingEditControl) {
    if (control) control->release();
    return;
  }
  settingEditControl = true;
  if (UTextEdit* open = editControl) {
    UValue* value = open->getValue();
    // The value is used after the control has been taken out of the view, so it gets a reference
    // of its own, returned near the end of this branch.
    if (value) value->addRef();
    UTextEditCell& cell = open->getCell();
    // What was typed and not yet taken goes to the value, and so to the entry, first.
    CmStr held;
    if (value) value->toString(held);
    // Only text that differs from the value needs syncing. With a value of "Plan" and a cell
    // showing "Plans" the control is told to sync and the informer gets the value for the
    // remembered entry and column; with equal text both steps are skipped.
    if (value && cell.isEditing() && cell.getText() != std::string(held.text())) {
      FMessage sync("SyncValue");
      open->handleMessage(sync);
      if (informer && renameEntry) informer->commitCell(renameEntry, renameColumn, value, sharedRenameRect);
    }
    // Cleared before the control is taken apart, so a ResetEditControl message that arrives
    // meanwhile finds no open control and returns at once.
    editControl = nullptr;
    // The frame is read while the control is still a subview, for the repaint after its removal.
    const int32_t right = open->getFrame().right;
    const int32_t top = open->getFrame().top;
    const int32_t bottom = open->getFrame().bottom;
    open->removeDependent(this);
    open->setController(nullptr, 0);
    removeSubview(open);
    // The strip starts at 0 and not at the control's left edge, so the icon beside the field is
    // repainted together with the name.
    if (isAttached()) invalidate(URectCoords{0, top, right, bottom});
    // Removes what is still queued for the value, since the control that showed it is no longer in
    // the view.
    dropChanges(value);
    // The viewer gives up wanting the focus while a control is open. It has to want it again
    // before setFocusView below hands the focus back.
    setWantsFocus(true);
    open->release();
    if (value) value->release();
    renameState = -1;
    if (UControllerFacade* facade = UControllerFacade::get(); facade && isAttached()) facade->setFocusView(this);
  }
  if (control) {
    // Whatever was queued for the value while the control was being built is dropped before this
    // viewer becomes the control's dependent.
    dropChanges(control->getValue());
    if (informer) {
      GTreeStyle& style = informer->getStyle();
      UFont font(style.getFont());
      control->setFont(font);
      control->setBackground(style.getBrush());
    }
    editControl = control;
    addSubview(control);
    // The first control gets tag -1000, the next -1001 and so on. handleMessage compares this tag
    // with the one in a reset message to tell a late reset from a current one.
    control->setController(this, nextEditTag--);
    control->addDependent(this);
    if (UControllerFacade* facade = UControllerFacade::get(); facade && isAttached()) facade->setFocusView(control);
    setWantsFocus(false);
  }
  settingEditControl = false;
}

// Takes the text of the open control into the entry, at most once for each rename: the state
// leaves kRenameOpen right after the first check, so a second call returns there. If the
// informer's current column is no longer the one the rename began in, nothing is taken.
void GTreeViewerBase::commitRename() {
  if (renameState != kRenameOpen || !editControl || !informer || informer->getCurrentColumn() != renameColumn) return;
  renameState = -1;
  GTree* tree = getTree();
  GTreeEntry* entry = renameEntry;
  // The entry may have been removed from the tree while its name was being edited.
  if (!tree || !entry || !isInTree(entry)) return;
  CmStr text;
  editControl->getValue()->toString(text);
  const char* old = tree->getEntryName(entry);
  // An empty text or an unchanged name ends the rename without touching the entry or repainting.
  if (text.isEmpty() || (old && text == old)) return;
  // For an entry with a data object the informer renames first and can refuse, which keeps the old
  // name in the tree too. An entry without data takes the new name directly.
  if (entry->getDataObject() && !informer->renameEntry(entry, text.text())) return;
  entry->setName(text.text());
  bool resorted = false;
  // In a sorted tree the new name can belong at another place among its siblings. The root has no
  // parent and so is not resorted.
  if (tree->hasFlag(GTree::kSortedTree))
    if (GTreeEntry* parent = entry->getParentEntry()) {
      parent->resort(tree, entry);
      resorted = true;
    }
  if (getScrollView()) updateContentSize(false, true);
  // After a resort other rows may have moved, so repainting one row is not enough. Otherwise the
  // strip of the renamed row is repainted over the full width, since the new name may be longer or
  // shorter than the old.
  const bool whole = resorted || entry->isLoaded();
  if (whole) {
    invalidateAll();
  } else {
    invalidate(URectCoords{0, sharedRenameRect.top, getWidth(), sharedRenameRect.bottom});
  }
  // The informer can serve several views. The others show the same entry under its old name until
  // they are repainted.
  for (int32_t i = 0; i < informer->countViews(); ++i)
    if (auto* other = dynamic_cast<UView*>(informer->getView(i)); other && other != this) other->invalidateAll();
}

// --- Edit commands -------------------------------------------------------------------------------

GActionProcessorBase* GTreeViewerBase::getActionProcessor() const {
  // Looks for a processor in three places: the edit controller, then the default one, then a
  // static one created on first use and shared by the viewers that get this far. The result is
  // therefore not null, and callers use it unchecked.
  if (GEditController* controller = getEditController())
    if (GActionProcessorBase* processor = controller->getActionProcessor()) return processor;
  if (GActionProcessorBase::defaultProcessor) return GActionProcessorBase::defaultProcessor;
  // Without any history the edit is still made, only not recorded.
  static GActionProcessorBase* const unrecorded = new GActionProcessorBase;
  return unrecorded;
}

// Runs the macro and gives up the caller's reference, so the macro must not be used after this
// call. The undo name is passed as a key and translated here. With an action the macro runs under
// that action, otherwise on its own.
void GTreeViewerBase::performTreeCommand(GTreeMacroCommand* macro, GAction* action, const char* undoName) {
  if (action)
    macro->performAction(action, translated(undoName), getActionProcessor());
  else
    macro->perform(translated(undoName), getActionProcessor());
  macro->release();
}

// Gives 0 only without a tree or with an empty selection. Once something is selected the answer is
// 1, even if the informer or the tree then refuses the removal. With testOnly it returns before
// anything is changed.
int32_t GTreeViewerBase::deleteSelection(GAction* action, bool testOnly) {
  GTree* tree = getTree();
  auto* selection = getTreeSelection();
  if (!tree || selection->isEmpty()) return 0;
  if (testOnly) return 1;

  int32_t firstRow = -1;
  HeldObjects held;  // the entries outlive their removal until the viewer has let go of them
  std::vector<GTreeEntry*> entries;
  GTreeEntry* firstParent = nullptr;
  bool mixed = false;
  {
    CmAutoDelete<CmIterator> it(selection->newSelectionIterator());
    while (it && !it->done()) {
      auto* entry = static_cast<GTreeEntry*>(it->next());
      const int32_t row = rowOfEntry(entry);
      // Remembers the topmost selected row, so that the selection can be set near it afterwards.
      // Rows 7, 4 and 9 give 4; an entry without a row (-1) does not count. The root counts here,
      // although it is never removed.
      if (row >= 0 && (firstRow < 0 || row < firstRow)) firstRow = row;
      if (entry == tree->getRoot()) continue;
      GTreeEntry* parent = entry->getParentEntry();
      // Entries below loaded parents are removed directly in one call for one parent, the others
      // through undoable commands. Two different parents, one of them loaded, would need both ways
      // or several direct calls, so such a selection is marked as mixed. Different parents that
      // are all not loaded are fine.
      if (entries.empty())
        firstParent = parent;
      else if (parent != firstParent && ((parent && parent->isLoaded()) || (firstParent && firstParent->isLoaded())))
        mixed = true;
      entries.push_back(entry);
      held.hold(entry);
    }
  }
  if (!entries.empty()) {
    CmLinkedList list;
    for (GTreeEntry* entry : entries) list.append(entry);
    // The informer's answer decides: 0 leaves the removal to the viewer, 1 skips it and goes
    // straight on to the new selection, and any other value ends the operation with the selection
    // unchanged.
    const int32_t answer = informer ? informer->deleteEntries(list) : 0;
    if (answer != 0 && answer != 1) return 1;
    if (answer == 0) {
      // Entries the tree will not let go are left out, and the rest are still removed.
      entries.erase(std::remove_if(entries.begin(), entries.end(), [&](GTreeEntry* e) { return !tree->canRemove(e, 0); }),
                    entries.end());
      if (mixed || entries.empty()) return 1;
      // The first entry's parent can speak for all: since the selection is not mixed, either all
      // entries share one loaded parent or none of the parents is loaded.
      GTreeEntry* parent = entries.front()->getParentEntry();
      if (parent && parent->isLoaded()) {
        CmLinkedList removed;
        for (GTreeEntry* entry : entries) removed.append(entry);
        if (!tree->removeEntries(removed)) return 1;
        tree->deferChanged(1);
      } else {
        // One macro holds all the removals, so they are performed, and undone, as one step.
        auto* macro = new GTreeMacroCommand(tree);
        for (GTreeEntry* entry : entries) macro->addCommand(new GTreeRemoveCommand(tree, entry, false));
        performTreeCommand(macro, action, "Remove");
      }
    }
  }
  // The queued changes are delivered now, because the row count and the row selected below must
  // already reflect the removal.
  flushChanges(tree);
  flushChanges(this);
  // Notification stays off from the clearing until the new row is selected, so the empty state in
  // between is not announced.
  selection->setNotify(false);
  selection->removeAll();
  setFocusEntry(nullptr, false, false);
  const int32_t rows = getRowCount();
  if (rows > 0) {
    TreeRow row;
    // Selects the row that moved up into the gap, or the last one. With firstRow 9 and 6 rows left
    // this gives 5; a firstRow of -1 gives 0.
    row.index = std::clamp(firstRow, 0, rows - 1);
    selectRow(row, false);
  }
  selection->setNotify(true);
  return 1;
}

// Pastes below the focus entry. The answer is 1 if something was pasted or, with testOnly, as soon
// as one clipboard object is found that the tree accepts there; otherwise it is 0.
int32_t GTreeViewerBase::paste(bool testOnly) {
  GTree* tree = getTree();
  if (!tree || !focusEntry || !informer) return 0;
  UClipboard& clipboard = UClipboard::instance();
  HeldObjects accepted;
  for (int32_t i = clipboard.count() - 1; i >= 0; --i) {
    // The loop runs from the last object to the first. Each object comes with a reference, which
    // is released for a refused object and kept by the holder for an accepted one.
    CmObject* object = clipboard.getObject(i, "CmObject");
    if (!object) continue;
    if (!tree->canDrop(focusEntry, object)) {
      object->release();
      continue;
    }
    if (testOnly) {
      object->release();
      return 1;
    }
    accepted.take(object);
  }
  if (accepted.empty()) return 0;
  CmLinkedList from, data;
  listOf(accepted.all(), from);
  // The accepted objects do not go into the tree themselves: the informer fills a second list from
  // them, and that list is inserted. A refusal or an empty list ends the paste.
  if (!informer->copyObjects(from, data) || data.count() == 0) return 0;
  if (focusEntry->isLoaded()) {
    if (!tree->addObjects(focusEntry, data)) return 0;
    tree->deferChanged(1);
    return 1;
  }
  auto* macro = new GTreeMacroCommand(tree);
  CmAutoDelete<CmIterator> it(data.newIterator());
  while (it && !it->done()) addInsertCommand(*macro, tree, focusEntry, it->next());
  performTreeCommand(macro, nullptr, "Insert");
  return 1;
}

// Inserts an entry without data, named by the translated key, selects it and opens it for
// renaming. The entry returned is borrowed. It is null if the insert produced nothing or the entry
// is not in the tree afterwards.
GTreeEntry* GTreeViewerBase::newFolder(GTreeEntry* parent) {
  GTree* tree = getTree();
  if (!tree || !parent) return nullptr;
  auto* insert = new GTreeInsertCommand(tree, parent, nullptr, translated("New Folder"), false);
  insert->perform(translated("Create Folder"), getActionProcessor());
  // Read before the command is released, since the command may end with that release.
  GTreeEntry* made = insert->getInsertedEntry();
  insert->release();
  if (!made || !isInTree(made)) return nullptr;
  // The new entry needs a row before it can be selected, so the pending changes of the tree and of
  // the viewer are delivered first.
  flushChanges(tree);
  flushChanges(this);
  TreeRow row;
  row.entry = made;
  // If the row cannot be selected the rename is left out, but the folder stays and is still
  // returned.
  if (selectRow(row, true)) startRename(made);
  return made;
}

// Serves both the question whether a command is possible and its execution, so the two cannot
// drift apart; with testOnly nothing is changed. The outcome is in answer: 0 for nothing to do or
// an unknown name, -1 for not allowed, positive for possible or done. The return value is true for
// every name, so callers use the answer and do not go on to the base class.
bool GTreeViewerBase::interpretEdit(GAction& action, bool testOnly, int32_t& answer) {
  const CmStr& name = action.name();
  GSelection* selection = getSelection();
  const bool clipboardAllowed = informer && (informer->getFlags() & GTreeInformer::kCopyPaste);
  answer = 0;
  if (name == "Delete") {
    // The result of deleteSelection is dropped on purpose by the comma: a Delete with a selection
    // counts as handled even if nothing could be removed.
    if (!selection->isEmpty()) answer = testOnly ? 1 : (deleteSelection(&action, false), 1);
  } else if (name == "Select All") {
    if (treeFlags & kMultiSelect) {
      if (testOnly) {
        answer = 1;
      } else {
        selectAll(true);
        answer = 2;
      }
    }
  } else if (name == "Select None") {
    if (testOnly) {
      answer = selection->isEmpty() ? 0 : 1;
    } else {
      selectAll(false);
      answer = 1;
    }
  } else if (name == "Copy") {
    if (!clipboardAllowed) {
      answer = -1;
    } else if (!selection->isEmpty()) {
      answer = 1;
      if (!testOnly) {
        UClipboard& clipboard = UClipboard::instance();
        // The clipboard is emptied only once the selection is known to hold something, so a Copy
        // with nothing selected keeps the earlier contents.
        clipboard.removeAll();
        CmAutoDelete<CmIterator> it(selection->newIterator());
        while (it && !it->done()) clipboard.add(it->next());
      }
    }
  } else if (name == "Paste") {
    answer = !clipboardAllowed || !focusEntry ? -1 : paste(testOnly);
  } else if (name == "Open") {
    if (focusEntry && informer && !(informer->getFlags() & GTreeInformer::kNoOpen)) {
      answer = 1;
      if (!testOnly) {
        TreeRow row;
        row.entry = focusEntry;
        URectCoords rect;
        if (locateRow(row) && getRowRect(row, rect)) {
          const int32_t column = informer->getCurrentColumn();
          if (columns && columns->getVisibleCount() > 0) {
            // Adds up the widths of the visible columns until the current one is found. With
            // widths 100, 80 and 60 and the third as current, the cell runs from 180 to 240. If
            // the current column is not among the visible ones, the whole row's area is used.
            int32_t left = 0;
            for (int32_t i = 0; i < columns->getVisibleCount(); ++i) {
              const UColumn* shown = columns->columnAtVisibleIndex(i);
              if (shown->getNumber() == column) {
                rect.left = left;
                rect.right = left + shown->getWidth();
                break;
              }
              left += shown->getWidth();
            }
          }
          // Set before the informer opens the cell, because setEditControl commits typed text to
          // this entry and column when a control is closed.
          renameEntry = focusEntry;
          renameColumn = column;
          informer->openCell(focusEntry, rect, column, this, 4);
        }
      }
    }
  }
  return true;
}

int32_t GTreeViewerBase::handleMessage(FMessage& message) {
  if (message.isMessage("ResetEditControl")) {
    // A reset tagged for an earlier control, say -1000 while the open one has -1001, counts as
    // handled but leaves the open control alone.
    if (!editControl || message.getInt("Tag") != editControl->getTag()) return 1;
    if (message.getInt("Canceled") > 0) dropChanges(editControl->getValue());
    setEditControl(nullptr);
    UControllerFacade* facade = UControllerFacade::get();
    // The last clicked row is forgotten unless a mouse button is down, so a click still in
    // progress keeps its row.
    if (!facade || facade->getMouseButtons() == 0) lastClickRow = -1;
    return 1;
  }
  if (message.isMessage("ContextMenu")) {
    auto* where = dynamic_cast<UPoint*>(message.getObject("Where"));
    UControllerFacade* facade = UControllerFacade::get();
    if (where && facade && (facade->getMouseEventButtons() & UControllerFacade::kSecondaryButton)) {
      facade->setFocusView(this);
      GTreeEntry* entry = nullptr;
      int32_t index = -1;
      // A secondary click on an unselected row selects that row first. On a row that is already
      // selected the selection stays, so a menu can apply to several rows.
      if (entryAtPoint(*where, entry, index) && !getSelection()->contains(entry)) {
        TreeRow row;
        row.index = index;
        selectRow(row, false);
        return 0;
      }
    }
    return GViewer::handleMessage(message);
  }
  if (message.isMessage("Interpret")) {
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    int32_t answer = 0;
    // An Edit action ends here whatever its answer; actions of other categories go on to the base
    // class.
    if (action && action->category() == "Edit" && interpretEdit(*action, false, answer)) return answer;
  }
  // "CanInterpret" reaches canInterpretEdit through the viewer base.
  return GViewer::handleMessage(message);
}

int32_t GTreeViewerBase::canInterpretEdit(const GAction& action) {
  int32_t answer = 0;
  // The cast is harmless because in test mode the action is only read; it is passed on for
  // changing only when a command is carried out.
  if (interpretEdit(const_cast<GAction&>(action), true, answer)) return answer;
  return GViewer::canInterpretEdit(action);
}

// --- Dragging and dropping -----------------------------------------------------------------------

int32_t GTreeViewerBase::startDrag() {
  GSelection* selection = getSelection();
  auto* pack = new UDragPack(selection, this, 0);
  URectCoords bounds;
  // The drag rectangle is cut down to the visible part, as the selection may reach far beyond what
  // is scrolled into view.
  if (getSelectionBounds(*selection, bounds)) {
    URectCoords visible;
    if (getVisibleRect(visible)) bounds.intersect(visible);
    pack->setDragRectangle(bounds);
  }
  const int32_t result = pack->doDragDrop();
  pack->release();
  // After the drag returns a row may still be marked as target, for instance when no drop or leave
  // cleared it.
  if (informer && informer->getDropTarget()) {
    GTreeEntry* old = informer->getDropTarget();
    informer->setDropTarget(nullptr);
    redrawEntry(old, true, false);
  }
  return result;
}

GTreeEntry* GTreeViewerBase::getDropTarget() const { return informer ? informer->getDropTarget() : nullptr; }

void GTreeViewerBase::changeDropTarget(GTreeEntry* target, UDragPack& pack) {
  // Called for each move of the pointer, so an unchanged target returns without hiding the
  // feedback or redrawing.
  if (!informer || target == informer->getDropTarget()) return;
  UDragFeedbackBase* feedback = pack.isSourceView(this) ? pack.getFeedback() : nullptr;
  // The feedback is hidden while the rows are redrawn and shown again afterwards, so the redraw
  // does not paint into it. This concerns only drags that began in this viewer.
  if (feedback) feedback->hide(pack, this);
  GTreeEntry* old = informer->getDropTarget();
  // The target changes before the old row is redrawn, so that getDropTarget no longer names that
  // row while it is painted.
  informer->setDropTarget(target);
  if (old) redrawEntry(old, true, false);
  if (target) redrawEntry(target, true, false);
  if (feedback) feedback->show(pack, this);
}

// Decides whether a drop here would be taken and, as a side effect, marks the entry that would
// take it. The mark and the answer can differ, so the marked entry counts as a drop target only
// when this returns true.
bool GTreeViewerBase::canAcceptDrop(const UPointCoords& where, UDragPack& pack) {
  GTree* tree = getTree();
  const int32_t rows = getRowCount();
  // An empty listed folder still takes what is dropped into it.
  if (!tree || !informer || (rows == 0 && !(treeFlags & kDropInShownFolder))) return false;
  HeldObjects dragged;
  draggedObjects(*this, pack, dragged);
  // An entry qualifies if it can have sub-entries or has a data object. The informer is first
  // asked with a null object, whether it takes anything there at all, and then for each dragged
  // object until one is accepted. One acceptable object is enough; drop sorts out the others.
  const auto accepts = [&](GTreeEntry* entry) {
    if (!entry->mayHaveSubEntries() && !entry->getDataObject()) return false;
    CmObject* into = insertTargetOf(entry);
    if (!informer->canInsert(nullptr, into)) return false;
    return std::any_of(dragged.all().begin(), dragged.all().end(),
                       [&](CmObject* object) { return informer->canInsert(object, into); });
  };
  GTreeEntry* target = nullptr;
  bool answer = false;
  const int32_t index = where.y < topMargin ? -1 : rowAt(where.y);
  if (index < 0 || index >= rows) {
    // Outside the rows the root shows that it would take them, but nothing is dropped there.
    if (accepts(tree->getRoot())) target = tree->getRoot();
  } else {
    // Climbs from the row under the pointer to the nearest row above that accepts. If rows 7 and 6
    // refuse and 5 accepts, row 5 becomes the target. With kDropOnRowOnly just the row under the
    // pointer is tried.
    for (int32_t at = index; at >= 0 && !target; --at) {
      TreeRow row;
      row.index = at;
      if (locateRow(row) && accepts(row.entry)) target = row.entry;
      if (treeFlags & kDropOnRowOnly) break;
    }
    answer = target != nullptr;
  }
  if (!answer && (treeFlags & kDropInShownFolder)) {
    // Beside the rows, or over a row that takes nothing, the listed folder itself takes them.
    if (GTreeEntry* listed = getListedFolder(); listed && accepts(listed)) {
      target = listed;
      answer = true;
    }
  }
  // Also called with a null target, which takes the mark off the row that had it.
  changeDropTarget(target, pack);
  return answer;
}

bool GTreeViewerBase::dragLeave(const UPointCoords& where, CmObject* data) {
  GViewer::dragLeave(where, data);
  if (informer && informer->getDropTarget()) {
    GTreeEntry* old = informer->getDropTarget();
    informer->setDropTarget(nullptr);
    redrawEntry(old, true, false);
  }
  return true;
}

int32_t GTreeViewerBase::drop(const UPointCoords& where, CmObject* data) {
  auto* pack = dynamic_cast<UDragPack*>(data);
  GTree* tree = getTree();
  if (!pack || !tree || !informer) return 0;
  // Decided at the drop point itself: outside the rows the target shown is never dropped on.
  GTreeEntry* target = canAcceptDrop(where, *pack) ? getDropTarget() : nullptr;
  // The mark is removed whether or not the drop is taken, after the target has been read from it.
  if (GTreeEntry* shown = informer->getDropTarget()) {
    informer->setDropTarget(nullptr);
    redrawEntry(shown, true, false);
  }
  if (!target) return 0;

  if (pack->isSourceView(this)) {
    std::vector<GTreeEntry*> moving;
    bool loadedSeen = false;
    CmAutoDelete<CmIterator> it(getSelection()->newSelectionIterator());
    while (it && !it->done()) {
      auto* entry = static_cast<GTreeEntry*>(it->next());
      GTreeEntry* parent = entry->getParentEntry();
      // Only the root has no parent, and it cannot be moved; with it in the selection the whole
      // drop is refused.
      if (!parent) return 0;
      if (loadedSeen && !parent->isLoaded()) return 0;
      if (parent->isLoaded()) loadedSeen = true;
      // Entries the tree will not move to this target are left out, and the others still go.
      if (tree->canMove(entry, target)) moving.push_back(entry);
    }
    if (moving.empty()) return 0;
    CmLinkedList list;
    for (GTreeEntry* entry : moving) list.append(entry);
    // The informer may carry out the move itself; true means it has, and the tree is left alone.
    if (informer->dropEntries(list, target)) return UDragPack::kMoved;
    if (loadedSeen) {
      tree->moveEntries(list, target);
      tree->deferChanged(1);
    } else {
      auto* macro = new GTreeMacroCommand(tree);
      for (GTreeEntry* entry : moving) macro->addCommand(new GTreeMoveCommand(tree, entry, target, false));
      performTreeCommand(macro, nullptr, "Move");
    }
    return UDragPack::kMoved;
  }

  HeldObjects dragged;
  draggedObjects(*this, *pack, dragged);
  // These pointers are borrowed from the holder above, which must stay in scope until the insert
  // is finished.
  std::vector<CmObject*> taken;
  for (CmObject* object : dragged.all())
    if (tree->canDrop(target, object)) taken.push_back(object);
  if (taken.empty()) return 0;
  CmLinkedList from, inserted;
  listOf(taken, from);
  // As with a move, the informer comes first. If it declines, it is asked for the objects to
  // insert, and these go in directly below a loaded target or through one macro otherwise.
  if (informer->dropObjects(from, target)) return UDragPack::kCopied;
  if (!informer->copyObjects(from, inserted) || inserted.count() == 0) return 0;
  if (target->isLoaded()) {
    if (!tree->addObjects(target, inserted)) return 0;
    tree->deferChanged(1);
  } else {
    auto* macro = new GTreeMacroCommand(tree);
    CmAutoDelete<CmIterator> it(inserted.newIterator());
    while (it && !it->done()) addInsertCommand(*macro, tree, target, it->next());
    performTreeCommand(macro, nullptr, "Insert");
  }
  return UDragPack::kCopied;
}

void GTreeViewerBase::makeEntryVisible(GTreeEntry* entry, bool withChildren) {
  const int32_t index = rowOfEntry(entry);
  if (index < 0) return;
  if (!withChildren || !isKindOf("GTreeViewer")) {
    makeRowVisible(index);
    return;
  }
  // A pending change of the scroll value would make the visible area read below out of date, so it
  // is delivered first.
  if (UScrollView* scroller = getScrollView())
    if (UScrollValue* value = scroller->getVerticalScrollValue()) flushChanges(value);
  // Rows below count only while the entry is expanded. An entry with 3 visible rows below it needs
  // an area of 4 row heights.
  const int32_t below = entry->isExpanded() && entry->getVisibleRows() > 0 ? entry->getVisibleRows() : 0;
  const URectCoords rect{0, rowTop(index), 1, rowTop(index) + kRowHeight * (1 + below)};
  URectCoords visible;
  getVisibleRect(visible);
  if (rect.top < visible.top || rect.bottom > visible.bottom) scrollRectVisible(rect);
}

void GTreeViewerBase::expandAll(bool expand) {
  GTree* tree = getTree();
  if (!tree) return;
  tree->expandAll(expand);
  // Collapsing everything would also close the root, so it is opened again and its direct
  // sub-entries keep showing.
  if (!expand) tree->setExpanded(tree->getRoot(), true);
  tree->changed(1);
}

// --- Following the tree --------------------------------------------------------------------------

bool GTreeViewerBase::isInTree(const GTreeEntry* entry) const {
  GTree* tree = getTree();
  if (!tree || !entry) return false;
  // A removed entry keeps its parent (an undo puts it back there) but is no longer linked into
  // the parent's sub-entries, and neither is an entry below it.
  const GTreeEntry* top = entry;
  // Climbs to the topmost entry and checks the link at each step. An entry inside a removed folder
  // is itself still linked, but the climb fails at the folder.
  while (GTreeEntry* up = top->getParentEntry()) {
    if (!top->getList()) return false;
    top = up;
  }
  // An entry of another tree ends at that tree's root and so does not count.
  return top == tree->getRoot();
}

// Brings what the viewer remembers into line with the tree: selection, focus and rename must not
// point to removed entries when the content size is computed and the view repainted, so they are
// put right first.
void GTreeViewerBase::treeChanged() {
  GSelection* selection = getSelection();
  bool gone = false;
  {
    // The block ends the iterator before the selection is emptied, so it does not walk a list that
    // is being changed. One removed entry is enough to clear the whole selection.
    CmAutoDelete<CmIterator> it(selection->newSelectionIterator());
    while (it && !it->done() && !gone)
      if (auto* entry = dynamic_cast<GTreeEntry*>(it->next()); entry && !isInTree(entry)) gone = true;
  }
  if (gone) selection->removeAll();
  if (focusEntry && !isInTree(focusEntry)) focusEntry = nullptr;
  if (renameEntry && !isInTree(renameEntry)) setEditControl(nullptr);
  if (getScrollView()) updateContentSize(false, true);
  if (isAttached()) invalidateAll();
}

void GTreeViewer::treeChanged() {
  // Worked out before the base class runs, since the open mark must be gone by then and the answer
  // is needed again afterwards.
  const bool folderGone = openFolder && !isInTree(openFolder);
  if (folderGone) moveOpenMark(nullptr);  // an undo may bring it back, not as the open folder
  GTreeViewerBase::treeChanged();
  // A folder viewer listing the folder that went follows, and its title with it.
  if (folderGone) changed(1);
  GTree* tree = getTree();
  if (!tree || !focusEntry) return;
  // A focus hidden inside a collapsed folder moves up to the nearest row that shows.
  GTreeEntry* shown = focusEntry;
  // Climbs all the way up and keeps the last collapsed entry found, which is the outermost. With
  // the focus in C inside B inside A, and both A and B collapsed, A is the entry that still shows.
  for (GTreeEntry* up = focusEntry->getParentEntry(); up; up = up->getParentEntry())
    if (!up->isExpanded()) shown = up;
  if (shown != focusEntry) focusEntry = shown;
}
