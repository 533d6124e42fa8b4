// The keyboard's drag feedback: the keys per sample from the pointer's height, the mapping with
// Ctrl, and the outlines of the keys each sample takes.
#include "editor/views/KeyboardDropHandler.h"

#include <algorithm>
#include <cstdio>

#include "editor/views/KeyboardView.h"
#include "engine/model/ZoneRange.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UPolygon.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UToolTipCollection.h"
#include "framework/ui/windows/UWindow.h"
#include "support/VstNoteHelpers.h"

namespace {

constexpr uint32_t kDefaultFirstColor = 0xFF9C13;
// The drag pack's modifier bit. CView's KeyModifier uses the same value 4 for Meta, so the two
// sets of bits must not be mixed.
constexpr int32_t kCtrl = 4;

bool blackBelow(int32_t semitone) {  // D, E, G, A, B: the key on the left is black
  return semitone == 2 || semitone == 4 || semitone == 7 || semitone == 9 || semitone == 11;
}
bool blackAbove(int32_t semitone) {  // C, D, F, G, A: the key on the right is black
  return semitone == 0 || semitone == 2 || semitone == 5 || semitone == 7 || semitone == 9;
}

// The fallback serves both when there is no default scheme and when the scheme lacks the name. The
// constructor looks the colors up once, so a handler keeps them for its whole drag.
UColor schemeColor(const char* name, const UColor& fallback) {
  UColor found;
  if (UScheme* scheme = UScheme::getDefault(); scheme && scheme->findSkinColor(name, found)) return found;
  return fallback;
}

}  // namespace

// ---- Options ------------------------------------------------------------------------------------

const char* KeyboardImportOptions::modeName(int32_t mode) {
  switch (mode) {
    case kChromatic:
      return "Map chromatic";
    case kWhiteKeys:
      return "Map on white keys";
    case kBlackKeys:
      return "Map on black keys";
    case kOverlapping:
      return "Map overlapping";
    case kVelocity:
      return "Map velocity";
    default:
      // Empty text rather than null, because describe passes the result on to the translator.
      return "";
  }
}

void KeyboardImportOptions::describe(CmStr& out) const {
  ITranslator& translator = ITranslator::get();
  char note[16];
  formatNoteName(lowKey, note);
  char text[256];
  // The translated text is itself the format, so a translation must keep the two strings and the
  // number in this order. Text beyond the buffer is cut off.
  std::snprintf(text, sizeof text, translator.translate("Key: %s (%d)\n%s"), note, static_cast<int>(lowKey),
                translator.translate(modeName(mappingMode)));
  out = text;
  // Mapping on white or black keys always has a span of 1 from place, so the suffix appears only
  // for wider chromatic mappings.
  if (keysPerSample < 2) return;
  std::snprintf(text, sizeof text, translator.translate(", %d keys per sample"), static_cast<int>(keysPerSample));
  out.append(text);
}

// ---- Placing -------------------------------------------------------------------------------------

KeyboardDropHandler::KeyboardDropHandler(int32_t count, ProgramNode* target)
    : UDragTextFeedback(nullptr),
      items(count),
      firstColor(schemeColor("keyboardDrag1", UColor(kDefaultFirstColor))),
      secondColor(schemeColor("keyboardDrag2", UColor::named(0))) {
  // With a null target the outlines and tooltip still work, but KeyboardView::drop refuses the
  // drop.
  options.targetProgram = target;
}

