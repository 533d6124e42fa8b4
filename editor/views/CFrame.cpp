/*
 * Collects the instrument's views under one frame and repaints them from the controller's idle
 * tick instead of at each change. Registration links both ways: the list holds the view and the
 * view's frameView points back, and both ends are undone together. An "Idle" message starts the
 * pass, which invalidates what is dirty and then updates the window once. Delegate views turn a
 * view's text notice into a message for the skin's controller, and both kinds are made by
 * functions registered under their element names at start-up.
 */
#include "editor/views/CFrame.h"

#include <new>

#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/ui/skin/UIClassRegistry.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

// ---- CFrame -------------------------------------------------------------------------------------

CFrame::CFrame(const URectCoords& rect) : CView(rect) {
  if (UController* controller = UController::instance) controller->addIdleReceiver(this);
}

CFrame::~CFrame() {
  if (UController* controller = UController::instance) controller->removeIdleReceiver(this);
  // The views outlive the list only as views of no frame.
  while (views.count() > 0) unregisterView(static_cast<CView*>(views.at(0)));
}

// Any tracked CView is returned, as registration with this frame is not checked; another kind of
// view fails the cast and gives null.
CView* CFrame::getTrackingCView() const {
  UController* controller = UController::instance;
  return controller ? dynamic_cast<CView*>(controller->getTrackingView()) : nullptr;
}

void CFrame::registerView(CView* view) {
  if (!view || view == this || views.contains(view)) return;
  views.append(view);
  view->frameView = this;
}

void CFrame::unregisterView(CView* view) {
  if (!view) return;
  views.removeObject(view);
  // A view since registered with another frame keeps that newer link.
  if (view->frameView == this) view->frameView = nullptr;
}

bool CFrame::isRegistered(const CView* view) const { return views.contains(const_cast<CView*>(view)); }

int32_t CFrame::countViews() const { return views.count(); }

void CFrame::idlePass() {
  bool invalidated = false;
  if (dirty) {
    invalidateAll();
    invalidated = true;
  } else {
    // Hidden dirty views are passed over and not invalidated here.
    for (int32_t i = 0; i < views.count(); ++i) {
      auto* view = static_cast<CView*>(views.at(i));
      if (view->isDirty() && view->isVisible()) {
        view->invalidateAll();
        invalidated = true;
      }
    }
  }
  if (!invalidated || !isWindowAlive()) return;
  if (const plat::ui::Hwnd window = getTargetWindowHandle()) plat::ui::updateWindow(window);
}

bool CFrame::dragEnter(const UPointCoords& where, CmObject* data) {
  (void)where, (void)data;
  return false;
}

int32_t CFrame::handleMessage(FMessage& message) {
  if (message.isMessage("Idle")) idlePass();
  return CView::handleMessage(message);
}

// ---- CDelegateView ------------------------------------------------------------------------------

CDelegateView::CDelegateView(const URectCoords& rect, FControllerInterface* receiver)
    : CView(rect), receiver(receiver) {}

int32_t CDelegateView::notifyView(CView* sender, const char* message) {
  if (!receiver || !message) return 0;
  // The notice lives only for this call, so the receiver must not keep a pointer to it.
  FMessage notice(message);
  notice.setObject("Sender", sender, false);
  return receiver->handleMessage(notice);
}

// ---- The skin's element classes -----------------------------------------------------------------

namespace {

// A node that is not a UIViewNode has no rectangle to offer, so no view is made.
UView* makeDelegate(UIDescriptionNode& node, FControllerInterface* controller) {
  auto* element = dynamic_cast<UIViewNode*>(&node);
  return element ? new (std::nothrow) CDelegateView(element->getRect(), controller) : nullptr;
}

UView* makeFrame(UIDescriptionNode& node, FControllerInterface* controller) {
  (void)controller;
  auto* element = dynamic_cast<UIViewNode*>(&node);
  return element ? new (std::nothrow) CFrame(element->getRect()) : nullptr;
}

bool registerStubClasses() {
  registerCViewClasses();
  return true;
}
FInitializer cviewClasses(&registerStubClasses, "VSTGUIStubs");

}  // namespace

void registerCViewClasses() {
  // Each plug-in application of the process runs the initializers; the first entry is the one used.
  if (!UControlClass::isRegistered("delegate")) UControlClass::registerClass("delegate", &makeDelegate);
  if (!UControlClass::isRegistered("CFrame")) UControlClass::registerClass("CFrame", &makeFrame);
}
