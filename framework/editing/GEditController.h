// Stand-in until the editing framework subsystem is built.
// GEditController: the editing side of a window (its units, undo and history); GEditUnitController:
// one unit of it, the views that edit one thing together. Built as far as the viewers use them.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"

class GActionProcessor;
class GActionProcessorBase;
class GViewer;

class GEditController : public CmObject {
  CM_DECLARE_CLASS_NAME(GEditController, CmObject)

 public:
  GEditController() = default;
  // A copy starts a history of its own.
  GEditController(const GEditController& other) : CmObject(other) {}
  GEditController& operator=(const GEditController&) = delete;
  ~GEditController() override;

  // A manipulation or a drag over one of the window's viewers starts (true) or ends (false).
  virtual void manipulationHook(bool starting) { (void)starting; }
  // The history of the window's actions, made on first use.
  virtual GActionProcessorBase* getActionProcessor();
  // "Interpret" of ("Edit", "Undo") or ("Edit", "Redo") walks the history one step.
  int32_t handleMessage(FMessage& message) override;

 private:
  GActionProcessor* processor = nullptr;  // one reference
};

class GEditUnitController : public CmObject {
  CM_DECLARE_CLASS_NAME(GEditUnitController, CmObject)

 public:
  explicit GEditUnitController(GEditController* owner = nullptr) : controller(owner) {}
  GEditUnitController(const GEditUnitController& other) : CmObject(other), controller(other.controller) {}

  GEditController* getController() const { return controller; }

  // Registers the view (not counted) and tells it its unit; false when it is registered already.
  virtual bool addView(GViewer* view);
  virtual bool removeView(GViewer* view);
  bool hasView(const GViewer* view) const;
  // The unit becomes its controller's active one.
  virtual void activate() { active = true; }
  bool isActive() const { return active; }
  // The view becomes the unit's front view.
  virtual void bringToFront(GViewer* view);
  GViewer* getFrontView() const { return views.empty() ? nullptr : views.front(); }
  const std::vector<GViewer*>& getViews() const { return views; }

 private:
  GEditController* controller;  // not counted
  std::vector<GViewer*> views;  // not counted; the front view first
  bool active = false;
};
