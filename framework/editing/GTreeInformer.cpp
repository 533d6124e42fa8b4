/*
 * Supplies the answers a tree needs about its entries (names, icons, order, children, permissions)
 * and spreads changes to the attached views. GTreeStyle holds the colours, brush and font, falling
 * back to the default scheme. GTreeInformer gives neutral defaults for derived classes to
 * override, and its updateEntry reloads or resorts an entry before telling the views.
 * GTreeObjectsInformer passes questions to a list of delegate informers, mostly stopping at the
 * first that says yes, and in a few cases asking all of them. An informer keeps a reference on its
 * tree, and registers with it only when the tree has no informer yet.
 */
#include "framework/editing/GTreeInformer.h"

#include <new>

#include "framework/core/CmContainer.h"
#include "framework/core/CmStr.h"
#include "framework/editing/GSelection.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GViewer.h"
#include "framework/persistence/GModel.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"

// --- GTreeStyle -----------------------------------------------------------------------------------

GTreeStyle::GTreeStyle(const GTreeStyle& other)
    : focusColor(other.focusColor),
      selectionBackground(other.selectionBackground),
      expanderColor(other.expanderColor),
      dragColor(other.dragColor),
      color5(other.color5),
      lineColor(other.lineColor),
      lineHighlightColor(other.lineHighlightColor),
      columnLineColor(other.columnLineColor),
      selectionColor(other.selectionColor),
      entryIcon(other.entryIcon),
      openEntryIcon(other.openEntryIcon),
      scheme(other.scheme) {
  // The destructor releases brush and font, so the copy builds its own instead of sharing the
  // pointers. An unset one stays unset, and the copy then draws with the scheme it took over
  // above.
  if (other.brush) setBrush(*other.brush);
  if (other.font) setFont(*other.font);
}

GTreeStyle::~GTreeStyle() { dropDrawingObjects(); }

void GTreeStyle::dropDrawingObjects() {
  cmRelease(brush);
  cmRelease(font);
}

// Goes back to the current default scheme, which is looked up anew on each call and may be null.
// The private brush and font go first, so that getBrush and getFont answer from the scheme again.
void GTreeStyle::reset() {
  dropDrawingObjects();
  entryIcon = nullptr;
  openEntryIcon = nullptr;
  scheme = UScheme::getDefault();
  if (scheme) {
    focusColor = scheme->getColor(24);
    selectionBackground = scheme->getColor(30);
    // A focus colour equal to the selection background could not be seen on a selected entry. If
    // the scheme gives blue for both, focus becomes red.
    if (focusColor.isEqual(selectionBackground)) focusColor = UColor::named(UColor::kRed);
    selectionColor = scheme->getColor(31);
  } else {
    focusColor = UColor::named(UColor::kRed);
    selectionBackground = UColor::named(UColor::kBlue);
    selectionColor = UColor::named(UColor::kWhite);
  }
  expanderColor = UColor::named(UColor::kWhite);
  dragColor = UColor::named(UColor::kGray70);
  color5 = UColor::named(UColor::kYellow);
  lineColor = UColor::named(UColor::kGray70);
  lineHighlightColor = UColor::named(UColor::kWhite);
  columnLineColor = UColor::named(UColor::kGray50);
}

// Keeps a private copy, so the caller's brush may go away afterwards. If the allocation fails,
// brush is null and getBrush falls back to the scheme's entry.
void GTreeStyle::setBrush(const UBrush& newBrush) {
  cmRelease(brush);
  brush = new (std::nothrow) UBrush(newBrush);
}

void GTreeStyle::setBrushColor(int32_t namedColor) {
  cmRelease(brush);
  brush = new (std::nothrow) UBrush(namedColor);
}

void GTreeStyle::setFont(const UFont& newFont) {
  cmRelease(font);
  font = new (std::nothrow) UFont(newFont);
}

namespace {
// Stand for the scheme's entries while no default scheme is installed.
UBrush& gtreeStyleFallbackBrush() {
  // Built on first use and shared by every style without a scheme or brush of its own. The
  // reference is not const, so a change made through it shows in all of them.
  static UBrush fallback(UColor::kWhite);
  return fallback;
}
UFont& gtreeStyleFallbackFont() {
  static UFont fallback;
  return fallback;
}
}  // namespace

