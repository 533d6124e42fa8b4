/*
 * Carries one drag from its start to its drop, and turns a drop from another program into the same
 * kind of pack. The platform layer's drag loop calls the window's UDragPackTarget, which hands
 * pointer moves to the active pack's track, then to noteKeyState, and a release to dropAt. track
 * settles which view is the target; askTarget asks that view and keeps the feedback in step.
 * Windows and pack meet through one active pack pointer, and steps for any other pack are refused.
 * The outline has to be erased before the point it was drawn at changes.
 */
#include "framework/editing/UDragPack.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "framework/core/CmString.h"
#include "framework/core/FMessage.h"
#include "framework/editing/UConverter.h"
#include "framework/runtime/FNPath.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UScrollView.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UDesktop.h"

namespace ui = plat::ui;

namespace {

// Auto-scrolling stops after this many steps without a move, whatever the scroller says.
constexpr int32_t kDragPackMaxScrollSteps = 1000;
constexpr int32_t kDragPackScrollMargin = 20;

// Not counted. The two constructors that start a drag or take an outside drop set it, so the
// newest pack wins; the destructor clears it only if it still names the dying pack.
UDragPack* activeDragPack = nullptr;
// Read while an outside pack is being built, so switching it later does not touch a pack that
// already exists.
bool resolveDroppedPaths = false;

// Goes on while the left or right button is held; Escape cancels.
class UDragPackSource final : public ui::DropSource {
 public:
  HRESULT queryContinueDrag(bool escapePressed, uint32_t keyState) override {
    if (escapePressed) return ui::DRAGDROP_S_CANCEL;
    // With both buttons down, letting go of one goes on dragging; the drop comes when neither is
    // held.
    if (!(keyState & (ui::MK_LBUTTON | ui::MK_RBUTTON))) return ui::DRAGDROP_S_DROP;
    return S_OK;
  }
};

// What the drag loop carries: the active internal pack, offered by format.
class UDragPackData final : public ui::DataObject {
 public:
  explicit UDragPackData(UDragPack* pack) : pack(pack) {}
  bool queryGetData(uint32_t format) const override { return format == ui::CF_TEXT || format == ui::CF_HDROP; }
  std::optional<std::string> getData(uint32_t format) const override { return pack->offerData(format); }
  std::vector<uint32_t> formats() const override {
    std::unique_ptr<UDragFormatEnumerator> e(pack->enumerateFormats());
    std::vector<uint32_t> out;
    UDragFormat entry;
    while (e->next(1, &entry, nullptr) == S_OK) out.push_back(entry.format);
    return out;
  }
  // Not counted. The pack's destructor deletes this object when it still points at that pack, so
  // the pointer does not outlive its pack.
  UDragPack* pack;
};

// One source and one data object for the drag of the process.
std::unique_ptr<UDragPackSource> dragPackSource;
std::unique_ptr<UDragPackData> dragPackData;

// Translates the platform's key state into the pack's own bits, which UDragDecider and isCopy
// test: shift and control together give 1 + 4 = 5.
int32_t dragPackModifiersOf(uint32_t keyState) {
  int32_t bits = 0;
  if (keyState & ui::MK_SHIFT) bits |= 1;
  if (keyState & ui::MK_ALT) bits |= 2;
  if (keyState & ui::MK_CONTROL) bits |= 4;
  return bits;
}

// Works on a copy because screenToLocal converts its argument in place.
UPointCoords dragPackLocal(const UView& view, const UPointCoords& screen) {
  UPointCoords p = screen;
  view.screenToLocal(p);
  return p;
}

}  // namespace

// --- Text feedback ---------------------------------------------------------------------------

UDragTextFeedback::UDragTextFeedback(const char* t) {
  if (t) text.assign(t);
  if (UScheme* scheme = UScheme::getDefault()) {
    font = scheme->getFont(2);
    background = scheme->getBrush(30);
    pen = scheme->getPen(31);
  }
}

void UDragTextFeedback::show(UDragPack& pack, UView* target) {
  if (target) drawAt(*target, pack.getLastPoint());
}

