// FUrlHttpHandler: the HTTP/1.0 client that opens "http" URLs, directly or through a configured
// proxy, with redirects and Basic authentication; FUrlHttpsHandler, registered for "https", which
// refuses: without a TLS client nothing may travel unencrypted under a secure name.
//
// `open` normally runs on a worker thread and leaves the stream at the first byte of the body.
// A login asked by the server is shown on the user-interface thread while the opener waits, under
// the rules of alerts asked from threads (FAlertFromThread): no wait on the user-interface thread
// itself or when nothing delivers messages; the open then fails.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/core/CmStr.h"
#include "framework/runtime/FUrlHandler.h"

class FMessage;
class NStream;

// Shows the login dialog (on the user-interface thread): the title, a message (may be null) and
// the name and password to show first. True when confirmed; the outputs then hold what was entered.
using FLoginPrompt = bool (*)(const char* title, const char* message, const char* name, const char* password,
                              CmStr& outName, CmStr& outPassword);

class FUrlHttpHandler : public FUrlHandler {
 public:
  CM_DECLARE_CLASS(FUrlHttpHandler, FUrlHandler)

  // Redirects followed within one open; a server cannot keep the client going round.
  static constexpr int32_t kMaxRedirects = 5;
  static constexpr int32_t kDefaultTimeout = 30000;  // milliseconds, for connecting and each read

  explicit FUrlHttpHandler(FUrl* url = nullptr) : FUrlHandler(url) {}
  // Copies the answers and credentials; the stream is shared, as for every handler.
  FUrlHttpHandler(const FUrlHttpHandler& other);

  // Answers "authenticate WWW": shows the login with the message's "user" and "password", and on
  // confirmation writes them back with "confirmed" = 1. Every other message is not handled.
  int32_t handleMessage(FMessage& message) override;

  // True at once when a stream is open. Otherwise one GET, following at most kMaxRedirects
  // redirects to "http" URLs and answering each kind of Basic challenge once.
  bool open() override;
  // Closes and forgets the stream; false without one.
  bool close() override;
  // Makes a blocked connect or read of a running open return; that open fails.
  void abort() override;
  int64_t getSize() const override { return contentLength; }

  const CmStr& getUser() const { return user; }
  bool asksServerAuthentication() const { return serverAuthentication != 0; }
  void setTimeout(int32_t milliseconds) { timeout = milliseconds; }

  // The dialog the login question shows; null (the default) answers every question as cancelled.
  // Answers the previous one.
  static FLoginPrompt setLoginPrompt(FLoginPrompt prompt);

  static FUrlHandler* create(FUrl& url);

 private:
  struct ProxySettings {
    bool use = false;
    bool useAuthentication = false;
    CmStr host;
    uint16_t port = 0;
    CmStr user;
    CmStr password;
  };
  static ProxySettings readSettings();

  void buildRequest(const ProxySettings& proxy, CmStr& request) const;
  bool followRedirect(const CmStr& location);
  bool askLogin();
  void closeStream();
  void setCurrent(NStream* next);
  bool failWith(const char* text);

  int64_t contentLength = 0;
  CmStr headerText;
  int32_t proxyAuthentication = 0;
  int32_t serverAuthentication = 0;
  CmStr user;
  CmStr password;  // kept in memory only
  bool dialogResult = false;
  // Where the server credentials were asked for; they go nowhere else.
  CmStr authHost;
  uint16_t authPort = 0;
  int32_t timeout = kDefaultTimeout;

  std::mutex currentLock;  // the stream `abort` reaches from another thread
  NStream* current = nullptr;
  std::atomic<bool> abortRequested{false};
};

class FUrlHttpsHandler : public FUrlHttpHandler {
 public:
  CM_DECLARE_CLASS(FUrlHttpsHandler, FUrlHttpHandler)

  explicit FUrlHttpsHandler(FUrl* url = nullptr) : FUrlHttpHandler(url) {}
  FUrlHttpsHandler(const FUrlHttpsHandler& other) = default;

  // Always false, with the reason: there is no TLS client.
  bool open() override;

  static FUrlHandler* create(FUrl& url);
};
