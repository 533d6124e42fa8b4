#include "framework/editing/GToolbox.h"

#include <algorithm>
#include <new>
#include <vector>

#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/editing/GEditController.h"
#include "framework/editing/GTool.h"
#include "framework/ui/graphics/ISkinLookup.h"
#include "framework/ui/graphics/UBitmap.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/URadioGroup.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/ui/Window.h"

// Made by name as a button without a tool; its record names CmObject as the parent, as the stored
// class records have it.
CM_CLASS_INFO_RECORD(GToolButton, CmObject, &::cm::createInstance<GToolButton>, 0)

namespace {

UBitmap* toolboxBitmap(const char* name) {
  ISkinLookup* skin = ISkinLookup::get();
  return skin ? skin->findBitmap(name) : nullptr;
}

// The size of one button cut from a four-frame strip; `trim` leaves out the strip's last pixel.
URectCoords toolboxButtonRect(UBitmap* bitmap, int32_t trim) {
  if (!bitmap) return {0, 0, 30, 30};
  return {0, 0, bitmap->getWidth() - trim, (bitmap->getHeight() - trim) / 4};
}

}  // namespace

// --- GToolButton ---------------------------------------------------------------------------------

GToolButton::GToolButton(const URectCoords& frame, UBitmap* bitmap, GTool* tool, int32_t style, UValue* value)
    : UIconSwitch(frame, bitmap, tool ? tool->getIcon() : nullptr, style | kToolButtonStyle, value), tool(tool) {
  if (!tool) return;
  tool->addRef();
  if (const char* title = tool->getTitle()) {
    setHelpText(title);
    setName(title);
  }
  if (tool->countOptions() > 0) {
    tool->addDependent(this);
    showToolIcon();
  }
  if (UValue* own = getValue()) own->setImmediateNotify(false);
}

GToolButton::GToolButton(const GToolButton& other) : UIconSwitch(other), tool(other.tool) {
  if (!tool) return;
  tool->addRef();
  if (tool->countOptions() > 0) tool->addDependent(this);
}

GToolButton::~GToolButton() {
  if (!tool) return;
  tool->removeDependent(this);
  tool->release();
}

void GToolButton::showToolIcon() {
  const GToolOption* option = tool->optionAt(tool->getOptionIndex());
  UBitmap* wanted = option && option->icon ? option->icon : tool->getIcon();
  if (wanted != getIcon()) setIcon(wanted);
}

void GToolButton::update(CmObject* changedObject, int32_t code) {
  if (!tool || changedObject != tool) {
    UIconSwitch::update(changedObject, code);
    return;
  }
  showToolIcon();
}

bool GToolButton::mouseDown(const UPointCoords& where) {
  UValue* own = getValue();
  if (!tool || tool->countOptions() == 0 || !own || own->getValue() != own->getMax())
    return UIconSwitch::mouseDown(where);
  popupOptions();
  return true;
}

void GToolButton::popupOptions() {
  addRef();  // the menu's loop may rebuild the views
  CmRef<GToolButton> hold(this);
  UMenu menu;
  int32_t checked = tool->getOptionIndex();
  if (checked < 0 || checked >= tool->countOptions()) checked = 0;
  for (int32_t i = 0; i < tool->countOptions(); ++i) {
    const GToolOption* option = tool->optionAt(i);
    menu.addItem(option ? option->name.text() : "", i, nullptr);
  }
  UPointCoords corner{0, getHeight()};
  localToScreen(corner);
  const int32_t chosen = menu.popup(corner.x, corner.y, checked);
  if (chosen < 0 || chosen == checked) return;
  tool->setOptionByIndex(chosen);
  CmObject* target = getValue() ? getValue()->getController() : nullptr;
  if (!target)
    for (UView* up = getParent(); up && !target; up = up->getParent())
      if (auto* control = dynamic_cast<UControl*>(up); control && control->getValue())
        target = control->getValue()->getController();
  if (target) target->update(tool, 1);
}

// --- GToolPopup ----------------------------------------------------------------------------------

int32_t GToolPopup::columnsFor(int32_t toolCount) { return std::max(kMinimumColumns, (toolCount + 1) / 2); }

