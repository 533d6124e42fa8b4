// The HTTP/1.0 client: request, header block, redirects, Basic authentication, proxy.
#include "framework/runtime/FUrlHttpHandler.h"

#include <new>
#include <strings.h>

#include "framework/core/FMessage.h"
#include "framework/runtime/Base64.h"
#include "framework/runtime/FAlertFromThread.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/runtime/FHttpHeader.h"
#include "framework/runtime/FUrl.h"
#include "framework/runtime/FUrlStream.h"

// Fetches "http" URLs in a loop inside open. Each round makes a new stream, connects to the server
// or proxy, sends a request built from the URL and login state, and reads the answer's header.
// Success leaves the stream open for the caller; a redirect rewrites the URL, a challenge updates
// the login state, and both lead to another round. Other outcomes close the stream and leave an
// error text. abort may come from another thread and reaches the stream through `current`, which
// must be cleared under its lock before the stream is released.
CM_DEFINE_CLASS(FUrlHttpHandler, FUrlHandler)
CM_DEFINE_CLASS(FUrlHttpsHandler, FUrlHttpHandler)

namespace {

// Atomic, since the prompt may be replaced on one thread while another is loading it.
std::atomic<FLoginPrompt> loginPrompt{nullptr};

constexpr const char* kAuthenticateMessage = "authenticate WWW";

// A URL without a port and one with port 80 get the same answer, so the origin checks below treat
// them as one server.
uint16_t portOf(const FUrl& url) { return url.getPort() != 0 ? url.getPort() : 80; }

bool isHttp(const CmStr& protocol) { return protocol.compare("http", kCmCaseInsensitive) == 0; }

// "Basic " and the encoded "name:password"; false (nothing to send) when it cannot be encoded.
bool basicCredentials(const CmStr& name, const CmStr& secret, CmStr& out) {
  CmStr pair(name);
  pair.append(":");
  pair.appendString(secret);
  if (!base64Encode(pair)) return false;
  out = "Basic ";
  out.appendString(pair);
  return true;
}

// The file part as it goes on the request line: escaped once, whether or not it came escaped.
CmStr escapedFile(const FUrl& url) {
  CmStr file(url.getFile());
  // Escaping alone would turn "a%20b" into "a%2520b". Unescaping first sends both "a b" and
  // "a%20b" as "a%20b".
  urlUnescape(file);
  urlEscape(file);
  return file;
}

}  // namespace

FUrlHttpHandler::FUrlHttpHandler(const FUrlHttpHandler& other)
    : FUrlHandler(other),
      contentLength(other.contentLength),
      headerText(other.headerText),
      proxyAuthentication(other.proxyAuthentication),
      serverAuthentication(other.serverAuthentication),
      user(other.user),
      password(other.password),
      dialogResult(other.dialogResult),
      authHost(other.authHost),
      authPort(other.authPort),
      timeout(other.timeout) {}

FUrlHandler* FUrlHttpHandler::create(FUrl& forUrl) { return new (std::nothrow) FUrlHttpHandler(&forUrl); }

// Returns the previous prompt, so a caller can put it back later.
FLoginPrompt FUrlHttpHandler::setLoginPrompt(FLoginPrompt prompt) { return loginPrompt.exchange(prompt); }

FUrlHttpHandler::ProxySettings FUrlHttpHandler::readSettings() {
  ProxySettings settings;
  FDefaultPool* pool = FDefaultPool::instance();
  const FDefaults* group = pool ? pool->getDefaults("HttpHandlerDefaults", 0, false) : nullptr;
  // Without a pool or a defaults group the settings stay as constructed.
  if (!group) return settings;
  settings.use = group->getInt("Use Proxy") != 0;
  settings.useAuthentication = group->getInt("Use Proxy Authentication") != 0;
  settings.host = group->getString("Proxy Host");
  const int32_t port = group->getInt("Proxy Port");
  settings.port = port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
  settings.user = group->getString("Proxy User");
  settings.password = group->getString("Proxy Passwd");
  return settings;
}

// Answers the question that askLogin sends to this same handler. Other messages go on to the base
// class.
int32_t FUrlHttpHandler::handleMessage(FMessage& message) {
  if (!message.isMessage(kAuthenticateMessage)) return FUrlHandler::handleMessage(message);
  // Set before the prompt is tried, so a missing prompt and a cancelled one both read as a
  // refusal.
  message.setInt("confirmed", 0);
  CmStr name(message.getString("user"));
  CmStr secret(message.getString("password"));
  FLoginPrompt prompt = loginPrompt.load();
  // `name` and `secret` serve as both the suggested values and the place for the answer. The
  // prompt was loaded once, so the pointer tested is the pointer called.
  if (prompt && prompt("Authentication needed", "", name.text(), secret.text(), name, secret)) {
    message.setString("user", name.text());
    message.setString("password", secret.text());
    message.setInt("confirmed", 1);
  }
  return 1;
}

