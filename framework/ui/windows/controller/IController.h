// IController: the platform controller as code reaches it that holds only an interface pointer
// (the plug-in editor, progress reporters, idle tasks); given out by the creator registry for
// IID_IController and IID_IController2. IIdleTask: what such code hands in to run every idle pass.
#pragma once

#include <cstdint>

#include "platform/com/ComTypes.h"

struct IIdleTask : IUnknown {
  // Runs on the user-interface thread during the idle pass, after the idle receivers.
  virtual void onIdleTask() = 0;

 protected:
  ~IIdleTask() = default;
};

// The slots keep this order: callers built against it call by position.
struct IController : IUnknown {
  // One throttled idle pass, a modifier refresh, at most one paint and one timer message.
  virtual bool poll() = 0;
  // Any thread. S_OK, also when the list cannot grow.
  virtual HRESULT addIdleTask(IIdleTask* task) = 0;
  // Any thread. E_INVALIDARG for a task not in the list.
  virtual HRESULT removeIdleTask(IIdleTask* task) = 0;
  virtual void setWaitCursor(bool on) = 0;
  virtual bool isWaitCursor() = 0;
  // The display count after the change.
  virtual int32_t showCursor(bool show) = 0;
  // A progress dialog held until endModalInterface; E_FAIL while another window is held.
  virtual HRESULT openProgress(const char* title) = 0;
  // `window` must be a framework window; it is opened, made modal and held.
  virtual HRESULT beginModalInterface(IUnknown* window) = 0;
  // E_FAIL when nothing is held.
  virtual HRESULT endModalInterface() = 0;
  virtual bool isModal() = 0;
  virtual void sleep(uint32_t milliseconds) = 0;
  virtual uint32_t getTickCount() = 0;
  virtual bool isQuitting() = 0;
  virtual bool isAppActive() = 0;
  virtual bool isMainThread() = 0;
  virtual bool isEscapePressed() = 0;
  virtual int32_t getCachedModifiers() = 0;
  virtual bool isDoubleClick() = 0;
  virtual bool waitForDrag() = 0;

 protected:
  ~IController() = default;
};
