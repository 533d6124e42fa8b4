// UInvisibleView: the never-shown view and its skin class, registered at start-up.
#include "framework/desk/plugin/UInvisibleView.h"

#include <new>

#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/ui/skin/UIClassRegistry.h"
#include "framework/ui/skin/UIViewNodes.h"

UInvisibleView::UInvisibleView(const URectCoords& frame) : UView(frame) { setFlag(kVisible, false); }

CmObject* UInvisibleView::clone() const { return new (std::nothrow) UInvisibleView(*this); }

int32_t UInvisibleView::handleMessage(FMessage& message) {
  if (message.isMessage("WantsWheel")) return -1;
  return UView::handleMessage(message);
}

UView* UInvisibleView::createFromNode(UIDescriptionNode& node, FControllerInterface* controller) {
  (void)controller;
  auto* view = dynamic_cast<UIViewNode*>(&node);
  return view ? new (std::nothrow) UInvisibleView(view->getRect()) : nullptr;
}

namespace {
// Each plug-in application of the process runs the initializers; the first entry is the one used.
bool registerInvisibleView() {
  if (!UControlClass::isRegistered("UInvisibleView"))
    UControlClass::registerClass("UInvisibleView", &UInvisibleView::createFromNode);
  return true;
}
FInitializer invisibleViewClass(&registerInvisibleView, "UPluginEditor");
}  // namespace
