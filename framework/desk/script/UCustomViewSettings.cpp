/*
 * Holds the items and variants a custom view can show, creates their views, and saves and restores
 * which items are hidden and in what order. Plain settings answer a change by rebuilding the view
 * through relayout, which either lays out the items or shows one variant in their place. Extended
 * settings add groups, key commands and a value per item, and with groups they insert or remove a
 * single view instead of rebuilding. Changes of those values come back through update, which posts
 * a message to the settings so that the work happens later. Group and floating window handling is
 * called through installed hooks, and requests the settings cannot answer go on to the parent
 * controller.
 */
#include "framework/desk/script/UCustomViewSettings.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "framework/app/GAction.h"
#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/UMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/persistence/FPreset.h"
#include "framework/persistence/FPresetPool.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UPoint.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIDescriptionNode.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/desk/script/UCustomViewSetupController.h"
#include "framework/ui/views/tree/URowColumn.h"
#include "framework/ui/views/tree/UView.h"
#include "framework/ui/windows/UWindow.h"

namespace {

// Shared by all settings objects. An entry may be null, so every call in this code tests its
// pointer first.
UCustomViewSettingsHooks installedHooks;

constexpr const char* kSetupKey = "Setup";
constexpr const char* kWindowPosKey = "WindowPos";
constexpr const char* kSetupTemplate = "CustomViewSetup";
constexpr int32_t kMenuFlags = 1024;
// Both ends of the tag range are usable, hence the added 1.
constexpr int32_t kMaxPresets = UCustomViewSettings::kLastPresetTag - UCustomViewSettings::kFirstPresetTag + 1;
constexpr uint32_t kSetupDialogFlags = 8192;
constexpr int32_t kDestroyed = 2;

// Gives null for a missing view, a view outside a window and a window of another class, so callers
// need just one test.
UWindow* windowOf(UView* view) { return view != nullptr ? dynamic_cast<UWindow*>(view->getWindow()) : nullptr; }

const char* tr(const char* key) { return ITranslator::get().translate(key); }

bool installSettingsMaker() {
  UCustomViewSettings::installMaker();
  return true;
}

FInitializer settingsMaker(&installSettingsMaker, "UCustomViewSettings");

}  // namespace

// --- Items -----------------------------------------------------------------------------------------

UExtCustomSettingsItem::UExtCustomSettingsItem(const char* name, const char* title, const char* condition,
                                               int32_t style, const char* groupName, const char* command,
                                               const UKeyCode& shortcut)
    : UCustomSettingsItem(name, title, condition, style), groupName(groupName), command(command), shortcut(shortcut) {}

UExtCustomSettingsItem::UExtCustomSettingsItem(const UExtCustomSettingsItem& other)
    : UCustomSettingsItem(other), groupName(other.groupName), command(other.command), shortcut(other.shortcut),
      value(other.value) {
  // The copied value must not report to the settings that watch the original. bindValue ties it to
  // its new owner when someone asks for it.
  value.setObject(nullptr, 0, false);
}

// --- Plain settings --------------------------------------------------------------------------------

UCustomViewSettings::UCustomViewSettings(const char* name, const char* title, int32_t style)
    : name(name ? name : ""), title(title ? title : ""), style(style) {
  items.setOwnership(kCmOwned);
  variants.setOwnership(kCmOwned);
}

// Items and variants are cloned, so hiding an item in the copy leaves the original alone. View,
// layout and controller are not taken over; the copy has to be attached on its own.
UCustomViewSettings::UCustomViewSettings(const UCustomViewSettings& other)
    : CmObject(other), ICustomViewPresetData(other), FControllerInterface(other), name(other.name),
      title(other.title), style(other.style), currentVariant(other.currentVariant) {
  items.setOwnership(kCmOwned);
  variants.setOwnership(kCmOwned);
  for (int32_t i = 0; i < other.items.count(); ++i) addItem(static_cast<UCustomSettingsItem*>(other.items.at(i)->clone()));
  for (int32_t i = 0; i < other.variants.count(); ++i)
    addVariant(static_cast<UCustomSettingsItem*>(other.variants.at(i)->clone()));
}

UCustomViewSettings::~UCustomViewSettings() {
  // Messages posted by update may still be waiting for this object and would otherwise be
  // delivered after it is gone. The cast matches the one used when posting.
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  if (parent) parent->release();
}

void UCustomViewSettings::setHooks(const UCustomViewSettingsHooks& installed) { installedHooks = installed; }
const UCustomViewSettingsHooks& UCustomViewSettings::getHooks() { return installedHooks; }

// The index records the position at the time of adding. restoreItems reorders the list without
// renumbering, so the index and the position in the list can differ afterwards.
void UCustomViewSettings::addItem(UCustomSettingsItem* item) {
  item->setIndex(static_cast<int16_t>(items.count()));
  items.append(item);
}

void UCustomViewSettings::addVariant(UCustomSettingsItem* item) { variants.append(item); }

UCustomSettingsItem* UCustomViewSettings::itemAt(int32_t position) const {
  return static_cast<UCustomSettingsItem*>(items.at(position));
}

UCustomSettingsItem* UCustomViewSettings::variantAt(int32_t position) const {
  return static_cast<UCustomSettingsItem*>(variants.at(position));
}

