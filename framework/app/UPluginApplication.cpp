// Stand-in until the application subsystem is built.
#include "framework/app/UPluginApplication.h"

UPluginApplication::UPluginApplication(const char* name, UController* controller) : UApplication(name, controller) {}

UPluginApplication::~UPluginApplication() = default;
