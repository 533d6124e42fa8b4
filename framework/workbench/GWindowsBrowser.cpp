/*
 * Shows the desktop's windows as a tree and lets the user activate, minimize, restore or close
 * them. GWindowsInformer supplies the tree from the listed planes and window ownership, and
 * rebuilds it when the desktop reports a change. GWindowsBrowserView puts that tree beside the
 * buttons and applies a press to the windows its scope value picks out. The view sits either in a
 * modal dialog or in a document window that remembers its frame, and it passes OK and Cancel on to
 * that host. Actions can make windows vanish, so the view works on lists gathered beforehand and
 * checks their entries again before acting.
 */
#include "framework/workbench/GWindowsBrowser.h"

#include <algorithm>
#include <new>

#include "framework/app/UMenuBar.h"
#include "framework/core/CmContainer.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GTree.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeView.h"
#include "framework/editing/GTreeViewer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FDefaults.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UBitmapTextDisplay.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

const char* browserText(const char* key) { return ITranslator::get().translate(key); }

// The planes whose windows the browser lists; popups come and go on their own.
constexpr int32_t kListedPlanes[] = {UDesktop::kDocumentPlane, UDesktop::kPanelPlane, UDesktop::kModalPlane,
                                     UDesktop::kFullScreenPlane};

// Gives null without a defaults pool, which callers have to test. Values already stored are kept;
// an XPos of -1 stands for a window not placed yet, which the browser window answers by centring
// itself.
FDefaults* browserSettings() {
  FDefaultPool* pool = FDefaultPool::instance();
  FDefaults* defaults = pool ? pool->getDefaults(GWindowsBrowserWindow::kSettingsGroup, 0, true) : nullptr;
  if (defaults) {
    defaults->setIntIfMissing("Width", GWindowsBrowserWindow::kSize);
    defaults->setIntIfMissing("Height", GWindowsBrowserWindow::kSize);
    defaults->setIntIfMissing("XPos", -1);
    defaults->setIntIfMissing("YPos", -1);
  }
  return defaults;
}

bool seedBrowserSettings() {
  browserSettings();
  return true;
}
[[maybe_unused]] FInitializer browserSettingsStart(&seedBrowserSettings, "GWindowsBrowser");

// Runs during static initialization, so the menu bar can call openBrowser through a pointer once
// start-up is done.
[[maybe_unused]] const bool openerInstalled = [] {
  UMenuBar::setWindowsBrowserOpener(&GWindowsBrowserWindow::openBrowser);
  return true;
}();

// Whether the window is still one of the desktop's (an earlier close may have taken it along).
bool isListed(const UWindow* window) {
  // Compares addresses without touching the window, so it can be asked about one that has been
  // destroyed. Without a desktop the answer is false and press leaves the windows alone.
  UDesktop* desktop = UDesktop::getDesktop();
  if (!desktop) return false;
  for (int32_t plane : kListedPlanes) {
    const auto& windows = desktop->getPlane(plane)->getWindows();
    if (std::find(windows.begin(), windows.end(), window) != windows.end()) return true;
  }
  return false;
}

// Depth first, an owner ahead of the windows it owns; the starting window itself is not added. A
// null window adds nothing, because windowsBelow returns an empty list for it.
void collectAll(UWindow* window, std::vector<UWindow*>& out) {
  for (UWindow* below : GWindowsInformer::windowsBelow(window)) {
    out.push_back(below);
    collectAll(below, out);
  }
}

// Holds a process-wide window flag for one action.
class FlagHeld {
 public:
  // The old value is read in the initializer list, before the body sets the new one. The
  // destructor puts it back however the scope is left, so nested holders unwind in reverse order.
  FlagHeld(bool (*get)(), void (*set)(bool), bool on) : set(set), previous(get()) { set(on); }
  ~FlagHeld() { set(previous); }
  FlagHeld(const FlagHeld&) = delete;
  FlagHeld& operator=(const FlagHeld&) = delete;

 private:
  void (*set)(bool);
  bool previous;
};

bool closingAll() { return UController::instance && UController::instance->isClosingAllWindows(); }
void setClosingAll(bool on) {
  if (UController::instance) UController::instance->setClosingAllWindows(on);
}

}  // namespace