// Items are searched before variants, so an item wins when both have the same name.
UCustomSettingsItem* UCustomViewSettings::findItem(const char* itemName) const {
  if (itemName == nullptr) return nullptr;
  for (const CmLinkedList* list : {&items, &variants})
    for (int32_t i = 0; i < list->count(); ++i) {
      auto* item = static_cast<UCustomSettingsItem*>(list->at(i));
      if (std::strcmp(item->name.text(), itemName) == 0) return item;
    }
  return nullptr;
}

bool UCustomViewSettings::complete() { return true; }

// An item without a condition can be shown even when no wizard is active, while one with a
// condition cannot. The settings pass themselves as controller, so the condition is answered by
// their testCondition.
bool UCustomViewSettings::canShowItem(UCustomSettingsItem* item) {
  if (!item || item->condition.isEmpty()) return true;
  UIWizard* wizard = UIWizard::getActive();
  return wizard && wizard->evaluateCondition(item->condition.text(), this);
}

// Does nothing without an active wizard, because createItemView could then make no replacements.
// The parent is told first, while the subviews still exist.
void UCustomViewSettings::resetState() {
  if (!customView || !parent || !UIWizard::getActive()) return;
  FMessage message("Reset State");
  message.setObject("Parent", customView, false);
  parent->handleMessage(message);
  // The custom view holds the only reference of its subviews: removing releases them.
  customView->removeAllSubviews();
}

// Must run before relayout to have a visible effect, as it changes only flags, order and variant.
// With nothing stored the declared state stays.
void UCustomViewSettings::restore() {
  FDefaultPool* pool = FDefaultPool::instance();
  if (name.isEmpty() || !pool) return;
  CmObject* stored = pool->getObject(name.text(), kSetupKey, "FAttributes", 0);
  if (!stored) return;
  auto* setup = static_cast<FAttributes*>(stored);
  restoreItems(*setup);
  // Read after restoreItems, which resets the variant to -1. A stored number outside -1 to count -
  // 1, for instance after a variant was removed from the description, is ignored and the items are
  // shown.
  int64_t variant = -1;
  if (setup->queryInt64("Variant", variant) && variant >= -1 && variant < variants.count())
    currentVariant = static_cast<int16_t>(variant);
}

// Settings without a name have no place in the store and are not saved.
void UCustomViewSettings::store() {
  FDefaultPool* pool = FDefaultPool::instance();
  if (name.isEmpty() || !pool) return;
  auto* setup = new FAttributes;
  storeItems(*setup);
  setup->setInt64("Variant", currentVariant);
  pool->setObject(name.text(), kSetupKey, setup, 0);
}

void UCustomViewSettings::layoutItems(URectCoords& size) { layoutPlainItems(size); }

// Places the views end to end and grows size to enclose them. In a row, views of 100 x 20 and 50 x
// 30 land at x 0 and 100 and give 150 x 30; in a column the second lands at y 20 and the result is
// 100 x 50. Hidden items, and those whose condition fails, take no space.
void UCustomViewSettings::layoutPlainItems(URectCoords& size) {
  size = URectCoords{0, 0, 0, 0};
  if (!customView) return;
  bool first = true;
  for (int32_t i = 0; i < items.count(); ++i) {
    UCustomSettingsItem* item = itemAt(i);
    if (item->isHidden() || !canShowItem(item)) continue;
    UView* view = createItemView(item, parent);
    if (!view) continue;
    const URect& frame = view->getFrame();
    const int32_t width = frame.width();
    const int32_t height = frame.height();
    URectCoords placed{0, 0, width, height};
    if (!first) {
      const int32_t x = isVertical() ? size.left : size.right;
      const int32_t y = isVertical() ? size.bottom : size.top;
      placed = URectCoords{x, y, x + width, y + height};
    }
    view->setFrame(placed, false);
    if (first) {
      size = placed;
    } else {
      if (placed.left < size.left) size.left = placed.left;
      if (placed.top < size.top) size.top = placed.top;
      if (placed.right > size.right) size.right = placed.right;
      if (placed.bottom > size.bottom) size.bottom = placed.bottom;
    }
    first = false;
    // updateStates reports an item as shown only if it has a view, so the extended item must
    // remember it.
    if (auto* extended = dynamic_cast<UExtCustomSettingsItem*>(item)) extended->setView(view);
    customView->addSubview(view);
  }
  // When the window follows the content, relayout sizes it from size; otherwise the custom view
  // itself is arranged and fitted here.
  if (!isSizeWindow() && layout) {
    layout->arrange(*customView);
    layout->sizeToFit(*customView, 0, 0);
  }
}

void UCustomViewSettings::setItemVisible(UCustomSettingsItem* item, bool show) {
  if (!item) return;
  item->setHidden(!show);
  relayout();
}

// Plain items have no command and so no key; buildMenu asks through this method for each entry,
// and extended settings override it.
bool UCustomViewSettings::getItemKey(UCustomSettingsItem* item, UKeyCode& out) {
  (void)item;
  (void)out;
  return false;
}

// The alternative is a second view name, tried when the first one yields nothing. The result can
// still be null, which callers must handle.
UView* UCustomViewSettings::createItemView(UCustomSettingsItem* item, FControllerInterface* controller) {
  UIWizard* wizard = UIWizard::getActive();
  if (!wizard || !item) return nullptr;
  UView* view = wizard->createView(item->name.text(), controller, nullptr);
  if (!view && !item->alternative.isEmpty()) view = wizard->createView(item->alternative.text(), controller, nullptr);
  return view;
}

