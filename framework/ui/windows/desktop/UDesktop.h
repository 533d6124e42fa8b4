// UDesktop: the root of every framework window, holding one plane per kind of window (0 popups,
// 1 running modal dialogs, 2 panels, 3 full-screen windows, 4 documents and dialogs). A plane
// only lists its windows, front first; it neither owns them nor becomes their parent, and the
// order it keeps is bookkeeping: the native stacking is the window layer's. The desktop answers
// the questions that need every window at once (front windows, searches, the window under a
// point), the monitors' geometry, broadcasts, bulk closing and the panels' visibility. The
// platform controller makes the desktop, registers windows in its planes and deletes it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/IDesktopLookup.h"
#include "platform/ui/WinConstants.h"

class CmContainer;
class FController;
class FControllerInterface;
class UControl;

class UWindowPlane : public UView {
  CM_DECLARE_CLASS_NAME(UWindowPlane, UView)

 public:
  explicit UWindowPlane(const URectCoords& frame) : UView(frame) {}
  UWindowPlane(const UWindowPlane& other) : UView(other) {}

  // A window joins at the front (one already listed moves there); views of other kinds are
  // refused. The window's parent stays.
  bool addSubview(UView* window) override;
  bool removeSubview(UView* window) override;
  // Each answers false, changing nothing, for a window the plane does not list.
  bool bringToFront(UView* window) override;
  bool sendToBack(UView* window) override;

  // Front first.
  const std::vector<UWindow*>& getWindows() const { return windows; }
  UWindow* getFront() const { return windows.empty() ? nullptr : windows.front(); }
  UWindow* getBack() const { return windows.empty() ? nullptr : windows.back(); }
  int32_t countWindows() const { return static_cast<int32_t>(windows.size()); }
  bool contains(const UView* window) const;

 private:
  std::vector<UWindow*> windows;
};

class UDesktop : public UWindow {
  CM_DECLARE_CLASS_NAME(UDesktop, UWindow)

 public:
  enum Plane : int32_t { kPopupPlane = 0, kModalPlane = 1, kPanelPlane = 2, kFullScreenPlane = 3, kDocumentPlane = 4 };
  static constexpr int32_t kPlaneCount = 5;
  // Monitors beyond this many are not listed.
  static constexpr int32_t kMaxMonitors = 16;
  // `closeWindowsOfClass` gives up after this many closes.
  static constexpr int32_t kMaxBulkCloses = 1000;

  // Reads the monitors, publishes itself and makes the five planes with the desktop rectangle as
  // their frames.
  UDesktop();
  UDesktop(const UDesktop& other);
  ~UDesktop() override;
  // Not counted on either face: the controller deletes it.
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  // Both lookup ids give the lookup face, with no new reference.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  IDesktopLookup* getLookup() { return &lookup; }

  // The process-wide desktop; null before the controller made it.
  static UDesktop* getDesktop();

  // --- Planes and front windows --------------------------------------------------------------------
  UWindowPlane* getPlane(int32_t index) const;
  UWindowPlane* getPopupPlane() const { return getPlane(kPopupPlane); }
  UWindowPlane* getModalPlane() const { return getPlane(kModalPlane); }
  UWindowPlane* getPanelPlane() const { return getPlane(kPanelPlane); }
  UWindowPlane* getFullScreenPlane() const { return getPlane(kFullScreenPlane); }
  UWindowPlane* getDocumentPlane() const { return getPlane(kDocumentPlane); }
  UWindow* getFrontDocument() const { return getDocumentPlane()->getFront(); }
  UWindow* getFrontPanel() const { return getPanelPlane()->getFront(); }
  // The innermost running modal dialog.
  UWindow* getModalPlaneFront() const { return getModalPlane()->getFront(); }
  UWindow* getFrontFullScreen() const { return getFullScreenPlane()->getFront(); }
  UWindow* getBackPanel() const { return getPanelPlane()->getBack(); }
  int32_t countWindows() const;
  // The plane that lists the window, or null.
  UWindowPlane* findPlaneOf(const UWindow* window) const;

  // --- Finding windows: planes in index order, each front to back; the first match ----------------
  using WindowTest = bool (*)(UWindow* window, void* argument);
  UWindow* findWindow(WindowTest test, void* argument) const;
  UWindow* findWindowByHandle(plat::ui::Hwnd handle) const;
  UWindow* findWindowByController(const FControllerInterface* controller) const;
  // Under the process's default compare mode; null searches for the empty name.
  UWindow* findWindowByName(const char* name) const;
  // The window or its root view is of the class.
  UWindow* findWindowOfClass(const char* className) const;
  // Without a model as findWindowOfClass (any window for a null class); with one, a window of the
  // class (when given) that answers exactly 1 to "ModelCompare" with "Model".
  UWindow* findWindowForModel(const char* className, CmObject* model) const;
  // By storage name, and when a model is given, one that answers 1 to "ModelCompare".
  UWindow* findNamedWindowForModel(const char* storageName, CmObject* model) const;
  // "ModelCompare" with "Models" = the list.
  UWindow* findWindowForModels(const char* className, CmContainer* models) const;
  // The framework window under the screen point, through the child windows it holds; null over
  // anything else, also over a window that is none of ours.
  UWindow* findWindowAt(plat::ui::Point screen) const;
  // A framework window set inside an open file dialog, which lists it in no plane; null when none.
  void setAddedWindow(UWindow* window) { addedWindow = window; }