// --- GWindowsInformer --------------------------------------------------------------------------------

namespace {
GTree* newDesktopTree() { return new GTree(nullptr, UDesktop::getDesktop(), 0); }
}  // namespace

GWindowsInformer::GWindowsInformer() : GTreeInformer(newDesktopTree(), kNoRenaming | kReadOnly) {
  // The informer holds the tree's only reference.
  GTree* tree = getTree();
  tree->release();
  // Loads the levels at once, so the tree is complete before the desktop can report changes to
  // this informer.
  tree->expandAll(true);
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->addDependent(this);
}

GWindowsInformer::~GWindowsInformer() {
  // Without this the desktop would go on notifying a destroyed informer. The desktop may be gone
  // first, hence the test.
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->removeDependent(this);
}

const char* GWindowsInformer::getObjectName(CmObject* object) {
  auto* window = dynamic_cast<UWindow*>(object);
  return window ? window->getName() : nullptr;
}

bool GWindowsInformer::getObjectIcon(CmObject* object, bool open, CmObject*& icon) {
  (void)object, (void)open;
  icon = nullptr;
  return false;
}

bool GWindowsInformer::hasChildObjects(CmObject* object, GTreeEntry* parent) {
  (void)parent;
  // Says that a window may have children at all; hasSubObjects tells whether it has some now, as 0
  // or 1 and not as a number of windows.
  return dynamic_cast<UWindow*>(object) != nullptr;
}

int32_t GWindowsInformer::hasSubObjects(CmObject* object, bool foldersOnly) {
  (void)foldersOnly;
  auto* window = dynamic_cast<UWindow*>(object);
  return window ? (windowsBelow(window).empty() ? 0 : 1) : 0;
}

std::vector<UWindow*> GWindowsInformer::windowsBelow(UWindow* window) {
  std::vector<UWindow*> out;
  if (!window) return out;
  UDesktop* desktop = UDesktop::getDesktop();
  if (window != desktop) {
    for (UWindow* owned : window->getOwnedWindows())
      if (!owned->isKindOf("UPopupWindow")) out.push_back(owned);
    return out;
  }
  // Below the desktop: the windows of its planes that no other window owns, and its own.
  for (int32_t plane : kListedPlanes)
    for (UWindow* listed : desktop->getPlane(plane)->getWindows())
      if (!listed->getOwner() || listed->getOwner() == desktop) out.push_back(listed);
  // A window owned by the desktop may also stand on one of its planes; the search keeps it from
  // being listed twice.
  for (UWindow* owned : desktop->getOwnedWindows())
    if (std::find(out.begin(), out.end(), owned) == out.end() && !owned->isKindOf("UPopupWindow")) out.push_back(owned);
  return out;
}

bool GWindowsInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) {
  hint |= 0x2;  // in the desktop's order
  auto* window = dynamic_cast<UWindow*>(object);
  if (!window) return false;
  for (UWindow* below : windowsBelow(window)) gtreeAddToContainer(list, below);
  return true;
}

bool GWindowsInformer::openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode) {
  (void)cell, (void)column, (void)viewer;
  auto* window = entry ? dynamic_cast<UWindow*>(entry->getDataObject()) : nullptr;
  // The mode needs bit 0x1 set and bit 0x2 clear: 1 brings the window to the front, while 0, 2 and
  // 3 are refused. The desktop is refused too.
  if (!window || window == UDesktop::getDesktop() || (mode & 0x1) == 0 || (mode & 0x2) != 0) return false;
  window->toFront();
  if (UController* controller = UController::instance)
    if (UView* focus = window->getFocusView()) controller->setFocusView(focus);
  return true;
}

