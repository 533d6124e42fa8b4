/*
 * Lets a user browse preset banks as a tree and pick presets, either from a plain menu or from a
 * popup window with a filter field. The informers turn banks and presets into tree entries,
 * creating a preset entry per listed preset that remembers its bank and its index within that
 * bank. The choice control opens the menu or the popup on a click; the popup's views talk to one
 * informer, which recalls presets on activation or after a pause in the user's input. Three
 * numberings meet here: indexes local to a bank, global indexes across a bank tree, and menu ids,
 * so each value must be converted before it is compared or applied. The filter text is one string
 * shared by all informers.
 */
#include "host/PPresetBrowser.h"

#include <algorithm>
#include <cctype>

#include "framework/core/CmContainer.h"
#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeIterator.h"
#include "framework/core/FMessenger.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/windows/UPopupWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "host/HostTemplates.h"
#include "host/PDeviceNode.h"
#include "host/PPortSetup.h"
#include "host/PPresetBank.h"
#include "host/PPresetChoiceValue.h"

namespace {

// The browser's look when the skin gives none: the filter field above the tree, both following
// the popup's size.
constexpr const char* kBrowserTemplate =
    "<skin>"
    "<template name='PopupPresetBrowser' size='0,0,230,300'>"
    "<view name='filter' size='2,2,226,20' attach='left top right'/>"
    "<view name='tree' size='2,24,226,274' attach='all'/>"
    "</template>"
    "</skin>";

CmObject* namedBitmap(const char* name) {
  ISkinLookup* skin = ISkinLookup::get();
  return skin ? static_cast<CmObject*>(skin->findBitmap(name)) : nullptr;
}

// The class check by name also accepts derived banks such as PHostPresets, and it must come before
// the static cast, which checks nothing itself. Null gives null, so callers can pass an entry's
// data object straight in.
PPresetBank* asBank(CmObject* object) {
  return object && object->isKindOf("PPresetBank") ? static_cast<PPresetBank*>(object) : nullptr;
}

PDeviceNode* asNode(CmObject* object) {
  return object && object->isKindOf("PDeviceNode") ? static_cast<PDeviceNode*>(object) : nullptr;
}

// A new item goes into the list, which keeps the only reference.
void addNew(CmContainer& list, CmObject* made) {
  if (!made) return;
  gtreeAddToContainer(list, made);
  made->release();
}

// Shared by every popup informer and kept after a popup closes, so the next browser opens with the
// same text in its field and the same narrowed tree until resetFilter clears it.
std::string filter;

// An empty part matches everything, which is what makes an empty filter show all, and a null text
// counts as empty. For example "Warm Lead" matches "LEA", because both become lower case first.
bool containsIgnoringCase(const char* text, const std::string& part) {
  if (part.empty()) return true;
  std::string lower(text ? text : "");
  std::string wanted(part);
  // std::tolower takes an int that must be in the range of unsigned char, so a char with a
  // negative value has to be converted first. The folding goes byte by byte.
  for (auto* s : {&lower, &wanted})
    std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find(wanted) != std::string::npos;
}

// The current global preset of a node over a bank: its preset value, else the bank's answer.
int32_t currentGlobal(PDeviceNode* node, PPresetBank& bank) {
  // The preset value holds a global index, so it can be compared with getGlobalIndex. It takes
  // precedence because a bank's own answer may be fixed: PHostPresets returns 0 for any node.
  if (node)
    if (PPresetChoiceValue* value = node->getPresetValue()) return value->getValue();
  return bank.getCurrentPreset(node);
}

}  // namespace

// --- The preset tree informer --------------------------------------------------------------------

namespace {
// A tree whose root entry shows the object, with the caller's reference.
GTree* treeOver(CmObject* root) {
  auto* tree = new GTree(nullptr, nullptr, GTree::kSharesData);
  tree->setRootObject(root);
  return tree;
}
}  // namespace

// The informer takes its own reference on the root object, which the destructor gives back.
// treeOver hands over the tree with a creation reference, and that one is dropped here once the
// base class holds the tree.
PPresetInformerBase::PPresetInformerBase(CmObject* root, uint32_t flags)
    : GTreeObjectsInformer(treeOver(root), flags), rootObject(root) {
  if (rootObject) rootObject->addRef();
  // The base holds the tree from here on.
  getTree()->release();
}

