// Stand-in until the drag feedback subsystem is built.
// UDragFeedback: what a viewer shows while a pack is dragged over it. This one draws nothing; it
// keeps its viewer, its option word and the pack's grab offset, which drops measure by.
#pragma once

#include <cstdint>

#include "framework/editing/UDragPack.h"

class GViewer;

class UDragFeedback : public UDragFeedbackBase {
 public:
  enum Option : int32_t { kViewerOption = 1 };

  UDragFeedback(GViewer* target, UDragPack& pack, int32_t options = 0)
      : viewer(target), options(options), grabOffset(pack.getGrabOffset()) {}

  void show(UDragPack&, UView*) override {}
  bool hide(UDragPack&, UView*) override { return true; }
  void move(UDragPack&, UView*, const UPointCoords&) override {}

  GViewer* getViewer() const { return viewer; }
  int32_t getOptions() const { return options; }
  const UPointCoords& getGrabOffset() const { return grabOffset; }

 private:
  GViewer* viewer;  // not counted
  int32_t options;
  UPointCoords grabOffset;
};
