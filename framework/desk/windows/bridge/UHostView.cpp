/*
 * Lets an object from outside the framework act as the content of a framework view. setHost stores
 * that object with a reference, and the view then passes on its drawing, input, idle and size
 * changes. In the other direction the object calls the view through three interface members that
 * share the view's reference count, and paints through a HostDraw wrapped around the port of the
 * current pass. The window handle is passed on in attached alone, so a host set after that call
 * does not learn it.
 */
#include "framework/desk/windows/bridge/UHostView.h"

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UFont.h"
#include "framework/ui/graphics/UFontTable.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/controller/UController.h"

namespace {

IUnknown* newHostView() {
  auto* view = new (std::nothrow) UHostView;
  return view ? view->viewFace() : nullptr;
}
IUnknown* newHostPolygon() {
  auto* polygon = new (std::nothrow) UHostPolygon;
  return polygon ? static_cast<IHostPolygon*>(polygon) : nullptr;
}
void registerHostView() { registerUidCreator(IID_IHostViewFace, &newHostView); }
void registerHostPolygon() { registerUidCreator(IID_IHostPolygonFace, &newHostPolygon); }
[[maybe_unused]] const bool hostViewsQueued =
    addDeferredRegistration(&registerHostView) && addDeferredRegistration(&registerHostPolygon);

// Keeps the low 24 bits, so a value such as 0xFF102030 becomes 0x102030.
UColor colorOf(int32_t rgb) { return UColor(static_cast<uint32_t>(rgb) & 0xFFFFFFu); }

template <class T>
T* objectOfKind(IUnknown* object, const char* className) {
  return static_cast<T*>(bridge::frameworkObjectOfKind(object, className));
}

// The port of one drawing pass as the hosted object draws on it.
class HostDraw final : public CmObject, public IHostDraw {
 public:
  explicit HostDraw(UDrawDevice& device) : device(device) {}
  CmObject* clone() const override { return nullptr; }  // bound to its pass
  HRESULT queryInterface(const GUID& iid, void** object) override {
    if (object && isEqualGUID(iid, IID_IHostDraw)) {
      CmObject::addRef();
      *object = static_cast<IHostDraw*>(this);
      return S_OK;
    }
    return CmObject::queryInterface(iid, object);
  }
  uint32_t addRef() override { return CmObject::addRef(); }
  uint32_t release() override { return CmObject::release(); }

