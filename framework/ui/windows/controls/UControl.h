// UControl: the view that edits one observable value. Every knob, slider, value box, text display,
// button and scroll bar derives from it. It holds a counted reference to its value (never null),
// follows it as a dependent, forwards the value's range, tag and controller, steps or glides it on
// the wheel, asks the window's controller for its tool tip ("GetToolTip") and resets the value on
// the user's reset modifier.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/core/InterfaceIds.h"
#include "framework/ui/views/tree/UView.h"

class FControllerInterface;
class FMessage;
class IValue;
class UValue;

// What the controls ask of the libraries above them. Each answers "none" until its owner installs
// it at start-up.
struct UControlHooks {
  // The modifier bits assigned to an edit operation of a group; false when the group or the
  // operation is unknown. Installed by the editing framework's initializer.
  using EditModifierLookup = bool (*)(const char* group, const char* operation, int32_t& bits);
  static EditModifierLookup editModifier;
};

// What a controller may offer to hear of presses on push buttons before they change their value.
class UControlPressHandler : public IUnknown {
 public:
  static constexpr const GUID& kIid = IID_ToolTipCollection73;
  virtual HRESULT controlPressed(IValue* value, int32_t modifiers) = 0;

 protected:
  ~UControlPressHandler() = default;
};

class UControl : public UView {
  CM_DECLARE_CLASS_NAME(UControl, UView)

 public:
  // The reset assignment's group and operation among the edit modifiers, and what holds without it.
  static constexpr const char* kResetGroup = "Controls";
  static constexpr const char* kResetOperation = "Reset to Default Value";
  static constexpr int32_t kDefaultResetModifiers = 4;  // Ctrl

  // A placeholder value 0..100 that the control does not follow until setValue binds one.
  UControl();
  // Shares the value (a new one 0..100 when null), follows it and takes its enabled state.
  UControl(const URectCoords& frame, const char* name, UValue* value);
  // A new integer value of that range, set to initial.
  UControl(const URectCoords& frame, const char* name, int32_t initial, int32_t minimum, int32_t maximum);
  // The same with a default value to reset to.
  UControl(const URectCoords& frame, const char* name, int32_t initial, int32_t minimum, int32_t maximum,
           int32_t defaultValue);
  // Shares the other control's value and follows it.
  UControl(const UControl& other);
  ~UControl() override;

  // --- Control operations, in slot order -----------------------------------------------------
  // Null binds a new value 0..100. On an open window the value announces the change, so every
  // control bound to it refreshes.
  virtual void setValue(UValue* value);
  // The look of a dialog's default button; plain controls have none.
  virtual void setDefaultLook(bool state);
  virtual void setIntValue(int32_t number);
  virtual int32_t getIntValue() const;
  virtual int32_t getMin() const;
  virtual void setMin(int32_t number);
  virtual int32_t getMax() const;
  virtual void setMax(int32_t number);
  virtual int32_t clamp(int32_t number) const;
  // The value's enabled flag (its dependents hear of a change), then the view's.
  virtual void enable(bool state);
  virtual bool isValueEnabled() const;
  // The value is bound to the controller without owning it.
  virtual void setController(CmObject* controller, int32_t tag);
  virtual void setTag(int32_t tag);
  virtual int32_t getTag() const;
  // Whether the desktop's lookups may hand this control's value to others.
  virtual bool offersValue() { return true; }

  // --- Object and view operations ------------------------------------------------------------
  void update(CmObject* changedObject, int32_t code) override;
  int32_t handleMessage(FMessage& message) override;
  void getToolTipText(CmStr& out, const UPointCoords& where) const override;

  // The bound value, without a new reference.
  UValue* getValue() const { return value; }
  // A left press with exactly the reset modifiers resets the value to its default; answers
  // whether it did.
  bool resetOnClick();
  // Tells the value's controller of a press when it offers UControlPressHandler.
  void notifyPress();

 protected:
  // The modifiers that make a left press reset the value.
  static int32_t resetModifiers();
  // From now on (and for every value bound later) the control hears its value's changes as they
  // are made, on the changing thread, rather than at the next delivery of deferred changes; for
  // a control that keeps other values in step with its own.
  void hearValueAtOnce();

 private:
  void follow(UValue* newValue);
  void unfollow();
  int32_t wheel(FMessage& message);

  UValue* value = nullptr;
  bool following = false;
  bool atOnce = false;
};
