/*
 * Runs the key command dialog: a template supplies the layout, and the controller fills in a
 * command tree, a key list, a key field, a macro tree and a list of alternate key sets. Two
 * informers turn the command manager's categories, commands and macros into tree entries, while
 * the controller's tagged values bring button presses and search text to update, which passes them
 * on to one method per action. Those actions change the manager first and then refresh the views
 * from it, so the manager stays the single source of what is shown. Tree entries may be replaced
 * by a reload, so selections are carried across by name or by data object. A flag notes that
 * something changed, and the destructor then rebuilds shortcuts and macro menus once.
 */
#include "framework/workbench/GCommandEditController.h"

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/workbench/GAlternateKeySets.h"
#include "framework/workbench/GCommandEditor.h"
#include "framework/workbench/GKeyCommandFile.h"
#include "framework/workbench/GKeyEditorSupport.h"
#include "framework/workbench/GMacroCommandView.h"
#include "framework/workbench/UKeyCodeEdit.h"
#include "framework/core/CmContainer.h"
#include "framework/core/CmRegularExpression.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/ITemplateFactory.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/windows/UModalDialog.h"

namespace {

using key_editor::text;

// The tree views' options as the controller makes them.
constexpr uint32_t kTreeOptions = 6;
constexpr int32_t kTreeScrollFlags = 19;
constexpr int32_t kTreeBarWidth = 16;

// Every loaded entry below `entry`, depth first in list order, until `visit` answers false.
bool walkAll(GTreeEntry* entry, const std::function<bool(GTreeEntry*)>& visit) {
  // The starting entry itself is not visited, and a null entry counts as a complete walk. The next
  // sibling is read after the visit, so visit must not remove the entry it is given.
  for (GTreeEntry* sub = entry ? entry->getFirstSubEntry() : nullptr; sub; sub = sub->getNextSibling()) {
    if (!visit(sub)) return false;
    // A false answer from deep in the tree passes up through every level, which ends the whole
    // walk and not just the current branch.
    if (!walkAll(sub, visit)) return false;
  }
  return true;
}

// Null for the root, for categories and for a missing entry, so callers can use one test to skip
// everything that is not a command.
GCommand* commandOf(GTreeEntry* entry) { return entry ? dynamic_cast<GCommand*>(entry->getDataObject()) : nullptr; }

}  // namespace

// --- GCommandInformer ------------------------------------------------------------------------

GCommandInformer::GCommandInformer(GTree* tree, GCommandManager& registry)
    : GTreeInformer(tree, 3), manager(&registry) {}

// Titles are what the user reads; name() and category() remain the keys for lookups in the
// manager.
const char* GCommandInformer::getObjectName(CmObject* object) {
  if (auto* category = dynamic_cast<GCommandCategory*>(object)) return category->title().text();
  if (auto* command = dynamic_cast<GCommand*>(object)) return command->title().text();
  return GTreeInformer::getObjectName(object);
}

// Only the manager, as the root object, and categories can be opened; a macro is a leaf in this
// tree, and its steps appear only in the macro tree.
bool GCommandInformer::hasChildObjects(CmObject* object, GTreeEntry* parent) {
  (void)parent;
  return object == manager || dynamic_cast<GCommandCategory*>(object) != nullptr;
}

bool GCommandInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) {
  hint = 0x2;  // registry order
  if (object == manager) {
    for (int32_t i = 0; i < manager->countCategories(); ++i) gtreeAddToContainer(list, manager->categoryAt(i));
    return true;
  }
  // Categories hand out their commands as they stand; an object that is neither the manager nor a
  // category answers false and leaves the list untouched.
  if (auto* category = dynamic_cast<GCommandCategory*>(object)) {
    for (GCommand* command : category->allCommands()) gtreeAddToContainer(list, command);
    return true;
  }
  return false;
}

bool GCommandInformer::setupColumns(CmObject* object, UColumnList* columns, int32_t mode) {
  (void)object;
  (void)mode;
  if (!columns) return false;
  // The columns are rebuilt from nothing, so this can run again on a live list:
  // setStoreColumnShown relies on that to add or drop the store column.
  columns->removeAllColumns();
  columns->addColumn(150, text("Commands"), 50);
  columns->addColumn(120, text("Keys"), 50);
  if (!storeHidden) {
    const char* store = text("Store");
    // The width follows the translated heading in the current font plus 10, so a heading 32 wide
    // gets a column of 42.
    columns->addColumn(measureTextWidth(getStyle().getFont(), store) + 10, store, 20);
  }
  return true;
}

