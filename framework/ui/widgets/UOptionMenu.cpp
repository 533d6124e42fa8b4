/*
 * Shows the bound value's current choice beside a title and a drop-down button, and turns presses,
 * keys and wheel steps into edits of that value. A press goes from mouseDown to runPopup, which
 * opens a scrolling list, a menu built from the value's range or the value's own menu; keyDown and
 * the wheel part of handleMessage change the value directly. updateBounds sets the text area, and
 * fieldRect, dropDownRect and drawTitle work outward from it, so these have to change together.
 * The kPopupOpen bit links runPopup to the drawing of the button.
 */
#include "framework/ui/widgets/UOptionMenu.h"

#include <algorithm>

#include "framework/core/CmStr.h"
#include "framework/core/FMessage.h"
#include "framework/ui/graphics/UDrawPort.h"
#include "framework/ui/graphics/UPen.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/widgets/UValueMenu.h"
#include "framework/ui/windows/UPopupTracker.h"

namespace {

// Element numbers for UScheme::drawElement: drawBackground uses the two field ones, drawDropDown
// the panel for a closed button and the flat one while the popup is up.
constexpr int32_t kOptionFieldEnabled = 7;
constexpr int32_t kOptionFieldDisabled = 8;
constexpr int32_t kOptionPanel = 9;
constexpr int32_t kOptionFlatButton = 10;
constexpr uint32_t kOptionListStyle = 0x4000012;
// popupList falls back to this when popupSize has a height below 1.
constexpr int32_t kOptionListHeight = 100;
constexpr int32_t kOptionValueStyleUp = 4;  // a value style whose positive wheel steps go up

// Offsets from the centre: three segments of (from dx, from dy, to dx, to dy) per direction.
constexpr int32_t kTriangleSegments[4][3][4] = {
    {{-1, 0, -1, -1}, {0, -2, 0, 1}, {1, -3, 1, 2}},
    {{-1, -3, -1, 2}, {0, -2, 0, 1}, {1, -1, 1, 0}},
    {{-3, 1, 2, 1}, {-2, 0, 1, 0}, {-1, -1, 0, -1}},
    {{-2, -1, 3, -1}, {-1, 0, 2, 0}, {0, 1, 1, 1}},
};

// A view without a scheme of its own gets the current one; the callers still test the result for
// null.
UScheme* optionScheme(const UView& view) {
  UScheme* scheme = view.getScheme();
  return scheme ? scheme : UScheme::getCurrent();
}

}  // namespace

// kUpdateEnabling has no keyword, so a style word cannot switch it on. The size 14 is repeated in
// the header and has to grow with the table.
const UStyleWord UOptionMenu::kStyleKeywords[14] = {
    {"border", kBorder},           {"no-title", kNoTitle},         {"title-right", kTitleRight},
    {"size-display", kSizeDisplay}, {"led", kLed},                  {"transparent", kTransparentLook},
    {"nodropdown", kNoDropDown},   {"popdown", kPopDown},          {"commandmenu", kCommandMenu},
    {"menubreak", kMenuBreak},     {"popupselect", kPopupSelect}, {"rollover", kRolloverLook},
    {"invisible", kInvisibleLook}, {"hidefirst", kHideFirst},
};

void drawTriangleGlyph(UDrawDevice& port, const URectCoords& rect, int32_t direction) {
  if (direction < 0 || direction > 3) return;
  // For a button from 88 to 100, cx is 6 + 88 - 1 = 93; direction 3 then draws its top row from 91
  // to 95, the next from 92 to 94 and the tip at 93.
  const int32_t cx = (rect.right - rect.left) / 2 + rect.left - 1;
  const int32_t cy = (rect.bottom - rect.top) / 2 + rect.top;
  // The device's lines include their end point; each segment stops one short of its end, so the
  // rows are 5, 3 and 1 pixels and centred.
  const auto shortOf = [](int32_t from, int32_t to) { return to - (to > from) + (to < from); };
  for (const auto& s : kTriangleSegments[direction]) {
    port.moveTo(UPointCoords{cx + s[0], cy + s[1]});
    port.lineTo(UPointCoords{cx + shortOf(s[0], s[2]), cy + shortOf(s[1], s[3])});
  }
}

UOptionMenu::UOptionMenu() : UTextDisplay(URectCoords{}, 0, nullptr, nullptr) { setAlignment(kLeft); }

