/*
 * Turns requests for web pages, local files and mails into started programs. openURL and mailTo
 * only wrap the address in a message; handleMessage later unpacks it and calls openURLNow or
 * startMail. openFile and sendMail skip the queue and act during the call. The name of the mail
 * program is shared by the whole process, while the browser command and address handler belong to
 * the object.
 */
#include "framework/ui/windows/controller/GHTMLBrowser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/core/FInitializer.h"
#include "framework/core/FMessage.h"
#include "framework/core/FMessenger.h"
#include "framework/runtime/FNPath.h"
#include "framework/runtime/FRegistry.h"
#include "framework/ui/graphics/ITranslator.h"
#include "framework/ui/windows/controller/UController.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Window.h"

namespace {

FTerminator browserEnd(&GHTMLBrowser::deleteInstance, "GHTMLBrowser");

// A local static is built on first use, so the name can be set or read even while other files'
// statics are still being initialised.
std::string& mailProgram() {
  static std::string program;
  return program;
}

// The text after the last "." of `part` (all of it without one).
const char* afterLastDot(const char* part) {
  const char* dot = std::strrchr(part, '.');
  return dot ? dot + 1 : part;
}

}  // namespace

GHTMLBrowser* GHTMLBrowser::instance = nullptr;

GHTMLBrowser::GHTMLBrowser(int32_t browserKind) : kind(browserKind) {
  const char* folder = UController::instance ? UController::instance->getModuleFolder() : "";
  std::snprintf(moduleFolder, sizeof moduleFolder, "%s", folder ? folder : "");
  // These kinds keep an empty browserCommand, which sends openURLNow to the desktop opener.
  if (kind >= 1 && kind <= 3) return;  // the desktop's association finds the program
  FNPath key(kCommandKey, FPath::kFile);
  CmStr text;
  // A value of "viewer %1" has nine characters and is cut to "viewer". Exactly three characters
  // leave an empty command, which counts as none.
  if (FRegistry::registryReadString(FRegistry::kLocalMachine, &key, text) && text.length() >= 3) {
    text.remove(text.length() - 3);
    browserCommand = text;
  }
}

// The copy shares the address handler, which this class never deletes, and does not become the
// process's instance.
GHTMLBrowser::GHTMLBrowser(const GHTMLBrowser& other)
    : CmObject(other), kind(other.kind), browserCommand(other.browserCommand), addressHandler(other.addressHandler) {
  std::memcpy(moduleFolder, other.moduleFolder, sizeof moduleFolder);
}

GHTMLBrowser::~GHTMLBrowser() {
  // Queued requests name this object as their receiver, so they must be gone before it is.
  if (FMessenger::instance) FMessenger::instance->cancel(static_cast<CmObject*>(this), static_cast<FMessage*>(nullptr));
  // Destroying a clone leaves the process's browser registered.
  if (instance == this) instance = nullptr;
}

bool GHTMLBrowser::deleteInstance() {
  if (GHTMLBrowser* browser = instance) {
    // Cleared before the release, so code running during destruction finds no browser instead of a
    // dying one.
    instance = nullptr;
    browser->release();
  }
  return true;
}

void GHTMLBrowser::setMailProgram(const std::string& program) { mailProgram() = program; }

