// A device's presets in the user interface:
// - PBrowsePreset: one preset as a tree item (its bank, name and index in the bank);
// - PPresetInformerBase: the tree informer that shows a device node, its preset banks and their
//   presets, recalls a browsed preset and knows the current one;
// - PPresetChoiceInformer: the informer of the popup preset browser, with the filter text shared
//   by every popup, the delayed recall of a selected preset and the closing on confirmation;
// - PPresetChoice: the control that shows a node's preset value and chooses another from a menu
//   or, for large banks, from the popup browser.
// No device class of this program offers a bank: with them the control shows an empty text and a
// click does nothing. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/editing/GTreeInformer.h"
#include "framework/ui/windows/controls/UValueBox.h"
#include "framework/ui/views/values/FValueTable.h"

class GTreeEntry;
class IMenu;
class PDeviceNode;
class PPresetBank;
class UPopupWindow;

class PBrowsePreset : public CmObject {
  CM_DECLARE_CLASS_NAME(PBrowsePreset, CmObject)

 public:
  PBrowsePreset(PPresetBank* bank, const char* name, int32_t localIndex)
      : bank(bank), name(name ? name : ""), localIndex(localIndex) {}
  PBrowsePreset(const PBrowsePreset& other) = default;

  PPresetBank* bank;  // not counted
  CmCharString name;
  int32_t localIndex;
};

class PPresetInformerBase : public GTreeObjectsInformer {
  CM_CLASS_NAME_OPERATIONS(PPresetInformerBase, GTreeObjectsInformer)
  CmObject* clone() const override { return nullptr; }  // owns its tree

 public:
  // A tree whose root entry shows the root object.
  PPresetInformerBase(CmObject* root, uint32_t flags);
  PPresetInformerBase(const PPresetInformerBase&) = delete;
  ~PPresetInformerBase() override;

  CmObject* getRootObject() const { return rootObject; }

  const char* getObjectName(CmObject* object) override;
  bool getObjectIcon(CmObject* object, bool open, CmObject*& icon) override;
  bool getEntryIcon(GTreeEntry* entry, bool open, CmObject*& icon) override;
  bool setupColumns(CmObject* object, UColumnList* columns, int32_t mode) override;
  bool hasChildObjects(CmObject* object, GTreeEntry* parent) override;
  bool getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) override;
  int32_t hasSubObjects(CmObject* object, bool foldersOnly) override;

  // The device node of an entry: the nearest one at or above it.
  virtual PDeviceNode* findDeviceNode(GTreeEntry* entry);
  bool recallBrowsedPreset(GTreeEntry* entry);
  bool isCurrentBrowsedPreset(GTreeEntry* entry);

 protected:
  // The sub-entries of a bank without a filter: its sub-banks, then its presets.
  static bool loadBank(PPresetBank& bank, CmContainer& list);

 private:
  CmObject* rootObject = nullptr;  // counted
  CmStr nameText;
};

class PPresetChoiceInformer : public PPresetInformerBase {
  CM_CLASS_NAME_OPERATIONS(PPresetChoiceInformer, PPresetInformerBase)

 public:
  static constexpr uint32_t kSelectionChanged = 0x20;
  static constexpr int32_t kRecallDelay = 100;   // milliseconds after the last input
  static constexpr int32_t kExpandDelay = 600;

  PPresetChoiceInformer(PPresetBank* bank, PDeviceNode* node);
  ~PPresetChoiceInformer() override;

  // The filter text every popup browser shares, compared without regard to case.
  static const std::string& filterText();
  static void resetFilter();
  static bool matches(const char* name);

  void setFilter(const char* text);
  void selectCurrent();
  // The periodic tick with the time since the user's last input.
  void idle(int32_t sinceInput);
  // Held until the next popup or the informer's end, so that a late close request meets a
  // live window.
  void setPopup(UPopupWindow* window);
  // Closes a popup that is still open (its close lets the informer go of it).
  void closePopupNow();
  bool closeRequested() const { return closeRequests > 0; }

  void update(CmObject* sender, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  bool getEntryIcon(GTreeEntry* entry, bool open, CmObject*& icon) override;
  // Return (mode 0) and a double click (mode 1): the activation of an entry; bit 0 closes.
  bool openCell(GTreeEntry* entry, const URectCoords& cell, int32_t column, CmObject* viewer, int32_t mode) override;
  bool hasChildObjects(CmObject* object, GTreeEntry* parent) override;
  bool getChildObjects(CmObject* object, CmContainer& list, int32_t& hint) override;
  int32_t hasSubObjects(CmObject* object, bool foldersOnly) override;
  void viewerSelectionChanged(CmObject* viewer) override;
  PDeviceNode* findDeviceNode(GTreeEntry* entry) override;

  bool activateEntry(GTreeEntry* entry, int32_t flags);

 private:
  bool loadFiltered(PPresetBank& bank, GTreeEntry* entry, CmContainer& list);
  void redrawViews();
  void closePopup();

  PDeviceNode* node;  // not counted
  UPopupWindow* popup = nullptr;  // counted
  int32_t closeRequests = 0;
};

class PPresetChoice : public UValueBox {
  CM_CLASS_NAME_OPERATIONS(PPresetChoice, UValueBox)
  CmObject* clone() const override { return nullptr; }  // bound to one node

 public:
  static constexpr int32_t kMenuLimit = 31;
  static constexpr int32_t kPopupWidth = 230;
  static constexpr const char* kTemplate = "PopupPresetBrowser";
  static constexpr uint32_t kPopupStyle = 0x1800;

  PPresetChoice(const URectCoords& frame, int32_t style, PDeviceNode* node);
  ~PPresetChoice() override;

  void bindValue();
  bool choosePreset();
  bool mouseDown(const UPointCoords& where) override;
  void update(CmObject* sender, int32_t code) override;

  // The preset node: the node's own answer, else the node.
  PDeviceNode* presetNode() const;
  // The menu for a bank (depth first, sub-banks as submenus before the bank's presets, ids from
  // 1) with the current preset checked; the caller releases it. Null without a menu class.
  IMenu* buildMenu(PPresetBank& bank, int32_t currentGlobal) const;
  // The global index of the menu item with that id, -1 when none.
  static int32_t globalIndexOfItem(PPresetBank& bank, int32_t id);
  // Whether a bank goes to the popup browser rather than a menu.
  bool wantsBrowser(PPresetBank& bank) const;

  // The popup's frame for the control's lower left corner on a desktop of that height.
  static URectCoords popupFrame(const UPointCoords& corner, int32_t desktopHeight);
  // The popup browser below the corner (or above it, near the desktop's bottom), built from the
  // skin's "PopupPresetBrowser", which the host gives when the skin has none.
  bool openPopupBrowser(const UPointCoords& corner);
  static bool registerTemplate();
  PPresetChoiceInformer* getInformer();

 private:
  class Face final : public FControllerInterface {
   public:
    explicit Face(PPresetChoice& owner) : owner(owner) {}
    CmObject* getObject() override { return &owner; }
    UValue* findValue(const char* name) override {
      (void)name;
      return nullptr;
    }
    UView* createView(CmObject* node, void* extra) override;

   private:
    PPresetChoice& owner;
  };

  PDeviceNode* node;  // not counted
  PPresetChoiceInformer* informer = nullptr;  // counted
  Face face{*this};
};
