#include "framework/ui/windows/controller/UController.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "framework/core/CmString.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDependencies.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UScreen.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/ui/windows/controller/UControllerHooks.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/UWindowDisabler.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/IApplicationHooks.h"
#include "framework/ui/windows/controller/UColorSpace.h"
#include "framework/ui/windows/controller/USecondInstance.h"
#include "framework/ui/windows/controller/UTimer.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/system/ModulePath.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

UController* UController::instance = nullptr;

IApplicationHooks* currentApplicationHooks() { return UController::instance ? UController::instance->getApplicationHooks() : nullptr; }

namespace {
bool startupFailedFlag = false;

uint64_t currentThreadKey() { return std::hash<std::thread::id>{}(std::this_thread::get_id()); }

// The five classes beside the frame's, each with its kind's procedure.
const char* const kWindowClasses[] = {"QuillmarkDocWindowClass", "QuillmarkFullScreenWindowClass",
                                      "QuillmarkPanelWindowClass", "QuillmarkPopupWindowClass",
                                      "QuillmarkModalWindowClass"};

CmStr& applicationName() {
  static CmStr name;
  return name;
}

std::string frameClassName() { return std::string(applicationName().text()) + "FrameWindowClass"; }
}  // namespace

bool UController::startupFailed() { return startupFailedFlag; }

const CmStr& UController::getApplicationPrefix() { return applicationName(); }

void UController::setApplicationPrefix(const char* name) { applicationName() = CmStr(name ? name : ""); }

UController::UController(int32_t mode, PlatformStart start) : mode(mode) {
  instance = this;
  mainThread = currentThreadKey();
  previousFacade = UControllerFacade::install(this);
  bool started = startPlatform() && (!start || start());
  if (started) {
    desktop = new UDesktop;
    // The shared offscreen covers the desktop: one monitor's size, else the virtual screen.
    UOffscreen::setSharedSizeSource([](int32_t& width, int32_t& height) {
      const URectCoords r = UDesktop::getDesktopRect();
      width = r.width();
      height = r.height();
      return width > 0 && height > 0;
    });
    started = startUp();
  }
  // The colour space measures the display, which needs the layer.
  if (plat::ui::isInitialized()) colorSpace = new UColorSpace;
  if (started) {
    UControllerHooks::get().controllerStarted();
    return;
  }
  quitting = true;
  startFailed = true;
  startupFailedFlag = true;
  clearEveryHookList();
}

UController::~UController() {
  // A message still queued for the controller (a mouse move asked for when tracking came back
  // on) must not reach it once it is gone.
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  if (!startFailed) UControllerHooks::get().controllerStopping();
  shutDown();
  cursorOwner = nullptr;
  cmRelease(cursor);
  cursor = nullptr;
  // The shared cursors go with the controller that showed them: the terminators below run only
  // after the application's start, and a controller made without it would leave them behind.
  UCursor::releaseShared();
  FTerminator::runAll();
  delete desktop;
  desktop = nullptr;
  UOffscreen::setSharedSizeSource(nullptr);
  cmRelease(colorSpace);
  if (ownsLayer) plat::ui::shutdown();
  if (UControllerFacade::get() == this) UControllerFacade::install(previousFacade);
  if (instance == this) instance = nullptr;
}

bool UController::startPlatform() {
  fillFolders();
  // A layer this controller started ends with it; one already running belongs to its starter.
  const bool running = plat::ui::isInitialized();
  if (!plat::ui::init()) return false;
  ownsLayer = !running;
  return true;
}

void UController::fillFolders() {
  const void* here = reinterpret_cast<const void*>(&UController::startupFailed);
  const std::string module = plat::shell::moduleFolder(here);
  std::string state = plat::shell::userDataFolder();
  // The state folder is made when missing; the module's folder stands in when that fails.
  if (state.empty() || (::mkdir(state.c_str(), 0700) != 0 && errno != EEXIST)) state = module;
  folders[kModuleFolder - 1] = module;
  folders[kSystemFolder - 1] = plat::shell::systemFolder();
  folders[kTemporaryFolder - 1] = plat::shell::temporaryFolder();
  folders[kStateFolder - 1] = state;
  const std::string path = plat::sys::moduleFilePath(here);
  moduleFileName = path.substr(path.find_last_of('/') + 1);
}