PPresetInformerBase::~PPresetInformerBase() {
  // The entries hold their objects: they go before the objects do.
  if (GTree* tree = getTree()) tree->setRootObject(nullptr);
  cmRelease(rootObject);
}

// Banks, presets and strings lend out their own text, but a device name is copied into the
// nameText member first. That pointer is therefore good just until the next call for a device
// node.
const char* PPresetInformerBase::getObjectName(CmObject* object) {
  if (PDeviceNode* node = asNode(object)) {
    nameText.assign(node->getDeviceName());
    return nameText.text();
  }
  if (PPresetBank* bank = asBank(object)) return bank->getBankName() ? bank->getBankName() : "";
  if (object && object->isKindOf("PBrowsePreset")) return static_cast<PBrowsePreset*>(object)->name.text();
  if (object && object->isKindOf("CmString")) return static_cast<CmString*>(object)->text();
  return nullptr;
}

// No icon is offered for a bare object; getEntryIcon chooses by entry instead, since whether a
// preset is the current one depends on the node found from its place in the tree.
bool PPresetInformerBase::getObjectIcon(CmObject* object, bool open, CmObject*& icon) {
  (void)object, (void)open;
  icon = nullptr;
  return false;
}

bool PPresetInformerBase::getEntryIcon(GTreeEntry* entry, bool open, CmObject*& icon) {
  (void)open;
  icon = nullptr;
  CmObject* object = entry ? entry->getDataObject() : nullptr;
  if (object && object->isKindOf("PBrowsePreset"))
    icon = namedBitmap("bmDevtreePresetOpen");
  else if (asBank(object))
    icon = namedBitmap("bmDevtreePresetSlotOpen");
  return icon != nullptr;
}

bool PPresetInformerBase::setupColumns(CmObject* object, UColumnList* columns, int32_t mode) {
  (void)object;
  if (mode != 0 || !columns) return false;
  columns->addColumn(100, port_setup::text("Patch Banks"), -1, 0);
  return true;
}

// Answers by kind alone, so an empty bank still counts as a possible parent. Whether there is
// anything to show below it is decided in hasSubObjects.
bool PPresetInformerBase::hasChildObjects(CmObject* object, GTreeEntry* parent) {
  (void)parent;
  return asNode(object) || asBank(object);
}

// Sub-banks are listed before the bank's own presets, while the global numbering counts own
// presets first. With 2 own presets and a sub-bank of 3, the sub-bank comes first in the tree
// although its presets are global 2 to 4. A position in the tree therefore never serves as an
// index; each entry carries its local index.
bool PPresetInformerBase::loadBank(PPresetBank& bank, CmContainer& list) {
  for (int32_t i = 0; i < bank.countSubBanks(); ++i) gtreeAddToContainer(list, bank.getSubBank(i));
  for (int32_t i = 0; i < bank.countPresets(); ++i) addNew(list, new PBrowsePreset(&bank, bank.getPresetName(i), i));
  return true;
}

bool PPresetInformerBase::getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) {
  hint |= 0x2;
  if (PDeviceNode* node = asNode(object)) {
    for (int32_t i = 0; i < node->countChildren(); ++i) gtreeAddToContainer(list, node->getChild(i));
    return true;
  }
  if (PPresetBank* bank = asBank(object)) return loadBank(*bank, list);
  return false;
}

// A device node always reports children without being counted. For a bank, foldersOnly leaves the
// presets out, so a bank that has presets but no sub-banks answers 0 in that mode.
int32_t PPresetInformerBase::hasSubObjects(CmObject* object, bool foldersOnly) {
  if (asNode(object)) return 1;
  if (PPresetBank* bank = asBank(object)) {
    const bool some = bank->countChildren() > 0 || (!foldersOnly && bank->countPresets() > 0);
    return some ? 1 : 0;
  }
  return 0;
}

// The walk starts at the entry itself, so a node's own entry yields that node, and the nearest
// node above wins in nested device trees.
PDeviceNode* PPresetInformerBase::findDeviceNode(GTreeEntry* entry) {
  for (GTreeEntry* at = entry; at; at = at->getParentEntry())
    if (PDeviceNode* node = asNode(at->getDataObject())) return node;
  return nullptr;
}

