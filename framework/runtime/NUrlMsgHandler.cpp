// Stand-in until the local-network messenger is built.
#include "framework/runtime/NUrlMsgHandler.h"

#include <new>

CM_DEFINE_CLASS(NUrlMsgHandler, FUrlHandler)

bool NUrlMsgHandler::open() {
  setErrorText("Network messages are not available: this build has no network messenger.");
  return false;
}

FUrlHandler* NUrlMsgHandler::create(FUrl& url) { return new (std::nothrow) NUrlMsgHandler(&url); }