// The order is own brush, then the scheme's, then the fallback, so there is a brush to return in
// each case. The caller gets no ownership, and a reference to the own brush ends with the next
// setBrush, setBrushColor or reset.
UBrush& GTreeStyle::getBrush() const {
  if (brush) return *brush;
  return scheme ? scheme->getBrush(28) : gtreeStyleFallbackBrush();
}

UFont& GTreeStyle::getFont() const {
  if (font) return *font;
  return scheme ? scheme->getFont(9) : gtreeStyleFallbackFont();
}

// --- GTreeInformer --------------------------------------------------------------------------------

GTreeInformer::GTreeInformer(GTree* informed, uint32_t informerFlags) : tree(informed), flags(informerFlags) {
  // Without a tree the informer stays unattached, and the methods that use the tree test for that.
  // With one, the first informer made registers itself; later ones, such as delegates for the same
  // tree, hold their reference but leave the registered informer in place.
  if (!tree) return;
  tree->addRef();
  if (!tree->getInformer()) tree->setInformer(this);
}

// The copy takes its own reference on the tree to balance the release in the destructor. It does
// not register with the tree, which goes on asking the informer it has.
GTreeInformer::GTreeInformer(const GTreeInformer& other)
    : CmObject(other), tree(other.tree), dropTarget(other.dropTarget), flags(other.flags), views(other.views),
      style(other.style) {
  if (tree) tree->addRef();
}

GTreeInformer::~GTreeInformer() {
  // Unregister only if the tree still points here, since another informer may hold that place.
  // This must come before the release, which may give up the last reference to the tree.
  if (tree && tree->getInformer() == this) tree->setInformer(nullptr);
  cmRelease(tree);
}

// Only a GModel has a name here; the class test is what makes the static cast valid. Null means
// "no name known", which lets GTreeObjectsInformer go on to its next delegate.
const char* GTreeInformer::getObjectName(CmObject* object) {
  if (!object || !object->isKindOf("GModel")) return nullptr;
  return static_cast<GModel*>(object)->getName().text();
}

bool GTreeInformer::renameEntry(GTreeEntry*, const char*) { return false; }

bool GTreeInformer::getObjectIcon(CmObject* object, bool, CmObject*& icon) {
  icon = nullptr;
  if (!object || !object->isKindOf("GModel")) return false;
  icon = static_cast<GModel*>(object)->getIcon();
  return icon != nullptr;
}

bool GTreeInformer::getEntryIcon(GTreeEntry*, bool, CmObject*& icon) {
  icon = nullptr;
  return false;
}

// The hooks answering false do nothing and report the request as not handled. GTreeObjectsInformer
// relies on this to move on to the next delegate, so an override that does the work must return
// true.
bool GTreeInformer::drawCell(GTreeEntry*, UDrawPort&, const URectCoords&, int32_t, int32_t) { return false; }
bool GTreeInformer::setupColumns(CmObject*, UColumnList*, int32_t) { return false; }
bool GTreeInformer::openCell(GTreeEntry*, const URectCoords&, int32_t, CmObject*, int32_t) { return false; }
bool GTreeInformer::commitCell(GTreeEntry*, int32_t, CmObject*, const URectCoords&) { return false; }
bool GTreeInformer::hasChildObjects(CmObject*, GTreeEntry*) { return false; }
bool GTreeInformer::acceptEntry(GTreeEntry*) { return true; }
bool GTreeInformer::getChildObjects(CmObject*, CmContainer&, int32_t&) { return false; }
bool GTreeInformer::getChildEntries(GTreeEntry*, CmContainer&, int32_t&) { return false; }
// Neither yes nor no. GTreeObjectsInformer counts only answers above 0 as yes, so there -1 has the
// same effect as 0.
int32_t GTreeInformer::hasSubObjects(CmObject*, bool) { return -1; }
bool GTreeInformer::insertObjects(const CmContainer&, GTreeEntry*) { return false; }
bool GTreeInformer::removeObjects(const CmContainer&, CmObject*) { return true; }
bool GTreeInformer::moveObjects(const CmContainer&, CmObject*, CmObject*) { return true; }
int32_t GTreeInformer::deleteEntries(const CmContainer&) { return 0; }
bool GTreeInformer::dropEntries(const CmContainer&, GTreeEntry*) { return false; }