// recallPreset expects the index within the bank, so the local index goes in unconverted. False
// covers an entry that is no preset, a preset without a bank, no node to apply it to, and a recall
// the bank refused.
bool PPresetInformerBase::recallBrowsedPreset(GTreeEntry* entry) {
  CmObject* object = entry ? entry->getDataObject() : nullptr;
  if (!object || !object->isKindOf("PBrowsePreset")) return false;
  auto* preset = static_cast<PBrowsePreset*>(object);
  PDeviceNode* node = findDeviceNode(entry);
  return node && preset->bank && preset->bank->recallPreset(preset->localIndex, node);
}

// Compares global indexes, because local ones repeat from bank to bank. If the top bank has 2
// presets of its own, local 1 in its first sub-bank is global 3 and is current when the node's
// value reads 3. The search for the node starts at the parent, since the entry itself is known to
// be a preset.
bool PPresetInformerBase::isCurrentBrowsedPreset(GTreeEntry* entry) {
  CmObject* object = entry ? entry->getDataObject() : nullptr;
  if (!object || !object->isKindOf("PBrowsePreset")) return false;
  auto* preset = static_cast<PBrowsePreset*>(object);
  PDeviceNode* node = findDeviceNode(entry->getParentEntry());
  if (!preset->bank || !node) return false;
  return currentGlobal(node, *preset->bank) == preset->bank->getGlobalIndex(preset->localIndex);
}

// --- The popup browser's informer ----------------------------------------------------------------

const std::string& PPresetChoiceInformer::filterText() { return filter; }
void PPresetChoiceInformer::resetFilter() { filter.clear(); }
bool PPresetChoiceInformer::matches(const char* name) { return containsIgnoringCase(name, filter); }

// The root is the bank, not a device node, so the node the presets apply to is stored separately
// for findDeviceNode. Registering for idle calls drives the delayed recall, and the destructor has
// to undo it.
PPresetChoiceInformer::PPresetChoiceInformer(PPresetBank* bank, PDeviceNode* deviceNode)
    : PPresetInformerBase(bank, 3), node(deviceNode) {
  if (UController::instance) UController::instance->addIdleReceiver(this);
}

PPresetChoiceInformer::~PPresetChoiceInformer() {
  if (UController::instance) UController::instance->removeIdleReceiver(this);
  // A "WantFocus" still queued would reach a freed informer.
  if (FMessenger::instance) FMessenger::instance->cancel(this, static_cast<FMessage*>(nullptr));
  cmRelease(popup);
}

// Closing can bring in the "WindowClosed" message, whose handler drops the informer's reference to
// the popup. The temporary reference keeps the window alive until close() has returned.
void PPresetChoiceInformer::closePopupNow() {
  if (popup) CmRef<UPopupWindow>::share(popup)->close();
}

// The new window gains its reference before the old one loses its own, so passing the window
// already held cannot free it in between.
void PPresetChoiceInformer::setPopup(UPopupWindow* window) {
  if (window) window->addRef();
  cmRelease(popup);
  popup = window;
}

void PPresetChoiceInformer::redrawViews() {
  for (int32_t i = 0; i < countViews(); ++i)
    if (auto* view = dynamic_cast<UView*>(getView(i))) view->invalidateAll();
}

// The close is posted rather than done at once, because activateEntry gets here while a view
// inside that popup is still handling the user's input. closePopupNow is the immediate variant,
// used when the control goes away.
void PPresetChoiceInformer::closePopup() {
  ++closeRequests;
  if (popup && FMessenger::instance) FMessenger::instance->post(popup, new FMessage("closeWindow"), true);
}

// An unchanged text returns early and leaves tree and selection alone. Otherwise the order
// matters: the filter is stored first because reloading reads it, and the selection follows
// because the reload replaces the entries it pointed to.
void PPresetChoiceInformer::setFilter(const char* text) {
  const std::string wanted(text ? text : "");
  if (wanted == filter) return;
  filter = wanted;
  if (GTree* tree = getTree()) tree->reloadEntry(tree->getRoot());
  selectCurrent();
  redrawViews();
}

