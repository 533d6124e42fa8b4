// GEditController: the controller of one editing window. It owns the window's edit units and knows
// the active one, holds the action processor that undoes and redoes the window's actions, offers
// the window's named values to skins, builds the window with its optional toolbar, routes every
// message to the active unit first and then to the others, and adds the commands of the menu bar
// (or of the command manager's categories, without one) to context menus.
// GEditUnitController: one editable part of such a window: the viewers that show it, its tools and
// the current tool; it passes messages and cross-hair movements between its views.
// GEditFrame: the view that carries one unit; a click or a context menu in it activates the unit.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/FValueTable.h"

class FAttributes;
class FDefaults;
class GActionProcessorBase;
class GEditUnitController;
class GTool;
class GViewer;
class UBaseView;
class UContextMenu;
class UIntValue;
class UMenu;
class UWindow;
class UWindowController;

// The persistence face of an edit controller, answered by its controller interface's extension.
class IEditAttributes {
 public:
  virtual ~IEditAttributes() = default;
  virtual bool storeEditAttributes(FAttributes& attributes) const = 0;
  virtual bool loadEditAttributes(FAttributes& attributes) = 0;
};

class GEditController : public FController, public IEditAttributes {
  CM_DECLARE_CLASS_NAME(GEditController, CmObject)

 public:
  enum ControllerFlag : uint32_t { kNoMenuCommands = 1, kNoActionProcessor = 2 };
  // The tag of the tool index value.
  static constexpr int32_t kToolIndexTag = 500000;
  // The name of the toolbar inside the base view.
  static constexpr const char* kToolbarName = "__Toolbar__";
  // Height of a toolbar whose own frame has none.
  static constexpr int32_t kDefaultToolbarHeight = 30;
  static constexpr int32_t kDefaultMinimumWidth = 300;
  // Without a unit's minimum the window may shrink by this much below the requested height.
  static constexpr int32_t kMinimumHeightAllowance = 150;

  // Whether a right click pops up the toolbox (without a modifier; with one when off).
  static bool popupToolbox;

  // Sets the application's current action processor: the window's when it is activated, null for
  // the application's own default. The document application installs it.
  using ApplicationProcessorHook = void (*)(GActionProcessorBase* processor);
  static void setApplicationProcessorHook(ApplicationProcessorHook hook);

  GEditController();
  // Copies the units (each cloned) and shares the processor and the tool index value.
  GEditController(const GEditController& other);
  GEditController& operator=(const GEditController&) = delete;
  ~GEditController() override;

  // --- The window ------------------------------------------------------------------------------
  // A document window of the rectangle's outer size whose base view is made by createBaseView.
  virtual UWindow* createWindow(const URectCoords& rect, uint32_t style);
  virtual UBaseView* createBaseView(const URectCoords& rect);
  virtual UView* createToolbar();
  virtual UView* createContentView(const URectCoords& rect);
  // In: the window's frame on the desktop; out: (min width, min height, max width, max height).
  virtual bool getSizeLimits(URectCoords& limits);
  virtual void windowSized(CmObject* oldSize, const URectCoords& newSize) { (void)oldSize, (void)newSize; }
  virtual bool getTitle(CmStr& out);
  virtual bool getStateName(CmStr& name, int32_t& version);
  virtual void updateTitle();
  virtual bool getWindowName(CmStr& out);

  // --- Units -------------------------------------------------------------------------------------
  // Takes over the caller's reference; false (the reference stays the caller's) when present.
  virtual bool addUnit(GEditUnitController* unit);
  virtual bool removeUnit(GEditUnitController* unit);
  virtual bool setActiveUnit(GEditUnitController* unit);
  GEditUnitController* getActiveUnit() const { return activeUnit; }
  GEditUnitController* getUnit(int32_t index) const;
  int32_t countUnits() const { return static_cast<int32_t>(units.size()); }

  // --- Undo --------------------------------------------------------------------------------------
  // Null with kNoActionProcessor; else the own one, else the application's default; without
  // either the window's own history is made on first use.
  virtual GActionProcessorBase* getActionProcessor();
  // Takes over the caller's reference.
  virtual void setActionProcessor(GActionProcessorBase* processor);

