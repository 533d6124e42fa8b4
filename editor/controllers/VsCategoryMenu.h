// The program category menus of the editor's values, its controllers and the file browser: the
// categories, each with its sub-categories as a sub-menu whose items carry category × 65536 +
// sub-category, or as plain items; or the sub-categories of one category. The names come from
// the installed content (EditorContent); without it the menu stays empty.
#pragma once

#include <cstdint>

class CmObject;
class UMenu;

// `category` -1: the categories, item ids `firstId` + category (with sub-menus: category × 65536 +
// sub-category); otherwise that category's sub-categories, ids `firstId` + sub-category. With
// `withAll` the entry for all (id `firstId` - 1, named "All" by the tables) leads. The menu's
// items are replaced; `target` hears their selection.
void fillCategoryMenu(UMenu& menu, int32_t category, int32_t firstId, CmObject* target, bool withSubmenus,
                      bool withAll);
