// GSelection: what a viewer has selected. Every change report goes through the dependency manager
// like any object's and then reaches the viewer's update (sender the selection, code 1), so the
// viewer redraws on each change while notification is on; callers turn it off around a batch
// and on again afterwards, which reports the batch as one change.
// GSelectionList: the general form, a list of objects held without references.
#pragma once

#include <cstdint>

#include "framework/core/CmContainer.h"
#include "framework/core/CmLinkedList.h"

class GViewer;

class GSelection : public CmContainer {
  CM_DECLARE_ABSTRACT_CLASS(GSelection, CmContainer)

 public:
  enum Kind : int32_t { kObjects = 1, kRegion = 2 };
  enum SelectionFlag : uint32_t { kNotify = 1 };

  explicit GSelection(GViewer* owner = nullptr) : viewer(owner) {}
  GSelection(const GSelection& other)
      : CmContainer(other), viewer(other.viewer), selectionFlags(other.selectionFlags) {}

  // A selection is changed by its objects, never by position.
  bool removeAt(int32_t) override { return false; }

  virtual CmIterator* newSelectionIterator() const { return newIterator(); }
  // kObjects, or kRegion when the objects are found through the viewer's bounds of it.
  virtual int32_t getKind() const { return kObjects; }
  // Turning it on reports one change; no effect when unchanged.
  virtual void setNotify(bool on);
  virtual void willBeReplaced() {}

  bool isNotifying() const { return (selectionFlags & kNotify) != 0; }
  GViewer* getViewer() const { return viewer; }
  void setViewer(GViewer* owner) { viewer = owner; }

  void updated() override;

 protected:
  // A deferred change report when notification is on.
  void reportChange();
  // The forms' changes to the list that holds their elements, each counted and reported.
  bool addToList(CmContainer& list, CmObject* object, bool refuseContained);
  bool removeFromList(CmContainer& list, CmObject* object);
  bool removeFromList(CmContainer& list, CmIterator& iterator);
  void emptyList(CmContainer& list);

 private:
  GViewer* viewer;  // not counted
  uint32_t selectionFlags = kNotify;
};

class GSelectionList : public GSelection {
  CM_DECLARE_CLASS(GSelectionList, GSelection)

 public:
  explicit GSelectionList(GViewer* owner = nullptr) : GSelection(owner) {}
  GSelectionList(const GSelectionList& other);

  // False for null or an object already selected.
  bool add(CmObject* object) override;
  bool remove(CmObject* object) override;
  bool remove(CmIterator& iterator) override;
  void removeAll() override;
  bool contains(const CmObject* object) const override { return list.contains(object); }
  CmObject* at(int32_t index) const override { return list.at(index); }
  CmIterator* newIterator() const override { return list.newIterator(); }

 private:
  CmDLinkedList list;  // mode 0: no references
};