  // A manipulation or a drag over one of the window's viewers starts (true) or ends (false).
  virtual void manipulationHook(bool starting) { (void)starting; }
  virtual bool activate(bool active);
  // Replaces the base view's toolbar; null only removes it.
  virtual bool setToolbar(UView* toolbar, UView* baseView);
  virtual void setTool(GTool* tool);
  // "Next Tool", "Previous Tool", "Tool 1"-"Tool 10" or a tool's name; a command naming the
  // current tool cycles its options.
  virtual bool doToolCommand(CmObject* action, bool checkOnly);

  // --- Tools -----------------------------------------------------------------------------------
  // The window's distinct tools (one per class), units and tools in order; hidden ones only when
  // asked. The list with hidden tools is what every tool index counts in.
  bool collectTools(std::vector<GTool*>& list, bool includeHidden) const;
  // The tool index value's maximum becomes the tool count - 1, its value 0.
  void resetToolIndex();
  void selectToolOfClass(const char* className);
  void setToolOption(int32_t index);
  int32_t getToolOption() const;
  void addToolMenuItems(UContextMenu& menu);
  bool storeToolState(FAttributes& attributes) const;
  bool restoreToolState(FAttributes& attributes);
  // The tool under the mouse sets its cursor and hears a move.
  void refreshCursor();
  // The tool at the index value's position (hidden tools counted), or null.
  GTool* getSelectedTool() const;
  // The tool index value chooses the units' tool; a changed tool option reaches the views'
  // copies of that tool.
  void update(CmObject* changedObject, int32_t code) override;
  // Opens the tool popup at the pointer.
  virtual void openToolPopup(bool byRightClick = false);
  // The skin's "toolGroup": a radio group of the tools' buttons bound to the tool index value;
  // null without tools.
  virtual UView* buildToolGroup(const URectCoords& rect);

  void setControllerFlags(uint32_t bits) { controllerFlags = bits; }
  bool addsNoMenuCommands() const { return (controllerFlags & kNoMenuCommands) != 0; }
  bool hasNoActionProcessor() const { return (controllerFlags & kNoActionProcessor) != 0; }
  UIntValue* getToolIndexValue() const { return toolIndexValue; }

  // The settings group of getStateName (made when missing), else the active unit's group of its
  // defaults name; null without either.
  FDefaults* getDefaults();
  // The first unit's window, else the desktop's window this controller serves, else null.
  UWindow* findWindow();
  // True when handleMessage answers above 0 or a command handler takes the message.
  bool canInterpret(FMessage& message);
  // The menu bar's (or the command categories') commands this window can do, added to the menu.
  void addMenuCommands(UContextMenu& menu, UWindow* window);

  // --- CmObject ----------------------------------------------------------------------------------
  // Also the controller interface's: "MsgWindowSized" tells windowSized and the window controller.
  int32_t handleMessage(FMessage& message) override;
  // The units in order, each an entry of the list "Controller".
  bool storeAttributes(FAttributes& attributes) const override;
  bool loadAttributes(FAttributes& attributes) override;
  bool storeEditAttributes(FAttributes& attributes) const override { return storeAttributes(attributes); }
  bool loadEditAttributes(FAttributes& attributes) override { return loadAttributes(attributes); }

  // --- The controller interface --------------------------------------------------------------------
  UValue* findValue(const char* name) override;
  bool testCondition(const char* name) override;
  FControllerInterface* findController(const char* name) override;
  // "toolGroup" is the controller's own tool group.
  UView* createView(CmObject* node, void* extra) override;
  UView* viewCreated(UView* view, CmObject* node) override;
  void viewReady(UView* view, CmObject* node) override;
  void* getExtension() override { return static_cast<IEditAttributes*>(this); }

 private:
  int32_t interpretAction(FMessage& message, bool onlyAsk);
  int32_t route(FMessage& message);
  int32_t rightMouseClick(FMessage& message);
  bool hasUnitWithTools() const;

  GActionProcessorBase* actionProcessor = nullptr;  // one reference
  UIntValue* toolIndexValue = nullptr;              // one reference
  UWindowController* windowController = nullptr;    // one reference
  uint32_t controllerFlags = 0;
  std::vector<GEditUnitController*> units;          // one reference each
  GEditUnitController* activeUnit = nullptr;        // not counted
};

class GEditUnitController : public CmObject, public FControllerInterface {
  CM_DECLARE_CLASS_NAME(GEditUnitController, CmObject)

 public:
  GEditUnitController() = default;
  // Joins the owner's units at once; the owner holds a reference of its own.
  explicit GEditUnitController(GEditController* owner);
  // Shares the controller, the frame and the current tool; copies the views and the tools.
  GEditUnitController(const GEditUnitController& other);
  GEditUnitController& operator=(const GEditUnitController&) = delete;
  ~GEditUnitController() override;

