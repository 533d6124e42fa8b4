// Stand-in until the HTTP client is built.
#include "framework/runtime/FUrlHttpHandler.h"

#include <new>

CM_DEFINE_CLASS(FUrlHttpHandler, FUrlHandler)
CM_DEFINE_CLASS(FUrlHttpsHandler, FUrlHttpHandler)

bool FUrlHttpHandler::open() {
  setErrorText("HTTP is not available: this build has no HTTP client.");
  return false;
}

FUrlHandler* FUrlHttpHandler::create(FUrl& url) { return new (std::nothrow) FUrlHttpHandler(&url); }

bool FUrlHttpsHandler::open() {
  setErrorText("HTTPS is not available: this build has no TLS client, and nothing is sent unencrypted.");
  return false;
}

FUrlHandler* FUrlHttpsHandler::create(FUrl& url) { return new (std::nothrow) FUrlHttpsHandler(&url); }
