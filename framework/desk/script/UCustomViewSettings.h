// UCustomViewSettings and its items and groups: what a user-configurable view of a skin shows,
// in which order and where. The skin's "customsettings" element makes them; the custom view that
// shows them hands them its controller and its layout record, and the user changes them through
// the "Customize View" menu, commands with keys, visibility values that skin controls bind to,
// presets and the setup dialog. The state is kept in the settings store under the settings'
// name. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/ui/graphics/URect.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/FValueTable.h"
#include "framework/ui/views/values/UValue.h"

class FAttributes;
class FMessage;
class FPresetList;
class UIDescriptionNode;
class UMenu;
class UMenuItem;
class UView;
class UCustomViewLayouts;
class UExtCustomViewSettings;
struct UPointCoords;
struct URowColumnLayout;

class UCustomSettingsItem : public CmObject {
  CM_DECLARE_CLASS_NAME(UCustomSettingsItem, CmObject)

 public:
  enum Style : int32_t { kFixed = 1, kHidden = 2, kVariant = 8, kSizable = 16, kFloating = 32 };

  UCustomSettingsItem(const char* name, const char* title, const char* condition, int32_t style)
      : name(name), title(title), condition(condition), style(style) {}
  UCustomSettingsItem(const UCustomSettingsItem& other) = default;

  CmStr name;
  CmStr alternative;
  CmStr title;
  CmStr condition;
  int16_t group = 0;
  int16_t index = -1;
  int32_t style;

  const CmStr& getName() const { return name; }
  const CmStr& getAlternative() const { return alternative; }
  const CmStr& getTitle() const { return title; }
  const CmStr& getCondition() const { return condition; }
  void setIndex(int16_t value) { index = value; }
  bool isFixed() const { return (style & kFixed) != 0; }
  bool isHidden() const { return (style & kHidden) != 0; }
  void setHidden(bool hidden) { style = hidden ? (style | kHidden) : (style & ~kHidden); }
  bool isSizable() const { return (style & kSizable) != 0; }
  bool isFloating() const { return (style & kFloating) != 0; }
};

class UExtCustomSettingsItem : public UCustomSettingsItem {
  CM_DECLARE_CLASS_NAME(UExtCustomSettingsItem, UCustomSettingsItem)

 public:
  // The tag of the visibility value when it is bound to its settings.
  static constexpr int32_t kValueTag = 10000;

  UExtCustomSettingsItem(const char* name, const char* title, const char* condition, int32_t style,
                         const char* groupName = nullptr, const char* command = nullptr,
                         const UKeyCode& shortcut = UKeyCode());
  // A copy has no view.
  UExtCustomSettingsItem(const UExtCustomSettingsItem& other);

  CmStr groupName;
  UView* view = nullptr;  // not counted
  CmStr command;
  UKeyCode shortcut;
  UValue value;

  const CmStr& getGroupName() const { return groupName; }
  const CmStr& getCommand() const { return command; }
  void setView(UView* itemView) { view = itemView; }
  UView* getView() const { return view; }
  const UKeyCode& getShortcut() const { return shortcut; }
};

class UCustomSettingsGroup : public CmObject {
  CM_DECLARE_CLASS_NAME(UCustomSettingsGroup, CmObject)

 public:
  enum Attach : int32_t { kLeft = 0x100, kTop = 0x200, kRight = 0x400, kBottom = 0x800, kAll = 0xF00 };
  enum Style : int32_t { kVertical = 1 };

  UCustomSettingsGroup(const char* name, const char* parent, int32_t attach, int32_t style)
      : name(name), parent(parent), attach(attach), style(style) {}
  // A copy has no view.
  UCustomSettingsGroup(const UCustomSettingsGroup& other)
      : CmObject(other), name(other.name), parent(other.parent), attach(other.attach), style(other.style) {}

  CmStr name;
  CmStr parent;
  int32_t attach;
  int32_t style;
  UView* view = nullptr;  // the group's view (a UCustomGroupView), not counted

  bool isTopLevel() const { return parent.isEmpty(); }
  const CmStr& getName() const { return name; }
  const CmStr& getParent() const { return parent; }
  int32_t getAttach() const { return attach; }
  void setView(UView* groupView) { view = groupView; }
  UView* getView() const { return view; }
  bool isVertical() const { return (style & kVertical) != 0; }
};

// Store and restore of the items' state, for preset lists and the setup dialog's presets.
class ICustomViewPresetData {
 public:
  // A new attribute set with every item's state, for the caller.
  virtual FAttributes* storePresetData() = 0;
  // False unless the object is an attribute set.
  virtual bool restorePresetData(CmObject* data) = 0;