bool GTreeInformer::copyObjects(const CmContainer& from, CmContainer& to) {
  to.addAll(from);
  return true;
}

bool GTreeInformer::canInsert(CmObject*, CmObject*) { return true; }
bool GTreeInformer::canRemove(CmObject*, int32_t) { return true; }
bool GTreeInformer::canRename(CmObject*) { return true; }
int32_t GTreeInformer::getCurrentColumn() { return 0; }
bool GTreeInformer::isEntryLocked(GTreeEntry*) { return false; }

// Entries that have or may have sub-entries sort before the others, whatever their names: folder
// "zeta" precedes leaf "alpha". Only within the same kind do names decide, ignoring case, so
// "alpha" precedes "Beta".
int32_t GTreeInformer::compareEntries(const GTreeEntry* a, const GTreeEntry* b) {
  const bool folderA = a->mayHaveSubEntries();
  if (folderA != b->mayHaveSubEntries()) return folderA ? -1 : 1;
  const char* nameA = tree ? tree->getEntryName(a) : nullptr;
  const char* nameB = tree ? tree->getEntryName(b) : nullptr;
  return CmStr(nameA).compare(nameB, kCmCaseInsensitive);
}

void GTreeInformer::saveSelection(CmObject*, CmContainer&) {}
int32_t GTreeInformer::getEntryKey(GTreeEntry*) { return 0; }
GTreeEntry* GTreeInformer::findEntryByKey(GTreeEntry*, int32_t) { return nullptr; }
void GTreeInformer::restoreSelection(GTreeEntry*, CmObject*, const CmContainer&) {}
void GTreeInformer::hover(GTreeEntry*, int32_t, int32_t) {}
CmObject* GTreeInformer::getSelectionObject(CmObject* object) { return object; }
void GTreeInformer::viewerSelectionChanged(CmObject*) {}
bool GTreeInformer::expandEntry(GTreeEntry*, CmObject*) { return false; }
bool GTreeInformer::dropObjects(const CmContainer&, GTreeEntry*) { return false; }

// --- Views and updates ----------------------------------------------------------------------------

bool GTreeInformer::addView(CmObject* view) { return view && !views.contains(view) && views.append(view); }

bool GTreeInformer::removeView(CmObject* view) { return views.removeObject(view); }

CmObject* GTreeInformer::getView(int32_t index) const { return views.at(index); }

// Accepts an entry or a data object, which is mapped to its entry; an object without an entry in
// the tree is ignored. The tree is brought up to date first, by a reload or a resort but not both,
// and then the views are told with the final code.
void GTreeInformer::updateEntry(CmObject* entryOrData, bool structureChanged, bool reload) {
  if (!entryOrData || !tree) return;
  GTreeEntry* entry = entryOrData->isKindOf("GTreeEntry") ? static_cast<GTreeEntry*>(entryOrData)
                                                          : tree->findEntryForData(entryOrData);
  if (!entry) return;
  // A view told may detach itself: walk a snapshot of the list.
  CmLinkedList told(views);
  // Only an entry whose sub-entries came from the informer is reloaded. The views are told once
  // beforehand, with code 0 and kReloading set, while the old sub-entries are still in place; the
  // loop further down tells them again after the reload.
  if (entry->isLoaded() && reload) {
    entry->setFlag(GTreeEntry::kReloading, true);
    for (CmAutoDelete<CmIterator> it(told.newIterator()); !it->done();) it->next()->update(entry, 0);
    entry->setFlag(GTreeEntry::kReloading, false);
    tree->reloadEntry(entry);
    // A collapsed root is opened again after its reload, but only if there is a view to show it.
    if (entry == tree->getRoot() && told.count() > 0 && !entry->isExpanded()) tree->setExpanded(entry, true);
  } else if (tree->hasFlag(GTree::kSortedTree)) {
    GTreeEntry* parent = entry->getParentEntry();
    if (parent && parent->hasFlag(GTreeEntry::kSorted)) {
      // A move shows in the neighbours. If b in a, b, c sorts to the end, its next link changes
      // from c to null and kResorted is set; if both links are unchanged, b kept its place.
      const CmIDLink* before = entry->getPrevious();
      const CmIDLink* after = entry->getNext();
      parent->resort(tree, entry);
      if (entry->getPrevious() != before || entry->getNext() != after) entry->setFlag(GTreeEntry::kResorted, true);
    }
  }
  // Both bits can be set together. The reload bit follows the caller's request, even if the entry
  // was not loaded and nothing was reloaded above.
  const int32_t code = (reload ? kUpdateReload : 0) | (structureChanged ? kUpdateStructure : 0);
  UWindow* held = nullptr;
  for (CmAutoDelete<CmIterator> it(told.newIterator()); !it->done();) {
    CmObject* view = it->next();
    // Holds back painting of the first suitable window, so that a structure change seen by several
    // of its views is drawn once, after the loop. Views without a window leave held null, and the
    // search goes on with the next view.
    if (structureChanged && !held) {
      auto* asView = dynamic_cast<UView*>(view);
      auto* window = asView ? dynamic_cast<UWindow*>(asView->getWindow()) : nullptr;
      // A window already drawing in one pass is left to whoever set that.
      if (window && !window->isPaintHeld()) {
        window->setNeedsRedraw(true);
        held = window;
      }
    }
    view->update(entry, code);
  }
  if (held) {
    held->setNeedsRedraw(false);
    held->redraw(false);
  }
  // Cleared only now because views may read the flag during their update.
  entry->setFlag(GTreeEntry::kResorted, false);
}