UOptionMenu::UOptionMenu(const URectCoords& frame, int32_t style, IMenu* menu, const char* title,
                         const UFont* textFont, bool tagMode)
    : UTextDisplay(frame, style, nullptr, title) {
  auto* value = new UMenuValue(menu, tagMode);
  setValue(value);
  value->release();  // the control keeps its own reference
  if (textFont) setFont(*textFont);
  setAlignment(kLeft);
  // Goes through the value's menu and not the argument, because a null argument is replaced by a
  // new empty menu.
  if (IMenu* own = value->getMenu(); own && has(kMenuBreak)) own->setMenuFlags(own->getMenuFlags() | 0x4);
  applyTitleRule();
  // Needed besides applyTitleRule, which returns early without a title or with kNoTitle and then
  // does not reach the updateBounds call inside sizeToFit.
  updateBounds();
}

UOptionMenu::UOptionMenu(const URectCoords& frame, int32_t style, UValue* value, const char* title,
                         const UFont* textFont)
    : UTextDisplay(frame, style, value, title) {
  if (textFont) setFont(*textFont);
  setAlignment(kLeft);
  applyTitleRule();
  updateBounds();
}

UOptionMenu::UOptionMenu(const UOptionMenu& other) : UTextDisplay(other), popupSize(other.popupSize) {}

// A shown title makes the control a focus target, since drawFocus puts its mark round that title,
// and fits the frame to both title and field unless kSizeDisplay is set.
void UOptionMenu::applyTitleRule() {
  if (!hasLabel() || has(kNoTitle)) return;
  setWantsFocus(true);
  if (!has(kSizeDisplay)) sizeToFit();
}

void UOptionMenu::setMenu(IMenu* menu) {
  auto* value = new UMenuValue(menu, false);
  // Controller and tag are taken over before setValue, because replacing the old value may drop
  // the last reference to it.
  if (UValue* old = getValue()) value->setObject(old->getController(), old->getTag(), false);
  setValue(value);
  value->release();
}

UMenuValue* UOptionMenu::getMenuValue() const {
  UValue* value = getValue();
  if (auto* menuValue = dynamic_cast<UMenuValue*>(value)) return menuValue;
  // Looks through one proxy only. A null value or a null target also ends as null, because
  // dynamic_cast passes null through.
  if (auto* proxy = dynamic_cast<UValueProxy*>(value)) return dynamic_cast<UMenuValue*>(proxy->getTarget());
  return nullptr;
}

IMenu* UOptionMenu::getMenu() const {
  UMenuValue* menuValue = getMenuValue();
  return menuValue ? menuValue->getMenu() : nullptr;
}

void UOptionMenu::getText(CmStr& out) const {
  if (!has(kCommandMenu)) {
    UTextDisplay::getText(out);
    return;
  }
  // A command menu shows its own title, not a choice.
  out = getName() ? getName() : "";
}

int32_t UOptionMenu::dataFieldBorder() const {
  UScheme* scheme = optionScheme(*this);
  return scheme ? scheme->getMetric(UScheme::kDataFieldBorder) : 0;
}

void UOptionMenu::updateBounds() {
  const URect before = getBounds();
  // Rollover and invisible controls use the whole frame as text area. The others give up the
  // button's width on the right: an area from 0 to 92 becomes 0 to 80 with the normal button and 0
  // to 85 with the LED one.
  if (has(kRolloverLook) || has(kInvisibleLook)) {
    setBounds(URect(getFrame().width(), getFrame().height()));
  } else {
    UTextDisplay::updateBounds();
    if (!has(kNoDropDown)) {
      URect area = getBounds();
      area.right -= buttonWidth();
      setBounds(area);
    }
  }
  if (getBounds().isNotEqual(before)) invalidateAll();
}

void UOptionMenu::sizeToFit() {
  if (!hasLabel() || has(kCommandMenu)) return;
  updateBounds();
  // With a 40-pixel label, an 80-pixel text area, the normal button and a border metric of 2, this
  // gives 40 + 80 + 4 + 12 + 4 = 140. The 4 covers the 3-pixel gap before a title on the right and
  // the extra pixel drawTitle adds to its rectangle.
  int32_t width = labelWidth() + getBounds().width() + 4 + buttonWidth();
  if (has(kBorder)) width += has(kLed) ? 1 : 2 * dataFieldBorder();
  if (width == getFrame().width()) return;
  URect placed = getFrame();
  placed.right = placed.left + width;
  if (UView* parent = getParent())
    parent->setSubviewFrame(this, placed, true);
  else
    setFrame(placed, false);
}

