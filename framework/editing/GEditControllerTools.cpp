// The edit controller's tool handling: the window's tool list, the tool index value, the tool
// commands, the stored tool state and the cursor; and the units' cross-hair broadcasts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/app/GAction.h"
#include "framework/core/FAttributes.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GTool.h"
#include "framework/editing/GViewer.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UCursor.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/values/UValueKinds.h"

namespace {

// Tools are matched by class name, because a viewer can hold a copy of a tool whose pointer
// differs from the unit's own object.
bool sameClass(const GTool* a, const GTool* b) { return std::strcmp(a->getClassName(), b->getClassName()) == 0; }

int32_t indexOfClass(const std::vector<GTool*>& tools, const GTool* tool) {
  for (size_t i = 0; i < tools.size(); ++i)
    if (sameClass(tools[i], tool)) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

// Appends to the list without clearing it, so callers pass an empty one; a tool already in it
// suppresses later ones of its class. Units with the tools A, B and B, C give A, B, C, where B is
// the first unit's object. The pointers carry no reference of their own.
bool GEditController::collectTools(std::vector<GTool*>& list, bool includeHidden) const {
  for (const GEditUnitController* unit : units)
    for (GTool* tool : unit->getTools()) {
      if (tool->isHidden() && !includeHidden) continue;
      if (indexOfClass(list, tool) < 0) list.push_back(tool);
    }
  return !list.empty();
}

void GEditController::resetToolIndex() {
  std::vector<GTool*> tools;
  collectTools(tools, true);
  // Without tools the count - 1 would be -1, so the maximum is held at 0.
  toolIndexValue->setMax(std::max(static_cast<int32_t>(tools.size()) - 1, 0));
  toolIndexValue->setValue(0);
}

GTool* GEditController::getSelectedTool() const {
  std::vector<GTool*> tools;
  collectTools(tools, true);
  const int32_t index = toolIndexValue ? toolIndexValue->getValue() : -1;
  // The range check also covers a window without tools, where the index 0 must give null.
  return index >= 0 && index < static_cast<int32_t>(tools.size()) ? tools[static_cast<size_t>(index)] : nullptr;
}

// Serves two senders. A change of the tool index value (code 1 only) becomes a setTool for the
// chosen tool; a changed tool passes its option to the viewers' copies, whatever the code. Both
// end here, and only other senders reach the base class.
void GEditController::update(CmObject* changedObject, int32_t code) {
  if (changedObject && changedObject == toolIndexValue) {
    if (code != 1) return;
    if (GTool* chosen = getSelectedTool()) setTool(chosen);
    refreshCursor();
    return;
  }
  if (auto* changedTool = dynamic_cast<GTool*>(changedObject)) {
    for (GEditUnitController* unit : units)
      for (UView* view : unit->getViews()) {
        auto* viewer = dynamic_cast<GViewer*>(view);
        GTool* copy = viewer ? viewer->getTool() : nullptr;
        // The sender itself and copies that already have the option are left alone, so setOption
        // is called only where the option really differs.
        if (copy && copy != changedTool && sameClass(copy, changedTool) &&
            copy->getCurrentOption() != changedTool->getCurrentOption())
          copy->setOption(changedTool->getCurrentOption());
      }
    refreshCursor();
    return;
  }
  FController::update(changedObject, code);
}

void GEditController::refreshCursor() {
  UControllerFacade* facade = UControllerFacade::get();
  if (!facade) return;
  const UPointCoords screen = facade->getMousePosition();
  for (GEditUnitController* unit : units) {
    if (!unit->getWindow()) continue;
    for (UView* view : unit->getViews()) {
      auto* viewer = dynamic_cast<GViewer*>(view);
      GTool* tool = viewer ? viewer->getTool() : nullptr;
      if (!tool) continue;
      // screenToLocal converts in place, so each viewer has to start from a fresh copy of the
      // screen point.
      UPointCoords local = screen;
      viewer->screenToLocal(local);
      URectCoords visible;
      // The first viewer whose visible part contains the pointer wins and ends the search; a
      // pointer outside all of them changes nothing.
      if (!viewer->getVisibleRect(visible) || !visible.contains(local)) continue;
      facade->setCursor(tool->getCursor(local), viewer);
      if (tool->isKindOf("GSelectTool")) tool->setCursorKind(0);
      viewer->mouseMove(local);
      return;
    }
  }
}

void GEditController::selectToolOfClass(const char* className) {
  std::vector<GTool*> tools;
  collectTools(tools, true);
  for (size_t i = 0; i < tools.size(); ++i)
    if (className && std::strcmp(tools[i]->getClassName(), className) == 0) {
      // Sets the index value instead of calling setTool, since update() derives the units' tool
      // from that value; a direct call would leave the value behind.
      toolIndexValue->setValueEx(static_cast<int32_t>(i), true);
      return;
    }
}

void GEditController::setToolOption(int32_t index) {
  GTool* tool = getSelectedTool();
  // An unchanged option ends here, so the views' copies and the cursor are not touched for
  // nothing.
  if (!tool || tool->getOptionIndex() == index) return;
  tool->setOptionByIndex(index);
  update(tool, 1);
}

// The answer 0 means either the first option or no selected tool.
int32_t GEditController::getToolOption() const {
  GTool* tool = getSelectedTool();
  return tool ? tool->getOptionIndex() : 0;
}

// Hidden tools count towards the minimum of two but get no item, so one visible and one hidden
// tool still give a menu item. The item's command is the tool's name, which doToolCommand looks up
// again.
void GEditController::addToolMenuItems(UContextMenu& menu) {
  std::vector<GTool*> tools;
  collectTools(tools, true);
  if (tools.size() <= 1) return;
  for (GTool* tool : tools) {
    if (tool->isHidden() || !tool->getName()) continue;
    const char* title = tool->getTitle() ? tool->getTitle() : tool->getName();
    menu.addCommand("Tool", tool->getName(), title, -1, 0, reinterpret_cast<CmObject*>(tool->getIcon()));
  }
}

bool GEditController::storeToolState(FAttributes& attributes) const {
  std::vector<GTool*> tools;
  if (!collectTools(tools, true)) return false;
  for (GTool* tool : tools)
    if (tool->getName()) attributes.setInt64(tool->getName(), tool->getOptionIndex());
  attributes.setInt64("SelectedToolIndex", toolIndexValue->getValue());
  return true;
}

bool GEditController::restoreToolState(FAttributes& attributes) {
  std::vector<GTool*> tools;
  int32_t index = 0;
  // Without tools or a stored index nothing is changed, not even the options.
  if (!collectTools(tools, true) || !attributes.queryInt32("SelectedToolIndex", index)) return false;
  // The state may come from a window with more tools: a stored index of 5 with a maximum of 3
  // selects the first tool.
  if (index > toolIndexValue->getMax()) index = 0;
  toolIndexValue->setValueEx(index, true);
  for (GTool* tool : tools) {
    int32_t option = 0;
    if (!tool->getName() || !attributes.queryInt32(tool->getName(), option)) continue;
    if (option == tool->getOptionIndex()) continue;
    tool->setOptionByIndex(option);
    // Called directly so that the viewers' copies take over the restored option too.
    update(tool, 1);
  }
  return true;
}

// Counts from the current tool of the first unit that has one, not from the index value. With
// checkOnly it returns before anything changes, answering only whether the command applies.
bool GEditController::doToolCommand(CmObject* actionObject, bool checkOnly) {
  auto* action = dynamic_cast<GAction*>(actionObject);
  if (!action) return false;
  std::vector<GTool*> tools;
  if (!collectTools(tools, true)) return false;
  GTool* current = nullptr;
  for (GEditUnitController* unit : units)
    if ((current = unit->getCurrentTool())) break;
  if (!current) return false;
  const int32_t index = indexOfClass(tools, current);
  if (index < 0) return false;
  const int32_t last = static_cast<int32_t>(tools.size()) - 1;
  const char* name = action->name().text();
  int32_t target = -1;
  if (action->name() == "Next Tool") {
    if (checkOnly) return true;
    // Both directions wrap: with three tools, next from index 2 gives 0 and previous from 0 gives
    // 2. With a single tool the target equals the index, so either command cycles that tool's
    // options.
    target = index < last ? index + 1 : 0;
  } else if (action->name() == "Previous Tool") {
    if (checkOnly) return true;
    target = index > 0 ? index - 1 : last;
  } else {
    int32_t number = 0;
    char tail = 0;
    // The extra %c detects trailing text: "Tool 3" yields one conversion and target 2, while "Tool
    // 3x" yields two and is looked up as a tool's name instead.
    if (std::sscanf(name, "Tool %d%c", &number, &tail) == 1 && number >= 1 && number <= 10) {
      target = number - 1;
    } else {
      for (size_t i = 0; i < tools.size() && target < 0; ++i)
        if (tools[i]->getName() && std::strcmp(tools[i]->getName(), name) == 0) target = static_cast<int32_t>(i);
      if (target < 0) return false;
    }
    if (checkOnly) return true;
  }
  if (target == index) {
    GTool* selected = tools[static_cast<size_t>(index)];
    const int32_t options = selected->countOptions();
    if (options > 0) {
      const int32_t option = selected->getOptionIndex();
      // The option after the last is the first again: with three options, 2 leads to 0. A tool
      // without options still counts as handled.
      selected->setOptionByIndex(option + 1 < options ? option + 1 : 0);
      update(selected, 1);
    }
  } else {
    toolIndexValue->setValueEx(target, true);
  }
  return true;
}

// --- The units' cross-hair broadcasts ------------------------------------------------------------

void GEditUnitController::showCrossHairInSiblings(const UPointCoords& point, CmObject* source, UView* sourceView) {
  for (UView* view : views) {
    auto* viewer = dynamic_cast<GViewer*>(view);
    if (!viewer || view == sourceView) continue;
    // windowToLocal converts in place, so each viewer gets its own copy of the window point.
    UPointCoords local = point;
    viewer->windowToLocal(local);
    viewer->showCrossHair(local, source, true, true);
  }
}

void GEditUnitController::updateCrossHairInSiblings(const UPointCoords& point, CmObject* source, UView* sourceView) {
  for (UView* view : views) {
    auto* viewer = dynamic_cast<GViewer*>(view);
    if (!viewer || view == sourceView) continue;
    UPointCoords local = point;
    viewer->windowToLocal(local);
    viewer->updateCrossHair(local, source, true);
  }
}

void GEditUnitController::hideCrossHairInSiblings(UView* sourceView) {
  // Views that are not GViewers are passed over, as in the other two broadcasts.
  for (UView* view : views)
    if (auto* viewer = dynamic_cast<GViewer*>(view); viewer && view != sourceView) viewer->hideCrossHair(true);
}
