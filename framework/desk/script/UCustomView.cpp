/*
 * Puts the views of a settings object on screen and lets the user change them from a menu, either
 * for one settings object or for several that are switched by name. UCustomView holds a reference
 * on its settings and hands them itself, its layout record and a controller, and the settings then
 * fill it when they lay out. Restoring waits until the view is attached, and storing happens in
 * the destructor while the settings still know their view. UCustomViewLayouts picks the settings
 * an extended view shows and keeps proxy values pointed at them across switches. The group layout
 * and the makers near the end are reached through function pointers that installCustomViewHooks
 * sets at load time.
 */
#include "framework/desk/script/UCustomView.h"

#include <cstring>
#include <string>

#include "framework/app/UMenu.h"
#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UControllerFacade.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIElementViews.h"
#include "framework/ui/skin/UIResourceNodes.h"
#include "framework/ui/skin/UIViewNodes.h"
#include "framework/desk/script/UCustomGroupView.h"
#include "framework/desk/script/UCustomViewSettings.h"
#include "framework/desk/script/UFloatingItem.h"
#include "framework/ui/windows/controls/UContextMenu.h"
#include "framework/ui/views/values/UValueProxy.h"
#include "framework/ui/windows/UWindow.h"

namespace {

constexpr const char* kLayoutKey = "Layout";
constexpr const char* kVisiblePrefix = "customview.visible.";
// Must equal the length of kVisiblePrefix, since findValue and bindProxies skip this many
// characters to reach the item name: "customview" is 10, "visible" is 7, and the two dots make 19.
constexpr size_t kVisiblePrefixLength = 19;
constexpr int32_t kPlainSettingsFlag = UView::kTakesRightButton;

// A zero direction means a column. Missing settings count as horizontal, so an empty view starts
// out as a row.
int32_t layoutDirection(const UCustomViewSettings* settings) {
  return settings != nullptr && settings->isVertical() ? 0 : URowColumnLayout::kRow;
}

}  // namespace

// --- UCustomView -------------------------------------------------------------------------------

UCustomView::UCustomView(UCustomViewSettings* newSettings, FControllerInterface* controller, const URectCoords& frame)
    : UView(frame) {
  // The layout has to be set up first, because takeSettings changes its flags and passes its
  // address to the settings.
  layout.init(layoutDirection(newSettings));
  takeSettings(newSettings, controller);
  setRestorePending(true);
}

// Storing comes before detaching, because extended settings find the window whose position they
// save through the attached view. Detaching then clears the plain pointers to this view and its
// layout, which other holders of the settings could otherwise still follow.
UCustomView::~UCustomView() {
  if (settings != nullptr) {
    settings->store();
    settings->attachView(nullptr, nullptr, nullptr);
    settings->release();
    settings = nullptr;
  }
}

// The new reference is taken before the old one is dropped, so passing the settings already in
// place cannot destroy them. The old object is detached before the new one is attached; in the
// opposite order, passing the same object would leave it without a view.
void UCustomView::takeSettings(UCustomViewSettings* newSettings, FControllerInterface* controller) {
  if (newSettings != nullptr) newSettings->addRef();
  if (settings != nullptr) {
    settings->attachView(nullptr, nullptr, nullptr);
    settings->release();
  }
  settings = newSettings;
  // Plain settings take right presses for their own menu; extended ones use the context menu.
  setFlag(kPlainSettingsFlag, settings != nullptr && !settings->isExtended());
  if (settings != nullptr) {
    // Just the direction bit is replaced; the other layout flags survive a change of settings.
    layout.setFlags((layout.flags & ~URowColumnLayout::kRow) | layoutDirection(settings));
    settings->attachView(this, &layout, controller);
  }
}

// Restoring and the first layout wait for this call because extended settings also restore the
// position of the window, which they reach through the view. The pending flag is cleared first, so
// attaching the view again later does not undo changes made since, unless selectLayout has set the
// flag anew.
void UCustomView::attached(UView* parent) {
  UView::attached(parent);
  if (isRestorePending()) {
    setRestorePending(false);
    if (settings != nullptr) {
      settings->restore();
      settings->relayout();
    }
  }
  // layoutGroups adds a single root group view, so looking at the first subview is enough to tell
  // whether a group tree is shown.
  if (UView* first = getFirstSubview(); first != nullptr && first->isKindOf("UCustomGroupView"))
    static_cast<UCustomGroupView*>(first)->updateSizeLimits();
}

