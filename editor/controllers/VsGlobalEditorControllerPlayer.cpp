// VsPlayerGlobalController: the player's program-load buttons and category menus of the rows; a
// button opens the content popup and the row's channel loads what was picked.
#include <string>

#include "editor/EditorContent.h"
#include "editor/VarnixEditor.h"
#include "editor/commands/ContentPopupSelector.h"
#include "editor/commands/EditorCommandTexts.h"
#include "editor/controllers/VsGlobalEditorController.h"
#include "engine/model/ProgramNode.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "plugin/SamplerInstrument.h"

namespace {

// Extends every row of the table with a load button and a pair of category menus. A changed
// category comes in through update and refills that row's sub category menu. A press on the button
// arrives as a message; handleMessage opens the content popup, narrowed by the row's two menus,
// and passes a picked node to loadChosen. That makes the row the current part before it runs a
// command or opens a file. Value names are a stem and the row number from 1.
std::string playerRowName(const char* stem, int32_t row) { return stem + std::to_string(row + 1); }

}  // namespace

VsPlayerGlobalController::VsPlayerGlobalController(VarnixEditor* editor) : VsGlobalEditorController(editor) {
  for (int32_t n = 0; n < kRows; ++n) {
    addBoolValue(this, kLoadPatch + n, playerRowName("LoadPatch", n).c_str());
    categoryMenus[n] = new UMenu;
    subCategoryMenus[n] = new UMenu;
    if (editor) editor->fillCategoryMenu(categoryMenus[n], -1, 0, this, true);
    // The category is set to 0 before fillSubCategories reads it. Both menu values must be
    // registered by then, since that method finds them by tag and returns early if either is
    // absent.
    if (UValue* category =
            addValue(new UMenuValue(categoryMenus[n], true), this, kProgCategory + n, playerRowName("progCategory", n).c_str()))
      category->setValue(0);
    addValue(new UMenuValue(subCategoryMenus[n], true), this, kProgSubCategory + n,
             playerRowName("progSubCategory", n).c_str());
    fillSubCategories(n);
  }
}

VsPlayerGlobalController::~VsPlayerGlobalController() {
  for (int32_t n = 0; n < kRows; ++n) {
    if (categoryMenus[n]) categoryMenus[n]->release();
    if (subCategoryMenus[n]) subCategoryMenus[n]->release();
  }
}

// The value's range is updated after the menu is refilled, because the number of entries may
// differ. The choice then goes to -1, so that a pick made under the former category does not
// linger.
void VsPlayerGlobalController::fillSubCategories(int32_t row) {
  auto* category = dynamic_cast<UMenuValue*>(findValueByTag(kProgCategory + row));
  auto* subCategory = dynamic_cast<UMenuValue*>(findValueByTag(kProgSubCategory + row));
  if (!category || !subCategory || !editor) return;
  editor->fillCategoryMenu(subCategoryMenus[row], category->getValue(), 0, this, false);
  subCategory->updateRange();
  subCategory->setValue(-1);
}

// Takes the category tags for itself, so tag 1018 refills row 2; everything else, the editor's
// change codes included, goes to the table's own handling.
void VsPlayerGlobalController::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (value && value->getController() == this && value->getTag() >= kProgCategory &&
      value->getTag() < kProgCategory + kRows) {
    fillSubCategories(value->getTag() - kProgCategory);
    return;
  }
  VsGlobalEditorController::update(changedObject, code);
}

// Returns -1 for a press without a "Control" and 1 otherwise, even when the tag belongs to no row.
// Tag 1003 means row 3.
int32_t VsPlayerGlobalController::handleMessage(FMessage& message) {
  if (!message.isMessage("Switch Mouse Down")) return VsGlobalEditorController::handleMessage(message);
  if (!message.getObject("Control")) return -1;
  const int64_t row = message.getInt("Tag") - kLoadPatch;
  if (row < 0 || row >= kRows || !editor) return 1;
  const auto r = static_cast<int32_t>(row);
  // Below the button; the popup lives on the screen.
  auto* control = dynamic_cast<UView*>(message.getObject("Control"));
  UPointCoords where{0, control ? control->getHeight() : 0};
  if (control) control->localToScreen(where);
  // The row's category menus narrow the popup; the category of the row's program comes first.
  ContentPopupSelector::Key filterKey{findValueByTag(kProgCategory + r)->getValue(),
                                      findValueByTag(kProgSubCategory + r)->getValue()};
  SamplerInstrument* plugin = getInstrument();
  const ProgramNode* program = plugin ? plugin->programAt(plugin->getPartProgram(r)) : nullptr;
  ContentPopupSelector::Key programCategory;
  // Stays unused if the row has no program; the popup then gets a null pointer in its place.
  if (program) programCategory = ContentPopupSelector::Key{program->category, program->subCategory};
  CmRef<CmObject> chosen(editor->selectContent(where, &filterKey, program ? &programCategory : nullptr));
  if (chosen) loadChosen(r, chosen.get());
  return 1;
}

// The row becomes the current part first, because neither interpretCommand nor openFile is told
// which row asked.
void VsPlayerGlobalController::loadChosen(int32_t row, CmObject* node) {
  SamplerInstrument* plugin = getInstrument();
  EditorContent* content = EditorContent::get();
  if (!plugin || !content || !editor) return;
  if (row != plugin->getCurrentPart()) plugin->setCurrentPart(row);
  CmStr category;
  CmStr name;
  if (content->getNodeCommand(node, category, name)) {
    editor->interpretCommand(category.text(), name.text());
    return;
  }
  // The question is skipped once the stored setting is no longer 0. The tick box is stored after
  // "Load" alone: cancelling returns first, so a tick made there is forgotten.
  if (node->isKindOf("ArchiveRoot") && editor_texts::setting("import", "DontAskForBankLoading", 0) == 0) {
    uint8_t dontAsk = 0;
    if (editor_texts::ask("Are you sure you want to load the entire bank?", "Load", "Cancel", nullptr, &dontAsk) != 1)
      return;
    editor_texts::storeSetting("import", "DontAskForBankLoading", dontAsk ? 1 : 0);
  }
  CmStr path;
  if (content->getNodeLoadPath(node, path)) editor->openFile(path.text(), true, false);
}