// Adds the selected objects of all viewers, or of onlyView alone, and skips those already in
// target. The result tells whether target grew: if it held two objects and the selection yields
// only one of those, the count stays 2 and the answer is false.
bool GTreeInformer::collectSelectedObjects(CmContainer& target, bool rawElements, CmObject* onlyView) {
  const int32_t before = target.count();
  for (CmAutoDelete<CmIterator> it(views.newIterator()); !it->done();) {
    CmObject* view = it->next();
    if (onlyView && view != onlyView) continue;
    auto* viewer = dynamic_cast<GViewer*>(view);
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    if (!selection || selection->isEmpty()) continue;
    // The elements themselves: a tree selection's plain iterator already stands for the objects.
    for (CmAutoDelete<CmIterator> element(selection->newSelectionIterator()); !element->done();) {
      CmObject* selected = element->next();
      if (!selected) continue;
      const bool isEntry = selected->isKindOf("GTreeEntry");
      CmObject* contributed = nullptr;
      // The two modes exclude each other. Raw mode takes selected elements that are not tree
      // entries; the other takes the data objects of selected entries and passes over entries
      // without data.
      if (rawElements)
        contributed = isEntry ? nullptr : selected;
      else
        contributed = isEntry ? static_cast<GTreeEntry*>(selected)->getDataObject() : nullptr;
      if (contributed && !target.contains(contributed)) gtreeAddToContainer(target, contributed);
    }
  }
  return target.count() > before;
}

// The search starts at the parent, so the object itself never matches. Ancestors without a data
// object are stepped over, and the nearest match wins.
CmObject* GTreeInformer::findAncestorObject(const CmObject* object, const char* className) {
  GTreeEntry* entry = tree ? tree->findEntry(object) : nullptr;
  for (GTreeEntry* up = entry ? entry->getParentEntry() : nullptr; up; up = up->getParentEntry())
    if (up->getDataObject() && up->getDataObject()->isKindOf(className)) return up->getDataObject();
  return nullptr;
}

// --- GTreeObjectsInformer -------------------------------------------------------------------------

GTreeObjectsInformer::GTreeObjectsInformer(GTree* informed, uint32_t informerFlags)
    : GTreeInformer(informed, informerFlags) {
  // The list owns its delegates, which is why addDelegate takes over the caller's reference.
  delegates.setOwnership(kCmOwned);
}

void GTreeObjectsInformer::addDelegate(GTreeInformer* delegate) {
  // Releasing on a failed append means the caller gives up its reference either way and must not
  // release it again.
  if (delegate && !delegates.append(delegate)) delegate->release();
}

