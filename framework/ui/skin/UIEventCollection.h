// Skin events: a skin's switch reacts to the mouse and to its own state without program code.
// Each of six events of a view (mouse over, out, down, up, switched on, off) may have a handler:
// an animation executor plays an animation on the switch's animated bitmap, a script executor
// (made by the script layer's binder) runs a script for the view. One process-wide collection
// keeps each view's record; windows hand it their mouse movement and clicks once the program
// switches it on (`installSkinEvents`), views leave it when they go (on or off), and switches
// fire their state events through it. User-interface thread only.
#pragma once

#include <cstdint>
#include <map>

#include "framework/core/CmObject.h"
#include "framework/ui/graphics/URect.h"

class UAnimatedBitmap;
class UAnimation;
class UIDescription;
class UIEventRecord;
class UView;
class UWindow;

class UIEventHandler : public CmObject {
  CM_DECLARE_CLASS_NAME(UIEventHandler, CmObject)

 public:
  UIEventHandler() = default;
  UIEventHandler(const UIEventHandler& other) : CmObject(other) {}

  virtual void start() {}
  virtual void stop(bool immediately) { (void)immediately; }
  // The owner record no longer has this handler running.
  virtual void detach();

  UIEventRecord* getOwner() const { return owner; }
  void setOwner(UIEventRecord* record) { owner = record; }

 private:
  UIEventRecord* owner = nullptr;  // borrowed: the record owns the handler
};

// The handlers of one view, by event index, and the one started last.
class UIEventRecord : public CmObject {
 public:
  static constexpr int32_t kEventCount = 6;

  UIEventRecord() = default;
  UIEventRecord(const UIEventRecord&) = delete;
  UIEventRecord& operator=(const UIEventRecord&) = delete;
  ~UIEventRecord() override;

  // Takes over the caller's reference; the slot's previous handler is released.
  void setHandler(int32_t index, UIEventHandler* handler);
  UIEventHandler* getHandler(int32_t index) const;
  UIEventHandler* getActive() const { return active; }
  void clearActive(const UIEventHandler* handler);
  // Starts the slot's handler, stopping another running one at once; an empty slot (or -1) lets
  // the running handler end after its current run.
  void fire(int32_t index);

 private:
  UIEventHandler* handlers[kEventCount] = {};
  UIEventHandler* active = nullptr;
};

// Plays an animation on an animated bitmap while its event lasts.
class UAnimationExecutor : public UIEventHandler {
  CM_DECLARE_CLASS_NAME(UAnimationExecutor, UIEventHandler)

 public:
  // Takes over the caller's reference to the animation and takes one to the bitmap: a switch
  // lets go of its bitmap before its view leaves the collection.
  UAnimationExecutor(UAnimation* animation, UAnimatedBitmap* bitmap);
  UAnimationExecutor(const UAnimationExecutor& other);
  ~UAnimationExecutor() override;

  void start() override;
  // At once the timer stops; otherwise the animation ends after its current run.
  void stop(bool immediately) override;
  // The animation ran out: the bitmap draws itself again and the record has nothing running.
  void update(CmObject* sender, int32_t code) override;

  UAnimation* getAnimation() const { return animation; }

 private:
  UAnimation* animation;
  UAnimatedBitmap* bitmap;  // one reference
};

class UIEventCollection : public CmObject {
  CM_DECLARE_CLASS_NAME(UIEventCollection, CmObject)

 public:
  enum Event : int32_t { kMouseOver, kMouseOut, kMouseDown, kMouseUp, kSwitchOn, kSwitchOff };

  UIEventCollection() = default;
  UIEventCollection(const UIEventCollection& other) : CmObject(other) {}
  UIEventCollection& operator=(const UIEventCollection&) = delete;
  ~UIEventCollection() override;

  static UIEventCollection& instance();

  // Takes over the caller's reference (null empties the slot).
  void setHandler(UView* view, int32_t index, UIEventHandler* handler);
  void removeView(UView* view);
  // False when the view has no record.
  bool fire(UView* view, int32_t index);
  bool hasEvents(UView* view) const;
  UIEventHandler* getHandler(UView* view, int32_t index) const;
  UIEventRecord* getRecord(UView* view) const;

  // The window's mouse messages, in its coordinates.
  void trackMouse(UWindow& window, const UPointCoords& where);
  void mouseDown(UWindow& window, const UPointCoords& where);
  void mouseUp(UWindow& window, const UPointCoords& where);

  UView* getHoverView() const { return hoverView; }
  bool isEnabled() const { return enabled; }
  // On: views, windows and switches reach the collection (their hooks are installed); off: they
  // are left alone again.
  void setEnabled(bool on);

  // Forgets every record and the hover state (tests, and the end of the process).
  void clear();

 private:
  void click(UWindow& window, const UPointCoords& where, int32_t index);

  std::map<UView*, UIEventRecord*> records;
  UView* hoverView = nullptr;        // borrowed
  UIEventRecord* hoverRecord = nullptr;
  bool enabled = false;
};

// The program's switch at start-up, when it makes its default scheme.
void installSkinEvents();

// The event texts of a "switch" element, by index (null or empty: none), bound for the switch:
// "script:NAME" and "inline:CODE" through the script binder, when the script layer installed one;
// any other text names an animation of the description, bound only when the switch has an
// animated bitmap. Events that find nothing stay unbound.
using UIScriptEventBinder = UIEventHandler* (*)(UView& view, UIDescription* description, const char* text,
                                                bool inlined);
void setScriptEventBinder(UIScriptEventBinder binder);
void bindSwitchEvents(UView& view, const char* const texts[UIEventRecord::kEventCount], UIDescription* description,
                      UAnimatedBitmap* animated);