  HRESULT setPen(int32_t color, int32_t width, float scale) override {
    UPen pen(colorOf(color));
    pen.setWidth(width);
    pen.setScale(scale);
    device.setPen(pen);
    return S_OK;
  }
  HRESULT setBrush(int32_t color, float alpha) override {
    UBrush brush(colorOf(color));
    brush.setAlpha(alpha);
    device.setBrush(brush);
    return S_OK;
  }
  HRESULT setFont(const char* face, int32_t size, int32_t style, float scale) override {
    // A face found in the table starts a font from its description alone, so the current font's
    // colour does not carry over. An unknown, empty or null face keeps the current font and
    // changes its size, style and scale.
    const UFontDesc* known = face && *face ? UFontTable::instance()->findFont(face) : nullptr;
    UFont font = known ? UFont(*known) : UFont(device.getFont());
    font.setSize(size);
    font.setStyle(static_cast<int16_t>(style));
    font.setScale(scale);
    device.setFont(font);
    return S_OK;
  }
  HRESULT setFontObject(IUnknown* object) override {
    if (UFont* font = objectOfKind<UFont>(object, "UFont")) device.setFont(*font);
    return S_OK;
  }
  HRESULT setFontColor(int32_t color) override {
    UFont font(device.getFont());
    font.setColor(colorOf(color));
    device.setFont(font);
    return S_OK;
  }
  HRESULT drawLine(const UPointCoords* from, const UPointCoords* to) override {
    if (!from || !to) return E_INVALIDARG;
    device.moveTo(*from);
    device.lineTo(*to);
    return S_OK;
  }
  HRESULT drawRect(const URectCoords* rect, int32_t mode) override {
    if (!rect) return E_INVALIDARG;
    // Mode 0 frames, 1 fills and 2 does both, filling first so that the frame stays visible on
    // top. Other modes draw nothing and return mode - 2: 3 gives 1 and -1 gives -3.
    if (mode < 0 || mode > 2) return mode - 2;
    if (mode >= 1) device.fillRect(*rect);
    if (mode != 1) device.frameRect(*rect);
    return S_OK;
  }
  // Uses the same modes and return values as drawRect.
  HRESULT drawEllipse(const URectCoords* rect, int32_t mode) override {
    if (!rect) return E_INVALIDARG;
    if (mode < 0 || mode > 2) return mode - 2;
    if (mode >= 1) device.fillEllipse(*rect);
    if (mode != 1) device.frameEllipse(*rect);
    return S_OK;
  }
  HRESULT drawPolygon(IUnknown* object, int32_t mode) override {
    if (UHostPolygon* polygon = objectOfKind<UHostPolygon>(object, "UHostPolygon")) {
      // The modes are those of drawRect, but one out of range draws nothing and returns S_OK.
      if (mode == 1 || mode == 2) device.fillPolygon(polygon->getPolygon());
      if (mode == 0 || mode == 2) device.framePolygon(polygon->getPolygon());
    }
    return S_OK;
  }
  HRESULT drawPolyline(IUnknown* object) override {
    if (UHostPolygon* polygon = objectOfKind<UHostPolygon>(object, "UHostPolygon")) device.drawPolyline(polygon->getPolygon());
    return S_OK;
  }
  HRESULT drawText(const char* text, const URectCoords* rect, int32_t alignment, int32_t margin) override {
    if (!text || !rect) return E_INVALIDARG;
    device.drawTextInRect(text, *rect, alignment, margin);
    return S_OK;
  }
  // The return value is the width itself, not a status, and it is also stored when width is given.
  // Null text measures 0.
  int32_t getTextWidth(const char* text, int32_t* width) override {
    const int32_t w = text ? device.getTextWidth(text) : 0;
    if (width) *width = w;
    return w;
  }
  HRESULT drawBitmap(IUnknown* object, const URectCoords* source, const URectCoords* destination) override {
    UBitmap* bitmap = objectOfKind<UBitmap>(object, "UBitmap");
    if (bitmap && source && destination) device.drawBitmap(bitmap, *source, *destination, 3);
    return S_OK;
  }
  HRESULT drawBitmapAt(IUnknown* object, const UPointCoords* point) override {
    UBitmap* bitmap = objectOfKind<UBitmap>(object, "UBitmap");
    if (bitmap && point) device.drawBitmapAt(bitmap, *point, 0);
    return S_OK;
  }
  HRESULT setClipRect(const URectCoords* rect) override {
    if (!rect) return E_INVALIDARG;
    device.setClipRect(*rect);
    return S_OK;
  }
  HRESULT getClipRect(URectCoords* rect) override {
    if (!rect) return E_INVALIDARG;
    device.getClipRect(*rect);
    return S_OK;
  }
  HRESULT scrollRect(const URectCoords* rect, const UPointCoords* delta) override {
    if (!rect || !delta) return E_INVALIDARG;
    device.scrollRect(*rect, *delta);
    return S_OK;
  }
  HRESULT drawBitmapBlended(IUnknown* object, const URectCoords* source, const URectCoords* destination,
                            int32_t alpha) override {
    UBitmap* bitmap = objectOfKind<UBitmap>(object, "UBitmap");
    // An alpha of 0 or less draws nothing and still gives S_OK, as does a missing rectangle.
    if (bitmap && source && destination && alpha > 0) device.drawBitmapBlended(bitmap, *source, *destination, alpha, 6);
    return S_OK;
  }

 private:
  UDrawDevice& device;
};

}  // namespace

IHostDraw* newHostDraw(UDrawDevice& device) { return new HostDraw(device); }

// --- UHostView -----------------------------------------------------------------------------------

UHostView::UHostView(const UHostView& other) : UView(other) {}

// Releases the host through setHost. A copied view starts without one, as the copy constructor
// leaves host null.
UHostView::~UHostView() { setHost(nullptr); }

// The three interfaces are members of this object, so a reference to one of them is counted on the
// view itself. Their own queryInterface comes back here, which lets a caller get from one
// interface to the others.
HRESULT UHostView::queryInterface(const GUID& iid, void** object) {
  if (object) {
    IUnknown* face = nullptr;
    if (isEqualGUID(iid, IID_IHostViewFace)) face = &viewInterface;
    if (isEqualGUID(iid, IID_IHostViewCoordinates)) face = &coordinates;
    if (isEqualGUID(iid, IID_IHostViewScheme)) face = &scheme;
    if (face) {
      addRef();
      *object = face;
      return S_OK;
    }
  }
  return UView::queryInterface(iid, object);
}