bool UDragTextFeedback::hide(UDragPack&, UView* target) {
  // The rectangle is in the local coordinates of the view it was drawn in, so the target passed
  // here must be that same view. Clearing it afterwards makes a second hide harmless.
  if (target && (drawn.width() > 0 || drawn.height() > 0)) target->invalidate(drawn);
  drawn = URectCoords{};
  return true;
}

void UDragTextFeedback::move(UDragPack& pack, UView* target, const UPointCoords& point) {
  hide(pack, target);
  if (target) drawAt(*target, point);
}

void UDragTextFeedback::drawAt(UView& target, const UPointCoords& screen) {
  UPointCoords at = screen;
  target.screenToLocal(at);
  UDrawPort port(target);
  port.setFont(font);
  std::vector<std::string> lines;
  const std::string all = text.text() ? text.text() : "";
  // Splits at line feeds and keeps empty pieces: "a\nb" gives two lines, "a\n" gives "a" and an
  // empty one, and an empty text still gives one line, so a small box is drawn even then.
  for (size_t start = 0;;) {
    const size_t end = all.find('\n', start);
    lines.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  int32_t lineHeight = 0;
  for (const std::string& line : lines) {
    URectCoords extent;
    port.getTextExtent(line.c_str(), extent);
    lineHeight = std::max(lineHeight, extent.height() + 2);
  }
  // All lines share the tallest height, and the block is stacked upward from the point. For a
  // point at y 100, two lines of height 16 and the offset of -2, top is 100 - 2 - 32 = 66 and the
  // last box ends at 98.
  int32_t top = at.y + offset.y - lineHeight * static_cast<int32_t>(lines.size());
  const int32_t left = at.x + offset.x;
  drawn = URectCoords{};
  port.setBrush(background);
  port.setPen(pen);
  for (const std::string& line : lines) {
    const URectCoords box{left, top, left + port.getTextWidth(line.c_str()) + 4, top + lineHeight};
    port.fillRect(box);
    port.frameRect(box);
    port.drawTextInRect(line.c_str(), box, 0, 2);
    // The first box replaces the zero rectangle instead of joining it, which keeps the origin out
    // of the area that hide invalidates later.
    if (drawn.width() == 0 && drawn.height() == 0)
      drawn = box;
    else
      drawn.join(box);
    top += lineHeight;
  }
}

// --- Format enumerator -----------------------------------------------------------------------

HRESULT UDragFormatEnumerator::next(uint32_t count, UDragFormat* out, uint32_t* fetched) {
  // The caller's array must have room for count entries. With two entries left, asking for three
  // copies two and answers S_FALSE.
  uint32_t given = 0;
  while (given < count && position < entries.size()) out[given++] = entries[position++];
  if (fetched) *fetched = given;
  return given == count ? S_OK : S_FALSE;
}

HRESULT UDragFormatEnumerator::skip(uint32_t count) {
  position += count;
  if (position < entries.size()) return S_OK;
  // Clamped to the end, so a following next finds nothing rather than reading past the list. With
  // two entries, skip(1) answers S_OK and skip(2) answers S_FALSE.
  position = entries.size();
  return S_FALSE;
}

HRESULT UDragFormatEnumerator::reset() {
  position = 0;
  return S_OK;
}

// --- The pack ---------------------------------------------------------------------------------

UDragPack::UDragPack(CmObject* object, UView* source, int32_t options) : sourceView(source) {
  if (options & kMayConstrain) flags |= kConstrainable;
  if (options & kMayConstrainToo) flags |= kConstrainableToo;
  if (options & kAlwaysConstrain) flags |= kAlwaysConstrained;
  if (options & kModifiersMayCopy) flags |= kMayCopy;
  // Being active is what lets the windows' drop targets find this pack, and doDragDrop refuses to
  // run without it.
  activeDragPack = this;
  UControllerFacade* f = UControllerFacade::get();
  startPoint = f ? f->getMousePosition() : UPointCoords{};
  lastPoint = startPoint;
  // Without a source view there is nothing to convert to, and the start stays in screen
  // coordinates.
  viewStartPoint = source ? dragPackLocal(*source, startPoint) : startPoint;
  dragPackSource = std::make_unique<UDragPackSource>();
  // Replaces the data object of any earlier pack, whose doDragDrop then answers kNothing.
  dragPackData = std::make_unique<UDragPackData>(this);
  scroller = new UScroller(kDragPackScrollMargin);
  if (object) add(object);
}

// Builds a pack around foreign data. It gets no drag source or data object, so it can be dropped
// but not dragged on, and no option flags, so it is neither constrained nor asked about copying.
UDragPack::UDragPack(const ui::DataObject& outside) : flags(kFromOutside) {
  activeDragPack = this;
  scroller = new UScroller(kDragPackScrollMargin);
  if (outside.queryGetData(ui::CF_HDROP)) fileList = outside.getData(ui::CF_HDROP);
  // Files win: text is fetched only when no file list came, even if the other program offers both.
  if (!fileList && outside.queryGetData(ui::CF_TEXT)) droppedText = outside.getData(ui::CF_TEXT);
  addDroppedItems();
}

// The copy has no target, feedback or decider and gets its own scroller. The accepted and shown
// bits are masked out because they describe a target view and a drawing that belong to the other
// pack. It does not become the active pack either.
UDragPack::UDragPack(const UDragPack& other)
    : UDataPackage(other), referenceObject(other.referenceObject), modifiers(other.modifiers), dragRect(other.dragRect),
      lastPoint(other.lastPoint), startPoint(other.startPoint), grabOffset(other.grabOffset),
      viewStartPoint(other.viewStartPoint), sourceView(other.sourceView), flags(other.flags & ~(kAccepted | kFeedbackShown)),
      fileList(other.fileList), droppedText(other.droppedText) {
  scroller = new UScroller(kDragPackScrollMargin);
}

UDragPack::~UDragPack() {
  delete feedback;
  cmRelease(decider);
  cmRelease(scroller);
  if (activeDragPack == this) activeDragPack = nullptr;
  // A newer pack may have put its own source and data object here, and those must survive this
  // one.
  if (dragPackData && dragPackData->pack == this) {
    dragPackData.reset();
    dragPackSource.reset();
  }
}

UDragPack* UDragPack::getActive() { return activeDragPack; }
void UDragPack::setResolvePaths(bool on) { resolveDroppedPaths = on; }
bool UDragPack::getResolvePaths() { return resolveDroppedPaths; }

void UDragPack::setDragRectangle(const URectCoords& rect) {
  dragRect = rect;
  // Both operands are in the source view's local coordinates. A drag begun at (50, 40) on a
  // rectangle with top-left (30, 25) gives (20, 15), which drawOutline subtracts from the pointer
  // to keep the frame under the same grip.
  grabOffset = UPointCoords{viewStartPoint.x - rect.left, viewStartPoint.y - rect.top};
}

void UDragPack::setDecider(UDragDecider* d) {
  // Setting the same object again must not release it, as it would then be kept after its
  // reference was given up.
  if (d == decider) return;
  cmRelease(decider);
  decider = d;
}

void UDragPack::setFeedback(UDragFeedbackBase* f) {
  if (f == feedback) return;
  const bool shown = flags & kFeedbackShown;
  // Hidden while the old feedback is still in place, since only what drew it, object or outline,
  // can erase it.
  if (shown) hideFeedback();
  delete feedback;
  feedback = f;
  if (shown) showFeedback();
}

// track and leave call hideFeedback first: once the object is gone, hiding would go to the outline
// instead.
void UDragPack::removeFeedback() {
  delete feedback;
  feedback = nullptr;
}

int32_t UDragPack::doDragDrop() {
  // Refuses a pack that is not active or whose data object was replaced by a newer pack, as the
  // loop would offer the wrong objects.
  if (activeDragPack != this || !dragPackData || dragPackData->pack != this) return kNothing;
  dropResult = kNothing;
  uint32_t effect = ui::DROPEFFECT_NONE;
  addRef();  // the targets may let go of the pack during the loop
  ui::doDragDrop(*dragPackData, dragPackSource.get(), ui::DROPEFFECT_MOVE | ui::DROPEFFECT_COPY, &effect);
  // dropAt stores the target view's answer while the loop runs, and that is returned rather than
  // the platform's effect. It is read before release, which may delete the pack.
  const int32_t result = dropResult;
  release();
  return result;
}

bool UDragPack::isCopy(int32_t modifierBits) const {
  // The constructor option comes first: without it a drag never copies, and the decider is not
  // even asked.
  if (!(flags & kMayCopy)) return false;
  return decider ? decider->isCopy(modifierBits) : (modifierBits & 2) != 0;
}

bool UDragPack::isConstrained(int32_t modifierBits) const {
  return decider ? decider->isConstrained(modifierBits) : (modifierBits & 4) != 0;
}

int32_t UDragPack::handleMessage(FMessage& message) { return message.isMessage("Idle") ? 1 : 0; }

// --- Tracking ---------------------------------------------------------------------------------

UPointCoords UDragPack::constrained(const UPointCoords& screen) {
  if ((flags & (kConstrainable | kConstrainableToo | kAlwaysConstrained)) && targetView && targetView == sourceView) {
    UControllerFacade* f = UControllerFacade::get();
    const bool always = flags & kAlwaysConstrained;
    if (always || isConstrained(f ? f->getModifierKeys() : 0)) {
      // With a modifier the axis is chosen once and kept until the modifier is let go; an always
      // constrained pack chooses anew at each call.
      if (always || !(flags & (kVertical | kHorizontal))) {
        const bool horizontal = std::abs(screen.x - startPoint.x) > std::abs(screen.y - startPoint.y);
        flags = (flags & ~(kVertical | kHorizontal)) | (horizontal ? kHorizontal : kVertical);
      }
    } else {
      flags &= ~(kVertical | kHorizontal);
    }
  }
  UPointCoords p = screen;
  if (flags & kHorizontal) p.y = startPoint.y;
  if (flags & kVertical) p.x = startPoint.x;
  return p;
}

bool UDragPack::askTarget(const UPointCoords& screen) {
  const UPointCoords p = constrained(screen);
  UPointCoords local = dragPackLocal(*targetView, p);
  // The held coordinate comes from the start in view coordinates, not from the converted screen
  // point, so it stays on the same spot of the content after a scroll.
  if (flags & kHorizontal) local.y = viewStartPoint.y;
  if (flags & kVertical) local.x = viewStartPoint.x;
  const bool accepts = targetView->dragOver(local, this);
  if (accepts) {
    flags |= kAccepted;
    if (!(flags & kFeedbackShown)) {
      // The point is stored before showing because both the outline and the feedback objects take
      // their position from it.
      lastPoint = p;
      showFeedback();
    } else if (!p.isEqual(lastPoint)) {
      if (feedback) {
        lastPoint = p;
        moveFeedback();
      } else {
        // The outline has no move of its own. It must be erased at the old point before lastPoint
        // changes, or the erasing frame would land elsewhere and leave both on the desktop.
        hideFeedback();
        lastPoint = p;
        showFeedback();
      }
    }
  } else {
    flags &= ~kAccepted;
    // Also before lastPoint is updated below, for the same reason.
    hideFeedback();
  }
  lastPoint = p;
  return accepts;
}

void UDragPack::track(const UPointCoords& screen) {
  if (!targetWindow) return;
  if (targetView) {
    const UPointCoords local = dragPackLocal(*targetView, screen);
    // The target may have been taken out of the window since the last move, so its place in the
    // view tree is checked before its rectangle is trusted.
    const bool stillThere = targetView == targetWindow || targetWindow->isAncestorOf(targetView);
    if (stillThere && targetView->getContentRect().contains(local)) {
      askTarget(screen);
      autoScroll(screen);
      return;
    }
    targetView->dragLeave(local, this);
    hideFeedback();
    removeFeedback();
    // The axis is forgotten with the target, so the next view gets the pointer unconstrained.
    flags &= ~(kAccepted | kVertical | kHorizontal);
    targetView = nullptr;
  }
  // Reached both when there was no target and when the old one was just left, so one move can
  // leave a view and enter another.
  findTarget(targetWindow, screen);
}

bool UDragPack::findTarget(UView* view, const UPointCoords& screen) {
  if (!view || !view->isVisible()) return false;
  const UPointCoords local = dragPackLocal(*view, screen);
  if (!view->getContentRect().contains(local)) return false;
  // A view is asked before its subviews, and one that accepts the entry hides them from the
  // search. It stays the target even if its dragOver then declines the pack.
  if (view->dragEnter(local, this)) {
    targetView = view;
    askTarget(screen);
    return true;
  }
  // The list is copied, so a dragEnter that changes the view's children does not upset the
  // iteration. It is walked from the back, so that of overlapping subviews the last in the list is
  // asked first.
  const std::vector<UView*> subviews = view->getSubviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    if (findTarget(*it, screen)) return true;
  return false;
}

void UDragPack::autoScroll(const UPointCoords& screen) {
  UControllerFacade* f = UControllerFacade::get();
  if (!f || !scroller) return;
  // Scrolls on while the pointer rests, without waiting for another move. The target and the
  // buttons are checked at each step because asking the target and polling may change them.
  for (int32_t step = 0; step < kDragPackMaxScrollSteps && targetView && f->getMouseButtons() != 0; ++step) {
    if (!scroller->computeAutoScroll(*targetView)) return;
    // Erased before scrolling, as the scroll would carry drawn pixels away from where they are
    // erased. askTarget shows the feedback again if the view still accepts what now lies under the
    // pointer.
    hideFeedback();
    scroller->apply();
    askTarget(screen);
    f->poll();
    if (!f->getMousePosition().isEqual(screen)) return;
  }
}

void UDragPack::leave() {
  // Must come before the target is cleared and uses the last tracked point, since a leave brings
  // no position.
  if (targetView) targetView->dragLeave(dragPackLocal(*targetView, lastPoint), this);
  hideFeedback();
  removeFeedback();
  targetView = nullptr;
  targetWindow = nullptr;
  cmRelease(scroller);
  scroller = new UScroller(kDragPackScrollMargin);
  flags &= ~kAccepted;
}

void UDragPack::noteKeyState(uint32_t keyState, uint32_t& effect) {
  // Reads the answer that askTarget stored, so track has to run first for the same move.
  if (!(flags & kAccepted)) {
    effect = ui::DROPEFFECT_NONE;
    return;
  }
  // Another program's data is only ever copied, whatever keys are held.
  if (!targetView || (flags & kFromOutside)) {
    effect = ui::DROPEFFECT_COPY;
    return;
  }
  const int32_t bits = dragPackModifiersOf(keyState);
  const bool copy = isCopy(bits);
  effect = copy ? ui::DROPEFFECT_COPY : ui::DROPEFFECT_MOVE;
  // Tells the feedback object about a key change even when the pointer rests. The new modifiers
  // are stored first so that the object can read them from the pack.
  if (copy != ((flags & kLastWasCopy) != 0) || bits != modifiers) {
    flags = copy ? (flags | kLastWasCopy) : (flags & ~kLastWasCopy);
    modifiers = bits;
    if (feedback) feedback->move(*this, targetView, lastPoint);
  }
}

int32_t UDragPack::dropAt(const UPointCoords& screen) {
  // Needs the acceptance of the last move; a release over a view that declined it drops nothing.
  if (!(flags & kAccepted) || !targetView) return kNothing;
  UPointCoords local = dragPackLocal(*targetView, constrained(screen));
  if (flags & kHorizontal) local.y = viewStartPoint.y;
  if (flags & kVertical) local.x = viewStartPoint.x;
  hideFeedback();
  UView* view = targetView;
  // The drop may remove the view from its window, and it is still needed afterwards to find that
  // window.
  view->addRef();
  dropResult = view->drop(local, this);
  if (dropResult != kNothing)
    if (auto* window = dynamic_cast<UWindow*>(view->getWindow())) window->toFront();
  view->release();
  return dropResult;
}

// --- Feedback ---------------------------------------------------------------------------------

void UDragPack::showFeedback() {
  // The shown flag pairs each show with one hide. The outline relies on this, because drawing it a
  // second time erases it.
  if (flags & kFeedbackShown) return;
  flags |= kFeedbackShown;
  if (feedback)
    feedback->show(*this, targetView);
  else
    drawOutline();
}

void UDragPack::hideFeedback() {
  if (!(flags & kFeedbackShown)) return;
  flags &= ~kFeedbackShown;
  if (feedback)
    feedback->hide(*this, targetView);
  else
    drawOutline();
}

void UDragPack::moveFeedback() {
  if (feedback && (flags & kFeedbackShown)) feedback->move(*this, targetView, lastPoint);
}

// Draws and erases alike: in this pen mode the same frame drawn twice restores the pixels. Point,
// grab offset and rectangle size must therefore be unchanged between the two calls. With the
// pointer at (200, 150), offset (20, 15) and a 60 by 30 rectangle, the frame is (180, 135) to
// (240, 165).
void UDragPack::drawOutline() {
  UDesktop* desktop = UDesktop::getDesktop();
  UDrawPort* port = desktop ? UDrawPort::constructOnDisplay(*desktop) : nullptr;
  if (!port) return;
  UPen pen;
  pen.setMode(UPen::kModeNotXor);
  pen.setFlag(true);
  pen.setWidth(2);
  port->setPen(pen);
  const int32_t left = lastPoint.x - grabOffset.x;
  const int32_t top = lastPoint.y - grabOffset.y;
  port->frameRect(URectCoords{left, top, left + dragRect.width(), top + dragRect.height()});
  port->release();
}

// --- Outside drops and offers -----------------------------------------------------------------

int32_t UDragPack::getFileCount() const {
  if (!fileList) return 1;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  return static_cast<int32_t>(ui::dragQueryFile(*fileList, 0xFFFFFFFF, nullptr, 0));
}

CmObject* UDragPack::getDroppedObject(int32_t index) {
  if (fileList) {
    if (index < 0 || index >= getFileCount()) return nullptr;
    const auto i = static_cast<uint32_t>(index);
    // Without a buffer the call answers the length, not counting the terminator; hence the extra
    // byte below, which is cut off again once the name is read.
    const uint32_t length = ui::dragQueryFile(*fileList, i, nullptr, 0);
    // A cut path would name another file: one past the platform's limit is left out.
    if (length == 0 || length >= static_cast<uint32_t>(FNPath::kMaxPath)) return nullptr;
    std::string text(length + 1, '\0');
    ui::dragQueryFile(*fileList, i, text.data(), length + 1);
    text.resize(length);
    const bool folder = ui::dragQueryFileAttributes(*fileList, i) == ui::FILE_ATTRIBUTE_DIRECTORY;
    auto* path = new FNPath(text.c_str(), folder ? FPath::kFolder : FPath::kFile);
    path->determineFileType(false);
    return path;
  }
  const UConverter* registry = UConverter::instance();
  if (index != 0 || !droppedText || !registry) return nullptr;
  // Text blocks end at a zero and may be longer than their text, so the rest is dropped; without a
  // zero the whole block is used.
  std::string bytes = droppedText->substr(0, droppedText->find('\0'));
  UDataStream stream(UTextFilter::textFileType(), bytes.data(), static_cast<int64_t>(bytes.size()));
  return registry->readObject(stream, "CmString");
}

void UDragPack::addDroppedItems() {
  // Without a file list the count is 1, which gives the text its one try; a drop with neither
  // leaves the pack empty.
  const int32_t n = getFileCount();
  for (int32_t i = 0; i < n; ++i) {
    CmObject* item = getDroppedObject(i);
    if (!item) continue;
    add(item);
    // The pack holds the item after add, so the reference from getDroppedObject is given back
    // here.
    item->release();
  }
  if (resolveDroppedPaths) resolvePaths();
}

std::optional<std::string> UDragPack::offerData(uint32_t format) const {
  if (format == ui::CF_HDROP) {
    std::vector<ui::DroppedFile> files;
    for (int32_t i = 0; i < count(); ++i) {
      auto* path = dynamic_cast<FNPath*>(at(i, "FNPath"));
      // Items that are no paths, or have no native form, are left out without spoiling the offer
      // of the others.
      if (!path) continue;
      std::string text(FNPath::kMaxPath, '\0');
      if (!path->getNativePath(text.data(), FNPath::kMaxPath)) continue;
      text.resize(text.find('\0'));
      files.push_back(ui::DroppedFile{text, path->isFolder()});
    }
    if (files.empty()) return std::nullopt;
    return ui::makeHDrop(files);
  }
  if (format == ui::CF_TEXT) {
    const UConverter* registry = UConverter::instance();
    const FFileType& text = UTextFilter::textFileType();
    for (int32_t i = 0; registry && i < count(); ++i) {
      CmObject* object = at(i);
      // Only the first object that can be written as text is offered; if writing it fails, the
      // offer ends there and later objects are not tried.
      if (!registry->canWriteAs(object, text)) continue;
      UDataStream stream(text);
      if (!registry->writeObject(object, stream)) return std::nullopt;
      return std::string(reinterpret_cast<const char*>(stream.getBuffer()), static_cast<size_t>(stream.getSize()));
    }
  }
  return std::nullopt;
}

// The caller owns the enumerator. Each format is listed once, however many objects could supply
// it.
UDragFormatEnumerator* UDragPack::enumerateFormats() const {
  std::vector<UDragFormat> entries;
  const UConverter* registry = UConverter::instance();
  bool text = false;
  bool paths = false;
  for (int32_t i = 0; i < count(); ++i) {
    text = text || (registry && registry->canWriteAs(at(i), UTextFilter::textFileType()));
    paths = paths || at(i, "FNPath");
  }
  if (text) entries.push_back(UDragFormat{ui::CF_TEXT});
  if (paths) entries.push_back(UDragFormat{ui::CF_HDROP});
  return new UDragFormatEnumerator(std::move(entries));
}

// --- The windows' drop target -----------------------------------------------------------------

namespace {

class UDragPackTarget final : public ui::DropTarget {
 public:
  explicit UDragPackTarget(UWindow& window) : window(window) {}
  ~UDragPackTarget() override { cmRelease(held); }

  HRESULT dragEnter(ui::DataObject& data, uint32_t keyState, ui::Point screen, uint32_t& effect) override {
    // Gives back a pack left from an earlier enter that was not followed by a leave.
    cmRelease(held);
    UDragPack* pack = UDragPack::getActive();
    if (pack) {
      // An own drag is shared and needs a reference of its own; a new outside pack already comes
      // with the one that held keeps, and has made itself active in its constructor.
      pack->addRef();
    } else {
      pack = new UDragPack(data);
    }
    held = pack;
    pack->setTargetWindow(&window);
    return dragOver(keyState, screen, effect);
  }

  HRESULT dragOver(uint32_t keyState, ui::Point screen, uint32_t& effect) override {
    UDragPack* pack = UDragPack::getActive();
    // Another pack may have become active since the enter, and tracking would then mix two drags.
    if (!pack || pack != held) {
      effect = ui::DROPEFFECT_NONE;
      return E_UNEXPECTED;
    }
    pack->track(UPointCoords{screen.x, screen.y});
    pack->noteKeyState(keyState, effect);
    return S_OK;
  }

  HRESULT dragLeave() override {
    UDragPack* pack = UDragPack::getActive();
    if (!pack || pack != held) {
      cmRelease(held);
      return E_UNEXPECTED;
    }
    pack->leave();
    cmRelease(held);
    return S_OK;
  }

  HRESULT drop(ui::DataObject&, uint32_t, ui::Point screen, uint32_t& effect) override {
    UDragPack* pack = UDragPack::getActive();
    if (!pack || pack != held) {
      effect = ui::DROPEFFECT_NONE;
      return S_OK;
    }
    const int32_t result = pack->dropAt(UPointCoords{screen.x, screen.y});
    effect = result == UDragPack::kMoved ? ui::DROPEFFECT_MOVE : result == UDragPack::kCopied ? ui::DROPEFFECT_COPY : ui::DROPEFFECT_NONE;
    // A drop ends with the same cleanup as a leave, so the target view gets dragLeave after drop,
    // and an outside pack loses the reference taken on enter.
    dragLeave();
    return S_OK;
  }

 private:
  UWindow& window;
  UDragPack* held = nullptr;  // one reference from enter to leave
};

}  // namespace

// The target keeps a reference to the window, which must outlive it.
ui::DropTarget* UDragPack::createDropTarget(UWindow& window) { return new UDragPackTarget(window); }
