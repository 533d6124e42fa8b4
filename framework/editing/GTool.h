// Stand-in until the editing framework subsystem is built.
// GTool: what the mouse does in a viewer (select, draw, erase, ...): it carries the modifier keys
// held, makes the manipulator that tracks a press and may take over what a manipulator finished.
// GManipulator: one press tracked until the button is released. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/UPoint.h"

class GManipulator;
class GViewer;
class UCursor;

class GTool : public CmObject {
  CM_DECLARE_CLASS_NAME(GTool, CmObject)

 public:
  enum Flag : int32_t { kUsesCrossHair = 8 };
  // The selection kinds of GSelection::getKind as bits (1 << kind); 0 accepts every kind.
  enum SelectionKinds : int32_t { kObjectSelections = 1 << 1, kRegionSelections = 1 << 2 };

  GTool() = default;
  GTool(const GTool& other) : CmObject(other), flags(other.flags) {}

  // Modifier bits: 1 Shift, 2 Alt, 4 Ctrl.
  int32_t getModifiers() const { return modifiers; }
  void setModifiers(int32_t bits) { modifiers = bits; }
  int32_t getFlags() const { return flags; }
  void setFlags(int32_t bits) { flags = bits; }
  GViewer* getViewer() const { return viewer; }
  virtual void setViewer(GViewer* owner) { viewer = owner; }

  // A new manipulator for a press at the point (viewer coordinates); null when the tool does
  // nothing there.
  virtual GManipulator* createManipulator(GViewer& target, const UPointCoords& where);
  // A finished manipulator that neither its handler nor the viewer took over; the answer is
  // the press's.
  virtual bool finishManipulation(GManipulator& manipulator);
  // A new cursor for the point (the caller takes the reference); null is the arrow.
  virtual UCursor* getCursor(const UPointCoords& where);
  // The mouse moved over the viewer, or left it (inside false).
  virtual void mouseMoved(GViewer& target, const UPointCoords& where, bool inside);
  virtual int32_t getSelectionKinds() const { return 0; }

 private:
  GViewer* viewer = nullptr;  // not counted
  int32_t modifiers = 0;
  int32_t flags = 0;
};

class GManipulator : public CmObject {
  CM_DECLARE_CLASS_NAME(GManipulator, CmObject)

 public:
  // 1: the edit controller's manipulation hook brackets the tracking.
  enum Flag : int32_t { kUsesManipulationHook = 1 };

  explicit GManipulator(GViewer* target = nullptr, int32_t flags = 0) : viewer(target), flags(flags) {}

  // Follows the mouse until the button is released; true when the manipulation completed.
  virtual bool track(const UPointCoords& where);
  // Hands the manipulator to whoever finishes it; the answer is the press's. The base has none.
  virtual bool hasFinishHandler() const { return false; }
  virtual bool finish() { return false; }

  GViewer* getViewer() const { return viewer; }
  int32_t getFlags() const { return flags; }

 private:
  GViewer* viewer;  // not counted
  int32_t flags;
};

// Tracks nothing and never completes.
class GNullManipulator : public GManipulator {
  CM_DECLARE_CLASS_NAME(GNullManipulator, GManipulator)

 public:
  using GManipulator::GManipulator;
  bool track(const UPointCoords&) override { return false; }
};
