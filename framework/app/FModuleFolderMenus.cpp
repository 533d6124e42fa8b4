/*
 * Copies the names of a folder's modules, in folder order, into a newly made list value or menu
 * that does not follow later changes of the folder.
 */
#include "framework/app/FModuleFolderMenus.h"

#include "framework/app/UMenu.h"
#include "framework/core/CmStr.h"
#include "framework/runtime/FModuleBase.h"
#include "framework/runtime/FModuleFolder.h"
#include "framework/ui/views/values/UValueKinds.h"

UStringListValue* makeModuleNameList(const FModuleFolder& folder, const char* firstText) {
  auto* list = new UStringListValue();
  if (firstText != nullptr) {
    list->addItem(firstText);
    list->addItem(UMenu::kSeparator);
  }
  CmStr name;
  for (int32_t i = 0; i < folder.moduleCount(); ++i) {
    folder.moduleAt(i)->getName(name);
    list->addItem(name.text());
  }
  return list;
}

UMenu* makeModuleMenu(const FModuleFolder& folder, CmObject* target) {
  auto* menu = new UMenu();
  CmStr name;
  for (int32_t i = 0; i < folder.moduleCount(); ++i) {
    folder.moduleAt(i)->getName(name);
    // The tag leads back to the module through moduleAt only while the folder's order is
    // unchanged.
    menu->addItem(name.text(), i, target);
  }
  return menu;
}
