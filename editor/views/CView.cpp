/*
 * Passes framework events on to simpler handlers that subclasses override. A draw, press or wheel
 * turn builds a short-lived CPaintContext with the default font and hands it to paint,
 * mousePressed or wheelTurned, with points in the parent's coordinates. The base handlers decline
 * or do nothing, and unhandled keys and wheel turns go back to the framework class. A view
 * registers with the enclosing CFrame when attached and leaves it when detached or destroyed.
 * CValueView adds a value with its limits and a reference-counted background image.
 */
#include "editor/views/CView.h"

#include <string>
#include <vector>

#include "editor/views/CFrame.h"
#include "editor/views/CImage.h"
#include "editor/views/CPaintContext.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/views/tree/UDataPackage.h"

// ---- CView --------------------------------------------------------------------------------------

CView::CView(const URectCoords& rect) : UView(rect), sizeRect(rect) {}

// The frame pointer is left out, since a copy is not registered with a frame until it is attached.
CView::CView(const CView& other) : UView(other), sizeRect(other.sizeRect), dirty(other.dirty) {}

CView::~CView() {
  // Keeps the frame from holding a pointer to a destroyed view.
  if (frameView) frameView->unregisterView(this);
}

void CView::paint(CPaintContext& context) {
  (void)context;
  markDirty(false);
}

void CView::mousePressed(CPaintContext& context, const UPointCoords& where) { (void)context, (void)where; }

int32_t CView::notifyView(CView* sender, const char* message) {
  (void)sender, (void)message;
  return 0;
}

int32_t CView::keyPressed(const VstKeyCode& key) {
  (void)key;
  // Anything not above 0 makes keyDown offer the key to the framework class.
  return -1;
}

bool CView::filesDropped(const char** paths, int32_t count, int32_t kind, const UPointCoords& where) {
  (void)paths, (void)count, (void)kind, (void)where;
  return false;
}

bool CView::wheelTurned(CPaintContext& context, const UPointCoords& where, float distance) {
  (void)context, (void)where, (void)distance;
  return false;
}

void CView::markDirty(bool state) {
  dirty = state;
  // A frame repaints its views on its idle pass; a view on its own asks for it now.
  if (state && !frameView) invalidateAll();
}

void CView::enableMouse(bool state) { setEnabled(state); }

bool CView::isMouseEnabled() const { return isEnabled(); }

bool CView::acceptsPoint(const UPointCoords& where, int32_t buttons) {
  (void)buttons;
  // The rectangle is in the parent's coordinates, so the point must be converted with toParent
  // first.
  return where.isInside(sizeRect);
}

// Goes through setFrame, which also updates sizeRect, so the two rectangles stay equal.
void CView::setSizeRect(const URectCoords& rect) { setFrame(rect, true); }

void CView::getSizeRect(URectCoords& out) const { out = getFrame(); }

bool CView::attachedTo(CView* parent) {
  (void)parent;
  return true;
}

bool CView::detachedFrom(CView* parent) {
  (void)parent;
  return true;
}

VstKeyCode CView::toKeyRecord(const UKeyCode& key) {
  VstKeyCode record{};
  // The low byte is read as signed, so character 0xE9 arrives as -23, not 233.
  record.character = static_cast<int32_t>(static_cast<int8_t>(key.character));
  record.virt = key.virtualKey;
  uint8_t modifiers = 0;
  if (key.modifiers & UKeyCode::kShift) modifiers |= kKeyShift;
  if (key.modifiers & UKeyCode::kAlt) modifiers |= kKeyAlt;
  if (key.modifiers & UKeyCode::kCtrl) modifiers |= kKeyControl;
  if (key.modifiers & UKeyCode::kMeta) modifiers |= kKeyMeta;
  record.modifier = modifiers;
  return record;
}

// The point is a copy that localToParent changes in place; the caller's own point is untouched.
UPointCoords CView::toParent(UPointCoords local) const {
  localToParent(local);
  return local;
}

// ---- UView --------------------------------------------------------------------------------------

bool CView::draw(const URectCoords& update) {
  {
    // The inner scope ends the context and releases its port before the base class draws.
    CPaintContext context(this);
    context.setDefaultFont();
    paint(context);
  }
  UView::draw(update);
  return true;
}

bool CView::mouseDown(const UPointCoords& point) {
  // The framework class goes first; a press it takes never reaches mousePressed.
  if (UView::mouseDown(point)) return true;
  const UPointCoords where = toParent(point);
  if (!acceptsPoint(where, -1)) return false;
  CPaintContext context(this);
  context.setDefaultFont();
  context.resetClip();
  mousePressed(context, where);
  // A press inside the view counts as taken, since mousePressed returns nothing to say otherwise.
  return true;
}