void UCustomViewSettings::updateStates() {}

// The new controller is retained before the old one is released, so the same one may be passed
// again. View and layout are plain pointers: the custom view must detach itself before it goes,
// which its destructor does by passing null for all three.
void UCustomViewSettings::attachView(UView* view, URowColumnLayout* layoutRecord, FControllerInterface* controller) {
  customView = view;
  layout = layoutRecord;
  if (controller) controller->retain();
  if (parent) parent->release();
  parent = controller;
}

// A true result obliges the caller to finish with endFullRedraw. With no window the result is
// false and there is nothing to finish.
bool UCustomViewSettings::beginFullRedraw() {
  UWindow* window = windowOf(customView);
  return window && !window->holdFullRedraw(true);
}

void UCustomViewSettings::endFullRedraw() {
  UWindow* window = windowOf(customView);
  if (!window) return;
  window->setNeedsRedraw(false);
  window->redraw(false);
}

UView* UCustomViewSettings::findWindow() const { return windowOf(customView); }

// Empties the custom view and builds it again from the current flags. A current variant replaces
// the items entirely; -1 means that the items are shown. The counter also rises when no view is
// attached, so it counts requests rather than completed layouts.
void UCustomViewSettings::relayout() {
  ++relayoutCount;
  if (!customView) return;
  // Held: a relayout can release this object's last outside reference through the views.
  addRef();
  resetState();
  UWindow* window = windowOf(customView);
  bool marked = false;
  if (window && !isSizeWindow()) marked = beginFullRedraw();
  // Settings that consist of variants alone would show nothing at -1, so the first variant is
  // taken.
  if (items.count() == 0 && currentVariant < 0 && variants.count() > 0) currentVariant = 0;
  URectCoords size{0, 0, 0, 0};
  if (currentVariant < 0) {
    layoutItems(size);
  } else if (UCustomSettingsItem* variant = variantAt(currentVariant)) {
    if (UView* view = createItemView(variant, parent)) {
      size = URectCoords{0, 0, view->getFrame().width(), view->getFrame().height()};
      customView->addSubview(view);
    }
    // The extended layoutItems refreshes the values itself; the variant path does not go through
    // it and has to do so here.
    updateStates();
  }
  if (isSizeWindow()) {
    // size starts at 0, 0 in both paths, so its right and bottom are the width and height.
    if (window) window->setSize(size.right, size.bottom);
  } else if (marked) {
    customView->invalidateAll();
    endFullRedraw();
  }
  // This can be the last reference, so no member may be touched after it.
  release();
}

// Writes one entry per item under the item's name, so the data survives a changed order in the
// description. "Hidden" is written only for hidden items, and its absence reads back as visible.
// The caller keeps the attributes, which own the entries.
bool UCustomViewSettings::storeItems(FAttributes& attributes) const {
  for (int32_t position = 0; position < items.count(); ++position) {
    UCustomSettingsItem* item = itemAt(position);
    auto* entry = new FAttributes;
    if (item->isHidden()) entry->setInt64("Hidden", 1);
    entry->setInt64("Order", position);
    attributes.setObject(item->name.text(), entry, FAttributes::kOwned);
  }
  return true;
}

// Applies hidden flags item by item, but the stored order only as a whole. With items A, B, C and
// stored orders 2, 0, 1 the list becomes B, C, A. If one item has no entry, has no order or shares
// its order with another, the current order stays, while the flags that were found are still used.
bool UCustomViewSettings::restoreItems(FAttributes& attributes) {
  const int32_t n = items.count();
  // Slots by stored position: a sparse table, so a huge stored number costs nothing.
  std::map<int64_t, UCustomSettingsItem*> slots;
  bool usable = true;
  bool inOrder = true;
  int64_t p = 0;
  for (int32_t position = 0; position < n; ++position) {
    UCustomSettingsItem* item = itemAt(position);
    // getObject hands out a reference of its own.
    CmObject* stored = attributes.getObject(item->name.text(), "FAttributes");
    if (!stored) {
      usable = false;
      continue;
    }
    auto* entry = static_cast<FAttributes*>(stored);
    // A fixed item stays visible whatever was stored.
    item->setHidden(entry->getInt64("Hidden") > 0 && !item->isFixed());
    int64_t order = 0;
    const bool hasOrder = entry->queryInt64("Order", order);
    // Released after the last read from the entry, which may go with it.
    stored->release();
    if (!hasOrder) {
      usable = false;
      continue;
    }
    if (order < 0) order = 0;
    // Two items on one slot would lose one of them when the list is rebuilt, so a duplicate makes
    // the order unusable. Gaps do no harm, because the map just sorts.
    if (!slots.emplace(order, item).second) usable = false;
    if (order != p) {
      // A fixed item may not move. If its stored order differs from its current place, the whole
      // stored order is rejected.
      if (item->isFixed()) usable = false;
      inOrder = false;
    }
    ++p;
  }
  if (usable && !inOrder) {
    // The list owns its items and would delete them in removeAll, so ownership is switched off
    // while they are moved over. It must be switched on again afterwards, or nobody would free
    // them.
    items.setOwnership(kCmNotOwned);
    items.removeAll();
    for (const auto& entry : slots) items.append(entry.second);
    items.setOwnership(kCmOwned);
  }
  // Restored data describes the items, so they are shown rather than a variant; restore() sets a
  // stored variant after this.
  currentVariant = -1;
  return true;
}

