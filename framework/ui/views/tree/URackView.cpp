// The rack's sections (exclusive expansion, stepping, names, stored states) and the slot
// column that grows and shrinks with its owner's used slots.
#include "framework/ui/views/tree/URackView.h"

#include <cstring>

#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"

namespace {
// Gives null for a null object as well as for one that does not implement IRackSection, so callers
// can pass a failed lookup straight in and test only the result.
IRackSection* rackSectionOf(CmObject* object) { return dynamic_cast<IRackSection*>(object); }

// A null name becomes an empty string because std::strcmp must not be given null.
const char* rackSectionName(const IRackSection& section) {
  const char* name = section.getPersistenceName();
  return name ? name : "";
}

}  // namespace

// --- URackView -------------------------------------------------------------------------------

URackView::URackView(const URectCoords& frame) : URowColumn(frame, 2) {
  flags |= kStoresState;
  sections.setOwnership(kCmShared);
}

// The copy starts with a new list, so its shared ownership has to be set here again.
URackView::URackView(const URackView& other) : URowColumn(other) { sections.setOwnership(kCmShared); }

URackView::~URackView() = default;

bool URackView::addSubview(UView* view) {
  // Held first: the arrangement that adding runs may resize the rack and reach the sections.
  const bool isSection = view && view->isClass("UExpandView") && !sections.contains(view);
  // A section that is removed and added again is not appended twice, so it keeps its old index.
  if (isSection) sections.append(view);
  return URowColumn::addSubview(view);
}

int32_t URackView::handleMessage(FMessage& message) {
  if (message.isMessage("UExpandViewAware")) return 1;
  return CmObject::handleMessage(message);
}

// The cast holds because addSubview alone appends to the list, and it appends views. Indexes
// follow the order of first adding, not the place on screen.
UView* URackView::getSection(int32_t index) const { return static_cast<UView*>(sections.at(index)); }

int32_t URackView::getExpandedIndex() const {
  for (int32_t i = 0; i < sections.count(); ++i) {
    IRackSection* section = rackSectionOf(sections.at(i));
    if (section && section->isExpanded()) return i;
  }
  return -1;
}

void URackView::expandExclusive(UView* view, bool state) {
  IRackSection* chosen = rackSectionOf(view);
  if (!chosen) return;
  if (!state) {
    chosen->setExpanded(false);
    return;
  }
  // The chosen section opens before the others close, so two can be open for a moment while layout
  // runs.
  chosen->setExpanded(true);
  for (int32_t i = 0; i < sections.count(); ++i) {
    IRackSection* other = rackSectionOf(sections.at(i));
    if (other && other != chosen && other->isExpanded()) other->setExpanded(false);
  }
}

void URackView::setAllExpanded(bool state) {
  for (int32_t i = 0; i < sections.count(); ++i)
    if (IRackSection* section = rackSectionOf(sections.at(i))) section->setExpanded(state);
}

void URackView::expandFirst() { expandExclusive(getSection(0), true); }

void URackView::expandNext() {
  const int32_t count = sections.count();
  if (count == 0) return;
  const int32_t expanded = getExpandedIndex();
  // With four sections, 1 leads to 2, while 3 and -1 both lead to 0. If several are open, the
  // first one counts and expandExclusive closes the rest.
  expandExclusive(getSection(expanded < 0 || expanded >= count - 1 ? 0 : expanded + 1), true);
}

void URackView::expandPrevious() {
  const int32_t count = sections.count();
  if (count == 0) return;
  const int32_t expanded = getExpandedIndex();
  // With four sections, 2 leads to 1, while 0 and -1 both lead to 3. An empty rack has returned
  // above, since count - 1 would be -1.
  expandExclusive(getSection(expanded <= 0 ? count - 1 : expanded - 1), true);
}

UView* URackView::findExpandView(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < sections.count(); ++i) {
    IRackSection* section = rackSectionOf(sections.at(i));
    if (section && std::strcmp(rackSectionName(*section), name) == 0) return getSection(i);
  }
  return nullptr;
}

void URackView::setExpandedByName(const char* name, bool state, bool exclusive) {
  // An unknown name gives null, which both branches below turn into no action.
  UView* view = findExpandView(name);
  if (exclusive) {
    expandExclusive(view, state);
  } else if (IRackSection* section = rackSectionOf(view)) {
    section->setExpanded(state);
  }
}

bool URackView::isExpandedByName(const char* name) const {
  IRackSection* section = rackSectionOf(findExpandView(name));
  return section && section->isExpanded();
}

