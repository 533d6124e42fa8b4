/*
 * Draws a bar between two groups of views and moves it, so that one group gains the space the
 * other loses. Both a drag, through trackDrag, and a minimum size correction, through sizeChanged,
 * end in moveBy, which shifts the edges facing the bar and, in a vertical column with kMultiple,
 * the separators above as well. It checks no limits itself, so its callers work out a permitted
 * distance first. Vertical here means that the views lie one above the other and top and bottom
 * edges move. Loading a stored layout places the frames directly instead.
 */
#include "framework/ui/widgets/USeparatorView.h"

#include <algorithm>

#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDependencies.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/graphics/UBrush.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/graphics/USprite.h"

namespace {

// Peers move one another only from the separator the user moves: a peer's own move must not
// start another round through the column.
bool separatorPeersMoving = false;

// Through the parent's layout step, as every container places its subviews.
void separatorPlace(UView* view, const URectCoords& frame, bool redraw) {
  if (UView* parent = view->getParent())
    parent->setSubviewFrame(view, frame, redraw);
  else
    view->setFrame(frame, redraw);
}

void separatorDrawStretched(UDrawPort& port, UBitmap* bitmap, const URectCoords& rect, const URectCoords&) {
  if (!bitmap) return;
  URectCoords source{};
  port.drawBitmap(bitmap, bitmap->getBounds(source), rect, 4);
}

UView* separatorListView(const CmLinkedList& list, int32_t index) {
  return index >= 0 && index < list.count() ? dynamic_cast<UView*>(list.at(index)) : nullptr;
}

URectCoords separatorFrameIn(const UView& view, UView* window) {
  URectCoords r = view.getFrame();
  UView* parent = view.getParent();
  if (!parent || !window) return r;
  // The frame is in the parent's coordinates, so its corner is converted through the parent while
  // the size stays. Without a parent or window the plain frame comes back.
  UPointCoords topLeft = r.topLeft();
  parent->localToWindow(topLeft);
  r.offset(topLeft.x - r.left, topLeft.y - r.top);
  return r;
}

}  // namespace

// The near edge wins: left 10 and right 5 become left 10 and right 10, an empty width instead of a
// negative one.
void emptyInvertedRect(URectCoords& rect) {
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
}

const UStyleWord USeparatorView::kStyleKeywords[11] = {
    {"horizontal", kHorizontal}, {"vertical", kVertical},   {"tl-max", kTopLeftMax},    {"br-max", kBottomRightMax},
    {"keep-tl", kKeepTopLeft},   {"keep-br", kKeepBottomRight}, {"attach-tl", kAttachTopLeft}, {"update", kUpdate},
    {"multiple", kMultiple},     {"simple", kSimple},       {"no-touch", kNoTouch},
};

USeparatorView::USeparatorView() { flags |= kStoresState | kRelayoutOnParentSize; }