// The order matters: selection and focus refer to tree entries, so the viewers let go of them
// before unloadAll drops those entries. After the reload the viewers measure their content again
// and repaint. A selection therefore doesn't survive a change of the desktop, which is why press
// gathers its windows before acting.
void GWindowsInformer::rebuild() {
  GTree* tree = getTree();
  if (!tree) return;
  for (int32_t i = 0; i < countViews(); ++i)
    if (auto* viewer = dynamic_cast<GTreeViewerBase*>(getView(i))) {
      viewer->selectAll(false);
      viewer->setFocusEntry(nullptr, false, false);
    }
  tree->unloadAll();
  tree->expandAll(true);
  for (int32_t i = 0; i < countViews(); ++i)
    if (auto* viewer = dynamic_cast<GTreeViewerBase*>(getView(i))) {
      if (viewer->getScrollView()) viewer->updateContentSize(true, true);
      viewer->invalidateAll();
    }
}

// The null test keeps a notice without a sender from matching a desktop that doesn't exist.
void GWindowsInformer::update(CmObject* changedObject, int32_t code) {
  // A desktop on its way out has no windows to list.
  if (changedObject && changedObject == UDesktop::getDesktop() && code == UView::kChanged) rebuild();
}

// --- GWindowsBrowserView -----------------------------------------------------------------------------

GWindowsBrowserView::GWindowsBrowserView(const URectCoords& frame) : UView(frame) {
  // The view holds its own references to the informer and the scope until its destructor. The
  // order of the scope's items has to agree with kCascaded and kAll, which windowsInScope compares
  // with its value.
  informer = new GWindowsInformer;
  scope = new UStringListValue;
  for (const char* item : {"Selected", "Cascaded", "All"}) scope->addItem(browserText(item));
  UScheme* scheme = UScheme::getDialog();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t b = scheme->getMetric(UScheme::kButtonWidth) * 3 / 2;
  const int32_t c = scheme->getMetric(UScheme::kButtonHeight);
  const int32_t w = frame.width(), h = frame.height();

  // With a width of 450, a margin of 10 and buttons 120 wide, the tree ends at 310 and the buttons
  // start at 320.
  auto* treeView = new GTreeView(URectCoords{m, m, w - b - 2 * m, h - m}, informer,
                                 GTreeViewerBase::kHideRoot | GTreeViewerBase::kFullyExpanded | GTreeViewerBase::kMultiSelect |
                                     GTreeViewerBase::kNoIcons,
                                 UScrollView::kHorizontalBar | UScrollView::kVerticalBar | UScrollView::kTwoPixelFrame, 16);
  treeView->setAttachment(kAttachAll);
  addSubview(treeView);
  viewer = treeView->getTreeViewer();
  viewer->updateContentSize(true, true);

  const int32_t x = w - m - b;
  int32_t y = m;
  // Uses the y of the moment of the call, so the caller moves y on after each button. With the
  // view as controller, a click arrives in update with the tag. A created view that is no UControl
  // is released instead of added.
  auto button = [&](int32_t tag, const char* title) {
    UView* made = scheme->createControl(UScheme::kTextButton, URectCoords{x, y, x + b, y + c}, 0, nullptr, browserText(title));
    auto* control = dynamic_cast<UControl*>(made);
    if (!control) {
      if (made) made->release();
      return;
    }
    control->setAttachment(kAttachLeft | kAttachTop | kAttachRight);
    control->setController(this, tag);
    addSubview(control);
  };
  button(kOk, "OK");
  y += c + 2 * m;
  const int32_t toggleHeight = c - m / 2;
  // The label as narrow as "Mode" allows, so that the scope's words fit the field.
  auto* toggle = new UOptionToggle(URectCoords{x, y, x + b, y + toggleHeight}, UTextDisplay::kFieldOnRight, scope, browserText("Mode"),
                                   b - b * 3 / 8);
  toggle->setAttachment(kAttachLeft | kAttachTop | kAttachRight);
  addSubview(toggle);
  y += toggleHeight + m;
  UController* controller = UController::instance;
  // Offered in controller mode 0, the value for which openBrowser runs the modal dialog.
  if (controller && controller->getMode() == 0) {
    button(kActivate, "Activate");
    y += c + m;
  }
  for (const auto& [tag, title] : {std::pair<int32_t, const char*>{kMinimize, "Minimize"}, {kRestore, "Restore"},
                                   {kCloseWindows, "Close Windows"}}) {
    button(tag, title);
    y += c + m;
  }
  if (UModalDialog::isOnlineHelpAvailable()) {
    if (UView* help = scheme->createControl(UScheme::kHelpButton, URectCoords{x, h - m - c, x + b, h - m}, 0, nullptr, "window/windows")) {
      help->setAttachment(kAttachLeft | kAttachTop | kAttachRight);
      addSubview(help);
    }
  }
  // At least as high as the buttons need.
  if (y > h) setFrame(URectCoords{frame.left, frame.top, frame.right, frame.top + y}, false);
}

