// UController: the platform controller, one per process, on the user-interface thread. It owns
// the module's paths and the standard folders, registers the window classes, keeps the hidden
// frame window whose 10 ms timer drives the idle tick, and knows the focus, tracking and idle
// views, the cursor and the modifier keys. It answers the drawing layer's and the views'
// questions through the controller facade.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/windows/controller/IController.h"
#include "framework/ui/windows/controller/USecondInstance.h"
#include "framework/ui/windows/controller/UTimer.h"
#include "platform/system/Handle.h"

class FNPath;
namespace plat::ui {
class DropTarget;
}
class IApplicationHooks;
class IMenu;
class UApplication;
class UColorSpace;
class UDesktop;
class UTimer;
class UWindow;
struct UKeyCode;

class UController : public CmObject, public UControllerFacade {
 public:
  CM_CLASS_NAME_OPERATIONS(UController, CmObject)
  CmObject* clone() const override { return nullptr; }  // one per process
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  // "Notification" shows its "Text" in an alert; "triggerMouseMove" is taken. Both answer 1.
  int32_t handleMessage(FMessage& message) override;

  // The controller modes: 0 an MDI application (runs as 1 here), 1 top-level windows with a
  // frame that is never shown, 3 a plug-in inside a host.
  enum Mode : int32_t { kMdiMode = 0, kApplicationMode = 1, kPluginMode = 3 };
  // The standard folders: 1 this module's, 2 the system's, 3 the temporary, 4 the per-user
  // state folder. 0 and anything else give null.
  enum StandardFolder : int32_t { kModuleFolder = 1, kSystemFolder = 2, kTemporaryFolder = 3, kStateFolder = 4 };
  // The id of the frame's idle timer and its interval.
  static constexpr uintptr_t kIdleTimerId = 1;
  static constexpr uint32_t kIdleIntervalMs = 10;
  // How long the editor's idle may spend on pending messages.
  static constexpr uint32_t kEditorMessageBudgetMs = 8;

  // Answers whether the platform could be started (a test seam; null: nothing more to check).
  using PlatformStart = bool (*)();

  // The process-wide controller; null before one is made and after it is destroyed.
  static UController* instance;
  // Set when a controller's start-up failed; never cleared.
  static bool startupFailed();

  // Starts up; when that fails the controller quits and clears the hook lists unrun.
  explicit UController(int32_t mode = kApplicationMode, PlatformStart start = nullptr);
  UController(const UController&) = delete;
  UController& operator=(const UController&) = delete;
  // Shuts down, then runs the terminators (they run only when the initializers were run).
  ~UController() override;

  // Registers the six window classes and makes the frame with its idle timer.
  bool startUp();
  // Drops the timer, the windows and the classes; safe to call twice.
  void shutDown();

  // --- Paths and system --------------------------------------------------------------------------
  const char* getModuleFolder() override { return folders[kModuleFolder - 1].c_str(); }
  const std::string& getModuleFileName() const { return moduleFileName; }
  // A new path the caller owns, or null.
  FNPath* getStandardFolder(int32_t type) const;
  // "AppData" answers the state folder; any other name null.
  FNPath* getShellFolder(const char* name) const;
  const CmStr& getCompanyName() const { return companyName; }
  void setCompanyName(const char* name) { companyName = CmStr(name ? name : ""); }
  // The frame class's prefix: the application's name, set before the controller starts up.
  static const CmStr& getApplicationPrefix();
  static void setApplicationPrefix(const char* name);
  // Always 8: no Windows version applies.
  static int32_t getOSVersion() { return 8; }
  plat::ui::Hwnd getFrameWindow() const { return frameWindow; }
  plat::ui::Hwnd getClientWindow() const { return clientWindow; }
  // Files dropped on the frame go to the desktop: registers a new drop target of the windows'
  // factory bound to the desktop for the frame window, in place of the one before (none without
  // a factory).
  void registerFrameDropTarget();
  plat::ui::DropTarget* getFrameDropTarget() const { return frameDropTarget; }

