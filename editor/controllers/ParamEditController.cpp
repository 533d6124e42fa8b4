/*
 * Runs the edit dialog for one entry of a user parameter set and writes the choices straight into
 * that entry. The constructor builds the program menu and fills the values from the entry; later
 * changes arrive in update, which separates the curve view from the tagged values and sorts the
 * latter by tag. The programs and paths lists run in parallel, and a menu id is an offset into
 * both. The curve view and the preset calls work on the same envelope, obtained from the set.
 */
#include "editor/controllers/ParamEditController.h"

#include <cstring>
#include <new>
#include <string>

#include "editor/commands/EditorCommandTexts.h"
#include "editor/controllers/CPresetController.h"
#include "editor/views/XFadeEditorView.h"
#include "engine/model/ProgramNode.h"
#include "engine/model/VsUserParamSet.h"
#include "engine/model/XFadeEnvelope.h"
#include "framework/app/UMenu.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/tree/UViewElement.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/windows/UModalDialog.h"
#include "support/VstPresetStore.h"

namespace {
std::string nameOf(const ProgramNode& node) {
  char name[ProgramNode::kNameSize] = {};
  node.getName(name);
  return name;
}

constexpr int32_t kParamModeRelative = 2;
constexpr int32_t kParamModeAbsolute = 1;
constexpr int32_t kLastZoneTargetId = 256;
}  // namespace

ParamEditController::ParamEditController(VarnixEditor* editor, VsUserParamSet* set, int32_t index, ProgramNode* top)
    : VsEditorController(editor), set(set), index(index), top(top) {
  presets = new CPresetController(&VstPresetStore::shared(), kPresetCategory, this, 0);
  patchMenu = new UMenu;
  // The path list must be filled before refreshPatch, at the end of the constructor, searches it.
  if (top) addPrograms(*patchMenu, top, "");
  addStringValue(this, kPatchUrl, "patchUrl");
  addValue(new UMenuValue(patchMenu, true), this, kPatchSelect, "patchSelect");
  if (auto* mode = dynamic_cast<UStringListValue*>(addStringListValue(this, kParamMode, "paramMode"))) {
    static const char* const kModes[] = {"Absolute", "Relative", nullptr};
    mode->addItems(kModes);
  }
  addBoolValue(this, kCloseDialog, "closeDialog");
  const VsUserParam* e = set ? set->entry(index) : nullptr;
  // The mode sits in the upper byte of the type, while the list counts from 0: a type of 0x0205
  // gives 2 and selects item 1, "Relative". Another upper byte, or a missing entry, selects
  // "Absolute".
  setIntByTag(kParamMode, e && (e->type >> 8) == kParamModeRelative ? 1 : 0);
  // The mode can be changed for targets 0 to 256 inclusive; a missing entry disables it too.
  enableByTag(kParamMode, e && e->target >= 0 && e->target <= kLastZoneTargetId);
  refreshPatch();
}

ParamEditController::~ParamEditController() {
  // A view that is still there must not go on notifying a deleted controller.
  if (curveView) curveView->removeDependent(this);
  if (presets) presets->release();
  if (patchMenu) patchMenu->release();
}

XFadeEnvelope* ParamEditController::getCurve() const { return set ? set->curve(index, true) : nullptr; }

// "All" for the node, then after a separator a sub-menu per child built the same way.
void ParamEditController::addPrograms(UMenu& menu, ProgramNode* node, const std::string& path) {
  // The id uses the list size before the push, so it matches the position this node is about to
  // get: 1000 for the first, 1001 for the next.
  menu.addItem(editor_texts::tr("All"), kFirstPath + static_cast<int32_t>(paths.size()), nullptr);
  programs.push_back(node);
  paths.push_back(path);
  if (node->getChildCount() == 0) return;
  menu.addSeparator();
  // Paths name the programs from the top program down, each name closed by a separator, as the
  // set resolves them.
  const std::string prefix = path.empty() ? nameOf(*node) + "/" : path;
  for (int32_t i = 0; i < node->getChildCount(); ++i) {
    ProgramNode* child = node->childAt(i);
    if (!child) continue;
    const std::string name = nameOf(*child);
    // With a top program "Kit", its child "Drums" and a grandchild "Kick", the paths are "",
    // "Kit/Drums/" and "Kit/Drums/Kick/".
    if (UMenu* sub = menu.addSubMenu(name.c_str())) addPrograms(*sub, child, prefix + name + "/");
  }
}

