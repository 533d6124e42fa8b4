// GManipulator: one mouse gesture in a viewer, from the press until the button is released. The
// viewer's tool makes it at the press; `track` follows the mouse in its own loop (polling the
// buttons, scrolling the viewer when the pointer leaves it, drawing feedback) and `finish` turns
// the gesture into its effect: a changed selection, or an action sent as "Interpret" to the
// viewer ("Edit" / "Size", "Edit" / "LineManipulation"). Hooks attached to it hear every step:
// a text box that follows the pointer and the cross-hair cursor are provided.
// User-interface thread only; the loops run inside the press.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/windows/desktop/UTransparentWindow.h"

class GManipulator;
class GSelection;
class GViewer;
class UDrawPort;
class URubberBand;
class UView;

// Decides the result of a finished gesture in place of the manipulator.
class ManipulatorFinishHandler {
 public:
  virtual bool finishManipulation(GManipulator& manipulator) = 0;

 protected:
  ~ManipulatorFinishHandler() = default;
};

class GManipulationHook : public CmObject {
  CM_DECLARE_CLASS_NAME(GManipulationHook, CmObject)

 public:
  // The manipulator's phase tells the step: 1 start, 2 move, 3 end.
  virtual void manipulated(GManipulator& manipulator, const UPointCoords& point) { (void)manipulator, (void)point; }
};

class GManipulator : public CmObject {
  CM_DECLARE_CLASS_NAME(GManipulator, CmObject)

 public:
  // 1: the edit controller's manipulation hook brackets the tracking.
  enum Flag : uint32_t { kUsesManipulationHook = 1 };
  enum Phase : int32_t { kStart = 1, kMove = 2, kEnd = 3 };

  explicit GManipulator(GViewer* target = nullptr, const UPointCoords& start = {}, uint32_t flags = kUsesManipulationHook);
  // Shares the held data; hooks are cloned.
  GManipulator(const GManipulator& other);
  GManipulator& operator=(const GManipulator&) = delete;
  ~GManipulator() override;

  // --- Operations, in slot order ---------------------------------------------------------------
  // True when the gesture completed; false when it was cancelled or could not start.
  virtual bool track();
  // True when the gesture had an effect or was handled.
  virtual bool finish();
  virtual GViewer* getViewer() const { return viewer; }
  virtual void setViewer(GViewer* target) { viewer = target; }
  virtual bool snapEnabled() const { return true; }

  // --- Non-virtual -----------------------------------------------------------------------------
  // Takes over the caller's reference.
  void addHook(GManipulationHook* hook);
  int32_t countHooks() const { return static_cast<int32_t>(hooks.size()); }
  GManipulationHook* hookAt(int32_t index) const;
  void notifyHooks(const UPointCoords& point, int32_t phase, bool feedback);
  // Shows (true) or hides the string-feedback hooks' box.
  void stringFeedback(bool visible, const UPointCoords& point);
  // A new port for the view (or the viewer); the caller takes the reference.
  UDrawPort* getOverlayPort(UView* view = nullptr);
  void eraseOverlay(const URectCoords& rect, UView* view = nullptr);

  void setFinishHandler(ManipulatorFinishHandler* handler) { finishHandler = handler; }
  ManipulatorFinishHandler* getFinishHandler() const { return finishHandler; }
  bool hasFinishHandler() const { return finishHandler != nullptr; }
  // Takes over the caller's reference.
  void setData(CmObject* object);
  CmObject* getData() const { return data; }
  GSelection* getSelection() const { return selection; }
  void setSelection(GSelection* shown) { selection = shown; }
  const UPointCoords& getStartPoint() const { return startPoint; }
  int32_t getPhase() const { return phase; }
  uint32_t getFlags() const { return manipFlags; }

 protected:
  void setPhase(int32_t value) { phase = value; }
  void setFlags(uint32_t bits) { manipFlags = bits; }
  // The tracking step of the platform: idle work, modifier keys, paint and timer messages;
  // false ends the loop.
  static bool trackingStep();
  static bool mouseButtonsDown();
  static bool escapePressed();
  // The mouse in the viewer's coordinates.
  UPointCoords mouseInViewer() const;
  // Scrolls the viewer so the rectangle becomes visible; true when it moved.
  bool scrollIntoView(const URectCoords& rect);
  bool visibleRect(URectCoords& out) const;
  int32_t sendInterpret(CmObject* action);

 private:
  CmObject* data = nullptr;  // one reference
  GViewer* viewer = nullptr;  // not counted
  ManipulatorFinishHandler* finishHandler = nullptr;
  GSelection* selection = nullptr;  // not counted
  UPointCoords startPoint;
  std::vector<GManipulationHook*> hooks;  // one reference each
  int32_t phase = kStart;
  uint32_t manipFlags = kUsesManipulationHook;
  UOverlayDrawing overlay;
};

// A gesture decided at the press: it tracks nothing and finishes with whether it was handled.
class GNullManipulator : public GManipulator, private ManipulatorFinishHandler {
  CM_DECLARE_CLASS_NAME(GNullManipulator, GManipulator)

 public:
  explicit GNullManipulator(bool handled = false);
  GNullManipulator(const GNullManipulator& other);

  bool track() override { return true; }
  bool finish() override { return getPhase() > 0; }