bool CView::keyDown(const UKeyCode& key) {
  if (keyPressed(toKeyRecord(key)) > 0) return true;
  return UView::keyDown(key);
}

bool CView::dragEnter(const UPointCoords& where, CmObject* data) {
  (void)where, (void)data;
  // Accepts whatever is dragged; drop is where the data is checked.
  return true;
}

bool CView::dragOver(const UPointCoords& where, CmObject* data) {
  (void)where, (void)data;
  return true;
}

// Collects the file paths from the dropped package and offers them in one call. Other items are
// skipped, and without a single path the drop is refused before filesDropped is asked.
int32_t CView::drop(const UPointCoords& where, CmObject* data) {
  auto* pack = dynamic_cast<UDataPackage*>(data);
  if (!pack) return 0;
  // Each path whole, in a buffer of its own length: a path cut short names another file.
  std::vector<std::string> texts;
  for (int32_t i = 0; i < pack->count(); ++i) {
    CmObject* item = pack->at(i);
    if (!item || !item->isKindOf("FPath")) continue;
    CmStr text;
    static_cast<FPath*>(item)->getPath(text);
    texts.emplace_back(text.text() ? text.text() : "");
  }
  if (texts.empty()) return 0;
  std::vector<const char*> paths;
  paths.reserve(texts.size());
  // Done only once the list of texts is complete, because growing it could move the strings and
  // leave earlier pointers dangling.
  for (const std::string& text : texts) paths.push_back(text.c_str());
  // The pointers last only for this call; a handler that needs a path later must copy it.
  const bool taken = filesDropped(paths.data(), static_cast<int32_t>(paths.size()), kDroppedFiles, toParent(where));
  return taken ? 2 : 0;
}

bool CView::setFrame(const URectCoords& newFrame, bool redraw) {
  // Set before the base call, so code that runs inside it already sees the new rectangle.
  sizeRect = newFrame;
  return UView::setFrame(newFrame, redraw);
}

void CView::attached(UView* parent) {
  // The parent arrives as null when it is not a CView, so an override must allow for that.
  attachedTo(dynamic_cast<CView*>(parent));
  if (auto* frame = dynamic_cast<CFrame*>(findParentOfClass("CFrame"))) {
    // Attaching again under the same frame does not register twice; under another frame the old
    // registration is ended first.
    if (frame != frameView) {
      if (frameView) frameView->unregisterView(this);
      frame->registerView(this);
    }
  }
  UView::attached(parent);
}

void CView::detached(UView* parent) {
  detachedFrom(dynamic_cast<CView*>(parent));
  if (frameView) frameView->unregisterView(this);
  UView::detached(parent);
}

int32_t CView::handleMessage(FMessage& message) {
  if (message.isMessage("Wheel")) {
    // The position is read from the view, while the message supplies only the distance.
    const UPointCoords where = toParent(getMousePosition());
    CPaintContext context(this);
    context.setDefaultFont();
    context.resetClip();
    // A turn the view declines goes on to the framework class.
    if (wheelTurned(context, where, static_cast<float>(message.getInt("Distance")))) return 1;
  }
  return UView::handleMessage(message);
}

// ---- CValueView ---------------------------------------------------------------------------------

CValueView::CValueView(const URectCoords& rect, CViewListener* listener, int32_t tag, CImage* background)
    : CView(rect), listener(listener), tag(tag) {
  // A value view makes its own use of the right button (the trackball's second pair, the
  // keyboard's key menu), so the press reaches it before the window's context menu.
  setFlag(kTakesRightButton, true);
  setBackground(background);
}

CValueView::CValueView(const CValueView& other)
    : CView(other),
      listener(other.listener),
      tag(other.tag),
      value(other.value),
      minimum(other.minimum),
      maximum(other.maximum),
      wheelStep(other.wheelStep),
      backgroundOffset(other.backgroundOffset) {
  // Goes through setBackground so that the copy takes a reference of its own.
  setBackground(other.background);
}

// Setting null gives up the view's reference to the image.
CValueView::~CValueView() { setBackground(nullptr); }

void CValueView::processEvents() { CPaintContext::processEvents(); }

// Stored as given, even outside the limits; clampValue is a separate step.
void CValueView::setValue(float newValue) { value = newValue; }

float CValueView::getValue() const { return value; }

// Both limits are allowed values: with limits 0 and 1, 1.2 becomes 1 and 1 stays.
void CValueView::clampValue() {
  if (value > maximum)
    value = maximum;
  else if (value < minimum)
    value = minimum;
}

// Null is allowed and just drops the old image. Setting the same image again changes no count, and
// a new one is referenced before the old one is released.
void CValueView::setBackground(CImage* image) {
  if (image == background) return;
  if (image) image->addRef();
  if (background) background->release();
  background = image;
}
