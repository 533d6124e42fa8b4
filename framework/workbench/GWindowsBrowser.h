// The windows browser: every window of the application as a tree (each window with the windows
// it owns below it), from which the user activates, minimizes, restores or closes a selection of
// windows, or all of them. GWindowsInformer keeps the tree in step with the desktop;
// GWindowsBrowserView is the tree with its buttons; it lives in a document window that stays open
// beside the others (GWindowsBrowserWindow) or in a modal dialog whose OK activates the chosen
// window (GWindowsBrowserDialog). Loading the library installs the window menu's "Windows..."
// opener. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/editing/GTreeInformer.h"
#include "framework/ui/windows/UDocWindow.h"
#include "framework/ui/windows/UModalDialog.h"

class GTreeViewer;
class UStringListValue;
class UWindow;

class GWindowsInformer : public GTreeInformer {
  CM_CLASS_NAME_OPERATIONS(GWindowsInformer, GTreeInformer)

 public:
  // Makes its own tree over the desktop, loads it and follows the desktop's changes.
  GWindowsInformer();
  GWindowsInformer(const GWindowsInformer&) = delete;
  CmObject* clone() const override { return nullptr; }
  ~GWindowsInformer() override;

  const char* getObjectName(CmObject* object) override;
  bool getObjectIcon(CmObject* object, bool open, CmObject*& icon) override;
  bool hasChildObjects(CmObject* object, GTreeEntry* parent) override;
  bool getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) override;
  int32_t hasSubObjects(CmObject* object, bool foldersOnly) override;
  // A double click brings the entry's window to the front with the keyboard focus in it.
  bool openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode) override;
  // Windows came or went: the tree is made again from the desktop's windows.
  void update(CmObject* changedObject, int32_t code) override;

  // The windows listed below the desktop or below a window, in the tree's order.
  static std::vector<UWindow*> windowsBelow(UWindow* window);

 private:
  void rebuild();
};

class GWindowsBrowserView : public UView {
  CM_CLASS_NAME_OPERATIONS(GWindowsBrowserView, UView)
  CmObject* clone() const override { return nullptr; }

 public:
  enum Tag : int32_t { kOk = 1, kCancel = -1, kMinimize = 1000, kRestore = 1001, kCloseWindows = 1002, kActivate = 1004 };
  enum Scope : int32_t { kSelected = 0, kCascaded = 1, kAll = 2 };

  explicit GWindowsBrowserView(const URectCoords& frame);
  GWindowsBrowserView(const GWindowsBrowserView&) = delete;
  ~GWindowsBrowserView() override;

  void update(CmObject* changedObject, int32_t code) override;
  // What the buttons do, by tag.
  void press(int32_t tag);

  GWindowsInformer* getInformer() const { return informer; }
  GTreeViewer* getTreeViewer() const { return viewer; }
  UStringListValue* getScope() const { return scope; }
  // The windows of the selected entries.
  std::vector<UWindow*> selectedWindows() const;

 private:
  std::vector<UWindow*> windowsInScope(bool closing) const;

  GWindowsInformer* informer = nullptr;  // owned
  UStringListValue* scope = nullptr;     // owned
  GTreeViewer* viewer = nullptr;         // in the view tree
};

class GWindowsBrowserWindow : public UDocWindow {
  CM_CLASS_NAME_OPERATIONS(GWindowsBrowserWindow, UDocWindow)
  CmObject* clone() const override { return nullptr; }

 public:
  static constexpr const char* kSettingsGroup = "GWindowsBrowser";
  static constexpr int32_t kSize = 350;

  // Built at the stored place and size (centred the first time) and opened.
  GWindowsBrowserWindow();
  GWindowsBrowserWindow(const GWindowsBrowserWindow&) = delete;
  // Stores its place and size.
  ~GWindowsBrowserWindow() override;

  void update(CmObject* changedObject, int32_t code) override;
  GWindowsBrowserView* getView() const { return view; }

  // The window menu's "Windows...": the dialog in application mode 0, else the browser window
  // (the open one comes to the front).
  static void openBrowser(int32_t controllerMode);

 private:
  GWindowsBrowserView* view = nullptr;  // in the view tree
};

class GWindowsBrowserDialog : public UModalDialog {
  CM_CLASS_NAME_OPERATIONS(GWindowsBrowserDialog, UModalDialog)
  CmObject* clone() const override { return nullptr; }

 public:
  GWindowsBrowserDialog();
  GWindowsBrowserDialog(const GWindowsBrowserDialog&) = delete;

  // OK posts "Activate" to the selected window; OK and Cancel close.
  void update(CmObject* changedObject, int32_t code) override;
  GWindowsBrowserView* getView() const { return view; }

 private:
  GWindowsBrowserView* view = nullptr;  // in the view tree
};
