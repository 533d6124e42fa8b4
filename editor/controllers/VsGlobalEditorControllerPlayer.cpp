// VsPlayerGlobalController: the player's program-load buttons and category menus of the rows.
#include <string>

#include "editor/VarnixEditor.h"
#include "editor/controllers/VsGlobalEditorController.h"
#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "plugin/SamplerInstrument.h"

namespace {

std::string playerRowName(const char* stem, int32_t row) { return stem + std::to_string(row + 1); }

}  // namespace

VsPlayerGlobalController::VsPlayerGlobalController(VarnixEditor* editor) : VsGlobalEditorController(editor) {
  for (int32_t n = 0; n < kRows; ++n) {
    addBoolValue(this, kLoadPatch + n, playerRowName("LoadPatch", n).c_str());
    categoryMenus[n] = new UMenu;
    subCategoryMenus[n] = new UMenu;
    if (editor) editor->fillCategoryMenu(categoryMenus[n], -1, 0, this, true);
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

void VsPlayerGlobalController::fillSubCategories(int32_t row) {
  auto* category = dynamic_cast<UMenuValue*>(findValueByTag(kProgCategory + row));
  auto* subCategory = dynamic_cast<UMenuValue*>(findValueByTag(kProgSubCategory + row));
  if (!category || !subCategory || !editor) return;
  editor->fillCategoryMenu(subCategoryMenus[row], category->getValue(), 0, this, false);
  subCategory->updateRange();
  subCategory->setValue(-1);
}

void VsPlayerGlobalController::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (value && value->getController() == this && value->getTag() >= kProgCategory &&
      value->getTag() < kProgCategory + kRows) {
    fillSubCategories(value->getTag() - kProgCategory);
    return;
  }
  VsGlobalEditorController::update(changedObject, code);
}

int32_t VsPlayerGlobalController::handleMessage(FMessage& message) {
  if (!message.isMessage("Switch Mouse Down")) return VsGlobalEditorController::handleMessage(message);
  if (!message.getObject("Control")) return -1;
  const int64_t row = message.getInt("Tag") - kLoadPatch;
  if (row < 0 || row >= kRows) return 1;
  // The content popup that offers the row's programs comes with the editor's content commands;
  // until then nothing is chosen, and the row stays as it is.
  return 1;
}