// The caller receives a new object. The current variant is not part of a preset.
FAttributes* UCustomViewSettings::storePresetData() {
  auto* data = new FAttributes;
  storeItems(*data);
  return data;
}

// Null or an object of another class changes nothing and gives false. Observers are notified after
// the relayout, when the new state is in place.
bool UCustomViewSettings::restorePresetData(CmObject* data) {
  auto* attributes = dynamic_cast<FAttributes*>(data);
  if (!attributes) return false;
  restoreItems(*attributes);
  relayout();
  changed(1);
  return true;
}

// --- The menu --------------------------------------------------------------------------------------

FPresetList* UCustomViewSettings::findPresetList() const {
  if (name.isEmpty()) return nullptr;
  return FPresetPool::instance().getList(name.text(), false);
}

// The tag of each entry tells handleMenuItem what was chosen, so both methods must agree on the
// ranges. The caller owns the menu.
UMenu* UCustomViewSettings::buildMenu() {
  auto* menu = new UMenu(tr("Customize View"), kMenuFlags);
  bool anyHidden = false;
  for (int32_t i = 0; i < items.count(); ++i) {
    UCustomSettingsItem* item = itemAt(i);
    if (item->isFixed()) continue;
    anyHidden = anyHidden || item->isHidden();
    // The tag is the list position plus 1, counting the fixed items that get no entry. With A, B
    // (fixed) and C, the entries carry tags 1 and 3, and tag 3 leads back to position 2.
    UMenuItem* entry = menu->addItem(item->title.text(), 1 + i, this);
    // While a variant is shown no item is checked, because none of them is on screen.
    entry->setChecked(currentVariant < 0 && !item->isHidden());
    entry->setEnabled(canShowItem(item));
    UKeyCode key;
    if (getItemKey(item, key)) entry->setKeyCode(key);
  }
  if (items.count() > 0) {
    menu->addSeparator();
    // Worth choosing only if it would change something: a variant is shown or an item that is not
    // fixed is hidden.
    menu->addItem(tr("Show All"), kShowAllTag, this)->setEnabled(currentVariant >= 0 || anyHidden);
  }
  menu->addItem(tr("Default"), kDefaultTag, this);
  if (variants.count() > 0) {
    if (menu->countAll() > 0) menu->addSeparator();
    for (int32_t i = 0; i < variants.count(); ++i)
      menu->addItem(variantAt(i)->title.text(), kFirstVariantTag + i, this)->setChecked(i == currentVariant);
  }
  if (FPresetList* presets = findPresetList(); presets && presets->countPresets() > 0) {
    menu->addSeparator();
    // Limited so that preset tags do not run past kLastPresetTag, beyond which handleMenuItem
    // would not recognize them as presets.
    const int32_t count = presets->countPresets() < kMaxPresets ? presets->countPresets() : kMaxPresets;
    for (int32_t i = 0; i < count; ++i) menu->addItem(presets->getPresetName(i), kFirstPresetTag + i, this);
  }
  UIWizard* wizard = UIWizard::getActive();
  UIDescription* description = wizard ? wizard->getDescription() : nullptr;
  // The dialog is built from this template, so the entry appears only in a description that has
  // it.
  if (description && description->findTemplate(kSetupTemplate)) {
    menu->addSeparator();
    menu->addItem(tr("Setup..."), kSetupTag, this);
  }
  return menu;
}

// Undoes the tag numbering of buildMenu. Counts are checked again for variants and presets, since
// a tag alone does not prove that its target exists.
void UCustomViewSettings::handleMenuItem(UMenuItem* menuItem) {
  if (!menuItem) return;
  const int32_t tag = menuItem->getTag();
  if (tag == kShowAllTag) {
    currentVariant = -1;
    for (int32_t i = 0; i < items.count(); ++i) itemAt(i)->setHidden(false);
    relayout();
  } else if (tag >= 1 && tag <= 1000) {
    currentVariant = -1;
    // The current hidden state is the wanted visible state, which makes the entry a toggle.
    if (UCustomSettingsItem* item = itemAt(tag - 1)) setItemVisible(item, item->isHidden());
  } else if (tag == kDefaultTag) {
    UIWizard* wizard = UIWizard::getActive();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    // The defaults come from a second settings object built from the description, whose untouched
    // state is written to temporary attributes and read back as if it were a preset. Nothing is
    // restored into that object, so it still has the declared flags and order.
    CmObject* fresh = description ? description->getCustomSettings(name.text()) : nullptr;
    if (auto* defaults = dynamic_cast<UCustomViewSettings*>(fresh)) {
      FAttributes state;
      defaults->storeItems(state);
      restorePresetData(&state);
    }
    if (fresh) fresh->release();
  } else if (tag >= kFirstVariantTag && tag < kDefaultTag) {
    if (tag - kFirstVariantTag < variants.count()) {
      currentVariant = static_cast<int16_t>(tag - kFirstVariantTag);
      relayout();
    }
  } else if (tag >= kFirstPresetTag && tag <= kLastPresetTag) {
    FPresetList* presets = findPresetList();
    const int32_t index = tag - kFirstPresetTag;
    if (presets && index < presets->countPresets()) {
      CmObject* data = presets->getPresetObject(index);
      restorePresetData(data);
      // A folder list reads the preset from its file for the caller.
      if (data && presets->getStorageKind() == FPresetList::kFolder) data->release();
    }
  } else if (tag == kSetupTag) {
    auto* setup = new UCustomViewSetupController(kSetupTemplate, this);
    setup->runDialog(kSetupDialogFlags, tr("Setup..."));
    // The dialog has been run by now, so the reference from creation is given back.
    setup->release();
  }
}

