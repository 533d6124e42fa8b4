// UCustomAlert: an alert with a content view of the caller's under its message (a given view, or
// one built from a skin template, named or given as text, with this object as its controller, so
// that the template's controls find their values in it). It runs through the alert presenter.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/views/values/FValueTable.h"

class UAlert;
class UIDescription;
class UView;

class UCustomAlert : public FValueTable {
 public:
  // The content is taken over (released when the object goes, unless an alert ran with it).
  explicit UCustomAlert(UView* content = nullptr);
  // The template is built by the installed template factory when the alert runs. The
  // description names the skin the template belongs to; the factory holds the loaded one.
  UCustomAlert(const char* description, const char* templateName);
  UCustomAlert(const UCustomAlert&) = delete;
  UCustomAlert& operator=(const UCustomAlert&) = delete;
  ~UCustomAlert() override;

  // The content, unless one was given, is the first template of this UI description text, parsed
  // by the skin wizard on its own (the skin's description stays as it was) and built when the
  // alert runs. A text without a template leaves the alert without content.
  void setTemplateText(const char* text);

  int32_t run(int32_t* result, const char* message, const char* title1, const char* title2, const char* title3,
              uint8_t* checkFlag);
  int32_t run(int32_t* result, const char* message, const char* title1, const char* title2 = nullptr) {
    return run(result, message, title1, title2, nullptr, nullptr);
  }
  int32_t run(int32_t* result, const char* message, const char* title1, const char* title2, uint8_t* checkFlag) {
    return run(result, message, title1, title2, nullptr, checkFlag);
  }

  // Moves the alert's buttons down by the content's height + margin and puts the content above
  // them, under the message (or in its place when the message is empty); the alert is then
  // sized to its views. False, inserting nothing, without buttons or message frame.
  static bool insertContent(UAlert& alert, UView* content);

  // The alert while `run` shows it, else null.
  UAlert* getRunningAlert() const { return running; }
  void setStyle(uint32_t newStyle) { style = newStyle; }

 private:
  UView* buildTemplateText();

  UAlert* running = nullptr;
  UView* content = nullptr;  // owned until inserted
  CmStr description;
  CmStr templateName;
  CmStr templateText;
  UIDescription* textDescription = nullptr;  // one reference, kept while the content may use it
  uint32_t style = 0;
};
