// UToolTipDisplay: a controller with one value, "tipValue", that always holds the tip of the view
// under the mouse, so a text display bound to it is a status line. It listens to the tool-tip
// collection and, while it has a tip view, polls the mouse on idle so a view's tip may change
// from place to place within it.
#pragma once

#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/windows/controls/UToolTipCollection.h"
#include "framework/ui/views/values/FValueTable.h"

class UStringValue;

class UToolTipDisplay : public FController, public UToolTipListener {
 public:
  CM_CLASS_NAME_OPERATIONS(UToolTipDisplay, FController)
  static constexpr const char* kTipValueName = "tipValue";

  // Listens to the collection from construction to destruction.
  UToolTipDisplay();
  ~UToolTipDisplay() override;

  UValue* findValue(const char* name) override;
  // Sets "tipValue" from the tip view's tip at the point (the tip view's coordinates).
  virtual void showTip(const UPointCoords& where);

  void tipViewChanged(UWindow* window, const UPointCoords& where, UView* view) override;
  void tipCleared() override;

  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;

  // Only tips of this window are followed; null follows every window.
  void setWindowFilter(UWindow* window) { windowFilter = window; }
  UView* getTipView() const { return tipView; }
  bool isIdleReceiver() const { return idleRegistered; }

 private:
  void leaveIdle();

  UWindow* windowFilter = nullptr;
  UStringValue* tipValue = nullptr;
  UView* tipView = nullptr;
  UPointCoords lastMouse;
  bool idleRegistered = false;
};