USeparatorView::USeparatorView(UView* first, UView* second, int32_t style, UBitmap* bitmap)
    : style(style & ~kDragging), bitmap(bitmap) {
  flags |= kStoresState | kRelayoutOnParentSize;
  if (bitmap) bitmap->addRef();
  if (style & kTiled)
    drawCallback = [vertical = (style & kVertical) != 0](UDrawPort& port, UBitmap* b, const URectCoords& rect,
                                                         const URectCoords& update) {
      if (vertical)
        drawBitmapTiled(port, b, rect, update);
      else
        drawBitmapTiledVertically(port, b, rect, update);
    };
  else
    drawCallback = &separatorDrawStretched;
  if (!first || !second) return;
  topLeftViews.append(first);
  bottomRightViews.append(second);

  // With a max style this field holds how far the bar may travel, which dragBounds applies; the
  // field's setter then refuses to overwrite it.
  if (style & kTopLeftMax)
    minBottomRight = first->getFrame().width();
  else if (style & kBottomRightMax)
    minTopLeft = second->getFrame().width();
  const int32_t thickness = (style & kSimple) ? kSimpleThickness : kDefaultThickness;
  const bool vertical = isVerticalStyle();

  const int32_t sides = vertical ? ((style & kAttachTopLeft) ? 0xD00 : 0x700) : ((style & kAttachTopLeft) ? 0xE00 : 0xB00);
  (style & kAttachTopLeft ? second : first)->setAttachment(sides);
  setAttachment(sides);

  URectCoords f = first->getFrame();
  URectCoords s = second->getFrame();
  // References into the two frames, so the arithmetic below moves the facing edges in f and s
  // whichever way the views lie.
  int32_t& fFar = vertical ? f.bottom : f.right;
  int32_t& sNear = vertical ? s.top : s.left;
  int32_t gap = sNear - fFar;
  const int32_t across = bitmap ? (vertical ? bitmap->getHeight() : bitmap->getWidth()) : gap;
  // The bitmap dictates the bar's thickness. With facing edges 100 and 110 and a bitmap 16 thick,
  // d is 6: keeping the top left gives 100 and 116, keeping the bottom right 94 and 110, otherwise
  // 97 and 113. An odd d puts the extra pixel on the second view.
  if (bitmap && across != gap) {
    const int32_t d = across - gap;
    if (style & kKeepTopLeft) {
      sNear += d;
    } else if (style & kKeepBottomRight) {
      fFar -= d;
    } else {
      fFar -= d / 2;
      sNear += d - d / 2;
    }
  } else {
    // Overlapping views are first pulled apart: edges 110 and 100 meet at 110, 100 or 105,
    // depending on the side kept.
    if (gap < 0) {
      if (style & kKeepTopLeft) {
        sNear -= gap;
      } else if (style & kKeepBottomRight) {
        fFar += gap;
      } else {
        fFar += gap / 2;
        sNear -= gap / 2;
      }
      gap = 0;
    }
    if (gap < thickness) {
      if (style & kKeepTopLeft) {
        sNear += thickness;
      } else if (style & kKeepBottomRight) {
        fFar -= thickness;
      } else {
        // The bar is centred on the gap: with edges 100 and 102 and a thickness of 6, the centre
        // is 101 and the edges become 98 and 104.
        const int32_t centre = sNear - gap / 2;
        fFar = centre - thickness / 2;
        sNear = centre + thickness / 2;
      }
    }
  }

  URectCoords bar{};
  if (vertical)
    bar.setCoords(std::max(f.left, s.left), fFar, std::min(f.right, s.right), sNear);
  else
    bar.setCoords(fFar, std::max(f.top, s.top), sNear, std::min(f.bottom, s.bottom));
  if (!(style & kKeepTopLeft)) first->setFrame(f, true);
  if (!(style & kKeepBottomRight)) second->setFrame(s, true);
  (style & kAttachTopLeft ? first : second)->setAttachment(kAttachAll);
  assignFrame(bar);
  updateBounds();
}

USeparatorView::USeparatorView(const USeparatorView& other)
    : UView(other),
      topLeftViews(other.topLeftViews),
      bottomRightViews(other.bottomRightViews),
      movingViews(other.movingViews),
      style(other.style & ~kDragging),
      minTopLeft(other.minTopLeft),
      minBottomRight(other.minBottomRight),
      bitmap(other.bitmap),
      drawCallback(other.drawCallback) {
  if (bitmap) bitmap->addRef();
}

USeparatorView::~USeparatorView() {
  topLeftViews.removeAll();
  bottomRightViews.removeAll();
  movingViews.removeAll();
  if (bitmap) bitmap->release();
}

void USeparatorView::setMinTopLeft(int32_t pixels) {
  if (!(style & kBottomRightMax)) minTopLeft = pixels;
}

void USeparatorView::setMinBottomRight(int32_t pixels) {
  if (!(style & kTopLeftMax)) minBottomRight = pixels;
}

// --- Lists -----------------------------------------------------------------------------------

void USeparatorView::addTopLeftView(UView* view, bool align) {
  if (!view) return;
  // Aligning moves only the far edge, to that of the list's first view. moveOwnViews adds the same
  // distance to each of these edges, so aligned views move together.
  if (UView* first = getTopLeftView(0); align && first) {
    URectCoords r = view->getFrame();
    (isVerticalStyle() ? r.bottom : r.right) = farEdge(first->getFrame());
    view->setFrame(r, true);
  }
  topLeftViews.append(view);
}

void USeparatorView::addBottomRightView(UView* view, bool align) {
  if (!view) return;
  if (UView* first = getBottomRightView(0); align && first) {
    URectCoords r = view->getFrame();
    (isVerticalStyle() ? r.top : r.left) = nearEdge(first->getFrame());
    view->setFrame(r, true);
  }
  bottomRightViews.append(view);
}

void USeparatorView::addMovingView(UView* view) {
  if (view) movingViews.append(view);
}

void USeparatorView::removeView(UView* view) {
  if (topLeftViews.remove(view)) return;
  if (bottomRightViews.remove(view)) return;
  movingViews.remove(view);
}

bool USeparatorView::hasView(UView* view) const {
  return topLeftViews.contains(view) || bottomRightViews.contains(view) || movingViews.contains(view);
}