 private:
  bool finishManipulation(GManipulator& manipulator) override { return manipulator.getPhase() > 0; }
};

// Hands every mouse position to the viewer's `manipulate`.
class GDirectManipulator : public GManipulator {
  CM_DECLARE_CLASS_NAME(GDirectManipulator, GManipulator)

 public:
  enum Option : uint8_t { kAutoScroll = 1, kNoVerticalClamp = 2, kNoHorizontalClamp = 4, kAdjustPoints = 8, kAxisWithCtrl = 0x10 };

  GDirectManipulator(GViewer* target, const UPointCoords& start, uint8_t options, CmObject* object);
  GDirectManipulator(const GDirectManipulator& other) = default;

  bool track() override;

  CmObject* getTarget() const { return target; }
  uint8_t getOptions() const { return options; }

 private:
  CmObject* target = nullptr;  // not counted
  uint8_t options = 0;
  UPointCoords offset;
};

// A rubber band that selects what it encloses.
class GSelectManipulator : public GManipulator {
  CM_DECLARE_CLASS_NAME(GSelectManipulator, GManipulator)

 public:
  GSelectManipulator(GViewer* target, const UPointCoords& start, GSelection* shown);
  // A band of its own, at the other's rectangle.
  GSelectManipulator(const GSelectManipulator& other);
  ~GSelectManipulator() override;

  bool track() override;
  bool finish() override;
  void getRect(URectCoords& out) const;

 private:
  URubberBand* band = nullptr;  // one reference
};

// Drags one edge of one or several objects.
class GSizeManipulator : public GManipulator {
  CM_DECLARE_CLASS_NAME(GSizeManipulator, GManipulator)

 public:
  enum SizeFlag : uint32_t {
    kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kSizeSelection = 0x10, kAlternative = 0x20, kNoSnapping = 0x40,
    kEdgesAfterClamp = 0x80, kEscCancels = 0x100,
  };

  GSizeManipulator(GViewer* target, const UPointCoords& start, uint32_t sizeFlags, const URectCoords& objectRect,
                   const URectCoords& viewerRect, CmObject* object);
  GSizeManipulator(const GSizeManipulator& other);
  ~GSizeManipulator() override;

  bool track() override;
  bool finish() override;
  bool snapEnabled() const override;

  void getNewRect(URectCoords& out) const { out = newRect; }
  void getOldRect(URectCoords& out) const { out = oldRect; }
  void setCommonLimitRect(const URectCoords& rect) { commonLimitRect = rect; }
  void addAdditionalObject(CmObject* object) { additionalObjects.push_back(object); }
  int32_t horizontalDelta() const;
  int32_t verticalDelta() const;
  // The bands' rectangles during the gesture (empty outside it).
  std::vector<URectCoords> bandRects() const;

 private:
  struct Band {
    URubberBand* band;  // one reference
    int32_t distance;
  };
  void releaseBands();

  uint32_t sizeFlags = 0;
  UPointCoords offset;
  UPointCoords anchor;
  URectCoords oldRect, newRect, limitRect, commonLimitRect;
  CmObject* object = nullptr;  // not counted
  std::vector<CmObject*> additionalObjects;  // not counted
  std::vector<Band> bands;
};

// Draws a line from the press point.
class GLineManipulator : public GManipulator {
  CM_DECLARE_CLASS_NAME(GLineManipulator, GManipulator)

 public:
  GLineManipulator(GViewer* target, const UPointCoords& start);
  GLineManipulator(const GLineManipulator& other) = default;

  bool track() override;
  bool finish() override;
  // True keeps the line vertical.
  virtual bool vertical() const { return false; }
  UPointCoords leftPoint() const;
  UPointCoords rightPoint() const;

 private:
  UPointCoords currentPoint;
  UPointCoords offset;
  URectCoords limitRect;
};

// Where the string feedback's text comes from.
class StringFeedbackSource {
 public:
  virtual ~StringFeedbackSource() = default;
  virtual bool getFeedbackText(GViewer& viewer, const UPointCoords& point, CmStr& text) = 0;
};

// A white box with a text beside the pointer.
class GStringFeedbackManipHook : public GManipulationHook {
  CM_DECLARE_CLASS_NAME(GStringFeedbackManipHook, GManipulationHook)

 public:
  GStringFeedbackManipHook(StringFeedbackSource* source, bool ownsSource);
  // A copy shares the source and never destroys it: the original does.
  GStringFeedbackManipHook(const GStringFeedbackManipHook& other);
  ~GStringFeedbackManipHook() override;

  void manipulated(GManipulator& manipulator, const UPointCoords& point) override;
  StringFeedbackSource* getSource() const { return source; }
  bool isShown() const { return !lastRect.isEmpty(); }
  const URectCoords& getLastRect() const { return lastRect; }

 private:
  StringFeedbackSource* source = nullptr;
  bool ownsSource = false;
  URectCoords lastRect;
};

// Drives the viewer's cross-hair cursor through the gesture.
class GCrossHairCursorManipHook : public GManipulationHook {
  CM_DECLARE_CLASS_NAME(GCrossHairCursorManipHook, GManipulationHook)

 public:
  void manipulated(GManipulator& manipulator, const UPointCoords& point) override;
};
