// UColorThemePanel: the floating window in which the user edits the current colour theme. Its
// theme matrix lists the items (a colour swatch and the name per row, then a row that adds an
// item) above the theme's preset view; a click on a swatch opens the colour selector, and each
// colour change is applied to the interface at once. User-interface thread only.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/desk/plugin/UColorThemeManager.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/widgets/UMatrixDef.h"
#include "framework/ui/windows/UPanel.h"

class UColorTheme;
class UColorThemeItem;
class UMatrixView;
class UPresetListValue;

// The matrix's cells: row r is item r of the theme, the row after the last item adds one; column
// 0 is the swatch, column 1 the name.
class UColorThemeMatrixDef : public UMatrixDef {
  CM_DECLARE_CLASS_NAME(UColorThemeMatrixDef, UMatrixDef)

 public:
  enum Column : int32_t { kSwatchColumn = 0, kNameColumn = 1 };

  // The theme is not held: the panel's life is shorter than the manager's themes'.
  explicit UColorThemeMatrixDef(UColorTheme* theme) : theme(theme) {}
  UColorThemeMatrixDef(const UColorThemeMatrixDef& other) = default;

  bool drawCell(UDrawDevice& device, const URectCoords& cell, int32_t column, int32_t row) override;
  // Swatch: the colour selector on the item. Name: rename (the empty name removes the item).
  // Add row: a name from the scheme colours or typed, made black.
  bool clickCell(const URectCoords& cell, int32_t column, int32_t row, bool byKeyboard) override;
  // The colour selector's changes: the edited item takes the colour and the theme is applied.
  void update(CmObject* changedObject, int32_t code) override;

  UColorTheme* getTheme() const { return theme; }
  UColorThemeItem* getEditedItem() const { return editedItem; }
  // The matrix shows the theme's items again (row count, whole redraw).
  void refresh();

 private:
  void editColor(UColorThemeItem& item);
  void renameItem(UColorThemeItem& item);
  void addItem();

  UColorTheme* theme;
  UColorThemeItem* editedItem = nullptr;
};

// The panel's main view: the matrix over the theme's items and, below it, the preset view of the
// theme's presets. It follows the theme manager while it lives.
class UColorThemeMatrix : public UView, public IColorThemeListener {
  CM_CLASS_NAME_OPERATIONS(UColorThemeMatrix, UView)

 public:
  // The band under the matrix holds the preset view: at least this high.
  static constexpr int32_t kMinimumPresetBand = 60;

  UColorThemeMatrix(const URectCoords& frame, UColorTheme* theme);
  UColorThemeMatrix(const UColorThemeMatrix&) = delete;
  UColorThemeMatrix& operator=(const UColorThemeMatrix&) = delete;
  ~UColorThemeMatrix() override;
  // It listens to the manager for its own life: a copy would not.
  CmObject* clone() const override { return nullptr; }

  // The row count follows the items; the rows redraw unless the change is the colour the
  // selector is editing (that row redraws itself).
  void themeChanged(UColorTheme* theme, UColorThemeItem* item) override;

  UMatrixView* getMatrixView() const { return matrix; }
  // The matrix's cell source, or null when another was given to it.
  UColorThemeMatrixDef* getMatrixDef() const;
  UView* getPresetView() const { return presetView; }

 private:
  UMatrixView* matrix = nullptr;      // a subview
  UView* presetView = nullptr;        // a subview, when there is one
};

class UColorThemePanel : public UPanel, public IDescriptionListener {
  CM_CLASS_NAME_OPERATIONS(UColorThemePanel, UPanel)

 public:
  static constexpr uint32_t kPanelStyle = 0x30D3;
  static constexpr int32_t kWidth = 400, kHeight = 300;
  // The close button reports to the panel under this tag.
  static constexpr int32_t kCloseTag = 0;

  // The current theme's matrix and a close button, at (0, 0); the caller centres and opens it.
  UColorThemePanel();
  UColorThemePanel(const UColorThemePanel&) = delete;
  UColorThemePanel& operator=(const UColorThemePanel&) = delete;
  ~UColorThemePanel() override;
  // One panel at a time, for the current theme: never copied.
  CmObject* clone() const override { return nullptr; }

  // The close button pressed: the panel closes itself through the messenger.
  void update(CmObject* changedObject, int32_t code) override;
  // A skin reload closes the panel the same way.
  void descriptionChanged() override;

  UColorThemeMatrix* getThemeMatrix() const { return themeMatrix; }
  UView* getCloseButton() const { return closeButton; }

  // Lays the panel's content out in a view of the panel's size: the theme matrix and, under it,
  // the close button reporting to `controller`. Also what shows the panel's content elsewhere.
  static UColorThemeMatrix* buildContent(UView& parent, UColorTheme* theme, CmObject* controller, UView** closeButton);

 private:
  UColorThemeMatrix* themeMatrix = nullptr;
  UView* closeButton = nullptr;
};