UView* USeparatorView::getTopLeftView(int32_t index) const { return separatorListView(topLeftViews, index); }
UView* USeparatorView::getBottomRightView(int32_t index) const { return separatorListView(bottomRightViews, index); }
UView* USeparatorView::getMovingView(int32_t index) const { return separatorListView(movingViews, index); }

int32_t USeparatorView::sizeAlong(const UView* view) const {
  if (!view) return 0;
  return isVerticalStyle() ? view->getFrame().height() : view->getFrame().width();
}

// --- Moving ----------------------------------------------------------------------------------

std::vector<USeparatorView*> USeparatorView::collectPeers() const {
  // Sorts the sibling separators by their top edge, then cuts the column off at this one, leaving
  // the peers above with the nearest last. Tops of 50, 200 and 120, seen from the one at 120,
  // leave just 50. A horizontal separator has no peers.
  std::vector<USeparatorView*> column;
  UView* parent = getParent();
  if (!parent || !isVerticalStyle()) return column;
  for (UView* sibling : parent->getSubviews()) {
    auto* separator = dynamic_cast<USeparatorView*>(sibling);
    if (!separator || !separator->isVerticalStyle()) continue;
    const int32_t top = separator->getFrame().top;
    auto at = std::find_if(column.begin(), column.end(),
                           [top](const USeparatorView* placed) { return placed->getFrame().top >= top; });
    column.insert(at, separator);
  }
  const auto self = std::find(column.begin(), column.end(), this);
  column.erase(self, column.end());
  return column;
}

USeparatorView* USeparatorView::nearestPeer() const {
  const std::vector<USeparatorView*> peers = collectPeers();
  return peers.empty() ? nullptr : peers.back();
}

void USeparatorView::movePeers(int32_t delta, bool redraw) {
  if (separatorPeersMoving) return;
  std::vector<USeparatorView*> peers = collectPeers();
  if (peers.empty()) return;
  // The order keeps the views in between from turning inside out. Downwards, this bar has already
  // made room and the nearest peer follows first; upwards, the topmost goes first and this bar
  // last. A view of 20 between two bars moved up by 30 thus becomes 50 and then 20, not -10.
  if (delta > 0) std::reverse(peers.begin(), peers.end());
  separatorPeersMoving = true;
  for (USeparatorView* peer : peers) peer->moveBy(delta, redraw);
  separatorPeersMoving = false;
}

// With a delta of 10, a bar at 100 to 105 goes to 110 to 115: first views ending at 100 now end at
// 110, second views starting at 105 start at 115, and moving views shift whole.
void USeparatorView::moveOwnViews(int32_t delta, bool redraw) {
  const bool vertical = isVerticalStyle();
  for (int32_t i = 0; UView* view = getTopLeftView(i); ++i) {
    URectCoords r = view->getFrame();
    (vertical ? r.bottom : r.right) += delta;
    separatorPlace(view, r, redraw);
  }
  for (int32_t i = 0; UView* view = getBottomRightView(i); ++i) {
    URectCoords r = view->getFrame();
    (vertical ? r.top : r.left) += delta;
    separatorPlace(view, r, redraw);
  }
  for (int32_t i = 0; UView* view = getMovingView(i); ++i) {
    URectCoords r = view->getFrame();
    r.offset(vertical ? 0 : delta, vertical ? delta : 0);
    separatorPlace(view, r, redraw);
  }
  URectCoords bar = getFrame();
  bar.offset(vertical ? 0 : delta, vertical ? delta : 0);
  separatorPlace(this, bar, redraw);
}

void USeparatorView::moveBy(int32_t delta, bool redraw) {
  UView* window = getWindow();
  // Peers come through here too; they find the redraw already held and return early, so the
  // outermost call alone releases it.
  const bool heldBefore = window && window->holdFullRedraw(true);
  const bool withPeers = (style & kMultiple) && isVerticalStyle();
  if (withPeers && delta < 0) movePeers(delta, redraw);
  moveOwnViews(delta, redraw);
  if (withPeers && delta > 0) movePeers(delta, redraw);
  if (!window || heldBefore) return;
  // Waiting changes are delivered while the redraw is still held, so that the one repaint below
  // covers them.
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
  window->holdFullRedraw(false);
  window->redrawTarget(true);
}

// --- Drawing and the cursor ------------------------------------------------------------------

bool USeparatorView::draw(const URectCoords& update) {
  if (style & kSimple) return true;
  UDrawPort port(*this);
  const URectCoords rect = getSizeRect();
  if (bitmap) {
    if (drawCallback) drawCallback(port, bitmap, rect, update);
    return true;
  }
  if (UScheme* scheme = getScheme()) scheme->drawDataFieldFrame(port, rect, !isVerticalStyle());
  return true;
}