// Needs at least one attached view and does nothing without one, so the popup's content must be
// created before the call.
void PPresetChoiceInformer::selectCurrent() {
  GTree* tree = getTree();
  if (!tree || countViews() == 0) return;
  // With a filter set the tree is opened fully so that matches show without unfolding banks; with
  // an empty filter the call passes false.
  tree->expandAll(!filter.empty());
  GTreeEntry* found = nullptr;
  // Loading comes before counting, as the current preset may sit in a bank whose entries have not
  // been created yet.
  tree->loadAll();
  const int32_t count = tree->countEntries(GTreeIterator::kAllEntries);
  for (int32_t i = 0; !found && i < count; ++i) {
    GTreeEntry* entry = tree->getEntryAt(i, GTreeIterator::kAllEntries);
    if (entry && isCurrentBrowsedPreset(entry)) found = entry;
  }
  // When the current preset is filtered out or unknown, the root is selected so the views still
  // have a selection.
  if (!found) found = tree->getRoot();
  CmLinkedList chosen;
  chosen.add(found);
  for (int32_t i = 0; i < countViews(); ++i)
    if (auto* viewer = dynamic_cast<GTreeViewerBase*>(getView(i))) viewer->selectEntries(chosen, true);
  chosen.removeAll();
  // Posted so that the focus is set later: openPopupBrowser calls this method before it opens the
  // window.
  if (FMessenger::instance) FMessenger::instance->post(this, new FMessage("WantFocus"), true);
}

// The filter field's value reports each edit here as a string value, which is how typed text
// reaches setFilter. Other senders go on to the base class.
void PPresetChoiceInformer::update(CmObject* sender, int32_t code) {
  if (auto* text = dynamic_cast<UStringValue*>(sender)) {
    CmStr typed;
    text->toString(typed);
    setFilter(typed.text());
    return;
  }
  PPresetInformerBase::update(sender, code);
}

// Recalls the selected preset only after input has rested longer than kRecallDelay, so moving
// quickly through the list does not load each preset passed. viewerSelectionChanged raises the
// flag that gets the work past this first test.
void PPresetChoiceInformer::idle(int32_t sinceInput) {
  if (!(getFlags() & kSelectionChanged) || sinceInput <= kRecallDelay) return;
  GTreeEntry* selected = nullptr;
  for (int32_t i = 0; !selected && i < countViews(); ++i) {
    auto* viewer = dynamic_cast<GViewer*>(getView(i));
    GSelection* selection = viewer ? viewer->getSelection() : nullptr;
    if (selection && !selection->isEmpty()) selected = dynamic_cast<GTreeEntry*>(selection->at(0));
  }
  if (selected) {
    CmObject* object = selected->getDataObject();
    if (object && object->isKindOf("PBrowsePreset")) {
      // A preset that is already current is not recalled again, which would overwrite changes made
      // to the device since. The redraw moves the current-preset icon to the new entry.
      if (!isCurrentBrowsedPreset(selected) && recallBrowsedPreset(selected)) redrawViews();
    } else if (sinceInput > kExpandDelay) {
      if (GTree* tree = getTree()) tree->setExpanded(selected, true);
      redrawViews();
    }
  }
  // Clearing the flag makes one selection change count once; otherwise the work would repeat on
  // each idle call during a long pause.
  setFlags(getFlags() & ~kSelectionChanged);
}

int32_t PPresetChoiceInformer::handleMessage(FMessage& message) {
  if (message.isMessage("Idle")) {
    UController* controller = UController::instance;
    idle(controller ? static_cast<int32_t>(controller->getTickCount() - controller->getCurrentTicks()) : 0);
    return 1;
  }
  if (message.isMessage("WindowClosed")) {
    // The popup's views hold the informer: with the window closed they let go of each other, and
    // of the window, so that both can go.
    if (popup && message.getObject("Window") == popup) {
      // Runs backwards because removeView shortens the list being walked. Views in other windows
      // stay attached.
      for (int32_t i = countViews() - 1; i >= 0; --i) {
        auto* view = dynamic_cast<UView*>(getView(i));
        if (view && view->getWindow() == popup) removeView(getView(i));
      }
      setPopup(nullptr);
    }
    return 1;
  }
  if (message.isMessage("WantFocus")) {
    for (int32_t i = 0; i < countViews(); ++i)
      if (auto* view = dynamic_cast<UView*>(getView(i)))
        if (auto* window = dynamic_cast<UWindow*>(view->getWindow())) window->setFocusView(view);
    return 1;
  }
  return PPresetInformerBase::handleMessage(message);
}

