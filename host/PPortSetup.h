// The port setup and port choice of the studio's user interface:
// - PPortSetupDef: the cells of the port setup table, where the user names, hides and shows the
//   registered ports;
// - PPortValue: the menu value that chooses which port another port is connected to, its menu
//   beginning with "Not Connected", kept up to date by the registry;
// - PPortSelectionDef: the cells of the popup list of such a value, each port beside what it is
//   connected to already.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/widgets/UOptionMenu.h"
#include "host/PPortRegistry.h"

class CmStr;
class UColumnList;

namespace port_setup {
// The translated text (the key itself without a translator).
const char* text(const char* key);
// The registered ports that pass the filter, in registration order.
std::vector<PPort*> registeredPorts(const PPortFilter& filter);
}  // namespace port_setup

class PPortSetupDef : public UMatrixDef, public IPortRegistryListener {
  CM_CLASS_NAME_OPERATIONS(PPortSetupDef, UMatrixDef)
  // A table bound to the registry and to one view: a copy would share neither.
  CmObject* clone() const override { return nullptr; }

 public:
  enum Column : int32_t { kDevice = 0, kIO, kSystemName, kShowAs, kVisible, kState, kColumnCount };
  // The in-place editor of "Show As" reports with this tag.
  static constexpr int32_t kEditTag = 3;
  static constexpr const char* kHideQuestion = "The port is currently used!\nHiding it will disconnect it.";

  // Hidden ports are listed too, whatever the filter says.
  explicit PPortSetupDef(const PPortFilter& filter);
  PPortSetupDef(const PPortSetupDef&) = delete;
  ~PPortSetupDef() override;

  // The six columns (list flags 3); the caller owns the list. Derived tables add theirs after.
  static UColumnList* createColumns();

  int32_t countRows() const { return rows.count(); }
  PPort* portAt(int32_t row) const;
  // The words of a cell of columns 0-5 (translated where they are words).
  static void cellText(const PPort& port, int32_t column, CmStr& out);
  // Registered ports that pass the filter, by device name and direction, equal ones in the
  // order they were registered.
  void rebuildRows();
  // Hides a visible port (asking first when it is connected to anything but a merged input, and
  // disconnecting it then) or shows a hidden one; false when the user cancelled.
  bool toggleVisible(PPort& port);
  // The user's text for the port: its own system name clears the user name.
  static void applyShownName(PPort& port, const char* text);

  bool prepareRows() override;
  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  // The flag (a keyboard move) leaves the "Visible" column alone.
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;
  void setView(UMatrixView* newView) override;
  void update(CmObject* changedObject, int32_t code) override;
  // At once, so that no row outlives its port.
  void portChanged(PPort* port, int32_t code) override;

 protected:
  // The port's device colour behind columns 0-2, when the scheme has it.
  void drawPortBackground(UDrawDevice& device, const URectCoords& cell, const PPort& port);
  void redrawRowOf(int32_t row);

  PPortFilter filter;
  CmArray rows{0, 20};  // ports, not owned

 private:
  int32_t editedRow = -1;
};

class PPortValue : public UMenuValue, public IPortMenuValue {
 public:
  CM_CLASS_NAME_OPERATIONS(PPortValue, UMenuValue)
  // Bound to its own port and listed with the registry: a copy would be neither.
  CmObject* clone() const override { return nullptr; }

  // The value lists ports that pass the filter (never placeholders); with an own port, those of
  // the other direction.
  PPortValue(PPort* ownPort, const PPortFilter& filter);
  PPortValue(const PPortValue&) = delete;
  ~PPortValue() override;

  // --- Operations of its own, in slot order -------------------------------------------------
  virtual void rebuildMenu();
  virtual void clearMenu();
  virtual const char* getNoneText() const;

  void setOwnPort(PPort* port);
  const PPortFilter& getFilter() const { return filter; }
  // The own port's first connection that is registered; null without.
  PPort* firstRegisteredConnection() const;
  // The port the value shows: the own port's partner, or the port of the value's number.
  PPort* chosenPort() const;

  void update(CmObject* changedObject, int32_t code) override;
  void toString(CmStr& text) const override;
  // The menu lists the ports that are there as it opens, not only those of the last change heard.
  void menuOpens() override;
  void registryChanged(PPort* port, int32_t code) override;
  // Also the option menu's popup provider: a "popupselect" control shows the ports in the list
  // below.
  HRESULT queryInterface(const GUID& iid, void** object) override;

  // The popup list of the ports, each beside what it is connected to, opened at a screen point
  // (the control's lower left corner); a pick sets the value as the user's choice. False when
  // nothing was picked.
  bool popupSelection(int32_t x, int32_t y);

 private:
  class PopupFace final : public UValueMemberFace<IOptionPopupProvider, PPortValue> {
   public:
    using UValueMemberFace::UValueMemberFace;
    HRESULT popupAt(int32_t x, int32_t y) override {
      self->popupSelection(x, y);
      return S_OK;
    }
  };

  // The number the value should hold now: the own port's partner, 0 when none.
  int32_t partnerNumber() const;

  PPort* ownPort = nullptr;
  PPortFilter filter;
  PopupFace popupFace{this};
};

class PPortSelectionDef : public UMatrixDef {
  CM_CLASS_NAME_OPERATIONS(PPortSelectionDef, UMatrixDef)
  CmObject* clone() const override { return nullptr; }

 public:
  // One row per item of the value's menu; the value is held.
  explicit PPortSelectionDef(PPortValue* value);
  PPortSelectionDef(const PPortSelectionDef&) = delete;
  ~PPortSelectionDef() override;

  struct Row {
    std::string text;
    int32_t tag = 0;
    bool separator = false;
    PPort* port = nullptr;  // null for "Not Connected" and separators
  };
  const std::vector<Row>& getRows() const { return rows; }
  // "[ a ] [ b ] " and "..." after more than two connections.
  static void connectionText(const PPort& port, CmStr& out);

  // Column widths from the texts' widths as the measure gives them (the icon width is added to
  // the first); the second is 0 when no port has connections.
  using Measure = int32_t (*)(const char* text, void* context);
  void columnWidths(Measure measure, void* context, int32_t iconWidth, int32_t& first, int32_t& second) const;

  // The popup's place and size for a control's corner: the list's top, its height, whether it
  // scrolls, for a screen whose bottom is given.
  struct Placement {
    int32_t top = 0;
    int32_t height = 0;
    bool scrolls = false;
  };
  static Placement place(int32_t top, int32_t rowCount, int32_t headerHeight, int32_t rowHeight, int32_t screenBottom);

  // The row first selected: the chosen port's, else the first row whose port has no connections.
  int32_t initialRow() const;
  // The row a key move of one step (direction 1 down, -1 up) from a row lands on: separators are
  // passed in the move's direction; where no row can be picked there, the move stays. From no
  // row (-1) it lands on the first one that can be picked.
  int32_t stepRow(int32_t from, int32_t direction) const;
  // A selectable row sets the value to its tag; false for a separator or outside.
  bool pick(int32_t row);

  bool prepareRows() override;
  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;
  // Up and Down move the list's selection, never onto a separator.
  bool keyDown(const UKeyCode& key) override;
  const char* getRowText(int32_t row) override;

 private:
  void collectRows();
  bool pickable(int32_t row) const;

  PPortValue* value;
  std::vector<Row> rows;
};
