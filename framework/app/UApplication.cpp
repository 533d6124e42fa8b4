// Stand-in until the application subsystem is built.
#include "framework/app/UApplication.h"

#include <cstring>

#include "framework/app/UTranslator.h"

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FPath.h"
#include "framework/ui/graphics/ITranslator.h"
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

void UApplication::showStartupText(const char* text) {
  if (!splash) return;
  const char* shown = text ? text : "";
  if (splash->isFading()) {
    CmStr line(ITranslator::get().translate("Initializing: "));
    line.append(shown);
    splash->setInfoText(line.text());
  } else if (*shown) {
    splash->setInfoText(shown);
  } else {
    return;
  }
  if (controller) controller->poll();
}

bool UApplication::openFile(FPath& path, FPath* projectFolder) {
  (void)path;
  (void)projectFolder;
  return false;
}

int32_t UApplication::handleMessage(FMessage& message) {
  if (!message.isMessage("ServiceAction")) return CmObject::handleMessage(message);
  const char* command = message.getString("Command");
  CmObject* path = message.getObject("Path");
  if (!command || std::strcmp(command, "OpenFile") != 0 || !path || !path->isKindOf("FPath")) return 0;
  CmObject* folder = message.getObject("ProjectDir");
  openFile(*static_cast<FPath*>(path), folder && folder->isKindOf("FPath") ? static_cast<FPath*>(folder) : nullptr);
  return 1;
}