  // The frame's stored placement: "Framewindow" of the settings store under the company's and
  // the application's key, 20 little-endian bytes (maximized flag, left, top, width, height).
  struct FramePlacement {
    bool maximized = false;
    int32_t left = 0, top = 0, width = 0, height = 0;
  };
  // False when no value of exactly 20 bytes is stored.
  bool readFramePlacement(FramePlacement& out) const;
  bool writeFramePlacement(const FramePlacement& placement) const;
  // The frame's start rectangle: the stored one, moved to (0, 0) when it lies outside the desktop
  // shrunk by 50 on every side; else the default. Mode 3 reads nothing.
  FramePlacement startPlacement() const;

  // --- Application -------------------------------------------------------------------------------
  UApplication* getApplication() const { return application; }
  void setApplication(UApplication* app) { application = app; }
  bool isAppActive() const { return appActive; }
  // A change of the application's activation: the desktop shows (active) or hides its panels,
  // except in owner-lock (plug-in) mode while a native modal dialog or a modal lock is in progress,
  // whose own activation changes would otherwise flash the panels over it.
  void setAppActive(bool active);
  bool isQuitting() const { return quitting; }
  void quit() { quitting = true; }
  int32_t getMode() const { return mode; }
  // A custom MDI client background needs mode 0, which is not built.
  bool setClientBackground(uint32_t color) { (void)color; return false; }

  // --- Focus, tracking and idle views ------------------------------------------------------------
  UView* getFocusView() override { return focusView; }
  void setFocusView(UView* view) override;
  void clearFocusView() override;
  // The focus view loses the focus: its window forgets it, its focus mark goes and it hears
  // focus-lost (a text edit commits what was typed). No view has the focus afterwards.
  void deactivateFocus();
  UView* getTrackingView() override { return trackingView; }
  void setTrackingView(UView* view) override { trackingView = view; }
  void endTracking() override;
  CmObject* getMessageReceiver() override { return this; }
  void viewRemoved(UView* view) override;
  void addIdleView(UView* view) override;
  void removeIdleView(UView* view) override;
  const std::vector<UView*>& getIdleViews() const { return idleViews; }

  // --- Cursor, mouse and keys --------------------------------------------------------------------
  // The cursor shown over views (null: the arrow) and the view that set it. The caller's
  // reference is taken over, also when the request is refused, and released when the cursor is
  // replaced; a cursor without a handle shows nothing. Clearing only takes when `owner` is the
  // one that set it, so a view leaving cannot clear another's cursor. Answers whether the
  // cursor is the stored one now.
  bool setCursor(UCursor* cursor, UView* owner) override;
  UCursor* getCursor() const { return cursor; }
  UView* getCursorOwner() const { return cursorOwner; }
  void setWaitCursor(bool on);
  bool isWaitCursor() const;
  UPointCoords getMousePosition() override;
  void setMousePosition(UPointCoords point) override;
  int32_t getMouseButtons() override;
  int32_t getMouseEventButtons() override { return mouseEventButtons; }
  void setMouseEventButtons(int32_t buttons) { mouseEventButtons = buttons; }
  int32_t getModifierKeys() override;
  int32_t getCachedModifiers() override { return modifiers; }
  bool isEscapePressed() const;
  // While set, the tool-tip collection follows the mouse over the front window; the application's
  // preferences switch it.
  void setToolTipsOption(bool on) { toolTipsOption = on; }
  // A media command (play/pause 14, stop 13, previous 12, next 11, volume up 10 and down 9) as its
  // key, with Ctrl and Shift from the message's key state (MK_ flags). False for other commands.
  static bool translateAppCommand(int32_t command, uint32_t keyState, UKeyCode& out);
  // Keeps the bookkeeping only: the display's own setting is left alone.
  void setScreenSaverActive(bool active);

  // --- Timers ------------------------------------------------------------------------------------
  // A running timer with one reference, held by its owner; null when the layer refuses it. The
  // timer's id on the frame is its address, used only to find it in the list.
  UTimer* startTimer(CmObject* receiver, int32_t id, int32_t milliseconds) override;
  // Stops a running timer and releases it; a timer not in the list is left alone.
  void stopTimer(CmObject* timer) override;
  size_t getTimerCount() const { return timers.size(); }

