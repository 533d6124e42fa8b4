// Stand-in until the editing framework subsystem is built.
#include "framework/editing/GEditController.h"

#include <algorithm>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/core/FMessage.h"
#include "framework/editing/GViewer.h"

GEditController::~GEditController() { cmRelease(processor); }

GActionProcessorBase* GEditController::getActionProcessor() {
  if (!processor) processor = new GActionProcessor;
  return processor;
}

int32_t GEditController::handleMessage(FMessage& message) {
  if (!message.isMessage("Interpret")) return CmObject::handleMessage(message);
  auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
  if (!action || !(action->category() == "Edit")) return 0;
  if (action->name() == "Undo") {
    getActionProcessor()->undo();
    return 1;
  }
  if (action->name() == "Redo") {
    getActionProcessor()->redo();
    return 1;
  }
  return 0;
}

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
