// Opening "stmp" peer URLs over a socket stream.
#include "framework/runtime/NUrlMsgHandler.h"

#include <new>

#include "framework/runtime/FUrl.h"
#include "framework/runtime/NStream.h"

CM_DEFINE_CLASS(NUrlMsgHandler, FUrlHandler)

NUrlMsgHandler::NUrlMsgHandler(FUrl* forUrl) : FUrlHandler(forUrl) {
  // When the allocation fails, the constructor still completes with a null stream; `open`, `close`
  // and `abort` each test for that.
  auto* made = new (std::nothrow) NStream;
  if (made) made->setTimeout(kConnectTimeout);
  stream = made;
}

NStream* NUrlMsgHandler::getSocketStream() const { return static_cast<NStream*>(stream); }

FUrlHandler* NUrlMsgHandler::create(FUrl& forUrl) { return new (std::nothrow) NUrlMsgHandler(&forUrl); }

bool NUrlMsgHandler::open() {
  // Clears the text of an earlier attempt, so a successful open leaves no old error behind.
  setErrorText(nullptr);
  NStream* socketStream = getSocketStream();
  if (!url || !socketStream) {
    setErrorText("The handler has no stream.");
    return false;
  }
  // The default goes into the URL itself, so it keeps port 6991 even when the connect then fails.
  if (url->getPort() == 0) url->setPort(kDefaultPort);
  if (socketStream->connect(url->getHost().text(), url->getPort(), 6)) return true;
  // A connect ended by `abort` also arrives here, with the same text.
  setErrorText("The peer could not be reached.");
  return false;
}

bool NUrlMsgHandler::close() {
  NStream* socketStream = getSocketStream();
  return socketStream && socketStream->close();
}

void NUrlMsgHandler::abort() {
  if (NStream* socketStream = getSocketStream()) socketStream->abort();
}
