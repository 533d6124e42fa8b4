/*
 * Joins an edit view for a text value with a drop button that offers the choices of a second
 * value, the list value. The button's own value reports a press to update(), which calls
 * openList(), as the down arrow key does. That shows either the menu the list value brings along
 * or a string list built from its texts; openValueMenu() is a separate way that builds a menu. A
 * choice is written to the list value first, and its text is then copied into the text value,
 * which the edit view shows.
 */
#include "framework/ui/widgets/UComboBox.h"

#include <cstring>
#include <new>
#include <vector>

#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UTextEdit.h"
#include "framework/ui/views/tree/UKeyCode.h"
#include "framework/ui/views/values/IMenu.h"
#include "framework/ui/views/values/UMenuValue.h"
#include "framework/ui/views/values/UValueKinds.h"
#include "framework/ui/widgets/UStringList.h"
#include "framework/ui/widgets/UUpDownBox.h"
#include "framework/ui/widgets/UValueMenu.h"
#include "framework/ui/windows/UPopupTracker.h"

// Finding one of these words in a style text clears its bits instead of setting them.
const UStyleWord UComboBox::kClearingWords[1] = {{"noTargetUpdateOnSelect", kUpdateTargetOnSelect}};

namespace {

constexpr int32_t kComboMaxRange = 100;

// Either way the caller gets one reference to release. The result is null if a new value cannot be
// allocated.
UValue* comboTextValueOr(UValue* given) {
  if (given) {
    given->addRef();
    return given;
  }
  return new (std::nothrow) UStringValue();
}

// The text value the control is built on, with one reference for the constructor to drop.
struct ComboTextValue {
  // Used as a temporary in the constructors' initializers: it lives until the UControl constructor
  // has returned and then drops its reference, so the control must hold its own by that time.
  explicit ComboTextValue(UValue* given) : value(comboTextValueOr(given)) {}
  ~ComboTextValue() {
    if (value) value->release();
  }
  ComboTextValue(const ComboTextValue&) = delete;
  ComboTextValue& operator=(const ComboTextValue&) = delete;
  UValue* value;
};

}  // namespace

UComboBox::UComboBox() { addDropButton(); }

UComboBox::UComboBox(const URectCoords& frame, int32_t style, UValue* textValue, UValue* list, const char* name)
    : UControl(frame, name, ComboTextValue(textValue).value) {
  setListValue(list);
  addDropButton();
  auto* edit = new UTextEdit(editFrame(), style, getValue(), name);
  edit->setAttachment(kAttachLeft | kAttachRight);
  setEditView(edit);
}

// The view is taken over without a further reference and gets the frame left of the drop button,
// whatever frame it came with.
UComboBox::UComboBox(const URectCoords& frame, UValue* textValue, UValue* list, UView* view)
    : UControl(frame, nullptr, ComboTextValue(textValue).value) {
  setListValue(list);
  addDropButton();
  setEditView(view);
}

// The list value is shared with the original, while the edit view is cloned. The drop button is
// made anew because its value must report to this combo.
UComboBox::UComboBox(const UComboBox& other)
    : UControl(other), popupHeight(other.popupHeight), flags32(other.flags32) {
  setListValue(other.listValue);
  addDropButton();
  if (other.editView) setEditView(dynamic_cast<UView*>(other.editView->clone()));
}

UComboBox::~UComboBox() { setListValue(nullptr); }

UComboBox* UComboBox::createFromSkin(const URectCoords& rect, int32_t style, const char* styleText,
                                     UValue* textValue, UValue* list, uint8_t alignment, const UFont* font) {
  URect frame(rect);
  if (UScheme* scheme = UScheme::getCurrent()) {
    // A width or height of 0 asks for the scheme's standard size; without a scheme it stays 0.
    if (frame.width() == 0) frame.right = frame.left + scheme->getMetric(UScheme::kDataFieldWidth);
    if (frame.height() == 0) frame.bottom = frame.top + scheme->getMetric(UScheme::kDataFieldHeight);
  }
  auto* combo = new (std::nothrow) UComboBox(frame, style, textValue, list, nullptr);
  if (!combo) return nullptr;
  if (styleText)
    for (const UStyleWord& word : kClearingWords)
      if (std::strstr(styleText, word.word)) combo->flags32 &= ~static_cast<int32_t>(word.bits);
  combo->setAlignment(alignment);
  if (font) combo->setFont(*font);
  return combo;
}

