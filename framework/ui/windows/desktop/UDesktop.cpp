/*
 * Keeps the lists of framework windows by plane and answers what needs them all: searches,
 * broadcasts, bulk closing, arranging, monitor geometry and the control under the mouse. The
 * constructor publishes the desktop in a process-wide pointer, through which the planes report
 * windows that come and go and the lookup face is handed out. Searches walk the planes' live
 * lists, while broadcasts and panel switching walk copies, because the windows they call may
 * change the lists. Monitor questions read the system afresh, but some branches depend on the
 * stored monitor count, so that must be refreshed after monitors change. The mouse lookup goes
 * from native window to framework window to deepest control.
 */
#include "framework/ui/windows/desktop/UDesktop.h"

#include <algorithm>
#include <new>

#include "framework/core/CmContainer.h"
#include "framework/core/CmString.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/windows/controls/UControl.h"
#include "framework/ui/views/tree/UDataPackage.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

namespace {

// Set by the public constructor and cleared by the destructor of that same object. A copied
// desktop does not publish itself.
UDesktop* desktopInstance = nullptr;

// Null before the desktop exists; no new reference (the desktop is not counted).
IUnknown* desktopLookup() { return desktopInstance ? desktopInstance->getLookup() : nullptr; }
void registerDesktopLookup() { registerUidCreator(IID_IDesktopLookup, &desktopLookup); }
// The initializer runs for its side effect of queueing the registration; the flag itself is not
// read, hence the attribute.
[[maybe_unused]] const bool lookupQueued = addDeferredRegistration(&registerDesktopLookup);

// The monitors as the system lists them, at most the desktop's limit.
std::vector<ui::MonitorInfo> listedMonitors() {
  // The callers that use monitor indices all go through this capped list, so an index from one of
  // them means the same monitor in another as long as the system's list is unchanged. The stored
  // monitor count is not capped.
  std::vector<ui::MonitorInfo> screens = ui::monitors();
  if (screens.size() > static_cast<size_t>(UDesktop::kMaxMonitors)) screens.resize(UDesktop::kMaxMonitors);
  return screens;
}

URectCoords coordsOf(const ui::Rect& r) { return URectCoords{r.left, r.top, r.right, r.bottom}; }

// The window or its root view (its sole subview) is a kind of the class.
bool isWindowOfClass(const UWindow* window, const char* className) {
  // The root view counts only when it is the sole subview; with two or more subviews the window's
  // own class alone decides.
  if (window->isKindOf(className)) return true;
  const UView* root = window->getFirstSubview();
  return root && window->countSubviews() == 1 && root->isKindOf(className);
}

// Every visible view below `view` whose frame holds the point (in `view`'s coordinates): parents
// before their subviews, siblings in drawing order, so the top-most deepest view comes last.
void collectViewsAt(const UView& view, const UPointCoords& local, std::vector<UView*>& out) {
  // A hidden view, or one whose frame misses the point, cuts off its whole subtree. The point is
  // copied before conversion because it must stay in the coordinates of `view` for the next
  // sibling.
  for (UView* subview : view.getSubviews()) {
    if (!subview->isVisible() || !subview->getFrame().contains(local)) continue;
    out.push_back(subview);
    UPointCoords inner = local;
    collectViewsAt(*subview, subview->parentToLocal(inner), out);
  }
}

// Asks the window by message whether it shows the model. Exactly 1 means yes; another answer, even
// a nonzero one, counts as no.
bool answersModel(UWindow* window, const char* attribute, CmObject* model) {
  FMessage message("ModelCompare");
  message.setObject(attribute, model, false);
  return window->handleMessage(message) == 1;
}

}  // namespace

// --- UWindowPlane ----------------------------------------------------------------------------------

