/*
 * Rebuilds a menu from the names in the installed content, for the categories or for one
 * category's sub-categories. For sub-menus the function calls itself once per named category, with
 * both flags off, so the nesting ends there.
 */
#include "editor/controllers/VsCategoryMenu.h"

#include "editor/EditorContent.h"
#include "framework/app/UMenu.h"
#include "framework/core/CmString.h"

void fillCategoryMenu(UMenu& menu, int32_t category, int32_t firstId, CmObject* target, bool withSubmenus,
                      bool withAll) {
  menu.removeAllItems();
  EditorContent* content = EditorContent::get();
  if (!content) return;
  const bool topLevel = category < 0;
  const auto nameOf = [&](int32_t number, CmStr& name) {
    return topLevel ? content->getCategoryName(number, name) : content->getSubCategoryName(category, number, name);
  };
  CmStr name;
  if (withAll && nameOf(-1, name)) menu.addItem(name.text(), firstId - 1, target);
  const int32_t count = topLevel ? content->countCategories() : content->countSubCategories(category);
  for (int32_t number = 0; number < count; ++number) {
    // A number without a name is skipped but still counts, so ids follow the content's numbering
    // and not the menu position.
    if (!nameOf(number, name)) continue;
    // The special entries ("-", the favourites) stand apart from the instruments.
    if (number == 2) menu.addSeparator();
    if (topLevel && withSubmenus) {
      // Sub-category 5 of category 3 gets the id 3 × 65536 + 5 = 196613.
      if (UMenu* sub = menu.addSubMenu(name.text())) fillCategoryMenu(*sub, number, number * 65536, target, false, false);
      continue;
    }
    menu.addItem(name.text(), firstId + number, target);
  }
}
