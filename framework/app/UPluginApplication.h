// Stand-in until the application subsystem is built.
// UPluginApplication: the application as it runs inside a host's process: no main window and no
// message loop of its own; the host's editor idle drives the idle tick.
#pragma once

#include "framework/app/UApplication.h"

class UPluginApplication : public UApplication {
 public:
  CM_CLASS_NAME_OPERATIONS(UPluginApplication, UApplication)

  explicit UPluginApplication(const char* name, UController* controller = nullptr);
  ~UPluginApplication() override;
};