GWindowsBrowserView::~GWindowsBrowserView() {
  cmRelease(scope);
  cmRelease(informer);
}

// The pointers returned are not counted and can go stale once windows close, so press tests them
// with isListed. Entries for the desktop or for objects that aren't windows are left out.
std::vector<UWindow*> GWindowsBrowserView::selectedWindows() const {
  std::vector<UWindow*> out;
  if (!viewer) return out;
  CmAutoDelete<CmIterator> it(viewer->getSelection()->newSelectionIterator());
  while (it && !it->done())
    if (auto* entry = dynamic_cast<GTreeEntry*>(it->next()))
      if (auto* window = dynamic_cast<UWindow*>(entry->getDataObject()); window && window != UDesktop::getDesktop())
        out.push_back(window);
  return out;
}

std::vector<UWindow*> GWindowsBrowserView::windowsInScope(bool closing) const {
  std::vector<UWindow*> out;
  if (scope->getValue() == kAll) {
    collectAll(UDesktop::getDesktop(), out);
    return out;
  }
  // If A owns B and B owns C, selecting A gives A, or A, B, C when cascaded. The selected count is
  // fixed before the loop, so windows appended by it aren't expanded again. Duplicates stay: with
  // A and B both selected, B and C come twice.
  out = selectedWindows();
  // The window layer takes owned windows along only while it handles the size change itself,
  // which may come after the action: they are acted on here.
  if (scope->getValue() == kCascaded && !closing)
    for (size_t i = 0, selected = out.size(); i < selected; ++i) collectAll(out[i], out);
  return out;
}

void GWindowsBrowserView::press(int32_t tag) {
  if (tag == kOk || tag == kCancel) return;
  // Held for the whole action, so that the window layer cascades size changes exactly when the
  // scope says so.
  FlagHeld cascade(&UWindow::shiftResizing, &UWindow::setShiftResizing, scope->getValue() == kCascaded);
  // Gathered before anything is changed, since a change of the desktop can rebuild the tree and
  // clear the selection.
  const std::vector<UWindow*> windows = windowsInScope(tag == kCloseWindows);
  auto* own = dynamic_cast<UWindow*>(getWindow());
  switch (tag) {
    case kCloseWindows: {
      // Tells the controller that a group of windows is closing, until this case ends. isListed is
      // asked afresh for each window, because one close can take others along.
      FlagHeld closing(&closingAll, &setClosingAll, true);
      // The browser's own window stays: closing it would end this very call.
      for (UWindow* window : windows)
        if (window != own && isListed(window)) window->requestClose();
      break;
    }
    case kActivate: {
      // The first selected window comes to the front, then the windows in scope are restored from
      // their minimized state.
      const std::vector<UWindow*> selected = selectedWindows();
      if (!selected.empty()) selected.front()->toFront();
      for (UWindow* window : windows)
        if (isListed(window)) window->minimize(false);
      break;
    }
    case kMinimize:
    case kRestore:
      // One loop serves both tags: minimize gets true for kMinimize and false for kRestore. The
      // browser's own window is left as it is.
      for (UWindow* window : windows)
        if (isListed(window) && window != own) window->minimize(tag == kMinimize);
      break;
    default:
      break;
  }
}

void GWindowsBrowserView::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  // Changing the scope is no action in itself; its value is read at the next press.
  if (!value || changedObject == scope) return;
  const int32_t tag = value->getTag();
  // Closing is the host's business, so OK and Cancel go to its update: the document window closes,
  // and the dialog first activates a selected window on OK.
  if (tag == kOk || tag == kCancel) {
    if (auto* window = dynamic_cast<UWindow*>(getWindow())) window->update(changedObject, code);
    return;
  }
  press(tag);
}

