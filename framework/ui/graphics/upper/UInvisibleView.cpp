// UInvisibleView: the never-shown view and its skin class, registered at start-up.
#include "framework/ui/graphics/upper/UInvisibleView.h"

#include <new>

#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/ui/views/tree/UViewClassRegistry.h"

// The flag is cleared after the base constructor has run, so the view starts out hidden whatever
// the base set.
UInvisibleView::UInvisibleView(const URectCoords& frame) : UView(frame) { setFlag(kVisible, false); }

// Answers null when memory runs out, as createFromNode does.
CmObject* UInvisibleView::clone() const { return new (std::nothrow) UInvisibleView(*this); }

int32_t UInvisibleView::handleMessage(FMessage& message) {
  // This one question is answered here with -1; every other message takes the base view's path.
  if (message.isMessage("WantsWheel")) return -1;
  return UView::handleMessage(message);
}

UView* UInvisibleView::createFromNode(const URectCoords& nodeRect) { return new (std::nothrow) UInvisibleView(nodeRect); }

namespace {
// Hands over the factory under the class name, so the view can be made without its type being
// known.
bool registerInvisibleView() { return UViewClassRegistry::registerClass("UInvisibleView", &UInvisibleView::createFromNode); }
FInitializer invisibleViewClass(&registerInvisibleView, "UPluginEditor");
}  // namespace
