// The process-wide controller facade seam.
#include "framework/ui/graphics/UControllerFacade.h"

#include <string>
#include <utility>

#include "platform/shell/Shell.h"

namespace {
UControllerFacade* installed = nullptr;
}  // namespace

UControllerFacade* UControllerFacade::get() { return installed; }

UControllerFacade* UControllerFacade::install(UControllerFacade* controller) { return std::exchange(installed, controller); }

const char* UControllerFacade::moduleFolderOrProgramFolder() {
  if (installed) return installed->getModuleFolder();
  // An address inside no module makes the shell answer the running program's own folder.
  static const std::string programFolder = platform::shell::moduleFolder(nullptr);
  return programFolder.c_str();
}
