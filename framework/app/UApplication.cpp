// Stand-in until the application subsystem is built.
#include "framework/app/UApplication.h"

#include "framework/app/UTranslator.h"

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/windows/UWindow.h"
#include "framework/ui/windows/desktop/UWindowSizer.h"
#include "framework/ui/windows/platform/UController.h"

UApplication* UApplication::instance = nullptr;

UApplication::UApplication(const char* appName, UController* given, int32_t mode) : controller(given) {
  instance = this;
  mainThread.adoptCurrentThread();
  if (appName && *appName) name = CmStr(appName);
  if (!controller) controller = UController::instance;
  if (!controller) {
    UController::setApplicationPrefix(name.text());
    controller = new UController(mode);
    ownsController = true;
  }
  controller->setApplication(this);
  controller->setApplicationHooks(this);
  controller->setHandOverReceiver(this);
  if (controller->isQuitting()) return;
  // The texts of everything the start-up hooks build come from the table, loaded once per run.
  static const bool translationsLoaded = [this] {
    ITranslator::install(&UTranslator::instance());
    UTranslator::instance().load(name.text());
    return true;
  }();
  (void)translationsLoaded;
  runDeferredRegistrations();
  FPreInitializer::runAll();
}

UApplication::~UApplication() {
  if (UWindowSizer* sizer = windowSizer) {
    windowSizer = nullptr;
    sizer->release();
  }
  FMessenger::instance = nullptr;
  if (controller->getApplicationHooks() == this) controller->setApplicationHooks(nullptr);
  if (controller->getApplication() == this) controller->setApplication(nullptr);
  if (ownsController) {
    delete controller;
  } else {
    controller->setHandOverReceiver(nullptr);
  }
  if (instance == this) instance = nullptr;
}

bool UApplication::start() {
  if (started || controller->isQuitting()) return false;
  if (!FInitializer::runAll()) {
    FPreInitializer::clearList();
    FInitializer::clearList();
    FPostInitializer::clearList();
    FTerminator::clearList();
    return false;
  }
  started = true;
  FPostInitializer::runAll();
  if (!UWindow::getWindowSizer()) {
    windowSizer = createWindowSizer();
    UWindow::setWindowSizer(windowSizer);
  }
  return true;
}

UWindowSizer* UApplication::createWindowSizer() { return new UWindowSizer; }

void UApplication::idle() { controller->onIdle(false); }

void UApplication::setVersion(const char* versionText, const char* buildText) {
  version = CmStr(versionText ? versionText : "");
  build = CmStr(buildText ? buildText : "");
}

bool UApplication::loadSkin(const char* path, bool alerts) {
  (void)path;
  (void)alerts;
  return false;
}

bool UApplication::loadLastSkin(bool alerts) {
  FDefaultPool* pool = FDefaultPool::instance();
  const char* last = pool ? pool->getString("UApplication", "LastSkinfile") : nullptr;
  return loadSkin(last, alerts);
}