// A child that changes size moves its neighbours, so the whole row or column is arranged again.
// The result of the base class is dropped and callers get true.
bool UCustomView::setSubviewFrame(UView* subview, const URectCoords& frame, bool redraw) {
  UView::setSubviewFrame(subview, frame, redraw);
  layout.arrange(*this);
  return true;
}

// Plain settings, and those marked as having no menu, leave the context menu untouched and answer
// 0, since plain ones open their own menu in mouseDown. When the menu was offered the answer is 2.
int32_t UCustomView::handleMessage(FMessage& message) {
  if (message.isMessage("ContextMenu")) {
    auto* menu = dynamic_cast<UContextMenu*>(message.getObject("ContextMenu"));
    if (menu == nullptr || settings == nullptr || !settings->isExtended() || settings->hasNoMenu()) return 0;
    if (UMenu* built = settings->buildMenu()) {
      menu->appendMenu(built);
      // buildMenu hands over a new menu, so the reference obtained here has to be given back after
      // appending.
      built->release();
    }
    return 2;
  }
  if (message.isMessage("UExpandViewAware")) return 1;
  return 0;
}

namespace {

// Every custom view below the view (deep) whose frame holds the point, innermost first.
void collectCustomViewsAt(UView& view, const UPointCoords& where, std::vector<UCustomView*>& out) {
  for (UView* child : view.getSubviews()) {
    if (!child->isVisible() || !child->getFrame().contains(where)) continue;
    UPointCoords inner = where;
    // Frames are relative to the parent, so the point is converted on a copy before going down a
    // level; siblings still need the unconverted point.
    child->parentToLocal(inner);
    // Going down before adding the child itself is what puts inner views ahead of outer ones, an
    // order mouseDown relies on.
    collectCustomViewsAt(*child, inner, out);
    if (child->isKindOf("UCustomView")) out.push_back(static_cast<UCustomView*>(child));
  }
}

}  // namespace

// Opens the settings menu on a right click, for plain settings only; extended ones go through the
// "ContextMenu" message. The secondary button must be the sole button pressed, and holding Alt and
// Ctrl together passes the click to the base class, while Alt or Ctrl alone still opens the menu.
// Without a facade the buttons read as 0, which also ends in the base class.
bool UCustomView::mouseDown(const UPointCoords& where) {
  if (settings == nullptr || settings->isExtended()) return UView::mouseDown(where);
  UControllerFacade* controller = UControllerFacade::get();
  const int32_t buttons = controller != nullptr ? controller->getMouseEventButtons() : 0;
  const int32_t modifiers = controller != nullptr ? controller->getModifierKeys() : 0;
  const int32_t altCtrl = UControllerFacade::kAlt | UControllerFacade::kCtrl;
  if (buttons != UControllerFacade::kSecondaryButton || (modifiers & altCtrl) == altCtrl) return UView::mouseDown(where);
  // A view under the mouse that takes right presses itself gets the first chance. If it does not
  // handle the press, the menu opens after all. Custom views are left out of this test because the
  // search below deals with them.
  UView* under = findViewAt(where, true);
  if (under != nullptr && under != this && (under->getFlags() & kPlainSettingsFlag) != 0 &&
      !under->isKindOf("UCustomView") && UView::mouseDown(where))
    return true;
  // The innermost custom view under the point owns the click: its menu, not an outer one.
  std::vector<UCustomView*> nested;
  collectCustomViewsAt(*this, where, nested);
  for (UCustomView* inner : nested) {
    // A custom view without settings has no menu to offer, so the next one outward is tried.
    if (inner->getSettings() == nullptr) continue;
    UPointCoords local = where;
    // The inner view can lie several levels down, each with its own origin, so the point travels
    // through screen coordinates instead of one parent at a time.
    localToScreen(local);
    inner->screenToLocal(local);
    inner->getSettings()->popupMenu(local);
    return true;
  }
  settings->popupMenu(where);
  return true;
}

// --- UExtCustomView ----------------------------------------------------------------------------

UExtCustomView::UExtCustomView(UCustomViewLayouts* newLayouts, FControllerInterface* controller,
                               const URectCoords& frame)
    : UCustomView(nullptr, controller, frame), layouts(newLayouts) {
  // The base class starts with no settings, because the choice is made by the layouts; without
  // layouts the view stays empty. The base constructor has already marked the restore as pending,
  // so the settings taken here are restored when the view is attached.
  if (layouts == nullptr) return;
  layouts->addRef();
  UCustomViewSettings* current = layouts->getCurrentSettings();
  takeSettings(current, controller);
  // The settings arrive with a reference of their own. Once takeSettings has added the view's,
  // that first one is given back and the view alone keeps them alive.
  if (current != nullptr) current->release();
  layouts->setCustomView(this, controller);
}