void URackView::setExpandedStates(uint32_t bits) {
  // Bits of 5 (binary 101) open sections 0 and 2 and close section 1. Shifting a 32-bit value by
  // 32 or more is undefined, so sections from index 32 on keep their state.
  for (int32_t i = 0; i < sections.count() && i < 32; ++i)
    if (IRackSection* section = rackSectionOf(sections.at(i))) section->setExpanded(((bits >> i) & 1u) != 0);
}

bool URackView::storeAttributes(FAttributes& attributes) const {
  for (int32_t i = 0; i < sections.count(); ++i)
    if (IRackSection* section = rackSectionOf(sections.at(i)))
      attributes.setInt64(rackSectionName(*section), section->isExpanded() ? 1 : 0);
  return true;
}

bool URackView::loadAttributes(FAttributes& attributes) {
  for (int32_t i = 0; i < sections.count(); ++i) {
    IRackSection* section = rackSectionOf(sections.at(i));
    if (!section) continue;
    int32_t state = 0;
    // A section for which the query fails is collapsed rather than left as it was. Several
    // sections may open again, since nothing here is exclusive.
    section->setExpanded(attributes.queryLong(rackSectionName(*section), state) && state > 0);
  }
  return true;
}

// --- URackSlotColumn ---------------------------------------------------------------------------

URackSlotColumn::URackSlotColumn(const URectCoords& frame, int32_t tag, URackSlotSource* source)
    : URowColumn(frame, 0), tag(tag), source(source) {
  if (!source) return;
  const int32_t count = source->getSlotCount(tag);
  // With 8 slots of which 0 and 3 are used, this stops at 3: slots 0 to 3 are shown, and slot 4
  // follows as the empty one. With none used it stops at 0 and slot 0 stands alone; with a count
  // of 0 it is -1 and no view is made.
  int32_t lastUsed = count - 1;
  while (lastUsed > 0 && source->isSlotEmpty(lastUsed, tag)) --lastUsed;
  // Going backwards and inserting at the front leaves the views in ascending slot order.
  for (int32_t i = lastUsed; i >= 0; --i)
    if (UView* view = source->createSlotView(i, tag)) insertSubviewAt(view, 0);
  // One empty slot after the last used one, when there is a slot left for it.
  const bool anyUsed = lastUsed > 0 || (lastUsed == 0 && !source->isSlotEmpty(0, tag));
  if (anyUsed && lastUsed < count - 1)
    if (UView* view = source->createSlotView(lastUsed + 1, tag)) addSubview(view);
}

bool URackSlotColumn::slotShownEmpty(int32_t index) { return source->isSlotEmpty(index, tag); }

bool URackSlotColumn::updateSlot(int32_t index) {
  if (!source) return false;
  const int32_t count = source->getSlotCount(tag);
  if (index < 0 || index > count - 1) return false;
  if (source->isSlotEmpty(index, tag)) {
    // Trims from the end while the last two slots are both empty, so one empty slot stays after
    // the last used one. If 0 to 4 are shown and only 0 is still used, 4, 3 and 2 go and 1
    // remains. A slot emptied in the middle removes nothing.
    for (int32_t shown = countSubviews(); shown > 1; --shown) {
      if (!slotShownEmpty(shown - 1) || !slotShownEmpty(shown - 2)) break;
      UView* last = getLastSubview();
      removeSubview(last);
      last->release();
    }
  } else if (index >= countSubviews() - 1) {
    // Fills the gap first, so that subview i goes on showing slot i. If slot 5 of 8 becomes used
    // while 0 to 2 are shown, 3, 4 and 5 are added here and 6 below as the new empty slot.
    for (int32_t slot = countSubviews(); slot <= index; ++slot)
      if (UView* view = source->createSlotView(slot, tag)) addSubview(view);
    if (index < count - 1 && countSubviews() <= index + 1)
      if (UView* view = source->createSlotView(index + 1, tag)) addSubview(view);
  }
  fitParent();
  return true;
}

int32_t URackSlotColumn::handleMessage(FMessage& message) {
  if (!message.isMessage("Update Slot")) return URowColumn::handleMessage(message);
  updateSlot(static_cast<int32_t>(message.getInt("Index")));
  return 1;
}

void URackSlotColumn::fitParent() {
  UView* parentView = getParent();
  if (!parentView) return;
  const URect& own = getFrame();
  URectCoords frame = parentView->getFrame();
  if (frame.width() == own.width() && frame.height() == own.height()) return;
  frame.right = geometry::add(frame.left, own.width());
  frame.bottom = geometry::add(frame.top, own.height());
  // Going through the grandparent lets it lay out its other subviews around the new size; the
  // parent's top left corner stays put.
  if (UView* grandparent = parentView->getParent())
    grandparent->setSubviewFrame(parentView, frame, true);
  else
    parentView->setFrame(frame, true);
}
