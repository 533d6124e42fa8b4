// UPluginApplication: the shared application of a plug-in library and the defaults around its life.
#include "framework/desk/plugin/UPluginApplication.h"

#include "framework/app/GCommandManager.h"
#include "framework/app/GTextEditorCommandKeys.h"
#include "framework/core/FInitializer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/skin/UIEventCollection.h"
#include "framework/ui/windows/controller/UController.h"

UPluginApplication::UPluginApplication(const char* name) : UApplication(UController::kPluginMode, name, false) {}

UPluginApplication::~UPluginApplication() {
  if (FDefaultPool* pool = FDefaultPool::instance()) {
    pool->save(true);
    pool->clearAndLock();
  }
  // The library is unloading: the schemes its instances shared go with it.
  UScheme::releaseProcessSchemes();
}

bool UPluginApplication::handleKey(const UKeyCode& key) {
  if (UApplication::handleKey(key)) return true;
  return GCommandManager::instance().performKey(key);
}

void UPluginApplication::startUp() {
  started();
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->restore();
}

bool UPluginApplication::preInitialize() {
  runPreInitializers();
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return false;
  // The library's settings live in its data folder: a host on this framework brings its own pool
  // into the same process, and neither save may overwrite the other's.
  keepSettingsInDataFolder();
  return pool->loadFile();
}

bool UPluginApplication::createSchemes() {
  UScheme::prepareProcessSchemes();
  UScheme::setCurrent(UScheme::getDefault());
  UIEventCollection::instance().setEnabled(true);
  return true;
}

bool UPluginApplication::initialize() {
  loadTranslations();
  createScheme();
  preInitialize();
  if (isAborted() || getController()->isQuitting() || !FInitializer::runAll()) {
    clearEveryHookList();
    return false;
  }
  markStarted();
  installCommandManagerKeys();
  installWindowSizer();
  startUp();
  return true;
}
