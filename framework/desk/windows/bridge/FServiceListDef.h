// The list in which the user switches services on and off and opens their vendors' web pages and
// mail addresses: a cell source over the service components of a service manager, and the list
// view made around it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/widgets/UMatrixDef.h"

class FComponentDescription;
class FServiceManager;
class UFont;
class UView;

class FServiceListDef : public UMatrixDef {
  // Keeps the class name of its base, as its rows' owner sees it.
 public:
  enum Column : int32_t { kActive = 0, kName, kVendor, kFile, kPath, kWebsite, kContact, kVersion, kColumnCount };
  static constexpr uint32_t kListStyle = 0x3001B;

  FServiceListDef(FServiceManager& manager, std::vector<FComponentDescription*> rows);
  CmObject* clone() const override { return nullptr; }

  int32_t countRows() const { return static_cast<int32_t>(rows.size()); }
  FComponentDescription* rowAt(int32_t row) const;
  // The cell's text as the list shows it (a link without its "http://" or "mailto:").
  CmStr cellText(int32_t column, int32_t row) const;
  // The column's width: the title (column 0) or the widest cell text, plus 8.
  int32_t columnWidth(int32_t column) const;
  static const char* columnTitle(int32_t column);
  // Website and Contact cells that hold a valid address.
  bool isLinkCell(int32_t column, int32_t row) const;

  bool prepareRows() override;
  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;
  bool mouseMove(int32_t column, int32_t row) override;

 private:
  // The cell's whole text (before links lose their prefix).
  CmStr rawText(int32_t column, int32_t row) const;

  FServiceManager& manager;
  std::vector<FComponentDescription*> rows;  // the registry's
};

// The service list over the manager's components; null when there are none.
UView* createServiceListView(FServiceManager& manager, const URectCoords& frame);
