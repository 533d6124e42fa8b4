// UColorThemeManager: themes, the current theme, applying, loading, listeners, the theme menu and
// presets; the defaults save hook that keeps the current theme's state, and the skin hooks that
// make each loaded skin's theme current and its themed bitmaps follow it.
#include "framework/desk/plugin/UColorThemeManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/app/UMenu.h"
#include "framework/app/UTranslator.h"
#include "framework/app/UPresetMenu.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMessage.h"
#include "framework/persistence/FPreset.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/UColor.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/desk/plugin/UColorTheme.h"
#include "framework/desk/plugin/UColorThemeBitmap.h"
#include "framework/ui/graphics/UDIBitmap.h"
#include "framework/ui/skin/UIDescription.h"
#include "framework/ui/skin/UIWizard.h"
#include "framework/ui/windows/desktop/UDesktop.h"
#include "framework/ui/windows/controller/UController.h"

namespace {
// Constant texts, translated on first use.
UTranslatableText kColorThemeManagerColorTheme("Color Theme");
UTranslatableText kColorThemeManagerEditTheme("Edit Theme...");
}  // namespace

namespace {

// Set when the process-wide manager is destroyed (a plain flag, so it outlives every object):
// the defaults may still be saved after that, at a plug-in library's last save.
bool processManagerGone = false;

void saveCurrentThemeState() {
  if (!processManagerGone) UColorThemeManager::instance().getCurrentTheme()->saveState();
}

[[maybe_unused]] const bool themeStateHookRegistered = [] {
  // The pool frees its hook lists with its process-wide object: make it first (no file I/O).
  FDefaultPool::instance();
  FDefaultPool::addSaveHook(&saveCurrentThemeState);
  return true;
}();

// Each skin the program loads brings its colour theme: the one named after the skin becomes
// current and recolours the default scheme and every themed bitmap.
void takeSkinTheme(UIDescription& skin) {
  std::string name;
  skin.getHeaderValue("Skin-Name", name);
  UColorThemeManager& manager = UColorThemeManager::instance();
  manager.loadTheme(name.c_str());
  manager.applyTheme(nullptr, nullptr);
}

// A skin's "themebitmap" over a DIB becomes a bitmap that follows the current theme.
UBitmap* makeThemeBitmap(UDIBitmap& source, const char* group) { return new UColorThemeBitmap(source, group); }

[[maybe_unused]] const bool skinHooksInstalled = [] {
  UIWizard::setSkinThemeHook(&takeSkinTheme);
  UIDescription::setThemeBitmapMaker(&makeThemeBitmap);
  return true;
}();

// The wait cursor for the length of a scope, when there is a controller to show it.
struct WaitCursor {
  WaitCursor() {
    if (UController::instance) UController::instance->setWaitCursor(true);
  }
  ~WaitCursor() {
    if (UController::instance) UController::instance->setWaitCursor(false);
  }
};

// The scheme colour an item overrides, or -1 for an item of a themed bitmap.
int32_t schemeColorOf(const UColorThemeItem& item) {
  const size_t prefix = std::strlen(UColorTheme::kSchemePrefix);
  if (std::strncmp(item.getName(), UColorTheme::kSchemePrefix, prefix) != 0) return -1;
  return UScheme::findColorIndex(item.getName() + prefix);
}

void applyToScheme(UScheme& scheme, const UColorTheme& theme) {
  for (int32_t i = 0; i < theme.countItems(); ++i) {
    const UColorThemeItem& item = *theme.getItemAt(i);
    const int32_t index = schemeColorOf(item);
    if (index < 0) continue;
    UColor color;
    item.toColor(color);
    scheme.setColor(index, color);
  }
}

// Hands a preset list back when the scope ends.
struct HeldPresetList {
  FPresetList* list;
  ~HeldPresetList() {
    if (list) list->releaseList();
  }
};

}  // namespace

namespace {
UColorThemeManager* processManager = nullptr;
}  // namespace

UColorThemeManager& UColorThemeManager::instance() {
  static UColorThemeManager manager;
  processManager = &manager;
  return manager;
}

UColorThemeManager::~UColorThemeManager() {
  if (this == processManager) {
    // Its state goes to the defaults now, for the save that may come after it is gone.
    if (currentTheme) currentTheme->saveState();
    processManagerGone = true;
    processManager = nullptr;
  }
  reset();
}

void UColorThemeManager::reset() {
  listeners.clear();
  currentTheme = nullptr;
  std::vector<UColorTheme*> old;
  old.swap(themes);
  for (UColorTheme* theme : old) theme->release();
}

// --- Themes ----------------------------------------------------------------------------------------