// The layout name must be saved before forgetCustomView, which clears the current settings the
// name is read from. The base destructor runs afterwards and stores and releases the settings, so
// the layouts must have dropped their pointer by then.
UExtCustomView::~UExtCustomView() {
  if (layouts != nullptr) {
    layouts->saveLayout();
    layouts->forgetCustomView(this);
    layouts->release();
    layouts = nullptr;
  }
}

// The layout menu is appended ahead of the menu of the settings. The answer is 2 even when the
// settings add nothing, since the message has been dealt with here. Without a menu object the base
// class decides.
int32_t UExtCustomView::handleMessage(FMessage& message) {
  if (message.isMessage("ContextMenu") && layouts != nullptr) {
    if (auto* menu = dynamic_cast<UContextMenu*>(message.getObject("ContextMenu"))) {
      if (UMenu* built = layouts->buildMenu()) {
        menu->appendMenu(built);
        built->release();
      }
      UCustomView::handleMessage(message);
      return 2;
    }
  }
  return UCustomView::handleMessage(message);
}

// --- UCustomViewLayouts ------------------------------------------------------------------------

UCustomViewLayouts::UCustomViewLayouts(UIDescription* owner, const char* namePrefix)
    : description(owner), prefix(namePrefix != nullptr ? namePrefix : "") {}

UCustomViewLayouts::~UCustomViewLayouts() {
  if (controller != nullptr) controller->release();
}

void UCustomViewLayouts::addEntry(const char* name, const char* title, int32_t flags) {
  entries.push_back(Entry{CmStr(name != nullptr ? name : ""), CmStr(title != nullptr ? title : ""), flags});
}

// Returns settings with a reference the caller must give back, or null. An object of another class
// made under that name is released here, as nobody else would do it.
UCustomViewSettings* UCustomViewLayouts::makeSettings(const char* name) {
  CmObject* made = description != nullptr ? description->getCustomSettings(name) : nullptr;
  auto* settings = dynamic_cast<UCustomViewSettings*>(made);
  if (settings == nullptr) {
    if (made != nullptr) made->release();
    return nullptr;
  }
  settings->setLayouts(this);
  return settings;
}

// Picks by stored name, then by default flag, then by position. With entries A, B (default) and C,
// a stored "C" gives C, a stored name that no longer exists gives B, and if B were not a default
// the result would be A. Each call makes a new settings object, so the caller has to take over its
// reference.
UCustomViewSettings* UCustomViewLayouts::getCurrentSettings() {
  if (entries.empty()) return nullptr;
  const Entry* chosen = nullptr;
  FDefaultPool* pool = FDefaultPool::instance();
  const char* stored = pool != nullptr ? pool->getString(prefix.text(), kLayoutKey) : nullptr;
  if (stored != nullptr && stored[0] != 0)
    for (const Entry& e : entries)
      if (e.name == stored) chosen = &e;
  for (const Entry& e : entries)
    if (chosen == nullptr && (e.flags & kDefault) != 0) chosen = &e;
  if (chosen == nullptr) chosen = &entries.front();
  current = makeSettings(chosen->name.text());
  bindProxies();
  return current;
}

// Choosing the layout already shown does nothing, so its views are not rebuilt. Otherwise the old
// settings are stored and emptied while they are still attached, because both steps need the view,
// and only then replaced. If the new settings cannot be made, the view remains empty.
void UCustomViewLayouts::selectLayout(const Entry& entry) {
  if (current != nullptr && entry.name == current->getName()) return;
  if (current != nullptr) {
    current->store();
    current->resetState();
  }
  current = nullptr;
  if (customView != nullptr) customView->takeSettings(nullptr, nullptr);
  bindProxies();
  UCustomViewSettings* next = makeSettings(entry.name.text());
  if (next == nullptr) return;
  current = next;
  if (customView != nullptr) {
    customView->takeSettings(next, controller);
    // Bound before the restore and relayout below, so the values the settings update there are the
    // ones the proxies already follow.
    bindProxies();
    // A view that is not attached yet leaves the restore to attached(), which sees the pending
    // flag.
    if (customView->isAttached()) {
      next->restore();
      next->relayout();
    } else {
      customView->setRestorePending(true);
    }
  }
  // The custom view holds the settings now; without one they go.
  next->release();
  // The pointer carries no reference of its own, so with no view to hold the settings it must not
  // outlive the release above.
  if (customView == nullptr) current = nullptr;
}

