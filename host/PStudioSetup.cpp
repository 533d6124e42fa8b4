/*
 * Stores a list of device entries and builds the floating strip that opens the studio's panels.
 * The list can be read from two forms, with the attribute form nesting one entry per item. The
 * strip makes a button for each panel item the studio has at that moment; a press reaches the
 * strip's update(), which turns the button's tag back into a panel index for the studio. The
 * equal-width helper sizes the buttons and hands them to their column.
 */
#include "host/PStudioSetup.h"

#include <algorithm>

#include "framework/core/CmContainer.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UFrame.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "host/PPortSetup.h"
#include "host/PStudio.h"

CM_DEFINE_CLASS(PStudioSetup, CmObject)

// --- The stored device list ----------------------------------------------------------------------

bool PStudioSetupItem::storeAttributes(FAttributes& attributes) const {
  attributes.setString("Category", category.text());
  attributes.setString("Name", name.text());
  return true;
}

// A missing attribute becomes an empty string, so an incomplete entry still loads.
bool PStudioSetupItem::loadAttributes(FAttributes& attributes) {
  const char* storedCategory = attributes.getString("Category");
  const char* storedName = attributes.getString("Name");
  category.assign(storedCategory ? storedCategory : "");
  name.assign(storedName ? storedName : "");
  return true;
}

PStudioSetup::PStudioSetup() { items.setOwnership(kCmOwned); }

// Items are copied one by one because each list owns its own.
PStudioSetup::PStudioSetup(const PStudioSetup& other) : CmObject(other) {
  items.setOwnership(kCmOwned);
  for (int32_t i = 0; i < other.countItems(); ++i) items.add(new PStudioSetupItem(*other.getItem(i)));
}

void PStudioSetup::addItem(const char* category, const char* name) { items.add(new PStudioSetupItem(category, name)); }

bool PStudioSetup::loadFromArchive(FBinaryArchive& archive) {
  // The object read is released below whatever its kind, and elements that are no strings are
  // skipped. Success depends on the archive's error state alone, so an object of another kind just
  // adds no items.
  CmObject* list = archive.readObject(nullptr);
  if (list && list->isKindOf("CmContainer")) {
    auto* container = static_cast<CmContainer*>(list);
    for (int32_t i = 0; i < container->count(); ++i) {
      CmObject* element = container->at(i);
      if (element && element->isKindOf("CmString")) addItem(kDeviceClass, static_cast<CmString*>(element)->text());
    }
  }
  if (list) list->release();
  return archive.getError() == 0;
}

bool PStudioSetup::storeToArchive(FBinaryArchive& archive) const {
  (void)archive;
  return true;
}

bool PStudioSetup::storeAttributes(FAttributes& attributes) const {
  for (int32_t i = 0; i < countItems(); ++i) {
    auto* entry = new FAttributes;
    getItem(i)->storeAttributes(*entry);
    attributes.appendAttributesToList("Devices", entry);
  }
  return true;
}

// Appends to the items already held and does not clear them. Each entry is released once its
// values have been taken.
bool PStudioSetup::loadAttributes(FAttributes& attributes) {
  while (FAttributes* entry = attributes.nextAttributesFromList("Devices")) {
    PStudioSetupItem item("", "");
    item.loadAttributes(*entry);
    items.add(new PStudioSetupItem(item));
    entry->release();
  }
  return true;
}

// --- Equal widths ----------------------------------------------------------------------------

int32_t UFormLayouter::equalWidth(const std::vector<UView*>& views, UView* container, int32_t minimumWidth) {
  // Two passes are needed, as the final width is known only after the views are measured: widths
  // 60 and 90 with a minimum of 0 both become 90. An empty list gives 0.
  int32_t width = minimumWidth;
  for (UView* view : views) width = std::max(width, URect(view->getFrame()).width());
  int32_t right = 0;
  for (UView* view : views) {
    URect frame(view->getFrame());
    if (frame.width() != width) {
      frame.right = frame.left + width;
      view->setFrame(frame, false);
    }
    if (container) container->addSubview(view);
    right = std::max(right, frame.right);
  }
  return right;
}

// --- The "Devices" strip ---------------------------------------------------------------------

PPanelStrip::PPanelStrip(bool open)
    : UPanel(URectCoords{0, 400, 100, 800}, kStyle, port_setup::text("Devices")) {
  PStudio* studio = PStudio::instance();
  const int32_t count = studio ? studio->countPanels() : 0;
  buttons = new URowColumn(URectCoords{0, 0, 100, 400}, 2);
  buttons->setMarginAndSpacing(2, 2);
  UScheme* scheme = UScheme::getDefault();
  const int32_t height = scheme ? scheme->getMetric(UScheme::kButtonHeight) : 20;
  std::vector<UView*> made;
  for (int32_t i = 0; i < count; ++i) {
    CmStr name;
    studio->getPanelName(i, name);
    auto* press = new UValue;
    // The index travels in the tag: item 2 gets 1002, and update() takes 1000 off again.
    press->setObject(this, kFirstTag + i, false);
    auto* button = new UTextButton(URectCoords{0, 0, 100, height}, 0, press, port_setup::text(name.text()));
    press->release();
    button->sizeToFit(0, 0);
    made.push_back(button);
  }
  UFormLayouter::equalWidth(made, buttons, 0);
  buttons->sizeToFit(2, 2);
  URect size(buttons->getFrame());
  buttons->setFrame(URectCoords{0, 0, size.width(), size.height()}, false);
  addSubview(new UFrame(URectCoords{0, 0, size.width(), size.height()}, 2));
  addSubview(buttons);
  setSize(size.width(), size.height());
  if (!open) return;
  URectCoords work{};
  if (UDesktop* desktop = UDesktop::getDesktop()) desktop->getMonitorRect(0, work, true);
  const URect shown(getFrame());
  // The strip meets the right edge of the work area, 100 below its top: with a right edge of 1920
  // and a top of 0, a strip of 120 by 200 lands at 1800, 100, 1920, 300.
  setFrame(URectCoords{work.right - shown.width(), work.top + 100, work.right, work.top + 100 + shown.height()}, false);
  UPanel::open();
}

void PPanelStrip::update(CmObject* sender, int32_t code) {
  auto* value = dynamic_cast<UValue*>(sender);
  // Values with lower tags are not panel buttons and go on to UPanel, as do other senders.
  if (value && value->getTag() >= kFirstTag) {
    if (PStudio* studio = PStudio::instance()) studio->showPanel(value->getTag() - kFirstTag);
    return;
  }
  UPanel::update(sender, code);
}
