// UControllerFacade: what the drawing layer and the views ask of the platform controller. The
// controller installs itself when it is constructed; until then there is no controller, and each
// question gets the answer a missing controller gives: no focus, no tracking, nothing pressed,
// nobody to tell. The modifier texts are pure text rules and need no controller.
#pragma once

#include <cstdint>

#include "framework/ui/graphics/UPoint.h"

class CmObject;
class UCursor;
class UView;
struct UKeyCode;

class UControllerFacade {
 public:
  // Mouse buttons: 1 primary, 2 middle, 4 secondary.
  enum MouseButton : int32_t { kPrimaryButton = 1, kMiddleButton = 2, kSecondaryButton = 4 };
  // Modifier bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
  enum Modifier : int32_t { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

  // The folder that holds this module (the plug-in library or the program), without a final
  // separator; the controller fills it at start-up.
  virtual const char* getModuleFolder() = 0;

  // --- Focus and tracking (user-interface thread) ------------------------------------------------
  // The view that takes the keys, or null.
  virtual UView* getFocusView() { return nullptr; }
  // The view's window takes it as its focus view and is activated; null does nothing.
  virtual void setFocusView(UView* view) { (void)view; }
  // No focus view; a focus view that also tracks stops tracking.
  virtual void clearFocusView() {}
  // The view that tracks input (an open text edit, a drag), or null.
  virtual UView* getTrackingView() { return nullptr; }
  virtual void setTrackingView(UView* view) { (void)view; }
  // Tab and the focus keys move the focus on; true when the key was used.
  virtual bool navigateFocus(const UKeyCode& key) {
    (void)key;
    return false;
  }
  // A view being destroyed: the controller forgets it wherever it holds it.
  virtual void viewRemoved(UView* view) { (void)view; }
  // Ends the tracking of the tracking view, as if its gesture had finished.
  virtual void endTracking() {}
  // Where views post controller messages ("triggerMouseMove"); null without a controller.
  virtual CmObject* getMessageReceiver() { return nullptr; }
  // Views whose idle operation runs from the idle pass.
  virtual void addIdleView(UView* view) { (void)view; }
  virtual void removeIdleView(UView* view) { (void)view; }

  // --- Cursor ------------------------------------------------------------------------------------
  // Shows the cursor while the mouse is over the owner view and takes over the caller's
  // reference (null: the arrow). Without a controller the reference is released and nothing is
  // shown.
  virtual bool setCursor(UCursor* cursor, UView* owner);

  // --- Timers (user-interface thread) -----------------------------------------------------------
  // An entry that sends the receiver "Timer" (object attribute "Timer", the entry) every
  // `milliseconds`; the controller owns it. Null when no timer can be made.
  virtual CmObject* startTimer(CmObject* receiver, int32_t id, int32_t milliseconds) {
    (void)receiver;
    (void)id;
    (void)milliseconds;
    return nullptr;
  }
  // Stops and frees the entry; one the controller does not know is ignored.
  virtual void stopTimer(CmObject* timer) { (void)timer; }

  // --- Loops (user-interface thread) -------------------------------------------------------------
  // One idle step, fresh modifier bits, the waiting paint and timer messages; answers whether a
  // tracking loop may go on. Without a controller nothing runs and no loop goes on.
  virtual bool poll() { return false; }
  // The millisecond tick count that tracking loops time their steps by.
  virtual uint32_t getTickCount() { return 0; }

  // --- Mouse and keys ----------------------------------------------------------------------------
  // The mouse position on the screen.
  virtual UPointCoords getMousePosition() { return UPointCoords{}; }
  // Moves the pointer to the screen point; nothing without a controller.
  virtual void setMousePosition(UPointCoords point) { (void)point; }
  // The live button state, and the buttons of the mouse message being handled.
  virtual int32_t getMouseButtons() { return 0; }
  virtual int32_t getMouseEventButtons() { return 0; }
  // Refreshes the modifier keys and answers them; the cached bits of the last refresh.
  virtual int32_t getModifierKeys() { return 0; }
  virtual int32_t getCachedModifiers() { return 0; }

  // "Shift", "Ctrl", "Alt", "Meta" in that order, joined by "+"; empty for 0. The text is
  // shared by all callers and stays until the next call.
  static const char* modifiersToString(int32_t bits);
  // Case-sensitive substrings: "Shift" 1; "Alt" or "Option" 2; "Ctrl" or "Command" 4; "Meta" or
  // "Control" 8. Null gives 0.
  static int32_t parseModifiers(const char* text);

  // The installed controller, or null while there is none.
  static UControllerFacade* get();
  // Null removes it. Answers the one installed before. The caller keeps it alive while it is
  // installed.
  static UControllerFacade* install(UControllerFacade* controller);

  // The module folder when a controller exists, else the folder of the running program.
  static const char* moduleFolderOrProgramFolder();

 protected:
  ~UControllerFacade() = default;
};
