// KeyzoneMapView: the map of the current program's zones over keys (left to right, the keyboard's
// upper-row layout) and velocities (bottom to top). It draws the zones in velocity-banded colours
// with their overlaps, frames and names, and lets the user select, move, resize and split zones,
// select with a rubber band, scroll by keys, wheel and autoscroll, and drop sample files on a key.
// The continuous variant follows the horizontal zoom without steps, on black, and takes no input
// (the macro page's overview, which lays its keys out as the keyboard below it once there is one). The navigation it shows is the program's; changes it makes go to
// the navigation controller so that every view follows. User-interface thread only.
#pragma once

#include <cstdint>

#include "editor/views/CView.h"
#include "editor/views/KeyzoneEdits.h"
#include "editor/views/KeyzoneMapLayout.h"
#include "framework/core/CmStr.h"

class CImage;
class COffscreenPaintContext;
class ProgramNode;
class SamplerInstrument;
class VarnixEditor;
class VsNavigation;
class Zone;

// The base of the keyzone views: the controller's tag, the instrument (not owned) and an optional
// offscreen context to paint into.
class KeyzoneViewBase : public CView {
 public:
  CM_CLASS_NAME_OPERATIONS(KeyzoneViewBase, CView)
  KeyzoneViewBase(const URectCoords& rect, int32_t tag, SamplerInstrument* instrument);
  KeyzoneViewBase(const KeyzoneViewBase& other);
  ~KeyzoneViewBase() override;

  int32_t getTag() const { return tag; }
  SamplerInstrument* getInstrument() const { return instrument; }

 protected:
  int32_t tag;
  SamplerInstrument* instrument;
  COffscreenPaintContext* offscreen = nullptr;
};

class KeyzoneMapView : public KeyzoneViewBase {
 public:
  CM_CLASS_NAME_OPERATIONS(KeyzoneMapView, KeyzoneViewBase)
  CmObject* clone() const override { return nullptr; }  // one per window, never copied

  enum Mode : int32_t { kIdle = 0, kMoving = 1, kResizing = 2, kSelecting = 3 };
  // The kinds of drops: files from the desktop, and zones dragged inside the editor (cut or copied).
  static constexpr int32_t kDropFiles = 0;
  static constexpr int32_t kDropImportItem = 1;
  static constexpr int32_t kDropCutZones = 1000;
  static constexpr int32_t kDropCopiedZones = 1001;

  KeyzoneMapView(const URectCoords& rect, int32_t tag, SamplerInstrument* instrument, bool continuous);
  ~KeyzoneMapView() override;

  // Who hears the map's selections, menus and commands; who takes its navigation changes. Neither
  // is owned; both may be null.
  void setEditor(VarnixEditor* newEditor) { editor = newEditor; }
  void setNavigation(VsNavigation* newNavigation) { navigation = newNavigation; }

  void setNavigationState(const NavigationState& state);
  NavigationState getNavigationState() const { return layout.state(); }
  const KeyzoneMapLayout& getLayout() const { return layout; }

  // ---- What the keyzones controller calls ----
  void setBandFill(bool on);
  bool getBandFill() const { return bandFill; }
  void setLocked(bool on) { locked = on; }
  bool isLocked() const { return locked; }
  // Centres the zone (anywhere in the program's tree), or without one the program's key extent.
  void centerOn(ProgramNode* program, Zone* zone);
  void moveSelected(ProgramNode* program, int32_t keyOffset, int32_t velocityOffset, bool moveRoot);
  void resizeSelected(ProgramNode* program, int32_t lowKeyDelta, int32_t highKeyDelta, int32_t lowVelocityDelta,
                      int32_t highVelocityDelta);

  int32_t getMode() const { return mode; }

 protected:
  void followKeyboard(const KeyGeometry& keys);

 public:
  // The background images "136" to "138" in use (tests give their own).
  void setBackgrounds(CImage* quarter, CImage* half, CImage* whole);