void FUrlHttpHandler::buildRequest(const ProxySettings& proxy, CmStr& request) const {
  request = "GET ";
  if (proxy.use) {
    // The absolute form, with the file escaped as on a direct request line.
    CmStr origin;
    origin.printf("%s://%s", url->getProtocol().text(), url->getHost().text());
    if (url->getPort() != 0) {
      CmStr number;
      number.printf(":%u", static_cast<unsigned>(url->getPort()));
      origin.appendString(number);
    }
    request.appendString(origin);
  }
  request.append("/");
  request.appendString(escapedFile(*url));
  request.append(" HTTP/1.0\r\nHost: ");
  request.appendString(url->getHost());
  request.append("\r\n");
  CmStr line;
  // Proxy credentials go out only once a proxy has asked for them: open sets this flag on the
  // challenge.
  if (proxy.use && proxyAuthentication == 1 && basicCredentials(proxy.user, proxy.password, line)) {
    request.append("Proxy-Authorization: ");
    request.appendString(line);
    request.append("\r\n");
  }
  // The URL's host or port can be changed from outside while this handler stays in place.
  // Comparing with the server the login was given for keeps the password from going to another
  // one.
  const bool sameOrigin = url->getHost().compareString(authHost, kCmCaseInsensitive) == 0 && portOf(*url) == authPort;
  if (serverAuthentication == 1 && sameOrigin && basicCredentials(user, password, line)) {
    request.append("Authorization: ");
    request.appendString(line);
    request.append("\r\n");
  }
  // The empty line ends the header block; without it the server would wait for more.
  request.append("User-Agent: Quillmark HTTP URL Handler\r\n\r\n");
}

bool FUrlHttpHandler::failWith(const char* text) {
  closeStream();
  setErrorText(text);
  return false;
}

void FUrlHttpHandler::setCurrent(NStream* next) {
  std::lock_guard<std::mutex> hold(currentLock);
  current = next;
  // abort sets its flag before it takes this lock. If it came before there was a stream to stop,
  // the flag is seen here; if it comes later, it finds the new stream. Either way the request is
  // not lost.
  if (current && abortRequested.load(std::memory_order_acquire)) current->abort();
}

void FUrlHttpHandler::closeStream() {
  if (!stream) return;
  auto* open = static_cast<NStream*>(stream);
  // Must come before the release: once this returns, abort on another thread can no longer reach
  // the stream.
  setCurrent(nullptr);
  open->close();
  cmRelease(stream);
}

bool FUrlHttpHandler::followRedirect(const CmStr& location) {
  // A path alone names the same server; some servers send one although the target should be absolute.
  FUrl next = location.text()[0] == '/'
                  ? FUrl(url->getProtocol().text(), url->getHost().text(), url->getPort(), location.text() + 1, nullptr, nullptr)
                  : FUrl(location.text());
  // A location with neither "://" nor a leading '/', such as "page.html", has an empty protocol
  // and is refused here too, as is an empty one.
  if (!isHttp(next.getProtocol())) return false;
  const bool sameOrigin = next.getHost().compareString(url->getHost(), kCmCaseInsensitive) == 0 &&
                          portOf(next) == portOf(*url);
  if (!sameOrigin) {
    // Credentials were asked for by the server that is left behind.
    serverAuthentication = 0;
    user = "";
    password = "";
    authHost = "";
    authPort = 0;
  }
  // The protocol stays as it is: changing it would drop this very handler from its URL.
  url->setHost(next.getHost().text());
  url->setPort(next.getPort());
  // Taken as the server sent it; escapedFile brings it to one escaped form for the next request.
  url->setFile(next.getFile().text(), false);
  return true;
}

// Puts the question to handleMessage by way of the alert mechanism and reads the answer from the
// same message. Each failure sets its own error text.
bool FUrlHttpHandler::askLogin() {
  CmRef<FMessage> question(new (std::nothrow) FMessage(kAuthenticateMessage));
  if (!question) return false;
  // The last name and password go along as suggestions for the prompt.
  question->setString("user", user.text());
  question->setString("password", password.text());
  dialogResult = false;
  if (!FAlertFromThread::deliverFromThread(this, question.get())) {
    setErrorText("The server asks for a login, which cannot be shown now.");
    return false;
  }
  dialogResult = question->getInt("confirmed") != 0;
  if (!dialogResult) {
    setErrorText("The login was cancelled.");
    return false;
  }
  user = question->getString("user");
  password = question->getString("password");
  serverAuthentication = 1;
  // Ties the login to this server; buildRequest sends it nowhere else.
  authHost = url->getHost();
  authPort = portOf(*url);
  return true;
}

