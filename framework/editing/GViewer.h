// GViewer: the base of the editing views (tree and folder viewers, the views of an edit frame).
// It shows a model object, carries the current tool and a selection, knows the edit unit of its
// frame, turns presses into manipulators, keeps the tool told of Shift, Ctrl and Alt, answers
// which Edit commands are possible and turns a drop of its own dragged objects into a "Move" or
// "Duplicate" action that it interprets itself. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UView.h"

class FMessage;
class GAction;
class GEditController;
class GEditUnitController;
class GManipulator;
class GSelection;
class GTool;
class UCrossHairCursor;
class GViewerDragFeedback;
class CmStr;
class UDragPack;

class GViewer : public UView {
  CM_DECLARE_CLASS_NAME(GViewer, UView)

 public:
  enum ViewerFlag : uint32_t {
    kFollowsUnitTool = 0x1,
    kDropRelativeBothAxes = 0x2,
    kToolKeepsSelection = 0x4,
    kFullRowHighlight = 0x8,
    kAnnouncesSelection = 0x10,
  };

  GViewer() = default;
  // Retains the model and becomes its dependent.
  GViewer(const URectCoords& frame, CmObject* model);
  GViewer(const GViewer& other);
  ~GViewer() override;

  // --- The viewer's operations -----------------------------------------------------------------
  virtual CmObject* getModel() const { return model; }
  virtual void setModel(CmObject* newModel);
  virtual GEditUnitController* getEditUnit() const { return editUnit; }
  // Also tells every sub-view that is a viewer, at every depth.
  virtual void setEditUnit(GEditUnitController* unit);
  virtual GEditController* getEditController() const;
  // Takes over the caller's reference.
  virtual void setSelection(GSelection* newSelection);
  // Made by createSelection on first use.
  virtual GSelection* getSelection();
  virtual GSelection* createSelection();
  // The one object the selection stands for, or null.
  virtual CmObject* getSingleObject(GSelection& which) { (void)which; return nullptr; }
  virtual bool selectionWillChange(GSelection& which) { (void)which; return false; }
  virtual bool selectionChanged(GSelection& which) { (void)which; return false; }
  // The nested viewer under the point with the fewest ancestors makes it; null when none.
  virtual GManipulator* manipulatorAt(GTool& current, const UPointCoords& where);
  virtual bool acceptManipulator(GManipulator& manipulator) { (void)manipulator; return false; }
  virtual bool manipulationFeedback(GManipulator& manipulator, const UPointCoords& where) {
    (void)manipulator, (void)where;
    return false;
  }
  virtual bool manipulate(GManipulator& manipulator, const UPointCoords& where) {
    (void)manipulator, (void)where;
    return false;
  }
  // May move a point that follows a drag pack or a manipulator (the source).
  virtual bool adjustPoint(UPointCoords& point, CmObject* source) { (void)point, (void)source; return true; }
  virtual CmObject* objectAt(const UPointCoords& where) { (void)where; return nullptr; }
  virtual bool collectObjectsInRect(const URectCoords& rect, CmContainer& out) { (void)rect, (void)out; return false; }
  virtual bool getObjectRect(CmObject* object, URectCoords& out) { (void)object, (void)out; return false; }
  virtual bool getSelectionBounds(GSelection& which, URectCoords& out) { (void)which, (void)out; return false; }
  // Scrolls the object's top-left corner into sight, 20 pixels in.
  virtual void makeVisible(CmObject* object, bool horizontally, bool vertically);
  virtual bool objectClicked(CmObject* object) { (void)object; return false; }
  virtual bool canAcceptObject(const UPointCoords& where, CmObject* object) { (void)where, (void)object; return false; }
  virtual bool canAcceptDrop(const UPointCoords& where, UDragPack& pack);
  virtual bool welcomesDrag(const UPointCoords& where, UDragPack& pack, int32_t& action) {
    (void)where, (void)pack, (void)action;
    return false;
  }
  virtual bool getDragOffset(const UPointCoords& where, UDragPack& pack, UPointCoords& out) {
    (void)where, (void)pack, (void)out;
    return false;
  }
  // The own tool, else the nearest enclosing viewer's.
  virtual GTool* getTool() const;
  // Retains the tool; a selection of a kind the tool does not take is emptied and replaced.
  virtual void setTool(GTool* newTool);
  // Whether a drag over the viewer brings its cross-hair cursor along.
  virtual bool usesCrossHairCursor() { return false; }
  // The text the drag feedback shows beside the pointer for a position; none by default.
  virtual bool getDragFeedbackText(const UPointCoords& position, UDragPack& pack, CmStr& out) {
    (void)position, (void)pack, (void)out;
    return false;
  }

  // --- The cross-hair cursor --------------------------------------------------------------------
  // The source (a drag pack or a manipulator, or null) is handed to adjustPoint. A viewer inside
  // another one shows none. Without localOnly the unit's other views show the vertical line too.
  // Answers show's answer (1 when it was shown already).
  int32_t showCrossHair(const UPointCoords& point, CmObject* source, bool verticalOnly, bool localOnly);
  void updateCrossHair(const UPointCoords& point, CmObject* source, bool quiet);
  void hideCrossHair(bool quiet);
  bool getCrossHairPoint(UPointCoords& out) const;
  UCrossHairCursor* getCrossHair() const { return crossHair; }
  // The lines over what a viewer drew; a viewer that draws without GViewer::draw calls it last.
  void drawCrossHairLines(const URectCoords& update);

  // --- For subclasses --------------------------------------------------------------------------
  GViewer* findParentViewer() const;
  // Empties the pack and fills it with what a dragged selection stands for.
  bool fillPackFromSelection(UDragPack& pack);
  uint32_t getViewerFlags() const { return viewerFlags; }
  void setViewerFlags(uint32_t bits) { viewerFlags = bits; }
  // The frame, tip and cross-hair of a drag over the viewer; its grab offset also places drops.
  virtual GViewerDragFeedback* createDragFeedback(UDragPack& pack);

  // --- UView -----------------------------------------------------------------------------------
  // A change of the selection redraws the viewer.
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  // The view, then the cross-hair over it.
  bool draw(const URectCoords& update) override;
  bool mouseDown(const UPointCoords& where) override;
  bool mouseUp(const UPointCoords& where) override;
  bool mouseMove(const UPointCoords& where) override;
  bool mouseEnter(const UPointCoords& where) override;
  bool mouseLeave(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  bool keyUp(const UKeyCode& key) override;
  void focusGained() override;
  bool dragEnter(const UPointCoords& where, CmObject* data) override;
  bool dragLeave(const UPointCoords& where, CmObject* data) override;
  bool dragOver(const UPointCoords& where, CmObject* data) override;
  int32_t drop(const UPointCoords& where, CmObject* data) override;
  void detached(UView* parent) override;
  void attached(UView* parent) override;

 protected:
  // "CanInterpret" for an Edit action.
  virtual int32_t canInterpretEdit(const GAction& action);

 private:
  bool modifierKey(const UKeyCode& key, bool down);

  CmObject* model = nullptr;
  GTool* tool = nullptr;
  GSelection* selection = nullptr;
  UCrossHairCursor* crossHair = nullptr;  // one reference, while shown
  GEditUnitController* editUnit = nullptr;  // not counted
  uint32_t viewerFlags = 0;
};