// --- Presses ---------------------------------------------------------------------------------

bool UOptionMenu::mouseDown(const UPointCoords& where) {
  (void)where;
  UValue* value = getValue();
  // A disabled or unbound control still reports the press as handled; it just opens nothing.
  if (!value || !value->isEnabled()) return true;
  runPopup();
  return true;
}

bool UOptionMenu::mouseDownOnBorder(const UPointCoords& where) {
  if (has(kRolloverLook)) return false;
  return mouseDown(where);
}

void UOptionMenu::runPopup() {
  // Held for the whole popup: a controller may remove the control while it is up.
  CmRef<UOptionMenu> hold = CmRef<UOptionMenu>::share(this);
  CmRef<UView> holdWindow = CmRef<UView>::share(getWindow());
  UPointCoords where{0, getFrame().height()};
  localToScreen(where);
  // Set before the redraw below, because drawDropDown reads it to pick the open button, and
  // cleared again before the closing redraw for the same reason.
  customBits |= kPopupOpen;
  bool redrawAfter = false;
  if (!(has(kTransparentLook) || has(kNoDropDown)) || has(kRolloverLook)) {
    redraw(getBounds());
    redrawAfter = true;
  }
  UMenuValue* menuValue = getMenuValue();
  IMenu* menu = menuValue ? menuValue->getMenu() : nullptr;
  // With kPopupSelect, the list opens when there is no menu, or when there is one but neither
  // kCommandMenu nor kUpdateEnabling is set. Without kPopupSelect, a missing menu is replaced by
  // one built from the value's range. Otherwise the value's own menu opens.
  if (!menu || (has(kPopupSelect) && !has(kCommandMenu) && !has(kUpdateEnabling))) {
    if (has(kPopupSelect))
      popupList(menuValue, menu, where);
    else
      popupRangeMenu(where);
  } else {
    const bool command = has(kCommandMenu);
    const bool updateEnabling = has(kUpdateEnabling);
    popupValueMenu(where, getValue(), has(kMenuBreak), command, [&](UMenuValue& opening, IMenu& shown) {
      if (updateEnabling) shown.updateEnabledStates();
      if (!command) opening.updateRange();
    });
  }
  customBits &= static_cast<uint8_t>(~kPopupOpen);
  // A rollover control that lost its highlight during the popup was already repainted by
  // mouseLeave. One that was taken out of its parent is not drawn either.
  if (has(kRolloverLook)) redrawAfter = redrawAfter && (getFlags() & kHilite);
  if (redrawAfter && getParent()) redraw(getBounds());
}

void UOptionMenu::popupList(UMenuValue* menuValue, IMenu* menu, const UPointCoords& where) {
  if (menuValue) {
    IOptionPopupProvider* provider = nullptr;
    // A provider takes over the whole choice: nothing is written back here after popupAt. The
    // release gives back the reference that queryInterface handed out.
    if (SUCCEEDED(menuValue->queryInterface(IID_OptionPopupProvider, reinterpret_cast<void**>(&provider))) &&
        provider) {
      provider->popupAt(where.x, where.y);
      provider->release();
      return;
    }
    menuValue->updateRange();
  }
  UValue* value = getValue();
  UScheme* scheme = optionScheme(*this);
  // A popup size that was set wins, then the field width, then the frame width; the scroll bar's
  // width comes on top.
  int32_t width = popupSize.width() >= 1 ? popupSize.width() : (fieldWidth >= 1 ? fieldWidth : getFrame().width());
  width += scheme ? scheme->getMetric(UScheme::kScrollbarWidth) : 0;
  const int32_t height = popupSize.height() >= 1 ? popupSize.height() : kOptionListHeight;
  CmRef<UStringList> list(new UStringList(URectCoords{0, 0, width, height}, kOptionListStyle));
  const int32_t current = value->getValue();
  // A menu implies a menu value, since runPopup takes it from there. In tag mode the value holds
  // an item's tag and not its row, so the current row is found by comparing tags.
  const bool tagMode = menu && menuValue->isTagMode();
  if (tagMode) {
    for (int32_t i = 0; i < menu->countItems(); ++i) {
      IMenuItem* item = menu->getMenuItem(i);
      list->addString(item ? item->getItemTitle() : "");
      if (item && item->getItemTag() == current) list->setSelectedIndex(i);
    }
  } else {
    // The texts are collected by walking the value itself through its range. Notification stays
    // off until the old number is back, so the walk does not pass for a series of changes. In a
    // range from 1 to 5 with 3 current, row 3 - 1 = 2 is selected.
    value->enableNotify(false);
    for (int32_t n = value->getMin(); n <= value->getMax(); ++n) {
      value->setValue(n);
      CmStr text;
      value->toString(text);
      list->addString(text.text());
    }
    value->setValue(current);
    value->enableNotify(true);
    list->setSelectedIndex(current - value->getMin());
  }
  UMatrixPopupTracker tracker(list.get());
  int32_t row = -1, column = -1;
  const UPointCoords at{where.x + popupSize.left, where.y + popupSize.top};
  // Without a picked row the value is left alone. Otherwise the row is turned back the way the
  // list was filled: into that item's tag, or into minimum plus row, so row 2 of a range from 1
  // gives 3.
  if (!tracker.runPopup(at, row, column, 0) || row < 0) return;
  if (tagMode) {
    if (IMenuItem* item = menu->getMenuItem(row)) value->editValue(item->getItemTag());
  } else {
    value->editValue(value->getMin() + row);
  }
}