  // --- The pump ----------------------------------------------------------------------------------
  // Takes one message (waiting for it), dispatches it and runs the after-dispatch steps: deferred
  // changes, posted messages, deferred changes again. Answers whether the controller goes on.
  bool processMessage();
  // One message when there is one, else posted messages and deferred changes.
  bool processNextMessage();
  // Every message there is now, then posted messages and deferred changes; nothing while blocked.
  void processPendingMessages();
  void setPendingMessagesBlocked(bool blocked) { pendingBlocked = blocked; }
  bool hasPendingMessages() const;
  bool isModalLoop() const { return modalLoop; }
  // A loop of another copy of the window layer runs on this thread (a plug-in's dialog, menu or
  // drag) and lends this one its waits: for at most `budgetMs` this layer's windows repaint and
  // its timers and what was posted to it (other threads' requests among them) are served. Input
  // to its windows is dropped, as a modal dialog's disabled owner drops it; WM_QUIT and the
  // window system's own requests (a close) wait for this layer's own loop. Not re-entered.
  void serveLentWait(uint32_t budgetMs = kEditorMessageBudgetMs);
  bool isServingLentWait() const { return servingLentWait; }
  bool isMouseTrackingSuspended() const { return mouseTrackingSuspended; }

  // --- Idle tick ---------------------------------------------------------------------------------
  // One pass: the idle views, the idle receivers ("Idle" with "CurrentTicks"), the deferred
  // releases, then posted messages and deferred changes. Re-entry returns at once. With the
  // throttle a tick more than 5 ms early sleeps 5 ms; the next tick is then now + 10.
  void onIdle(bool throttle);
  // A pass with the throttle, a modifier refresh, then at most one paint and one timer message.
  bool poll() override;
  uint32_t getTickCount() override;
  // Pending messages for at most `budgetMs` (a host's thread must not be held by a flood of
  // them), then the posted messages; nothing while blocked. The plug-in editor's idle pumps so.
  void processPendingMessagesFor(uint32_t budgetMs);
  // Writes the in-pass flag and answers the old value, to keep passes out of a stretch.
  bool setIdleSuppressed(bool on);
  uint32_t getNextTick() const { return nextTick; }
  // Any thread. Receivers get "Idle" each pass; the object is not retained.
  void addIdleReceiver(CmObject* receiver);
  void removeIdleReceiver(CmObject* receiver);
  // Any thread: the list takes over one reference, released on the user-interface thread.
  void releaseLater(CmObject* object);
  // Any thread: released on the user-interface thread at the first idle pass outside every
  // modal loop (a window a plug-in's host closed while a dialog of the window was running).
  void releaseAfterModalLoop(CmObject* object);
  // Any thread: "Notification" with the text reaches the receiver on the user-interface thread.
  static void postNotification(CmObject* receiver, const char* text);
  // True while the idle receivers get their "Idle" message.
  bool isDispatchingIdle() const { return dispatchingIdle; }
  // What `onIdle` counted, for tests and diagnostics.
  uint32_t getIdlePasses() const { return idlePasses; }
  bool isMainThread() const;
  // The calling thread becomes the user-interface thread (after the window layer moved to it),
  // alerts' too.
  void adoptThread();