// Both the view and the settings are held, because the chosen entry can rebuild the views and drop
// the last other reference to either of them while this method is still running.
void UCustomViewSettings::popupMenu(const UPointCoords& where) {
  if (!customView || !parent) return;
  UView* held = customView;
  held->addRef();
  addRef();
  UMenu* menu = buildMenu();
  int32_t tag = UMenu::kNoTag;
  IMenuItem* chosen = nullptr;
  if (menu->popup(where.x, where.y, -1, &tag, UMenu::kNoTag, &chosen) >= 0 && chosen) {
    if (UMenuItem* item = menu->findItem(chosen->getItemTag())) handleMenuItem(item);
  }
  menu->release();
  // From here on only the local pointer is used, because this object may be gone. That is why the
  // view is kept in a variable rather than read from the member.
  release();
  held->release();
}

// --- The controller interface ----------------------------------------------------------------------

int32_t UCustomViewSettings::handleMessage(FMessage& message) { return CmObject::handleMessage(message); }

// Like the other controller calls below, a request is passed to the parent, and a neutral result
// is given when none is attached.
UValue* UCustomViewSettings::findValue(const char* valueName) { return parent ? parent->findValue(valueName) : nullptr; }

bool UCustomViewSettings::testCondition(const char* conditionName) {
  return parent && parent->testCondition(conditionName);
}

FControllerInterface* UCustomViewSettings::findController(const char* controllerName) {
  return parent ? parent->findController(controllerName) : nullptr;
}

UView* UCustomViewSettings::createView(CmObject* node, void* extra) {
  return parent ? parent->createView(node, extra) : nullptr;
}

// Without a parent the view is handed back unchanged, as null would lose it.
UView* UCustomViewSettings::viewCreated(UView* view, CmObject* node) {
  return parent ? parent->viewCreated(view, node) : view;
}

void UCustomViewSettings::viewReady(UView* view, CmObject* node) {
  if (parent) parent->viewReady(view, node);
}

// --- Made from the description ---------------------------------------------------------------------

void UCustomViewSettings::installMaker() { UIDescription::setCustomSettingsMaker(&makeFromNode); }

// Builds settings from an element of the description and returns them with one reference for the
// caller. The extended flag in the style decides both the class of the settings and that of their
// items. Group elements inside plain settings are ignored.
CmObject* UCustomViewSettings::makeFromNode(UIDescriptionNode& node) {
  auto* element = dynamic_cast<UICustomSettingsNode*>(&node);
  if (!element) return nullptr;
  const bool extended = (element->style & kExtended) != 0;
  UCustomViewSettings* settings =
      extended ? new UExtCustomViewSettings(node.getName().c_str(), tr(element->title.c_str()), element->style,
                                            element->category.c_str())
               : new UCustomViewSettings(node.getName().c_str(), tr(element->title.c_str()), element->style);
  auto* groups = extended ? static_cast<UExtCustomViewSettings*>(settings) : nullptr;
  for (int32_t i = 0; i < node.countChildren(); ++i) {
    UIDescriptionNode* child = node.getChild(i);
    if (auto* itemNode = dynamic_cast<UICustomItemNode*>(child)) {
      UCustomSettingsItem* item = nullptr;
      if (extended) {
        const UKeyCode key(itemNode->shortcut[0], itemNode->shortcut[1], itemNode->shortcut[2]);
        item = new UExtCustomSettingsItem(child->getName().c_str(), itemNode->title.c_str(),
                                          itemNode->condition.c_str(), itemNode->style, itemNode->group.c_str(),
                                          itemNode->command.c_str(), key);
      } else {
        item = new UCustomSettingsItem(child->getName().c_str(), itemNode->title.c_str(), itemNode->condition.c_str(),
                                       itemNode->style);
        // Plain items keep their group as a number: "2" gives 2, and text without leading digits
        // gives 0.
        item->group = static_cast<int16_t>(std::atoi(itemNode->group.c_str()));
      }
      item->alternative = itemNode->alternative.c_str();
      // Variants go into a list of their own, so they do not shift the item positions on which
      // menu tags and stored orders are based.
      if (item->style & UCustomSettingsItem::kVariant)
        settings->addVariant(item);
      else
        settings->addItem(item);
    } else if (auto* groupNode = dynamic_cast<UICustomGroupNode*>(child); groupNode && groups) {
      groups->addGroup(new UCustomSettingsGroup(child->getName().c_str(), groupNode->parentName.c_str(),
                                                groupNode->attach, groupNode->style));
    }
  }
  // Called after the children are read, because the extended version goes through the items to
  // register their commands.
  settings->complete();
  return settings;
}

// --- Extended settings -----------------------------------------------------------------------------

UExtCustomViewSettings::UExtCustomViewSettings(const char* name, const char* title, int32_t style,
                                               const char* category)
    : UCustomViewSettings(name, title, style | kExtended), category(category ? category : "") {
  groups.setOwnership(kCmOwned);
}

