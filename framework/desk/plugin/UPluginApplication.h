// UPluginApplication: the application object of a plug-in library. One per process, shared by
// every plug-in instance the host makes; the host owns the message loop, so `run` does nothing,
// and the framework's defaults are read at start and written when the library unloads.
#pragma once

#include "framework/app/UApplication.h"

class UPluginApplication : public UApplication {
 public:
  CM_CLASS_NAME_OPERATIONS(UPluginApplication, UApplication)

  // Makes the controller in its plug-in mode unless one exists.
  explicit UPluginApplication(const char* name);
  // Writes the defaults (with their save hooks), then empties and closes the pool and lets the
  // shared schemes go.
  ~UPluginApplication() override;

  // The host runs the loop.
  void run() override {}
  // The application's end of start-up, then the default pool restored (its load hooks run).
  virtual void startUp();
  // The pre-initializers, then "Defaults" read from the application's data folder in the
  // settings folder (the pool saves there too): answers whether it was found and read.
  virtual bool preInitialize();
  // Several instances share one process: nothing made twice. The default scheme is made when
  // there is none, the dialog and menu schemes take it where they are empty, and it becomes the
  // current scheme.
  virtual bool createSchemes();
  bool createScheme() override { return createSchemes(); }
  // Called once by the library after making its application: schemes, pre-initializers and
  // defaults, initializers, start-up. False when the controller quits (every hook list is
  // emptied unrun) or an initializer failed (so are they then).
  bool initialize();
  // A key no view took goes to the key commands, as in the framework's application: the host's
  // loop knows nothing of them, and a floating panel's keys come here from its key hook.
  bool handleKey(const UKeyCode& key) override;
};