// --- GWindowsBrowserWindow ---------------------------------------------------------------------------

GWindowsBrowserWindow::GWindowsBrowserWindow()
    : UDocWindow(URectCoords{0, 0, kSize, kSize}, 0x420F3, browserText("Windows")) {
  UScheme* scheme = UScheme::getDialog();
  const int32_t m = scheme->getMetric(UScheme::kMargin);
  const int32_t b = scheme->getMetric(UScheme::kButtonWidth) * 3 / 2;
  const int32_t c = scheme->getMetric(UScheme::kButtonHeight);
  FDefaults* settings = browserSettings();
  const int32_t xPos = settings ? settings->getInt("XPos") : -1;
  // Right and bottom are derived from the stored size: XPos 40, YPos 60, Width 300 and Height 200
  // give the frame 40, 60, 340, 260. This precedes getSize, so that the view is built to the
  // restored size.
  if (settings && xPos != -1) {
    const int32_t yPos = settings->getInt("YPos");
    setFrame(URectCoords{xPos, yPos, xPos + settings->getInt("Width"), yPos + settings->getInt("Height")}, false);
  }
  UPointCoords client;
  getSize(client);
  view = new GWindowsBrowserView(URectCoords{0, 0, client.x, client.y});
  view->setAttachment(kAttachAll);
  addSubview(view);
  setSizeLimits(URectCoords{2 * b, 7 * m + 6 * c, 1000, 1000});
  if (xPos == -1) center();
  // The window opens itself, so openBrowser has nothing more to do than create it.
  open();
}

GWindowsBrowserWindow::~GWindowsBrowserWindow() {
  // Saved on destruction as position and size, the form the constructor reads back.
  if (FDefaults* settings = browserSettings()) {
    const URectCoords frame = getFrame();
    settings->setInt("Width", frame.width());
    settings->setInt("Height", frame.height());
    settings->setInt("XPos", frame.left);
    settings->setInt("YPos", frame.top);
  }
}

void GWindowsBrowserWindow::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (value && (value->getTag() == GWindowsBrowserView::kOk || value->getTag() == GWindowsBrowserView::kCancel)) {
    close();
    return;
  }
  UDocWindow::update(changedObject, code);
}

void GWindowsBrowserWindow::openBrowser(int32_t controllerMode) {
  if (controllerMode == 0) {
    auto* dialog = new (std::nothrow) GWindowsBrowserDialog;
    if (!dialog) return;
    dialog->runModal();
    dialog->release();
    return;
  }
  // Outside mode 0 a browser already on the document plane is raised instead of a second one being
  // created.
  if (UDesktop* desktop = UDesktop::getDesktop())
    for (UWindow* window : desktop->getDocumentPlane()->getWindows())
      if (window->isClass("GWindowsBrowserWindow")) {
        window->toFront();
        return;
      }
  new (std::nothrow) GWindowsBrowserWindow;  // the open window keeps its own reference
}

// --- GWindowsBrowserDialog ---------------------------------------------------------------------------

GWindowsBrowserDialog::GWindowsBrowserDialog() : UModalDialog(URectCoords{0, 0, 450, 350}, 0x2000, browserText("Windows")) {
  UPointCoords client;
  getSize(client);
  view = new GWindowsBrowserView(URectCoords{0, 0, client.x, client.y});
  view->setAttachment(kAttachAll);
  addSubview(view);
}

void GWindowsBrowserDialog::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value) {
    UModalDialog::update(changedObject, code);
    return;
  }
  if (value->getTag() == GWindowsBrowserView::kOk) {
    // Read before close, while the view still has its selection. Of several selected windows the
    // first gets the message, which is queued and not handled within this call. Cancel skips this
    // and just closes.
    const std::vector<UWindow*> selected = view->selectedWindows();
    if (!selected.empty() && FMessenger::instance)
      FMessenger::instance->post(static_cast<CmObject*>(selected.front()), new FMessage("Activate"), false);
  }
  if (value->getTag() == GWindowsBrowserView::kOk || value->getTag() == GWindowsBrowserView::kCancel) close();
}