void UOptionMenu::popupRangeMenu(const UPointCoords& where) {
  UValue* value = getValue();
  const bool command = has(kCommandMenu);
  IMenu* menu = buildValueMenu(value, nullptr, has(kMenuBreak), command);
  if (!menu) return;
  // Tags are one above the numbers so that number 0 is not the "no tag" of a command menu.
  for (int32_t i = 0; i < menu->countItems(); ++i)
    if (IMenuItem* item = menu->getMenuItem(i)) item->setItemTag(command ? 0 : item->getItemTag() + 1);
  const int32_t before = value->getValue();
  // Keeps the controller alive through the popup and the edits that follow it.
  CmRef<CmObject> holdController = CmRef<CmObject>::share(value->getController());
  int32_t tag = 0;
  IMenuItem* chosen = nullptr;
  const int32_t index =
      menu->popup(where.x, where.y, -1, &tag, command ? IMenu::kNoOpenTag : before + 1, &chosen);
  menu->release();
  if (index < 0) return;
  // The position decides, not the returned tag, which is 0 for each command item. With a minimum
  // of 5, index 2 gives 7, so the menu must keep the order of the range.
  const int32_t n = value->getMin() + index;
  const int32_t valueStyle = value->getStyle();
  // For these two styles the old number is written in a bracket of its own, and the new one
  // follows only when it differs. Other values get one plain edit, even when the choice is
  // unchanged.
  if (value->isEditBracketed() && (valueStyle == 2 || valueStyle == 4)) {
    value->beginEdit();
    value->editValue(before);
    value->endEdit();
    if (n != before) value->editValue(n);
  } else {
    value->editValue(n);
  }
}

// --- Keys and the wheel ----------------------------------------------------------------------

bool UOptionMenu::keyDown(const UKeyCode& key) {
  UValue* value = getValue();
  if (has(kCommandMenu) || !value || !value->isEnabled() || key.modifiers != 0) return false;
  const int32_t now = value->getValue();
  int32_t next = now;
  switch (key.virtualKey) {
    case UKeyCode::kEnd:
      next = value->getMax();
      break;
    case UKeyCode::kHome:
      next = value->getMin();
      break;
    case UKeyCode::kUpArrow:
    case UKeyCode::kPageUp:
    case UKeyCode::kPadSubtract:
      // Up means a smaller number. The clamp holds the ends: at a minimum of 0 another press gives
      // max(-1, 0) = 0, so nothing is edited, yet the key counts as handled.
      next = std::max(now - 1, value->getMin());
      break;
    case UKeyCode::kDownArrow:
    case UKeyCode::kPageDown:
    case UKeyCode::kPadAdd:
      next = std::min(now + 1, value->getMax());
      break;
    default:
      return false;
  }
  if (next != now) value->editValue(next);
  return true;
}

// Needs a bound value, which handleMessage has tested. What happens at the ends of the range is
// left to the value.
void UOptionMenu::step(int32_t direction) {
  UValue* value = getValue();
  if (direction > 0)
    value->increment();
  else
    value->decrement();
}

