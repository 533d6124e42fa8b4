// The keyboard view: key states, bitmaps by scale, tooltips and drops.
// Painting is in KeyboardViewPaint.cpp, the mouse in KeyboardViewMouse.cpp.
#include "editor/views/KeyboardView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/EditorContent.h"
#include "editor/views/CImage.h"
#include "editor/views/KeyboardDropHandler.h"
#include "plugin/SamplerInstrument.h"
#include "framework/editing/UDragPack.h"
#include "framework/ui/graphics/ITranslator.h"
#include "support/VstNoteHelpers.h"

namespace {

constexpr int32_t kKeys = KeyGeometry::kKeys;

bool validKey(int32_t key) { return key >= 0 && key < kKeys; }

// The drag's feedback when it is the keyboard's.
KeyboardDropHandler* dropHandlerOf(CmObject* data) {
  // Null for data that is no drag pack and for a pack with another feedback, so a non-null result
  // also proves that data is a UDragPack; drop relies on this for its cast.
  auto* pack = dynamic_cast<UDragPack*>(data);
  return pack ? dynamic_cast<KeyboardDropHandler*>(pack->getFeedback()) : nullptr;
}

}  // namespace

KeyboardView::KeyboardView(const URectCoords& rect, KeyboardListener* listener, SamplerInstrument* owner)
    : KeyboardViewBase(rect, listener), instrument(owner) {
  // The order of the bitmaps matters: chooseImages expects three octave, three white-key and three
  // black-key images, each group from the smallest scale to the largest.
  for (int32_t i = 0; i < kBitmaps; ++i) images[i] = CImage::createFromId(kFirstBitmap + i);
  chooseImages();
  markDirty(true);
}

KeyboardView::KeyboardView(const KeyboardView& other)
    : KeyboardViewBase(other),
      geometry(other.geometry),
      instrument(other.instrument),
      usedKeyColor1(other.usedKeyColor1),
      usedKeyColor2(other.usedKeyColor2),
      selectedKey(other.selectedKey),
      selectedVelocity(other.selectedVelocity),
      tooltip(other.tooltip),
      groupByCount(other.groupByCount) {
  for (int32_t i = 0; i < kBitmaps; ++i) {
    // The copy shares the bitmaps and takes a reference of its own to each, which its
    // releaseImages gives back.
    images[i] = other.images[i];
    if (images[i]) images[i]->addRef();
  }
  std::copy(std::begin(other.pressedCount), std::end(other.pressedCount), pressedCount);
  std::copy(std::begin(other.keyMark), std::end(other.keyMark), keyMark);
  std::copy(std::begin(other.keyCount), std::end(other.keyCount), keyCount);
  // The chosen images and key sizes are not copied but worked out again, from the images and
  // geometry set above.
  chooseImages();
}

KeyboardView::~KeyboardView() { releaseImages(); }

void KeyboardView::releaseImages() {
  for (CImage*& image : images) {
    if (image) image->release();
    image = nullptr;
  }
  // These three only point into the images array and hold no references, so they are cleared but
  // not released.
  octaveImage = whiteImage = blackImage = nullptr;
}

void KeyboardView::setImage(int32_t index, CImage* image) {
  if (index < 0 || index >= kBitmaps) return;
  // The new reference is taken before the old one is released, so setting the image that is
  // already there cannot destroy it.
  if (image) image->addRef();
  if (images[index]) images[index]->release();
  images[index] = image;
  // The replaced image may be one of the chosen three, whose pointers and sizes would otherwise be
  // out of date.
  chooseImages();
  markDirty(true);
}

// Must run after each change of scale or images. The key sizes come from the bitmaps and also
// steer the mouse: without a black-key image blackKeyHeight is 0, so points in the view hit white
// keys only and velocityAt gives 127.
void KeyboardView::chooseImages() {
  const int32_t set = geometry.scale <= 0.25 ? 0 : geometry.scale <= 0.5 ? 1 : 2;
  octaveImage = images[set];
  whiteImage = images[3 + set];
  blackImage = images[6 + set];
  // An octave bitmap holds seven white keys; the width stays fractional so that no part of a pixel
  // is lost per key.
  whiteKeyWidth = octaveImage ? octaveImage->getWidth() / 7.0 : 0.0;
  whiteKeyHeight = octaveImage ? octaveImage->getHeight() : 0;
  blackKeyWidth = blackImage ? blackImage->getWidth() : 0;
  blackKeyHeight = blackImage ? blackImage->getHeight() : 0;
}

void KeyboardView::setUsedKeyColors(const CColorRGBA& first, const CColorRGBA& second) {
  usedKeyColor1 = first;
  usedKeyColor2 = second;
  markDirty(true);
}

// ---- Key states ---------------------------------------------------------------------------------

void KeyboardView::setKeyPressed(int32_t key, bool on) {
  // An out-of-range key is moved to the nearest end here, whereas setKeyCount and setKeyMark
  // ignore it.
  key = std::clamp(key, 0, kKeys - 1);
  // Counts presses rather than keeping a flag: a key pressed twice stays down until its second
  // release, and a surplus release leaves it at 0.
  pressedCount[key] = on ? pressedCount[key] + 1 : std::max(pressedCount[key] - 1, 0);
  markDirty(true);
}

void KeyboardView::clearPressedKeys() {
  std::fill(std::begin(pressedCount), std::end(pressedCount), 0);
  markDirty(true);
}

