// The choices of any integer value as a menu: built from the value's range and texts, or the menu
// of a menu value, popped up at a screen point; the chosen one is set.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/core/CmStr.h"
#include "framework/ui/graphics/UPoint.h"

class CmObject;
class IMenu;
class UMenuValue;
class UValue;

// The value's text for each number of its range, the minimum's first. The value's dependents hear
// nothing of the walk, and the current number is back afterwards.
std::vector<CmStr> valueTextsOf(UValue* value);
// A new menu (one reference) of the value's range, one item per number with the value's text and
// the number as tag; the current number's item is checked unless noCheck. The value's dependents
// hear nothing of the walk. Null while no menu class is registered.
IMenu* buildValueMenu(UValue* value, CmObject* target, bool menuBreak, bool noCheck);
// The chosen index, or a negative number when cancelled. The choice goes to the value through its
// user setter, so its controller hears of it.
// A menu value is told that its menu opens (then `prepare` runs on its menu) and, afterwards,
// that it closed.
int32_t popupValueMenu(const UPointCoords& where, UValue* value, bool menuBreak, bool noCheck,
                       const std::function<void(UMenuValue&, IMenu&)>& prepare = {});
