// VarnixEditor: the editor's value table and controllers, the skin's lookups (values, controllers,
// custom views, conditions, view messages), the trackball's listener, key marks, the channel
// radio, the editor's switches and the output, category and sample menus.
#include "editor/VarnixEditor.h"
#include "editor/VarnixPlayerEditor.h"

void VarnixEditor::registerValues() {}

int32_t VarnixEditor::handleViewMessage(FMessage& message) {
  (void)message;
  return 0;
}

UValue* VarnixEditor::findValue(const char* name) {
  (void)name;
  return nullptr;
}

bool VarnixEditor::testCondition(const char* name) {
  (void)name;
  return false;
}

FControllerInterface* VarnixEditor::findController(const char* name) {
  (void)name;
  return nullptr;
}

VsEditorController* VarnixEditor::findNamedController(const char* name, const char* className) {
  (void)name, (void)className;
  return nullptr;
}

UView* VarnixEditor::createView(CmObject* node, void* extra) {
  (void)node, (void)extra;
  return nullptr;
}

void VarnixEditor::valueChanged(TrackballView* view) { (void)view; }

void VarnixEditor::setShowSampleRange(bool on) { (void)on; }

void VarnixEditor::setPatternFill(bool on) { (void)on; }

bool VarnixEditor::getPatternFill() { return true; }

void VarnixEditor::fillOutputMenu(UMenu* menu, int32_t kind, int32_t firstId, CmObject* target) {
  (void)menu, (void)kind, (void)firstId, (void)target;
}

void VarnixEditor::fillCategoryMenu(UMenu* menu, int32_t category, int32_t firstId, CmObject* target,
                                    bool withSubmenus) {
  (void)menu, (void)category, (void)firstId, (void)target, (void)withSubmenus;
}

int32_t VarnixEditor::fillSampleMenu(UMenu* menu, ProgramNode* node, int32_t firstId, Zone* currentSample) {
  (void)menu, (void)node, (void)firstId, (void)currentSample;
  return -1;
}

void VarnixEditor::markKeys(bool switches) { (void)switches; }

void VarnixEditor::selectChannelValues() {}

VsEditorController* VarnixPlayerEditor::createGlobalController() { return nullptr; }