bool GCommandInformer::drawCell(GTreeEntry* entry, UDrawPort& port, const URectCoords& cell, int32_t columnId,
                                int32_t row) {
  GCommand* command = commandOf(entry);
  if (columnId == kKeysColumn) {
    // Categories and the root have no keys; answering true leaves their cell empty without the
    // default drawing.
    if (!command) return true;
    std::vector<GKeyCommand*> found;
    // The keys are looked up at each drawing and not cached in the entry, so after a key changes
    // it is enough to invalidate the tree. Two keys are joined as "first; second", and a command
    // without keys draws an empty text.
    manager->findKeyCommands(command->category().text(), command->name().text(), found);
    std::string joined;
    for (GKeyCommand* key : found) {
      if (!joined.empty()) joined += "; ";
      joined += keyCommandText(key->keyCode()).text();
    }
    port.setFont(getStyle().getFont());
    URectCoords area = cell;
    area.left += 3;
    port.drawTextInRect(joined.c_str(), area, UDrawDevice::kAlignLeft, 0);
    return true;
  }
  if (columnId == kStoreColumn) {
    // The mark is a flag on the tree entry, not on the command, and categories can carry it too.
    if (entry && (entry->getFlags() & kStoreMark)) {
      UPen pen(10);
      pen.setWidth(2);
      port.setPen(pen);
      // The tick is drawn around the cell's vertical middle: with top 20 and bottom 36 the middle
      // is 28, and the line runs from height 28 down to 32 and up to 24.
      const int32_t middle = (cell.top + cell.bottom) / 2;
      port.moveTo(UPointCoords{cell.left + 4, middle});
      port.lineTo(UPointCoords{cell.left + 12, middle + 4});
      port.lineTo(UPointCoords{cell.left + 26, middle - 4});
    }
    return true;
  }
  return GTreeInformer::drawCell(entry, port, cell, columnId, row);
}

bool GCommandInformer::openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer,
                                int32_t mode) {
  // Only the visible store column is handled here; all other columns keep the default behaviour. A
  // nonzero mode spreads the new mark over the whole tree instead of the branch below the entry.
  if (column != kStoreColumn || storeHidden) return GTreeInformer::openCell(entry, cell, column, viewer, mode);
  toggleStoreMark(entry, mode != 0);
  return true;
}

void GCommandInformer::toggleStoreMark(GTreeEntry* entry, bool wholeTree) {
  if (!entry) return;
  // The entry's own state decides for all: if it is unmarked, everything reached becomes marked,
  // whatever each entry had before. Opening an unmarked category with two marked and three
  // unmarked commands leaves all five marked.
  const bool on = (entry->getFlags() & kStoreMark) == 0;
  // Set here explicitly because walkAll leaves out the entry it starts from. For the same reason
  // the root gets no mark in a whole-tree change unless it is the entry itself.
  entry->setFlag(kStoreMark, on);
  GTreeEntry* top = wholeTree && getTree() ? getTree()->getRoot() : entry;
  walkAll(top, [on](GTreeEntry* below) {
    below->setFlag(kStoreMark, on);
    return true;
  });
}

// --- GMacroCommandInformer -------------------------------------------------------------------

GMacroCommandInformer::GMacroCommandInformer(GTree* tree, GCommandManager& registry, CmObject* toNotify)
    : GTreeInformer(tree, 2), manager(&registry), notified(toNotify) {}

// The macro test must come before the general command test, since a macro is a command as well. A
// macro therefore shows its bare title, even where it appears as a step of another macro.
const char* GMacroCommandInformer::getObjectName(CmObject* object) {
  if (object == manager) return text("Macros");
  if (auto* macro = dynamic_cast<GMacroCommand*>(object)) return macro->title().text();
  if (auto* step = dynamic_cast<GCommand*>(object)) {
    GCommandCategory* category = manager->findCategory(step->category().text());
    if (!category) return step->title().text();
    // The joined text lives in a member because the caller gets a bare pointer; the next step name
    // built here overwrites it. Category title "Edit" and step title "Copy" give "Edit - Copy".
    stepText = std::string(category->title().text()) + " - " + step->title().text();
    return stepText.c_str();
  }
  return GTreeInformer::getObjectName(object);
}

bool GMacroCommandInformer::hasChildObjects(CmObject* object, GTreeEntry* parent) {
  if (object == manager) return true;
  // A macro opens only directly below the root. One used as a step inside another macro stays a
  // leaf, so nested macros cannot unfold without end.
  return dynamic_cast<GMacroCommand*>(object) && parent && parent->getDataObject() == manager;
}

bool GMacroCommandInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) {
  hint = 0x2;
  if (object == manager) {
    // Without a macro category the list stays empty, yet the answer is still true: the root has
    // been handled and simply has no children.
    if (GCommandCategory* macros = manager->findCategory(GCommandManager::kMacroCategory))
      for (GCommand* macro : macros->allCommands()) gtreeAddToContainer(list, macro);
    return true;
  }
  if (auto* macro = dynamic_cast<GMacroCommand*>(object)) {
    for (GCommand* step : macro->steps()) gtreeAddToContainer(list, step);
    return true;
  }
  return false;
}

bool GMacroCommandInformer::setupColumns(CmObject* object, UColumnList* columns, int32_t mode) {
  (void)object;
  (void)mode;
  if (!columns) return false;
  columns->removeAllColumns();
  columns->addColumn(150, text("Macros"), -1);
  return true;
}

bool GMacroCommandInformer::canRename(CmObject* object) { return dynamic_cast<GMacroCommand*>(object) != nullptr; }

bool GMacroCommandInformer::renameEntry(GTreeEntry* entry, const char* newName) {
  auto* macro = entry ? dynamic_cast<GMacroCommand*>(entry->getDataObject()) : nullptr;
  // An entry that is not a macro, or a name renameMacro turns down, ends here with false before
  // anyone is notified.
  if (!macro || !renameMacro(*manager, *macro, newName)) return false;
  if (notified) notified->update(this, 1);
  manager->deferChanged(1);
  return true;
}

// --- GCommandEditController ------------------------------------------------------------------