// Groups are cloned like the items. The command handler registration is not copied, so the copy
// does not remove a handler it never added.
UExtCustomViewSettings::UExtCustomViewSettings(const UExtCustomViewSettings& other)
    : UCustomViewSettings(other), category(other.category) {
  groups.setOwnership(kCmOwned);
  for (int32_t i = 0; i < other.groups.count(); ++i)
    addGroup(static_cast<UCustomSettingsGroup*>(other.groups.at(i)->clone()));
}

UExtCustomViewSettings::~UExtCustomViewSettings() {
  // Floating item controllers close their windows on this.
  changed(kDestroyed);
  if (registeredHandler) GCommandManager::instance().removeCommandHandler(this);
  // The item lists belong to the base class and are destroyed after this part of the object. Their
  // values must therefore stop pointing here before that happens.
  for (CmLinkedList* list : {&items, &variants})
    for (int32_t i = 0; i < list->count(); ++i)
      if (auto* item = dynamic_cast<UExtCustomSettingsItem*>(list->at(i))) item->value.setObject(nullptr, 0, false);
}

void UExtCustomViewSettings::addGroup(UCustomSettingsGroup* group) { groups.append(group); }

// With duplicate names the first group is found.
UCustomSettingsGroup* UExtCustomViewSettings::findGroup(const char* groupName) const {
  if (groupName == nullptr) return nullptr;
  for (int32_t i = 0; i < groups.count(); ++i) {
    auto* group = static_cast<UCustomSettingsGroup*>(groups.at(i));
    if (std::strcmp(group->name.text(), groupName) == 0) return group;
  }
  return nullptr;
}

// Registers a command for each item that names one, provided the settings have commands and a
// category. Items without a shortcut still get their command, just no key.
bool UExtCustomViewSettings::complete() {
  if (!hasCommands() || category.isEmpty()) return true;
  GCommandManager& manager = GCommandManager::instance();
  bool any = false;
  for (int32_t i = 0; i < items.count(); ++i) {
    auto* item = dynamic_cast<UExtCustomSettingsItem*>(itemAt(i));
    if (!item || item->command.isEmpty()) continue;
    any = true;
    GCommand* command = manager.findOrCreateCommand(category.text(), item->command.text(), tr(item->command.text()));
    const UKeyCode& key = item->shortcut;
    if (!command || (key.character == 0 && key.virtualKey == 0)) continue;
    bool present = false;
    // The shortcut is added only if it is neither a default key nor currently bound. Building the
    // same settings twice thus adds it once, and a default key that has since been unbound is not
    // bound again.
    for (int32_t k = 0; k < command->defaultKeyCount() && !present; ++k) present = command->defaultKeyAt(k).equals(key);
    std::vector<GKeyCommand*> bound;
    manager.findKeyCommands(category.text(), item->command.text(), bound);
    for (GKeyCommand* entry : bound) present = present || entry->keyCode().equals(key);
    if (!present) {
      command->addDefaultKey(key);
      manager.addKeyCommand(category.text(), item->command.text(), key);
    }
  }
  // One handler serves all items of these settings. The flag prevents a second registration and
  // tells the destructor whether there is one to remove.
  if (any && !registeredHandler) {
    manager.addCommandHandler(this);
    registeredHandler = true;
  }
  return true;
}

void UExtCustomViewSettings::resetState() {
  // Floating windows close before the base class empties the custom view, while the settings still
  // have their view and items in place.
  closeFloatingWindows();
  UCustomViewSettings::resetState();
  // The custom view released the item views it held; floating ones live in their own windows.
  for (int32_t i = 0; customView && i < items.count(); ++i)
    if (auto* item = dynamic_cast<UExtCustomSettingsItem*>(itemAt(i)); item && !item->isFloating()) item->setView(nullptr);
}

// The position can be applied only if the view is already in a window, which is why UCustomView
// restores on attaching instead of in its constructor.
void UExtCustomViewSettings::restore() {
  UCustomViewSettings::restore();
  FDefaultPool* pool = FDefaultPool::instance();
  UWindow* window = windowOf(customView);
  if (name.isEmpty() || !pool || !window) return;
  if (CmObject* stored = pool->getObject(name.text(), kWindowPosKey, "UPoint", 0))
    window->setPosition(*static_cast<UPoint*>(stored));
}

// When the view is no longer in a window, the items are still saved and the position stored
// earlier is left as it was.
void UExtCustomViewSettings::store() {
  UCustomViewSettings::store();
  FDefaultPool* pool = FDefaultPool::instance();
  UWindow* window = windowOf(customView);
  if (name.isEmpty() || !pool || !window) return;
  UPointCoords where;
  window->getPosition(where);
  pool->setObject(name.text(), kWindowPosKey, new UPoint(where), 0);
}

// Groups need the installed hook; without groups or without the hook the items are laid out in one
// line. The hook refreshes the values itself at its end.
void UExtCustomViewSettings::layoutItems(URectCoords& size) {
  if (groups.count() > 0 && installedHooks.layoutGroups) {
    installedHooks.layoutGroups(*this, size);
    return;
  }
  layoutPlainItems(size);
  // The values follow the views just made, as after a group layout.
  updateStates();
}

