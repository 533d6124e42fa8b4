/*
 * Turns the press of a help control into an opened help topic. A shared template holds the topic
 * and the press test; its two users differ in how they treat an empty topic. The button leaves the
 * window's topic alone and opens that one instead, while the switch overwrites the window's topic
 * and opens its own as it is. The constructors store the topic and take control of the value,
 * attaching passes the topic to the window, and update() tries the press before the base class
 * sees the change.
 */
#include "framework/ui/widgets/UHelpButton.h"

#include <new>

#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/graphics/UScheme.h"
#include "framework/ui/windows/controls/UControlSupport.h"
#include "framework/ui/views/values/UValue.h"
#include "framework/ui/widgets/UOnlineHelp.h"
#include "framework/ui/windows/UWindow.h"

namespace {

constexpr const char* kHelpTitle = "Help";

// Only null is replaced: an empty string stays an empty title.
const char* helpTitleOr(const char* title) { return title ? title : ITranslator::get().translate(kHelpTitle); }

// The scheme hands the help topic in the title's place.
UView* createHelpButtonControl(const URectCoords& frame, int32_t style, UValue* value, const char* topic) {
  (void)value;
  // The null title makes the button show the translated "Help". The value offered by the scheme is
  // not used, and a failed allocation gives null.
  return new (std::nothrow) UHelpButton(frame, style, nullptr, topic);
}

// The comma expression registers the creator and then yields true, so initializing this constant
// at load does the registration.
[[maybe_unused]] const bool helpButtonRegistered =
    (UScheme::setControlCreator(UScheme::kHelpButton, &createHelpButtonControl), true);

}  // namespace

template <typename Base>
void UHelpControl<Base>::controlOwnValue() {
  this->setController(this, 0);
  if (UValue* value = this->getValue()) value->removeDependent(this);
}

template <typename Base>
void UHelpControl<Base>::setHelpTopic(const char* text) {
  topic = CmStr(text ? text : "");
  // Passes an empty topic on too, so that clearing the control's topic also clears the window's.
  giveWindowTopic(true);
}

template <typename Base>
void UHelpControl<Base>::giveWindowTopic(bool evenEmpty) {
  UWindow* window = controls::windowOf(*this);
  if (window && (evenEmpty || !topic.isEmpty())) window->setHelpTopic(topic.text());
}

template <typename Base>
bool UHelpControl<Base>::openOnPress(CmObject* changedObject, int32_t code, bool fallBackToWindow) {
  UValue* value = this->getValue();
  // Only a change to a non-zero value is a press; the return to 0 goes on to the base class. Once
  // `changedObject` is known to be non-null and equal to `value`, `value` can be dereferenced.
  if (!changedObject || changedObject != value || code != 1 || value->getValue() == 0) return false;
  // A press without online help still counts as handled, so the base class does not see it.
  if (!UOnlineHelp::getInstance()) return true;
  const char* shown = topic.text();
  // With an empty topic in a window whose topic is "intro", a button opens "intro"; if the window
  // has none either, the press is used up and nothing opens.
  if (topic.isEmpty() && fallBackToWindow) {
    UWindow* window = controls::windowOf(*this);
    if (!window || window->getHelpTopic().isEmpty()) return true;
    shown = window->getHelpTopic().text();
  }
  UOnlineHelp::openTopic(shown);
  return true;
}

// The template's members are defined in this source file, so both bases in use are instantiated
// here for the linker.
template class UHelpControl<UTextButton>;
template class UHelpControl<UTextSwitch>;

UHelpButton::UHelpButton(const URectCoords& frame, int32_t buttonStyle, const char* title, const char* helpTopic)
    : UHelpControl<UTextButton>(frame, buttonStyle, nullptr, helpTitleOr(title)) {
  (void)helpButtonRegistered;
  topic = CmStr(helpTopic ? helpTopic : "");
  controlOwnValue();
}

void UHelpButton::attached(UView* parent) {
  giveWindowTopic(false);
  UTextButton::attached(parent);
}

void UHelpButton::update(CmObject* changedObject, int32_t code) {
  if (!openOnPress(changedObject, code, true)) UTextButton::update(changedObject, code);
}

UHelpSwitch::UHelpSwitch(const URectCoords& frame, const char* title, const char* helpTopic, UValue* value)
    : UHelpControl<UTextSwitch>(frame, nullptr, helpTitleOr(title), USwitchBase::kButton, value) {
  topic = CmStr(helpTopic ? helpTopic : "");
  controlOwnValue();
}

void UHelpSwitch::attached(UView* parent) {
  giveWindowTopic(true);
  UTextSwitch::attached(parent);
}

void UHelpSwitch::update(CmObject* changedObject, int32_t code) {
  if (!openOnPress(changedObject, code, false)) UTextSwitch::update(changedObject, code);
}