// Rewrites the options on every call, so the tooltip and a later drop see the state of the last
// point placed. Only the ranges are returned; they are not stored.
std::vector<KeyboardDropHandler::Range> KeyboardDropHandler::place(const KeyboardView& keyboard,
                                                                   const UPointCoords& local, int32_t modifiers) {
  int32_t key = keyboard.keyAt(local);
  const int32_t height = keyboard.getFrame().height();
  // The pointer's height as a fraction of the view, 0 at the top. A view without height counts as
  // the top and so gives the widest span.
  const double ratio = height > 0 ? static_cast<double>(local.y) / height : 0.0;
  int32_t mode = KeyboardImportOptions::kChromatic;
  int32_t span = 1;
  if (modifiers & kCtrl) {
    // The key under the pointer picks the series, so the first sample always lies on a key of that
    // series.
    mode = KeyGeometry::isBlackKey(key) ? KeyboardImportOptions::kBlackKeys : KeyboardImportOptions::kWhiteKeys;
  } else {
    // The higher the point, the wider each sample: 1 to 12 keys, then whole octaves up to six.
    const int32_t e = std::clamp(static_cast<int32_t>((0.75 - ratio) / 0.75 * 18), 0, 17);
    // At ratio 0.1, e is 0.65 / 0.75 * 18 = 15.6, cut to 15, which gives 15 * 12 - 132 = 48 keys.
    // From ratio 0.75 down to the bottom e is 0 and the span 1; steps 11 and 12 both give 12 keys.
    span = e <= 11 ? e + 1 : e * 12 - 132;
  }
  // Both ends hold the pointed key; how far the samples reach follows from keysPerSample and the
  // item count.
  options.lowKey = options.highKey = key;
  options.lowVelocity = 0;
  options.highVelocity = 127;
  options.mappingMode = mode;
  options.keysPerSample = span;

  std::vector<Range> ranges;
  // Stops at the last key, so there may be fewer ranges than items: four items from key 120 with
  // span 3 give 120-122, 123-125 and 126-127, and the fourth gets none.
  for (int32_t n = 0; n < items && key < KeyGeometry::kKeys; ++n) {
    if (mode == KeyboardImportOptions::kChromatic) {
      ranges.push_back({key, std::min(key + span - 1, KeyGeometry::kKeys - 1)});
      key += span;
    } else {
      ranges.push_back({key, key});
      key = nextKeyInSeries(key, mode == KeyboardImportOptions::kBlackKeys ? KeySeries::kBlackKeys : KeySeries::kWhiteKeys);
    }
  }
  return ranges;
}

// Walks down the left side of key a, along the bottom and up the right side of key b, then back to
// the start. Where an end key touches a black key the side has a step, so the outline follows the
// visible shape of the keys. Here c is the inset in pixels.
std::vector<UPointCoords> KeyboardDropHandler::outline(const KeyboardView& keyboard, int32_t a, int32_t b, int32_t c) {
  const KeyGeometry& g = keyboard.getGeometry();
  auto X = [&g](int32_t key) { return static_cast<int32_t>(g.keyX(key)); };
  const int32_t bw = keyboard.getBlackKeyWidth();
  const double ww = keyboard.getWhiteKeyWidth();
  const int32_t bottom = keyboard.getWhiteKeyHeight() - c - 2;
  const int32_t blackBottom = keyboard.getBlackKeyHeight() - 1 - c;
  // The inset moves this edge down, whereas blackBottom moves up: the notch runs under a
  // neighbouring black key that stays outside the outline, while blackBottom lies within a black
  // key that belongs to it.
  const int32_t notchBottom = keyboard.getBlackKeyHeight() - 1 + c;
  const int32_t x0 = X(a) + c;

  std::vector<UPointCoords> points;
  int32_t x = x0;
  if (KeyGeometry::isBlackKey(a)) {
    points.push_back({x0 + 1, c});
    points.push_back({x0 + 1, blackBottom});
    // A single black key is a plain rectangle and never reaches the white keys' bottom.
    if (a == b) {
      const int32_t right = X(a) + bw - c - 1;
      points.push_back({right, blackBottom});
      points.push_back({right, c});
      points.push_back(points.front());
      return points;
    }
    // A range that starts on a black key widens below it: the line steps right to the left edge of
    // the next key, which is always white, and goes down from there.
    x = static_cast<int32_t>(g.keyX(a + 1) + c);
    points.push_back({x, blackBottom});
  } else if (blackBelow(a % 12)) {
    // The upper part starts about half a black key's width in, to the right of the black key that
    // covers this corner, then steps back out to the key's own left edge beneath it.
    const int32_t xm = bw / 2 + x0 - 1;
    points.push_back({xm, c});
    points.push_back({xm, notchBottom});
    points.push_back({x0, notchBottom});
  } else {
    points.push_back({x0, c});
  }
  points.push_back({x, bottom});

  const int32_t xr = X(b) - c;
  const int32_t right = static_cast<int32_t>(xr + ww - 1);
  if (KeyGeometry::isBlackKey(b)) {
    // The mirror case of a black first key: the lower part ends with the white key before b, and
    // the upper part steps right to the black key's own right edge.
    const int32_t xo = static_cast<int32_t>(g.keyX(b - 1) + ww - c - 1);
    points.push_back({xo, bottom});
    points.push_back({xo, blackBottom});
    points.push_back({xr + bw - 1, blackBottom});
    points.push_back({xr + bw - 1, c});
  } else if (blackAbove(b % 12)) {
    // Keeps clear of the black key on the right. With a black width of 22 and a white width of 40,
    // the upper part ends at xr + 30 and the lower part at xr + 39.
    const int32_t xn = static_cast<int32_t>(xr + bw / 2 + ww - bw + 1);
    points.push_back({right, bottom});
    points.push_back({right, notchBottom});
    points.push_back({xn, notchBottom});
    points.push_back({xn, c});
  } else {
    points.push_back({right, bottom});
    points.push_back({right, c});
  }
  // Repeats the first point so that the polygon is closed.
  points.push_back(points.front());
  return points;
}