int32_t UOptionMenu::handleMessage(FMessage& message) {
  if (!message.isMessage("Wheel")) return UTextDisplay::handleMessage(message);
  UValue* value = getValue();
  const int64_t distance = message.getInt("Distance");
  if (message.getInt("Axis") == 2 || !value || !value->isEnabled() || has(kCommandMenu) || distance == 0) return 1;
  CmRef<UOptionMenu> hold = CmRef<UOptionMenu>::share(this);
  CmRef<UView> holdWindow = CmRef<UView>::share(getWindow());
  // Only the sign of the distance counts, so one message is one step, however large. A distance of
  // -240 gives sign -1 and direction 1, an increment; with kOptionValueStyleUp the same distance
  // decrements.
  const int32_t sign = distance > 0 ? 1 : -1;
  const int32_t direction = value->getStyle() == kOptionValueStyleUp ? sign : -sign;
  step(direction);
  CmStr text;
  value->toString(text);
  // A separator is not a choice, so landing on one steps once more in the same direction.
  if (equalsText(text, IMenuItem::kSeparatorTitle)) step(direction);
  return 1;
}

// --- Hover -----------------------------------------------------------------------------------

bool UOptionMenu::mouseEnter(const UPointCoords& where) {
  UTextDisplay::mouseEnter(where);
  if (!has(kRolloverLook)) return false;
  // The highlight has to change before the redraw, because draw and drawBackground read it to
  // decide whether face and arrow appear.
  setHilite(true);
  redraw(getBounds());
  return true;
}

bool UOptionMenu::mouseLeave(const UPointCoords& where) {
  (void)where;
  if (has(kRolloverLook)) {
    setHilite(false);
    redraw(getBounds());
  }
  return true;
}

bool UOptionMenu::mouseMove(const UPointCoords& where) {
  (void)where;
  return true;
}

// --- Drawing ---------------------------------------------------------------------------------

void UOptionMenu::redraw(const URectCoords& rect) {
  if (has(kInvisibleLook)) return;
  UTextDisplay::redraw(rect);
}

URect UOptionMenu::fieldRect() const {
  URect field = getBounds();
  if (!has(kNoDropDown)) field.right += buttonWidth();
  return field;
}

URect UOptionMenu::dropDownRect() const {
  const int32_t w = getFrame().width(), h = getFrame().height();
  // The rollover button lies inside the frame, as the text area leaves no room beside it: in a
  // frame 100 wide it spans 87 to 99, or 92 to 99 with kLed.
  if (has(kRolloverLook)) return URect(has(kLed) ? w - 8 : w - 13, 2, w - 1, h - 1);
  const URect& area = getBounds();
  URect button(area.right, area.top, area.right + buttonWidth(), area.bottom);
  if (has(kBorder) && !has(kLed)) {
    // A negative inset grows the rectangle, so the button covers the field's border except its
    // outermost pixel: with a border metric of 2, 80 to 92 becomes 79 to 93.
    button.inset(-(dataFieldBorder() - 1));
    // The default scheme's field bevel is one pixel wider than a skin's.
    if (getScheme() == UScheme::getDialog())
      button.inset(-1);
    else
      button.top += 1;
  }
  return button;
}

void UOptionMenu::drawDropDown(UDrawDevice& port) {
  URect button = dropDownRect();
  UScheme* scheme = optionScheme(*this);
  if (has(kLed)) {
    if (!has(kTransparentLook) && !has(kRolloverLook)) {
      port.setBrush(background);
      port.fillRect(button);
    }
    port.setPen(UPen(ledGadgetColor()));
  } else {
    if (scheme) {
      const bool open = isPopupOpen();
      scheme->drawElement(port, button, open ? kOptionFlatButton : kOptionPanel, nullptr);
      // Moves the triangle by rounding: a 12-pixel button centres at 12 / 2 = 6, a closed one at
      // 11 / 2 = 5, so the triangle shifts one pixel right while the popup is up.
      if (!open) button.right -= 1;
    }
    if (isValueEnabled() || !scheme)
      port.setPenColor(0);
    else
      port.setPen(scheme->getPen(UScheme::kLabelColorInactive));
  }
  drawTriangleGlyph(port, button, 3);
}

