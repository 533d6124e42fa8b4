// Stand-in until the native windows subsystem is built.
// UController: the platform controller. Its start-up decides whether the application may run,
// it knows the standard folders, and its idle tick delivers posted messages and deferred changes.
#pragma once

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

class UController : public CmObject {
 public:
  CM_CLASS_NAME_OPERATIONS(UController, CmObject)
  CmObject* clone() const override { return nullptr; }  // one per process

  // The base folders, by kind.
  enum BaseFolder : int32_t { kUserSettings = 1, kTemporary = 2, kModule = 3, kSystem = 4 };

  // Answers whether the platform could be started.
  using PlatformStart = bool (*)();

  // The process-wide controller; null before one is made and after it is destroyed.
  static UController* instance;
  // Set when a controller's start-up failed; never cleared.
  static bool startupFailed();

  // When the start-up fails the controller quits and clears the hook lists unrun.
  explicit UController(int32_t mode = 0, PlatformStart start = nullptr);
  UController(const UController&) = delete;
  UController& operator=(const UController&) = delete;
  // Runs the terminators (they run only when the initializers were run).
  ~UController() override;

  bool isQuitting() const { return quitting; }
  void quit() { quitting = true; }
  int32_t getMode() const { return mode; }

  // Empty for an unknown kind.
  const CmStr& getBaseFolder(int32_t kind) const;
  // The file name, without folder, of the module that holds the framework.
  const CmStr& getModuleFileName() const { return moduleFileName; }
  const CmStr& getModuleFolder() const { return getBaseFolder(kModule); }
  // A plug-in in a Linux host has no frame window of its own.
  void* getFrameWindow() const { return nullptr; }
  void* getClientWindow() const { return nullptr; }

  // The idle tick, on the user-interface thread: posted messages first, then deferred changes.
  // The host's editor idle or the plug-in's own timer drives it.
  void idle();

 private:
  bool startPlatform();

  int32_t mode;
  bool quitting = false;
  CmStr folders[4];
  CmStr moduleFileName;
};
