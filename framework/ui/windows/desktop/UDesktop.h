// Stand-in until the native windows subsystem is built.
// UDesktop: the root of every framework window, holding one plane per kind of window (0 popups,
// 1 running modal dialogs, 2 panels, 3 full-screen windows, 4 documents and dialogs). A plane
// only lists its windows, front first; it neither owns them nor becomes their parent. The
// platform controller makes the desktop and deletes it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/windows/UWindow.h"
#include "platform/ui/WinConstants.h"

class UWindowPlane : public UView {
  CM_DECLARE_CLASS_NAME(UWindowPlane, UView)

 public:
  explicit UWindowPlane(const URectCoords& frame) : UView(frame) {}
  UWindowPlane(const UWindowPlane& other) : UView(other) {}

  // A window joins at the front; views of other kinds are refused.
  bool addSubview(UView* window) override;
  bool removeSubview(UView* window) override;
  bool bringToFront(UView* window) override;
  bool sendToBack(UView* window) override;

  // Front first.
  const std::vector<UWindow*>& getWindows() const { return windows; }
  UWindow* getFront() const { return windows.empty() ? nullptr : windows.front(); }
  UWindow* getBack() const { return windows.empty() ? nullptr : windows.back(); }
  bool contains(const UView* window) const;

 private:
  std::vector<UWindow*> windows;
};

class UDesktop : public UWindow {
  CM_DECLARE_CLASS_NAME(UDesktop, UWindow)

 public:
  enum Plane : int32_t { kPopupPlane = 0, kModalPlane = 1, kPanelPlane = 2, kFullScreenPlane = 3, kDocumentPlane = 4 };
  static constexpr int32_t kPlaneCount = 5;

  // Publishes itself and makes the five planes with the desktop rectangle as their frames.
  UDesktop();
  UDesktop(const UDesktop& other);
  ~UDesktop() override;
  // Not counted: the controller deletes it.
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }

  // The process-wide desktop; null before the controller made it.
  static UDesktop* getDesktop();
  // One monitor: the full-screen area at (0, 0); several: the virtual screen at its origin.
  static URectCoords getDesktopRect();

  UWindowPlane* getPlane(int32_t index) const;
  UWindowPlane* getPopupPlane() const { return getPlane(kPopupPlane); }
  UWindowPlane* getModalPlane() const { return getPlane(kModalPlane); }
  UWindowPlane* getPanelPlane() const { return getPlane(kPanelPlane); }
  UWindowPlane* getFullScreenPlane() const { return getPlane(kFullScreenPlane); }
  UWindowPlane* getDocumentPlane() const { return getPlane(kDocumentPlane); }
  UWindow* getFrontDocument() const { return getDocumentPlane()->getFront(); }
  UWindow* getFrontPanel() const { return getPanelPlane()->getFront(); }
  UWindow* getModalPlaneFront() const { return getModalPlane()->getFront(); }
  UWindow* getFrontFullScreen() const { return getFullScreenPlane()->getFront(); }
  UWindow* getBackPanel() const { return getPanelPlane()->getBack(); }
  int32_t countWindows() const;

  // Planes in index order, each front to back; the first match.
  UWindow* findWindowByHandle(plat::ui::Hwnd handle) const;
  // The framework window whose window, or an ancestor of it through child windows, lies under
  // the screen point; null over anything else.
  UWindow* findWindowAt(plat::ui::Point screen) const;
  int32_t getMonitorCount() const { return monitorCount; }
  // Reads the number of monitors again and answers it.
  int32_t updateMonitorCount();

 private:
  UWindowPlane* planes[kPlaneCount] = {};
  int32_t monitorCount = 1;
};