bool UController::startUp() {
  plat::ui::WindowClass frame;
  frame.name = frameClassName();
  frame.proc = &UController::frameWindowProc;
  if (!plat::ui::registerClass(frame)) return false;
  for (const char* name : kWindowClasses) {
    plat::ui::WindowClass windowClass;
    windowClass.name = name;
    windowClass.proc = UWindow::procForClass(name);
    if (!plat::ui::registerClass(windowClass)) return false;
  }
  classesRegistered = true;
  // The frame is never shown (mode 0 runs as mode 1) and its client child stays inert.
  // A later start hands its command line to the first and ends here.
  if (!claimFirstStart()) return false;
  const FramePlacement place = startPlacement();
  frameWindow = plat::ui::createWindowEx(0, frame.name, applicationName().text(), plat::ui::WS_OVERLAPPEDWINDOW,
                                         place.left, place.top, place.width, place.height, plat::ui::Hwnd(), 0);
  if (!frameWindow) return false;
  clientWindow = plat::ui::createWindowEx(0, "MDIClient", "", plat::ui::WS_CHILD, 0, 0, 0, 0, frameWindow, 0);
  registerFrameDropTarget();
  if (secondInstance) secondInstance->start(frameWindow);
  return plat::ui::setTimer(frameWindow, kIdleTimerId, kIdleIntervalMs) == kIdleTimerId;
}