// Asks the delegates in list order and stops at the first true. A callback that always returns
// false therefore visits every delegate, which the methods gathering answers make use of.
template <class Ask>
bool GTreeObjectsInformer::firstTrue(Ask ask) {
  for (CmAutoDelete<CmIterator> it(delegates.newIterator()); !it->done();)
    if (ask(*static_cast<GTreeInformer*>(it->next()))) return true;
  return false;
}

const char* GTreeObjectsInformer::getObjectName(CmObject* object) {
  if (!object) return nullptr;
  const char* found = nullptr;
  // Any non-null name ends the search, even an empty one. The base class is asked last, so a
  // GModel still gets its own name when no delegate knows it.
  firstTrue([&](GTreeInformer& d) { return (found = d.getObjectName(object)) != nullptr; });
  return found ? found : GTreeInformer::getObjectName(object);
}

bool GTreeObjectsInformer::renameEntry(GTreeEntry* entry, const char* newName) {
  return firstTrue([&](GTreeInformer& d) { return d.renameEntry(entry, newName); });
}

bool GTreeObjectsInformer::getObjectIcon(CmObject* object, bool open, CmObject*& icon) {
  icon = nullptr;
  if (!object) return false;
  if (firstTrue([&](GTreeInformer& d) { return d.getObjectIcon(object, open, icon); })) return true;
  return GTreeInformer::getObjectIcon(object, open, icon);
}

bool GTreeObjectsInformer::getEntryIcon(GTreeEntry* entry, bool open, CmObject*& icon) {
  icon = nullptr;
  if (firstTrue([&](GTreeInformer& d) { return d.getEntryIcon(entry, open, icon); })) return true;
  // A delegate that declined may still have written to icon, so it is cleared again before
  // reporting failure.
  icon = nullptr;
  return false;
}

bool GTreeObjectsInformer::drawCell(GTreeEntry* entry, UDrawPort& port, const URectCoords& cell, int32_t columnId,
                                    int32_t row) {
  return firstTrue([&](GTreeInformer& d) { return d.drawCell(entry, port, cell, columnId, row); });
}

bool GTreeObjectsInformer::setupColumns(CmObject* object, UColumnList* columns, int32_t mode) {
  return firstTrue([&](GTreeInformer& d) { return d.setupColumns(object, columns, mode); });
}

bool GTreeObjectsInformer::openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer,
                                    int32_t mode) {
  return firstTrue([&](GTreeInformer& d) { return d.openCell(entry, cell, column, viewer, mode); });
}

bool GTreeObjectsInformer::commitCell(GTreeEntry* entry, int32_t column, CmObject* value, const URectCoords& cell) {
  return firstTrue([&](GTreeInformer& d) { return d.commitCell(entry, column, value, cell); });
}

bool GTreeObjectsInformer::hasChildObjects(CmObject* object, GTreeEntry* parent) {
  if (!object) return false;
  return firstTrue([&](GTreeInformer& d) { return d.hasChildObjects(object, parent); });
}

// Each delegate sees the entry, but their answers are dropped: none can refuse it, and the result
// is true even without delegates.
bool GTreeObjectsInformer::acceptEntry(GTreeEntry* entry) {
  firstTrue([&](GTreeInformer& d) {
    d.acceptEntry(entry);
    return false;
  });
  return true;
}

bool GTreeObjectsInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) {
  bool delivered = false;
  firstTrue([&](GTreeInformer& d) {
    // The call stands left of the || so that it still runs once delivered is true; swapped, the
    // delegates after the first success would add nothing. They all share one hint, so a later one
    // can overwrite it.
    delivered = d.getChildObjects(object, list, hint) || delivered;
    return false;
  });
  return delivered;
}

int32_t GTreeObjectsInformer::hasSubObjects(CmObject* object, bool foldersOnly) {
  return firstTrue([&](GTreeInformer& d) { return d.hasSubObjects(object, foldersOnly) > 0; }) ? 1 : 0;
}

// One willing delegate is enough. With no delegates the answer is false, unlike the base class,
// which allows renaming.
bool GTreeObjectsInformer::canRename(CmObject* object) {
  bool any = false;
  firstTrue([&](GTreeInformer& d) {
    any = d.canRename(object) || any;
    return false;
  });
  return any;
}