void UHostView::setHost(IUnknown* object) {
  if (object == host) return;
  // The new object gains its reference before the old one loses its own, in case the old host
  // holds the last other reference to the new one.
  if (object) object->addRef();
  if (host) host->release();
  host = object;
  // Idle calls are wanted just while there is a host to pass them to.
  setWantsIdle(host != nullptr);
  // An object without IPluginView2 leaves the frame as it is. The rectangle starts as zeros, so if
  // getSize writes nothing the view gets an empty frame.
  if (bridge::FaceRef<IPluginView2> second(host, IID_IPluginView2); second) {
    PluginViewRect size{0, 0, 0, 0};
    second->getSize(&size);
    assignFrame(URectCoords{size.left, size.top, size.right, size.bottom});
    updateBounds();
  }
}

bool UHostView::draw(const URectCoords& update) {
  if (host) {
    UDrawPort port(*this);
    IHostDraw* face = newHostDraw(port);
    // The host is cast, not queried, so the pointer given to setHost must itself be an
    // IHostDrawnView. It paints before UView::draw, whose own painting therefore lands on top.
    static_cast<IHostDrawnView*>(host)->draw(face, &update);
    // The face refers to the port, which ends with this block, so the reference of this pass is
    // dropped first.
    face->release();
  }
  return UView::draw(update);
}

// Goes a step further than invalidate by asking the window to redraw its target. Without a UWindow
// around the view, the area is just invalidated.
void UHostView::redraw(const URectCoords& rect) {
  invalidate(rect);
  UView* window = getWindow();
  if (window && window->isKindOf("UWindow")) window->redrawTarget(true);
}

// UView gets the press first, and the host sees it just when UView did not take it. Without a
// controller the modifiers are 0.
bool UHostView::mouseDown(const UPointCoords& where) {
  if (UView::mouseDown(where)) return true;
  if (!host) return false;
  const int32_t modifiers = UController::instance ? UController::instance->getCachedModifiers() : 0;
  return static_cast<IHostDrawnView*>(host)->onMouseDown(where.x, where.y, modifiers) == S_OK;
}

// Nothing but S_OK counts as taken, so an S_FALSE from the host reports the key as not handled,
// like a missing interface.
bool UHostView::keyDown(const UKeyCode& key) {
  bridge::FaceRef<IPluginView> view(host, IID_IPluginView);
  return view && view->onKeyDown(key.character, key.virtualKey, key.modifiers) == S_OK;
}

// Key releases and focus changes need IPluginView2, so a host that answers to IPluginView alone
// gets key presses but not these.
bool UHostView::keyUp(const UKeyCode& key) {
  bridge::FaceRef<IPluginView2> view(host, IID_IPluginView2);
  return view && view->onKeyUp(key.character, key.virtualKey, key.modifiers) == S_OK;
}

void UHostView::focusGained() {
  if (bridge::FaceRef<IPluginView2> view(host, IID_IPluginView2); view) view->onFocus(true);
}

void UHostView::focusLost() {
  if (bridge::FaceRef<IPluginView2> view(host, IID_IPluginView2); view) view->onFocus(false);
}

void UHostView::idle(uint32_t ticks) {
  (void)ticks;
  if (bridge::FaceRef<IPluginView> view(host, IID_IPluginView); view) view->idle();
}

bool UHostView::sizeChanged(const URectCoords& oldBounds) {
  UView::sizeChanged(oldBounds);
  if (bridge::FaceRef<IPluginView> view(host, IID_IPluginView); view) {
    const URect& f = getFrame();
    PluginViewRect r{f.left, f.top, f.right, f.bottom};
    view->onSize(&r);
  }
  return true;
}

void UHostView::attached(UView* parent) {
  if (bridge::FaceRef<IPluginView> view(host, IID_IPluginView); view) {
    UView* window = getWindow();
    // Without a UWindow or a handle the host is still told, with a null parent.
    const plat::ui::Hwnd handle = window && window->isKindOf("UWindow") ? static_cast<UWindow*>(window)->getHandle() : plat::ui::Hwnd();
    view->attached(reinterpret_cast<void*>(handle ? plat::ui::componentWindowId(handle) : 0));
  }
  UView::attached(parent);
}

void UHostView::detached(UView* parent) {
  // The reverse of attached, where the host is told before UView: here UView detaches first and
  // the host hears last.
  UView::detached(parent);
  if (bridge::FaceRef<IPluginView> view(host, IID_IPluginView); view) view->removed();
}