void UComboBox::addDropButton() {
  auto* pressed = new (std::nothrow) UIntValue(0, kComboMaxRange);
  if (!pressed) return;
  // Makes the combo the receiver of the button's changes, with the tag by which update()
  // recognizes them.
  pressed->setObject(this, kDropButtonTag, false);
  const URect& f = getFrame();
  dropButton = new UUpDownBox(URectCoords{f.width() - kButtonWidth, 0, f.width(), f.height() - 1}, UUpDownBox::kDown,
                              pressed, nullptr);
  // The button keeps the value from here on, so the reference from its creation is dropped.
  pressed->release();
  dropButton->setAttachment(kAttachRight);
  addSubview(dropButton);
}

URect UComboBox::editFrame() const { return URect(0, 0, getFrame().width() - kButtonWidth, getFrame().height()); }

void UComboBox::setEditView(UView* view) {
  // The view being replaced is released here, which is why a view passed in must come with a
  // reference for the combo.
  if (editView && editView->getParent() == this) {
    removeSubview(editView);
    editView->release();
  }
  editView = view;
  if (!editView) return;
  editView->setFrame(editFrame(), true);
  addSubview(editView);
}

void UComboBox::setListValue(UValue* value) {
  // Taking the new reference first keeps the value alive when the same one is set again. The
  // destructor passes null to drop the last one held.
  if (value) value->addRef();
  if (listValue) listValue->release();
  listValue = value;
}

void UComboBox::setFont(const UFont& font) {
  // An edit view of another type, or none, is left alone.
  if (auto* display = dynamic_cast<UTextDisplay*>(editView)) display->setFont(font);
}

void UComboBox::setAlignment(uint8_t alignment) {
  if (auto* edit = dynamic_cast<UTextEdit*>(editView)) edit->setAlignment(alignment);
}

void UComboBox::update(CmObject* changedObject, int32_t code) {
  auto* sender = dynamic_cast<UValue*>(changedObject);
  if (sender && sender != getValue()) {
    // The drop button holds its value at the maximum while pressed.
    if (sender->getTag() == kDropButtonTag && sender->getValue() != 0) openList();
    return;
  }
  // The edit view shows the text value; only its end concerns the combo.
  if (code == kDestroyed) UControl::update(changedObject, code);
}

bool UComboBox::keyDown(const UKeyCode& key) {
  if (key.virtualKey == UKeyCode::kDownArrow) {
    openList();
    return true;
  }
  return UView::keyDown(key);
}

void UComboBox::focusGained() {
  // The combo takes no typing itself, so the focus is passed on to the edit view.
  if (!editView) return;
  if (UControllerFacade* controller = UControllerFacade::get()) controller->setFocusView(editView);
}

UPointCoords UComboBox::popupPoint() const {
  // The popup opens at the combo's lower left corner, in screen coordinates.
  UPointCoords where{0, getHeight()};
  localToScreen(where);
  return where;
}

int32_t UComboBox::openList() {
  if (!listValue) return -1;
  // The popup handles events of its own, during which the combo or its list value could be
  // released; these references keep both alive until it returns.
  CmRef<UComboBox> hold = CmRef<UComboBox>::share(this);
  CmRef<UValue> holdList = CmRef<UValue>::share(listValue);
  auto* menuValue = dynamic_cast<UMenuValue*>(listValue);
  if (menuValue && menuValue->getMenu()) return openMenuOfValue();
  return openNumberList();
}

