// VsNavigation: the keyzone page's scroll bars and zoom buttons as one NavigationState. The x and y
// scroll positions cover only part of 0..1 (scale and offset), which the keyzones controller sets
// from the zoom; a change of any control tells the listener and the navigation's dependents.
#pragma once

#include <cstdint>

#include "editor/views/NavigationState.h"
#include "framework/core/CmObject.h"
#include "framework/ui/views/values/FValueTable.h"

class VsNavigation : public CmObject, public FValueTable {
 public:
  CM_CLASS_NAME_OPERATIONS(VsNavigation, CmObject)
  CmObject* clone() const override { return new VsNavigation(*this); }

  enum Tag : int32_t {
    kScrollX = 100,
    kScrollY = 101,
    kZoomX = 102,
    kZoomY = 103,
    kZoomInX = 104,
    kZoomOutX = 105,
    kZoomInY = 106,
    kZoomOutY = 107,
  };
  // The scroll values' range in units.
  static constexpr int32_t kResolution = 500;

  VsNavigation();
  // Clones the values and binds the clones to the copy; the listener is shared.
  VsNavigation(const VsNavigation& other);
  VsNavigation& operator=(const VsNavigation&) = delete;

  // f of 0..1 is the visible part: the scroll value runs over (1 - f) and pages by f.
  void setVisibleX(double visible);
  void setVisibleY(double visible);
  NavigationState getState();
  // With notify the listener hears (this, 1); the dependents always hear change 1.
  void setState(const NavigationState& state, bool notify);

  void setListener(CmObject* object) { listener = object; }
  CmObject* getListener() const { return listener; }
  double scaleX = 1.0;
  double scaleY = 1.0;
  double offsetX = 0.0;
  double offsetY = 0.0;
  double zoomStepX = 0.5;
  double zoomStepY = 0.5;
  int32_t resolution = kResolution;

  // ---- CmObject ----
  void update(CmObject* sender, int32_t code) override;

  // ---- The controller face: its reference operations act on the navigation ----
  void retain() override { addRef(); }
  uint32_t release() override { return CmObject::release(); }
  CmObject* getObject() override { return this; }
  int32_t handleMessage(FMessage& message) override { return CmObject::handleMessage(message); }

 private:
  void setVisible(int32_t tag, double visible);
  void tellListener();

  CmObject* listener = nullptr;
};
