// UWindow: a native window presented as the root view of its tree. It turns the window layer's
// messages into view events, runs the paint cycle, keeps the window's state (shown, minimized,
// maximized, opacity, size limits, focus view, menu bar, owned windows), talks to its controller
// through named messages and stores its placement and its views' state in the settings store.
// The window kinds create the native window with their own class and procedure; each procedure
// hands the message to `handleWindowMessage` first and falls back to its own default when that
// answers -1.
//
// A window without a native window but with a draw device of its own is a page drawn off screen
// (tools, benchmarks, view tests): it counts as attached and draws at once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/IWindowShape.h"
#include "framework/ui/views/tree/UView.h"
#include "platform/ui/GdiConstants.h"
#include "platform/system/Handle.h"
#include "platform/ui/Window.h"

class FController;
class FDefaults;
class FAttributes;
class FMessage;
class UBrush;
class UScheme;
class UWindow;
class UWindowSizer;
namespace plat::ui {
class DropTarget;
}

// The window's face for components that reach it only through COM-style calls.
struct INativeWindow : IUnknown {
  // Adds the window to the desktop as an owned window.
  virtual void addToDesktop() = 0;
  // The interface must lead to a "UWindow", which then owns this window.
  virtual HRESULT setOwner(IUnknown* owner) = 0;
  // True opens, false hides.
  virtual void show(bool open) = 0;
  // 0 normal (restores from maximized and minimized), 1 minimized, 2 maximized.
  virtual void setShowState(int32_t state) = 0;
  virtual void toFront() = 0;
  virtual const char* getTitleText() = 0;
  virtual void setTitleText(const char* title) = 0;
  virtual bool requestClose() = 0;
  virtual void redraw(bool useOffscreen) = 0;
  virtual void addCloseListener(CmObject* listener) = 0;
  virtual void removeCloseListener(CmObject* listener) = 0;
  // The value of that name in the window's controller, or null.
  virtual IUnknown* getValueInterface(const char* name) = 0;

 protected:
  ~INativeWindow() = default;
};

class UWindow : public UView {
  CM_DECLARE_CLASS_NAME(UWindow, UView)

 public:
  // Behaviour bits of `getStyle`; fixed at construction.
  enum Style : uint32_t {
    kResizable = 0x1,
    kMaximizable = 0x4,
    kMinimizable = 0x8,
    kCaptionSysMenu = 0x10,   // the kinds' native caption and system menu
    kOpacityStored = 0x20,    // with kLayeredCapable; also the kinds' caption and system menu
    kCaption = 0x40,
    kDialogFrame = 0x80,      // popups: a dialog frame
    kNoActivate = 0x100,
    kNoBackground = 0x200,
    kSizeGripCorner = 0x800,
    kSizeStored = 0x1000,
    kLocationStored = 0x2000,
    kSubviewsStored = 0x4000,
    kClientMovable = 0x8000,
    kNoOffscreen = 0x10000,
    kDialogStyle = 0x40000,
    kMaximizeToWorkArea = 0x10000000,
    kFollowsOwner = 0x20000000,
    kLayeredCapable = 0x40000000,
    kClickWhileDisabled = 0x80000000,  // also the side-bar panel
  };
  // State flags.
  enum State : uint32_t {
    kShown = 0x1,
    kMinimized = 0x2,
    kMaximized = 0x4,
    kPaintHeld = 0x10,
    kStateApplied = 0x20,
    kCustomBackground = 0x40,
    kTopmost = 0x80,
    kOpened = 0x100,
    kCloseOnDeactivate = 0x200,  // popups
    kAutoCloseArmed = 0x400,     // popups
  };
  // The limits a window is made with: minimum width and height, maximum width and height.
  static constexpr int32_t kMinWidth = 80, kMinHeight = 20, kMaxExtent = 10000;
  // The opacity menu's entries: 100 gives 100 %, 109 gives 10 %.
  static constexpr int32_t kOpacityFirstId = 100, kOpacityLastId = 109;
  // At most this many windows are tiled or cascaded.
  static constexpr int32_t kMaxArranged = 128;