GCommandEditController::GCommandEditController(GCommandManager& registry)
    : UDialogController(kTemplateName), manager(&registry) {
  // Each switch has two identities: the name is what findValue looks up, the tag is what update
  // branches on. An entry added here also needs its case in update to have an effect.
  const struct {
    const char* name;
    int32_t tag;
  } switches[] = {{"ok", kOk},
                  {"resetAll", kResetAll},
                  {"showMacros", kShowMacros},
                  {"expandAll", kExpandAll},
                  {"collapseAll", kCollapseAll},
                  {"findCommandFromKey", kFindCommandFromKey},
                  {"removeKeyCommand", kRemoveKeyCommand},
                  {"assignKeyCommand", kAssignKeyCommand},
                  {"resetCurrent", kResetCurrent},
                  {"search", kSearch},
                  {"storageFilter", kStorageFilter},
                  {"importKeyFile", kImportKeyFile},
                  {"storeAlternateSet", kStoreAlternateSet},
                  {"deleteAlternateSet", kDeleteAlternateSet},
                  {"loadAlternateSet", kLoadAlternateSet},
                  {"newMacro", kNewMacro},
                  {"deleteMacro", kDeleteMacro},
                  {"addToMacro", kAddToMacro}};
  for (const auto& entry : switches) values.addBoolValue(this, entry.tag, entry.name);
  values.addStringValue(this, kAssignedCommand, "assignedCommand");
  values.addStringValue(this, kSearchText, "searchText");
}

GCommandEditController::~GCommandEditController() {
  // Hidden macro controls are ours alone.
  if (macroControls && macroParent && !macrosShown) macroControls->release();
  // The views may already be gone: update and the "Before Close" message set these pointers to
  // null, so only views still observed are unregistered here.
  if (commandViewer) commandViewer->removeDependent(this);
  if (keyField) keyField->removeDependent(this);
  // Shortcuts and macro menus are refreshed once, at the end of the controller's life, however
  // many keys or macros changed while it was open.
  if (modified) {
    manager->updateMenuShortcuts();
    manager->updateMacroMenus();
  }
}

// False means that the dialog could not be shown, for lack of a template factory, of the template
// or of memory. True says only that it ran, not that anything was changed.
bool GCommandEditController::run(GCommandManager& manager) {
  ITemplateFactory* factory = ITemplateFactory::get();
  if (!factory || !factory->hasTemplate(kTemplateName)) return false;
  CmRef<GCommandEditController> controller(new (std::nothrow) GCommandEditController(manager));
  if (!controller) return false;
  controller->runDialog(kStyle, text("Key Commands"));
  return true;
}

GTreeViewer* GCommandEditController::viewerOf(GTreeView* view) const {
  if (!view) return nullptr;
  // Any view other than the command tree gets the macro viewer, so callers must pass one of the
  // two trees. A null view gives null, which is how callers learn that a tree was not created or
  // has been dropped.
  return view == commandTree ? commandViewer : macroViewer;
}

UValue* GCommandEditController::findValue(const char* name) { return values.findValue(name); }

bool GCommandEditController::testCondition(const char* name) {
  // Only "macroCommands" can hold, and only while the manager has macros enabled; other names and
  // null answer false.
  return name && std::string_view(name) == "macroCommands" && manager->areMacrosEnabled();
}

UView* GCommandEditController::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  if (!element) return nullptr;
  const std::string_view name = element->getName();
  const URectCoords frame = element->getRect();
  // Each special view is made once. If the template names it a second time, the null pointer test
  // fails and the method falls through to the null answer at the end, keeping the stored pointer
  // on the first view.
  if (name == "commandTree" && !commandTree) {
    CmRef<GTree> tree(new GTree(nullptr, manager, 4));
    commandInformer = new GCommandInformer(tree.get(), *manager);
    commandTree = new GTreeView(frame, commandInformer, kTreeOptions, kTreeScrollFlags, kTreeBarWidth);
    commandInformer->release();  // the view's now
    commandViewer = commandTree->getTreeViewer();
    // Being a dependent of the viewer is what brings its changes to update, where the key list is
    // refilled to match.
    if (commandViewer) commandViewer->addDependent(this);
    return commandTree;
  }
  if (name == "keyList" && !keyList) {
    keyList = new UStringList(frame, key_editor::kListStyle, 0, text("Keys"));
    // The list reports through the controller under its own tag, which update ignores: selecting a
    // key starts no action by itself.
    keyList->setController(this, kKeyListTag);
    return keyList;
  }
  if (name == "keyInput" && !keyField) {
    keyField = new UKeyCodeEdit(frame);
    keyField->addDependent(this);
    return keyField;
  }
  if (name == "macroView" && !macroTree) {
    CmRef<GTree> tree(new GTree(nullptr, manager, 0));
    // Unlike the command informer, this one receives the controller as the object to notify after
    // a successful rename.
    macroInformer = new GMacroCommandInformer(tree.get(), *manager, this);
    macroTree = new GTreeView(frame, macroInformer, kTreeOptions, kTreeScrollFlags, kTreeBarWidth);
    macroTree->setName(text("Macros"));
    macroInformer->release();
    macroViewer = macroTree->getTreeViewer();
    return macroTree;
  }
  if (name == "altKeySetList" && !altKeySetList) {
    altKeySetList = new UStringList(frame, key_editor::kListStyle, 0, text("Alternative Key Sets"));
    return altKeySetList;
  }
  return nullptr;
}