bool USeparatorView::mouseEnter(const UPointCoords& where) {
  (void)where;
  if (style & kNoTouch) return false;
  // The style bit goes straight into the cursor's number, so the value of kVertical and the cursor
  // numbering depend on each other.
  if (UControllerFacade* controller = UControllerFacade::get())
    controller->setCursor(UCursor::get((style & kVertical) | UCursor::kSplitHorizontal), this);
  return true;
}

bool USeparatorView::mouseLeave(const UPointCoords& where) {
  (void)where;
  if (isDragging()) return true;
  if (UControllerFacade* controller = UControllerFacade::get()) controller->setCursor(nullptr, this);
  return true;
}

// --- Dragging --------------------------------------------------------------------------------

int32_t USeparatorView::barPositionInWindow() const { return nearEdge(separatorFrameIn(*this, getWindow())); }

// The limits are window coordinates of the bar's near edge, to compare with barPositionInWindow.
void USeparatorView::dragBounds(int32_t& low, int32_t& high) const {
  UView* window = getWindow();
  const UView* first = getTopLeftView(0);
  const UView* last = getBottomRightView(0);
  const URectCoords a = first ? separatorFrameIn(*first, window) : separatorFrameIn(*this, window);
  const URectCoords z = last ? separatorFrameIn(*last, window) : separatorFrameIn(*this, window);
  low = nearEdge(a) + minTopLeft;
  if ((style & kMultiple) && isVerticalStyle()) {
    if (const USeparatorView* peer = nearestPeer(); peer && peer->getTopLeftView(0)) {
      // Peers move along, so this bar's first view keeps its size and the limit comes from the
      // nearest peer's spare room. If the peer's first view is 80 with a minimum of 30, and this
      // bar's first view ends at 160, low is 160 - 50 = 110.
      const int32_t shrinkable = peer->sizeAlong(peer->getTopLeftView(0)) - peer->minTopLeft;
      const int32_t b = farEdge(a);
      if (b - low != shrinkable) low = b - shrinkable;
    }
  }
  high = farEdge(z) - minBottomRight;
  // One limit becomes a fixed travel from the other: a low of 20 and a minBottomRight of 120 let
  // the bar go from 20 to 140.
  if (style & kTopLeftMax)
    high = low + minBottomRight;
  else if (style & kBottomRightMax)
    low = high - minTopLeft;
}

void USeparatorView::trackDrag(UView& window, const UPointCoords& where) {
  UControllerFacade* controller = UControllerFacade::get();
  if (!controller) return;
  int32_t low = 0, high = 0;
  // The limits are taken once, from the layout before the first move. The grip is the offset of
  // the press inside the bar: with a grip of 3, a pointer at 243 in the window asks for position
  // 240.
  dragBounds(low, high);
  const bool live = (style & kUpdate) != 0;
  const bool vertical = isVerticalStyle();
  const int32_t grip = vertical ? where.y : where.x;
  const int32_t start = barPositionInWindow();
  int32_t position = start;

  CmRef<USprite> sprite;
  if (!live) {
    const URectCoords bar = separatorFrameIn(*this, &window);
    auto fill = [](UDrawDevice& device, USprite& shown) {
      device.setBrush(UBrush(UColor::named(UColor::kGray70)));
      device.fillRect(shown.getRect());
    };
    // Without kUpdate a grey sprite follows the pointer and the views move once at the end. If it
    // cannot be allocated, the drag goes on without a picture.
    sprite = CmRef<USprite>(new (std::nothrow) USprite(&window, bar, USprite::kFlickerFree, fill, bar.topLeft()));
    if (sprite) {
      UDrawPort port(window);
      sprite->show(port, window.getSizeRect());
    }
  }
  bool down = true;
  // The position that comes with the release counts as well: a quick drag may end on it.
  while (down && controller->poll()) {
    down = controller->getMouseButtons() != 0;
    UPointCoords pointer = controller->getMousePosition();
    window.screenToLocal(pointer);
    // std::clamp needs a low that is not above high; when the views leave no room the bar goes to
    // low.
    const int32_t wanted = std::clamp((vertical ? pointer.y : pointer.x) - grip, low, std::max(low, high));
    const int32_t d = wanted - position;
    if (d == 0) continue;
    position = wanted;
    if (live) {
      moveBy(d, true);
    } else if (sprite) {
      URectCoords at = sprite->getRect();
      at.offset(vertical ? 0 : d, vertical ? d : 0);
      UDrawPort port(window);
      sprite->moveTo(port, at.topLeft());
    }
  }
  if (live) return;
  if (sprite) {
    UDrawPort port(window);
    sprite->hide(port);
  }
  if (position != start) moveBy(position - start, true);
}