// Shows the first key bound at the moment, not the declared shortcut, so the menu follows changed
// bindings. Letters are shown in upper case: 'c' becomes 'C'.
bool UExtCustomViewSettings::getItemKey(UCustomSettingsItem* item, UKeyCode& out) {
  auto* extended = dynamic_cast<UExtCustomSettingsItem*>(item);
  if (!hasCommands() || category.isEmpty() || !extended || extended->command.isEmpty()) return false;
  std::vector<GKeyCommand*> bound;
  if (!GCommandManager::instance().findKeyCommands(category.text(), extended->command.text(), bound) || bound.empty())
    return false;
  out = bound.front()->keyCode();
  if (out.character >= 'a' && out.character <= 'z') out.character = static_cast<uint8_t>(out.character - 'a' + 'A');
  return true;
}

// Makes these settings the listener of the value. The tag lets update tell item values from other
// objects that report to it, so every value handed out has to pass through here.
UValue* UExtCustomViewSettings::bindValue(UCustomSettingsItem* item) {
  auto* extended = dynamic_cast<UExtCustomSettingsItem*>(item);
  if (!extended) return nullptr;
  extended->value.setObject(this, UExtCustomSettingsItem::kValueTag, false);
  return &extended->value;
}

UValue* UExtCustomViewSettings::getItemValue(const char* itemName) { return bindValue(findItem(itemName)); }

// Brings the values in line with what is on screen. An item that is not hidden but has no view,
// for instance because its condition failed, reads 0. Fixed items are disabled because they cannot
// be switched, and of the variants only the current one reads 1.
void UExtCustomViewSettings::updateStates() {
  for (int32_t i = 0; i < items.count(); ++i) {
    auto* item = dynamic_cast<UExtCustomSettingsItem*>(itemAt(i));
    if (!item) continue;
    item->value.setValue(!item->isHidden() && item->view ? 1 : 0);
    item->value.setEnabled(!item->isFixed() && canShowItem(item));
  }
  for (int32_t i = 0; i < variants.count(); ++i)
    if (auto* variant = dynamic_cast<UExtCustomSettingsItem*>(variantAt(i))) variant->value.setValue(i == currentVariant ? 1 : 0);
}

void UExtCustomViewSettings::setItemFloating(UExtCustomSettingsItem* item, bool floating) {
  if (item && installedHooks.setItemFloating) installedHooks.setItemFloating(*this, *item, floating);
}

void UExtCustomViewSettings::closeFloatingWindows() {
  if (installedHooks.closeFloatingWindows) installedHooks.closeFloatingWindows(*this);
}

// Looks for the item's own group first and falls back to the first top-level group that has a
// view. Null means that there is no place to insert the item.
UView* UExtCustomViewSettings::groupViewFor(UExtCustomSettingsItem* item) const {
  auto groupView = [](UCustomSettingsGroup* group) -> UView* {
    UView* view = group ? group->getView() : nullptr;
    return view && view->isKindOf("UCustomGroupView") ? view : nullptr;
  };
  if (UView* view = groupView(findGroup(item->groupName.text()))) return view;
  for (int32_t i = 0; i < groups.count(); ++i) {
    auto* group = static_cast<UCustomSettingsGroup*>(groups.at(i));
    if (!group->isTopLevel() || !group->getView()) continue;
    return groupView(group);
  }
  return nullptr;
}

// Hides the item and then those that depend on it, recursively. If B has the condition "A" and C
// the condition "B", hiding A takes B along, and the nested call for B takes C. Hidden items are
// skipped, so every call hides one more and the recursion ends even if conditions refer to each
// other.
void UExtCustomViewSettings::hideInGroup(UView* groupView, UExtCustomSettingsItem* item) {
  if (groupView && item->view && installedHooks.removeItem) installedHooks.removeItem(*groupView, *item);
  item->setView(nullptr);
  // Must be set before the loop, because canShowItem evaluates conditions against these flags.
  item->setHidden(true);
  // Items whose condition names the hidden one and no longer holds go with it.
  for (int32_t i = 0; i < items.count(); ++i) {
    auto* other = dynamic_cast<UExtCustomSettingsItem*>(itemAt(i));
    if (!other || other == item || other->isHidden() || other->condition.isEmpty()) continue;
    // The text search is a quick filter and may match too much, as "Mix" is also found in "Mixer";
    // canShowItem makes the decision.
    if (!std::strstr(other->condition.text(), item->name.text()) || canShowItem(other)) continue;
    hideInGroup(groupViewFor(other), other);
  }
}

// A request for the state the item already has is ignored. Floating items go to their window hook,
// and settings without groups are laid out again. With groups only the affected views change, so
// the other items keep their views and whatever state those hold.
void UExtCustomViewSettings::setItemVisible(UCustomSettingsItem* item, bool show) {
  auto* extended = dynamic_cast<UExtCustomSettingsItem*>(item);
  if (!extended || extended->isHidden() == !show) return;
  if (extended->isFloating()) {
    setItemFloating(extended, show);
    return;
  }
  if (groups.count() == 0) {
    extended->setHidden(!show);
    relayout();
    updateStates();
    return;
  }
  UView* groupView = groupViewFor(extended);
  const bool marked = beginFullRedraw();
  if (!show) {
    hideInGroup(groupView, extended);
  } else {
    UView* view = createItemView(extended, this);
    // The place in the group is the number of items before it in the list that belong to the same
    // group and are not hidden. With A, hidden B and C in one group, showing C gives position 1,
    // and showing B later also gives 1, which puts it between them.
    int32_t position = 0;
    for (int32_t i = 0; i < items.count(); ++i) {
      auto* other = dynamic_cast<UExtCustomSettingsItem*>(itemAt(i));
      if (other == extended) break;
      if (other && !other->isHidden() && other->groupName == extended->groupName) ++position;
    }
    extended->setHidden(false);
    if (view && groupView && installedHooks.insertItem) {
      extended->setView(view);
      installedHooks.insertItem(*groupView, *extended, position);
    } else if (view) {
      // Nobody took the new view, so it is released here.
      view->release();
    }
  }
  // Comes after the views have changed and before the redraw, so controls bound to the values are
  // drawn with the new state.
  updateStates();
  if (marked) endFullRedraw();
}

