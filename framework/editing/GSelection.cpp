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

void GSelection::reportChange() {
  if (isNotifying()) deferChanged(1);
}

GSelectionList::GSelectionList(const GSelectionList& other) : GSelection(other), list(other.list) {
  fCount = list.count();
}

bool GSelectionList::add(CmObject* object) {
  if (!object || list.contains(object) || !list.append(object)) return false;
  fCount = list.count();
  reportChange();
  return true;
}

bool GSelectionList::remove(CmObject* object) {
  if (!list.remove(object)) return false;
  fCount = list.count();
  reportChange();
  return true;
}

bool GSelectionList::remove(CmIterator& iterator) {
  if (!list.remove(iterator)) return false;
  fCount = list.count();
  reportChange();
  return true;
}

void GSelectionList::removeAll() {
  if (list.isEmpty()) return;
  list.removeAll();
  fCount = 0;
  reportChange();
}