UColorTheme* UColorThemeManager::getTheme(const char* name, bool create) {
  const CmStr wanted(name ? name : "");
  for (UColorTheme* theme : themes)
    if (wanted.compare(theme->getName()) == 0) return theme;
  if (!create) return nullptr;
  themes.push_back(new UColorTheme(wanted.text()));
  return themes.back();
}

UColorTheme* UColorThemeManager::removeTheme(const char* name) {
  UColorTheme* theme = getTheme(name, false);
  if (!theme) return nullptr;
  themes.erase(std::find(themes.begin(), themes.end(), theme));
  if (theme == currentTheme) currentTheme = nullptr;
  return theme;
}

UColorTheme* UColorThemeManager::getCurrentTheme() {
  if (!currentTheme) currentTheme = getTheme(UColorTheme::kDefaultName, true);
  return currentTheme;
}

void UColorThemeManager::applyTheme(UColorTheme* theme, UColorThemeItem* item) {
  if (!theme) theme = getCurrentTheme();
  WaitCursor wait;
  if (UScheme* scheme = UScheme::getDefault()) applyToScheme(*scheme, *theme);
  // A listener may remove itself or another while it is told: each is told only while it is
  // still registered.
  const std::vector<ListenerRecord> told = listeners;
  for (const ListenerRecord& record : told)
    if (isListening(record.listener)) record.listener->themeChanged(theme, item);
}

void UColorThemeManager::loadTheme(const char* name) {
  if (currentTheme) currentTheme->saveState();
  if (UDesktop* desktop = UDesktop::getDesktop())
    if (UWindow* panel = desktop->findWindowOfClass("UColorThemePanel")) panel->close();
  currentTheme = getTheme(name && name[0] ? name : UColorTheme::kDefaultName, true);
  currentTheme->restoreState();
}

// --- Listeners -------------------------------------------------------------------------------------

bool UColorThemeManager::isListening(const IColorThemeListener* listener) const {
  return std::any_of(listeners.begin(), listeners.end(),
                     [listener](const ListenerRecord& record) { return record.listener == listener; });
}

void UColorThemeManager::addListener(IColorThemeListener* listener, int32_t value) {
  if (listener) listeners.push_back(ListenerRecord{listener, value});
}

void UColorThemeManager::removeListener(IColorThemeListener* listener) {
  const auto at = std::find_if(listeners.begin(), listeners.end(),
                               [listener](const ListenerRecord& record) { return record.listener == listener; });
  if (at != listeners.end()) listeners.erase(at);
}

// --- Menu and presets ------------------------------------------------------------------------------

UMenu* UColorThemeManager::buildThemeMenu() {
  auto* menu = new UMenu(kColorThemeManagerColorTheme.text(), UMenu::kPopupMenu);
  menu->addItem(kColorThemeManagerEditTheme.text(), kEditThemeTag, this);
  HeldPresetList presets{getCurrentTheme()->getPresetList()};
  if (presets.list) buildPresetMenu(*presets.list, -1, this, menu, false);
  return menu;
}

int32_t UColorThemeManager::handleMessage(FMessage& message) {
  if (!message.isMessage("MenuSelect")) return 0;
  const int64_t tag = message.getInt("Tag");
  if (tag == kEditThemeTag) {
    openPanel();
    return 1;
  }
  UColorTheme* theme = getCurrentTheme();
  HeldPresetList presets{theme->getPresetList()};
  FPresetList* holder = nullptr;
  int32_t inner = 0;
  if (!presets.list || tag < 0 || tag > INT32_MAX ||
      !mapFlatPresetIndex(static_cast<int32_t>(tag), *presets.list, &holder, &inner))
    return 1;
  // A folder list reads the preset from its file for the caller.
  CmObject* data = holder->getPresetObject(inner);
  if (data) applyPresetData(theme, data);
  if (data && holder->getStorageKind() == FPresetList::kFolder) data->release();
  return 1;
}

FAttributes* UColorThemeManager::createPresetData(CmObject* object) {
  if (!object || !object->isKindOf("UColorTheme")) return nullptr;
  auto* data = new FAttributes;
  static_cast<UColorTheme*>(object)->storeAttributes(*data);
  return data;
}

CmObject* UColorThemeManager::makePreset(CmObject* context) { return createPresetData(context); }

bool UColorThemeManager::applyPresetData(CmObject* object, CmObject* data) {
  if (!object || !object->isKindOf("UColorTheme") || !data || !data->isKindOf("FAttributes")) return true;
  auto* theme = static_cast<UColorTheme*>(object);
  theme->loadAttributes(*static_cast<FAttributes*>(data));
  if (theme == currentTheme) applyTheme(theme, nullptr);
  return true;
}
