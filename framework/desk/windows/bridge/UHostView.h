// UHostView: a view of a framework window that code outside the framework draws: the hosted
// object draws through an IHostDraw on the view's port for each pass and takes presses, keys,
// focus, wheel, idle, attach, detach and size changes through the view protocol. UHostPolygon
// carries a polygon to it. Both are made by id.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UPolygon.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/desk/windows/bridge/HostViewInterfaces.h"

class UDrawDevice;

class UHostView : public UView {
  CM_DECLARE_CLASS_NAME(UHostView, UView)

 public:
  UHostView() = default;
  explicit UHostView(const URectCoords& frame) : UView(frame) {}
  UHostView(const UHostView& other);
  ~UHostView() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;

  // Keeps the object with a reference; frames the view where its IPluginView2 says, without a
  // redraw or layout.
  void setHost(IUnknown* object);
  IUnknown* getHost() const { return host; }

  bool draw(const URectCoords& update) override;
  void redraw(const URectCoords& rect) override;
  bool mouseDown(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  bool keyUp(const UKeyCode& key) override;
  void focusGained() override;
  void focusLost() override;
  void idle(uint32_t ticks) override;
  bool sizeChanged(const URectCoords& oldBounds) override;
  void attached(UView* parent) override;
  void detached(UView* parent) override;
  int32_t handleMessage(FMessage& message) override;

  IHostView* viewFace() { return &viewInterface; }
  IHostViewCoordinates* coordinatesFace() { return &coordinates; }
  IHostViewScheme* schemeFace() { return &scheme; }

 private:
  class ViewFace final : public IHostView {
   public:
    explicit ViewFace(UHostView& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return owner.addRef(); }
    uint32_t release() override { return owner.release(); }
    HRESULT setHost(IUnknown* object) override;
    HRESULT invalidate(const URectCoords* rect) override;
    HRESULT redraw(const URectCoords* rect) override;
    HRESULT getMouseButtons(int32_t* buttons) override;
    HRESULT getMousePosition(int32_t* x, int32_t* y) override;
    IHostViewScheme* getSchemeInterface(IHostViewScheme** out) override;

   private:
    UHostView& owner;
  };
  class CoordinatesFace final : public IHostViewCoordinates {
   public:
    explicit CoordinatesFace(UHostView& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return owner.addRef(); }
    uint32_t release() override { return owner.release(); }
    HRESULT localToWindow(UPointCoords* point) override;
    HRESULT localToScreen(UPointCoords* point) override;

   private:
    UHostView& owner;
  };
  class SchemeFace final : public IHostViewScheme {
   public:
    explicit SchemeFace(UHostView& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return owner.addRef(); }
    uint32_t release() override { return owner.release(); }
    HRESULT getNamedColor(const char* name, int32_t* color) override;
    HRESULT getMetric(const char* name, int32_t* value) override;
    HRESULT getFont(const char* name, IUnknown** font) override;

   private:
    UHostView& owner;
  };

  ViewFace viewInterface{*this};
  CoordinatesFace coordinates{*this};
  SchemeFace scheme{*this};
  IUnknown* host = nullptr;
};

class UHostPolygon : public CmObject, public IHostPolygon {
  CM_DECLARE_CLASS_NAME(UHostPolygon, CmObject)

 public:
  UHostPolygon() : polygon(48) {}
  UHostPolygon(const UHostPolygon& other) = default;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }
  HRESULT addPoint(const UPointCoords* point) override;
  HRESULT clear() override;

  const UPolygon& getPolygon() const { return polygon; }

 private:
  UPolygon polygon;
};

// The drawing interface of one pass on a device; the hosted object must not keep it.
IHostDraw* newHostDraw(UDrawDevice& device);