// Answers -1 when the expected object is missing, 0 for actions that belong to someone else, and 1
// when the message was handled. "CanInterpret" only asks whether the command is possible, while
// "Interpret" also carries it out.
int32_t UExtCustomViewSettings::handleMessage(FMessage& message) {
  const bool interpret = message.isMessage("Interpret");
  if (interpret || message.isMessage("CanInterpret")) {
    auto* action = dynamic_cast<GAction*>(message.getObject("Action"));
    if (!action) return -1;
    if (action->category() != category) return 0;
    for (int32_t i = 0; i < items.count(); ++i) {
      auto* item = dynamic_cast<UExtCustomSettingsItem*>(itemAt(i));
      if (!item || item->command.isEmpty() || item->command != action->name()) continue;
      const bool visible = item->value.getValue() != 0;
      // An item that is showing can be switched off even if its condition no longer holds; the
      // condition matters only for switching it on.
      const bool possible = visible || canShowItem(item);
      if (!interpret) return possible ? 1 : 0;
      if (possible) setItemVisible(item, !visible);
      return 1;
    }
    return 0;
  }
  if (message.isMessage("ShowItem")) {
    auto* item = dynamic_cast<UExtCustomSettingsItem*>(message.getObject("Item"));
    if (!item) return -1;
    // The value is read on delivery, not when the message was posted, so after several quick
    // changes the last one counts.
    setItemVisible(item, item->value.getValue() != 0);
    return 1;
  }
  if (message.isMessage("MenuSelect")) {
    handleMenuItem(dynamic_cast<UMenuItem*>(message.getObject("MenuItem")));
    return 1;
  }
  if (message.isMessage("SetVariant")) {
    const int64_t variant = message.getInt("Variant");
    // -1 is allowed and returns from a variant to the items.
    if (variant >= -1 && variant < variants.count()) {
      currentVariant = static_cast<int16_t>(variant);
      relayout();
    }
    return 1;
  }
  return UCustomViewSettings::handleMessage(message);
}

// Item values come first and include those of variants. An unknown item name is passed on to the
// parent under its full name.
UValue* UExtCustomViewSettings::findValue(const char* valueName) {
  const size_t prefix = std::strlen(kValuePrefix);
  if (valueName && std::strncmp(valueName, kValuePrefix, prefix) == 0)
    if (UCustomSettingsItem* item = findItem(valueName + prefix)) return bindValue(item);
  return UCustomViewSettings::findValue(valueName);
}

// An item name used as a condition is true while the item is not hidden, which lets one item
// depend on another. Item names take precedence over the parent's conditions.
bool UExtCustomViewSettings::testCondition(const char* conditionName) {
  for (int32_t i = 0; conditionName && i < items.count(); ++i)
    if (std::strcmp(itemAt(i)->name.text(), conditionName) == 0) return !itemAt(i)->isHidden();
  return UCustomViewSettings::testCondition(conditionName);
}

// Turns a changed value into a posted message instead of acting at once. Showing or hiding can
// remove views, possibly including the control whose change is being reported, so that change must
// finish first.
void UExtCustomViewSettings::update(CmObject* changedObject, int32_t code) {
  auto* value = dynamic_cast<UValue*>(changedObject);
  if (!value || value->getTag() != UExtCustomSettingsItem::kValueTag) {
    UCustomViewSettings::update(changedObject, code);
    return;
  }
  for (int32_t i = 0; i < items.count(); ++i) {
    auto* item = dynamic_cast<UExtCustomSettingsItem*>(itemAt(i));
    if (!item || &item->value != value) continue;
    if (value->getValue() != 0 && !canShowItem(item)) return;
    auto* message = new FMessage("ShowItem");
    // The message refers to the item without owning it. The item lives as long as these settings,
    // and their destructor cancels what is still waiting.
    message->setObject("Item", item, false);
    if (FMessenger::instance) FMessenger::instance->post(static_cast<CmObject*>(this), message, false);
    else message->release();
    return;
  }
  for (int32_t i = 0; i < variants.count(); ++i) {
    auto* variant = dynamic_cast<UExtCustomSettingsItem*>(variantAt(i));
    if (!variant || &variant->value != value) continue;
    if (value->getValue() == 0) {
      // Variants behave like radio buttons: one is left by choosing another, so switching it off
      // puts the value back to 1.
      value->setValue(1);
    } else if (i == currentVariant) {
      // The variant is already shown, so the values are brought in line without a new layout.
      updateStates();
    } else {
      auto* message = new FMessage("SetVariant");
      message->setInt("Variant", i);
      if (FMessenger::instance) FMessenger::instance->post(static_cast<CmObject*>(this), message, false);
      else message->release();
    }
    return;
  }
}