// Only notes the two views needed later for hiding the macro part; the view is passed on
// unchanged. The template element's name takes precedence over the view's own name.
UView* GCommandEditController::viewCreated(UView* view, CmObject* node) {
  auto* element = dynamic_cast<UViewElement*>(node);
  const std::string_view name = element ? element->getName() : (view && view->getName() ? view->getName() : "");
  if (name == "showMacros") showMacrosView = view;
  if (name == "macroControls") macroControls = view;
  return view;
}

void GCommandEditController::viewReady(UView* view, CmObject* node) {
  (void)view;
  auto* element = dynamic_cast<UViewElement*>(node);
  if (!element || std::string_view(element->getName()) != kTemplateName) return;
  // After the whole template: the macro controls start hidden, their parent closing the gap.
  if (macroControls && !macroParent && macroControls->getParent()) {
    macroParent = macroControls->getParent();
    macroParent->removeSubviewPulling(macroControls, UView::kVertical | UView::kForward);  // our reference now
    macrosShown = false;
    if (showMacrosView) showMacrosView->setName(text("Show Macros"));
  }
}

void GCommandEditController::setMacrosShown(bool show) {
  // Nothing happens until viewReady has recorded the parent, nor when the controls are already in
  // the wanted state, so they are never inserted or removed twice in a row.
  if (!macroControls || !macroParent || show == macrosShown) return;
  if (show) {
    const int32_t margin = macroParent->getScheme() ? macroParent->getScheme()->getMetric(UScheme::kMargin) : 0;
    macroControls->addRef();  // the parent takes one; ours stays for the next hiding
    macroParent->insertSubviewPushing(macroControls, margin, UView::kVertical | UView::kForward);
    macroControls->release();
  } else {
    macroParent->removeSubviewPulling(macroControls, UView::kVertical | UView::kForward);
  }
  macrosShown = show;
  if (showMacrosView) showMacrosView->setName(text(show ? "Hide Macros" : "Show Macros"));
}

// Null when there is no command tree or when the focus is on a category or the root; actions that
// need a command test for this first.
GCommand* GCommandEditController::selectedCommand() const {
  GTreeViewer* viewer = viewerOf(commandTree);
  return viewer ? commandOf(viewer->getFocusEntry()) : nullptr;
}

bool GCommandEditController::selectCommand(const char* category, const char* name) {
  GTreeViewer* viewer = viewerOf(commandTree);
  GCommand* command = manager->findCommand(category, name);
  GTree* tree = commandInformer ? commandInformer->getTree() : nullptr;
  if (!viewer || !command || !tree) return false;
  // An entry can be found only once it is loaded, so the whole tree is loaded before the search by
  // data object.
  tree->loadAll();
  GTreeEntry* entry = tree->findEntryForData(command);
  if (!entry) return false;
  viewer->setFocusEntry(entry, true, true);
  // Brings the key list in line with the new selection before returning, so callers need no refill
  // of their own.
  refillKeys();
  return true;
}

void GCommandEditController::refillKeys() {
  if (!keyList) return;
  keyList->removeAll();
  GCommand* command = selectedCommand();
  // With no command selected the list stays empty, having been cleared above.
  if (!command) return;
  std::vector<GKeyCommand*> found;
  manager->findKeyCommands(command->category().text(), command->name().text(), found);
  for (GKeyCommand* entry : found) keyList->addString(keyCommandText(entry->keyCode()).text());
  // The first key is preselected, which gives removeKey a valid row to work on straight away.
  if (keyList->getCount() > 0) keyList->setSelectedIndex(0);
}

void GCommandEditController::refillAlternateSets() {
  if (!altKeySetList) return;
  altKeySetList->removeAll();
  // Rows follow the order of the set names, because loading and deleting pass the selected row on
  // as the set's index.
  for (const std::string& name : GAlternateKeySets::user().setNames()) altKeySetList->addString(name.c_str());
}

// Call this after commands, macros or keys were changed in bulk. It also records the change, so
// callers need not set the flag themselves.
void GCommandEditController::reloadTrees() {
  modified = true;
  // The selection by name: a reload may replace the entries, a restore the macros themselves.
  std::string keptCategory, keptName;
  if (GCommand* kept = selectedCommand()) keptCategory = kept->category().text(), keptName = kept->name().text();
  if (macroInformer && macroInformer->getTree()) macroInformer->getTree()->reloadEntry(macroInformer->getTree()->getRoot());
  if (GTree* tree = commandInformer ? commandInformer->getTree() : nullptr) {
    GCommandCategory* macros = manager->findCategory(GCommandManager::kMacroCategory);
    // Only the macro category is reloaded where it has an entry, leaving the other branches alone;
    // otherwise the whole tree is reloaded from its root.
    GTreeEntry* entry = macros ? tree->findEntryForData(macros) : nullptr;
    if (!entry) entry = tree->getRoot();
    // A focused entry below the reloaded one would be replaced under the viewer.
    GTreeEntry* focus = commandViewer ? commandViewer->getFocusEntry() : nullptr;
    // The climb starts at the parent, since focus on the reloaded entry itself is no problem. If
    // the reloaded entry turns up among the ancestors, the focus moves up to it before its
    // children go.
    for (GTreeEntry* up = focus ? focus->getParentEntry() : nullptr; up; up = up->getParentEntry())
      if (up == entry) {
        commandViewer->setFocusEntry(entry, true, false);
        break;
      }
    tree->reloadEntry(entry);
  }
  // If the command no longer exists, such as a macro just deleted, selectCommand answers false and
  // the focus stays as it is.
  if (!keptName.empty()) selectCommand(keptCategory.c_str(), keptName.c_str());
  if (commandTree) commandTree->invalidateAll();
  if (macroTree) macroTree->invalidateAll();
}