bool UOptionMenu::drawBackground(const URectCoords& update) {
  (void)update;
  if (has(kInvisibleLook)) return true;
  UDrawPort port(*this, true);
  if (!port.isValid()) return true;
  UScheme* scheme = optionScheme(*this);
  const bool enabled = isValueEnabled();
  if (has(kRolloverLook)) {
    // A rollover control has no face until it is both highlighted and enabled. Its text and arrow
    // come from draw, so this branch returns before the field, button and title.
    if ((getFlags() & kHilite) && enabled && scheme) {
      if (has(kTransparentLook))
        scheme->drawFrame(port, getBounds(), false);
      else
        scheme->drawElement(port, getBounds(), kOptionFieldEnabled, nullptr);
    }
    return true;
  }
  if (has(kNoDropDown) && !has(kBorder) && !hasLabel()) return true;
  URect field = fieldRect();
  if (has(kBorder)) {
    if (has(kLed)) {
      field.right += 1;
      field.bottom += 1;
      port.setPen(UPen(font.getColor()));
      port.frameRect(field);
    } else if (scheme) {
      field.inset(-dataFieldBorder());
      if (has(kTransparentLook))
        scheme->drawFrame(port, field, false);
      else
        scheme->drawElement(port, field, enabled ? kOptionFieldEnabled : kOptionFieldDisabled, nullptr);
    }
  }
  if (!has(kNoDropDown) || (has(kTransparentLook) && has(kBorder))) drawDropDown(port);
  drawTitle(port);
  return true;
}

void UOptionMenu::drawTitle(UDrawPort& port) {
  if (!hasLabel()) return;
  UFont label = labelFont();
  label.setMode(0);
  port.setFont(label);
  const int32_t width = labelWidth();
  URect full = fieldRect();
  full.inset(has(kBorder) && !has(kLed) ? -dataFieldBorder() : 0);
  // With a field ending at 92 and a border metric of 2, the full field ends at 94 and a title on
  // the right starts at 97.
  const int32_t x = has(kTitleRight) ? full.left - width - 2 : full.right + 3;
  port.drawTextInRect(getName(), URect(x, 0, x + width + 1, getFrame().height()), kLeft, 0);
}

bool UOptionMenu::draw(const URectCoords& update) {
  if (has(kInvisibleLook)) return true;
  UValue* value = getValue();
  // Tested before the rollover branch, so at the minimum a rollover control shows neither text nor
  // arrow.
  if (has(kHideFirst) && value && value->getValue() == value->getMin()) {
    if (!has(kTransparentLook)) {
      UDrawPort port(*this);
      port.setBrush(background);
      port.fillRect(URect(getWidth(), getHeight()));
    }
    return true;
  }
  if (!has(kRolloverLook)) return UTextDisplay::draw(update);
  UDrawPort port(*this);
  if (!port.isValid()) return true;
  const bool enabled = isValueEnabled();
  if ((getFlags() & kHilite) && enabled) drawDropDown(port);
  UScheme* scheme = optionScheme(*this);
  UFont shown = font;
  // A font set on the control wins over the scheme's label font, but the colour comes from the
  // scheme whenever there is one, so that a disabled control looks inactive.
  if (!(customBits & kCustomFont) && scheme) shown = scheme->getFont(UScheme::kLabelFont);
  if (scheme) shown.setColor(scheme->getColor(enabled ? UScheme::kLabelColor : UScheme::kLabelColorInactive));
  shown.setMode(0);
  port.setFont(shown);
  CmStr text;
  getText(text);
  URect area(getFrame().width(), getFrame().height());
  area.left += 3;
  port.drawTextInRect(text.text(), area, alignment, 0);
  return true;
}

void UOptionMenu::drawFocus(bool focused) {
  if (!has(kBorder) || has(kLed) || !hasLabel() || !isVisible()) return;
  UDrawPort port(*this, true);
  if (!port.isValid()) return;
  URect field = fieldRect();
  field.inset(-dataFieldBorder());
  const int32_t width = labelWidth();
  // Must agree with the position in drawTitle, or the mark would miss the title.
  const int32_t x = has(kTitleRight) ? field.left - width - 2 : field.right + 3;
  // Clearing the mark wipes the title it surrounds.
  if (drawFocusMark(port, URect(x - 1, 0, x + width + 1, getFrame().height() - 1), focused)) drawTitle(port);
}
