// The string list window component and its registration with the component registry.
#include "framework/ui/widgets/UStringListWindow.h"

#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/core/InterfaceIds.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/windows/UDocWindow.h"

// Hears "WindowClosed" for the component. The window holds it (a reference) while it is listed,
// so it is an object of its own: listing the component would keep the component alive.
class UStringListWindow::CloseWatch final : public CmObject {
 public:
  explicit CloseWatch(UStringListWindow* owner) : owner(owner) {}
  int32_t handleMessage(FMessage& message) override {
    // Only a flag is set here. The component drops its reference on the window at its next
    // operation, not while the window is still sending this message.
    if (message.isMessage("WindowClosed") && owner) owner->closed = true;
    return 0;
  }
  UStringListWindow* owner;
};

UStringListWindow::UStringListWindow() = default;

UStringListWindow::~UStringListWindow() {
  if (watch) {
    // A window already known to be closed is not asked to drop the listener, only one that may
    // still send the message.
    if (window && !closed) window->removeCloseListener(watch);
    // The window may still hold a reference on the watch after this release, so the back pointer
    // is cleared first; a late message then finds no owner and does nothing.
    watch->owner = nullptr;
    watch->release();
  }
  if (!window) return;
  if (!closed && !window->isVisible()) window->close();
  window->release();
}

HRESULT UStringListWindow::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IMatrixView)) {
    // The reference taken here belongs to the caller, who gets the interface part of the object
    // because its slots are called by position.
    addRef();
    *object = static_cast<IStringListWindow*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

// Runs first in each operation, so none of them touches a window the user has closed. The list
// pointer goes with the window, and the flag is reset so that the next window does not count as
// closed.
void UStringListWindow::forgetClosedWindow() {
  if (!window || !closed) return;
  cmRelease(window);
  list = nullptr;
  closed = false;
}

HRESULT UStringListWindow::open(const char* title) {
  forgetClosedWindow();
  if (window) return 1;
  window = new (std::nothrow) UDocWindow(URectCoords{0, 0, kWindowSize, kWindowSize}, kWindowStyle, title);
  if (!window) return E_OUTOFMEMORY;
  // Keeps the pointer valid after the window gives up its own reference; forgetClosedWindow or the
  // destructor gives this one back.
  window->addRef();
  // One watch serves each window this component makes in turn, so it is created only once.
  if (!watch) watch = new (std::nothrow) CloseWatch(this);
  if (watch) window->addCloseListener(watch);
  UScheme* scheme = UScheme::getCurrent();
  // Without a current scheme the margin is 0 and the list fills the inside of the window; a margin
  // of 8 would move each edge in by 8.
  const int32_t margin = scheme ? scheme->getMetric(UScheme::kMargin) : 0;
  const URect inside = window->getSizeRect();
  list = new (std::nothrow) UStringList(
      URectCoords{inside.left + margin, inside.top + margin, inside.right - margin, inside.bottom - margin}, kListStyle);
  if (list) {
    list->setAttachment(UView::kAttachAll);
    window->addSubview(list);
  }
  window->center();
  return S_OK;
}

HRESULT UStringListWindow::show(int32_t visible) {
  forgetClosedWindow();
  if (!window) return E_UNEXPECTED;
  if (visible) {
    window->open();
  } else {
    window->hide();
  }
  return S_OK;
}

HRESULT UStringListWindow::addString(const char* text) {
  forgetClosedWindow();
  if (!list) return E_UNEXPECTED;
  list->addString(text);
  return S_OK;
}

HRESULT UStringListWindow::clear() {
  forgetClosedWindow();
  if (!list) return E_UNEXPECTED;
  list->removeAll();
  return S_OK;
}

int32_t UStringListWindow::getCount() {
  forgetClosedWindow();
  return list ? list->getCount() : 0;
}

IUnknown* UStringListWindow::create() {
  auto* made = new (std::nothrow) UStringListWindow;
  return made ? static_cast<IStringListWindow*>(made) : nullptr;
}

namespace {
void registerStringListWindow() { registerUidCreator(IID_IMatrixView, &UStringListWindow::create); }
// Static initialization only queues the registration, so the registry itself is not needed that
// early.
[[maybe_unused]] const bool stringListWindowQueued = addDeferredRegistration(&registerStringListWindow);
}  // namespace
