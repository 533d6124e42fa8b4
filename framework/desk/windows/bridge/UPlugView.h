// UPlugView: a view of another component inside a framework window. It owns a native child
// window of class "UPlugViewWindowClass" at its place in the window, hands that window to the
// component's view as its parent, and passes size, focus, key, wheel and idle events on; the
// component asks for another size through the view's frame face. UHostPlugView is the other
// direction: a framework view offered to a foreign host.
#pragma once

#include <cstdint>

#include "framework/ui/views/tree/UView.h"
#include "framework/desk/windows/bridge/PluginViewInterfaces.h"
#include "platform/system/Handle.h"

class UPlugView : public UView, public IPluginViewFrame {
  CM_DECLARE_CLASS_NAME(UPlugView, UView)

 public:
  static constexpr const char* kWindowClassName = "UPlugViewWindowClass";

  // Adopts the caller's reference to `view`; wants the focus.
  UPlugView(const URectCoords& frame, const char* name, IPluginView* view);
  // Shares the hosted view with a reference of its own; the child window handle is copied.
  UPlugView(const UPlugView& other);
  ~UPlugView() override;

  // The framework view for a view object a component hands over: the framework view itself when
  // it went out wrapped in a UHostPlugView (the wrapper loses its reference and its view), else
  // a new UPlugView at the origin with the size IPluginView2::getSize reports (empty without it),
  // adopting the caller's reference. Null for a null object.
  static UView* create(IUnknown* view);

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  // "Idle" and "Wheel" ("Distance") go to the hosted view; both answer 1.
  int32_t handleMessage(FMessage& message) override;
  bool keyDown(const UKeyCode& key) override;
  bool keyUp(const UKeyCode& key) override;
  void focusGained() override;
  void focusLost() override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void detached(UView* parent) override;
  void attached(UView* parent) override;

  // The view's frame grows to the wanted size and every ancestor grows by as much, without
  // laying out their other subviews; 1 for another view or a null rectangle.
  HRESULT resizeView(IPluginView* view, PluginViewRect* rect) override;

  IPluginView* getPluginView() const { return pluginView; }
  plat::ui::Hwnd getChildWindow() const { return childWindow; }

  // The window class; run at library start and end, nothing without a platform controller.
  static bool registerWindowClass();
  static bool unregisterWindowClass();
  static intptr_t windowProc(plat::ui::Hwnd hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

 private:
  IPluginView* pluginView = nullptr;
  plat::ui::Hwnd childWindow;
};