void GCommandEditController::refreshOwner() {
  std::string shown;
  if (keyField) {
    const CmStr keyText = keyCommandText(keyField->getKeyCode());
    // A code without a text counts as no key and is not looked up. The field is then blanked, as
    // it is when the key is free or its command is unknown; otherwise it reads like "File - Save".
    GKeyCommand* owner = keyText.isEmpty() ? nullptr : manager->findKeyCommand(keyField->getKeyCode());
    GCommand* command = owner ? manager->findCommand(owner->category().text(), owner->name().text()) : nullptr;
    if (command) shown = std::string(text(owner->category().text())) + " - " + command->title().text();
  }
  values.setTextByName("assignedCommand", shown.c_str());
}

void GCommandEditController::search() {
  CmStr typed;
  values.getTextByName("searchText", typed);
  if (typed.isEmpty() || !commandInformer || !commandInformer->getTree()) return;
  const std::string pattern = key_editor::searchPattern(typed.text());
  // Without case through the matcher's own flag: the process-wide default stays as it is.
  const CmRegularExpression matcher(pattern.c_str(), false);
  GTree* tree = commandInformer->getTree();
  tree->loadAll();
  GCommand* current = selectedCommand();
  // The first pass tests only what follows the current command, the second starts again from the
  // top. With commands A to E and C selected, the first tries D and E, the second A to E, so C
  // itself can be found again.
  for (int32_t pass = 0; pass < 2; ++pass) {
    bool skipping = pass == 0 && current != nullptr;
    std::string lastCategory;
    GTreeEntry* found = nullptr;
    walkAll(tree->getRoot(), [&](GTreeEntry* entry) {
      GCommand* command = commandOf(entry);
      if (!command) return true;
      if (skipping) {
        // The current command only ends the skipping and is not tested itself, so repeating a
        // search moves on to the next match.
        if (command == current) skipping = false;
        return true;
      }
      if (matcher.matches(command->title().text())) {
        found = entry;
        return false;
      }
      // A category's title is tested once per run of its commands, at the first whose own title
      // does not match. Skipped commands do not set lastCategory, so the command right after the
      // current one tests it even in mid-category: repeating a search for a category's title steps
      // through its commands one by one.
      if (command->category() != lastCategory.c_str()) {
        lastCategory = command->category().text();
        if (matcher.matches(text(command->category().text()))) {
          found = entry;
          return false;
        }
      }
      return true;
    });
    if (found) {
      viewerOf(commandTree)->setFocusEntry(found, true, true);
      refillKeys();
      return;
    }
    // Without a current command the first pass already covered the whole tree, so a second would
    // find nothing new.
    if (!current) return;
  }
}

void GCommandEditController::assignKey() {
  GCommand* command = selectedCommand();
  if (!keyList || !keyField || !command) return;
  const UKeyCode key = keyField->getKeyCode();
  const CmStr keyText = keyCommandText(key);
  if (keyText.isEmpty()) return;
  // A key the command already has needs no change, and leaving here avoids asking whether to take
  // the key from the command itself.
  for (int32_t row = 0; row < keyList->getCount(); ++row)
    if (std::string_view(keyList->getString(row)) == keyText.text()) return;
  if (GKeyCommand* owner = manager->findKeyCommand(key)) {
    // The question is asked only when the owner's command still exists. A key entry whose command
    // is unknown is replaced without asking.
    if (GCommand* other = manager->findCommand(owner->category().text(), owner->name().text())) {
      const std::string message = key_editor::fillIn(
          key_editor::kTakeoverQuestion, {keyText.text(), text(owner->category().text()), other->title().text()});
      if (FAlertFromThread::show(FAlertFromThread::kQuestion, message.c_str(), text("Assign"), text("Cancel"), nullptr,
                                 nullptr) != 1)
        return;
    }
    // The old assignment goes before the new one is added, so that the key does not stay with its
    // former command.
    manager->removeKeyCommand(key);
  }
  manager->addKeyCommand(command->category().text(), command->name().text(), key);
  modified = true;
  if (commandTree) commandTree->invalidateAll();
  refillKeys();
  refreshOwner();
}

void GCommandEditController::removeKey() {
  if (!keyList) return;
  const int32_t row = keyList->getSelectedIndex();
  // Covers both no selection and a row beyond the end of the list.
  if (row < 0 || row >= keyList->getCount()) return;
  const std::string shown = keyList->getString(row);
  const std::string message = key_editor::fillIn(key_editor::kRemoveQuestion, {shown.c_str()});
  if (FAlertFromThread::show(FAlertFromThread::kQuestion, message.c_str(), text("Remove"), text("Cancel"), nullptr,
                             nullptr) != 1)
    return;
  UKeyCode key;
  // The key is rebuilt from the text of its row, as the list holds no key codes. Rows must
  // therefore keep a form that fromString can read back.
  key.fromString(shown.c_str(), true);
  // The manager comes first: if it does not remove the key, the row stays and nothing is marked as
  // changed.
  if (!manager->removeKeyCommand(key)) return;
  keyList->removeAt(row);
  modified = true;
  if (commandTree) commandTree->invalidateAll();
  CmStr inField;
  if (keyField) keyField->getText(inField);
  // If the key field shows the key just removed, it is emptied and the owner's text with it, since
  // that assignment no longer exists.
  if (keyField && shown == inField.text()) {
    keyField->setText("");
    refreshOwner();
  }
}