  // --- Input routing, modal states and activation ---------------------------------------------
  // Windows are found through the window layer: the window under a point is the layer's hit
  // test, the front window of a kind the frontmost visible layer window of that kind's class,
  // each carrying its `UWindow` in GWL_USERDATA (see `UWindow::setHandle`).
  // Points are on the screen. True when the press was taken, and when there is no window.
  bool dispatchMouseDown(UPointCoords point);
  bool dispatchMouseUp(UPointCoords point);
  // Mouse enter, move and leave for the views under the point; false when no view took it.
  bool dispatchMouseMove(UPointCoords point);
  // Answers the old value; switching tracking back on re-dispatches the mouse position.
  bool suspendMouseTracking(bool on);
  UView* getEnteredView() const { return enteredView; }
  // Where the last press was, on the screen; the window procedures record each press.
  UPointCoords getLastMousePosition() const { return lastPressPoint; }
  void setLastMousePosition(UPointCoords screen) { lastPressPoint = screen; }
  // The key offered in turn to the views under the mouse (modifier keys alone), the focus view,
  // the focus navigation, the front modal dialog, the application during a modal loop, the
  // front document and full-screen windows and the application. True when one took it.
  bool dispatchKeyDown(const UKeyCode& key);
  bool dispatchKeyUp(const UKeyCode& key);
  // Tab, and Left and Right between controls, move the focus; only without modifiers or with
  // Shift alone. True when the focus moved or the tracking view's parent took the key.
  bool navigateFocus(const UKeyCode& key) override;
  bool focusNext(bool forward, bool controlsOnly);
  // For the window procedures: a key message the pump did not already offer to the views.
  bool handleKeyMessage(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  // Whether the pump is passing on this very key message after offering it to the views.
  bool isRoutedKeyMessage(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) const {
    return keysRouted && currentMessage.hwnd == hwnd && currentMessage.message == msg &&
           currentMessage.wParam == wParam && currentMessage.lParam == lParam;
  }
  // A window procedure's hook that routes a window's keys itself holds each key message while
  // it hands it on: handleKeyMessage leaves a held message alone. Answers the one held before.
  plat::ui::Msg holdKeyMessage(const plat::ui::Msg& msg) { return std::exchange(heldKeyMessage, msg); }
  // Called by a window procedure at each left press: the next question decides afresh.
  void resetDoubleClick() { doubleClickState = kUndecided; }
  // Decides once per press whether a second press follows within the double-click time while
  // the pointer stays within 3 pixels; the second press is taken from the queue.
  bool isDoubleClick();
  // True once the pointer left 2 pixels around the press (and the drag delay passed); false
  // as soon as the buttons are up.
  bool waitForDrag();
  // How long the pointer must be away from the press before a drag begins; 0: at once.
  static void setDragDelay(uint32_t milliseconds);
  static uint32_t getDragDelay();
  // Waits while the key's own key is held, swallowing its auto-repeat; another key ends the
  // wait. False when no key of the layer gives it.
  bool waitKeyRelease(const UKeyCode& key);

  // The application's main loop: start, then messages until a quit the application agrees to.
  void run(IApplicationHooks& app);
  IApplicationHooks* getApplicationHooks() const { return applicationHooks; }
  void setApplicationHooks(IApplicationHooks* hooks) { applicationHooks = hooks; }
  // Pumps until `stopModal`; a quit request does not end it. With a window the window is shown
  // and brought to the top; the outermost loop disables the frame.
  bool runModal(UWindow* window = nullptr);
  // Ends the innermost loop; answers the active window it forgot, or null.
  UWindow* stopModal(UWindow* window = nullptr);
  // Modal without a loop of its own (progress windows): input elsewhere is dropped.
  bool beginModalWindow(UWindow* window);
  bool endModalWindow(UWindow* window);
  UWindow* getModalWindow() const { return modalWindow; }
  bool isFrameDisabled() const { return frameDisabled; }

  // Dispatches every pending paint message until none is left.
  void flushPaintMessages();
  // The time of the last message the pump took (timer messages aside), so everything handled for
  // one input sees one time; the live tick count before the first.
  uint32_t getCurrentTicks() const;

  // A menu whose update runs after the current message; null: the menu bar, tidied then (null).
  IMenu* invalidateMenu(IMenu* menu);
  // The menus' own update, run for each pending menu; without one the pending mark is cleared.
  using MenuUpdate = void (*)(IMenu& menu);
  static void setMenuUpdate(MenuUpdate update);
  static constexpr uint32_t kMenuUpdatePending = 0x4;

  UWindow* getActiveWindow() const { return activeWindow; }
  // The window gets focus-gained and its own focus view becomes the controller's.
  void activateWindow(UWindow* window);
  // Popups and full-screen windows are never the active window.
  void setActiveWindow(UWindow* window, bool on);
  void bringToFront(UWindow* window);
  bool isFrontWindow(UWindow* window) const;
  void followToolTips(UWindow* window, const UPointCoords& screen);

  // --- Plane registration ------------------------------------------------------------------------
  // A full-screen window, a document or a dialog joins its plane in front: the front document
  // loses its active look and the focus first, and the new window is active. A panel and a popup
  // join theirs with no change of activation. All answer true.
  bool addFullScreenWindow(UWindow* window);
  bool addDocWindow(UWindow* window);
  bool addDialog(UWindow* window);
  bool addPanel(UWindow* window);
  bool addPopup(UWindow* window);
  // The window loses the focus and leaves the plane its class names (any other class: the first
  // plane listing it, tried as panels, documents, modal dialogs, popups, full-screen windows).
  // Unless every window is being closed, the next idle pass activates that plane's new front.
  bool removeWindow(UWindow* window);
  // Set while every window is being closed: nothing is reactivated meanwhile.
  bool isClosingAllWindows() const { return closingAllWindows; }
  void setClosingAllWindows(bool closing) { closingAllWindows = closing; }

  // The frame's window procedure.
  static intptr_t frameWindowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

 private:
  bool startPlatform();
  void fillFolders();
  void deliverTimer(uintptr_t nativeId);
  intptr_t handleFrameMessage(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

  bool quitting = false;
  bool appActive = true;
  bool inIdle = false;
  bool servingLentWait = false;
  bool dispatchingIdle = false;
  bool classesRegistered = false;
  bool modalLoop = false;
  bool pendingBlocked = false;
  bool mouseTrackingSuspended = false;
  uint32_t nextTick = 0;
  std::recursive_mutex receiverLock;
  std::vector<CmObject*> idleReceivers;
  size_t nextIdleReceiver = 0;  // the idle walk's next index while dispatchingIdle
  std::mutex deferredLock;
  std::vector<CmObject*> deferredRelease;
  std::vector<CmObject*> afterModalRelease;
  void releaseDeferred();
  void afterDispatch();
  void deliverPosted();
  bool ownsLayer = false;
  bool startFailed = false;
  bool screenSaverActive = true;
  int32_t modifiers = 0;
  int32_t mode;
  int32_t mouseEventButtons = 0;
  uint32_t idlePasses = 0;
  UView* focusView = nullptr;
  UView* trackingView = nullptr;
  UView* cursorOwner = nullptr;
  UApplication* application = nullptr;
  UCursor* cursor = nullptr;  // one reference
  std::vector<UView*> idleViews;
  bool toolTipsOption = true;
  std::vector<UTimer*> timers;
  UControllerFacade* previousFacade = nullptr;
  plat::ui::Hwnd frameWindow;
  plat::ui::Hwnd clientWindow;
  plat::ui::DropTarget* frameDropTarget = nullptr;  // owned, registered for the frame window
  void revokeFrameDropTarget();
  std::string folders[4];
  std::string moduleFileName;
  CmStr companyName{"Quillmark"};
  std::atomic<uint64_t> mainThread{0};

  // --- Second start, the controller interface, idle tasks, colour space and desktop ------------
 public:
  // What a later start hands over: its command line, recorded by the application at start.
  static void setRecordedCommandLine(const char* text);
  static const std::string& getRecordedCommandLine();
  // Set: every start runs on its own and none hands over.
  static void setAllowSeveralInstances(bool allow);
  static bool getAllowSeveralInstances();
  // The object that gets "AppStartedTwice" with "CommandLine" (the application; not retained).
  void setHandOverReceiver(CmObject* receiver) { handOverReceiver = receiver; }
  // The listening first start; null when this start hands nothing over (a plug-in, several
  // starts allowed, or no place for the socket).
  const USecondInstance* getSecondInstance() const { return secondInstance.get(); }

  // Passed to setCursor: show the current cursor again (the wait cursor while it is on, else the
  // stored one or the arrow); nothing is stored or released.
  static UCursor* const kCurrentCursor;

  // Either controller interface id gives the controller interface, with no new reference.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  IController* getInterface() { return &face; }
  // Any thread, under the receivers' lock; idle tasks run after the idle receivers each pass.
  HRESULT addIdleTask(IIdleTask* task);
  HRESULT removeIdleTask(IIdleTask* task);
  // The cursor's display count: each show adds one, each hide takes one away.
  int32_t showCursor(bool show) { return cursorCount += show ? 1 : -1; }
  void sleep(uint32_t milliseconds) const;
  // The window held by the controller interface, or null.
  UWindow* getHeldWindow() const { return heldWindow; }
  bool isHeldCancelled() const { return heldCancel.load(); }

  // The desktop with its five planes.
  UDesktop* getDesktop() const { return desktop; }
  // The frame's hand-over message: trades the number for the text and tells the receiver.
  void handOverReceived(uintptr_t wParam);

 private:
  class Face;
  friend class Face;
  bool claimFirstStart();
  void runIdleTasks();
  void serveHeldWindow();
  HRESULT openProgressWindow(const char* title);
  HRESULT beginHeldWindow(IUnknown* window);
  HRESULT endHeldWindow();

  class Face final : public IController {
   public:
    explicit Face(UController& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    bool poll() override { return owner.poll(); }
    HRESULT addIdleTask(IIdleTask* task) override { return owner.addIdleTask(task); }
    HRESULT removeIdleTask(IIdleTask* task) override { return owner.removeIdleTask(task); }
    void setWaitCursor(bool on) override { owner.setWaitCursor(on); }
    bool isWaitCursor() override { return owner.isWaitCursor(); }
    int32_t showCursor(bool show) override { return owner.showCursor(show); }
    HRESULT openProgress(const char* title) override { return owner.openProgressWindow(title); }
    HRESULT beginModalInterface(IUnknown* window) override { return owner.beginHeldWindow(window); }
    HRESULT endModalInterface() override { return owner.endHeldWindow(); }
    bool isModal() override;
    void sleep(uint32_t milliseconds) override { owner.sleep(milliseconds); }
    uint32_t getTickCount() override;
    bool isQuitting() override { return owner.isQuitting(); }
    bool isAppActive() override { return owner.isAppActive(); }
    bool isMainThread() override { return owner.isMainThread(); }
    bool isEscapePressed() override { return owner.isEscapePressed(); }
    int32_t getCachedModifiers() override { return owner.getCachedModifiers(); }
    bool isDoubleClick() override;
    bool waitForDrag() override;

   private:
    UController& owner;
  };

  Face face{*this};
  std::unique_ptr<USecondInstance> secondInstance;
  CmObject* handOverReceiver = nullptr;
  std::vector<IIdleTask*> idleTasks;
  int32_t cursorCount = 0;
  UWindow* heldWindow = nullptr;
  std::atomic<bool> heldCancel{false};
  UColorSpace* colorSpace = nullptr;
  UDesktop* desktop = nullptr;

  // Input routing, modal states and activation.
  static constexpr int16_t kUndecided = -1, kSingleClick = 1, kDoubleClick = 2;
  bool routeKeyMessage(const plat::ui::Msg& msg);
  bool passesModalFilter(const plat::ui::Msg& msg) const;
  void updatePendingMenus();
  void trackMouse();
  bool leaveEnteredView(const UPointCoords& screen);
  void releaseViewCursor();
  void deactivateFront();
  void reactivateFront();
  bool giveFocus(UView* view);
  plat::ui::Msg currentMessage{};
  bool keysRouted = false;
  plat::ui::Msg heldKeyMessage{};
  bool messageTimeSeen = false;
  uint32_t lastMessageTime = 0;
  bool frameDisabled = false;
  int16_t doubleClickState = kUndecided;
  UPointCoords lastMousePoint;
  UPointCoords lastPressPoint;
  UView* enteredView = nullptr;
  UWindow* modalWindow = nullptr;
  UWindow* activeWindow = nullptr;
  IApplicationHooks* applicationHooks = nullptr;
  std::vector<IMenu*> pendingMenus;

  // Plane registration.
  bool joinFrontPlane(UWindow* window, int32_t plane);
  void activatePendingPlane();
  bool closingAllWindows = false;
  int32_t pendingActivationPlane = -1;
};
