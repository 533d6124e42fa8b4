// UAlert: the framework's message box, a modal dialog with a system icon, a wrapped message, up to
// three push buttons and an optional "do not show again" box, sized to its text. `notify` and
// `ask` answer the pressed button (1-3) or 0 when the alert was closed otherwise, from any
// thread: they go through FAlertFromThread, whose presenter (installed here) builds the alert on
// the user-interface thread and to which other threads' requests are carried. The
// service object offers both to modules that hold only an interface pointer.
#pragma once

#include <cstdint>

#include "framework/core/CmStr.h"
#include "framework/ui/windows/UModalDialog.h"
#include "platform/com/ComTypes.h"

class UFrame;

class UAlert : public UModalDialog {
  CM_DECLARE_CLASS_NAME(UAlert, UModalDialog)

 public:
  // The tags of the buttons are their numbers; the check box has this one.
  static constexpr int32_t kCheckBoxTag = 4;
  // The message is measured by at most this many characters.
  static constexpr int32_t kMeasuredLength = 1023;
  static constexpr int32_t kIconSize = 48;
  static constexpr int32_t kMaxTextWidth = 450;

  // A non-zero value in *result picks the question icon instead of the warning icon; it is then
  // reset to 0 and receives the pressed button. A null title 1 is "OK"; null titles 2 and 3 mean
  // no such button; a null check flag no check box.
  UAlert(int32_t* result, const char* message, const char* title1, const char* title2, const char* title3,
         uint8_t* checkFlag, uint32_t style = 0);
  UAlert(const UAlert& other) = default;

  static int32_t notify(const char* message, const char* title1 = nullptr, const char* title2 = nullptr,
                        const char* title3 = nullptr, uint8_t* checkFlag = nullptr);
  static int32_t ask(const char* message, const char* title1 = nullptr, const char* title2 = nullptr,
                     const char* title3 = nullptr, uint8_t* checkFlag = nullptr);
  // Builds and runs one on the user-interface thread (the question icon with `question`).
  static int32_t show(bool question, const char* message, const char* title1, const char* title2,
                      const char* title3, uint8_t* checkFlag);
  // Every alert is placed topmost while set; false at start.
  static void setTopmost(bool on);

  // A button's width for its title's measured width: + 20, rounded up to a multiple of the
  // default scheme's margin (unless that is 0) and at least its button width.
  static int32_t buttonWidth(int32_t titleWidth);
  // The sum of the present buttons' widths.
  static int32_t buttonRowWidth(const char* title1, const char* title2, const char* title3);

  void update(CmObject* changedObject, int32_t code) override;

  // Runs built alerts: the wait cursor off, idle passes suppressed, the topmost flag applied,
  // modal; each restored afterwards. Answers the result holder's value.
  int32_t runAlert();

  UFrame* getTextFrame() const { return textFrame; }
  int32_t getResult() const { return result ? *result : 0; }
  int32_t getButtonWidth(int32_t number) const { return number >= 1 && number <= 3 ? widths[number - 1] : 0; }

 private:
  void createIcon(bool question, int32_t m);

  int32_t* result = nullptr;
  CmStr message;
  uint8_t* checkFlag = nullptr;
  int32_t widths[3] = {0, 0, 0};
  UFrame* textFrame = nullptr;  // a subview
};

// The alert service's interface: the three COM operations, then notify and ask.
struct IAlertService : IUnknown {
  virtual int32_t notify(const char* message, const char* title1, const char* title2, const char* title3) = 0;
  virtual int32_t ask(const char* message, const char* title1, const char* title2, const char* title3,
                      uint8_t* checkFlag) = 0;

 protected:
  ~IAlertService() = default;
};

// One static object for the whole process, handed out by the creator registry under
// IID_IAlertService; it counts no references.
class UAlertService final : public IAlertService {
 public:
  HRESULT queryInterface(const GUID& iid, void** object) override;
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  int32_t notify(const char* message, const char* title1, const char* title2, const char* title3) override;
  int32_t ask(const char* message, const char* title1, const char* title2, const char* title3,
              uint8_t* checkFlag) override;

  static UAlertService& instance();
};