void GCommandEditController::resetCurrent() {
  GCommand* command = selectedCommand();
  if (!command) return;
  // All present keys go first, including ones the user added, so that exactly the defaults remain.
  // A command without defaults ends up with no key.
  manager->removeKeyCommandsOf(command->category().text(), command->name().text());
  for (int32_t i = 0; i < command->defaultKeyCount(); ++i) {
    const UKeyCode key = command->defaultKeyAt(i);
    if (keyCommandText(key).isEmpty()) continue;
    // A default key may by now belong to another command; it is taken back without a question, so
    // this reset can also change that command's keys.
    manager->removeKeyCommand(key);
    manager->addKeyCommand(command->category().text(), command->name().text(), key);
  }
  modified = true;
  if (commandTree) commandTree->invalidateAll();
  refillKeys();
  refreshOwner();
}

void GCommandEditController::resetAll() {
  if (FAlertFromThread::show(FAlertFromThread::kQuestion, text(key_editor::kResetAllQuestion),
                             text("Reset All"), text("Cancel"), nullptr, nullptr) != 1)
    return;
  manager->resetKeyCommands();
  // Resetting replaces more than the selected command's keys, so both trees are reloaded; the key
  // list follows afterwards from the selection that was restored.
  reloadTrees();
  refillKeys();
}

void GCommandEditController::findCommandFromKey() {
  // Without a usable key in the field the selection stays as it is, and likewise when no command
  // owns the key.
  if (!keyField || keyCommandText(keyField->getKeyCode()).isEmpty()) return;
  if (GKeyCommand* owner = manager->findKeyCommand(keyField->getKeyCode()))
    selectCommand(owner->category().text(), owner->name().text());
}

void GCommandEditController::setStoreColumnShown(bool shown) {
  if (!commandInformer) return;
  // The informer must know the new state before setupColumns runs, because that is where it
  // decides whether to add the store column. storeKeys reads the same state later.
  commandInformer->setStoreColumnShown(shown);
  if (GTreeViewer* viewer = viewerOf(commandTree))
    if (UColumnList* columns = viewer->getColumns()) commandInformer->setupColumns(manager, columns, 0);
  if (commandTree) commandTree->invalidateAll();
}

bool GCommandEditController::storeKeys(FAttributes& attributes) {
  // The store column decides what is saved: while it is hidden, everything the manager stores;
  // while it is shown, only the marked commands.
  if (!commandInformer || !commandInformer->getTree() || !commandInformer->showsStoreColumn())
    return manager->storeAttributes(attributes);
  GTree* tree = commandInformer->getTree();
  CmRef<FAttributes> categorySet;
  std::string categoryName;
  bool stored = false;
  bool anyMacro = false;
  walkAll(tree->getRoot(), [&](GTreeEntry* entry) {
    GCommand* command = commandOf(entry);
    // Marks on categories have no effect here, as only entries holding a command are collected.
    if (!command || !(entry->getFlags() & GCommandInformer::kStoreMark)) return true;
    // Commands arrive category by category, so a change of name closes the previous set. With
    // File/Open, File/Save and Edit/Copy marked, the File set is appended on reaching Copy and the
    // Edit set after the walk.
    if (!categorySet || categoryName != command->category().text()) {
      if (categorySet) attributes.appendAttributesToList("Categories", categorySet.detach());
      categorySet = CmRef<FAttributes>(new FAttributes);
      categoryName = command->category().text();
      categorySet->setString("Name", categoryName.c_str());
    }
    CmRef<FAttributes> commandSet(new FAttributes);
    commandSet->setString("Name", command->name().text());
    std::vector<GKeyCommand*> found;
    manager->findKeyCommands(command->category().text(), command->name().text(), found);
    for (GKeyCommand* key : found) {
      CmStr keyText;
      key->keyCode().toString(keyText, false);
      // A single key is written as a plain string and several as a list under the same name. A
      // command without keys gets no "Key" at all, only its name.
      if (found.size() == 1)
        commandSet->setString("Key", keyText.text());
      else
        commandSet->appendStringToList("Key", keyText.text());
    }
    categorySet->appendAttributesToList("Commands", commandSet.detach());
    anyMacro = anyMacro || dynamic_cast<GMacroCommand*>(command) != nullptr;
    stored = true;
    return true;
  });
  // Nothing marked means nothing to store and a false answer. It also guarantees that a category
  // set exists for the line below, which appends the last one still open.
  if (!stored) return false;
  attributes.appendAttributesToList("Categories", categorySet.detach());
  // The macros go along whole when any of them was marked: a key needs its macro to exist.
  return !anyMacro || manager->storeMacros(attributes);
}

// The caller receives the new attributes and with them the reference. Null means that memory ran
// out or that storeKeys had nothing to give, in which case the half-made object is released here.
CmObject* GCommandEditController::makePreset(CmObject* context) {
  (void)context;
  auto* attributes = new (std::nothrow) FAttributes;
  if (attributes && !storeKeys(*attributes)) {
    attributes->release();
    return nullptr;
  }
  return attributes;
}

