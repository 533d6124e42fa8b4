#include "framework/ui/widgets/UHelpButton.h"

#include <new>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/views/controls/UControlSupport.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UOnlineHelp.h"
#include "framework/ui/windows/UWindow.h"

namespace {

constexpr const char* kHelpTitle = "Help";

const char* helpTitleOr(const char* title) { return title ? title : ITranslator::get().translate(kHelpTitle); }

// The scheme hands the help topic in the title's place.
UView* createHelpButtonControl(const URectCoords& frame, int32_t style, UValue* value, const char* topic) {
  (void)value;
  return new (std::nothrow) UHelpButton(frame, style, nullptr, topic);
}

[[maybe_unused]] const bool helpButtonRegistered =
    (UScheme::setControlCreator(UScheme::kHelpButton, &createHelpButtonControl), true);

// A press of a help control's own value: code 1, a non-zero value and online help to open.
bool isHelpPress(const UControl& control, CmObject* changedObject, int32_t code) {
  UValue* value = control.getValue();
  return changedObject && changedObject == value && code == 1 && UOnlineHelp::getInstance() && value->getValue() != 0;
}

// The control answers to its value only as the value's controller.
void controlOwnValue(UControl& control, CmObject* controller) {
  control.setController(controller, 0);
  if (UValue* value = control.getValue()) value->removeDependent(&control);
}

}  // namespace

UHelpButton::UHelpButton(const URectCoords& frame, int32_t buttonStyle, const char* title, const char* helpTopic)
    : UTextButton(frame, buttonStyle, nullptr, helpTitleOr(title)), topic(helpTopic ? helpTopic : "") {
  (void)helpButtonRegistered;
  controlOwnValue(*this, this);
}

UHelpButton::UHelpButton(const UHelpButton& other) : UTextButton(other), topic(other.topic) {
  controlOwnValue(*this, this);
}

void UHelpButton::setHelpTopic(const char* text) {
  topic = CmStr(text ? text : "");
  if (UWindow* window = controls::windowOf(*this)) window->setHelpTopic(topic.text());
}

void UHelpButton::attached(UView* parent) {
  if (UWindow* window = controls::windowOf(*this); window && !topic.isEmpty()) window->setHelpTopic(topic.text());
  UTextButton::attached(parent);
}

void UHelpButton::update(CmObject* changedObject, int32_t code) {
  if (!isHelpPress(*this, changedObject, code)) {
    UTextButton::update(changedObject, code);
    return;
  }
  const char* shown = topic.text();
  if (topic.isEmpty()) {
    UWindow* window = controls::windowOf(*this);
    if (!window || window->getHelpTopic().isEmpty()) return;
    shown = window->getHelpTopic().text();
  }
  UOnlineHelp::openTopic(shown);
}

UHelpSwitch::UHelpSwitch(const URectCoords& frame, const char* title, const char* helpTopic, UValue* value)
    : UTextSwitch(frame, nullptr, helpTitleOr(title), USwitchBase::kButton, value), topic(helpTopic ? helpTopic : "") {
  controlOwnValue(*this, this);
}

UHelpSwitch::UHelpSwitch(const UHelpSwitch& other) : UTextSwitch(other), topic(other.topic) {
  controlOwnValue(*this, this);
}

void UHelpSwitch::setHelpTopic(const char* text) {
  topic = CmStr(text ? text : "");
  if (UWindow* window = controls::windowOf(*this)) window->setHelpTopic(topic.text());
}

void UHelpSwitch::attached(UView* parent) {
  if (UWindow* window = controls::windowOf(*this)) window->setHelpTopic(topic.text());
  UTextSwitch::attached(parent);
}

void UHelpSwitch::update(CmObject* changedObject, int32_t code) {
  if (!isHelpPress(*this, changedObject, code)) {
    UTextSwitch::update(changedObject, code);
    return;
  }
  UOnlineHelp::openTopic(topic.text());
}