bool USeparatorView::mouseDown(const UPointCoords& where) {
  if (style & kNoTouch) return false;
  UView* window = getWindow();
  if (!window) return false;
  // The controller may rebuild the views while the loop dispatches messages.
  const CmRef<USeparatorView> self = CmRef<USeparatorView>::share(this);
  const CmRef<UView> windowHold = CmRef<UView>::share(window);
  // The window is told of the start and end of the drag. While the dragging flag is set,
  // sizeChanged makes no corrections and mouseLeave leaves the cursor alone.
  FMessage begin("Begin Manipulation");
  window->handleMessage(begin);
  setDragging(true);
  trackDrag(*window, where);
  setDragging(false);
  FMessage end("End Manipulation");
  window->handleMessage(end);
  return true;
}

// --- Keeping the minimum sizes ---------------------------------------------------------------

bool USeparatorView::sizeChanged(const URectCoords& oldBounds) {
  UView::sizeChanged(oldBounds);
  if (isDragging()) return true;
  const UView* first = getTopLeftView(0);
  const UView* last = getBottomRightView(0);
  if (first && last) {
    const int32_t a = sizeAlong(first);
    const int32_t z = sizeAlong(last);
    int32_t shift = 0;
    bool allowed = true;
    // A first view of 40 with a minimum of 60 asks for a shift of 20, made only if the last view
    // can spare it.
    if (a < minTopLeft) {
      shift = minTopLeft - a;
      allowed = z - shift >= minBottomRight;
    } else if ((style & kMultiple) && isVerticalStyle()) {
      // The own first view is large enough, so the nearest peer's is checked: moving this bar down
      // takes the column above along, and the last view pays for it.
      if (const USeparatorView* peer = nearestPeer(); peer && peer->getTopLeftView(0)) {
        const int32_t peerSize = peer->sizeAlong(peer->getTopLeftView(0));
        if (peerSize < peer->minTopLeft) {
          shift = peer->minTopLeft - peerSize;
          allowed = z - shift >= minBottomRight;
        }
      }
    }
    if (z < minBottomRight) {
      // A last view that is too small overrides the shift found above, now towards the first view:
      // 30 with a minimum of 50 gives -20. If both views are too small, the test below fails and
      // nothing moves.
      shift = z - minBottomRight;
      // Moving up shrinks the first view by as much; it keeps its own minimum or nothing moves.
      allowed = a + shift >= minTopLeft;
    }
    if (shift != 0 && allowed) moveBy(shift, true);
  }
  if (getBounds().isEqual(oldBounds) && !(style & kSimple)) invalidateAll();
  return true;
}

// --- Stored state ----------------------------------------------------------------------------

bool USeparatorView::storeAttributes(FAttributes& attributes) const {
  attributes.storeObject("Separator", URect(getFrame()));
  // Frames are stored in list order without a name, so loading fits only if the same views were
  // added in the same order.
  for (int32_t i = 0; UView* view = getTopLeftView(i); ++i)
    attributes.appendStoredObjectToList("TopLeft", URect(view->getFrame()));
  for (int32_t i = 0; UView* view = getBottomRightView(i); ++i)
    attributes.appendStoredObjectToList("BottomRight", URect(view->getFrame()));
  return true;
}

bool USeparatorView::loadAttributes(FAttributes& attributes) {
  URect bar;
  if (!attributes.hasAttribute("Separator") || !attributes.restoreObject("Separator", bar)) return false;
  emptyInvertedRect(bar);
  separatorPlace(this, bar, true);
  const bool vertical = isVerticalStyle();
  // Walks the views in the order they were stored; when the stored list runs out, the views left
  // over keep their frames.
  auto restoreList = [&](const CmLinkedList& list, const char* key) {
    for (int32_t i = 0; UView* view = separatorListView(list, i); ++i) {
      URect stored;
      if (!attributes.restoreObjectFromList(key, stored)) return;
      emptyInvertedRect(stored);
      // Only the edges along the direction of movement come from the store; crosswise the view
      // keeps its present frame.
      URectCoords r = view->getFrame();
      if (vertical) {
        r.top = stored.top;
        r.bottom = stored.bottom;
      } else {
        r.left = stored.left;
        r.right = stored.right;
      }
      separatorPlace(view, r, true);
    }
  };
  restoreList(topLeftViews, "TopLeft");
  restoreList(bottomRightViews, "BottomRight");
  return true;
}