bool GHTMLBrowser::hasMailProgram() {
  const std::string program = mailProgram().empty() ? "xdg-email" : mailProgram();
  // A name with a slash is taken as a path and tested directly, without a search of PATH.
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* search = std::getenv("PATH");
  // Each round cuts one folder off the front: "/usr/bin::/bin" gives "/usr/bin", an empty entry
  // that is skipped, then "/bin". The last entry has no colon and empties the rest, which ends the
  // loop.
  for (std::string rest = search ? search : ""; !rest.empty();) {
    const size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

namespace {
// The posted message is left to the messenger; without one it is released here and the request is
// dropped. A null address travels as empty text, which handleMessage accepts but does not act on.
void postRequest(GHTMLBrowser* browser, const char* id, const char* address) {
  auto* message = new FMessage(id);
  message->setString("address", address ? address : "");
  if (FMessenger::instance)
    FMessenger::instance->post(static_cast<CmObject*>(browser), message, false);
  else
    message->release();
}
}  // namespace

void GHTMLBrowser::openURL(const char* address) { postRequest(this, "openURL", address); }
void GHTMLBrowser::mailTo(const char* address) { postRequest(this, "mailTo", address); }

// The result tells only whether the message was one of the two known here; whether a program
// started is not reported.
int32_t GHTMLBrowser::handleMessage(FMessage& message) {
  const bool open = message.isMessage("openURL");
  if (!open && !message.isMessage("mailTo")) return 0;
  const char* address = message.getString("address");
  if (address && *address) {
    if (open)
      openURLNow(address);
    else
      startMail({address});
  }
  return 1;
}

bool GHTMLBrowser::openURLNow(const char* address) {
  if (!address) return false;
  if (addressHandler && addressHandler->openAddress(address)) return true;
  // A positive process id means the program started, not that it showed the page.
  if (!browserCommand.isEmpty()) return plat::shell::spawnProgram(browserCommand.text(), {address}) > 0;
  return plat::shell::openInDesktop(address);
}

bool GHTMLBrowser::openFile(const char* nativePath, const char* anchor) {
  if (!nativePath) return false;
  struct stat info{};
  // Checked first, so that a missing file leads to a message instead of a failing opener. A long
  // path is cut to fit the text buffer.
  if (::stat(nativePath, &info) != 0) {
    char text[kMessageSize];
    std::snprintf(text, sizeof text,
                  ITranslator::get().translate("The file %s could not be found.\nYou may want to check your installation..."),
                  nativePath);
    plat::ui::messageBox(plat::ui::Hwnd(), text, "", plat::ui::MB_OK | plat::ui::MB_ICONWARNING);
    return false;
  }
  std::string address = nativePath;
  // A plain path cannot carry an anchor, so only this case builds a file URL.
  if (anchor) address = std::string("file:///") + nativePath + "#" + anchor;
  return plat::shell::openInDesktop(address);
}

bool GHTMLBrowser::startMail(const std::vector<std::string>& arguments) {
  const std::string& program = mailProgram();
  const pid_t pid = plat::shell::spawnProgram(program.empty() ? "xdg-email" : program, arguments);
  // The exit status is asked for only when there is a process, so a failed start gives false.
  return pid > 0 && plat::shell::processExitStatus(pid, true) == 0;
}

bool GHTMLBrowser::sendMail(const char* to, const char* subject, const char* text, const std::vector<CmObject*>* attachments) {
  if (!to && !subject && !text && !attachments) return false;
  std::vector<std::string> arguments;
  // Option and value are separate arguments, so spaces or quotes in the text need no escaping. An
  // empty but non-null subject is still passed.
  if (subject) arguments.insert(arguments.end(), {"--subject", subject});
  if (text) arguments.insert(arguments.end(), {"--body", text});
  if (attachments) {
    for (CmObject* element : *attachments) {
      // The first unusable element ends the list: path, other object, path attaches only the first
      // path, and the mail is still started.
      if (!element || !element->isKindOf("FNPath")) break;
      char native[FNPath::kMaxPath];
      if (!static_cast<FNPath*>(element)->getNativePath(native, sizeof native)) break;
      arguments.insert(arguments.end(), {"--attach", native});
    }
  }
  // The mail program reads an address that starts with "-" as an option: it is given no address.
  if (to && *to && *to != '-') arguments.emplace_back(to);
  return startMail(arguments);
}

// Builds text only and starts nothing. Kind 2 with folder "/opt/app" and address "x" gives:
// /opt/app/browser.sh -remote "openURL(x)".
std::string GHTMLBrowser::browserCommandLine(const char* address) const {
  const std::string target = address ? address : "";
  if (kind != 2) return target;
  return std::string(moduleFolder) + "/browser.sh -remote \"openURL(" + target + ")\"";
}

bool GHTMLBrowser::isValidWebAddress(const char* text) {
  if (!text || !*text) return false;
  const char* colon = std::strchr(text, ':');
  const char* slash = std::strchr(text, '/');
  if (!colon || !slash || colon == text) return false;
  // Two characters after the first "/": the host part.
  if (std::strlen(slash) < 2) return false;
  const char* host = slash + 2;
  return *host && *afterLastDot(host);
}

// Splits at the first "@" and needs text on both sides. "a@b" passes without a dot, while "a@b."
// fails because nothing follows the last one.
bool GHTMLBrowser::isValidEmailAddress(const char* text) {
  if (!text || !*text) return false;
  const char* at = std::strchr(text, '@');
  if (!at || at == text || !at[1]) return false;
  return *afterLastDot(at + 1) != '\0';
}