  // The size the unit asks for (the meaning is the subclass's).
  static constexpr int32_t kDefaultSize = 300;

  virtual UView* createContentView(const URectCoords& rect) { (void)rect; return nullptr; }
  virtual bool getMinimumSize(int32_t& height, int32_t& width) { (void)height, (void)width; return false; }
  virtual UView* createToolbar() { return nullptr; }
  virtual bool getTitle(CmStr& out) { (void)out; return false; }
  virtual bool getWindowName(CmStr& out) { (void)out; return false; }
  // The class name and version 0.
  virtual bool getDefaultsName(CmStr& name, int32_t& version);
  // The unit became active (true) or stopped being active (false).
  virtual void activated(bool active);
  virtual bool activate();
  virtual bool isActive() const;
  virtual void windowActivated(bool active) { (void)active; }
  // Moves a registered view to the front.
  virtual void bringToFront(UView* view);
  virtual bool canClose() { return true; }
  virtual void setTool(GTool* tool);
  // Registers the view (one reference) and tells it its unit; false when registered already.
  virtual bool addView(UView* view);
  virtual bool removeView(UView* view);
  virtual UView* getView(int32_t index) const;
  // The first registered view that wants the focus and is not disabled.
  virtual UView* getFocusView() const;
  virtual bool invalidateViews();
  virtual UView* getFrame() const { return frame; }
  virtual GEditController* getController() const { return controller; }
  virtual void setController(GEditController* owner) { controller = owner; }
  virtual void setFrame(UView* view) { frame = view; }
  virtual UWindow* getWindow() const;

  bool hasView(const UView* view) const;
  const std::vector<UView*>& getViews() const { return views; }
  GTool* getCurrentTool() const { return currentTool; }
  // The unit's other views show, move or hide their cross-hair with the source's (a point in
  // the source's window coordinates); they show only its vertical line and pass nothing on.
  void showCrossHairInSiblings(const UPointCoords& point, CmObject* source, UView* sourceView);
  void updateCrossHairInSiblings(const UPointCoords& point, CmObject* source, UView* sourceView);
  void hideCrossHairInSiblings(UView* sourceView);
  // Takes over the caller's reference; the first tool added stays first.
  void addTool(GTool* tool);
  const std::vector<GTool*>& getTools() const { return tools; }

  // --- CmObject ----------------------------------------------------------------------------------
  void update(CmObject* changedObject, int32_t code) override;
  bool storeAttributes(FAttributes& attributes) const override { (void)attributes; return true; }
  bool loadAttributes(FAttributes& attributes) override { (void)attributes; return true; }
  // "ContextMenu" 0, "Idle" 1; else the focus view first, then the other views.
  int32_t handleMessage(FMessage& message) override;

  // --- The controller interface --------------------------------------------------------------------
  void retain() override { addRef(); }
  uint32_t release() override { return CmObject::release(); }
  CmObject* getObject() override { return this; }
  UValue* findValue(const char* name) override { (void)name; return nullptr; }

 private:
  GEditController* controller = nullptr;  // not counted
  UView* frame = nullptr;                 // not counted
  std::vector<UView*> views;              // one reference each
  std::vector<GTool*> tools;              // one reference each
  GTool* currentTool = nullptr;           // one reference
};

class GEditFrame : public UView {
  CM_DECLARE_CLASS_NAME(GEditFrame, UView)

 public:
  GEditFrame() = default;
  // Becomes the unit's frame.
  GEditFrame(const URectCoords& frame, GEditUnitController* unit);
  // Shares the unit.
  GEditFrame(const GEditFrame& other) = default;

  GEditUnitController* getUnit() const { return unit; }
  GEditController* getEditController() const { return unit ? unit->getController() : nullptr; }

  bool mouseDown(const UPointCoords& where) override;
  // "ContextMenu" activates the unit; nothing is handled.
  int32_t handleMessage(FMessage& message) override;

 private:
  GEditUnitController* unit = nullptr;  // not counted
};

// The framework key and whether the selection extends, for a navigation command's name:
// "Left" 11, "Right" 13, "Up" 12, "Down" 14 (with "Add " the extending forms), "Top" 10,
// "Bottom" 9. False for any other name.
bool directionOfCommand(const char* name, uint8_t& key, bool& extend);
