// UHostPlugView: a framework view offered to a foreign host through the view protocol. When the
// host attaches it to a native window (another program's, as a plug-in editor's parent is), a
// UChildWindow is made there with the view inside.
#pragma once

#include <cstdint>

#include "framework/desk/windows/bridge/PluginViewInterfaces.h"

class UChildWindow;
class UView;

class UHostPlugView : public IPluginView2, public CmObject {
  CM_DECLARE_CLASS_NAME(UHostPlugView, CmObject)

 public:
  UHostPlugView() = default;
  // Adopts the caller's reference to `view`.
  explicit UHostPlugView(UView* view);
  // The view and the frame with references of their own; the child window is copied as it is.
  UHostPlugView(const UHostPlugView& other);
  ~UHostPlugView() override;

  // The view protocol answers the two view ids; everything else is the object's.
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  HRESULT attached(void* parent) override;
  HRESULT removed() override;
  HRESULT idle() override { return S_OK; }
  HRESULT onWheel(float) override { return S_OK; }
  HRESULT onKeyDown(int32_t character, int32_t key, int32_t modifiers) override;
  HRESULT onSize(PluginViewRect* rect) override;
  HRESULT onFocus(bool focused) override;
  HRESULT getSize(PluginViewRect* rect) override;
  HRESULT setFrame(IPluginViewFrame* frame) override;
  HRESULT onKeyUp(int32_t character, int32_t key, int32_t modifiers) override;

  UView* getView() const { return view; }
  UChildWindow* getChildWindow() const { return childWindow; }
  IPluginViewFrame* getFrame() const { return frame; }
  // Hands the view and its reference to the caller; the wrapper keeps none.
  UView* takeView();

 private:
  UChildWindow* childWindow = nullptr;
  UView* view = nullptr;
  IPluginViewFrame* frame = nullptr;
};
