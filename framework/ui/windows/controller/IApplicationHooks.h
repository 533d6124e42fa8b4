// IApplicationHooks: what the platform controller and the layers below the application ask of
// the application object. The application layer implements it and installs it on the controller
// (setApplicationHooks); the controller only holds it. Main thread only.
#pragma once

#include <cstdint>

class CmObject;
class FPath;
class IMenu;
struct UKeyCode;

class IApplicationHooks {
 public:
  // The application's start when its loop begins.
  virtual void startRunning() = 0;
  // The frame's title.
  virtual const char* getTitle() = 0;
  // Asked when a quit was requested; false keeps the application running.
  virtual bool mayQuit() = 0;
  // A key nobody else took (and every key during a modal loop); true when taken.
  virtual bool handleKey(const UKeyCode& key) = 0;
  // The last receiver of an action's messages on its way through the windows and the command
  // handlers, and the receiver of "UpdateEditMenus"; null when there is none.
  virtual CmObject* getMessageReceiver() { return nullptr; }
  // A command fired: its event ("GCommandFire-" and the category), item (the command's name)
  // and count go to the usage profile, where one exists.
  virtual void recordUsage(const char* event, const char* item, int32_t count) {
    (void)event;
    (void)item;
    (void)count;
  }
  // A menu is being destroyed: whoever keeps it (the window manager, recent-document menus)
  // lets it go. The menu still answers its queries.
  virtual void menuDestroyed(IMenu* menu) { (void)menu; }
  // Files dropped on the desktop: whether the application opens such a file, and opening it
  // (true when it did). An application without documents opens nothing.
  virtual bool canOpenFile(const FPath& path) {
    (void)path;
    return false;
  }
  virtual bool openFile(const FPath& path) {
    (void)path;
    return false;
  }

 protected:
  ~IApplicationHooks() = default;
};

// The hooks installed on the running platform controller; null without either.
IApplicationHooks* currentApplicationHooks();
