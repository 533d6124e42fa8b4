// GTool: what a press does in a viewer. On a press the viewer asks its tool for a manipulator,
// lets it follow the mouse and asks the tool to finish it. A tool also picks the mouse cursor,
// offers an icon and a title for tool buttons and menus, may carry options (variants of itself)
// of which one is current, and keeps the modifier keys its viewer reports. The select, size, draw
// and line tools are provided; each edit unit owns its tools, each viewer works on a copy of the
// unit's current one. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/graphics/URect.h"

class GManipulator;
class GSelection;
class GViewer;
class UBitmap;
class UCursor;

// One variant of a tool: its name, tag, icon and cursor (neither counted).
class GToolOption : public CmObject {
  CM_DECLARE_CLASS_NAME(GToolOption, CmObject)

 public:
  GToolOption() = default;
  GToolOption(const char* name, int32_t tag, UBitmap* icon, UCursor* cursor)
      : name(name), tag(tag), icon(icon), cursor(cursor) {}
  GToolOption(const GToolOption& other) = default;

  CmStr name;
  int32_t tag = 0;
  UBitmap* icon = nullptr;
  UCursor* cursor = nullptr;
};

class GTool : public CmObject {
  CM_DECLARE_CLASS_NAME(GTool, CmObject)

 public:
  enum Flag : int32_t { kSelectsObjects = 1, kHidden = 2, kUsesCrossHair = 8 };
  // The selection kinds of GSelection::getKind as bits (1 << kind); 0 accepts every kind.
  enum SelectionKinds : int32_t { kObjectSelections = 1 << 1, kRegionSelections = 1 << 2 };

  GTool() = default;
  // Copies the flags, the options, the current option and the cursor kind; no viewer and no
  // modifiers.
  GTool(const GTool& other);
  GTool& operator=(const GTool&) = delete;
  ~GTool() override;

  // --- Operations, in slot order ---------------------------------------------------------------
  // A new manipulator for a press at the point (viewer coordinates); null when the tool does
  // nothing there.
  virtual GManipulator* createManipulator(GViewer& target, const UPointCoords& where);
  // A finished manipulator that neither its handler nor the viewer took over.
  virtual bool finishManipulation(GManipulator& manipulator);
  // Stores the viewer; a given viewer hears "ToolConfigure" for the current option.
  virtual void setViewer(GViewer* owner);
  virtual GViewer* getViewer() const { return viewer; }
  // The mouse moved over the viewer, or left it (inside false).
  virtual void mouseMoved(GViewer& target, const UPointCoords& where, bool inside);
  // A new cursor for the point (the caller takes the reference); null is the arrow.
  virtual UCursor* getCursor(const UPointCoords& where);
  // Borrowed; null without one.
  virtual UBitmap* getIcon();
  virtual const char* getTitle() const { return nullptr; }
  virtual int32_t getSelectionKinds() const { return 0; }
  // Whether every mouse position reaches the viewer directly (the draw tool).
  virtual bool isDirect() const { return false; }
  // The tool's command name (the "Tool" category), or null.
  virtual const char* getName() const { return nullptr; }
  virtual void setOption(int32_t tag);

  // --- Options ---------------------------------------------------------------------------------
  // The first option added also becomes current.
  void addOption(const char* name, int32_t tag, UBitmap* icon, UCursor* cursor);
  // Position of the current option, or -1.
  int32_t getOptionIndex() const;
  // Nothing for an index out of range.
  void setOptionByIndex(int32_t index);
  bool hasOption(const char* name, int32_t tag) const;
  int32_t countOptions() const { return static_cast<int32_t>(options.size()); }
  const GToolOption* optionAt(int32_t index) const;
  int32_t getCurrentOption() const { return currentOption; }
  int32_t getCursorKind() const { return cursorKind; }
  // The cursor kinds: 0 the current option's, 1 shared 6, 2 shared 7, 3 new 8, 4 new 7, 5 shared 11.
  // True when the kind changed.
  bool setCursorKind(int32_t kind);

