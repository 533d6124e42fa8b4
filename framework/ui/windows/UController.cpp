// Stand-in until the native windows subsystem is built.
#include "framework/ui/windows/UController.h"

#include <sys/stat.h>

#include <cerrno>

#include <string>

#include "framework/core/FInitializer.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FDependencies.h"
#include "platform/shell/Shell.h"
#include "platform/system/ModulePath.h"

UController* UController::instance = nullptr;

namespace {
bool startupFailedFlag = false;
const CmStr& emptyFolder() {
  static const CmStr empty;
  return empty;
}
}  // namespace

bool UController::startupFailed() { return startupFailedFlag; }

UController::UController(int32_t mode, PlatformStart start) : mode(mode) {
  instance = this;
  // The instance pointer and the folders are set before the callback runs, so it can already ask
  // the controller for them. startPlatform answers true on every path, which leaves a false from
  // the callback as the one way to fail here.
  const bool started = startPlatform() && (!start || start());
  if (started) return;
  quitting = true;
  startupFailedFlag = true;
  FPreInitializer::clearList();
  FInitializer::clearList();
  FPostInitializer::clearList();
  // The destructor calls runAll whatever happened here, so emptying this list is what keeps
  // terminators from running after initializers that never ran.
  FTerminator::clearList();
}

UController::~UController() {
  // Terminators run while instance still points here; the check below leaves a later controller's
  // pointer alone.
  FTerminator::runAll();
  if (instance == this) instance = nullptr;
}

bool UController::startPlatform() {
  const std::string module = platform::shell::moduleFolder(reinterpret_cast<const void*>(&UController::startupFailed));
  std::string settings = platform::shell::userDataFolder();
  // The settings folder is made when missing; the module's folder stands in when that fails.
  if (settings.empty() || (::mkdir(settings.c_str(), 0700) != 0 && errno != EEXIST)) settings = module;
  // Kinds count from 1 and slots from 0: kSystem, 4, goes to folders[3].
  folders[kUserSettings - 1] = CmStr(settings.c_str());
  folders[kTemporary - 1] = CmStr(platform::shell::temporaryFolder().c_str());
  folders[kModule - 1] = CmStr(module.c_str());
  folders[kSystem - 1] = CmStr(platform::shell::systemFolder().c_str());
  const std::string path = sys::moduleFilePath(reinterpret_cast<const void*>(&UController::startupFailed));
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is kept.
  moduleFileName = CmStr(path.substr(path.find_last_of('/') + 1).c_str());
  return true;
}

const CmStr& UController::getBaseFolder(int32_t kind) const {
  if (kind < kUserSettings || kind > kSystem) return emptyFolder();
  return folders[kind - 1];
}

void UController::idle() {
  if (FMessenger::instance) FMessenger::instance->dispatchPending();
  if (FDependencies::instance) FDependencies::instance->flushDeferredChanges();
}
