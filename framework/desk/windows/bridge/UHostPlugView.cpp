/*
 * Wraps a framework view as an IPluginView2, so that a host can place it in a native window of its
 * own. attached creates a child window there and puts the view in it; removed undoes this, after
 * which attached can be called again. Keys, focus and size changes go to the child window and are
 * refused while there is none.
 */
#include "framework/desk/windows/bridge/UHostPlugView.h"

#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UChildWindow.h"
#include "platform/ui/Window.h"

namespace ui = plat::ui;

// Takes over the caller's reference to the view: none is added here, yet the destructor releases
// one.
UHostPlugView::UHostPlugView(UView* view) : view(view) {}

UHostPlugView::UHostPlugView(const UHostPlugView& other)
    : IPluginView2(), CmObject(other), childWindow(other.childWindow), view(other.view), frame(other.frame) {
  if (view) view->addRef();
  if (frame) frame->addRef();
}

UHostPlugView::~UHostPlugView() {
  cmRelease(view);
  if (frame) frame->release();
}

// Hands the wrapper's reference to the caller. Afterwards the destructor has no view to release
// and attached fails.
UView* UHostPlugView::takeView() {
  UView* out = view;
  view = nullptr;
  return out;
}

// Both ids get the same pointer, as IPluginView2 extends IPluginView. Other ids, and a null
// `object`, go to CmObject.
HRESULT UHostPlugView::queryInterface(const GUID& iid, void** object) {
  if (object && (isEqualGUID(iid, IID_IPluginView) || isEqualGUID(iid, IID_IPluginView2))) {
    CmObject::addRef();
    *object = static_cast<IPluginView2*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

HRESULT UHostPlugView::attached(void* parent) {
  if (childWindow || !view) return E_FAIL;
  // The id is the parent's native window, another program's as far as we know.
  const ui::Hwnd parentWindow = ui::foreignWindow(reinterpret_cast<uintptr_t>(parent));
  view->setAttachment(UView::kAttachAll);
  childWindow = new UChildWindow(parentWindow, view->getFrame(), 0, "");
  view->addRef();  // the child window's reference; ours stays with the wrapper
  childWindow->addSubview(view);
  ui::showWindow(childWindow->getHandle(), ui::SW_SHOW);
  return S_OK;
}

HRESULT UHostPlugView::removed() {
  if (!childWindow) return E_FAIL;
  // Gives back the reference added in attached, and only if the window really let go of the view.
  // This must come before close, while the window still exists.
  if (view && childWindow->removeSubview(view)) view->release();
  childWindow->close();
  childWindow = nullptr;
  return S_OK;
}

HRESULT UHostPlugView::onKeyDown(int32_t character, int32_t key, int32_t modifiers) {
  if (!childWindow) return S_FALSE;
  // Only the low byte of each number is kept, so 0x141 arrives as 0x41.
  const UKeyCode code(static_cast<uint8_t>(character), static_cast<uint8_t>(key), static_cast<uint8_t>(modifiers));
  return childWindow->keyDown(code) ? S_OK : S_FALSE;
}

HRESULT UHostPlugView::onKeyUp(int32_t character, int32_t key, int32_t modifiers) {
  if (!childWindow) return S_FALSE;
  const UKeyCode code(static_cast<uint8_t>(character), static_cast<uint8_t>(key), static_cast<uint8_t>(modifiers));
  return childWindow->keyUp(code) ? S_OK : S_FALSE;
}

HRESULT UHostPlugView::onSize(PluginViewRect* rect) {
  if (!childWindow) return E_FAIL;
  if (!rect) return E_INVALIDARG;
  childWindow->setFrame(URectCoords{rect->left, rect->top, rect->right, rect->bottom}, true);
  return S_OK;
}

HRESULT UHostPlugView::onFocus(bool focused) {
  if (!childWindow) return E_FAIL;
  if (focused)
    childWindow->focusGained();
  else
    childWindow->focusLost();
  return S_OK;
}

HRESULT UHostPlugView::getSize(PluginViewRect* rect) {
  // Before attached the size comes from the view itself, afterwards from the child window. The
  // answer starts at 0, 0 wherever the source lies.
  const UView* source = childWindow ? static_cast<const UView*>(childWindow) : view;
  if (!source) return E_FAIL;
  if (!rect) return E_INVALIDARG;
  *rect = PluginViewRect{0, 0, source->getFrame().width(), source->getFrame().height()};
  return S_OK;
}

HRESULT UHostPlugView::setFrame(IPluginViewFrame* newFrame) {
  // The new frame is referenced before the old one is released; otherwise passing the current
  // frame again could destroy it in between.
  if (newFrame) newFrame->addRef();
  if (frame) frame->release();
  frame = newFrame;
  return S_OK;
}