// Presets show whether they are current, and true is returned even when the skin has no such
// bitmap, in which case the icon is null. Other entries use the base class's choice.
bool PPresetChoiceInformer::getEntryIcon(GTreeEntry* entry, bool open, CmObject*& icon) {
  CmObject* object = entry ? entry->getDataObject() : nullptr;
  if (!object || !object->isKindOf("PBrowsePreset")) return PPresetInformerBase::getEntryIcon(entry, open, icon);
  icon = namedBitmap(isCurrentBrowsedPreset(entry) ? "bmPresetSelectIcon" : "bmPresetNormalIcon");
  return true;
}

// Bit 0 of the flags asks for the popup to close after a recall. Without it, a first activation
// recalls the preset and leaves the browser open, and a second one on the same, now current,
// preset closes it. A failed recall returns false and keeps the popup open. Entries that are not
// presets toggle between open and folded.
bool PPresetChoiceInformer::activateEntry(GTreeEntry* entry, int32_t flags) {
  CmObject* object = entry ? entry->getDataObject() : nullptr;
  if (object && object->isKindOf("PBrowsePreset")) {
    const bool current = isCurrentBrowsedPreset(entry);
    if (!current) {
      if (!recallBrowsedPreset(entry)) return false;
      if (!(flags & 1)) {
        redrawViews();
        return true;
      }
    }
    closePopup();
    return true;
  }
  if (GTree* tree = getTree(); tree && entry && countViews() > 0) {
    tree->setExpanded(entry, !entry->isExpanded());
    redrawViews();
  }
  return true;
}

bool PPresetChoiceInformer::openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer,
                                     int32_t mode) {
  (void)cell, (void)column, (void)viewer;
  // The mode doubles as the flags of activateEntry: 0 recalls and stays open, 1 recalls and
  // closes.
  if (mode != 0 && mode != 1) return false;
  return activateEntry(entry, mode);
}

bool PPresetChoiceInformer::hasChildObjects(CmObject* object, GTreeEntry* parent) {
  return object == getRootObject() || PPresetInformerBase::hasChildObjects(object, parent);
}

// While a filter is set, any bank claims to have children without the matches being counted, so a
// bank may turn out empty once its entries are loaded.
int32_t PPresetChoiceInformer::hasSubObjects(CmObject* object, bool foldersOnly) {
  if (object == getRootObject() || (asBank(object) && !filter.empty())) return 1;
  return PPresetInformerBase::hasSubObjects(object, foldersOnly);
}

// Just marks the change; the recall waits for idle, which reads the selection afresh at that
// moment.
void PPresetChoiceInformer::viewerSelectionChanged(CmObject* viewer) {
  (void)viewer;
  setFlags(getFlags() | kSelectionChanged);
}

// The popup's tree starts at a bank, so the walk upwards usually meets no device node and the one
// given at construction is used.
PDeviceNode* PPresetChoiceInformer::findDeviceNode(GTreeEntry* entry) {
  PDeviceNode* found = PPresetInformerBase::findDeviceNode(entry);
  return found ? found : node;
}

