// GFolderViewer lists the sub-entries of the folder a GTreeViewer has open, one 16-pixel row
// each, with the informer's columns, in-place cell editors the informer opens and a cell cursor
// that Tab and the arrows move; it follows the tree viewer's open folder and keeps its selection
// across a reload of the folder. GFolderTitleView shows that folder's path. User-interface thread
// only.
#pragma once

#include <cstdint>

#include "framework/core/CmString.h"
#include "framework/editing/GTreeEntry.h"
#include "framework/editing/GTreeViewer.h"

class GFolderViewer : public GTreeViewerBase {
  CM_CLASS_NAME_OPERATIONS(GFolderViewer, GTreeViewerBase)
  CmObject* clone() const override { return nullptr; }

 public:
  // Cell cursor steps of moveCell.
  enum CellMove : int32_t { kBackward = 0, kForward = 1, kUp = 2, kDown = 3 };

  // Retains and observes the tree viewer; several rows may be selected and are highlighted
  // across the whole row.
  GFolderViewer(const URectCoords& frame, GTreeViewer* treeViewer);
  ~GFolderViewer() override;

  GTreeViewer* getTreeViewer() const { return treeViewer; }
  GTreeEntry* getShownFolder() const { return shownFolder; }
  // The column of the cell cursor (a column number; -1 none); a rename makes it the names' column.
  int32_t getCurrentColumn() const { return renameColumn; }
  void setCurrentColumn(int32_t number) { renameColumn = number; }
  // The row an in-place editor was opened on, -1 when none.
  int32_t getEditRow() const { return lastClickRow; }
  // The informer's drop target unless that is the tree's root, else the open folder.
  GTreeEntry* getDropTarget() const override;
  GTreeEntry* getListedFolder() const override { return shownFolder; }
  // Walks the cells from the focus row and the current column until an editor opens (or a
  // rename starts) or the walk comes back to the starting row.
  bool moveCell(int32_t direction);
  // Shows the folder in the tree viewer, which the list then follows.
  void openInTree(GTreeEntry* folder);
  // The open in-place editor (an informer's cell editor or a rename), null when none.
  UView* getCellEditor() const;
  void endCellEditor();

  // --- Rows -------------------------------------------------------------------------------------
  GTreeIterator* newRowIterator() const override;
  int32_t rowTop(int32_t index) const override { return index * kRowHeight; }
  int32_t rowAt(int32_t y) const override { return y / kRowHeight; }
  bool getRowRect(const TreeRow& row, URectCoords& out) const override;
  using GTreeViewerBase::getContentRect;
  bool getContentRect(URectCoords& out) const override;

  // --- Selection and keys -----------------------------------------------------------------------
  bool markRowSelected(TreeRow& row, const URectCoords& rect, bool exclusive) override;
  bool unmarkRowSelected(TreeRow& row, const URectCoords& rect) override;
  void redrawRow(const TreeRow& row, bool erase, bool fromKeyboard) override;
  void horizontalKey(bool isLeft) override;
  void activateFocus() override;
  void selectParent() override;

  // --- UView ------------------------------------------------------------------------------------
  bool draw(const URectCoords& update) override;
  bool mouseDown(const UPointCoords& where) override;
  bool keyDown(const UKeyCode& key) override;
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;

 protected:
  int32_t canInterpretEdit(const GAction& action) override;
  // A listed folder the tree no longer holds is let go of, before the rows are counted again.
  void treeChanged() override;

 private:
  // The visible columns' count, 0 without a list.
  int32_t visibleColumns() const;
  // The cell of the column number on the row (from the left margin in the current column).
  URectCoords cellRect(int32_t row, int32_t column) const;
  void drawRow(UDrawPort& port, int32_t right, int32_t index, GTreeEntry* entry);
  void followOpenFolder();
  // Empties the selection, the focus and the cell cursor, ending an open cell editor.
  void forgetRows();
  // Lists nothing until the tree viewer's folder is followed again.
  void letGoOfShownFolder();
  void sortShownFolder(bool reverseOnly);
  void scrollColumnIntoView(int32_t column);
  // Asks the informer for an editor in the cell; the cell cursor and the edit's entry follow.
  bool openCellEditor(GTreeEntry* entry, int32_t index, int32_t column, int32_t mode);
  bool clickSelect(const TreeRow& clicked, int32_t modifiers);

  GTreeViewer* treeViewer = nullptr;  // one reference; observed
  GTreeEntry* shownFolder = nullptr;  // not counted
  // What a reload of the listed folder must give back.
  GTreeEntry* reloadFolder = nullptr;
  int32_t reloadKey = 0;
  int32_t reloadRow = -1;
};

class GFolderTitleView : public UView {
  CM_CLASS_NAME_OPERATIONS(GFolderTitleView, UView)
  CmObject* clone() const override { return nullptr; }

 public:
  // Retains and observes the folder viewer.
  GFolderTitleView(const URectCoords& frame, GFolderViewer* folderViewer);
  ~GFolderTitleView() override;

  // The open folder's path with "/" between the names; empty without one.
  const CmStr& getTitle() const { return title; }
  void refresh();

  bool draw(const URectCoords& update) override;
  void update(CmObject* changedObject, int32_t code) override;

 private:
  GFolderViewer* folderViewer = nullptr;
  CmStr title;
};