bool UWindowPlane::contains(const UView* window) const {
  // Compares addresses and calls nothing on the argument, which is what lets the loops over copied
  // lists ask about a window that may have left meanwhile.
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

namespace {
// The windows browser follows the windows that come and go through the desktop's dependents;
// popups (tool tips, messages) come and go too often to count.
void tellWindowsChanged(const UWindow* window) {
  // The class is asked of the window itself, so the window must still be alive when it is taken
  // off its plane.
  if (window->isKindOf("UPopupWindow")) return;
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->changed(UView::kChanged);
}
}  // namespace

// A window already listed is only moved to the front and no change is announced; dependents hear
// about arrivals, not about reordering.
bool UWindowPlane::addSubview(UView* window) {
  auto* w = dynamic_cast<UWindow*>(window);
  if (!w) return false;
  // Listed twice, a window would stay listed after it left.
  if (contains(w)) return bringToFront(w);
  // Listing comes before the notice, so dependents that read the plane in response already find
  // the new window.
  windows.insert(windows.begin(), w);
  tellWindowsChanged(w);
  return true;
}

bool UWindowPlane::removeSubview(UView* window) {
  const auto it = std::find(windows.begin(), windows.end(), window);
  if (it == windows.end()) return false;
  // The pointer is saved because erasing invalidates the iterator, and the notice goes out after
  // the erase so that dependents no longer find the window.
  UWindow* gone = *it;
  windows.erase(it);
  tellWindowsChanged(gone);
  return true;
}

bool UWindowPlane::bringToFront(UView* window) {
  const auto it = std::find(windows.begin(), windows.end(), window);
  if (it == windows.end()) return false;
  // Rotating moves one entry and keeps the order of the rest: with A, B, C listed, bringing C
  // forward gives C, A, B.
  std::rotate(windows.begin(), it, it + 1);
  return true;
}

bool UWindowPlane::sendToBack(UView* window) {
  const auto it = std::find(windows.begin(), windows.end(), window);
  if (it == windows.end()) return false;
  // The mirror of bringToFront: with A, B, C listed, sending A back gives B, C, A.
  std::rotate(it, it + 1, windows.end());
  return true;
}

// --- Construction and identity ---------------------------------------------------------------------

UDesktop::UDesktop() : UWindow(getDesktopRect()) {
  updateMonitorCount();
  desktopInstance = this;
  makePlanes();
}

// The copy gets new, empty planes of its own and a lookup face bound to itself. The added window
// is not taken over.
UDesktop::UDesktop(const UDesktop& other) : UWindow(other), monitorCount(other.monitorCount) { makePlanes(); }

UDesktop::~UDesktop() {
  // The test keeps the end of a copy from unpublishing the desktop that is still in use.
  if (desktopInstance == this) desktopInstance = nullptr;
}

void UDesktop::makePlanes() {
  for (UWindowPlane*& plane : planes) {
    plane = new UWindowPlane(getDesktopRect());
    // The qualified call goes straight to the plain view's version, past any override further
    // down, so the planes become ordinary subviews of the desktop.
    UView::addSubview(plane);
  }
}

UDesktop* UDesktop::getDesktop() { return desktopInstance; }

HRESULT UDesktop::queryInterface(const GUID& iid, void** object) {
  // The lookup's own queryInterface forwards here, so both faces answer the same ids. A null
  // `object` skips this branch and goes to the base class.
  if (object && (isEqualGUID(iid, IID_IDesktopLookup) || isEqualGUID(iid, IID_IDesktopLookup2))) {
    *object = static_cast<IDesktopLookup*>(&lookup);
    return S_OK;
  }
  return UWindow::queryInterface(iid, object);
}

// --- Planes ----------------------------------------------------------------------------------------

UWindowPlane* UDesktop::getPlane(int32_t index) const {
  return index >= 0 && index < kPlaneCount ? planes[index] : nullptr;
}

int32_t UDesktop::countWindows() const {
  int32_t count = 0;
  for (const UWindowPlane* plane : planes) count += plane->countWindows();
  return count;
}

UWindowPlane* UDesktop::findPlaneOf(const UWindow* window) const {
  // A plane guards against duplicates only within itself. Should a window be listed in two planes,
  // the one with the lower index is answered.
  for (UWindowPlane* plane : planes)
    if (plane->contains(window)) return plane;
  return nullptr;
}

// --- Finding and collecting windows ----------------------------------------------------------------

UWindow* UDesktop::findWindow(WindowTest test, void* argument) const {
  // Walks the live lists, so the test must not open, close or reorder windows. The argument is
  // merely passed through and may point to a caller's local, as the searches below do.
  for (const UWindowPlane* plane : planes)
    for (UWindow* window : plane->getWindows())
      if (test(window, argument)) return window;
  return nullptr;
}

UWindow* UDesktop::findWindowByHandle(ui::Hwnd handle) const {
  // Without this check, a null handle would match the first listed window that has no native
  // window yet.
  if (!handle) return nullptr;
  return findWindow([](UWindow* w, void* h) { return w->getHandle() == *static_cast<ui::Hwnd*>(h); }, &handle);
}

UWindow* UDesktop::findWindowByName(const char* name) const {
  const CmStr wanted(name ? name : "");
  return findWindow([](UWindow* w, void* n) { return static_cast<CmStr*>(n)->compare(w->getName()) == 0; },
                    const_cast<CmStr*>(&wanted));
}

UWindow* UDesktop::findWindowOfClass(const char* className) const {
  // A null class finds nothing here, so closeWindowsOfClass with null closes nothing; the
  // collecting calls, in contrast, read null as any class.
  if (!className) return nullptr;
  return findWindow([](UWindow* w, void* c) { return isWindowOfClass(w, static_cast<const char*>(c)); },
                    const_cast<char*>(className));
}

UWindow* UDesktop::findWindowByController(const FControllerInterface* controller) const {
  if (!controller) return nullptr;
  // The window's controller is converted to the interface type before the comparison. The argument
  // travels as the interface's address, and a base class may lie at another address than the
  // object, so comparing the unconverted pointer could miss.
  return findWindow(
      [](UWindow* w, void* c) { return static_cast<const FControllerInterface*>(w->getController()) == c; },
      const_cast<FControllerInterface*>(controller));
}

UWindow* UDesktop::findNamedWindowForModel(const char* storageName, CmObject* model) const {
  const CmStr wanted(storageName ? storageName : "");
  // The name is compared first, so the model question goes only to windows whose storage name
  // matches. A null name looks for windows with an empty one.
  for (const UWindowPlane* plane : planes)
    for (UWindow* window : plane->getWindows())
      if (window->getStorageName().compare(wanted.text()) == 0 && (!model || answersModel(window, "Model", model)))
        return window;
  return nullptr;
}

UWindow* UDesktop::findWindowForModel(const char* className, CmObject* model) const {
  if (!model) return findWindowOfClass(className);
  for (const UWindowPlane* plane : planes)
    for (UWindow* window : plane->getWindows())
      if ((!className || isWindowOfClass(window, className)) && answersModel(window, "Model", model)) return window;
  return nullptr;
}

UWindow* UDesktop::findWindowForModels(const char* className, CmContainer* models) const {
  for (const UWindowPlane* plane : planes)
    for (UWindow* window : plane->getWindows())
      if ((!className || isWindowOfClass(window, className)) && answersModel(window, "Models", models)) return window;
  return nullptr;
}

UWindow* UDesktop::findWindowAt(ui::Point screen) const {
  const ui::Hwnd under = ui::windowFromPoint(screen);
  // The added window is in no plane, so the climb below could not find it. It is matched only when
  // its own native window is directly under the point, not through a child window.
  if (addedWindow && under && addedWindow->getHandle() == under) return addedWindow;
  // Climbs from the native window under the point to the nearest one a plane lists. The style test
  // comes after the lookup, so our own top-level windows are still found. It is needed because the
  // parent call answers the owner for a top-level popup: a foreign dialog owned by one of our
  // windows would otherwise be reported as that window.
  for (ui::Hwnd h = under; h; h = ui::getParent(h)) {
    if (UWindow* window = findWindowByHandle(h)) return window;
    // A top-level window that is none of ours ends the climb.
    if (!(static_cast<uint32_t>(ui::getWindowLong(h, ui::GWL_STYLE)) & ui::WS_CHILD)) return nullptr;
  }
  return nullptr;
}

// Tests the window's own class only, not its root view as the model searches do. Matches are
// appended; `out` is not cleared first.
void UDesktop::collectWindowsOfClass(const char* className, std::vector<UWindow*>& out) const {
  for (const UWindowPlane* plane : planes)
    for (UWindow* window : plane->getWindows())
      if (!className || window->isKindOf(className)) out.push_back(window);
}

void UDesktop::collectWindowsForModel(const char* className, CmObject* model, std::vector<UWindow*>& out) const {
  if (!model) return;
  for (const UWindowPlane* plane : planes)
    for (UWindow* window : plane->getWindows())
      if ((!className || isWindowOfClass(window, className)) && answersModel(window, "Model", model)) out.push_back(window);
}

void UDesktop::collectWindowsForModels(const char* className, CmContainer* models, std::vector<UWindow*>& out) const {
  if (!models) return;
  for (const UWindowPlane* plane : planes)
    for (UWindow* window : plane->getWindows())
      if ((!className || isWindowOfClass(window, className)) && answersModel(window, "Models", models)) out.push_back(window);
}

void UDesktop::collectWindowsByControllerClass(const char* className, std::vector<UWindow*>& out) const {
  for (const UWindowPlane* plane : planes) {
    for (UWindow* window : plane->getWindows()) {
      FController* controller = window->getController();
      // The class test applies to the controller's object, not to the window or the controller.
      // Windows without a controller or object are left out even for a null class.
      CmObject* object = controller ? controller->getObject() : nullptr;
      if (object && (!className || object->isKindOf(className))) out.push_back(window);
    }
  }
}

UView* UDesktop::findViewsOfClass(const char* className, CmContainer* list, bool deep) {
  UView* first = nullptr;
  for (const UWindowPlane* plane : planes) {
    for (UWindow* window : plane->getWindows()) {
      UView* found = window->findViewsOfClass(className, list, deep);
      if (!first) first = found;
      // Without a list the first hit is enough. With one, the walk goes on so that the remaining
      // windows can add their views, and the first hit is still the answer.
      if (first && !list) return first;
    }
  }
  return first;
}

// --- Closing, broadcasting, panels -----------------------------------------------------------------

bool UDesktop::closeWindowsOfClass(const char* className) {
  bool closed = false;
  for (int32_t i = 0; i < kMaxBulkCloses; ++i) {
    // The search starts over after each close, since closing may change the planes. A window that
    // stays listed is found again each time, and the limit ends that loop; the answer tells that a
    // close was called, not that the window is gone.
    UWindow* window = findWindowOfClass(className);
    if (!window) break;
    window->close();
    closed = true;
  }
  return closed;
}

bool UDesktop::closeAllWindows() {
  // A refusal here leaves all windows untouched.
  if (!requestClose()) return false;
  for (UWindowPlane* plane : planes) {
    // Takes the front window anew each round instead of iterating, because closing one window may
    // take others off the plane.
    for (UWindow* front = plane->getFront(); front; front = plane->getFront()) {
      front->close();
      // A window that stayed listed would hold the loop forever.
      if (plane->getFront() == front) plane->removeSubview(front);
    }
  }
  return true;
}

int32_t UDesktop::handleMessage(FMessage& message) {
  // The copy is made when a plane's turn comes, so a window joining that plane during its walk
  // does not get the message. What the windows answer is dropped.
  for (const UWindowPlane* plane : planes) {
    // Receivers may close windows: walk a copy and pass over those that left meanwhile.
    const std::vector<UWindow*> windows = plane->getWindows();
    for (UWindow* window : windows)
      if (plane->contains(window)) window->handleMessage(message);
  }
  return 1;
}

void UDesktop::showPanels(bool show) {
  // A copy, since hiding or opening a panel may reorder or shrink the plane's list during the
  // walk.
  const std::vector<UWindow*> panels = getPanelPlane()->getWindows();
  UController* controller = UController::instance;
  // Without a controller there is no active window, so each panel that follows an existing owner
  // is passed over when showing.
  UWindow* active = controller ? controller->getActiveWindow() : nullptr;
  for (UWindow* panel : panels) {
    if (!getPanelPlane()->contains(panel)) continue;
    if (!show) {
      panel->hide();
      continue;
    }
    UWindow* owner = panel->getOwner();
    // Such a panel is passed over, not hidden: one that is already visible stays so.
    if ((panel->getStyle() & kFollowsOwner) && owner && owner != active) continue;
    panel->open();
  }
}

int32_t UDesktop::tile(bool horizontal, const std::vector<UWindow*>* windows, Exclusion excluded) {
  // The local copy outlives the arranging call that gets its address. A list given by the caller
  // is used even when no document is open.
  const std::vector<UWindow*> documents = getDocumentPlane()->getWindows();
  if (!windows && documents.empty()) return 0;
  return UWindow::tile(horizontal, windows ? windows : &documents, excluded);
}

int32_t UDesktop::cascade(const std::vector<UWindow*>* windows, Exclusion excluded) {
  const std::vector<UWindow*> documents = getDocumentPlane()->getWindows();
  if (!windows && documents.empty()) return 0;
  return UWindow::cascade(windows ? windows : &documents, excluded);
}

bool UDesktop::getArrangeArea(URectCoords& screen) const {
  screen = getDesktopRect();
  return !screen.isEmpty();
}

UDrawDevice* UDesktop::getDrawDevice(UPointCoords& offset) {
  // On the whole-display path `offset` is left as the caller set it.
  if (hasOwnDrawDevice()) return UWindow::getDrawDevice(offset);
  return UScreen::constructOnDisplay(*this);
}

// --- Dropped files ---------------------------------------------------------------------------------

bool UDesktop::dragEnter(const UPointCoords&, CmObject*) { return true; }
// Entering and leaving are accepted whatever the data is; dragOver decides whether it can be
// opened.
bool UDesktop::dragLeave(const UPointCoords&, CmObject*) { return true; }
namespace {

// What a drop answers when the dragged data was taken as a copy.
constexpr int32_t kDropCopied = 2;

// The paths among the dragged items, in their order.
std::vector<FPath*> droppedPaths(CmObject* data) {
  std::vector<FPath*> paths;
  // Null data or data of another class leaves the package null, the count 0 and the result empty.
  // Items that yield no path are skipped.
  auto* package = data && data->isKindOf("UDataPackage") ? static_cast<UDataPackage*>(data) : nullptr;
  for (int32_t i = 0, n = package ? package->count() : 0; i < n; ++i)
    if (auto* path = static_cast<FPath*>(package->at(i, "FPath"))) paths.push_back(path);
  return paths;
}

}  // namespace

bool UDesktop::dragOver(const UPointCoords&, CmObject* data) {
  IApplicationHooks* application = currentApplicationHooks();
  if (!application) return false;
  for (FPath* path : droppedPaths(data))
    if (application->canOpenFile(*path)) return true;
  return false;
}

int32_t UDesktop::drop(const UPointCoords&, CmObject* data) {
  UController* controller = UController::instance;
  // A plug-in's frame is no window of its own to bring forward.
  if (controller && controller->getMode() != UController::kPluginMode && controller->getFrameWindow())
    ui::setForegroundWindow(controller->getFrameWindow());
  IApplicationHooks* application = currentApplicationHooks();
  // In the loop below the open call must stand left of the `||`. The other way round, the first
  // success would short-circuit the rest and the remaining files would not be opened.
  bool opened = false;
  if (application) {
    // Each path counts, whatever became of the ones before it.
    for (FPath* path : droppedPaths(data)) opened = application->openFile(*path) || opened;
  }
  return opened ? kDropCopied : 0;
}

// --- Geometry --------------------------------------------------------------------------------------

URectCoords UDesktop::getDesktopRect() {
  if (ui::getSystemMetrics(ui::SM_CMONITORS) <= 1)
    return URectCoords{0, 0, ui::getSystemMetrics(ui::SM_CXFULLSCREEN), ui::getSystemMetrics(ui::SM_CYFULLSCREEN)};
  // The system gives an origin and a size, so the far edges are sums, and the origin can be
  // negative. With two 1920 by 1080 monitors, the second to the left of the primary, x is -1920
  // and the width 3840, which gives -1920, 0, 1920, 1080.
  const int32_t x = ui::getSystemMetrics(ui::SM_XVIRTUALSCREEN);
  const int32_t y = ui::getSystemMetrics(ui::SM_YVIRTUALSCREEN);
  return URectCoords{x, y, x + ui::getSystemMetrics(ui::SM_CXVIRTUALSCREEN), y + ui::getSystemMetrics(ui::SM_CYVIRTUALSCREEN)};
}

URectCoords UDesktop::getFrameClientRect() {
  // Zeroed first, so that without a controller the answer is an empty rectangle.
  ui::Rect r{};
  if (UController::instance) ui::getClientRect(UController::instance->getFrameWindow(), r);
  return URectCoords{0, 0, r.right - r.left, r.bottom - r.top};
}

void UDesktop::updateFrame() {
  // Uses the stored count, so updateMonitorCount must run first after a change. For two 1920 by
  // 1080 monitors side by side the frame is 0, 0, 3840, 1080, wherever the virtual screen begins.
  const bool one = monitorCount == 1;
  setFrame(URectCoords{0, 0, ui::getSystemMetrics(one ? ui::SM_CXFULLSCREEN : ui::SM_CXVIRTUALSCREEN),
                       ui::getSystemMetrics(one ? ui::SM_CYFULLSCREEN : ui::SM_CYVIRTUALSCREEN)},
           false);
}

int32_t UDesktop::updateMonitorCount() {
  // Kept at 1 or more even if the system reports none, so the single-monitor branches apply.
  monitorCount = std::max(1, ui::getSystemMetrics(ui::SM_CMONITORS));
  return monitorCount;
}

int32_t UDesktop::getPrimaryMonitorIndex() const {
  // A primary monitor beyond the listing limit is not seen, and the answer is then 0 as well.
  const std::vector<ui::MonitorInfo> screens = listedMonitors();
  for (size_t i = 0; i < screens.size(); ++i)
    if (screens[i].dwFlags & ui::MONITORINFOF_PRIMARY) return static_cast<int32_t>(i);
  return 0;
}

bool UDesktop::getMonitorRect(int32_t index, URectCoords& out, bool workArea) const {
  const std::vector<ui::MonitorInfo> screens = listedMonitors();
  if (index < 0 || static_cast<size_t>(index) >= screens.size()) {
    out = getFrame();
    return true;
  }
  out = coordsOf(workArea ? screens[index].rcWork : screens[index].rcMonitor);
  return true;
}

URectCoords& UDesktop::centerOnMainScreen(URectCoords& rect) {
  URectCoords area = getFrameClientRect();
  // Reads the count anew, so a monitor just plugged in counts. The result is in screen coordinates
  // with several monitors, but relative to the frame's client origin with one.
  if (updateMonitorCount() >= 2) getMonitorRect(getPrimaryMonitorIndex(), area, false);
  rect.centerIn(area);
  return rect;
}

bool UDesktop::moveRectOntoMonitor(const UPointCoords& point, URectCoords& rect, int32_t margin) {
  updateMonitorCount();
  for (const ui::MonitorInfo& screen : listedMonitors()) {
    URectCoords area = coordsOf(screen.rcMonitor);
    // The whole monitor is tested before the inset, so a point inside the margin still selects its
    // monitor. With a margin of 10 on a 1920 by 1080 monitor at the origin, the rectangle is kept
    // within 10, 10, 1910, 1070.
    if (!area.contains(point)) continue;
    area.inset(margin);
    rect.moveInside(area);
    return true;
  }
  return false;
}

int32_t UDesktop::getMonitorIndexAt(const UPointCoords& point) const {
  // Relies on the stored count without refreshing it. An answer of 0 can mean the first monitor or
  // that no monitor holds the point.
  if (monitorCount < 2) return 0;
  const std::vector<ui::MonitorInfo> screens = listedMonitors();
  for (size_t i = 0; i < screens.size(); ++i)
    if (coordsOf(screens[i].rcMonitor).contains(point)) return static_cast<int32_t>(i);
  return 0;
}

// --- The value under the mouse ---------------------------------------------------------------------

UControl* UDesktop::findControlUnderMouse(CmStr* name) const {
  UController* controller = UController::instance;
  if (!controller) return nullptr;
  const UPointCoords screen = controller->getMousePosition();
  UWindow* window = findWindowAt(ui::Point{screen.x, screen.y});
  if (!window) return nullptr;
  // The conversion changes its argument in place; `screen` is kept as it is for the tool tip
  // further down.
  UPointCoords local = screen;
  window->screenToLocal(local);
  std::vector<UView*> views;
  views.reserve(10);
  collectViewsAt(*window, local, views);
  // The last one found is the deepest; the first control from there decides.
  const auto found = std::find_if(views.rbegin(), views.rend(), [](UView* v) { return v->isKindOf("UControl"); });
  // Walking backwards passes views that are no controls: for a panel, a control and a plain view
  // inside it, the control is taken. Where siblings overlap, the one drawn later wins.
  if (found == views.rend()) return nullptr;
  auto* control = static_cast<UControl*>(*found);
  // The deepest control decides alone. If it offers no value, no control around or beneath it is
  // tried.
  if (!control->offersValue()) return nullptr;
  if (!name) return control;
  *name = control->getName();
  UValue* value = control->getValue();
  CmObject* valueController = value ? value->getController() : nullptr;
  if (name->isEmpty() && valueController) {
    // The value's controller answers by writing into this local string, which has to stay alive
    // until the text is copied into the name.
    CmString text;
    FMessage message("Get Value Name");
    message.setObject("Value", value, false);
    message.setObject("String", &text, false);
    valueController->handleMessage(message);
    *name = text.fText;
  }
  if (name->isEmpty()) {
    // The last resort for a name. The tool tip may depend on the position, so the point is
    // converted from the screen to the control's own coordinates.
    UPointCoords at = screen;
    control->screenToLocal(at);
    control->getToolTipText(*name, at);
  }
  return control;
}

namespace {

// A new proxy over the control's value, as its value face with the one reference.
IValue* proxyFaceOf(UControl& control) {
  // The non-throwing form turns a failed allocation into a null face, which the callers report as
  // no value.
  auto* proxy = new (std::nothrow) UValueProxy(control.getValue());
  return proxy ? proxy->asIValue() : nullptr;
}

// The window's face for outside code, without a new reference.
IUnknown* faceOf(UWindow* window) { return window ? window->getNativeInterface() : nullptr; }

}  // namespace

IValue* UDesktop::Lookup::getValueUnderMouse() {
  UControl* control = desktop.findControlUnderMouse(nullptr);
  // The reference that comes with the face passes to the caller, who must release it.
  return control ? proxyFaceOf(*control) : nullptr;
}

IUnknown* UDesktop::Lookup::getFrontDocument() { return faceOf(desktop.getFrontDocument()); }

IUnknown* UDesktop::Lookup::getFrontPanel() { return faceOf(desktop.getFrontPanel()); }

HRESULT UDesktop::Lookup::findValueUnderMouse(IValue** out, ITextSink* sink) {
  CmStr name;
  UControl* control = desktop.findControlUnderMouse(&name);
  IValue* face = control ? proxyFaceOf(*control) : nullptr;
  // With nowhere to put the face, its one reference is dropped here; otherwise the proxy would
  // leak when the caller asks only for the name.
  if (out) {
    *out = face;
  } else if (face) {
    face->release();
  }
  // The name goes out only together with a value: if a control was found but its proxy could not
  // be made, the sink gets the empty text, matching S_FALSE.
  if (sink) sink->takeText(face ? name.text() : "");
  return face ? S_OK : S_FALSE;
}
