// Stand-in until the local-network messenger is built.
// NUrlMsgHandler: the handler registered for "stmp" peer URLs. Without a socket layer it
// cannot connect, so opening fails with an explanation.
#pragma once

#include "framework/runtime/FUrlHandler.h"

class NUrlMsgHandler : public FUrlHandler {
 public:
  CM_DECLARE_CLASS(NUrlMsgHandler, FUrlHandler)

  explicit NUrlMsgHandler(FUrl* url = nullptr) : FUrlHandler(url) {}
  NUrlMsgHandler(const NUrlMsgHandler& other) = default;

  bool open() override;
  bool close() override { return false; }

  static FUrlHandler* create(FUrl& url);
};
