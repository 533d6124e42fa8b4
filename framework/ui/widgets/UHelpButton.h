// Help buttons and help switches: controls that carry a help topic, make it their window's help
// topic (which F1 opens) and open it in the online help when pressed. Both do nothing until the
// online help exists. User-interface thread only.
#pragma once

#include "framework/core/CmStr.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/widgets/UTextSwitch.h"

// The topic of a help control and what the control does with it; the control answers to its own
// value only as the value's controller (tag 0), not as its dependent.
template <typename Base>
class UHelpControl : public Base {
 public:
  using Base::Base;
  UHelpControl(const UHelpControl& other) : Base(other), topic(other.topic) { controlOwnValue(); }

  const char* getHelpTopic() const { return topic.text(); }
  // The window (when there is one) takes the topic too.
  void setHelpTopic(const char* text);

 protected:
  void controlOwnValue();
  // The window's help topic becomes the control's, also an empty one when asked.
  void giveWindowTopic(bool evenEmpty);
  // A press of the own value (code 1, not 0) while online help exists opens the topic, or the
  // window's when the control has none and may fall back to it.
  bool openOnPress(CmObject* changedObject, int32_t code, bool fallBackToWindow);

  CmStr topic;
};

class UHelpButton : public UHelpControl<UTextButton> {
  CM_DECLARE_CLASS_NAME(UHelpButton, UTextButton)

 public:
  UHelpButton() = default;
  // A null title is the translated "Help".
  UHelpButton(const URectCoords& frame, int32_t style, const char* title, const char* topic);
  UHelpButton(const UHelpButton& other) = default;

  void attached(UView* parent) override;
  void update(CmObject* changedObject, int32_t code) override;
};

class UHelpSwitch : public UHelpControl<UTextSwitch> {
  CM_DECLARE_CLASS_NAME(UHelpSwitch, UTextSwitch)

 public:
  UHelpSwitch() = default;
  // A "button" text switch; a null title is the translated "Help".
  UHelpSwitch(const URectCoords& frame, const char* title, const char* topic, UValue* value);
  UHelpSwitch(const UHelpSwitch& other) = default;

  void attached(UView* parent) override;
  void update(CmObject* changedObject, int32_t code) override;
};