void UController::shutDown() {
  // No later start may post to a frame that is going.
  secondInstance.reset();
  // A plug-in's frame has no place of its own to remember, nor has a frame that never started.
  if (frameWindow && mode != kPluginMode && !startFailed) {
    plat::ui::Rect r{};
    if (plat::ui::getWindowRect(frameWindow, r)) {
      writeFramePlacement(FramePlacement{plat::ui::isZoomed(frameWindow), r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
  }
  // The frame's end ends every native timer; the entries are released with it.
  while (!timers.empty()) stopTimer(timers.back());
  if (frameWindow) {
    plat::ui::killTimer(frameWindow, kIdleTimerId);
    revokeFrameDropTarget();
    plat::ui::Hwnd frame = frameWindow;
    frameWindow = plat::ui::Hwnd();
    clientWindow = plat::ui::Hwnd();
    plat::ui::destroyWindow(frame);
  }
  if (!classesRegistered) return;
  classesRegistered = false;
  plat::ui::unregisterClass(frameClassName());
  for (const char* name : kWindowClasses) plat::ui::unregisterClass(name);
}

namespace {
std::string placementKey() {
  return std::string("Software\\") + UController::instance->getCompanyName().text() + "\\" + applicationName().text();
}

void putLittle(uint8_t* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t getLittle(const uint8_t* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(v);
}
}  // namespace

bool UController::readFramePlacement(FramePlacement& out) const {
  namespace reg = plat::registry;
  reg::HKEY key = nullptr;
  if (!instance || reg::openKey(reg::HKEY_CURRENT_USER, placementKey().c_str(), &key) != reg::ERROR_SUCCESS) return false;
  uint8_t data[64];
  reg::DWORD type = 0;
  reg::DWORD size = sizeof data;
  const bool read = reg::queryValue(key, "Framewindow", &type, data, &size) == reg::ERROR_SUCCESS;
  reg::closeKey(key);
  // Only the exact record is trusted; anything else keeps the defaults.
  if (!read || type != reg::REG_BINARY || size != 20) return false;
  out = FramePlacement{getLittle(data) != 0, getLittle(data + 4), getLittle(data + 8), getLittle(data + 12), getLittle(data + 16)};
  return true;
}

bool UController::writeFramePlacement(const FramePlacement& p) const {
  namespace reg = plat::registry;
  reg::HKEY key = nullptr;
  if (!instance || reg::createKey(reg::HKEY_CURRENT_USER, placementKey().c_str(), &key) != reg::ERROR_SUCCESS) return false;
  uint8_t data[20];
  putLittle(data, p.maximized ? 1 : 0);
  putLittle(data + 4, p.left);
  putLittle(data + 8, p.top);
  putLittle(data + 12, p.width);
  putLittle(data + 16, p.height);
  const bool written = reg::setValue(key, "Framewindow", reg::REG_BINARY, data, sizeof data) == reg::ERROR_SUCCESS;
  reg::closeKey(key);
  return written;
}

UController::FramePlacement UController::startPlacement() const {
  FramePlacement p{false, 0, 0, plat::ui::getSystemMetrics(plat::ui::SM_CXMAXTRACK) - 20,
                   plat::ui::getSystemMetrics(plat::ui::SM_CYMAXTRACK) - 50};
  if (mode == kPluginMode || !readFramePlacement(p)) return p;
  const URectCoords desk = UDesktop::getDesktopRect();
  const int32_t deskLeft = desk.left + 50, deskTop = desk.top + 50;
  const int32_t deskRight = desk.right - 50, deskBottom = desk.bottom - 50;
  const bool overlaps = std::min(p.left + p.width, deskRight) >= std::max(p.left, deskLeft) &&
                        std::min(p.top + p.height, deskBottom) >= std::max(p.top, deskTop);
  if (!overlaps) {
    p.left = 0;
    p.top = 0;
  }
  return p;
}

FNPath* UController::getStandardFolder(int32_t type) const {
  if (type < kModuleFolder || type > kStateFolder) return nullptr;
  const std::string& folder = folders[type - 1];
  if (folder.empty()) return nullptr;
  return new FNPath(folder.c_str(), FPath::kFolder);
}

FNPath* UController::getShellFolder(const char* name) const {
  if (!name || std::string(name) != "AppData") return nullptr;
  return getStandardFolder(kStateFolder);
}

void UController::setFocusView(UView* view) {
  if (!view) return;
  // The view's window remembers it and, once activated, hands it back as the focus view.
  if (auto* window = dynamic_cast<UWindow*>(view->getWindow())) {
    window->setFocusView(view);
    activateWindow(window);
  }
  focusView = view;
}

void UController::clearFocusView() {
  if (focusView && focusView == trackingView) trackingView = nullptr;
  focusView = nullptr;
}

void UController::deactivateFocus() {
  UView* old = std::exchange(focusView, nullptr);
  if (!old) return;
  if (old == trackingView) trackingView = nullptr;
  if (auto* window = dynamic_cast<UWindow*>(old->getWindow()); window && window->getFocusView() == old)
    window->setFocusView(nullptr);
  if (!old->isDrawDeferred()) old->drawFocus(false);
  old->focusLost();
}

// The tracking view hears a release where the mouse is, so it closes its gesture as usual.
void UController::endTracking() {
  UView* view = trackingView;
  if (!view) return;
  trackingView = nullptr;
  UPointCoords where = getMousePosition();
  view->screenToLocal(where);
  view->mouseUp(where);
}

void UController::viewRemoved(UView* view) {
  if (!view) return;
  if (focusView == view) focusView = nullptr;
  if (trackingView == view) trackingView = nullptr;
  if (enteredView == view) enteredView = nullptr;
  if (modalWindow == view) modalWindow = nullptr;
  if (activeWindow == view) activeWindow = nullptr;
  if (cursorOwner == view) {
    cursorOwner = nullptr;
    cmRelease(cursor);
  }
  removeIdleView(view);
}

void UController::addIdleView(UView* view) {
  if (view && std::find(idleViews.begin(), idleViews.end(), view) == idleViews.end()) idleViews.push_back(view);
}

void UController::removeIdleView(UView* view) {
  idleViews.erase(std::remove(idleViews.begin(), idleViews.end(), view), idleViews.end());
}

UCursor* const UController::kCurrentCursor = reinterpret_cast<UCursor*>(~uintptr_t{0});

namespace {
plat::ui::Hcursor arrowOr(UCursor* cursor) {
  return cursor ? cursor->getHandle() : plat::ui::loadCursor(0, plat::ui::IDC_ARROW);
}
}  // namespace

bool UController::setCursor(UCursor* newCursor, UView* owner) {
  if (newCursor == kCurrentCursor) {
    // The wait cursor stays until it is switched off; showing "the current one" means it.
    plat::ui::setCursor(isWaitCursor() ? plat::ui::loadCursor(0, plat::ui::IDC_WAIT) : arrowOr(cursor));
    return true;
  }
  // A cursor the desktop set for the whole screen is not taken over by a view, and nothing is
  // taken while the wait cursor is on; the reference handed over is let go all the same.
  const bool refused = (desktop && cursorOwner == desktop && newCursor && owner) || isWaitCursor() ||
                       (!newCursor && owner && owner != cursorOwner);
  if (refused) {
    cmRelease(newCursor);
    return false;
  }
  if (newCursor && newCursor == cursor && owner == cursorOwner) {
    newCursor->release();
    return true;
  }
  UCursor* old = cursor;
  cursor = newCursor;
  cursorOwner = newCursor ? owner : nullptr;
  plat::ui::setCursor(arrowOr(cursor));
  cmRelease(old);
  return true;
}

namespace {
bool waitCursorOn = false;
}  // namespace

void UController::setWaitCursor(bool on) {
  waitCursorOn = on;
  if (on) {
    plat::ui::setCursor(plat::ui::loadCursor(0, plat::ui::IDC_WAIT));
  } else {
    plat::ui::setCursor(arrowOr(cursor));
  }
}

bool UController::isWaitCursor() const { return waitCursorOn; }

UPointCoords UController::getMousePosition() {
  plat::ui::Point p{};
  plat::ui::getCursorPos(p);
  return UPointCoords{p.x, p.y};
}

void UController::setMousePosition(UPointCoords point) { plat::ui::setCursorPos(point.x, point.y); }

int32_t UController::getMouseButtons() {
  int32_t buttons = 0;
  if (plat::ui::getAsyncKeyState(plat::ui::VK_LBUTTON) < 0) buttons |= kPrimaryButton;
  if (plat::ui::getAsyncKeyState(plat::ui::VK_MBUTTON) < 0) buttons |= kMiddleButton;
  if (plat::ui::getAsyncKeyState(plat::ui::VK_RBUTTON) < 0) buttons |= kSecondaryButton;
  return buttons;
}

int32_t UController::getModifierKeys() {
  // Meta is the Super keys: a keyboard here has no Windows keys, whose presses windows ignore.
  int32_t bits = 0;
  if (plat::ui::getKeyState(plat::ui::VK_SHIFT) < 0) bits |= kShift;
  if (plat::ui::getKeyState(plat::ui::VK_MENU) < 0) bits |= kAlt;
  if (plat::ui::getKeyState(plat::ui::VK_CONTROL) < 0) bits |= kCtrl;
  if (plat::ui::getKeyState(plat::ui::VK_META) < 0) bits |= kMeta;
  modifiers = bits;
  return bits;
}

bool UController::isEscapePressed() const { return plat::ui::getAsyncKeyState(plat::ui::VK_ESCAPE) != 0; }

bool UController::translateAppCommand(int32_t command, uint32_t keyState, UKeyCode& out) {
  // Commands 14 down to 9 map to the media keys in the keys' own order.
  if (command < 9 || command > 14) return false;
  out = UKeyCode(0, static_cast<uint8_t>(UKeyCode::kPlay + (14 - command)), 0);
  if (keyState & plat::ui::MK_CONTROL) out.modifiers |= UKeyCode::kCtrl;
  if (keyState & plat::ui::MK_SHIFT) out.modifiers |= UKeyCode::kShift;
  return true;
}

void UController::setScreenSaverActive(bool active) { screenSaverActive = active; }

bool UController::isMainThread() const { return currentThreadKey() == mainThread.load(); }

void UController::adoptThread() {
  mainThread.store(currentThreadKey());
  // Alerts asked on this thread are shown here from now on: the thread that started the
  // controller no longer delivers the messenger's messages, so a question carried there would
  // only wait out its time limit.
  if (FAlertFromThread::hasUserInterfaceThread()) FAlertFromThread::attachUserInterfaceThread();
}

void UController::onIdle(bool throttle) {
  if (inIdle) return;
  activatePendingPlane();
  uint32_t now = plat::ui::tickCount();
  if (throttle) {
    if (static_cast<int32_t>(nextTick - now) > 5) {
      plat::ui::sleep(5);
      now += 5;
    }
    nextTick = now + kIdleIntervalMs;
  }
  trackMouse();
  inIdle = true;
  ++idlePasses;
  // A view may leave the list from its own idle call: walk a copy, skipping views gone meanwhile.
  const std::vector<UView*> views = idleViews;
  for (UView* view : views) {
    if (std::find(idleViews.begin(), idleViews.end(), view) != idleViews.end()) view->idle(now);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(receiverLock);
    if (!idleReceivers.empty()) {
      FMessage message("Idle");
      message.setInt("CurrentTicks", now);
      // Receivers may come and go from their own call: removeIdleReceiver keeps the walk's
      // position on the receiver that follows, so none is skipped and none is called twice.
      dispatchingIdle = true;
      for (nextIdleReceiver = 0; nextIdleReceiver < idleReceivers.size();)
        idleReceivers[nextIdleReceiver++]->handleMessage(message);
      dispatchingIdle = false;
    }
    runIdleTasks();
  }
  releaseDeferred();
  inIdle = false;
  deliverPosted();
  releaseDeferred();
  serveHeldWindow();
}

bool UController::poll() {
  // A tracking loop's step: the host of a plug-in gets its turn meanwhile.
  plat::ui::lendLoopWait();
  onIdle(true);
  getModifierKeys();
  plat::ui::Msg msg{};
  if (plat::ui::peekMessage(msg, plat::ui::Hwnd(), plat::ui::WM_PAINT, plat::ui::WM_PAINT, plat::ui::PM_REMOVE)) {
    plat::ui::dispatchMessage(msg);
  }
  if (plat::ui::peekMessage(msg, plat::ui::Hwnd(), plat::ui::WM_TIMER, plat::ui::WM_TIMER, plat::ui::PM_REMOVE)) {
    plat::ui::dispatchMessage(msg);
  }
  return true;
}

void UController::serveLentWait(uint32_t budgetMs) {
  if (servingLentWait) return;
  servingLentWait = true;
  namespace ui = plat::ui;
  ui::Msg msg{};
  while (ui::peekMessage(msg, ui::Hwnd(), 0, 0, ui::PM_REMOVE | ui::PM_QS_INPUT)) {
    if (msg.message != ui::WM_QUIT) continue;
    // The input filter lets it through once no input is left: it stays for this layer's loop.
    ui::postQuitMessage(static_cast<int32_t>(msg.wParam));
    break;
  }
  struct Range {
    uint32_t lo, hi, pm;
  };
  static constexpr Range kServed[] = {
      {ui::WM_PAINT, ui::WM_PAINT, ui::PM_QS_PAINT},
      {ui::WM_TIMER, ui::WM_TIMER, ui::PM_QS_POSTMESSAGE},
      {ui::WM_USER, 0xFFFF, ui::PM_QS_POSTMESSAGE},
  };
  const ui::Msg outer = currentMessage;
  const uint32_t start = ui::tickCount();
  for (bool served = true; served && ui::tickCount() - start < budgetMs;) {
    served = false;
    for (const Range& range : kServed) {
      if (!ui::peekMessage(msg, ui::Hwnd(), range.lo, range.hi, ui::PM_REMOVE | range.pm)) continue;
      currentMessage = msg;
      // The call came through the plug-in's frames: nothing of ours may unwind through them.
      try {
        ui::dispatchMessage(msg);
        afterDispatch();
      } catch (...) {
      }
      served = true;
    }
  }
  try {
    deliverPosted();
  } catch (...) {
  }
  currentMessage = outer;
  servingLentWait = false;
}

void UController::processPendingMessagesFor(uint32_t budgetMs) {
  if (pendingBlocked) return;
  const uint32_t start = plat::ui::tickCount();
  while (plat::ui::tickCount() - start < budgetMs && hasPendingMessages()) processMessage();
  deliverPosted();
}

bool UController::setIdleSuppressed(bool on) { return std::exchange(inIdle, on); }

void UController::addIdleReceiver(CmObject* receiver) {
  if (!receiver) return;
  std::lock_guard<std::recursive_mutex> lock(receiverLock);
  if (std::find(idleReceivers.begin(), idleReceivers.end(), receiver) == idleReceivers.end()) {
    idleReceivers.push_back(receiver);
  }
}

void UController::removeIdleReceiver(CmObject* receiver) {
  std::lock_guard<std::recursive_mutex> lock(receiverLock);
  const auto found = std::find(idleReceivers.begin(), idleReceivers.end(), receiver);
  if (found == idleReceivers.end()) return;
  const auto position = static_cast<size_t>(found - idleReceivers.begin());
  idleReceivers.erase(found);
  if (dispatchingIdle && position < nextIdleReceiver) --nextIdleReceiver;
}

void UController::releaseLater(CmObject* object) {
  if (!object) return;
  std::lock_guard<std::mutex> lock(deferredLock);
  deferredRelease.push_back(object);
}

void UController::releaseAfterModalLoop(CmObject* object) {
  if (!object) return;
  std::lock_guard<std::mutex> lock(deferredLock);
  afterModalRelease.push_back(object);
}

void UController::releaseDeferred() {
  std::vector<CmObject*> due;
  {
    std::lock_guard<std::mutex> lock(deferredLock);
    due.swap(deferredRelease);
    if (!modalLoop) {
      due.insert(due.end(), afterModalRelease.begin(), afterModalRelease.end());
      afterModalRelease.clear();
    }
  }
  // Released outside the lock: a release may hand further objects to the list.
  for (CmObject* object : due) object->release();
}

void UController::postNotification(CmObject* receiver, const char* text) {
  if (!receiver || !FMessenger::instance) return;
  auto* message = new FMessage("Notification");
  message->setObject("Text", new CmString(text ? text : ""), true);
  FMessenger::instance->post(receiver, message, false);
}

int32_t UController::handleMessage(FMessage& message) {
  if (message.isMessage("Notification")) {
    const auto* text = dynamic_cast<const CmString*>(message.getObject("Text"));
    FAlertFromThread::show(FAlertFromThread::kNotice, text ? text->text() : "", nullptr, nullptr, nullptr, nullptr);
    return 1;
  }
  if (message.isMessage("triggerMouseMove")) {
    dispatchMouseMove(getMousePosition());
    return 1;
  }
  return 0;
}

void UController::deliverPosted() {
  if (FMessenger::instance) FMessenger::instance->dispatchPending();
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
}

void UController::afterDispatch() {
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
  deliverPosted();
}

bool UController::processMessage() {
  try {
    plat::ui::Msg msg{};
    if (!plat::ui::getMessage(msg, plat::ui::Hwnd(), 0, 0)) {
      // In a plug-in a WM_QUIT only ends the loops that run (its host is quitting): the host's
      // process is the host's to end.
      if (mode != kPluginMode) quit();
    } else {
      currentMessage = msg;
      if (msg.message != plat::ui::WM_TIMER) {
        lastMessageTime = msg.time;
        messageTimeSeen = true;
      }
      bool taken = false;
      switch (msg.message) {
        case plat::ui::WM_KEYDOWN:
        case plat::ui::WM_KEYUP:
        case plat::ui::WM_SYSKEYDOWN:
        case plat::ui::WM_SYSKEYUP:
          getModifierKeys();
          taken = routeKeyMessage(msg);
          break;
        case plat::ui::WM_LBUTTONDOWN:
        case plat::ui::WM_LBUTTONUP:
        case plat::ui::WM_RBUTTONDOWN:
        case plat::ui::WM_RBUTTONUP:
        case plat::ui::WM_MBUTTONDOWN:
        case plat::ui::WM_MBUTTONUP:
          getModifierKeys();
          taken = !passesModalFilter(msg);
          break;
        case plat::ui::WM_MOUSEMOVE:
        case plat::ui::WM_MOUSEWHEEL:
          taken = !passesModalFilter(msg);
          break;
        default:
          break;
      }
      if (!taken) {
        plat::ui::translateMessage(msg);
        plat::ui::dispatchMessage(msg);
      }
    }
    afterDispatch();
    updatePendingMenus();
  } catch (const std::exception&) {
    // A failed dispatch must not leave the mouse dead.
    mouseTrackingSuspended = false;
  } catch (...) {
    mouseTrackingSuspended = false;
  }
  return !quitting;
}

bool UController::hasPendingMessages() const {
  plat::ui::Msg msg{};
  return plat::ui::getQueueStatus(plat::ui::QS_ALLEVENTS) != 0 &&
         plat::ui::peekMessage(msg, plat::ui::Hwnd(), 0, 0, plat::ui::PM_NOREMOVE);
}

bool UController::processNextMessage() {
  if (hasPendingMessages()) {
    processMessage();
  } else {
    deliverPosted();
  }
  return true;
}

void UController::processPendingMessages() {
  if (pendingBlocked) return;
  while (hasPendingMessages()) processMessage();
  deliverPosted();
}

UTimer* UController::startTimer(CmObject* receiver, int32_t id, int32_t milliseconds) {
  if (!frameWindow || milliseconds < 0) return nullptr;
  auto* timer = new UTimer(receiver, id, milliseconds);
  const auto key = reinterpret_cast<uintptr_t>(timer);
  timer->nativeId = plat::ui::setTimer(frameWindow, key, static_cast<uint32_t>(milliseconds));
  if (!timer->nativeId) {
    timer->release();
    return nullptr;
  }
  timers.push_back(timer);
  return timer;
}

void UController::stopTimer(CmObject* entry) {
  const auto it = std::find_if(timers.begin(), timers.end(), [entry](const UTimer* t) { return t == entry; });
  if (it == timers.end()) return;
  UTimer* timer = *it;
  timers.erase(it);
  if (frameWindow) plat::ui::killTimer(frameWindow, timer->nativeId);
  timer->nativeId = 0;
  timer->release();
}

void UController::deliverTimer(uintptr_t nativeId) {
  // A late message for a stopped timer finds no entry: the id is never taken for a pointer.
  const auto it = std::find_if(timers.begin(), timers.end(), [nativeId](const UTimer* t) { return t->nativeId == nativeId; });
  if (it == timers.end() || !(*it)->receiver) return;
  UTimer* timer = *it;
  FMessage message("Timer");
  message.setObject("Timer", timer, false);
  timer->receiver->handleMessage(message);
}

void UTimer::stop() {
  if (UController::instance) UController::instance->stopTimer(this);
}

intptr_t UController::frameWindowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (instance && (instance->frameWindow == hwnd || !instance->frameWindow)) {
    return instance->handleFrameMessage(hwnd, msg, wParam, lParam);
  }
  return plat::ui::defWindowProc(hwnd, msg, wParam, lParam);
}

void UController::revokeFrameDropTarget() {
  if (!frameDropTarget) return;
  if (frameWindow) plat::ui::revokeDragDrop(frameWindow);
  delete std::exchange(frameDropTarget, nullptr);
}

void UController::registerFrameDropTarget() {
  revokeFrameDropTarget();
  if (!frameWindow || !desktop) return;
  frameDropTarget = UWindow::makeDropTarget(*desktop);
  if (frameDropTarget && plat::ui::registerDragDrop(frameWindow, frameDropTarget) != S_OK)
    delete std::exchange(frameDropTarget, nullptr);
}

void UController::setAppActive(bool active) {
  if (active == appActive) return;
  appActive = active;
  const bool underModal = UNativeModalGuard::getCount() > 0 || UWindowDisabler::getNestingCount() > 0;
  if (desktop && !(UWindowDisabler::isOwnerLockMode() && underModal)) desktop->showPanels(active);
}

intptr_t UController::handleFrameMessage(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  switch (msg) {
    case plat::ui::WM_TIMER:
      if (wParam == kIdleTimerId) {
        onIdle(true);
      } else {
        deliverTimer(wParam);
      }
      return 0;
    case plat::ui::WM_CLOSE:
      // A plug-in's frame belongs to the host's process: closing it never quits.
      if (mode != kPluginMode) quit();
      return 0;
    case plat::ui::WM_DESTROY:
      if (hwnd == frameWindow) {
        revokeFrameDropTarget();
        frameWindow = plat::ui::Hwnd();
        clientWindow = plat::ui::Hwnd();
        // A frame destroyed from outside ends the program; a plug-in's host goes on.
        if (mode != kPluginMode) plat::ui::postQuitMessage(0);
      }
      return 0;
    case plat::ui::WM_DISPLAYCHANGE:
      if (desktop) desktop->updateMonitorCount();
      if (colorSpace) colorSpace->displayChanged();
      UOffscreen::recreateSharedBitmap();
      break;
    case plat::ui::WM_SETCURSOR:
      if ((lParam & 0xFFFF) != plat::ui::HTCLIENT) break;
      setCursor(kCurrentCursor, nullptr);
      return 1;
    case plat::ui::WM_COMMAND:
    case plat::ui::WM_INITMENUPOPUP:
      // The application's bar hangs in the frame: its choices and drop-downs go to it.
      if (CmObject* bar = UControllerHooks::get().getMenuBar()) {
        FMessage message(msg == plat::ui::WM_COMMAND ? "MenuCommand" : "MenuSelectNative");
        if (msg == plat::ui::WM_COMMAND) {
          message.setInt("Id", plat::ui::loWord(wParam));
          message.setInt("Control", lParam);
        } else {
          message.setInt("Menu", static_cast<int64_t>(plat::ui::getMenu(hwnd).raw()));
          message.setInt("SubMenu", static_cast<int64_t>(wParam));
        }
        bar->handleMessage(message);
        return 0;
      }
      break;
    case USecondInstance::kHandOverMessage:
      handOverReceived(wParam);
      return 0;
    case plat::ui::WM_ACTIVATEAPP:
      if (!quitting) setAppActive(wParam != 0 && !plat::ui::isIconic(hwnd));
      break;
    default:
      break;
  }
  return plat::ui::defWindowProc(hwnd, msg, wParam, lParam);
}
