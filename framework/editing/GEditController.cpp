// Stand-in until the editing framework subsystem is built.
#include "framework/editing/GEditController.h"

#include <algorithm>

#include "framework/editing/GViewer.h"

bool GEditUnitController::addView(GViewer* view) {
  if (!view || hasView(view)) return false;
  views.push_back(view);
  view->setEditUnit(this);
  return true;
}

bool GEditUnitController::removeView(GViewer* view) {
  const auto found = std::find(views.begin(), views.end(), view);
  if (found == views.end()) return false;
  views.erase(found);
  if (view->getEditUnit() == this) view->setEditUnit(nullptr);
  return true;
}

bool GEditUnitController::hasView(const GViewer* view) const {
  return std::find(views.begin(), views.end(), view) != views.end();
}

void GEditUnitController::bringToFront(GViewer* view) {
  const auto found = std::find(views.begin(), views.end(), view);
  if (found != views.end()) std::rotate(views.begin(), found, found + 1);
}
