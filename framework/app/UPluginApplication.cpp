// Stand-in until the application subsystem is built.
#include "framework/app/UPluginApplication.h"

#include "framework/ui/windows/platform/UController.h"

UPluginApplication::UPluginApplication(const char* name, UController* controller) : UApplication(name, controller, UController::kPluginMode) {}

UPluginApplication::~UPluginApplication() = default;
