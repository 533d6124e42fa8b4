// UToolTipCollection: the one process-wide object that follows the mouse over the framework's
// windows, finds the view whose tip applies, registers the tip with the window's native tooltip
// control and tells its listeners. UToolTipListener: what such a listener hears.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UPoint.h"
#include "platform/system/Handle.h"

class UView;
class UWindow;

class UToolTipListener {
 public:
  // The view whose tip applies at the point (window coordinates) of the window.
  virtual void tipViewChanged(UWindow* window, const UPointCoords& where, UView* view) = 0;
  virtual void tipCleared() = 0;

 protected:
  ~UToolTipListener() = default;
};

class UToolTipCollection : public CmObject {
  CM_CLASS_NAME_OPERATIONS(UToolTipCollection, CmObject)
  CmObject* clone() const override { return nullptr; }  // there is only one

 public:
  enum Flag : uint32_t {
    kShowTips = 1,        // register tips with the window's tooltip control
    kInformListeners = 2,
  };

  UToolTipCollection();
  UToolTipCollection(const UToolTipCollection&) = delete;
  UToolTipCollection& operator=(const UToolTipCollection&) = delete;
  ~UToolTipCollection() override;

  static UToolTipCollection& instance();

  // The deepest visible view under the point (window coordinates) with a tip text of its own.
  UView* findToolTipView(UWindow* window, const UPointCoords& where) const;
  // Empty for a null view.
  void tipTextFor(UView* view, const UPointCoords& windowPoint, CmStr& out) const;
  bool mouseMoved(UWindow* window, const UPointCoords& windowPoint);
  bool clear();
  void viewGone(UView* view);
  // Tells the listeners the tip view at the mouse again; answers that view or null.
  UView* refreshAtMouse(UWindow* window);

  void addListener(UToolTipListener* listener);
  void removeListener(UToolTipListener* listener);

  uint32_t getFlags() const { return flags; }
  void setFlags(uint32_t bits) { flags = bits; }
  void setShowTips(bool state) { flags = state ? (flags | kShowTips) : (flags & ~kShowTips); }
  UView* getCurrentView() const { return currentView; }
  const CmStr& getCurrentText() const { return currentText; }

  // Nobody is told anything through messages.
  int32_t handleMessage(FMessage& message) override;

 private:
  void registerTool(UWindow* window, UView* view, const CmStr& text);
  void removeTool();
  void forget();
  void tellListeners(UWindow* window, const UPointCoords& where, UView* view);

  UView* currentView = nullptr;
  UWindow* currentWindow = nullptr;
  // Where the current view's tool is registered; null while none is.
  plat::ui::Hwnd toolTip;
  plat::ui::Hwnd toolWindow;
  CmStr currentText;
  uint32_t flags = kShowTips | kInformListeners;
  std::vector<UToolTipListener*> listeners;
};
