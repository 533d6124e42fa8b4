// UPluginApplication: the shared application of a plug-in library and the defaults around its life.
#include "framework/ui/graphics/upper/UPluginApplication.h"

#include "framework/core/FInitializer.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/platform/UController.h"

UPluginApplication::UPluginApplication(const char* name, UController* controller)
    : UApplication(name, controller, UController::kPluginMode) {}

UPluginApplication::~UPluginApplication() {
  if (FDefaultPool* pool = FDefaultPool::instance()) {
    pool->save(true);
    pool->clearAndLock();
  }
  // The library is unloading: the schemes its instances shared go with it.
  UScheme::releaseProcessSchemes();
}

void UPluginApplication::startUp() {
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->restore();
}

bool UPluginApplication::preInitialize() {
  FDefaultPool* pool = FDefaultPool::instance();
  return pool && pool->loadFile();
}

bool UPluginApplication::createSchemes() {
  UScheme::prepareProcessSchemes();
  UScheme::setCurrent(UScheme::getDefault());
  return true;
}

bool UPluginApplication::initialize() {
  createSchemes();
  preInitialize();
  if (getController()->isQuitting()) {
    FPreInitializer::clearList();
    FInitializer::clearList();
    FPostInitializer::clearList();
    FTerminator::clearList();
    return false;
  }
  // The application's start runs the initializers (and empties every list when one fails).
  if (!start()) return false;
  startUp();
  return true;
}