  // Modifier bits: 1 Shift, 2 Alt, 4 Ctrl.
  int32_t getModifiers() const { return static_cast<int32_t>(modifiers); }
  void setModifiers(int32_t bits) { modifiers = static_cast<uint32_t>(bits); }
  int32_t getFlags() const { return static_cast<int32_t>(toolFlags); }
  void setFlags(int32_t bits) { toolFlags = static_cast<uint32_t>(bits); }
  bool isHidden() const { return (toolFlags & kHidden) != 0; }
  bool usesCrossHair() const { return (toolFlags & kUsesCrossHair) != 0; }

 protected:
  // The cursor of table T1 for the kind (a new reference), or null for the arrow.
  UCursor* cursorOfKind(int32_t kind) const;
  // The skin's bitmap of that name, or null without a skin.
  static UBitmap* skinIcon(const char* name);
  void sendConfigure();

 private:
  uint32_t modifiers = 0;
  uint32_t toolFlags = 0;
  GViewer* viewer = nullptr;  // not counted
  std::vector<GToolOption*> options;  // one reference each
  int32_t currentOption = 0;
  int32_t cursorKind = 0;
};

class GSelectTool : public GTool {
  CM_DECLARE_CLASS_NAME(GSelectTool, GTool)

 public:
  explicit GSelectTool(GViewer* target = nullptr, bool showsCrossHair = false);
  GSelectTool(const GSelectTool& other) = default;

  GManipulator* createManipulator(GViewer& target, const UPointCoords& where) override;
  void mouseMoved(GViewer& target, const UPointCoords& where, bool inside) override;
  UBitmap* getIcon() override;
  const char* getTitle() const override;
  const char* getName() const override { return "Select Tool"; }
  int32_t getSelectionKinds() const override { return 1; }
  // Makes the object the only selected one (exclusive) or adds it.
  virtual void select(CmObject* object, bool exclusive);

  // The drag-pack options of a selection drag for the modifiers held: 0xB, or 0xF when the
  // "Drag & Drop" set exists and a held key is one of its constraint keys.
  static int32_t dragOptions(int32_t held);

 private:
  GManipulator* clickWithModifier(GViewer& target, GSelection& selection, CmObject* object, const UPointCoords& where,
                                  bool toggle);
  void toggle(GSelection& selection, CmObject* object);
  void dragSelection(GViewer& target, GSelection& selection, const UPointCoords& where);
};

class GSizeTool : public GTool {
  CM_DECLARE_CLASS_NAME(GSizeTool, GTool)

 public:
  // Edges 1 left, 2 top, 4 right, 8 bottom, plus the size manipulator's option bits.
  explicit GSizeTool(GViewer* target = nullptr, int32_t edges = 1 | 4);
  GSizeTool(const GSizeTool& other) = default;

  GManipulator* createManipulator(GViewer& target, const UPointCoords& where) override;
  UCursor* getCursor(const UPointCoords& where) override;
  UBitmap* getIcon() override;
  const char* getTitle() const override;
  int32_t getEdges() const { return edges; }

  // The cursor number for the point in the object's rectangle: 7 for one edge, 0 for corners.
  static int32_t cursorForEdges(int32_t edges, const URectCoords& object, const UPointCoords& where);

 private:
  int32_t edges;
};

class GDrawTool : public GTool {
  CM_DECLARE_CLASS_NAME(GDrawTool, GTool)

 public:
  explicit GDrawTool(GViewer* target = nullptr);
  GDrawTool(const GDrawTool& other) = default;

  GManipulator* createManipulator(GViewer& target, const UPointCoords& where) override;
  UCursor* getCursor(const UPointCoords& where) override;
  UBitmap* getIcon() override;
  const char* getTitle() const override;
  const char* getName() const override { return "Draw Tool"; }
  int32_t getSelectionKinds() const override { return 1; }
  bool isDirect() const override { return true; }
};

class GLineTool : public GTool {
  CM_DECLARE_CLASS_NAME(GLineTool, GTool)

 public:
  explicit GLineTool(GViewer* target = nullptr);
  GLineTool(const GLineTool& other) = default;

  GManipulator* createManipulator(GViewer& target, const UPointCoords& where) override;
  UCursor* getCursor(const UPointCoords& where) override;
  UBitmap* getIcon() override;
  const char* getTitle() const override;
  const char* getName() const override { return "Curve Tool"; }
};