bool PPresetChoiceInformer::loadFiltered(PPresetBank& bank, GTreeEntry* entry, CmContainer& list) {
  // Sub-banks: a bank below the tree's top lists all of them; the top bank a flat list of the
  // banks whose own name or a preset's name matches, not looking below those.
  if (bank.getParent()) {
    for (int32_t i = 0; i < bank.countSubBanks(); ++i) gtreeAddToContainer(list, bank.getSubBank(i));
  } else {
    const auto qualifies = [](PPresetBank& b) {
      if (matches(b.getBankName())) return true;
      for (int32_t i = 0; i < b.countPresets(); ++i)
        if (matches(b.getPresetName(i))) return true;
      return false;
    };
    std::vector<PPresetBank*> pending;
    // Sub-banks are pushed last to first, so the stack gives them back in child order: for A and
    // B, B goes on first and A comes off first. Pushing a bank's children after taking it off
    // keeps the search depth first.
    for (int32_t i = bank.countSubBanks() - 1; i >= 0; --i)
      if (PPresetBank* sub = asBank(bank.getSubBank(i))) pending.push_back(sub);
    while (!pending.empty()) {
      PPresetBank* next = pending.back();
      pending.pop_back();
      if (qualifies(*next)) {
        gtreeAddToContainer(list, next);
        continue;
      }
      for (int32_t i = next->countSubBanks() - 1; i >= 0; --i)
        if (PPresetBank* sub = asBank(next->getSubBank(i))) pending.push_back(sub);
    }
  }
  // Presets: those whose name matches, or all when a bank met on the way up matches.
  bool bankMatches = false;
  GTreeEntry* at = entry;
  // The walk follows the tree's entries, not the banks' parents, so banks left out of the flat
  // list do not count. It ends before a bank without a parent, whose name therefore never makes
  // all presets match. With the filter "bass", a bank named "Bass" lists even its preset "Deep 1".
  for (PPresetBank* walk = &bank; walk && walk->getParent();) {
    if (matches(walk->getBankName())) {
      bankMatches = true;
      break;
    }
    at = at ? at->getParentEntry() : nullptr;
    walk = at ? asBank(at->getDataObject()) : nullptr;
  }
  // The entry keeps the index in the whole bank, not the position among the matches. With "Pad"
  // and "Bass" and the filter "bass", the single entry has local index 1 and recalls the right
  // preset.
  for (int32_t i = 0; i < bank.countPresets(); ++i)
    if (bankMatches || matches(bank.getPresetName(i)))
      addNew(list, new PBrowsePreset(&bank, bank.getPresetName(i), i));
  return true;
}

// With a filter set, a device node leads to its preset bank instead of its child nodes. The bank's
// own entry is looked up because loadFiltered needs it to climb towards the root.
bool PPresetChoiceInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) {
  if (filter.empty()) return PPresetInformerBase::getChildObjects(object, list, hint);
  hint |= 0x2;
  if (PDeviceNode* device = asNode(object)) {
    PPresetBank* bank = device->getPresetBank(nullptr);
    if (bank) gtreeAddToContainer(list, bank);
    return true;
  }
  if (PPresetBank* bank = asBank(object)) {
    GTree* tree = getTree();
    return loadFiltered(*bank, tree ? tree->findEntryForData(bank) : nullptr, list);
  }
  return false;
}

// --- The preset choice control -------------------------------------------------------------------

PPresetChoice::PPresetChoice(const URectCoords& frame, int32_t style, PDeviceNode* deviceNode)
    : UValueBox(frame, style, static_cast<UValue*>(nullptr), nullptr), node(deviceNode) {
  bindValue();
  setWantsFocus(false);
}

PPresetChoice::~PPresetChoice() {
  // The popup's views name this control as their controller: an open one goes first.
  if (informer) informer->closePopupNow();
  cmRelease(informer);
}

// A device can name another node that holds its presets; when it names none, the device itself is
// used. Null is returned only when the control has no node.
PDeviceNode* PPresetChoice::presetNode() const {
  if (!node) return nullptr;
  PDeviceNode* own = node->getPresetNode(nullptr);
  return own ? own : node;
}

// Binds the control to the node's preset value, replacing it only when it differs. Without one, an
// empty string value stands in, and one already in place is kept, so repeated calls do not create
// new values.
void PPresetChoice::bindValue() {
  PDeviceNode* presets = presetNode();
  if (PPresetChoiceValue* value = presets ? presets->getPresetValue() : nullptr) {
    if (getValue() != value) setValue(value);
    cmRelease(informer);
    return;
  }
  if (!getValue() || !getValue()->isKindOf("UStringValue")) {
    auto* empty = new UStringValue;
    setValue(empty);
    empty->release();
  }
}

// Any sub-bank is enough to choose the browser, so a menu opened by choosePreset is flat even
// though fillMenu can build submenus.
bool PPresetChoice::wantsBrowser(PPresetBank& bank) const {
  return (node && node->presetBrowserHint() >= 2) || bank.countSubBanks() > 0 || bank.countPresets() >= kMenuLimit;
}