void KeyboardView::setSelectedKey(int32_t key) {
  // An unchanged key causes no repaint. The key is stored without a range check.
  if (key == selectedKey) return;
  selectedKey = key;
  markDirty(true);
}

void KeyboardView::clearKeyCounts() { std::fill(std::begin(keyCount), std::end(keyCount), 0); }

void KeyboardView::setKeyCount(int32_t key, int32_t count) {
  if (!validKey(key)) return;
  keyCount[key] = count;
  markDirty(true);
}

void KeyboardView::clearKeyMarks() {
  std::fill(std::begin(keyMark), std::end(keyMark), int8_t{0});
  markDirty(true);
}

void KeyboardView::setKeyMark(int32_t key, int32_t mark) {
  if (!validKey(key)) return;
  // Stored in eight bits, so a mark has to lie within -128 to 127 to be kept unchanged.
  keyMark[key] = static_cast<int8_t>(mark);
  markDirty(true);
}

void KeyboardView::getNavigationState(NavigationState& out) const {
  // The position as it was set, not the limited firstKey, so passing the state back through
  // setNavigationState gives the same layout. The keyboard moves only horizontally, hence the
  // fixed vertical values.
  out.scrollX = geometry.scroll;
  out.scrollY = 1.0;
  out.zoomX = geometry.zoom;
  out.zoomY = 1.0;
}

void KeyboardView::setNavigationState(const NavigationState& state) {
  // Comes before chooseImages, which reads the new scale. The stepped scales are used, one for
  // each set of bitmaps.
  geometry.apply(state.scrollX, state.zoomX);
  chooseImages();
  markDirty(true);
}

// ---- Points -------------------------------------------------------------------------------------

UPointCoords KeyboardView::toLocal(const UPointCoords& parent) const {
  return UPointCoords{parent.x - sizeRect.left, parent.y - sizeRect.top};
}

int32_t KeyboardView::keyAt(const UPointCoords& local) const {
  return geometry.keyAt(local.x, local.y, blackKeyHeight);
}

int32_t KeyboardView::velocityAt(const UPointCoords& local) const {
  return KeyGeometry::velocityAt(local.y, blackKeyHeight);
}

bool KeyboardView::wheelTurned(CPaintContext& context, const UPointCoords& where, float distance) {
  (void)context;
  // The point is passed on unconverted. Without a listener the turn counts as not handled.
  return keyListener && keyListener->wheel(where, distance);
}

// ---- Tooltips, drag and drop --------------------------------------------------------------------

void KeyboardView::getToolTipText(CmStr& out, const UPointCoords& where) const {
  // Cleared first, so a point outside the view leaves an empty text. The point is in local
  // coordinates here, as keyAt needs it.
  out = "";
  const URect frame = getFrame();
  if (where.x < 0 || where.y < 0 || where.x >= frame.width() || where.y >= frame.height()) return;
  // The drag's options while one of ours is over the view; a pack that replaced its feedback
  // meanwhile has none of ours.
  UDragPack* active = UDragPack::getActive();
  // With no active pack the remembered handler alone decides; otherwise it must still be that
  // pack's feedback. The comparison uses only the pointer's value.
  if (dropHandler && (!active || active->getFeedback() == dropHandler)) {
    dropHandler->getOptions().describe(out);
    return;
  }
  const int32_t key = keyAt(where);
  char note[16];
  formatNoteName(key, note);
  char text[64];
  std::snprintf(text, sizeof text, ITranslator::get().translate("Key: %s (%d)"), note, static_cast<int>(key));
  out = text;
}

bool KeyboardView::dragEnter(const UPointCoords& where, CmObject* data) {
  (void)where;
  auto* pack = dynamic_cast<UDragPack*>(data);
  EditorContent* content = EditorContent::get();
  // Stays 0 without a pack or editor content, so past the return below the pack is known to be
  // non-null.
  const int32_t items = pack && content ? content->countImportItems(pack, instrument) : 0;
  if (items <= 0) return false;
  // The pack gets the handler as its feedback, and the view remembers only the plain pointer for
  // its tooltip, dropping it in dragLeave and drop.
  dropHandler = new KeyboardDropHandler(items, instrument ? instrument->getCurrentProgram() : nullptr);
  pack->setFeedback(dropHandler);
  return true;
}

bool KeyboardView::dragLeave(const UPointCoords& where, CmObject* data) {
  dropHandler = nullptr;
  return KeyboardViewBase::dragLeave(where, data);
}

bool KeyboardView::dragOver(const UPointCoords& where, CmObject* data) {
  (void)where;
  // Only accepts or refuses the drag; the outlines and options follow the pointer through the
  // handler's own move.
  return dropHandlerOf(data) != nullptr;
}

int32_t KeyboardView::drop(const UPointCoords& where, CmObject* data) {
  (void)where;
  KeyboardDropHandler* handler = dropHandlerOf(data);
  // Cleared before any of the returns, so the tooltip goes back to the key's name even when the
  // drop is refused.
  dropHandler = nullptr;
  EditorContent* content = EditorContent::get();
  // The drop point is not used: the options still hold what the last place call set, so the import
  // matches the outlines last shown.
  if (!handler || !content || handler->getItemCount() <= 0 || !handler->getOptions().targetProgram)
    return UDragPack::kNothing;
  KeyboardImportOptions& options = handler->getOptions();
  // Set before the import call, which receives these same options by pointer.
  options.final = true;
  const bool imported = content->importItems(static_cast<UDragPack*>(data), instrument, &options);
  return imported ? UDragPack::kCopied : UDragPack::kNothing;
}
