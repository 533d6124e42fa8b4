// IApplicationHooks: what the platform controller asks of the application while it runs the
// main loop and routes keys. The application layer implements it; the controller only holds it.
#pragma once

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

 protected:
  ~IApplicationHooks() = default;
};