void GCommandEditController::applyPreset(CmObject* context, CmObject* preset) {
  (void)context;
  auto* attributes = dynamic_cast<FAttributes*>(preset);
  if (!attributes) return;
  // The manager takes over the preset first; the trees, the key list and the owner's text are then
  // all read from its new state.
  manager->loadAttributes(*attributes);
  reloadTrees();
  if (commandTree) commandTree->invalidateAll();
  refillKeys();
  refreshOwner();
}

void GCommandEditController::newMacro() {
  // An existing macro without steps blocks a new one, so unused empty macros do not pile up.
  if (GCommandCategory* macros = manager->findCategory(GCommandManager::kMacroCategory))
    for (GCommand* command : macros->allCommands())
      if (auto* macro = dynamic_cast<GMacroCommand*>(command); macro && macro->steps().empty()) return;
  GMacroCommand* made = manager->createMacro(GMacroCommandView::kNewMacroName, GMacroCommandView::kNewMacroName);
  if (!made) return;
  // The focus goes to the root before the reload replaces the entries below it.
  if (macroViewer && macroInformer) macroViewer->setFocusEntry(macroInformer->getTree()->getRoot(), true, false);
  reloadTrees();
  if (GTree* tree = macroInformer ? macroInformer->getTree() : nullptr) {
    tree->loadAll();
    // The entry is looked up afresh by the macro itself, as the reload has built new ones, and
    // renaming starts at once because the macro still carries its placeholder name.
    if (GTreeEntry* entry = tree->findEntryForData(made)) {
      viewerOf(macroTree)->setFocusEntry(entry, true, true);
      viewerOf(macroTree)->startRename(entry);
    }
  }
}

void GCommandEditController::deleteMacro() {
  GTreeViewer* viewer = viewerOf(macroTree);
  GTreeEntry* entry = viewer ? viewer->getFocusEntry() : nullptr;
  if (!entry) return;
  GTreeEntry* parent = entry->getParentEntry();
  GTreeEntry* neighbour = entry->getNextSibling() ? entry->getNextSibling() : static_cast<GTreeEntry*>(entry->getPrevious());
  // What to select afterwards is kept as a data object, since entries do not survive the reload:
  // the next sibling, else the previous one, else the parent. Deleting B from A, B, C selects C;
  // deleting C selects B.
  CmObject* again = neighbour ? neighbour->getDataObject() : (parent ? parent->getDataObject() : nullptr);
  // The parent decides what is deleted: below a macro, the entry is a step and only leaves that
  // macro. This is tested first, so a macro used as a step is not deleted from the manager.
  auto* macro = parent ? dynamic_cast<GMacroCommand*>(parent->getDataObject()) : nullptr;
  GTree* tree = macroInformer->getTree();
  // The focus leaves the entries the reload is about to replace.
  viewer->setFocusEntry(parent ? parent : tree->getRoot(), true, false);
  if (auto* step = dynamic_cast<GCommand*>(entry->getDataObject()); macro && step) {
    macro->removeStep(step);
    tree->reloadEntry(parent);
    modified = true;
  } else if (auto* own = dynamic_cast<GMacroCommand*>(entry->getDataObject())) {
    // The name is copied so that the argument does not depend on the macro that is being removed.
    const std::string name = own->name().text();
    manager->removeCommand(GCommandManager::kMacroCategory, name.c_str());
    reloadTrees();
  } else {
    // The root is neither a step nor a macro, so nothing is deleted.
    return;
  }
  tree->loadAll();
  if (GTreeEntry* select = again ? tree->findEntryForData(again) : nullptr) viewer->setFocusEntry(select, true, true);
}

void GCommandEditController::addToMacro() {
  GTreeViewer* macros = viewerOf(macroTree);
  GTreeEntry* target = macros ? macros->getFocusEntry() : nullptr;
  if (!target) return;
  GMacroCommand* macro = dynamic_cast<GMacroCommand*>(target->getDataObject());
  // An index of -1 means append, used when a macro itself has the focus; with a step in focus the
  // new one goes right after it.
  int32_t index = -1;
  if (!macro) {
    GTreeEntry* parent = target->getParentEntry();
    macro = parent ? dynamic_cast<GMacroCommand*>(parent->getDataObject()) : nullptr;
    if (!macro) return;
    // Counting from 1 gives the place behind the focused step. With steps A, B, C and B in focus
    // the count stops at 2, so the new step lands between B and C.
    int32_t position = 1;
    for (GTreeEntry* sub = parent->getFirstSubEntry(); sub && sub != target; sub = sub->getNextSibling()) ++position;
    index = position;
  }
  GCommand* command = selectedCommand();
  // A macro cannot become a step of itself, as it would then run without end.
  if (!command || command == macro) return;
  if (!acceptMacroStep(command->category().text(), command->name().text())) return;
  if (index >= 0)
    macro->insertStep(command, index);
  else
    macro->appendStep(command);
  modified = true;
  GTree* tree = macroInformer->getTree();
  GTreeEntry* macroEntry = tree->findEntryForData(macro);
  // The focus moves from the step up to its macro, because the reload replaces the entries below
  // that macro.
  if (macroEntry) macros->setFocusEntry(macroEntry, true, false);
  tree->reloadEntry(macroEntry);
  if (index < 0) {
    if (macroEntry && !macroEntry->isExpanded()) tree->setExpanded(macroEntry, true);
  } else if (macroEntry) {
    // The steps must be loaded again before they can be counted. The walk then stops at the same
    // index, which is now the new step, so further additions follow it in order.
    tree->loadSubEntries(macroEntry);
    int32_t at = 0;
    for (GTreeEntry* sub = macroEntry->getFirstSubEntry(); sub; sub = sub->getNextSibling(), ++at)
      if (at == index) {
        macros->setFocusEntry(sub, true, true);
        break;
      }
  }
}