void ParamEditController::refreshPatch() {
  const VsUserParam* e = set ? set->entry(index) : nullptr;
  const char* path = e ? e->patch : "";
  setStringByTag(kPatchUrl, path[0] != 0 ? path : (top ? nameOf(*top).c_str() : ""));
  // A stored path that matches none of those offered leaves position 0 selected, while the text
  // value still shows the stored path.
  int32_t position = 0;
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i] == path) position = static_cast<int32_t>(i);
  setIntByTag(kPatchSelect, kFirstPath + position);
}

void ParamEditController::choosePatch(int32_t id) {
  const int32_t position = id - kFirstPath;
  VsUserParam* e = set ? set->entry(index) : nullptr;
  if (!e || position < 0 || position >= static_cast<int32_t>(paths.size())) return;
  // The old node is dropped so that it cannot stay paired with the new path; resolvePatch has to
  // follow setPatch because it works from the stored path.
  e->patchNode = nullptr;
  set->setPatch(index, programs[static_cast<size_t>(position)] == top ? "" : paths[static_cast<size_t>(position)].c_str());
  set->resolvePatch(index, top);
  refreshPatch();
}

UValue* ParamEditController::findValue(const char* name) {
  if (name && paramType && std::strcmp(name, "paramType") == 0) return paramType;
  return VsEditorController::findValue(name);
}

FControllerInterface* ParamEditController::findController(const char* name) {
  return name && std::strcmp(name, "presets") == 0 ? presets : nullptr;
}

UView* ParamEditController::createView(CmObject* node, void* extra) {
  (void)extra;
  auto* element = dynamic_cast<UViewElement*>(node);
  // One curve view at a time: while curveView is set, a further request gets null.
  if (!element || !element->getName() || std::strcmp(element->getName(), "XFadeEditor") != 0 || curveView) return nullptr;
  curveView = new XFadeEditorView(element->getRect(), this, 0, getCurve(), XFadeEditorView::kFixedEnds);
  // As a dependent, the controller hears kDestroyed in update and clears its pointer there.
  curveView->addDependent(this);
  return curveView;
}

void ParamEditController::update(CmObject* sender, int32_t code) {
  if (curveView && sender == curveView) {
    if (code == UView::kDestroyed) {
      curveView->removeDependent(this);
      curveView = nullptr;
    }
    return;
  }
  auto* value = dynamic_cast<UValue*>(sender);
  if (!value) return;
  if (value->getTag() == kPatchSelect) {
    choosePatch(value->getValue());
  } else if (value->getTag() == kCloseDialog && value->getValue() != 0) {
    // Back at 0 the value can be set again, and a notice for the 0 itself fails the test above.
    value->setValue(0);
    // The dialog is the window the curve editor sits in.
    if (auto* dialog = curveView ? dynamic_cast<UModalDialog*>(curveView->getWindow()) : nullptr) dialog->close();
  } else if (value->getTag() == kParamMode) {
    // The low byte of the type is kept: 0x0105 becomes 0x0205 when "Relative" is chosen.
    if (VsUserParam* e = set ? set->entry(index) : nullptr)
      e->type = static_cast<uint16_t>((e->type & 0xFF) | ((value->getValue() == 1 ? kParamModeRelative : kParamModeAbsolute) << 8));
  }
}

void ParamEditController::valueChanged(XFadeEditorView* view) {
  // The curve is edited in place; the instrument maps the next knob move through it.
  (void)view;
}

bool ParamEditController::presetEvent(int32_t kind, VstPresetEntry* entry, int32_t cookie) {
  (void)cookie;
  XFadeEnvelope* curve = getCurve();
  if (!entry || !curve) return false;
  if (kind == kStore) {
    // The entry gets a copy, so later edits of the curve leave the stored preset as it was.
    auto* copy = new (std::nothrow) XFadeEnvelope(*curve);
    if (!copy) return false;
    VstPresetStore::setEntryItem(entry, copy);
    return true;
  }
  if (kind == kLoad) {
    const auto* chosen = dynamic_cast<const XFadeEnvelope*>(entry->item);
    if (!chosen) return false;
    // The contents are copied into the set's own envelope, so pointers to it stay valid; the view
    // is then given the same object again to show them.
    curve->copyFrom(*chosen);
    if (curveView) curveView->setEnvelope(curve);
    return true;
  }
  return false;
}
