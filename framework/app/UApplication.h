// Stand-in until the application subsystem is built.
// UApplication: the application object. Built once, after the platform controller: it makes the
// deferred registrations, runs the start-up hooks and, at its end, the controller's shut-down.
// It is the controller's application hooks while it lives: the last receiver of actions and of
// "UpdateEditMenus", told of fired commands (no usage profile yet) and of menus going away.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"
#include "framework/core/FThread.h"
#include "framework/ui/windows/platform/IApplicationHooks.h"

class FPath;
class UController;
class UWindowSizer;

// The start-up splash as the application shows its progress on it (the about box implements it).
class ISplashWindow {
 public:
  virtual ~ISplashWindow() = default;
  virtual bool isFading() const = 0;
  virtual void setInfoText(const char* text) = 0;
};

class UApplication : public CmObject, public IApplicationHooks {
 public:
  CM_CLASS_NAME_OPERATIONS(UApplication, CmObject)
  CmObject* clone() const override { return nullptr; }  // one per process

  // The process-wide application; null before and after.
  static UApplication* instance;

  // Makes the platform controller when none exists (and then owns it). Runs the deferred
  // registrations and the pre-initializers unless the controller's start-up failed. `mode` is the
  // mode of a controller made here (1 an application, 3 a plug-in).
  explicit UApplication(const char* name, UController* controller = nullptr, int32_t mode = 1);
  UApplication(const UApplication&) = delete;
  UApplication& operator=(const UApplication&) = delete;
  // Ends the messenger's life for the library and shuts the controller down (terminators).
  ~UApplication() override;

  // Runs the initializers, then the post-initializers. A failed start clears every hook list,
  // so nothing of the start, nor any terminator, runs later.
  bool start();
  bool isStarted() const { return started; }
  // The process-wide window sizer, made once the start succeeded (unless one exists) and deleted
  // with the application.
  virtual UWindowSizer* createWindowSizer();
  UWindowSizer* getWindowSizer() const { return windowSizer; }

  // The controller's idle tick.
  void idle();

  virtual const char* getName() const { return name.text(); }
  virtual const char* getVersion() const { return version.text(); }
  const char* getBuild() const { return build.text(); }
  // The two further identity texts, set together by setVersion.
  const char* getTextA() const { return version.text(); }
  const char* getTextB() const { return build.text(); }
  void setVersion(const char* versionText, const char* buildText);

  // Loads the skin file (alerts on failure when asked); "LastSkinfile" of the group
  // "UApplication" names the one loaded last. No skin system answers yet: both answer false.
  virtual bool loadSkin(const char* path, bool alerts);
  bool loadLastSkin(bool alerts);

  UController* getController() const { return controller; }

  // The about window while it is up as the splash; not owned.
  void setSplash(ISplashWindow* window) { splash = window; }
  ISplashWindow* getSplash() const { return splash; }
  // A fading splash shows the translated "Initializing: " and the text; one that does not fade
  // takes a non-empty text as it is. Then one controller poll shows it. Nothing without a splash.
  void showStartupText(const char* text);
  // Opens a file of the application (the project folder may be null); the base opens nothing.
  virtual bool openFile(FPath& path, FPath* projectFolder);
  // The extension object; no application sets one.
  virtual CmObject* getExtensionObject() { return nullptr; }
  // "ServiceAction" with "Command" "OpenFile" opens its "Path" (and "ProjectDir").
  int32_t handleMessage(FMessage& message) override;

  // IApplicationHooks. No menu bar takes keys yet; fired commands and menus going away take the
  // hooks' base behaviour (no usage profile, no window manager keeps menus).
  void startRunning() override {}
  const char* getTitle() override { return getName(); }
  bool mayQuit() override { return true; }
  bool handleKey(const UKeyCode&) override { return false; }
  CmObject* getMessageReceiver() override { return this; }
  FThread& getMainThread() { return mainThread; }

 private:
  CmStr name{"Uninitialized"};
  CmStr version{"Uninitialized"};
  CmStr build;
  UController* controller;
  bool ownsController = false;
  bool started = false;
  UWindowSizer* windowSizer = nullptr;  // owned
  ISplashWindow* splash = nullptr;
  FThread mainThread;
};