namespace {

// Depth first: a bank's sub-banks (those with items) as submenus, then its own presets; ids
// from 1 in that order. Answers the next id.
int32_t fillMenu(IMenu& menu, PPresetBank& bank, int32_t nextId, int32_t checkedGlobal, CmObject* target) {
  for (int32_t i = 0; i < bank.countSubBanks(); ++i) {
    PPresetBank* sub = asBank(bank.getSubBank(i));
    // Empty sub-banks use up no ids. findById leaves out the same banks, and the two walks must
    // stay in step or a chosen id would lead to another preset.
    if (!sub || sub->countAllPresets() == 0) continue;
    IMenu* child = IMenu::createEmpty();
    if (!child) continue;
    child->setMenuTitle(sub->getBankName());
    // The submenu continues the count and returns the next free id, which keeps ids unique across
    // the whole menu.
    nextId = fillMenu(*child, *sub, nextId, checkedGlobal, target);
    menu.insertMenuItem(child, -1);
  }
  for (int32_t i = 0; i < bank.countPresets(); ++i, ++nextId) {
    IMenuItem* item = menu.addMenuItem(bank.getPresetName(i), nextId, target, nullptr, 0);
    if (item && bank.getGlobalIndex(i) == checkedGlobal)
      item->setItemState(IMenuItem::kStateEnabled | IMenuItem::kStateChecked);
  }
  return nextId;
}

// The same walk, to the preset of an id.
bool findById(PPresetBank& bank, int32_t id, int32_t& nextId, int32_t& global) {
  // nextId is passed by reference so the count runs on through sub-banks that do not hold the id.
  for (int32_t i = 0; i < bank.countSubBanks(); ++i) {
    PPresetBank* sub = asBank(bank.getSubBank(i));
    if (sub && sub->countAllPresets() > 0 && findById(*sub, id, nextId, global)) return true;
  }
  for (int32_t i = 0; i < bank.countPresets(); ++i, ++nextId) {
    if (nextId != id) continue;
    global = bank.getGlobalIndex(i);
    return true;
  }
  return false;
}

}  // namespace

// Ids start at 1, matching the start in globalIndexOfItem. The caller owns the returned menu and
// releases it.
IMenu* PPresetChoice::buildMenu(PPresetBank& bank, int32_t checkedGlobal) const {
  IMenu* menu = IMenu::createEmpty();
  if (menu) fillMenu(*menu, bank, 1, checkedGlobal, nullptr);
  return menu;
}

// Menu ids follow the menu's order, global indexes the bank's. With 3 own presets and a sub-bank
// of 2, the sub-bank gets ids 1 and 2 and the own presets 3 to 5, so id 1 becomes global 3 and id
// 3 becomes global 0. An id outside the menu gives -1.
int32_t PPresetChoice::globalIndexOfItem(PPresetBank& bank, int32_t id) {
  int32_t nextId = 1;
  int32_t global = -1;
  return findById(bank, id, nextId, global) ? global : -1;
}

// Returns true once a menu was shown, even if the user dismissed it; false means there was no
// bank, or no menu or browser could be made.
bool PPresetChoice::choosePreset() {
  PDeviceNode* presets = presetNode();
  PPresetBank* bank = presets ? presets->getPresetBank(nullptr) : nullptr;
  if (!bank) return false;
  URect frame = getFrame();
  // The popup's anchor is the control's lower left corner, taken in local coordinates and then
  // converted for the screen.
  UPointCoords corner{0, frame.height()};
  localToScreen(corner);
  if (wantsBrowser(*bank)) return openPopupBrowser(corner);
  bindValue();
  const int32_t checked = currentGlobal(presets, *bank);
  IMenu* menu = buildMenu(*bank, checked);
  if (!menu) return false;
  int32_t tag = 0;
  IMenuItem* chosen = nullptr;
  if (menu->popup(corner.x, corner.y, -1, &tag, IMenu::kNoOpenTag, &chosen) >= 0) {
    const int32_t global = globalIndexOfItem(*bank, tag);
    // Applying goes through the value, which takes a global index, rather than through the bank
    // directly.
    if (global >= 0 && getValue()) getValue()->setValueEx(global, true);
  }
  menu->release();
  return true;
}

bool PPresetChoice::mouseDown(const UPointCoords& where) {
  if (isFocused()) return false;
  if (!containsPoint(where)) return UValueBox::mouseDown(where);
  UValue* value = getValue();
  // A disabled preset value swallows the click: true is returned but nothing opens.
  if (value && value->isKindOf("PPresetChoiceValue") && !value->isEnabled()) return true;
  choosePreset();
  return true;
}