// With no current layout an empty name is written, which getCurrentSettings treats like no stored
// choice.
void UCustomViewLayouts::saveLayout() {
  if (FDefaultPool* pool = FDefaultPool::instance())
    pool->setString(prefix.text(), kLayoutKey, current != nullptr ? current->getName() : "");
}

UMenu* UCustomViewLayouts::buildMenu() {
  auto* menu = new UMenu(ITranslator::get().translate("Layout"), 1024);
  for (size_t i = 0; i < entries.size(); ++i) {
    // The tag is the index into entries; handleMessage turns it back into the entry, so the list
    // must not be reordered while a menu is open.
    UMenuItem* item = menu->addItem(entries[i].title.text(), static_cast<int32_t>(i), this);
    if (item != nullptr && current != nullptr && entries[i].name == current->getName())
      item->setFlag(UMenuItem::kChecked, true);
  }
  return menu;
}

// The new controller is retained before the old one is released, so passing the same one again is
// harmless. The view is a plain pointer, since it holds a reference on this object and one in
// return would keep both alive; its destructor calls forgetCustomView instead.
void UCustomViewLayouts::setCustomView(UExtCustomView* view, FControllerInterface* viewController) {
  customView = view;
  if (viewController != nullptr) viewController->retain();
  if (controller != nullptr) controller->release();
  controller = viewController;
}

// A view that has meanwhile been replaced must not clear the state of its successor.
void UCustomViewLayouts::forgetCustomView(UExtCustomView* view) {
  if (customView != view) return;
  customView = nullptr;
  current = nullptr;
  bindProxies();
}

int32_t UCustomViewLayouts::handleMessage(FMessage& message) {
  if (!message.isMessage("MenuSelect")) return 0;
  const int64_t tag = message.getInt("Tag");
  if (tag < 0 || tag >= static_cast<int64_t>(entries.size())) return 0;
  const Entry chosen = entries[static_cast<size_t>(tag)];
  selectLayout(chosen);
  return 1;
}

// Searches the description for every entry, not just the current settings, so a value can be
// requested for an item that exists only in a layout not shown at the moment.
bool UCustomViewLayouts::declaresItem(const char* itemName) const {
  if (description == nullptr) return false;
  UIDescriptionNode* resources = description->getResources();
  if (resources == nullptr) return false;
  for (const Entry& e : entries) {
    UIDescriptionNode* node = resources->findChild(e.name.text(), UIDescriptionNode::kCustomSettings, false);
    if (node != nullptr && node->findChild(itemName, UIDescriptionNode::kCustomItem, false) != nullptr) return true;
  }
  return false;
}

// A proxy is made on the first request and found by its full name from then on. For
// "customview.visible.browser" the item looked up is "browser"; the bare prefix, or an item no
// layout declares, gives null.
UValue* UCustomViewLayouts::findValue(const char* name) {
  if (name == nullptr) return nullptr;
  if (UValue* known = proxies.findValue(name)) return known;
  if (std::strncmp(name, kVisiblePrefix, kVisiblePrefixLength) != 0 || name[kVisiblePrefixLength] == 0) return nullptr;
  if (!declaresItem(name + kVisiblePrefixLength)) return nullptr;
  UValue* proxy = proxies.appendValue(new UValueProxy(), name);
  bindProxies();
  return proxy;
}

// Points each proxy at the value of the same item in the current settings. Controls can therefore
// keep one value across layout switches. A proxy gets no target when there are no current
// settings, when they are not extended, or when they lack the item.
void UCustomViewLayouts::bindProxies() {
  auto* extended = dynamic_cast<UExtCustomViewSettings*>(current);
  for (int32_t i = 0; i < proxies.countValues(); ++i) {
    auto* proxy = dynamic_cast<UValueProxy*>(proxies.getValueAt(i));
    const char* name = proxies.getNameAt(i);
    if (proxy == nullptr || name == nullptr) continue;
    UValue* target = extended != nullptr && std::strlen(name) > kVisiblePrefixLength
                         ? extended->getItemValue(name + kVisiblePrefixLength)
                         : nullptr;
    proxy->setTarget(target);
  }
}