  // Style, state and size limits at zero (the desktop, copies and pages drawn off screen).
  UWindow();
  // Hidden, painting held, limits (80, 20, 10000, 10000), opacity 1.
  UWindow(const URectCoords& rect, uint32_t style, const char* title = nullptr);
  // A page's root: visible, no style.
  explicit UWindow(const URectCoords& frame);
  UWindow(const UWindow& other);
  ~UWindow() override;

  // --- COM-style face ---------------------------------------------------------------------------
  // The face components reach the window through; a member, so the window stays one IUnknown.
  INativeWindow* getNativeInterface() { return &face; }
  void addToDesktop();
  HRESULT setOwner(IUnknown* owner);
  void show(bool open);
  void setShowState(int32_t state);
  void addCloseListener(CmObject* listener);
  void removeCloseListener(CmObject* listener);
  IUnknown* getValueInterface(const char* name);

  // --- Object and view overrides ---------------------------------------------------------------
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  int32_t handleMessage(FMessage& message) override;
  bool drawBackground(const URectCoords& update) override;
  void setActive(bool active) override;
  void activate(bool active) override;
  bool invalidate(const URectCoords& rect) override;
  void validate(const URectCoords& rect) override;
  bool isVisible() const override { return (flags & kVisible) != 0; }
  void show() override { open(); }
  void hide() override;
  UScheme* getScheme() const override;
  UBrush* getBackground() const override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseUp(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override { (void)where; return true; }
  bool keyDown(const UKeyCode& key) override;
  bool keyUp(const UKeyCode& key) override;
  void focusLost() override {}
  bool setFrame(const URectCoords& frame, bool redraw) override;
  void moved() override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void updateFrame() override;
  void updateBounds() override;
  UView* getWindow() const override { return const_cast<UWindow*>(this); }
  bool isAttached() const override { return hasHandle() || hasOwnDrawDevice(); }
  UDrawDevice* getDrawDevice(UPointCoords& offset) override;
  bool getWindowOffset(UPointCoords& offset) const override {
    (void)offset;
    return true;
  }
  bool containsPoint(const UPointCoords& where) const override;
  bool isDrawDeferred() const override { return !hasOwnDrawDevice(); }
  plat::ui::Hwnd getTargetWindowHandle() const override { return handle; }
  void redrawTarget(bool now) override;
  using UView::activate;
  using UView::redraw;

  // --- The window's own operations -------------------------------------------------------------
  virtual uint32_t getStyle() const { return style; }
  virtual void redraw(bool useOffscreen);
  virtual bool requestClose();
  virtual bool canClose();
  virtual void close();
  virtual void activate();
  virtual void deactivate();
  virtual void setMinimizedState(bool on);
  virtual void setMaximizedState(bool on);
  virtual void setPosition(const UPointCoords& where);
  virtual void getPosition(UPointCoords& out) const;
  // The client size.
  virtual void setSize(const UPointCoords& size);
  virtual void getSize(UPointCoords& out) const;
  virtual void setSizeLimits(const URectCoords& limits);
  virtual void getSizeLimits(URectCoords& out) const { out = sizeLimits; }
  virtual void setNormalRect(const URectCoords& rect) { normalRect = rect; }
  virtual void getNormalRect(URectCoords& out) const { out = normalRect; }
  // On the main screen.
  virtual void center();
  virtual void sizeStart();
  virtual void sizeEnd();
  virtual void minimize(bool on);
  virtual void maximize(bool on);
  virtual void toFront();
  virtual bool isFront();
  virtual plat::ui::Hwnd getHandle() const { return handle; }
  virtual void setDropTarget(CmObject* target);
  // A copy of the brush becomes the background; null goes back to the scheme's.
  virtual void setBackground(const UBrush* brush);
  virtual void setOpacity(float value);
  virtual UView* getFocusView();
  virtual void setFocusView(UView* view) { focusView = view; }
  virtual void setMenuBar(CmObject* bar);
  virtual void addOwnedWindow(UWindow* window);
  virtual void removeOwnedWindow(UWindow* window);
  virtual UWindow* getOwner() const { return owner; }
  virtual const std::vector<UWindow*>& getOwnedWindows() const { return ownedWindows; }
  // Answers how many windows there were; windows that `excluded` answers true for are skipped.
  using Exclusion = bool (*)(UWindow* window);
  virtual int32_t tile(bool horizontal, const std::vector<UWindow*>* windows, Exclusion excluded);
  virtual int32_t cascade(const std::vector<UWindow*>* windows, Exclusion excluded);
  // Where `tile` and `cascade` arrange windows, on the screen: the client area; false without one.
  virtual bool getArrangeArea(URectCoords& screen) const;
  virtual void setHelpTopic(const char* topic) { helpTopic = CmStr(topic ? topic : ""); }
  // Marks the window shown and draws the background, then the content.
  virtual void drawAll(const URectCoords& updateRect);
  virtual bool beginPaint(URectCoords& updateRect);
  virtual void endPaint();
  // In window coordinates.
  virtual UPointCoords getMousePosition() const;
  // The window kinds make their native window here.
  virtual bool createNativeWindow() { return false; }
  virtual int32_t twenty() const { return 20; }
  virtual bool hasHandle(plat::ui::Hwnd hwnd) const { return hwnd && hwnd == handle; }
  // Its own class or its root view's.
  virtual bool isOfClass(const char* name) const;
  virtual bool hasName(const char* text) const;

  // Opens: the stored state applied once, shown, activated. False without a native window.
  virtual bool open();
  // The side bars' width (0 here; the side-bar panel has them).
  virtual int32_t getSideBarWidth() const { return 0; }
  // The client area's inset inside the window rectangle, answered to WM_NCCALCSIZE.
  virtual plat::ui::Rect getClientInset() const { return plat::ui::Rect{0, 0, 0, 0}; }

  // --- Other operations ------------------------------------------------------------------------
  bool hasHandle() const { return static_cast<bool>(handle); }
  uint32_t getState() const { return state; }
  bool isMinimized() const { return (state & kMinimized) != 0; }
  bool isMaximized() const { return (state & kMaximized) != 0; }
  bool isPaintHeld() const { return (state & kPaintHeld) != 0; }
  // Whether the stored state was applied; cleared, the next show applies it again.
  void setStateApplied(bool applied) { state = applied ? (state | kStateApplied) : (state & ~uint32_t(kStateApplied)); }
  float getOpacity() const { return opacity; }
  void setController(FController* controller);
  FController* getController() const { return controller; }
  void setControllerFocus(FController* controller);
  FController* getControllerFocus() const { return controllerFocus; }
  // Posts "closeWindow" to the window.
  static void postClose(UWindow* window);
  void setNeedsRedraw(bool on);
  bool holdFullRedraw(bool on) override;
  bool hasSizeGripCorner() const override { return (getStyle() & kSizeGripCorner) != 0; }
  // A closed window is hidden at once, even while a loop's reference keeps its native window.
  bool isWindowAlive() const override { return isVisible() && (!handle || plat::ui::isWindow(handle)); }
  void setTopmost(bool on);
  void setMaximizable(bool on);
  void setColorKey(uint32_t color);
  // The window keeps a reference to the shape, applies it at once and again after every change of
  // its size; null removes the shape it had. The previous shape is released.
  void setShape(IWindowShape* newShape);
  IWindowShape* getShape() const { return shape; }
  // Its own `canClose` and that of every owned window, all the way down.
  bool canCloseWithOwned();
  // The opacity entries join the window's own "Popup Menu" group (no system menu here).
  void addOpacityMenu();
  // The opacity entries join the window's own group of a "ContextMenu" being collected.
  void addOpacityEntries(FMessage& message);
  const std::vector<int32_t>& getOpacityMenuIds() const { return opacityMenuIds; }
  void setTitle(const char* title);
  const CmStr& getHelpTopic() const { return helpTopic; }
  void setStorageName(const char* name) { storageName = CmStr(name ? name : ""); }
  void setStorageId(int32_t id) { storageId = id; }
  // The stored name; else the sole root base view's class (or, when that is "UBaseView", the
  // class of the object its controller stands for); else the window's class.
  CmStr getStorageName() const;
  // The state stored at `close` and applied at `open`.
  void storeState();
  void applyState();
  // "NumStorageViews" and one "SubViews" list per view that stores its state, breadth first.
  void storeSubviewState(FAttributes& attributes) const;
  void loadSubviewState(FAttributes& attributes);
  CmObject* getMenuBar() const { return menuBar; }
  CmObject* getDropTarget() const { return dropTarget; }
  // Makes the drop target each native window but a popup registers with the layer (the editing
  // layer installs it at start-up); the window deletes it with its native window. Answers the
  // factory it replaces.
  using DropTargetFactory = plat::ui::DropTarget* (*)(UWindow& window);
  static DropTargetFactory setDropTargetFactory(DropTargetFactory factory);
  // A new drop target of the installed factory bound to the window (the caller owns it), or null
  // without a factory.
  static plat::ui::DropTarget* makeDropTarget(UWindow& window);
  plat::ui::DropTarget* getNativeDropTarget() const { return nativeDropTarget; }
  // Registers the factory's drop target for the handle (the kinds do it as they create it); false
  // without a handle or a factory.
  bool registerDropTarget();
  plat::ui::Hwnd getTooltipHandle() const { return tooltipHandle; }
  plat::ui::Hwnd getSizeGrip() const { return sizeGrip; }
  // Binds the layer's window: GWL_USERDATA carries this window, which is how input routing and
  // the modal filter find their way from a message to the window.
  void setHandle(plat::ui::Hwnd hwnd);
  // The size convenience of the editor glue.
  void setSize(int32_t newWidth, int32_t newHeight) { setSize(UPointCoords{newWidth, newHeight}); }

  // The shared message handler: -1 lets the kind's default procedure handle the message.
  static intptr_t handleWindowMessage(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  // The window a layer window carries, or null.
  static UWindow* fromHandle(plat::ui::Hwnd hwnd);
  // The procedure of a window class of the kinds; the layer's default for any other class.
  static plat::ui::WndProc procForClass(std::string_view className);

  // --- Process-wide values ---------------------------------------------------------------------
  // Once per process: opacity shows where the display composes windows.
  static void initLayeredWindows();
  static bool layeredWindowsAvailable();
  // While set, only that window redraws or invalidates; clearing it redraws every other window.
  static void setExclusiveRedrawWindow(UWindow* window);
  static UWindow* getExclusiveRedrawWindow();
  // While set, only that window takes wheel messages.
  static void setExclusiveWheelWindow(UWindow* window);
  static UWindow* getExclusiveWheelWindow();
  static bool isPainting();
  static void setPainting(bool on);
  // The process-wide window sizer (the application makes it); without one, presses meant for it
  // do nothing.
  static UWindowSizer* getWindowSizer();
  static void setWindowSizer(UWindowSizer* sizer);
  // Seams the subsystems above install; none until then. The help opener takes F1 with the
  // window's help topic; the macro recorder hears presses (0), releases (1) and moves (2); the
  // context-menu opener shows the "Popup Menu" of a view (true when it showed one).
  using HelpOpener = bool (*)(const char* topic);
  using MacroRecorder = void (*)(UWindow& window, int32_t event, const UPointCoords& where);
  using ContextMenuOpener = bool (*)(UWindow& window, UView* view, const UPointCoords& where);
  static void setHelpOpener(HelpOpener opener);
  static void setMacroRecorder(MacroRecorder recorder);
  static void setContextMenuOpener(ContextMenuOpener opener);
  // The skin's event collection hears the window's mouse messages (in the window's coordinates)
  // once the program switches it on: moves, presses and releases, before the window handles them.
  struct SkinMouseHooks {
    using Hook = void (*)(UWindow& window, const UPointCoords& where);
    Hook trackMouse = nullptr;
    Hook mouseDown = nullptr;
    Hook mouseUp = nullptr;
  };
  static void setSkinMouseHooks(const SkinMouseHooks& hooks);
  static const SkinMouseHooks& getSkinMouseHooks();
  // Set while a WM_SIZE is handled with Shift held, and while the windows browser acts on a window
  // with the windows it owns: minimizing and restoring a window then act on its owned windows.
  static bool shiftResizing();
  static void setShiftResizing(bool on);

  struct Options {
    bool offscreenDrawing = true;
    bool schemeColoursForControls = false;
    bool allowCloseInModal = false;
    bool noPositionCheck = false;
  };
  static Options& options();

  // --- The editor glue's bookkeeping of the host's native window -----------------------------
  void* getNativeWindow() const { return nativeWindow; }
  void setNativeWindow(void* window) { nativeWindow = window; }
  virtual void resizeNativeWindow(int32_t newWidth, int32_t newHeight) {
    nativeWidth = newWidth;
    nativeHeight = newHeight;
  }
  int32_t getNativeWidth() const { return nativeWidth; }
  int32_t getNativeHeight() const { return nativeHeight; }

 protected:
  // The client area's offset from the outer corner and the client size, from the layer.
  void readBoundsFromNative();
  void readFrameFromNative();
  // The kinds' shared creation: the frame becomes the window rectangle (AdjustWindowRectEx, no
  // menu), the native window is made with the window's title, carries this window in
  // GWL_USERDATA and runs the kind's procedure. False when the layer refuses it.
  bool createKindWindow(const char* className, uint32_t nativeStyle, uint32_t exStyle, plat::ui::Hwnd parentOrOwner,
                        plat::ui::WndProc proc);
  // The native tool-tip control, owned by this window (documents, dialogs, panels, child windows).
  void createToolTipControl();
  // The native caption, frame and box bits every kind takes from the window style.
  static uint32_t nativeStyleBits(uint32_t style);
  // The kinds' destruction: the views let go of the window, which leaves its native window; the
  // keyboard focus goes back to the frame when nothing has it (with `refocusFrame`).
  void destroyKindWindow(bool refocusFrame = true);
  // Brings the window to the front of its plane when it is not there and gives its focus view the
  // keys.
  static void activateInPlane(UWindow* window, int32_t plane);
  static void activateInDocumentPlane(UWindow* window);
  // Joins the desktop plane of the kind (the desktop's plane indices).
  void joinPlane(int32_t plane);
  // The message handling of a window object (the window found from GWL_USERDATA).
  intptr_t dispatchWindowMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  intptr_t handleSize(uintptr_t wParam, intptr_t lParam);
  intptr_t handleActivate(uintptr_t wParam);
  intptr_t handleMinMaxInfo(intptr_t lParam);
  intptr_t handleCommand(uintptr_t wParam, intptr_t lParam);
  intptr_t handleSysCommand(uintptr_t wParam);
  intptr_t handleSetCursor(intptr_t lParam);
  intptr_t handleMouseButton(uint32_t msg, intptr_t lParam);
  UPointCoords screenPointOf(const UPointCoords& where) const;
  intptr_t handleWheel(uintptr_t wParam, intptr_t lParam);
  intptr_t handleControlColour(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  intptr_t handleDrawItem(intptr_t lParam);
  void placeSizeGrip();
  UPointCoords clampToLimits(const UPointCoords& size) const;
  bool openPopupMenu(UView* view, const UPointCoords& where);
  void relayToToolTip(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  // The sole root "UBaseView", or null.
  UView* soleRootBaseView() const;
  // Sends a window message to the controller; answers the controller's answer (0 without one).
  int32_t tellController(const char* id, bool withWindow = true);
  int32_t tellController(FMessage& message);
  bool isDesktopWindow() const;
  // The window's record in the settings store (made when missing), or null without a pool.
  FDefaults* settingsRecord() const;
  // Panels store their position from the controller's client window.
  UPointCoords toStoredPosition(const UPointCoords& screen) const;
  UPointCoords toScreenPosition(const UPointCoords& stored) const;
  static UPointCoords clientWindowOrigin();

  FController* controller = nullptr;  // retained
  FController* controllerFocus = nullptr;
  plat::ui::Hwnd handle;
  URectCoords normalRect{};
  URectCoords sizeLimits{};
  UBrush* background = nullptr;  // owned
  CmStr helpTopic;
  CmStr storageName;
  int32_t storageId = 0;
  CmObject* menuBar = nullptr;     // retained
  CmObject* dropTarget = nullptr;  // retained
  plat::ui::DropTarget* nativeDropTarget = nullptr;  // owned, registered for the handle
  uint32_t style = 0;
  UView* focusView = nullptr;
  uint32_t state = 0;
  std::vector<UWindow*> ownedWindows;
  UWindow* owner = nullptr;
  plat::ui::Hwnd tooltipHandle;
  plat::ui::Hwnd sizeGrip;
  std::vector<CmObject*> closeListeners;  // retained
  float opacity = 1.0f;
  IWindowShape* shape = nullptr;  // retained

 private:
  friend class UWindowDrawHold;
  class Face final : public INativeWindow {
   public:
    explicit Face(UWindow& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return owner.addRef(); }
    uint32_t release() override { return owner.release(); }
    void addToDesktop() override { owner.addToDesktop(); }
    HRESULT setOwner(IUnknown* ownerInterface) override { return owner.setOwner(ownerInterface); }
    void show(bool open) override { owner.show(open); }
    void setShowState(int32_t state) override { owner.setShowState(state); }
    void toFront() override { owner.toFront(); }
    const char* getTitleText() override { return owner.getName(); }
    void setTitleText(const char* title) override { owner.setTitle(title); }
    bool requestClose() override { return owner.requestClose(); }
    void redraw(bool useOffscreen) override { owner.redraw(useOffscreen); }
    void addCloseListener(CmObject* listener) override { owner.addCloseListener(listener); }
    void removeCloseListener(CmObject* listener) override { owner.removeCloseListener(listener); }
    IUnknown* getValueInterface(const char* name) override { return owner.getValueInterface(name); }

   private:
    UWindow& owner;
  };
  Face face{*this};
  void* nativeWindow = nullptr;
  int32_t nativeWidth = 0;
  int32_t nativeHeight = 0;
  // The paint cycle in progress.
  plat::ui::PaintStruct paintStruct;
  UDrawDevice* paintKept = nullptr;
  UDrawDevice* paintScreen = nullptr;
  bool paintOpen = false;
  plat::ui::Hbrush controlBrush;
  std::vector<int32_t> opacityMenuIds;
};

// Holds a window's painting while it lives; when it ends the old hold comes back, and a window
// that was not held before redraws with the offscreen.
class UWindowDrawHold {
 public:
  explicit UWindowDrawHold(UWindow* window);
  // The view's window.
  explicit UWindowDrawHold(UView* view);
  ~UWindowDrawHold();
  UWindowDrawHold(const UWindowDrawHold&) = delete;
  UWindowDrawHold& operator=(const UWindowDrawHold&) = delete;

 private:
  UWindow* window = nullptr;
  bool wasHeld = false;
};