// ---- Drawing -------------------------------------------------------------------------------------

void KeyboardDropHandler::show(UDragPack& pack, UView* target) {
  if (target) drawOver(pack, *target, pack.getLastPoint());
}

bool KeyboardDropHandler::hide(UDragPack&, UView* target) {
  // Has the view repaint the area drawn last, which removes the outlines. The rectangle is then
  // emptied, so a second call invalidates nothing.
  if (target && (feedbackRect.width() > 0 || feedbackRect.height() > 0)) target->invalidate(feedbackRect);
  feedbackRect = URectCoords{};
  return true;
}

void KeyboardDropHandler::move(UDragPack& pack, UView* target, const UPointCoords& point) {
  // Must come before drawOver, which replaces feedbackRect; otherwise the old outlines' area would
  // be lost and they would stay on screen.
  hide(pack, target);
  if (target) drawOver(pack, *target, point);
}

void KeyboardDropHandler::drawOver(UDragPack& pack, UView& target, const UPointCoords& screen) {
  auto* keyboard = dynamic_cast<KeyboardView*>(&target);
  // Over another kind of view nothing is drawn and the options stay as they were.
  if (!keyboard) return;
  UPointCoords local = screen;
  target.screenToLocal(local);
  // Must run before the mapping mode is read below, since it sets the mode for this point.
  const std::vector<Range> ranges = place(*keyboard, local, pack.getModifiers());
  const bool chromatic = options.mappingMode == KeyboardImportOptions::kChromatic;

  UDrawPort port(target);
  UPolygon polygon;
  URectCoords area;
  bool any = false;
  auto draw = [&](const Range& range, int32_t inset, const UColor& color) {
    const std::vector<UPointCoords> points = outline(*keyboard, range.low, range.high, inset);
    polygon = UPolygon();
    for (const UPointCoords& p : points) {
      polygon.addPoint(p);
      // A point has no extent, so each counts as one pixel. The first one starts the area instead
      // of being joined, or the default rectangle would be drawn into it.
      const URectCoords dot{p.x, p.y, p.x + 1, p.y + 1};
      if (any)
        area.join(dot);
      else
        area = dot;
      any = true;
    }
    port.setPen(UPen(color));
    port.framePolygon(polygon);
    return points;
  };
  for (const Range& range : ranges) {
    const std::vector<UPointCoords> first = draw(range, 1, firstColor);
    int32_t left = first.front().x, right = left;
    for (const UPointCoords& p : first) left = std::min(left, p.x), right = std::max(right, p.x);
    // The inner line is left out when a single key is too narrow: a lone black key 6 pixels wide
    // has a first outline only 2 across. Chromatic ranges get it at any width.
    if (chromatic || right - left > 2) draw(range, 2, secondColor);
  }
  feedbackRect = any ? area : URectCoords{};
  // The tooltip shows the options as they now stand.
  if (auto* window = dynamic_cast<UWindow*>(target.getWindow())) UToolTipCollection::instance().refreshAtMouse(window);
}
