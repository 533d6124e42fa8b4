/*
 * Turns two scroll values and two zoom values into a NavigationState and back. getState maps the
 * bars through scale and offset and setState undoes that, so both need the same scale and offset
 * to agree. A changed value arrives in update, which calls the listener directly and then tells
 * the dependents; a pressed zoom button is turned there into a step of its zoom value. The bars'
 * ranges and steps are recomputed when setVisibleX or setVisibleY is called.
 */
#include "editor/controllers/VsNavigation.h"

#include <algorithm>

#include "framework/ui/views/values/UScrollValue.h"
#include "framework/ui/views/values/UValue.h"

VsNavigation::VsNavigation() {
  addValue(new UScrollValue, this, kScrollX, "nX");
  setVisibleX(0.5);
  addValue(new UScrollValue, this, kScrollY, "nY");
  setVisibleY(0.5);
  if (UValue* zoom = addFloatDefValue(0, 100, 50, this, kZoomX, "xZ")) zoom->setNormalized(0.5f);
  if (UValue* zoom = addFloatDefValue(0, 100, 100, this, kZoomY, "yZ")) zoom->setNormalized(1.0f);
  addBoolValue(this, kZoomInX, "zoomInX");
  addBoolValue(this, kZoomOutX, "zoomOutX");
  addBoolValue(this, kZoomInY, "zoomInY");
  addBoolValue(this, kZoomOutY, "zoomOutY");
}

VsNavigation::VsNavigation(const VsNavigation& other)
    : CmObject(other),
      FValueTable(other),
      scaleX(other.scaleX),
      scaleY(other.scaleY),
      offsetX(other.offsetX),
      offsetY(other.offsetY),
      zoomStepX(other.zoomStepX),
      zoomStepY(other.zoomStepY),
      resolution(other.resolution),
      listener(other.listener) {
  // Values bound to the source are rebound to this object, or their changes would go on reaching
  // the source; a value with another controller keeps it.
  const CmObject* original = &other;
  for (int32_t i = 0; i < countValues(); ++i) {
    UValue* value = getValueAt(i);
    if (value && value->getController() == original) value->setObject(this, value->getTag(), false);
  }
}

void VsNavigation::setVisible(int32_t tag, double visible) {
  auto* scroll = dynamic_cast<UScrollValue*>(findValueByTag(tag));
  if (!scroll) return;
  // With 500 units and half visible, the maximum and the page size are 250, a line step is 25 and
  // a page step 125.
  const double units = static_cast<double>(resolution);
  scroll->setMax(static_cast<int32_t>((1.0 - visible) * units));
  scroll->setPageSize(static_cast<int32_t>(visible * units));
  scroll->setLineStep(static_cast<int32_t>(0.1 * visible * units));
  scroll->setPageStep(static_cast<int32_t>(0.5 * visible * units));
}

void VsNavigation::setVisibleX(double visible) { setVisible(kScrollX, visible); }
void VsNavigation::setVisibleY(double visible) { setVisible(kScrollY, visible); }

NavigationState VsNavigation::getState() {
  NavigationState state;
  state.scrollX = std::clamp(getNormalizedByTag(kScrollX) * scaleX + offsetX, 0.0, 1.0);
  state.scrollY = std::clamp(getNormalizedByTag(kScrollY) * scaleY + offsetY, 0.0, 1.0);
  state.zoomX = getNormalizedByTag(kZoomX);
  state.zoomY = getNormalizedByTag(kZoomY);
  return state;
}

void VsNavigation::setState(const NavigationState& state, bool notify) {
  // The inverse of getState: scroll 0.3 at scale 0.6 and offset 0 puts the bar at 0.5. A zero
  // scale has no inverse, so that bar stays where it is.
  if (scaleX != 0.0) setNormalizedByTag(kScrollX, static_cast<float>((state.scrollX - offsetX) / scaleX));
  if (scaleY != 0.0) setNormalizedByTag(kScrollY, static_cast<float>((state.scrollY - offsetY) / scaleY));
  setNormalizedByTag(kZoomX, static_cast<float>(state.zoomX));
  setNormalizedByTag(kZoomY, static_cast<float>(state.zoomY));
  if (notify) tellListener();
  changed(1);
}

void VsNavigation::tellListener() {
  if (listener) listener->update(this, 1);
}

void VsNavigation::update(CmObject* sender, int32_t code) {
  (void)code;
  auto* value = dynamic_cast<UValue*>(sender);
  if (!value) return;
  const int32_t tag = value->getTag();
  if (tag >= kScrollX && tag <= kZoomY) {
    tellListener();
    changed(1);
    return;
  }
  // A button counts when its value is not 0, so the release back to 0 takes no step.
  if (tag < kZoomInX || tag > kZoomOutY || value->getValue() == 0) return;
  const bool horizontal = tag == kZoomInX || tag == kZoomOutX;
  const bool zoomIn = tag == kZoomInX || tag == kZoomInY;
  UValue* zoom = findValueByTag(horizontal ? kZoomX : kZoomY);
  if (!zoom) return;
  const double step = horizontal ? zoomStepX : zoomStepY;
  const double position = std::clamp(zoom->getNormalized() + (zoomIn ? step : -step), 0.0, 1.0);
  zoom->setNormalizedEx(static_cast<float>(position), true);
}