GToolPopup::GToolPopup(GEditController* controller, bool openedByRightClick)
    : UPopupWindow(URectCoords{0, 0, 1, 1}, kPopupStyle), controller(controller),
      openedByRightClick(openedByRightClick ? 1 : 0) {
  // Opened by the command it goes when the user clicks elsewhere. Opened by a right click it holds
  // the pointer until the release closes it: an activation that the window under it still had on
  // its way must not take it away under the held button.
  if (!openedByRightClick) state |= kCloseOnDeactivate;
  UBitmap* bitmap = toolboxBitmap("bmOnOffButtonToolBox");
  const URectCoords button = toolboxButtonRect(bitmap, 1);
  const int32_t width = button.right, height = button.bottom;
  if (bitmap && controller) {
    std::vector<GTool*> tools;
    controller->collectTools(tools, false);
    const int32_t columns = columnsFor(static_cast<int32_t>(tools.size()));
    URectCoords rect = button;
    for (size_t i = 0; i < tools.size(); ++i) {
      auto* made = new (std::nothrow) GToolButton(rect, bitmap, tools[i], 0, nullptr);
      if (!made) continue;
      made->setFrame(rect, false);  // the switch took the strip's whole width
      if (UValue* value = made->getValue()) value->setObject(this, static_cast<int32_t>(i), false);
      addSubview(made);  // the popup takes our reference
      const bool rowEnds = static_cast<int32_t>(i % columns) == columns - 1;
      rect = rowEnds ? URectCoords{0, rect.top + height, width, rect.bottom + height}
                     : URectCoords{rect.left + width, rect.top, rect.right + width, rect.bottom};
    }
  }
  sizeToFit(0, 0);
  UPointCoords mouse = UController::instance ? UController::instance->getMousePosition() : UPointCoords{};
  // Half a button width up and left of the pointer, on both axes.
  URectCoords frame{mouse.x - width / 2, mouse.y - width / 2, 0, 0};
  frame.right = frame.left + getWidth();
  frame.bottom = frame.top + getHeight();
  const URectCoords desk = UDesktop::getDesktopRect();
  if (frame.right - frame.left <= desk.right - desk.left && frame.bottom - frame.top <= desk.bottom - desk.top) {
    const int32_t dx = frame.left < desk.left ? desk.left - frame.left : std::min(0, desk.right - frame.right);
    const int32_t dy = frame.top < desk.top ? desk.top - frame.top : std::min(0, desk.bottom - frame.bottom);
    frame = {frame.left + dx, frame.top + dy, frame.right + dx, frame.bottom + dy};
  }
  setPosition(UPointCoords{frame.left, frame.top});
  if (UController::instance) UController::instance->setCursor(nullptr, nullptr);
  open();
  // The right button is still down over the window it was pressed in, which would get the
  // release: the popup takes the pointer, so the release (and the moves before it) reach it.
  if (this->openedByRightClick && getHandle()) plat::ui::setCapture(getHandle());
}

void GToolPopup::update(CmObject* changedObject, int32_t code) {
  if (!controller || code != 1) {
    UPopupWindow::update(changedObject, code);
    return;
  }
  if (auto* value = dynamic_cast<UValue*>(changedObject)) {
    auto* message = new (std::nothrow) FMessage("Select Tool");
    if (!message) return;
    message->setInt("Index", value->getTag());
    FMessenger::instance->post(static_cast<CmObject*>(controller), message, false);
  } else if (dynamic_cast<GTool*>(changedObject)) {
    controller->update(changedObject, 1);
  }
}

bool GToolPopup::mouseMove(const UPointCoords& where) {
  for (UView* view : getSubviews())
    if (auto* button = dynamic_cast<GToolButton*>(view)) button->setActive(button->getFrame().contains(where));
  return true;
}

bool GToolPopup::mouseEnter(const UPointCoords& where) {
  mouseMove(where);
  return true;
}

bool GToolPopup::mouseLeave(const UPointCoords& where) {
  (void)where;
  for (UView* view : getSubviews())
    if (auto* button = dynamic_cast<GToolButton*>(view)) button->setActive(false);
  return true;
}

bool GToolPopup::mouseUp(const UPointCoords& where) {
  addRef();  // the press may close the popup, which drops the desktop's reference
  CmRef<GToolPopup> hold(this);
  if (getHandle() && plat::ui::getCapture() == getHandle()) plat::ui::releaseCapture();
  // The view's press handling finds the button under the point; the window's would take the
  // right button's release for another right click.
  if (openedByRightClick) UView::mouseDown(where);
  if (state & kOpened) close();
  return true;
}

// --- The edit controller's toolbox ---------------------------------------------------------------

void GEditController::openToolPopup(bool byRightClick) {
  // A window holds its own first reference until it closes: the popup lives while it is open and
  // goes when the release closes it (dropping that reference here closed it at once).
  auto* popup = new (std::nothrow) GToolPopup(this, byRightClick);
  if (popup && !popup->getHandle()) popup->release();  // it could not open
}

UView* GEditController::buildToolGroup(const URectCoords& rect) {
  std::vector<GTool*> tools;
  collectTools(tools, true);
  if (tools.empty()) return nullptr;
  auto* group = new (std::nothrow) URadioGroup(rect, nullptr, getToolIndexValue(), 0);
  if (!group) return nullptr;
  int32_t column = 0;
  for (GTool* tool : tools) {
    UBitmap* bitmap = toolboxBitmap(tool->countOptions() > 0 ? "bmOptionToolButton" : "bmToolButton");
    URectCoords frame = toolboxButtonRect(bitmap, 0);
    const int32_t width = frame.right;
    frame.left += column * width;
    frame.right += column * width;
    auto* button = new (std::nothrow) GToolButton(frame, bitmap, tool, 0, nullptr);
    if (!button) continue;
    button->setFrame(frame, false);  // the switch took the strip's own frame
    if (tool->isHidden()) {
      button->setFrame(URectCoords{frame.left, frame.top, frame.left, frame.top}, false);
    } else {
      ++column;
    }
    group->addSubview(button);  // the group takes our reference
  }
  group->sizeToFit(0, 0);
  return group;
}
