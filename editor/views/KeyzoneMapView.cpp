// KeyzoneMapView: painting, the mouse (selection, splits, resizing, moving, rubber band and
// autoscroll), keys, the wheel, dropped files and the tooltip.
#include "editor/views/KeyzoneMapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/VarnixEditor.h"
#include "editor/controllers/VsNavigation.h"
#include "editor/views/CFrame.h"
#include "editor/views/CImage.h"
#include "editor/views/CPaintContext.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsClipboard.h"
#include "engine/model/Zone.h"
#include "engine/model/ZoneRange.h"
#include "framework/editing/URubberBand.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/windows/controller/UController.h"
#include "plugin/InstrumentEditorInterface.h"
#include "plugin/SamplerInstrument.h"
#include "support/VstNoteHelpers.h"

namespace {

// Nodes with this many zones are drawn plainly: no overlaps, simple frames.
constexpr int32_t kLargeNode = 200;
// The velocity scale takes the rightmost 20 pixels of the map: ticks for labelled velocities span
// the whole strip, the others 5 pixels of it.
constexpr int32_t kScaleWidth = 20;
// A right press within 13 pixels of the right edge opens the program menu even where a zone lies
// under the pointer.
constexpr int32_t kMenuStrip = 13;
// The VST key codes of the arrows and the key record's modifiers.
constexpr uint8_t kVstLeft = 11;
constexpr uint8_t kVstUp = 12;
constexpr uint8_t kVstRight = 13;
constexpr uint8_t kVstDown = 14;

constexpr CColorRGBA kGridTop{115, 195, 231, 255};
constexpr CColorRGBA kGridHigh{95, 175, 211, 255};
constexpr CColorRGBA kGridMiddle{75, 155, 191, 255};
constexpr CColorRGBA kGridLow{55, 135, 171, 255};
constexpr CColorRGBA kGridLight{212, 233, 236, 255};
constexpr CColorRGBA kMutedFill{127, 127, 127, 255};
// Four bands of 32 velocities, highest first: index 0 covers 96 to 127, index 3 covers 0 to 31.
// Without band fill, index 1 serves for the whole zone.
constexpr CColorRGBA kZoneBands[4] = {{41, 113, 209, 230}, {28, 83, 156, 230}, {14, 41, 77, 230}, {7, 19, 35, 230}};
constexpr CColorRGBA kOverlapBands[4] = {{21, 89, 129, 230}, {8, 63, 86, 230}, {0, 21, 37, 230}, {0, 4, 15, 230}};
constexpr CColorRGBA kKeyCrossfadeMark{180, 180, 180, 255};
constexpr CColorRGBA kVelocityCrossfadeMark{235, 235, 235, 255};
constexpr CColorRGBA kNestedEdge{84, 152, 191, 255};
constexpr CColorRGBA kNameBackground{115, 195, 236, 220};
constexpr CColorRGBA kCurrentFrame{9, 255, 187, 255};
constexpr CColorRGBA kSelectedFrame{255, 156, 19, 255};
constexpr CColorRGBA kScaleText{110, 110, 110, 255};

// Callers pass the velocity just below a grid line, so the line drawn for v = 64 asks for 63 and
// gets the middle colour.
CColorRGBA gridColor(int32_t velocity) {
  if (velocity >= 97) return kGridTop;
  if (velocity >= 65) return kGridHigh;
  if (velocity >= 33) return kGridMiddle;
  return kGridLow;
}

bool isSelectedZone(const Zone* zone) { return (zone->zoneFlags & Zone::kSelected) != 0; }
bool isMutedZone(const Zone* zone) { return (zone->muteFlags & Zone::kMuted) != 0; }
// A crossfade counts only when its low bound is strictly below its high bound; equal bounds mean
// there is none.
bool keyCrossfadeActive(const Zone* zone) { return zone->getKeyXfadeLow() < zone->getKeyXfadeHigh(); }
bool velocityCrossfadeActive(const Zone* zone) { return zone->getVelocityXfadeLow() < zone->getVelocityXfadeHigh(); }

// Right and bottom are exclusive, so rectangles that merely touch do not meet: one ending at x =
// 10 and another starting at 10 answer false.
bool meets(const URectCoords& a, const URectCoords& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

URectCoords offsetRect(URectCoords rect, int32_t dx, int32_t dy) {
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
  return rect;
}

// Returns a string of its own, so a caller can pass noteName(...).c_str() straight to snprintf:
// the temporary lives until that call has finished.
std::string noteName(int32_t key) {
  char text[16] = {};
  formatNoteName(key, text);
  return text;
}

// The length in bytes of the UTF-8 character that starts with `lead`.
int32_t utf8Length(unsigned char lead) {
  // A stray continuation byte (0x80 to 0xBF) falls through to 1, so a walk over malformed text
  // still advances with each character. The lead byte 0xC3, for example, gives 2.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

// ---- KeyzoneViewBase ---------------------------------------------------------------------------

KeyzoneViewBase::KeyzoneViewBase(const URectCoords& rect, int32_t tag, SamplerInstrument* instrument)
    : CView(rect), tag(tag), instrument(instrument) {}

// The instrument pointer is borrowed: a copy shares it and the destructor leaves it alone.
KeyzoneViewBase::KeyzoneViewBase(const KeyzoneViewBase& other)
    : CView(other), tag(other.tag), instrument(other.instrument) {}

KeyzoneViewBase::~KeyzoneViewBase() = default;

// ---- Construction and state --------------------------------------------------------------------

KeyzoneMapView::KeyzoneMapView(const URectCoords& rect, int32_t tag, SamplerInstrument* instrument, bool continuous)
    : KeyzoneViewBase(rect, tag, instrument), layout(rect.width(), rect.height(), continuous) {
  // The trackers take their right and bottom start values from the layout's size, which the
  // initializer list has already set. The first state goes straight to the layout, without the
  // repaint request of setNavigationState.
  resetTrackers();
  layout.apply(NavigationState{0.25, 1.0, 0.5, 1.0});
}

KeyzoneMapView::~KeyzoneMapView() {
  for (CImage*& image : backgrounds) {
    if (image) image->release();
    image = nullptr;
  }
}

void KeyzoneMapView::setBackgrounds(CImage* quarter, CImage* half, CImage* whole) {
  CImage* images[3] = {quarter, half, whole};
  for (int32_t i = 0; i < 3; ++i) {
    // The new reference is taken before the old one is dropped. Passing in the image that the slot
    // already holds would otherwise release it, possibly for good, just before it is stored again.
    if (images[i]) images[i]->addRef();
    if (backgrounds[i]) backgrounds[i]->release();
    backgrounds[i] = images[i];
  }
  markDirty(true);
}

void KeyzoneMapView::setNavigationState(const NavigationState& state) {
  // Repaints only when the picture moved. autoscroll raises suspendRepaint around its push and
  // marks the view dirty once by itself.
  if (layout.apply(state) && !suspendRepaint) markDirty(true);
}

void KeyzoneMapView::followKeyboard(const KeyGeometry& keys) {
  if (layout.followKeys(keys) && !suspendRepaint) markDirty(true);
}

void KeyzoneMapView::setBandFill(bool on) {
  bandFill = on;
  markDirty(true);
}

ProgramNode* KeyzoneMapView::currentProgram() const { return instrument ? instrument->getCurrentProgram() : nullptr; }
Zone* KeyzoneMapView::currentZone() const { return instrument ? instrument->currentZone() : nullptr; }

UPointCoords KeyzoneMapView::toLocal(const UPointCoords& where) const {
  return UPointCoords{where.x - sizeRect.left, where.y - sizeRect.top};
}

// A state goes to the navigation controller first, so that whatever else follows the controller
// moves along. If the layout then stands at exactly the requested scrolls, nothing is left to do;
// otherwise the state is applied here directly. The zooms are not compared.
void KeyzoneMapView::pushNavigation(const NavigationState& state) {
  if (navigation) {
    navigation->setState(state, true);
    // The controller gives the map its state back; without one the map takes it itself.
    if (layout.state().scrollX == state.scrollX && layout.state().scrollY == state.scrollY) return;
  }
  setNavigationState(state);
}

void KeyzoneMapView::setCursorNumber(int32_t number) {
  cursorNumber = number;
  // The controller takes the new cursor's reference.
  if (UController* controller = UController::instance) controller->setCursor(UCursor::create(number), this);
}

// Saves one undo step per gesture, however many changes the drag makes. It has to be called before
// the first change, so that the saved state is the one from before the drag. mousePressed clears
// the flag when the gesture ends, and the step covers the top program, not just the one shown.
void KeyzoneMapView::openUndoStep(ProgramNode* program) {
  if (editStarted) return;
  editStarted = true;
  if (instrument && program) instrument->saveUndo(program->getTopProgram());
}

void KeyzoneMapView::tellSelection() {
  if (editor) editor->instrumentChanged(InstrumentEditorInterface::kZoneSelectionChanged);
  markDirty(true);
}

// Skips a zone that is current already, so the repeated calls from a drag loop do not set it again
// on every round.
void KeyzoneMapView::makeCurrent(Zone* zone) {
  if (instrument && zone && instrument->currentZone() != zone) instrument->setCurrentZone(zone);
}

bool KeyzoneMapView::deselectAll(ProgramNode* program) { return program && program->deselectAllZones(); }

// The trackers hold the pointer's last position beyond each edge, for autoscroll to compare with.
// They start one pixel outside the view and must be reset whenever the layout's size changes or a
// new press begins.
void KeyzoneMapView::resetTrackers() {
  lastLeft = -1;
  lastTop = -1;
  lastRight = layout.width + 1;
  lastBottom = layout.height + 1;
}

// ---- The controller's operations ---------------------------------------------------------------

void KeyzoneMapView::centerOn(ProgramNode* program, Zone* zone) {
  if (!program) return;
  // The range to centre is the zone's own keys if the zone lies in this program's tree, and
  // otherwise the key extent of the whole tree.
  int32_t low = 0;
  int32_t high = 0;
  if (zone && treeHoldsZone(program, zone)) {
    low = zone->startKey;
    high = zone->endKey;
  } else {
    treeKeyExtent(program, low, high);
  }
  const double scroll = layout.centeredScroll(low, high);
  // A negative scroll is the layout's answer that there is nothing to centre, as for the empty
  // range low 127, high 0.
  if (scroll < 0.0) return;
  NavigationState state = layout.state();
  // Only the horizontal scroll is replaced; both zooms and the vertical scroll stay as they are.
  state.scrollX = scroll;
  pushNavigation(state);
}

// The tracking loops come through here too. The editor is told only when the zones really changed,
// while the repaint is requested in either case. The current zone is handed along to the function
// that does the move.
void KeyzoneMapView::moveSelected(ProgramNode* program, int32_t keyOffset, int32_t velocityOffset, bool moveRoot) {
  if (moveSelectedZones(program, keyOffset, velocityOffset, moveRoot, currentZone()) && editor)
    editor->instrumentChanged(InstrumentEditorInterface::kCurrentZoneChanged);
  markDirty(true);
}

void KeyzoneMapView::resizeSelected(ProgramNode* program, int32_t lowKeyDelta, int32_t highKeyDelta,
                                    int32_t lowVelocityDelta, int32_t highVelocityDelta) {
  if (resizeSelectedZones(program, lowKeyDelta, highKeyDelta, lowVelocityDelta, highVelocityDelta, currentZone()) && editor)
    editor->instrumentChanged(InstrumentEditorInterface::kCurrentZoneChanged);
  markDirty(true);
}

// ---- Layout changes and attachment --------------------------------------------------------------

void KeyzoneMapView::setSizeRect(const URectCoords& rect) {
  // The order matters: the layout takes the new size before resetTrackers, which reads the
  // layout's width and height.
  CView::setSizeRect(rect);
  layout.resize(rect.width(), rect.height());
  resetTrackers();
  markDirty(true);
}

bool KeyzoneMapView::attachedTo(CView* parent) {
  // Only empty slots are filled, so images given earlier through setBackgrounds stay. The view
  // keeps the reference that createFromName returns and gives it up in the destructor. An image
  // that fails to load leaves its slot null, which paint checks for.
  CImage* loaded[3] = {};
  for (int32_t i = 0; i < 3; ++i)
    if (!backgrounds[i]) loaded[i] = CImage::createFromName(i == 0 ? "136" : i == 1 ? "137" : "138");
  for (int32_t i = 0; i < 3; ++i) {
    if (!loaded[i]) continue;
    backgrounds[i] = loaded[i];
  }
  return CView::attachedTo(parent);
}

// Leaving the parent ends any gesture state, so the view does not come back with a half-open undo
// step or a drag tooltip.
bool KeyzoneMapView::detachedFrom(CView* parent) {
  editStarted = false;
  mode = kIdle;
  return CView::detachedFrom(parent);
}

// ---- Painting ----------------------------------------------------------------------------------

void KeyzoneMapView::paint(CPaintContext& context) {
  // Layers are painted from back to front: background, grid, zones, then the velocity scale over
  // the right edge, and last the base class.
  CImage* background = backgrounds[layout.backgroundIndex()];
  // Outside continuous mode a tile with a positive width is required, because paintBackground
  // advances by that width: a width of 0 would never end its loop.
  if (!layout.continuous && (!background || background->getWidth() <= 0)) {
    CView::paint(context);
    return;
  }
  paintBackground(context);
  paintGrid(context);
  context.setFontById(layout.continuous ? CPaintContext::kFont9 : CPaintContext::kFont10);
  if (ProgramNode* program = currentProgram()) paintZones(context, program);
  if (!layout.continuous) paintVelocityScale(context);
  CView::paint(context);
}

void KeyzoneMapView::paintBackground(CPaintContext& context) {
  const URectCoords& view = sizeRect;
  if (layout.continuous) {
    context.setBrushColor(colorBlack);
    context.fillRect(view);
    return;
  }
  CImage* tile = backgrounds[layout.backgroundIndex()];
  const int32_t tileWidth = tile->getWidth();
  const int32_t tileHeight = std::min(tile->getHeight(), layout.height);
  const int32_t first = layout.geometry.firstKey;
  int32_t x = 0;
  // A tile shows one octave starting at a C. When the first visible key is another note, the
  // tile's left part is skipped. With firstKey 64, 64 % 12 = 4 picks the left edge of the E; if
  // that lies at 40 in a tile 140 wide, the first piece is 100 wide and the next full tile starts
  // at x = 100.
  if (first % 12 != 0) {
    const int32_t source = static_cast<int32_t>(layout.geometry.scale * KeyGeometry::kLeftEdge[first % 12]);
    const int32_t part = std::min(tileWidth - source, layout.width);
    if (part > 0) {
      const UPointCoords offset{source, 0};
      tile->draw(context, URectCoords{view.left, view.top, view.left + part, view.top + tileHeight}, &offset);
      x = part;
    }
  }
  for (; x < layout.width; x += tileWidth) {
    // The last tile is cut at the view's right edge.
    const int32_t part = std::min(tileWidth, layout.width - x);
    tile->draw(context, URectCoords{view.left + x, view.top, view.left + x + part, view.top + tileHeight});
  }
}

void KeyzoneMapView::paintGrid(CPaintContext& context) {
  const URectCoords& view = sizeRect;
  auto line = [&](int32_t y, const CColorRGBA& color) {
    context.setBrushColor(color);
    context.fillRect(URectCoords{view.left, view.top + y, view.right, view.top + y + 1});
  };
  // Below 6 pixels per velocity a line for each one would crowd the map, so only every eighth is
  // drawn, counted from the lowest visible velocity.
  if (layout.pixelsPerVelocity < 6.0) {
    for (int32_t v = layout.bottomVelocity;; v += 8) {
      const int32_t y = static_cast<int32_t>(layout.velocityToY(v)) - 1;
      // Velocity grows upwards while y grows downwards, so the first line above the view means
      // that the remaining ones lie outside as well.
      if (y < 0) break;
      line(y, gridColor(v - 1));
      if (v >= 120) break;
    }
    return;
  }
  // Line v is the upper border of velocity v - 1, so the loop runs to 128 to close off velocity
  // 127. Multiples of eight take the band's colour and the lines between them a light one.
  for (int32_t v = layout.bottomVelocity + 1; v <= 128; ++v) {
    const int32_t y = static_cast<int32_t>(layout.velocityToY(v)) - 1;
    if (y < 0) break;
    line(y, v % 8 == 0 ? gridColor(v - 1) : kGridLight);
  }
}

namespace {

// One walk over the drawn nodes: children first in reverse order, then the node; hidden nodes
// are left out.
template <typename Visit>
void walkNodes(ProgramNode* node, int32_t depth, Visit& visit) {
  // The hidden test is made on children only: a hidden child drops out with its whole subtree,
  // while the node the walk starts from is visited in any case. Depth is 0 for that node, and
  // frameZones uses it to colour nested zones differently.
  for (int32_t i = node->getChildCount() - 1; i >= 0; --i) {
    ProgramNode* child = node->childAt(i);
    if (child && !child->isHidden()) walkNodes(child, depth + 1, visit);
  }
  visit(*node, depth);
}

// Fills a rectangle slice by slice in the four velocity bands' colours.
void fillBanded(CPaintContext& context, const KeyzoneMapLayout& layout, const URectCoords& rect, const CColorRGBA* bands,
                int32_t dx, int32_t dy) {
  // Each entry is the exclusive upper velocity of a band that reaches 32 down. A zone with
  // velocities 50 to 100 gets slices from the bands below 128, 96 and 64; in the band below 32 its
  // slice is empty and is skipped.
  static constexpr int32_t kBandTops[4] = {128, 96, 64, 32};
  for (int32_t band = 0; band < 4; ++band) {
    URectCoords slice = rect;
    slice.top = std::max(rect.top, static_cast<int32_t>(layout.velocityToY(kBandTops[band])));
    slice.bottom = std::min(rect.bottom, static_cast<int32_t>(layout.velocityToY(kBandTops[band] - 32)));
    if (slice.top >= slice.bottom) continue;
    context.setBrushColor(bands[band]);
    // Slices are cut in the map's own coordinates, the ones velocityToY answers in, and shifted by
    // dx and dy only when they are filled.
    context.fillRect(offsetRect(slice, dx, dy));
  }
}

void dottedCross(CPaintContext& context, const URectCoords& rect, const CColorRGBA& color) {
  context.setPenColor(color);
  context.setPenStyle(CPaintContext::kPenDotted);
  context.moveTo(UPointCoords{rect.left, rect.top});
  context.lineTo(UPointCoords{rect.right, rect.bottom});
  context.moveTo(UPointCoords{rect.right, rect.top});
  context.lineTo(UPointCoords{rect.left, rect.bottom});
  // The pen style stays on the context, so it is set back to solid here; the frames drawn later
  // would otherwise be dotted.
  context.setPenStyle(CPaintContext::kPenSolid);
}

}  // namespace

void KeyzoneMapView::paintZones(CPaintContext& context, ProgramNode* program) {
  // All geometry below is in the map's own coordinates, which makes the facets comparable with
  // each other and with the view; dx and dy are added only when something is drawn.
  const int32_t dx = sizeRect.left;
  const int32_t dy = sizeRect.top;
  const URectCoords view{0, 0, layout.width, layout.height};
  auto rectOf = [&](const Zone* zone) {
    return layout.rangeRect(zone->startKey, zone->endKey, zone->startVelocity, zone->endVelocity);
  };
  // An outline reaches one pixel past a zone's right and bottom, so the test is widened by that
  // pixel. A zone whose exclusive right edge is 0 still shows its last line in column 0.
  auto inView = [&](URectCoords rect) {
    rect.right += 1;
    rect.bottom += 1;
    return meets(rect, view);
  };

  // 1-2: the zones' areas, each covered once.
  FacetList muted;
  FacetList others;
  auto collect = [&](ProgramNode& node, int32_t) {
    for (int32_t i = node.getZoneCount() - 1; i >= 0; --i) {
      const Zone* zone = node.zoneAt(i);
      if (!zone) continue;
      const URectCoords rect = rectOf(zone);
      if (!inView(rect)) continue;
      (isMutedZone(zone) ? muted : others).add(OverlapSampleFacet(rect.left, rect.top, rect.right, rect.bottom, 0));
    }
  };
  walkNodes(program, 0, collect);
  // The band colours have alpha 230, so filling overlapping zones one after another would make the
  // shared area denser. Merging first avoids that. Muted areas are filled before the others, so an
  // audible zone covers the grey where the two overlap.
  muted.mergeAll();
  others.mergeAll();
  for (const OverlapSampleFacet& facet : muted.items()) {
    context.setBrushColor(kMutedFill);
    context.fillRect(offsetRect(URectCoords{facet.left, facet.top, facet.right, facet.bottom}, dx, dy));
  }
  // The same colour four times lets fillBanded serve the plain look too, without a second fill
  // path.
  static constexpr CColorRGBA kPlainZone[4] = {kZoneBands[1], kZoneBands[1], kZoneBands[1], kZoneBands[1]};
  for (const OverlapSampleFacet& facet : others.items())
    fillBanded(context, layout, URectCoords{facet.left, facet.top, facet.right, facet.bottom}, bandFill ? kZoneBands : kPlainZone,
               dx, dy);

  // 3: overlaps within each node, each intersection once.
  FacetList overlaps;
  auto markOverlaps = [&](ProgramNode& node, int32_t) {
    const int32_t count = node.getZoneCount();
    // Comparing pairs grows with the square of the zone count: 200 zones would already mean 19900
    // pairs at every paint.
    if (count >= kLargeNode) return;
    for (int32_t i = count - 1; i >= 0; --i) {
      const Zone* a = node.zoneAt(i);
      // Starting j below i compares each pair once and no zone with itself.
      for (int32_t j = i - 1; a && j >= 0; --j) {
        const Zone* b = node.zoneAt(j);
        if (!b) continue;
        // Both ends of a range belong to it, so zones with keys 36 to 48 and 48 to 60 overlap in
        // the single key 48. Only a low end strictly above the high end means no overlap.
        const int32_t lowKey = std::max(a->startKey, b->startKey);
        const int32_t highKey = std::min(a->endKey, b->endKey);
        const int32_t lowVelocity = std::max(a->startVelocity, b->startVelocity);
        const int32_t highVelocity = std::min(a->endVelocity, b->endVelocity);
        if (lowKey > highKey || lowVelocity > highVelocity) continue;
        const URectCoords rect = layout.rangeRect(lowKey, highKey, lowVelocity, highVelocity);
        // The view test comes first, so hidden intersections never enter the list. A refused add
        // means this rectangle was painted before, and a second translucent fill would darken it.
        if (!inView(rect) || !overlaps.add(OverlapSampleFacet(rect.left, rect.top, rect.right, rect.bottom, 1))) continue;
        CColorRGBA bands[4];
        for (int32_t band = 0; band < 4; ++band) {
          bands[band] = bandFill ? kOverlapBands[band] : kOverlapBands[1];
          // If either zone is muted, the overlap turns redder: 21 becomes 36 and 8 becomes 14,
          // while bands with no red keep their colour. The cap at 255 keeps the product within the
          // byte it is stored in.
          if (isMutedZone(a) || isMutedZone(b)) bands[band].red = static_cast<uint8_t>(std::min(bands[band].red * 1.75, 255.0));
        }
        fillBanded(context, layout, rect, bands, dx, dy);
        // One cross per overlap: when both kinds of crossfade are active, the key crossfade
        // decides the colour.
        if (keyCrossfadeActive(a) || keyCrossfadeActive(b))
          dottedCross(context, offsetRect(rect, dx, dy), kKeyCrossfadeMark);
        else if (velocityCrossfadeActive(a) || velocityCrossfadeActive(b))
          dottedCross(context, offsetRect(rect, dx, dy), kVelocityCrossfadeMark);
      }
    }
  };
  walkNodes(program, 0, markOverlaps);

  // 4: frames and names, each range and selection state once.
  FacetList frames;
  const Zone* current = currentZone();
  const int32_t square = layout.handleSquare();
  auto frameZones = [&](ProgramNode& node, int32_t depth) {
    const bool large = node.getZoneCount() >= kLargeNode;
    for (int32_t i = node.getZoneCount() - 1; i >= 0; --i) {
      const Zone* zone = node.zoneAt(i);
      if (!zone) continue;
      const URectCoords rect = rectOf(zone);
      if (!inView(rect)) continue;
      const bool selected = isSelectedZone(zone);
      // The add must run for every visible zone, because it also records the frame. Selection is
      // part of the entry, so a selected and an unselected zone with the same range are both
      // drawn. The current zone is drawn even as a duplicate; its frame would otherwise be lost
      // behind a twin.
      if (!frames.add(OverlapSampleFacet(rect.left, rect.top, rect.right, rect.bottom, selected ? 1 : 0)) && zone != current)
        continue;
      const URectCoords drawn = offsetRect(rect, dx, dy);
      // A zone running past the edge (the lowest and highest usually reach key 0 and 127) names itself in the part
      // that shows, not centred somewhere out of sight.
      const URectCoords shown{std::max(rect.left, view.left), std::max(rect.top, view.top), std::min(rect.right, view.right),
                              std::min(rect.bottom, view.bottom)};
      const URectCoords label = offsetRect(shown, dx, dy);
      if (shown.width() > 15 && shown.height() > 10) {
        const char* name = zone->name[0] ? zone->name : "?";
        context.setTextColor(bandFill ? colorBlack : colorGrey180);
        // A name that fits is written across; the 4 pixels allow it to be slightly wider than the
        // visible part. Otherwise the else branch stacks it in a column.
        if (context.getTextWidth(name) - 4 < shown.width()) {
          context.setBrushColor(kNameBackground);
          context.drawText(name, URectCoords{label.left + 1, label.top, label.right, label.bottom}, bandFill);
        } else {
          // The column is 10 pixels wide and centred in the visible part: with 30 visible pixels
          // it starts 10 from the left. Each character gets a row of 9 pixels, and the name is cut
          // where the next row would pass the bottom.
          const int32_t columnLeft = label.left + (shown.width() - 10) / 2;
          const URectCoords column{columnLeft, label.top, columnLeft + 10, label.bottom};
          if (bandFill) {
            context.setBrushColor(kNameBackground);
            context.fillRect(column);
          }
          const std::string text = name;
          int32_t y = label.top;
          for (size_t at = 0; at < text.size() && y + 9 <= label.bottom; y += 9) {
            // The text is cut by whole UTF-8 characters, since drawing half of a multi-byte one
            // would give broken text.
            const auto length = static_cast<size_t>(utf8Length(static_cast<unsigned char>(text[at])));
            std::string character = text.substr(at, length);
            at += length;
            // Brackets, hyphens and underscores are not drawn, but continue still runs the loop's
            // y += 9, so each leaves an empty row as a gap in the name.
            if (character == "(" || character == ")" || character == "-" || character == "_") continue;
            context.drawText(character.c_str(), URectCoords{column.left, y, column.right, y + 9}, false, 1);
          }
        }
      }
      // The outline is one pixel larger to the right and below, so neighbouring zones share a
      // border line instead of drawing two side by side.
      const URectCoords outline{drawn.left, drawn.top, drawn.right + 1, drawn.bottom + 1};
      // Zones under 6 pixels in either direction, and those of large nodes, get a one-colour
      // frame. The others look raised, with light top and left edges and dark bottom and right
      // ones.
      const bool simple = large || rect.width() < 6 || rect.height() < 6;
      const CColorRGBA edge = depth > 0 ? kNestedEdge : simple ? colorGrey222 : colorGrey200;
      if (simple) {
        context.setPenColor(edge);
        context.frameRect(outline);
      } else {
        context.setBrushColor(edge);
        context.fillRect(URectCoords{outline.left, outline.top, outline.right, outline.top + 1});
        context.fillRect(URectCoords{outline.left, outline.top, outline.left + 1, outline.bottom});
        context.setBrushColor(colorBlack);
        context.fillRect(URectCoords{outline.left, outline.bottom - 1, outline.right, outline.bottom});
        context.fillRect(URectCoords{outline.right - 1, outline.top, outline.right, outline.bottom});
      }
      // The current zone's frame lies one pixel outside the outline, so the selection frame drawn
      // next does not cover it.
      if (zone == current) {
        context.setPenColor(kCurrentFrame);
        context.frameRect(URectCoords{outline.left - 1, outline.top - 1, outline.right + 1, outline.bottom + 1});
      }
      // The continuous map shows no selection. The filled squares are the handles for the two
      // corners that can be dragged, bottom right and top left.
      if (selected && !layout.continuous) {
        const CColorRGBA color = depth > 0 ? colorMagenta : kSelectedFrame;
        context.setPenColor(color);
        context.frameRect(outline);
        context.setBrushColor(color);
        // The handle is no wider than the zone, so on a narrow zone it does not spill over the
        // left neighbour.
        const int32_t side = std::min(square, outline.right - outline.left);
        context.fillRect(URectCoords{outline.right - side, outline.bottom - side, outline.right, outline.bottom});
        // A simple zone keeps just the bottom right handle; at that size a second one would cover
        // much the same pixels.
        if (!simple) context.fillRect(URectCoords{outline.left, outline.top, outline.left + side, outline.top + side});
      }
    }
  };
  walkNodes(program, 0, frameZones);
}

void KeyzoneMapView::paintVelocityScale(CPaintContext& context) {
  const int32_t left = sizeRect.left + layout.width - kScaleWidth;
  const int32_t right = sizeRect.left + layout.width;
  context.setTextColor(kScaleText);
  char label[12];  // room for any int, though velocities are 0..127
  auto labelAt = [&](int32_t v, int32_t y) {
    std::snprintf(label, sizeof label, "%3d", static_cast<int>(v));
    // The text box is 20 pixels high, from 13 above the tick to 7 below it.
    context.drawText(label, URectCoords{left, sizeRect.top + y - 13, right, sizeRect.top + y + 7});
  };
  const bool dense = layout.pixelsPerVelocity < 6.0;
  // The steps match the grid's: every eighth velocity, counted from the lowest visible one, below
  // 6 pixels per velocity, and each single one from there on.
  for (int32_t v = layout.bottomVelocity; v <= 127; v += dense ? 8 : 1) {
    const int32_t y = static_cast<int32_t>(layout.velocityToY(v)) - 1;
    if (y < 0) break;
    const bool eighth = v % 8 == 0;
    context.setBrushColor(!dense && eighth ? colorRed : colorBlack);
    const int32_t tickLeft = dense || eighth ? left : right - 5;
    context.fillRect(URectCoords{tickLeft, sizeRect.top + y, right, sizeRect.top + y + 1});
    // Every velocity gets a number only from 25 pixels per velocity on, where the 20 pixel text
    // boxes no longer run into each other. Below that the dense steps or the multiples of eight
    // carry the numbers.
    if (dense || eighth || layout.pixelsPerVelocity >= 25.0) labelAt(v, y);
  }
}

// ---- Mouse -------------------------------------------------------------------------------------

int32_t KeyzoneMapView::hoverCursor(const UPointCoords& where, int32_t buttons) const {
  if (locked || !isMouseEnabled()) return 0;
  ProgramNode* program = currentProgram();
  const UPointCoords local = toLocal(where);
  const int32_t key = layout.keyAt(local.x);
  // The layout can answer a velocity above 127 at the very top of the map, so it is capped before
  // the zone lookup.
  const int32_t velocity = std::min(layout.yToVelocity(local.y), 127);
  Zone* zone = findZoneAt(program, key, velocity);
  const bool ctrl = (buttons & CPaintContext::kControl) != 0;
  const bool alt = (buttons & CPaintContext::kAlt) != 0;
  // Ctrl alone toggles the selection when pressed on a zone and drags nothing, so the cursor stays
  // an arrow.
  if (!zone || (ctrl && !alt)) return 0;
  // Ctrl and Alt announce a split as pressOnZone will make it: left-right (5) for a key split,
  // up-down (6) for a velocity split when Shift is held too.
  if (ctrl && alt) return (buttons & CPaintContext::kShift) ? 6 : 5;
  const URectCoords rect = layout.rangeRect(zone->startKey, zone->endKey, zone->startVelocity, zone->endVelocity);
  return KeyzoneMapLayout::cursorFor(layout.partAt(rect, local.x, local.y));
}

bool KeyzoneMapView::mouseMove(const UPointCoords& where) {
  CPaintContext context(this);
  // The point arrives relative to the view, but hoverCursor subtracts the view's origin itself, so
  // the origin is added here first.
  setCursorNumber(hoverCursor(UPointCoords{where.x + sizeRect.left, where.y + sizeRect.top}, context.getMouseButtons()));
  return true;
}

bool KeyzoneMapView::mouseEnter(const UPointCoords& where) {
  (void)where;
  return true;
}

bool KeyzoneMapView::mouseLeave(const UPointCoords& where) {
  (void)where;
  setCursorNumber(0);
  return true;
}

// Called on every round of the tracking loops. It scrolls only while the pointer is at least as
// far outside as on the round before, so moving back towards the map pauses it. From x = -5 to -3
// there is no step, but -3 is remembered, and resting there steps again. One direction is served
// per call, the horizontal one first.
bool KeyzoneMapView::autoscroll(const UPointCoords& local) {
  NavigationState next;
  bool stepped = false;
  if (local.x < 0) {
    if (local.x <= lastLeft) stepped = layout.stepLeft(-local.x, next);
    lastLeft = local.x;
  } else if (local.x >= layout.width) {
    if (local.x >= lastRight) stepped = layout.stepRight(local.x - layout.width, next);
    lastRight = local.x;
  } else if (local.y < 0) {
    if (local.y <= lastTop) stepped = layout.stepUp(-local.y, next);
    lastTop = local.y;
  } else if (local.y >= layout.height) {
    if (local.y >= lastBottom) stepped = layout.stepDown(local.y - layout.height, next);
    lastBottom = local.y;
  }
  if (!stepped) return false;
  // The push can come back through the controller to setNavigationState. Repaints are held off
  // meanwhile, so that a step asks for exactly one, below.
  suspendRepaint = true;
  pushNavigation(next);
  suspendRepaint = false;
  markDirty(true);
  return true;
}

// The whole gesture runs inside this call: the tracking methods loop until the button is released.
// Every path that gets past the menu strip therefore ends in the common clean-up at the bottom.
void KeyzoneMapView::mousePressed(CPaintContext& context, const UPointCoords& where) {
  ProgramNode* program = currentProgram();
  if (!isMouseEnabled() || !program) return;
  resetTrackers();
  const UPointCoords local = toLocal(where);
  const int32_t buttons = context.getMouseButtons();
  // A press with the Meta modifier counts as a right press.
  const bool right = (buttons & (CPaintContext::kRightButton | CPaintContext::kMeta)) != 0;
  if (right && local.x >= layout.width - kMenuStrip) {
    if (editor) editor->showProgramMenu(program, &where);
    return;
  }
  const int32_t key = layout.keyAt(local.x);
  const int32_t velocity = std::min(layout.yToVelocity(local.y), 127);
  if (Zone* zone = findZoneAt(program, key, velocity)) {
    pressOnZone(context, program, zone, local, buttons);
  } else if (right) {
    if (editor) editor->showProgramMenu(program, &where);
  } else {
    // A press on empty ground clears the selection first. After that a double click renames the
    // program, and a held left button starts the rubber band.
    if (deselectAll(program)) tellSelection();
    if (context.waitForDoubleClick()) {
      if (editor) editor->doProgramCommand(program, "Program", "Rename");
    } else if (buttons & CPaintContext::kLeftButton) {
      trackRubberBand(context, program, local);
    }
  }
  // The mode must still be set when it is tested here; once cleared, the tooltip goes back to
  // describing the zone under the pointer. Clearing editStarted lets the next drag save an undo
  // step of its own.
  if (mode != kIdle) markDirty(true);
  mode = kIdle;
  editStarted = false;
  setCursorNumber(0);
}

void KeyzoneMapView::pressOnZone(CPaintContext& context, ProgramNode* program, Zone* zone, const UPointCoords& local,
                                 int32_t buttons) {
  const bool left = (buttons & CPaintContext::kLeftButton) != 0;
  const bool right = (buttons & (CPaintContext::kRightButton | CPaintContext::kMeta)) != 0;
  const int32_t modifiers = buttons & (CPaintContext::kShift | CPaintContext::kControl | CPaintContext::kAlt);
  const bool ctrl = (buttons & CPaintContext::kControl) != 0;
  // The modifiers are compared as a whole, so a key split needs exactly Ctrl and Alt; with Shift
  // added it becomes a velocity split instead.
  const bool keySplit = left && modifiers == (CPaintContext::kControl | CPaintContext::kAlt);
  const bool velocitySplit = left && modifiers == (CPaintContext::kShift | CPaintContext::kControl | CPaintContext::kAlt);
  // Pressing an unselected zone drops the old selection, but pressing one that is already selected
  // keeps the group, so that it can be dragged together. Ctrl and right presses leave the
  // selection alone.
  if (!isSelectedZone(zone) && !ctrl && !right) deselectAll(program);
  if (ctrl && left && !keySplit && !velocitySplit) {
    const bool selecting = !isSelectedZone(zone);
    zone->setSelected(selecting);
    // A zone that was just deselected does not become current.
    if (selecting) makeCurrent(zone);
    tellSelection();
    return;
  }
  if (right) {
    if (editor) editor->showSampleMenu(zone);
    return;
  }
  // A split works on a key or velocity and not on the selection, so it skips the selecting and the
  // wait for a double click.
  if (!keySplit && !velocitySplit) {
    zone->setSelected(true);
    makeCurrent(zone);
    tellSelection();
    if (context.waitForDoubleClick()) {
      if (editor) editor->interpretCommand("Sample", "Rename");
      return;
    }
  }
  // A locked map still allows selecting, renaming and the menus; everything below changes zones.
  if (locked) return;
  const int32_t key = layout.keyAt(local.x);
  const int32_t velocity = std::clamp(layout.yToVelocity(local.y), 0, 127);
  if (keySplit || velocitySplit) {
    ProgramNode* top = program->getTopProgram();
    // A split is a single change and saves its undo step directly, before the zones are cut.
    // openUndoStep is for drags.
    if (instrument) instrument->saveUndo(top);
    top->splitZonesAt(key, velocity, keySplit ? 0 : 2, true);
    if (editor) editor->instrumentChanged(InstrumentEditorInterface::kPartProgramChanged);
    markDirty(true);
    return;
  }
  const URectCoords rect = layout.rangeRect(zone->startKey, zone->endKey, zone->startVelocity, zone->endVelocity);
  // Only the left button can take hold of an edge or corner; a middle press moves the zone
  // wherever it lands.
  const KeyzoneMapLayout::Part part = left ? layout.partAt(rect, local.x, local.y) : KeyzoneMapLayout::kMove;
  if (part != KeyzoneMapLayout::kMove && part != KeyzoneMapLayout::kOutside) {
    trackResize(context, program, zone, part, (buttons & CPaintContext::kShift) != 0);
    return;
  }
  trackMove(context, program, zone, local, buttons);
}

void KeyzoneMapView::trackResize(CPaintContext& context, ProgramNode* program, Zone* zone, KeyzoneMapLayout::Part part,
                                 bool allSelected) {
  // Without Shift the resize applies to the pressed zone alone, so the rest of the group is
  // deselected. With Shift the whole selection is resized by the same amounts.
  if (!allSelected) {
    deselectAll(program);
    zone->setSelected(true);
  }
  setCursorNumber(KeyzoneMapLayout::cursorFor(part));
  const bool keys = part == KeyzoneMapLayout::kLeftEdge || part == KeyzoneMapLayout::kRightEdge;
  const bool corner = part == KeyzoneMapLayout::kTopLeftCorner || part == KeyzoneMapLayout::kBottomRightCorner;
  (void)keys;
  (void)corner;
  UPointCoords point;
  while (context.getMouseButtons() & CPaintContext::kLeftButton) {
    CPaintContext::processEvents();
    context.getMousePosition(point);
    const UPointCoords local = toLocal(point);
    autoscroll(local);
    // A pointer outside the map stands for the key at the nearest edge. As autoscroll moves the
    // map, that key changes, and the zone keeps growing while the pointer rests.
    const int32_t key = layout.keyAt(std::clamp(local.x, 0, layout.width - 1));
    const int32_t velocity = std::clamp(layout.yToVelocity(local.y), 0, 127);
    // The deltas are measured against the zone's present limits, which resizeSelected changes, so
    // each round yields only what is left to do. With the end at 60 and the pointer on 64 the
    // delta is 4; once applied, the next round gives 0.
    int32_t dLowKey = 0, dHighKey = 0, dLowVelocity = 0, dHighVelocity = 0;
    // An edge stops at the opposite one and never crosses it: for a zone starting at 48, a pointer
    // on key 40 puts the end at 48, leaving one key. The cases below follow the same rule, and a
    // corner takes part in two of them.
    if (part == KeyzoneMapLayout::kRightEdge || part == KeyzoneMapLayout::kBottomRightCorner)
      dHighKey = std::clamp(key, zone->startKey, 127) - zone->endKey;
    if (part == KeyzoneMapLayout::kLeftEdge || part == KeyzoneMapLayout::kTopLeftCorner)
      dLowKey = std::min(key, zone->endKey) - zone->startKey;
    if (part == KeyzoneMapLayout::kBottomEdge || part == KeyzoneMapLayout::kBottomRightCorner)
      dLowVelocity = std::min(velocity, zone->endVelocity) - zone->startVelocity;
    if (part == KeyzoneMapLayout::kTopEdge || part == KeyzoneMapLayout::kTopLeftCorner)
      dHighVelocity = std::max(velocity, zone->startVelocity) - zone->endVelocity;
    tipEndKey = key;
    tipEndVelocity = velocity;
    // A press without motion ends here each round, so it saves no undo step and does not enter the
    // resizing mode.
    if (dLowKey == 0 && dHighKey == 0 && dLowVelocity == 0 && dHighVelocity == 0) continue;
    openUndoStep(program);
    mode = kResizing;
    resizeSelected(program, dLowKey, dHighKey, dLowVelocity, dHighVelocity);
  }
}

void KeyzoneMapView::trackMove(CPaintContext& context, ProgramNode* program, Zone* zone, const UPointCoords& local,
                               int32_t buttons) {
  // Off: the view does not read the instrument's "moveOnlyWithShift" option yet. Reading it
  // changes how a drag behaves for everyone who stored the option on, so it wants a test of its
  // own first.
  const bool moveOnlyWithShift = false;
  if (moveOnlyWithShift && !(buttons & CPaintContext::kShift)) return;
  const URectCoords rect = layout.rangeRect(zone->startKey, zone->endKey, zone->startVelocity, zone->endVelocity);
  // The distance from the zone's corner to the pointer is kept for the whole drag, so the zone
  // does not jump to put its corner under the pointer.
  const int32_t grabX = local.x - rect.left;
  const int32_t grabY = local.y - rect.top;
  tipStartKey = zone->startKey;
  // The tooltip names a moving zone by its first key and its highest velocity, the top left corner
  // that the drag is computed from.
  tipStartVelocity = zone->endVelocity;
  setCursorNumber(9);
  bool fine = false;
  UPointCoords fineOrigin = local;
  UPointCoords fineBase = local;
  int32_t lockedAxis = 0;  // 0 free, 1 keys, 2 velocities
  UPointCoords point;
  while (context.getMouseButtons() & (CPaintContext::kLeftButton | CPaintContext::kMiddleButton)) {
    CPaintContext::processEvents();
    context.getMousePosition(point);
    const int32_t state = context.getMouseButtons();
    UPointCoords now = toLocal(point);
    autoscroll(now);
    // Holding Shift switches to fine movement from the pointer's present position. It stays on
    // until the button is released, even if Shift is let go.
    if ((state & CPaintContext::kShift) && !moveOnlyWithShift && !fine) {
      fine = true;
      fineOrigin = now;
      fineBase = now;
    }
    if (fine) {
      // Pointer motion counts a quarter across and a sixth up and down. Integer division drops the
      // rest, so 10 pixels move the zone by 2 and by 1.
      now.x = fineBase.x + (now.x - fineOrigin.x) / 4;
      now.y = fineBase.y + (now.y - fineOrigin.y) / 6;
    }
    const int32_t span = zone->endKey - zone->startKey;
    const int32_t velocitySpan = zone->endVelocity - zone->startVelocity;
    const int32_t newLeft = std::clamp(now.x - grabX, 0, layout.width - 1);
    // Limiting the low key to 127 minus the span keeps the upper end on the keyboard and the width
    // unchanged: a zone from 48 to 60 has a span of 12 and starts at 115 at most.
    const int32_t newLow = std::min(layout.keyAt(newLeft), 127 - span);
    // The top edge lies on the line above the zone's highest velocity; taken as it stands a
    // zone would jump up one velocity at the first motion.
    int32_t newHigh =
        static_cast<int32_t>(std::lround((layout.height - (now.y - grabY)) * layout.velocitiesPerPixel)) + layout.bottomVelocity - 1;
    // With a height of 256, half a velocity per pixel and the lowest velocity 0, a top edge at y =
    // 56 gives 200 * 0.5 - 1 = 99. A drag below the view stops at the lowest visible velocity.
    if (newHigh < layout.bottomVelocity) newHigh = layout.bottomVelocity;
    // The highest velocity may not fall below the span, or the lowest would become negative: a
    // zone spanning 40 velocities keeps its top at 40 or more.
    newHigh = std::clamp(std::max(newHigh, velocitySpan), 0, 127);
    // The offsets count from where the zone stands now, not from where the drag began, because
    // each round has already applied its part.
    int32_t keyOffset = newLow - zone->startKey;
    int32_t velocityOffset = newHigh - zone->endVelocity;
    if (state & CPaintContext::kControl) {
      // Ctrl holds the move to one axis, chosen by the first motion seen while it is down: the
      // larger offset wins, and a tie goes to the keys. Letting go of Ctrl frees both axes, and
      // pressing it again chooses anew.
      if (lockedAxis == 0 && (keyOffset != 0 || velocityOffset != 0)) {
        lockedAxis = std::abs(keyOffset) >= std::abs(velocityOffset) ? 1 : 2;
        setCursorNumber(lockedAxis == 1 ? 5 : 6);
      }
      if (lockedAxis == 1) velocityOffset = 0;
      if (lockedAxis == 2) keyOffset = 0;
    } else if (lockedAxis != 0) {
      lockedAxis = 0;
      setCursorNumber(9);
    }
    if (keyOffset == 0 && velocityOffset == 0) continue;
    openUndoStep(program);
    mode = kMoving;
    makeCurrent(zone);
    // Holding Alt during the move leaves the root keys where they are.
    moveSelected(program, keyOffset, velocityOffset, !(state & CPaintContext::kAlt));
    // The end values are read back from the zone, so the tooltip shows what the move really did
    // and not what was asked for.
    tipEndKey = zone->startKey;
    tipEndVelocity = zone->endVelocity;
    // The tip shows where the zone went.
    markDirty(true);
  }
}

void KeyzoneMapView::trackRubberBand(CPaintContext& context, ProgramNode* program, const UPointCoords& local) {
  mode = kSelecting;
  // The anchor is kept as a key and a velocity instead of pixels, so it stays with the zones when
  // autoscroll moves the map underneath.
  const int32_t startKey = layout.keyAt(std::clamp(local.x, 0, layout.width - 1));
  const int32_t startVelocity = std::clamp(layout.yToVelocity(local.y), 0, 127);
  URubberBand band(this, URectCoords{local.x, local.y, local.x, local.y}, local, 0);
  UPointCoords point;
  while (context.getMouseButtons() & CPaintContext::kLeftButton) {
    CPaintContext::processEvents();
    context.getMousePosition(point);
    const UPointCoords now = toLocal(point);
    const bool scrolled = autoscroll(now);
    const int32_t key = layout.keyAt(std::clamp(now.x, 0, layout.width - 1));
    const int32_t velocity = std::clamp(layout.yToVelocity(std::clamp(now.y, 0, layout.height - 1)), 0, 127);
    // Ordering the ends lets the band be drawn in any direction from its anchor.
    tipStartKey = std::min(startKey, key);
    tipEndKey = std::max(startKey, key);
    tipStartVelocity = std::min(startVelocity, velocity);
    tipEndVelocity = std::max(startVelocity, velocity);
    // The upper ends are passed one higher than the last key and velocity covered, so a band that
    // has not left key 60 passes 60 and 61.
    const bool changed =
        program->setSelectionFromArea(tipStartKey, tipEndKey + 1, tipStartVelocity, tipEndVelocity + 1, true);
    // The band is drawn around whole keys and velocities, worked out again each round since the
    // map may have scrolled. It is then cut to the view, because the anchor can by now lie
    // outside.
    URectCoords shown = layout.rangeRect(tipStartKey, tipEndKey, tipStartVelocity, tipEndVelocity);
    shown.left = std::clamp(shown.left, 0, layout.width);
    shown.right = std::clamp(shown.right, 0, layout.width);
    shown.top = std::clamp(shown.top, 0, layout.height);
    shown.bottom = std::clamp(shown.bottom, 0, layout.height);
    band.setRect(shown, UPointCoords{shown.right, shown.bottom}, true);
    if (changed) tellSelection();
    if (changed || scrolled) markDirty(true);
  }
  band.hide();
}

// ---- Keys and the wheel ------------------------------------------------------------------------

int32_t KeyzoneMapView::keyPressed(const VstKeyCode& key) {
  ProgramNode* program = currentProgram();
  // The answer -1 tells the caller that the key was not used, and 1 that it was. An arrow counts
  // as used even when the map already stands at its end.
  if (!program) return -1;
  const bool ctrl = (key.modifier & kKeyControl) != 0;
  const bool shift = (key.modifier & kKeyShift) != 0;
  NavigationState next;
  switch (key.virt) {
    case kVstLeft:
      // With Ctrl the horizontal arrows scroll the velocities instead: left goes down and right
      // goes up.
      if (ctrl ? layout.stepDown(0, next) : layout.stepLeft(0, next)) pushNavigation(next);
      return 1;
    case kVstRight:
      if (ctrl ? layout.stepUp(0, next) : layout.stepRight(0, next)) pushNavigation(next);
      return 1;
    case kVstUp:
    case kVstDown: {
      Zone* current = currentZone();
      ProgramNode* node = current ? current->parent : nullptr;
      // Up and down step through the zones of the current zone's own node, and only if that zone
      // belongs to the program shown.
      if (!node || !treeHoldsZone(program, current)) return 1;
      const int32_t count = node->getZoneCount();
      const int32_t index = node->indexOfZone(current);
      const int32_t step = key.virt == kVstUp ? -1 : 1;
      // The step wraps at both ends. The remainder of a negative number is negative in C++, hence
      // the added count: with 5 zones, index 0 and step -1, -1 % 5 is -1, plus 5 gives 4, the last
      // zone.
      Zone* target = node->zoneAt(((index + step) % count + count) % count);
      if (!target) return 1;
      // With Shift the earlier selection stays, so the arrows extend it.
      if (!shift) program->deselectAllZones();
      target->setSelected(true);
      makeCurrent(target);
      tellSelection();
      // The map scrolls only when the target lies wholly outside the visible keys; a partly
      // visible zone leaves the view where it is.
      if (target->endKey < layout.geometry.firstKey || target->startKey > layout.lastKey) centerOn(program, target);
      return 1;
    }
    default:
      return -1;
  }
}

bool KeyzoneMapView::wheelTurned(CPaintContext& context, const UPointCoords& where, float distance) {
  (void)where;
  NavigationState next;
  bool stepped = false;
  // With Ctrl the wheel scrolls the velocities, otherwise the keys. The event counts as used even
  // when no step was possible.
  if (context.getMouseButtons() & CPaintContext::kControl)
    stepped = distance < 0 ? layout.stepDown(0, next) : layout.stepUp(0, next);
  else
    stepped = distance > 0 ? layout.stepLeft(0, next) : layout.stepRight(0, next);
  if (stepped) pushNavigation(next);
  return true;
}

// ---- Drops -------------------------------------------------------------------------------------

bool KeyzoneMapView::filesDropped(const char** paths, int32_t count, int32_t kind, const UPointCoords& where) {
  ProgramNode* program = currentProgram();
  if (!isMouseEnabled() || !program || !instrument) return false;
  mode = kIdle;
  const UPointCoords local = toLocal(where);
  const int32_t key = layout.keyAt(local.x);
  // A drop brings no modifier state with it, so a context is made just to read it.
  CPaintContext probe;
  const int32_t buttons = probe.getMouseButtons();
  const bool ctrl = (buttons & CPaintContext::kControl) != 0;
  // Dropped material starts from the single key under the pointer and the full velocity range.
  ZoneRange range(key, key, 0, 127);
  bool done = false;
  switch (kind) {
    case kDropFiles: {
      if (!paths || count <= 0) return false;
      instrument->saveUndo(program->getTopProgram());
      // With Alt the files are spread out, one to a program, beginning with the program shown and
      // going on through its siblings.
      if (buttons & CPaintContext::kAlt) {
        ProgramNode* target = program;
        for (int32_t i = 0; i < count && target; ++i) {
          // Each file gets a fresh copy of the range, so it starts at the dropped key whatever the
          // import before it did to its own copy.
          ZoneRange one = range;
          done |= target->importSamples(&paths[i], 1, one, ctrl, true) != nullptr;
          ProgramNode* next = target->getParent() ? target->getParent()->nextSibling(target) : nullptr;
          // Siblings that already hold children or zones are passed over unless Ctrl is held. When
          // no sibling is left, the loop ends and the remaining files are not imported.
          while (next && !ctrl && (next->getChildCount() > 0 || next->getZoneCount() > 0))
            next = next->getParent()->nextSibling(next);
          target = next;
        }
      } else {
        done = program->importSamples(paths, count, range, ctrl, true) != nullptr;
      }
      break;
    }
    case kDropImportItem:
      if (!paths || count <= 0) return false;
      done = program->readBankXml(paths[0], 0, &range, ctrl ? 1 : 0);
      break;
    case kDropCutZones:
    case kDropCopiedZones: {
      VsClipboard* clipboard = instrument->getClipboard();
      if (!clipboard) return false;
      instrument->saveUndo(program->getTopProgram());
      // Dragged zones travel through the instrument's clipboard, replacing what it held; the paste
      // runs only if the cut or copy succeeded.
      const bool taken = kind == kDropCutZones ? clipboard->cut(program, false) : clipboard->copy(program);
      done = taken && clipboard->paste(program, &range, false, false);
      instrument->setCurrentZone(nullptr);
      break;
    }
    default:
      return false;
  }
  if (editor) editor->instrumentChanged(InstrumentEditorInterface::kPartProgramChanged);
  markDirty(true);
  return done;
}

// ---- Tooltip -----------------------------------------------------------------------------------

void KeyzoneMapView::tooltipAt(const UPointCoords& where, CmStr& out) const {
  // The text is emptied first, so a point outside the map answers with no tooltip.
  out = "";
  const UPointCoords local = toLocal(where);
  if (local.x < 0 || local.y < 0 || local.x >= layout.width || local.y >= layout.height) return;
  const int32_t key = layout.keyAt(local.x);
  const int32_t velocity = std::clamp(layout.yToVelocity(local.y), 0, 127);
  char text[512];
  const std::string keyName = noteName(key);
  // During a gesture the text comes from the tip fields that the tracking loops keep up to date,
  // not from the zone under the pointer.
  switch (mode) {
    case kResizing:
      std::snprintf(text, sizeof text, "Resize Sample(s)\nKey: %s (%d), Vel.:%d", noteName(tipEndKey).c_str(),
                    static_cast<int>(tipEndKey), static_cast<int>(tipEndVelocity));
      out = text;
      return;
    case kMoving:
      std::snprintf(text, sizeof text,
                    "Move Sample(s)\nFrom Key: %s (%d), Vel.:%d\nTo     Key: %s (%d), Vel.: %d  (%d %d)",
                    noteName(tipStartKey).c_str(), static_cast<int>(tipStartKey), static_cast<int>(tipStartVelocity),
                    noteName(tipEndKey).c_str(), static_cast<int>(tipEndKey), static_cast<int>(tipEndVelocity),
                    static_cast<int>(tipEndKey - tipStartKey), static_cast<int>(tipEndVelocity - tipStartVelocity));
      out = text;
      return;
    case kSelecting:
      std::snprintf(text, sizeof text, "Sample(s) Selection\nKey: [%s - %s] (%d - %d)\nVel.: [%d - %d]",
                    noteName(tipStartKey).c_str(), noteName(tipEndKey).c_str(), static_cast<int>(tipStartKey),
                    static_cast<int>(tipEndKey), static_cast<int>(tipStartVelocity), static_cast<int>(tipEndVelocity));
      out = text;
      return;
    default:
      break;
  }
  std::string tip;
  if (const Zone* zone = findZoneAt(currentProgram(), key, velocity)) {
    char volume[Zone::kParameterTextSize] = {};
    char pan[Zone::kParameterTextSize] = {};
    zone->getParameterDisplay(0, volume);
    zone->getParameterDisplay(1, pan);
    std::snprintf(text, sizeof text, "%s [%s-%s]\nKey:[%s-%s] R:%s Vel.:[%d-%d]\n", zone->name, volume, pan,
                  noteName(zone->startKey).c_str(), noteName(zone->endKey).c_str(), noteName(zone->rootKey).c_str(),
                  static_cast<int>(zone->startVelocity), static_cast<int>(zone->endVelocity));
    // The string takes a copy, which frees the buffer for the pointer's own line below. Over empty
    // ground that line is the whole tooltip.
    tip = text;
  }
  std::snprintf(text, sizeof text, "Key: %s (%d), Vel.:%d", keyName.c_str(), static_cast<int>(key), static_cast<int>(velocity));
  tip += text;
  out = tip.c_str();
}

void KeyzoneMapView::getToolTipText(CmStr& out, const UPointCoords& where) const {
  // The point is relative to the view here, while tooltipAt expects the parent's coordinates, so
  // the origin is added back.
  tooltipAt(UPointCoords{where.x + sizeRect.left, where.y + sizeRect.top}, out);
}

// ---- The overview ------------------------------------------------------------------------------

KeyzoneOverviewView::KeyzoneOverviewView(const URectCoords& rect, SamplerInstrument* instrument, CmObject* editorObject)
    : KeyzoneMapView(rect, 0, instrument, true), editorObject(editorObject) {
  // With the mouse off, presses, drops and the hover cursor of the base class return at once, so
  // the overview only displays.
  enableMouse(false);
  setNavigationState(NavigationState{0.0, 0.0, 0.1135, 1.0});
  // The view registers for the editor object's messages, and the destructor has to undo this, or
  // the object would go on notifying a deleted view.
  if (editorObject) editorObject->addDependent(this);
}

KeyzoneOverviewView::~KeyzoneOverviewView() {
  if (editorObject) editorObject->removeDependent(this);
}

void KeyzoneOverviewView::followKeys(const KeyGeometry& keys) { followKeyboard(keys); }

void KeyzoneOverviewView::update(CmObject* sender, int32_t code) {
  // Changed zones and programs need nothing more than a repaint here. Other codes, and messages
  // from other senders, go to the base class.
  if (sender == editorObject && (code == InstrumentEditorInterface::kCurrentZoneChanged || code == InstrumentEditorInterface::kPartProgramChanged)) {
    markDirty(true);
    return;
  }
  KeyzoneMapView::update(sender, code);
}