int32_t UComboBox::openMenuOfValue() {
  // The cast relies on openList() having checked the type and the menu.
  auto* menuValue = static_cast<UMenuValue*>(listValue);
  IMenu* menu = menuValue->getMenu();
  // Held until the end, because the chosen item is looked up after the popup has closed.
  menu->addRef();
  menuValue->menuOpens();
  menuValue->updateRange();
  const UPointCoords where = popupPoint();
  int32_t tag = 0;
  IMenuItem* chosen = nullptr;
  const int32_t index = menu->popup(where.x, where.y, -1, &tag, IMenu::kNoOpenTag, &chosen);
  if (index >= 0) {
    IMenuItem* item = menuValue->isTagMode() ? menu->getMenuItem(index) : nullptr;
    // In tag mode the item's tag becomes the value, otherwise its index: the third item with tag
    // 40 gives 40 or 2.
    listValue->setValue(item ? item->getItemTag() : index);
    CmStr text;
    listValue->toString(text);
    // A menu's choice always reaches the text value's controller.
    getValue()->editText(text.text());
    // Comes after the text edit, so the list value's controller already finds the new text.
    listValue->notifyController();
  }
  // Balances menuOpens(), also when nothing was chosen.
  menuValue->menuClosed();
  menu->release();
  return index;
}

int32_t UComboBox::openNumberList() {
  const std::vector<CmStr> texts = valueTextsOf(listValue);
  UScheme* scheme = getScheme();
  const int32_t width = getFrame().width() + (scheme ? scheme->getMetric(UScheme::kScrollbarWidth) : 0);
  CmRef<UStringList> list(new UStringList(URectCoords{0, 0, width, popupHeight}, kListStyle));
  for (const CmStr& text : texts) list->addString(text.text());
  const int32_t minimum = listValue->getMin();
  // Rows start at 0 and values at the minimum: with a minimum of 5, the value 7 selects row 2, and
  // choosing row 4 sets 9.
  list->setSelectedIndex(listValue->getValue() - minimum);
  UMatrixPopupTracker tracker(list.get());
  int32_t row = -1, column = -1;
  const bool chosen = tracker.runPopup(popupPoint(), row, column, 0) && row >= 0;
  if (chosen) {
    listValue->editValue(minimum + row);
    CmStr text;
    listValue->toString(text);
    // Unlike in the menu case, getUpdateTarget() has a say here in how the text is set.
    getValue()->setTextEx(text.text(), getUpdateTarget());
  }
  // The focus goes back to the edit view after a cancelled popup too, unless the view was detached
  // meanwhile.
  if (editView && editView->isAttached())
    if (UControllerFacade* controller = UControllerFacade::get()) controller->setFocusView(editView);
  return chosen ? row : -1;
}

int32_t UComboBox::openValueMenu() {
  if (!listValue) return -1;
  CmRef<UComboBox> hold = CmRef<UComboBox>::share(this);
  CmRef<UValue> holdList = CmRef<UValue>::share(listValue);
  IMenu* menu = buildValueMenu(listValue, nullptr, true, true);
  if (!menu) return -1;
  CmStr current;
  getValue()->toString(current);
  for (int32_t i = 0; i < menu->countItems(); ++i) {
    IMenuItem* item = menu->getMenuItem(i);
    // The item to check is found by comparing titles with the current text, so typed text that
    // matches no item leaves the menu without a new check mark.
    if (item && current.compare(item->getItemTitle()) == 0)
      item->setItemState(item->getItemState() | IMenuItem::kStateChecked);
  }
  const UPointCoords where = popupPoint();
  int32_t tag = 0;
  IMenuItem* chosen = nullptr;
  const int32_t index = menu->popup(where.x, where.y, -1, &tag, IMenu::kNoOpenTag, &chosen);
  // The menu was built for this call, and from here on just the index is needed.
  menu->release();
  if (index < 0) return index;
  // Relies on the menu listing the values in order from the minimum: with a minimum of 1, index 3
  // sets 4.
  listValue->editValue(listValue->getMin() + index);
  CmStr text;
  listValue->toString(text);
  getValue()->editText(text.text());
  return index;
}
