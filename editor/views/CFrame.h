// CFrame: the view that holds the instrument's own views and repaints the dirty ones on the
// idle tick; CDelegateView: a view that hands its notices to the skin's controller. The skin
// makes both, by the element classes "CFrame" and "delegate".
#pragma once

#include <cstdint>

#include "editor/views/CView.h"
#include "framework/core/CmLinkedList.h"

class FControllerInterface;

class CFrame : public CView {
 public:
  CM_CLASS_NAME_OPERATIONS(CFrame, CView)
  CmObject* clone() const override { return nullptr; }  // registered for the idle tick

  // Registers for the controller's idle tick; unregisters before the list goes.
  explicit CFrame(const URectCoords& rect);
  CFrame(const CFrame&) = delete;
  CFrame& operator=(const CFrame&) = delete;
  ~CFrame() override;

  // The controller's tracking view when it is one of the layer's, else null.
  virtual CView* getTrackingCView() const;

  // Only the flag: the idle pass repaints a dirty frame whole.
  void markDirty(bool state = true) override { dirty = state; }

  void registerView(CView* view);
  void unregisterView(CView* view);
  bool isRegistered(const CView* view) const;
  int32_t countViews() const;

  // A dirty frame invalidates itself whole; else its dirty visible views. What was invalidated
  // is painted at once unless the window is closing.
  void idlePass();

  bool dragEnter(const UPointCoords& where, CmObject* data) override;
  // "Idle" runs the pass, then the message goes on as for every view.
  int32_t handleMessage(FMessage& message) override;

 private:
  CmLinkedList views;
};

class CDelegateView : public CView {
 public:
  CM_CLASS_NAME_OPERATIONS(CDelegateView, CView)

  CDelegateView(const URectCoords& rect, FControllerInterface* receiver);

  FControllerInterface* getReceiver() const { return receiver; }
  // The message text as a message with the sender under "Sender", to the receiver; 0 without.
  int32_t notifyView(CView* sender, const char* message) override;

 private:
  FControllerInterface* receiver = nullptr;
};

// The element classes "delegate" and "CFrame" with the skin's class registry (start-up).
void registerCViewClasses();