// --- Group layout of extended settings ---------------------------------------------------------

namespace {

UCustomGroupView* groupViewOf(UCustomSettingsGroup* group) {
  UView* view = group != nullptr ? group->getView() : nullptr;
  return view != nullptr && view->isKindOf("UCustomGroupView") ? static_cast<UCustomGroupView*>(view) : nullptr;
}

// Builds the group tree for extended settings. The result in size starts at 0, 0, so relayout can
// use its right and bottom as the width and height of the window.
void layoutGroups(UExtCustomViewSettings& settings, URectCoords& size) {
  UView* customView = settings.getCustomView();
  if (customView == nullptr) return;
  CmLinkedList& groups = settings.getGroups();
  UCustomGroupView* root = nullptr;
  UCustomSettingsGroup* rootGroup = nullptr;
  // 1. A view per group holding its visible items; the last top-level group is the root.
  for (int32_t g = 0; g < groups.count(); ++g) {
    auto* group = static_cast<UCustomSettingsGroup*>(groups.at(g));
    auto* view = new UCustomGroupView(group->isVertical(), settings.hasSeparators(), group->getAttach());
    group->setView(view);
    CmLinkedList& items = settings.getItems();
    for (int32_t i = 0; i < items.count(); ++i) {
      auto* item = dynamic_cast<UExtCustomSettingsItem*>(static_cast<CmObject*>(items.at(i)));
      if (item == nullptr || item->isHidden() || item->isFloating() || !(item->getGroupName() == group->getName()))
        continue;
      if (!settings.canShowItem(item)) continue;
      // The settings act as controller here, so the item's view can find their item values before
      // the search goes on to the parent controller.
      UView* itemView = settings.createItemView(item, &settings);
      if (itemView == nullptr) continue;
      item->setView(itemView);
      view->insertItem(item, itemView, view->countSubviews());
    }
    if (group->isTopLevel()) {
      if (rootGroup != nullptr) {
        rootGroup->setView(nullptr);
        root->release();
      }
      root = view;
      rootGroup = group;
    }
  }
  // 2. Without a top-level group the settings get a root of their own.
  if (root == nullptr) {
    rootGroup = new UCustomSettingsGroup("root", "", 0, 0);
    // The settings own the added group, so the next layout finds it in the list instead of making
    // another.
    settings.addGroup(rootGroup);
    root = new UCustomGroupView(false, settings.hasSeparators(), UView::kAttachAll);
    rootGroup->setView(root);
  }
  // 3. Nested groups go into their parents; a parent that is missing, the group itself or
  // without a view means the root.
  for (int32_t g = 0; g < groups.count(); ++g) {
    auto* group = static_cast<UCustomSettingsGroup*>(groups.at(g));
    UCustomGroupView* view = groupViewOf(group);
    if (group == rootGroup || view == nullptr) continue;
    if (group->isTopLevel()) {
      // An earlier top-level group lost its view to the last one.
      continue;
    }
    UCustomSettingsGroup* parent = settings.findGroup(group->getParent().text());
    UCustomGroupView* parentView = parent != nullptr && parent != group ? groupViewOf(parent) : nullptr;
    if (parentView == nullptr) parentView = root;
    parentView->insertSubviewAt(view, parentView->countSubviews());
  }
  // 4. The root fills the custom view, which grows with its window to fit it.
  if (auto* window = dynamic_cast<UWindow*>(customView->getWindow()); window != nullptr && window->isMaximized())
    window->maximize(false);
  size.setCoords(0, 0, root->getFrame().width(), root->getFrame().height());
  URectCoords rootFrame{0, 0, size.right, size.bottom};
  root->setFrame(rootFrame, false);
  customView->addSubview(root);
  // Passes differences, not sizes: a view 300 wide around a root 420 wide changes by 120, and a
  // smaller root gives a negative number.
  UCustomGroupView::grow(customView, size.right - customView->getFrame().width(),
                         size.bottom - customView->getFrame().height());
  root->updateSizeLimits();
  // 5. Floating items open their own windows again.
  CmLinkedList& items = settings.getItems();
  for (int32_t i = 0; i < items.count(); ++i) {
    auto* item = static_cast<UCustomSettingsItem*>(items.at(i));
    if (!item->isFloating() || item->isHidden()) continue;
    // setItemVisible returns early when the hidden state already matches, so the item is marked
    // hidden first; otherwise showing it would do nothing and its window would stay closed.
    item->setHidden(true);
    settings.setItemVisible(item, true);
  }
  // Comes last because the values depend on the hidden flags and views that the steps above set.
  settings.updateStates();
}

void insertGroupItem(UView& groupView, UExtCustomSettingsItem& item, int32_t position) {
  if (!groupView.isKindOf("UCustomGroupView") || item.getView() == nullptr) return;
  static_cast<UCustomGroupView&>(groupView).insertItem(&item, item.getView(), position);
}

// The item forgets its view even when the given view is not a group view.
void removeGroupItem(UView& groupView, UExtCustomSettingsItem& item) {
  if (groupView.isKindOf("UCustomGroupView")) static_cast<UCustomGroupView&>(groupView).removeItem(&item);
  item.setView(nullptr);
}

// "customview": the controller's settings of that name, else the description's.
UView* makeCustomView(UIElementBuild& build) {
  // Settings found through the controller are shared and get an extra reference, while those made
  // by the description arrive with one. Both paths thus leave exactly one reference to release
  // after the view has taken its own. When neither source knows the name, no view is made.
  const char* name = build.node.getName().c_str();
  UCustomViewSettings* settings = nullptr;
  if (FControllerInterface* sub = build.controller->findController(name)) {
    settings = dynamic_cast<UCustomViewSettings*>(sub->getObject());
    if (settings != nullptr) settings->addRef();
  }
  if (settings == nullptr) {
    UIDescription* description = build.wizard.getDescription();
    CmObject* made = description != nullptr ? description->getCustomSettings(name) : nullptr;
    settings = dynamic_cast<UCustomViewSettings*>(made);
    if (settings == nullptr && made != nullptr) made->release();
  }
  if (settings == nullptr) return nullptr;
  auto* view = new UCustomView(settings, build.controller, build.rect);
  settings->release();
  // The position part of "spacing" gives the margins, its size part (kept as right and
  // bottom) the spacing.
  const URectCoords& spacing = static_cast<UICustomViewNode&>(build.node).spacing;
  view->getLayout().setMargins(spacing.left, spacing.top, spacing.right, spacing.bottom);
  return view;
}

// Collects the settings whose names begin with the prefix, in description order, which also
// decides the menu order and the fallback entry. A prefix "Main" takes "Main" and "MainSmall" but
// not "Mai". No match gives null instead of an empty set of layouts.
CmObject* makeLayouts(UIDescription& description, const char* prefix) {
  UIDescriptionNode* resources = description.getResources();
  if (resources == nullptr || prefix == nullptr) return nullptr;
  const size_t length = std::strlen(prefix);
  auto* layouts = new UCustomViewLayouts(&description, prefix);
  for (int32_t i = 0; i < resources->countChildren(); ++i) {
    UIDescriptionNode* node = resources->getChild(i);
    if (node->getKind() != UIDescriptionNode::kCustomSettings) continue;
    const std::string& name = node->getName();
    if (name.compare(0, length, prefix) != 0) continue;
    const auto& settingsNode = static_cast<UICustomSettingsNode&>(*node);
    layouts->addEntry(name.c_str(), ITranslator::get().translate(settingsNode.title.c_str()),
                      (settingsNode.style & UICustomSettingsNode::kDefault) != 0 ? UCustomViewLayouts::kDefault : 0);
  }
  if (layouts->getEntries().empty()) {
    layouts->release();
    return nullptr;
  }
  return layouts;
}

}  // namespace

void installCustomViewHooks() {
  // Starts from the hooks already installed, so entries this function does not set are kept.
  // Running it again sets the same pointers.
  UCustomViewSettingsHooks hooks = UCustomViewSettings::getHooks();
  hooks.layoutGroups = &layoutGroups;
  hooks.insertItem = &insertGroupItem;
  hooks.removeItem = &removeGroupItem;
  installFloatingItemHooks(hooks);
  UCustomViewSettings::setHooks(hooks);
  setElementMaker(UIDescriptionNode::kCustomView, &makeCustomView);
  UIDescription::setCustomSettingsMaker(&UCustomViewSettings::makeFromNode);
  UIDescription::setCustomViewLayoutsMaker(&makeLayouts);
}

namespace {
// Installed when the library loads: programs that build skins without starting an application
// (the gallery) get custom views too.
[[maybe_unused]] const bool installed = (installCustomViewHooks(), true);
}  // namespace