int32_t UHostView::handleMessage(FMessage& message) {
  if (message.isMessage("Wheel")) {
    // A wheel message ends here: if the host does not take it the answer is 0, and
    // UView::handleMessage is not asked.
    bridge::FaceRef<IPluginView> view(host, IID_IPluginView);
    return view && view->onWheel(static_cast<float>(message.getInt("Distance"))) == S_OK ? 1 : 0;
  }
  return UView::handleMessage(message);
}

HRESULT UHostView::ViewFace::setHost(IUnknown* object) {
  owner.setHost(object);
  return S_OK;
}

HRESULT UHostView::ViewFace::invalidate(const URectCoords* rect) {
  // A null rectangle stands for the view's whole size rectangle, here and in redraw.
  owner.invalidate(rect ? *rect : URectCoords(owner.getSizeRect()));
  return S_OK;
}

HRESULT UHostView::ViewFace::redraw(const URectCoords* rect) {
  owner.redraw(rect ? *rect : URectCoords(owner.getSizeRect()));
  return S_OK;
}

HRESULT UHostView::ViewFace::getMouseButtons(int32_t* buttons) {
  if (!buttons) return E_INVALIDARG;
  *buttons = owner.getMouseButtons();
  return S_OK;
}

HRESULT UHostView::ViewFace::getMousePosition(int32_t* x, int32_t* y) {
  const UPointCoords p = owner.getMousePosition();
  if (x) *x = p.x;
  if (y) *y = p.y;
  return S_OK;
}

// Gives the same pointer by return and through out, without adding a reference. It points into the
// view and is valid as long as the view lives.
IHostViewScheme* UHostView::ViewFace::getSchemeInterface(IHostViewScheme** out) {
  if (out) *out = &owner.scheme;
  return &owner.scheme;
}

HRESULT UHostView::CoordinatesFace::localToWindow(UPointCoords* point) {
  if (point) owner.UView::localToWindow(*point);
  return S_OK;
}

HRESULT UHostView::CoordinatesFace::localToScreen(UPointCoords* point) {
  if (point) owner.UView::localToScreen(*point);
  return S_OK;
}

HRESULT UHostView::SchemeFace::getNamedColor(const char* name, int32_t* color) {
  UScheme* s = owner.getScheme();
  if (!s || !name || !color) return S_FALSE;
  // findColorIndex is tried first and the skin's colours next; if neither knows the name, color
  // stays unwritten.
  const int32_t index = UScheme::findColorIndex(name);
  UColor found;
  if (index >= 0)
    found = s->getColor(index);
  else if (!s->findSkinColor(name, found))
    return S_FALSE;
  *color = static_cast<int32_t>(found.toRgb() & 0xFFFFFFu);
  return S_OK;
}

// The value is written on success alone, so a caller's default survives an unknown name.
HRESULT UHostView::SchemeFace::getMetric(const char* name, int32_t* value) {
  UScheme* s = owner.getScheme();
  const int32_t index = name ? UScheme::findMetricIndex(name) : -1;
  if (!s || index < 0 || !value) return S_FALSE;
  *value = s->getMetric(index);
  return S_OK;
}

HRESULT UHostView::SchemeFace::getFont(const char* name, IUnknown** font) {
  // Cleared first so that a failed lookup leaves null. On success the scheme's font is given
  // without an added reference.
  if (font) *font = nullptr;
  UScheme* s = owner.getScheme();
  const int32_t index = name ? UScheme::findFontIndex(name) : -1;
  if (!s || index < 0 || !font) return S_FALSE;
  *font = static_cast<CmObject*>(&s->getFont(index));
  return S_OK;
}

// --- UHostPolygon --------------------------------------------------------------------------------

HRESULT UHostPolygon::queryInterface(const GUID& iid, void** object) {
  if (object && isEqualGUID(iid, IID_IHostPolygonFace)) {
    CmObject::addRef();
    *object = static_cast<IHostPolygon*>(this);
    return S_OK;
  }
  return CmObject::queryInterface(iid, object);
}

HRESULT UHostPolygon::addPoint(const UPointCoords* point) {
  if (!point) return E_INVALIDARG;
  polygon.addPoint(*point);
  return S_OK;
}

// Empties the points so that the same object can be filled with another polygon.
HRESULT UHostPolygon::clear() {
  polygon.clear();
  return S_OK;
}