 protected:
  ~ICustomViewPresetData() = default;
};

// What the group views and the floating item windows do for extended settings. They live with
// the custom views, which install them; without them groups lay out nothing and floating items
// stay closed.
struct UCustomViewSettingsHooks {
  // Builds the group tree with the visible items' views into the custom view; `size` is the
  // laid-out rectangle.
  void (*layoutGroups)(UExtCustomViewSettings& settings, URectCoords& size) = nullptr;
  // Opens (true) or closes (false) the item's own window.
  void (*setItemFloating)(UExtCustomViewSettings& settings, UExtCustomSettingsItem& item, bool floating) = nullptr;
  // Closes the windows of every floating item that has a view.
  void (*closeFloatingWindows)(UExtCustomViewSettings& settings) = nullptr;
  // A group view (a UCustomGroupView) taking the item's view at a position among its items, and
  // giving it back (the view is released and the item's view cleared).
  void (*insertItem)(UView& groupView, UExtCustomSettingsItem& item, int32_t position) = nullptr;
  void (*removeItem)(UView& groupView, UExtCustomSettingsItem& item) = nullptr;
};

class UCustomViewSettings : public CmObject, public ICustomViewPresetData, public FControllerInterface {
  CM_DECLARE_CLASS_NAME(UCustomViewSettings, CmObject)

 public:
  enum Style : int32_t {
    kGrouping = 1,
    kReorder = 2,
    kSizeWindow = 4,
    kExtended = 8,
    kNoMenu = 16,
    kVertical = 32,
    kCommands = 128,
    kDefault = 256,
    kSeparators = 512,
  };
  // Menu tags.
  enum MenuTag : int32_t {
    kShowAllTag = 1001,
    kFirstVariantTag = 1002,
    kDefaultTag = 2001,
    kFirstPresetTag = 2002,
    kLastPresetTag = 2022,
    kSetupTag = 2023,
  };

  explicit UCustomViewSettings(const char* name = nullptr, const char* title = nullptr, int32_t style = 0);
  // A copy has the items, variants and state but no view, controller or layouts.
  UCustomViewSettings(const UCustomViewSettings& other);
  ~UCustomViewSettings() override;

  // Appended and owned; the index is the item's position.
  void addItem(UCustomSettingsItem* item);
  // Appended to the variants and owned.
  void addVariant(UCustomSettingsItem* item);

  // Called once after the description built the object.
  virtual bool complete();
  // True for an empty condition, else the active UI wizard's verdict (false without one).
  virtual bool canShowItem(UCustomSettingsItem* item);
  // Empties the custom view, telling the parent controller first ("Reset State").
  virtual void resetState();
  // From and to the settings store, group = the settings' name.
  virtual void restore();
  virtual void store();
  // Builds the visible items' views into the custom view; `size` is the laid-out rectangle.
  virtual void layoutItems(URectCoords& size);
  virtual void setItemVisible(UCustomSettingsItem* item, bool show);
  // The item's key for the menu; false when it has none.
  virtual bool getItemKey(UCustomSettingsItem* item, UKeyCode& out);
  // The item's template (or its alternative) built with the controller; null when both fail.
  virtual UView* createItemView(UCustomSettingsItem* item, FControllerInterface* controller);
  // The visibility values follow the items.
  virtual void updateStates();

  // The custom view (not counted), its layout record and its controller (one reference).
  void attachView(UView* customView, URowColumnLayout* layout, FControllerInterface* controller);
  void relayout();
  UCustomSettingsItem* findItem(const char* itemName) const;

  // Every item's "Hidden" (only when hidden) and "Order" under its name.
  bool storeItems(FAttributes& attributes) const;
  // Applies stored hidden states and, when the stored order is complete and consistent, the
  // order; no variant is current afterwards.
  bool restoreItems(FAttributes& attributes);

  // A new menu, for the caller.
  UMenu* buildMenu();
  void handleMenuItem(UMenuItem* item);
  void popupMenu(const UPointCoords& where);

  FAttributes* storePresetData() override;
  bool restorePresetData(CmObject* data) override;

  // The controller interface: item views find their values through it; everything goes to the
  // parent controller.
  void retain() override { addRef(); }
  uint32_t release() override { return CmObject::release(); }
  CmObject* getObject() override { return this; }
  int32_t handleMessage(FMessage& message) override;
  UValue* findValue(const char* valueName) override;
  bool testCondition(const char* conditionName) override;
  FControllerInterface* findController(const char* controllerName) override;
  UView* createView(CmObject* node, void* extra) override;
  UView* viewCreated(UView* view, CmObject* node) override;
  void viewReady(UView* view, CmObject* node) override;