  // --- Collecting windows: appended in search order ------------------------------------------------
  // Every window that is of the class (every window for null).
  void collectWindowsOfClass(const char* className, std::vector<UWindow*>& out) const;
  // Windows (or their root views) of the class (any for null) that answer 1 to "ModelCompare";
  // nothing for a null model.
  void collectWindowsForModel(const char* className, CmObject* model, std::vector<UWindow*>& out) const;
  void collectWindowsForModels(const char* className, CmContainer* models, std::vector<UWindow*>& out) const;
  // Windows whose controller yields its object and, when a class is given, whose object is of it.
  void collectWindowsByControllerClass(const char* className, std::vector<UWindow*>& out) const;
  // Passed on to every window of every plane.
  UView* findViewsOfClass(const char* className, CmContainer* list, bool deep) override;

  // --- Closing, broadcasting, panels ---------------------------------------------------------------
  // Closes the first window of the class until none is left (at most kMaxBulkCloses times); true
  // when at least one was closed.
  bool closeWindowsOfClass(const char* className);
  // Asks the desktop's own close request first; then closes each plane's front window until the
  // plane is empty.
  bool closeAllWindows();
  // Delivers the message to every window of every plane, once each; a window that left its plane
  // by the time its turn comes is passed over. Answers 1.
  int32_t handleMessage(FMessage& message) override;
  // False hides every panel; true shows them again, except that a panel whose style has
  // kFollowsOwner stays hidden while it has an owner that is not the active window.
  void showPanels(bool show);
  // The desktop cannot be closed.
  void close() override {}
  // Nor is it brought to the front: a drop on it would otherwise take the focus from the window
  // that has it, for a window that is none.
  void toFront() override {}
  // Without a list of their own these arrange the document windows; with no document 0.
  int32_t tile(bool horizontal, const std::vector<UWindow*>* windows, Exclusion excluded) override;
  int32_t cascade(const std::vector<UWindow*>* windows, Exclusion excluded) override;
  // The desktop has no native window: it arranges over the desktop rectangle.
  bool getArrangeArea(URectCoords& screen) const override;
  // A device on the whole display (the one alive, while there is one), with a new reference.
  UDrawDevice* getDrawDevice(UPointCoords& offset) override;

  // --- Files dropped on the desktop ----------------------------------------------------------------
  bool dragEnter(const UPointCoords& where, CmObject* data) override;
  bool dragLeave(const UPointCoords& where, CmObject* data) override;
  // True when the data holds a path the application can open (the first such item decides).
  bool dragOver(const UPointCoords& where, CmObject* data) override;
  // Brings the frame forward and opens every path; 2 when one was opened, else 0.
  int32_t drop(const UPointCoords& where, CmObject* data) override;

  // --- Desktop and monitor geometry ----------------------------------------------------------------
  // One monitor: its work area at (0, 0) (SM_CXFULLSCREEN by SM_CYFULLSCREEN); several: the
  // virtual screen at its origin.
  static URectCoords getDesktopRect();
  // The frame window's client rectangle at (0, 0).
  static URectCoords getFrameClientRect();
  // Centred in the main screen area (the frame's client area with one monitor, else the primary
  // monitor's whole rectangle); answers the rectangle.
  URectCoords& centerOnMainScreen(URectCoords& rect);
  int32_t getMonitorCount() const { return monitorCount; }
  // Reads the number of monitors again and answers it.
  int32_t updateMonitorCount();
  // In the order the system lists them; 0 when none is primary.
  int32_t getPrimaryMonitorIndex() const;
  // The monitor's work area or whole rectangle; the desktop's frame for a monitor that cannot be
  // read. Always true.
  bool getMonitorRect(int32_t index, URectCoords& out, bool workArea) const;
  // Moves the rectangle inside the first monitor holding the point, inset by the margin (a
  // rectangle larger than that stays where it is). False, the rectangle unchanged, when no
  // monitor holds the point.
  bool moveRectOntoMonitor(const UPointCoords& point, URectCoords& rect, int32_t margin);
  // With two or more monitors the first one holding the point; 0 otherwise.
  int32_t getMonitorIndexAt(const UPointCoords& point) const;
  // The desktop's size at (0, 0), without the virtual screen's offset.
  void updateFrame() override;

  // --- The value under the mouse -------------------------------------------------------------------
  // The control under the mouse whose hook agrees, and its name: the view's name, else what its
  // value's controller says to "Get Value Name", else its tool tip at the point. Null when there
  // is none.
  UControl* findControlUnderMouse(CmStr* name) const;

 private:
  class Lookup final : public IDesktopLookup {
   public:
    explicit Lookup(UDesktop& owner) : desktop(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return desktop.queryInterface(iid, object); }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    IValue* getValueUnderMouse() override;
    IUnknown* getFrontDocument() override;
    IUnknown* getFrontPanel() override;
    HRESULT findValueUnderMouse(IValue** out, ITextSink* name) override;

   private:
    UDesktop& desktop;
  };

  void makePlanes();
  Lookup lookup{*this};
  UWindowPlane* planes[kPlaneCount] = {};
  UWindow* addedWindow = nullptr;
  int32_t monitorCount = 1;
};
