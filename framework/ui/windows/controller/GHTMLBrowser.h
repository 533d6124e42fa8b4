// GHTMLBrowser: opens web addresses and local HTML files in the user's browser and starts mails
// in the desktop's mail program. Requests are posted to the one browser of the process and run
// when the messenger delivers them, so a click handler returns before a program starts. The
// browser command (from the settings store, for kind 0) gets the address as its only argument;
// without one the desktop opener ("xdg-open") does; mails go through "xdg-email". Never a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/CmStr.h"

// Asked first for every address; true when it took it.
class IAddressHandler {
 public:
  virtual ~IAddressHandler() = default;
  virtual bool openAddress(const char* address) = 0;
};

class GHTMLBrowser : public CmObject {
  CM_CLASS_NAME_OPERATIONS(GHTMLBrowser, CmObject)
  CmObject* clone() const override { return new GHTMLBrowser(*this); }

 public:
  static constexpr int32_t kModuleFolderSize = 2048;
  static constexpr int32_t kMessageSize = 516;
  // The settings key whose "command" value names the browser (the last three characters cut).
  static constexpr const char* kCommandKey = "Software\\Classes\\HtmlDefBrowser\\shell\\open\\command\\";

  // The process's browser, or null.
  static GHTMLBrowser* instance;

  explicit GHTMLBrowser(int32_t kind);
  GHTMLBrowser(const GHTMLBrowser& other);
  // Withdraws the requests still queued for it.
  ~GHTMLBrowser() override;

  void setAddressHandler(IAddressHandler* handler) { addressHandler = handler; }
  // Posted; run when delivered.
  void openURL(const char* address);
  void mailTo(const char* address);
  // "openURL" and "mailTo" with "address"; handled also for an empty address.
  int32_t handleMessage(FMessage& message) override;

  // True when the handler took the address or the program started.
  bool openURLNow(const char* address);
  // A missing file is told in an alert; true when the program started.
  bool openFile(const char* nativePath, const char* anchor);
  // True when the mail program ran and exited 0; false at once when every argument is null.
  // Attachments are the leading native paths of the list.
  bool sendMail(const char* to, const char* subject, const char* text, const std::vector<CmObject*>* attachments);
  // Kind 2's command line through the module folder's browser.sh; the address alone otherwise.
  std::string browserCommandLine(const char* address) const;

  int32_t getKind() const { return kind; }
  const char* getModuleFolder() const { return moduleFolder; }
  const CmStr& getBrowserCommand() const { return browserCommand; }

  static bool isValidWebAddress(const char* text);
  static bool isValidEmailAddress(const char* text);

  // The mail program; empty text goes back to "xdg-email".
  static void setMailProgram(const std::string& program);
  // Whether the mail program can be started: an executable file, or a name found in PATH.
  static bool hasMailProgram();

  // The terminator's part: deletes the instance.
  static bool deleteInstance();

 private:
  bool startMail(const std::vector<std::string>& arguments);

  int32_t kind;
  char moduleFolder[kModuleFolderSize] = {};
  CmStr browserCommand;
  IAddressHandler* addressHandler = nullptr;
};