int32_t GCommandEditController::handleMessage(FMessage& message) {
  if (message.isMessage("Before Open")) {
    refillAlternateSets();
    // All entries are loaded before the last command is selected, which also lets marking and
    // storing reach the whole tree, as these walk loaded entries only.
    if (GTree* tree = commandInformer ? commandInformer->getTree() : nullptr) tree->loadAll();
    GCommand& last = GCommandManager::lastCommand();
    if (!last.category().isEmpty()) selectCommand(last.category().text(), last.name().text());
    return 0;
  }
  if (message.isMessage("Before Close")) {
    // The selected command is remembered while the viewer still exists, for the next time the
    // dialog opens. The order matters: once the pointers below are cleared, selectedCommand
    // answers null.
    if (GCommand* command = selectedCommand()) GCommandManager::lastCommand() = *command;
    if (commandViewer) commandViewer->removeDependent(this);
    if (keyField) keyField->removeDependent(this);
    commandTree = nullptr;
    commandViewer = nullptr;
    keyField = nullptr;
    return 1;
  }
  if (message.isMessage("Interpret")) {
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    // Calling the dialog's own menu command while it is open closes it, so the same command works
    // as a toggle.
    if (action && action->category() == "File" && action->name() == "Key Commands") {
      closeDialog();
      return 1;
    }
  }
  return UDialogController::handleMessage(message);
}

void GCommandEditController::update(CmObject* changedObject, int32_t code) {
  // The dialog's views go with it; the controller may outlive them.
  if (code == UView::kDestroyed && (changedObject == keyField || changedObject == commandViewer)) {
    changedObject->removeDependent(this);
    if (changedObject == keyField) keyField = nullptr;
    if (changedObject == commandViewer) commandViewer = nullptr, commandTree = nullptr;
    return;
  }
  // Views are told apart by identity before the cast to a value: a new key in the field updates
  // the owner's text, a change in the command viewer refills the key list.
  if (keyField && changedObject == keyField) {
    refreshOwner();
    return;
  }
  if (commandViewer && changedObject == commandViewer) {
    refillKeys();
    return;
  }
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value) return UDialogController::update(changedObject, code);
  const int32_t tag = value->getTag();
  if (tag == kSearchText) {
    search();
    return;
  }
  if (tag == kStorageFilter) {
    // The filter is a lasting state, not a push button, so it is handled before zero values are
    // dropped: zero is what hides the column again.
    setStoreColumnShown(value->getValue() > 0);
    return;
  }
  // The remaining switches act only when they go on. Ignoring zero also keeps the reset at the end
  // of this method from starting an action.
  if (tag == kKeyListTag || tag == kAssignedCommand || value->getValue() == 0) return;
  switch (tag) {
    case kOk:
      closeDialog();
      // Saving works on the manager alone and needs none of the dialog's views, so it can follow
      // the closing.
      GCommandManager::saveKeyCommandsOf(*manager);
      break;
    case kResetAll:
      resetAll();
      break;
    case kExpandAll:
    case kCollapseAll:
      if (GTreeViewer* viewer = viewerOf(commandTree)) viewer->expandAll(tag == kExpandAll);
      break;
    case kFindCommandFromKey:
      findCommandFromKey();
      break;
    case kRemoveKeyCommand:
      removeKey();
      break;
    case kAssignKeyCommand:
      assignKey();
      break;
    case kResetCurrent:
      resetCurrent();
      break;
    case kSearch:
      search();
      break;
    case kImportKeyFile:
      // The views are refreshed only after a successful import; a failed one leaves them as they
      // were.
      if (GKeyCommandFile::importWithDialog(*manager, nullptr)) {
        reloadTrees();
        refillKeys();
      }
      break;
    case kShowMacros:
      setMacrosShown(!macrosShown);
      break;
    case kStoreAlternateSet:
      // The set is filled through storeKeys, so the store column's marks limit an alternate set in
      // the same way as a preset.
      if (GAlternateKeySets::user().storeSet([this](FAttributes& attributes) { return storeKeys(attributes); }))
        refillAlternateSets();
      break;
    case kDeleteAlternateSet:
      if (altKeySetList && GAlternateKeySets::user().deleteSet(altKeySetList->getSelectedIndex())) refillAlternateSets();
      break;
    case kLoadAlternateSet:
      // The row number serves as the set's index, so the list must have been refilled since sets
      // were last added or deleted.
      if (altKeySetList && GAlternateKeySets::user().loadSet(altKeySetList->getSelectedIndex(), *manager)) {
        reloadTrees();
        refillKeys();
      }
      break;
    case kNewMacro:
      newMacro();
      break;
    case kDeleteMacro:
      deleteMacro();
      break;
    case kAddToMacro:
      addToMacro();
      break;
    default:
      break;
  }
  // Switches spring back to zero after their action, so that the next press counts as a change
  // again.
  value->setValue(0);
}