  CmLinkedList& getItems() { return items; }
  CmLinkedList& getVariants() { return variants; }
  UCustomSettingsItem* itemAt(int32_t position) const;
  UCustomSettingsItem* variantAt(int32_t position) const;
  const char* getName() const { return name.text(); }
  const CmStr& getTitle() const { return title; }
  int32_t getStyle() const { return style; }
  bool isSizeWindow() const { return (style & kSizeWindow) != 0; }
  bool isExtended() const { return (style & kExtended) != 0; }
  bool hasNoMenu() const { return (style & kNoMenu) != 0; }
  bool isVertical() const { return (style & kVertical) != 0; }
  bool hasCommands() const { return (style & kCommands) != 0; }
  bool hasSeparators() const { return (style & kSeparators) != 0; }
  int16_t getCurrentVariant() const { return currentVariant; }
  void setCurrentVariant(int16_t variant) { currentVariant = variant; }
  // Not counted; the layouts set themselves when they make the settings.
  void setLayouts(UCustomViewLayouts* made) { layouts = made; }
  UCustomViewLayouts* getLayouts() const { return layouts; }
  UView* getCustomView() const { return customView; }
  URowColumnLayout* getLayout() const { return layout; }
  // How often the items were laid out again, for the views and dialogs that follow them.
  int32_t getRelayoutCount() const { return relayoutCount; }

  static void setHooks(const UCustomViewSettingsHooks& installed);
  static const UCustomViewSettingsHooks& getHooks();

  // The maker the description calls for a "customsettings" node; installed at start-up.
  static CmObject* makeFromNode(UIDescriptionNode& node);
  static void installMaker();

 protected:
  // Plain layout: the visible items side by side (in a column with "vertical").
  void layoutPlainItems(URectCoords& size);
  // The custom view's window when it has one, else null (as UView: the window class is below).
  UView* findWindow() const;
  // Marks the window for a full redraw; false when drawing was deferred already or there is none.
  bool beginFullRedraw();
  void endFullRedraw();
  // The preset list of the settings' name, or null without a name.
  FPresetList* findPresetList() const;

  FControllerInterface* parent = nullptr;
  UCustomViewLayouts* layouts = nullptr;
  CmLinkedList items;
  CmLinkedList variants;
  CmStr name;
  CmStr title;
  int32_t style;
  int16_t currentVariant = -1;
  UView* customView = nullptr;
  URowColumnLayout* layout = nullptr;
  int32_t relayoutCount = 0;
};

class UExtCustomViewSettings : public UCustomViewSettings {
  CM_DECLARE_CLASS_NAME(UExtCustomViewSettings, UCustomViewSettings)

 public:
  static constexpr const char* kValuePrefix = "customview.visible.";

  explicit UExtCustomViewSettings(const char* name = nullptr, const char* title = nullptr, int32_t style = kExtended,
                                  const char* category = nullptr);
  UExtCustomViewSettings(const UExtCustomViewSettings& other);
  ~UExtCustomViewSettings() override;

  void addGroup(UCustomSettingsGroup* group);
  CmLinkedList& getGroups() { return groups; }
  UCustomSettingsGroup* findGroup(const char* groupName) const;
  const CmStr& getCategory() const { return category; }

  bool complete() override;
  void resetState() override;
  void restore() override;
  void store() override;
  void layoutItems(URectCoords& size) override;
  void setItemVisible(UCustomSettingsItem* item, bool show) override;
  bool getItemKey(UCustomSettingsItem* item, UKeyCode& out) override;
  void updateStates() override;

  // The item's visibility value bound to these settings (tag 10000), or null.
  UValue* getItemValue(const char* itemName);
  // Opens or closes a floating item's window (through the installed hooks).
  void setItemFloating(UExtCustomSettingsItem* item, bool floating);
  void closeFloatingWindows();

  int32_t handleMessage(FMessage& message) override;
  UValue* findValue(const char* valueName) override;
  bool testCondition(const char* conditionName) override;
  // Visibility values of items and variants changed.
  void update(CmObject* changedObject, int32_t code) override;

 private:
  UValue* bindValue(UCustomSettingsItem* item);
  // The group view an item goes into: its group's, else the first top-level group's.
  UView* groupViewFor(UExtCustomSettingsItem* item) const;
  // Hides the item and every visible item whose condition names it and no longer holds.
  void hideInGroup(UView* groupView, UExtCustomSettingsItem* item);

  CmStr category;
  CmLinkedList groups;
  bool registeredHandler = false;
};
