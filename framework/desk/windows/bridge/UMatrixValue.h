// UMatrixValue: the value through which a component fills a table of a skin-built interface.
// The component sets rows, its cell data source and the selection through the value's
// IPluginMatrix face; the value's cell source UPlugMatrixDef draws and edits every cell by
// asking the component for it by row and column name. Made by id (IID_IMatrixValue).
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/desk/windows/bridge/PluginViewInterfaces.h"

class UBitmap;
class UMatrixValue;

inline constexpr GUID IID_IPluginMatrix = guidFromWords(0x27394E7F, 0x5D124630, 0x9A0A04BB, 0xC58F9AAF);

// The component's cell data (no id is asked for it). Texts handed out stay the component's.
struct IPluginMatrixData : public IUnknown {
  virtual HRESULT getText(int32_t row, const char* column, const char** text) = 0;
  virtual HRESULT setText(int32_t row, const char* column, const char* text) = 0;
  virtual HRESULT getFlag(int32_t row, const char* column, bool* flag) = 0;
  virtual HRESULT setFlag(int32_t row, const char* column, bool flag) = 0;

 protected:
  ~IPluginMatrixData() = default;
};

struct IPluginMatrix : public IUnknown {
  virtual HRESULT setData(IPluginMatrixData* data) = 0;
  virtual HRESULT setRowCount(int32_t count) = 0;
  virtual HRESULT invalidateRow(int32_t row) = 0;  // -1: every row
  virtual HRESULT selectRow(int32_t row) = 0;      // -1: every row
  virtual HRESULT deselectRow(int32_t row) = 0;    // -1: every row
  virtual int32_t getRowCount() = 0;
  virtual bool isRowSelected(int32_t row) = 0;
  virtual int32_t getSelectedRow() = 0;  // -1: none
  virtual HRESULT makeCellVisible(const char* column, int32_t row) = 0;

 protected:
  ~IPluginMatrix() = default;
};

// One column: the name the component knows it by, the cell type and flags, the text alignment
// and the bitmap of a bitmap column.
class UPlugColDef : public CmObject {
  CM_DECLARE_CLASS_NAME(UPlugColDef, CmObject)

 public:
  enum Type : int32_t { kText = 1, kRowNumber = 2, kCheckBox = 4, kMark = 8, kBitmap = 16 };
  static constexpr int32_t kEditable = 0x10000;
  static constexpr int32_t kDoubleClickEdits = 0x20000;

  // Retains the bitmap.
  UPlugColDef(const char* name, int32_t typeAndFlags, int32_t alignment, UBitmap* bitmap);
  UPlugColDef(const UPlugColDef& other);
  ~UPlugColDef() override;

  const CmStr& getName() const { return name; }
  int32_t getType() const { return typeAndFlags & 0xFFFF; }
  int32_t getTypeAndFlags() const { return typeAndFlags; }
  int32_t getAlignment() const { return alignment; }
  UBitmap* getBitmap() const { return bitmap; }

 private:
  CmStr name;
  int32_t typeAndFlags;
  int32_t alignment;
  UBitmap* bitmap = nullptr;
};

class UPlugMatrixDef : public UMatrixDef {
  CM_DECLARE_CLASS_NAME(UPlugMatrixDef, UMatrixDef)

 public:
  explicit UPlugMatrixDef(UMatrixValue* owner);
  UPlugMatrixDef(const UPlugMatrixDef& other);
  ~UPlugMatrixDef() override;

  // Appends a column at once.
  void addColumn(const char* name, int32_t typeAndFlags, int32_t alignment, UBitmap* bitmap);
  // A skin build declares the table element's columns, in order, and then rebuilds: the declared
  // columns replace the model's, so building the same table again (a window opened a second
  // time, a reloaded skin) shows its columns once, and a view already showing the model redraws.
  // Without declared columns the model keeps its own.
  void declareColumn(const char* name, int32_t typeAndFlags, int32_t alignment, UBitmap* bitmap);
  void rebuild();
  // The first column of that name, or -1.
  int32_t findColumn(const char* name) const;
  int32_t countColumns() const { return static_cast<int32_t>(columns.size()); }
  UPlugColDef* columnAt(int32_t index) const;

  // Retains the new source, lets go of the old one.
  void setData(IPluginMatrixData* source);
  IPluginMatrixData* getData() const { return data; }
  int32_t getRowCount() const;
  void setStoredRowCount(int32_t count) { rowCount = count; }

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;
  bool rowSelected(int32_t row) override;
  void setView(UMatrixView* newView) override;
  // The in-place editor's text goes to the component's cell.
  void update(CmObject* changedObject, int32_t code) override;

 private:
  IPluginMatrixData* data = nullptr;
  UMatrixValue* owner;  // not counted
  std::vector<UPlugColDef*> columns;  // owned
  std::vector<UPlugColDef*> declared;  // owned, until the next rebuild
  int32_t rowCount = 0;
  int32_t editColumn = -1;
  int32_t editRow = -1;
};

class UMatrixValue : public UValue {
  CM_DECLARE_CLASS_NAME(UMatrixValue, UValue)

 public:
  UMatrixValue();
  // Shares the cell source.
  UMatrixValue(const UMatrixValue& other);
  ~UMatrixValue() override;

  HRESULT queryInterface(const GUID& iid, void** object) override;
  // The value is the selected row.
  void setValue(int32_t row) override;
  int32_t getValue() const override;
  int32_t getMin() const override { return 0; }
  int32_t getMax() const override;

  UPlugMatrixDef* getDef() const { return def; }
  IPluginMatrix* matrixFace() { return &face; }

 private:
  class Face final : public IPluginMatrix {
   public:
    explicit Face(UMatrixValue& owner) : owner(owner) {}
    HRESULT queryInterface(const GUID& iid, void** object) override { return owner.queryInterface(iid, object); }
    uint32_t addRef() override { return owner.addRef(); }
    uint32_t release() override { return owner.release(); }
    HRESULT setData(IPluginMatrixData* data) override;
    HRESULT setRowCount(int32_t count) override;
    HRESULT invalidateRow(int32_t row) override;
    HRESULT selectRow(int32_t row) override;
    HRESULT deselectRow(int32_t row) override;
    int32_t getRowCount() override;
    bool isRowSelected(int32_t row) override;
    int32_t getSelectedRow() override;
    HRESULT makeCellVisible(const char* column, int32_t row) override;

   private:
    UMatrixValue& owner;
  };

  Face face{*this};
  UPlugMatrixDef* def = nullptr;
};