bool FUrlHttpHandler::open() {
  if (stream) return true;
  setErrorText(nullptr);
  if (!url) return failWith("The handler has no URL.");
  // Clears what an earlier abort left behind, so only an abort during this call stops it.
  abortRequested.store(false, std::memory_order_release);
  headerText = "";
  contentLength = 0;
  const ProxySettings proxy = readSettings();
  int32_t redirects = 0;
  // Each flag allows one answer per open. A second challenge means the credentials were rejected,
  // and without the flags the loop could go on forever.
  bool proxyAnswered = false;
  bool serverAnswered = false;
  for (;;) {
    // Catches an abort that came between two rounds, when there was no stream to stop.
    if (abortRequested.load(std::memory_order_acquire)) return failWith("The transfer was aborted.");
    auto* opened = new (std::nothrow) FUrlStream;
    if (!opened) return failWith("Out of memory.");
    opened->setUrl(url);
    opened->setTimeout(timeout);
    // Stored before connecting, so failWith can clean up after any later failure and abort can
    // interrupt the connection attempt.
    stream = opened;
    setCurrent(opened);
    const bool viaProxy = proxy.use;
    const CmStr host = viaProxy ? proxy.host : url->getHost();
    const uint16_t port = viaProxy ? proxy.port : portOf(*url);
    if (!opened->connect(host.text(), port, 6))
      return failWith(viaProxy ? "The proxy could not be reached." : "The server could not be reached.");

    CmStr request;
    buildRequest(proxy, request);
    if (opened->write(request.text(), request.length()) < request.length())
      return failWith("The request could not be sent.");

    FHttpHeader header;
    const FHttpHeader::Outcome outcome = header.read(*opened, opened->abortFlag());
    // Kept for failed answers too, so the server's header can still be looked at after open
    // returns false.
    headerText = header.text;
    contentLength = header.contentLength;
    switch (outcome) {
      case FHttpHeader::kEnded:
        if (header.succeeded()) return true;
        return failWith(header.text.isEmpty() ? "The server sent no answer." : "The server refused the request.");
      case FHttpHeader::kTooLong:
        return failWith("The server's answer has a header too long to read.");
      case FHttpHeader::kAborted:
        return failWith("The transfer was aborted.");
      case FHttpHeader::kRedirect:
        // The next round stores a new stream in the same member, so the old one has to be closed
        // and released first.
        closeStream();
        // Counted over the whole call: kMaxRedirects redirects are followed, and the next one
        // fails.
        if (++redirects > kMaxRedirects) return failWith("The server redirects too often.");
        if (!followRedirect(header.location))
          return failWith("The server redirects to a URL this client does not open (only \"http\" is followed).");
        break;
      case FHttpHeader::kProxyChallenge:
        closeStream();
        if (!viaProxy || !proxy.useAuthentication || proxyAnswered)
          return failWith("The proxy asks for authentication.");
        proxyAnswered = true;
        proxyAuthentication = 1;
        break;
      case FHttpHeader::kServerChallenge:
        closeStream();
        if (serverAnswered) return failWith("The server refused the login.");
        serverAnswered = true;
        // Returns directly because askLogin has set the error text and the stream is already
        // closed; failWith would replace that text.
        if (!askLogin()) return false;
        break;
    }
  }
}

// Like closeStream, but reports whether the stream closed properly. The reference is given back
// either way.
bool FUrlHttpHandler::close() {
  if (!stream) return false;
  auto* open = static_cast<NStream*>(stream);
  setCurrent(nullptr);
  const bool closed = open->close();
  cmRelease(stream);
  return closed;
}

void FUrlHttpHandler::abort() {
  // The flag has to be set before the lock is taken; setCurrent relies on this order. It also
  // stops open when no stream is current.
  abortRequested.store(true, std::memory_order_release);
  std::lock_guard<std::mutex> hold(currentLock);
  if (current) current->abort();
}

FUrlHandler* FUrlHttpsHandler::create(FUrl& forUrl) { return new (std::nothrow) FUrlHttpsHandler(&forUrl); }

// Overrides the inherited open, so no connection is made for "https". The protocol is still
// registered, which gives such URLs their default port 443.
bool FUrlHttpsHandler::open() {
  setErrorText("HTTPS is not available: this build has no TLS client, and nothing is sent unencrypted.");
  return false;
}