void PPresetChoice::update(CmObject* sender, int32_t code) {
  if (sender == getValue() && code == 1 && isVisible()) invalidateAll();
  UValueBox::update(sender, code);
}

// Opens downwards with up to half the desktop's height, or upwards when less than 30 percent is
// left below. At a height of 1000, a corner at y 600 gives 400 downwards, from 600 to 1000. At y
// 800 only 200 remain, so the frame is 500 high and runs from 282 to 782, ending 18 above the
// corner.
URectCoords PPresetChoice::popupFrame(const UPointCoords& corner, int32_t desktopHeight) {
  int32_t height = std::min(desktopHeight - corner.y, static_cast<int32_t>(desktopHeight * 0.5));
  bool upwards = false;
  if (height < static_cast<int32_t>(desktopHeight * 0.3)) {
    height = static_cast<int32_t>(desktopHeight * 0.5);
    upwards = true;
  }
  const int32_t top = upwards ? corner.y - height - 18 : corner.y;
  return URectCoords{corner.x, top, corner.x + kPopupWidth, top + height};
}

// Created on first use and then kept for later openings; null as long as the node has no preset
// bank.
PPresetChoiceInformer* PPresetChoice::getInformer() {
  if (informer) return informer;
  PDeviceNode* presets = presetNode();
  PPresetBank* bank = presets ? presets->getPresetBank(nullptr) : nullptr;
  if (bank) informer = new PPresetChoiceInformer(bank, node);
  return informer;
}

bool PPresetChoice::registerTemplate() { return host_templates::registerText(kTemplate, kBrowserTemplate); }

bool PPresetChoice::openPopupBrowser(const UPointCoords& corner) {
  PPresetChoiceInformer* browser = getInformer();
  if (!browser) return false;
  // The informer outlives a popup, so views from an earlier opening are detached first; otherwise
  // selectCurrent and redrawViews would still address them.
  for (int32_t i = browser->countViews() - 1; i >= 0; --i) browser->removeView(browser->getView(i));
  registerTemplate();
  // Building the template calls Face::createView, which attaches the tree viewer to the informer;
  // selectCurrent below depends on that.
  UView* content = UIWizard::instance().createView(kTemplate, &face, nullptr);
  if (!content) return false;
  const URectCoords frame = popupFrame(corner, URect(UDesktop::getDesktopRect()).height());
  auto* window = new UPopupWindow(frame, kPopupStyle);
  // Another window taking the activation closes the browser, as a menu would close.
  window->setCloseOnDeactivate(true);
  window->addSubview(content);
  // The template's views follow their attachments to the popup's size.
  content->setFrame(URectCoords{0, 0, frame.right - frame.left, frame.bottom - frame.top}, false);
  // The informer must know the window before it closes, since its "WindowClosed" handler detaches
  // views only when the window named in the message is this popup.
  browser->setPopup(window);
  window->addCloseListener(browser);
  browser->selectCurrent();
  window->open();
  // Kept by the control's window: it goes when that window closes.
  if (auto* owner = dynamic_cast<UWindow*>(getWindow())) owner->addOwnedWindow(window);
  return true;
}

// Supplies the template's two custom views by name and returns null for other names or when there
// is no bank to browse. The filter field starts with the shared filter text, in line with the tree
// that was loaded through it.
UView* PPresetChoice::Face::createView(CmObject* description, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(description);
  if (!element) return nullptr;
  const std::string name = element->getName();
  PPresetChoiceInformer* browser = owner.getInformer();
  if (!browser) return nullptr;
  if (name == "tree") return new GTreeViewer(element->getRect(), browser, 0);
  if (name != "filter") return nullptr;
  // Every key the user types narrows the tree at once.
  auto* field = new UTextEdit(element->getRect(), UTextDisplay::kFramed | UTextDisplay::kFollowFrameWidth | UTextDisplay::kLive,
                              PPresetChoiceInformer::filterText().c_str(), nullptr, 0);
  // Connects the field's value to the informer, whose update method then receives the typed text.
  if (UValue* text = field->getValue()) text->setObject(browser, 0, false);
  return field;
}
