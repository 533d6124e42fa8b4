/*
 * Makes the views for progress bar and matrix elements of a skin and puts both maker functions
 * into the element-maker table. A static initializer does this at load time, and a direct call of
 * the installer sets the same two entries again. Each maker takes rectangle and value from the
 * build and the style from its node. The matrix maker also hands every declared column to the
 * column list and to the value's model before it creates the view over both.
 */
#include "framework/desk/windows/dialogs/USkinElementViews.h"

#include "framework/ui/skin/UIElementViews.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UColumnList.h"
#include "framework/ui/widgets/UMatrixView.h"
#include "framework/desk/windows/bridge/UMatrixValue.h"
#include "framework/desk/windows/dialogs/UProgressBar.h"

namespace {

UView* makeProgressBar(UIElementBuild& build) {
  auto& node = static_cast<UIProgressBarNode&>(build.node);
  auto* bar = new UProgressBar(build.rect, static_cast<uint32_t>(node.style));
  if (build.value != nullptr) bar->setValue(build.value);
  if (!node.title.empty()) bar->setLabel(node.title.c_str());
  return bar;
}

// A matrix needs the matrix value: its column model takes the columns the skin declares.
UView* makeMatrix(UIElementBuild& build) {
  if (build.value == nullptr || !build.value->isKindOf("UMatrixValue")) return nullptr;
  UPlugMatrixDef* model = static_cast<UMatrixValue*>(build.value)->getDef();
  UColumnList* columns = nullptr;
  // Only the first columns node counts: once the list exists, the loop condition ends the search.
  for (int32_t i = 0; i < build.node.countChildren() && columns == nullptr; ++i) {
    UIDescriptionNode* child = build.node.getChild(i);
    if (child->getKind() != UIDescriptionNode::kColumns) continue;
    columns = new UColumnList(static_cast<uint16_t>(static_cast<UIColumnsNode*>(child)->style));
    for (int32_t c = 0; c < child->countChildren(); ++c) {
      if (child->getChild(c)->getKind() != UIDescriptionNode::kColumn) continue;
      auto* column = static_cast<UIColumnNode*>(child->getChild(c));
      columns->addColumn(column->width, column->title.c_str(), column->minWidth);
      UBitmap* shown =
          (column->style & UIColumnNode::kBitmapStyle) != 0 ? elementBitmap(build, column->getData()) : nullptr;
      if (model != nullptr) model->declareColumn(column->getName().c_str(), column->style, column->just, shown);
    }
  }
  // The view takes the column list over, and a reference of its own on the value's model.
  if (model != nullptr) {
    // Runs after the last declareColumn, so the model is rebuilt with its full set of columns.
    model->rebuild();
    model->addRef();
  }
  return new UMatrixView(build.rect, static_cast<uint32_t>(static_cast<UIListBoxNode&>(build.node).style), model,
                         columns, 16, 0);
}

// The comma expression gives the void call a bool result, which lets it run as a static
// initializer.
[[maybe_unused]] const bool installed = (installSkinElementViews(), true);

}  // namespace

void installSkinElementViews() {
  setElementMaker(UIDescriptionNode::kProgressBar, &makeProgressBar);
  setElementMaker(UIDescriptionNode::kMatrix, &makeMatrix);
}
