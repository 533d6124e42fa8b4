// Stand-in until the HTTP client is built.
// FUrlHttpHandler and FUrlHttpsHandler: the handlers registered for "http" and "https". Until
// the client exists, opening fails with an explanation and sends nothing. "https" must never
// fall back to plain TCP on port 443: a caller would take an unprotected answer for a secure one.
#pragma once

#include "framework/runtime/FUrlHandler.h"

class FUrlHttpHandler : public FUrlHandler {
 public:
  CM_DECLARE_CLASS(FUrlHttpHandler, FUrlHandler)

  explicit FUrlHttpHandler(FUrl* url = nullptr) : FUrlHandler(url) {}
  FUrlHttpHandler(const FUrlHttpHandler& other) = default;

  bool open() override;
  bool close() override { return false; }

  static FUrlHandler* create(FUrl& url);
};

class FUrlHttpsHandler : public FUrlHttpHandler {
 public:
  CM_DECLARE_CLASS(FUrlHttpsHandler, FUrlHttpHandler)

  explicit FUrlHttpsHandler(FUrl* url = nullptr) : FUrlHttpHandler(url) {}
  FUrlHttpsHandler(const FUrlHttpsHandler& other) = default;

  bool open() override;

  static FUrlHandler* create(FUrl& url);
};
