// Help buttons and help switches: controls that carry a help topic, make it their window's help
// topic (which F1 opens) and open it in the online help when pressed. Both do nothing until the
// online help exists. User-interface thread only.
#pragma once

#include "framework/core/CmStr.h"
#include "framework/ui/widgets/UTextButton.h"
#include "framework/ui/widgets/UTextSwitch.h"

class UHelpButton : public UTextButton {
  CM_DECLARE_CLASS_NAME(UHelpButton, UTextButton)

 public:
  UHelpButton() = default;
  // A null title is the translated "Help". The button controls its own value (tag 0) without
  // following it.
  UHelpButton(const URectCoords& frame, int32_t style, const char* title, const char* topic);
  UHelpButton(const UHelpButton& other);

  const char* getHelpTopic() const { return topic.text(); }
  void setHelpTopic(const char* text);
  void attached(UView* parent) override;
  void update(CmObject* changedObject, int32_t code) override;

 private:
  CmStr topic;
};

class UHelpSwitch : public UTextSwitch {
  CM_DECLARE_CLASS_NAME(UHelpSwitch, UTextSwitch)

 public:
  UHelpSwitch() = default;
  // A "button" text switch; a null title is the translated "Help".
  UHelpSwitch(const URectCoords& frame, const char* title, const char* topic, UValue* value);
  UHelpSwitch(const UHelpSwitch& other);

  const char* getHelpTopic() const { return topic.text(); }
  void setHelpTopic(const char* text);
  void attached(UView* parent) override;
  void update(CmObject* changedObject, int32_t code) override;

 private:
  CmStr topic;
};