  // ---- The view layer ----
  void paint(CPaintContext& context) override;
  void mousePressed(CPaintContext& context, const UPointCoords& where) override;
  int32_t keyPressed(const VstKeyCode& key) override;
  bool wheelTurned(CPaintContext& context, const UPointCoords& where, float distance) override;
  bool filesDropped(const char** paths, int32_t count, int32_t kind, const UPointCoords& where) override;
  void setSizeRect(const URectCoords& rect) override;
  bool attachedTo(CView* parent) override;
  bool detachedFrom(CView* parent) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  void getToolTipText(CmStr& out, const UPointCoords& where) const override;
  bool hasToolTipText() const override { return true; }

  // The hover cursor for a point of the view (parent coordinates) under the mouse state word.
  int32_t hoverCursor(const UPointCoords& where, int32_t buttons) const;
  // The tooltip for a point in the parent's coordinates.
  void tooltipAt(const UPointCoords& where, CmStr& out) const;

 private:
  ProgramNode* currentProgram() const;
  Zone* currentZone() const;
  UPointCoords toLocal(const UPointCoords& where) const;
  void pushNavigation(const NavigationState& state);
  void setCursorNumber(int32_t number);
  void openUndoStep(ProgramNode* program);
  void tellSelection();
  void makeCurrent(Zone* zone);
  bool deselectAll(ProgramNode* program);
  // One autoscroll step for a point outside the view; false when it was inside or nothing moved.
  bool autoscroll(const UPointCoords& local);
  void resetTrackers();

  void pressOnZone(CPaintContext& context, ProgramNode* program, Zone* zone, const UPointCoords& local, int32_t buttons);
  void trackResize(CPaintContext& context, ProgramNode* program, Zone* zone, KeyzoneMapLayout::Part part, bool allSelected);
  void trackMove(CPaintContext& context, ProgramNode* program, Zone* zone, const UPointCoords& local, int32_t buttons);
  void trackRubberBand(CPaintContext& context, ProgramNode* program, const UPointCoords& local);

  void paintBackground(CPaintContext& context);
  void paintGrid(CPaintContext& context);
  void paintZones(CPaintContext& context, ProgramNode* program);
  void paintVelocityScale(CPaintContext& context);

  KeyzoneMapLayout layout;
  VarnixEditor* editor = nullptr;
  VsNavigation* navigation = nullptr;
  // Autoscroll trackers: where the point was last left, above, right and below the view.
  int32_t lastLeft = -1;
  int32_t lastTop = -1;
  int32_t lastRight = 0;
  int32_t lastBottom = 0;
  int32_t tipStartKey = 0;
  int32_t tipStartVelocity = 0;
  int32_t tipEndKey = 0;
  int32_t tipEndVelocity = 0;
  CImage* backgrounds[3] = {};
  int32_t mode = kIdle;
  bool editStarted = false;
  bool suspendRepaint = false;
  bool locked = false;
  bool bandFill = true;
  int32_t cursorNumber = 0;
  CmStr tooltip;
};

// The macro page's overview of the zones: the continuous map without input, redrawn when the
// editor reports a change of the current zone or of the program.
class KeyzoneOverviewView : public KeyzoneMapView {
 public:
  CM_CLASS_NAME_OPERATIONS(KeyzoneOverviewView, KeyzoneMapView)

  // The overview hears the editor's change codes while it lives.
  KeyzoneOverviewView(const URectCoords& rect, SamplerInstrument* instrument, CmObject* editorObject);
  ~KeyzoneOverviewView() override;

  void update(CmObject* sender, int32_t code) override;
  // The keyboard the strip stands over: its keys' scale and first key become the strip's, so a
  // zone spans the keys it covers on that keyboard. Before any keyboard the strip shows all 128.
  void followKeys(const KeyGeometry& keys);

 private:
  CmObject* editorObject;
};
