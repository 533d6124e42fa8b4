/*
 * Keeps a selection's element count and change reports in step with the list that holds its
 * elements. Adding, removing and emptying in the list form go through shared helpers, which alter
 * the list, bring fCount up to date and then report. A change that the list refuses, or emptying
 * an empty list, reports nothing.
 */
#include "framework/editing/GSelection.h"

#include "framework/editing/GViewer.h"

CM_DEFINE_ABSTRACT_CLASS(GSelection, CmContainer)
CM_DEFINE_CLASS(GSelectionList, GSelection)

void GSelection::setNotify(bool on) {
  if (on == isNotifying()) return;
  if (on) {
    selectionFlags |= kNotify;
    changed(1);
  } else {
    selectionFlags &= ~kNotify;
  }
}

void GSelection::updated() {
  if (viewer) viewer->update(this, 1);
}

// Reports made while notification is off are dropped, not queued; the single report from
// setNotify(true) stands in for them.
void GSelection::reportChange() {
  if (isNotifying()) deferChanged(1);
}

GSelectionList::GSelectionList(const GSelectionList& other) : GSelection(other), list(other.list) {
  fCount = list.count();
}

bool GSelection::addToList(CmContainer& list, CmObject* object, bool refuseContained) {
  if (!object || (refuseContained && list.contains(object)) || !list.add(object)) return false;
  fCount = list.count();
  reportChange();
  return true;
}

// False means the object was not in the list.
bool GSelection::removeFromList(CmContainer& list, CmObject* object) {
  if (!list.remove(object)) return false;
  fCount = list.count();
  reportChange();
  return true;
}

bool GSelection::removeFromList(CmContainer& list, CmIterator& iterator) {
  if (!list.remove(iterator)) return false;
  fCount = list.count();
  reportChange();
  return true;
}

void GSelection::emptyList(CmContainer& list) {
  if (list.isEmpty()) return;
  list.removeAll();
  fCount = 0;
  reportChange();
}

bool GSelectionList::add(CmObject* object) { return addToList(list, object, true); }

bool GSelectionList::remove(CmObject* object) { return removeFromList(list, object); }

bool GSelectionList::remove(CmIterator& iterator) { return removeFromList(list, iterator); }

void GSelectionList::removeAll() { emptyList(list); }
