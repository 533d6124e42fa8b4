// Load-time registrations of the socket layer and the network messenger, in the player's order:
// the stream's and the information service's creators, and the start-up and shut-down hooks.
#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/InterfaceIds.h"
#include "framework/runtime/NDialUpConnection.h"
#include "framework/runtime/NMessenger.h"
#include "framework/runtime/NNetworkInfo.h"
#include "framework/runtime/NSocket.h"
#include "framework/runtime/NStream.h"

namespace {

IUnknown* newStream() {
  auto* stream = new (std::nothrow) NStream;
  return stream ? static_cast<IByteStream*>(stream) : nullptr;
}

// Not counted: the service lives as long as the library.
IUnknown* networkInfo() { return static_cast<INetworkInfo*>(NNetworkInfo::instance()); }

void registerStreamCreator() { registerUidCreator(CID_NStream, &newStream); }
void registerNetworkInfo() { registerUidCreator(IID_INetworkInfo, &networkInfo); }

[[maybe_unused]] const bool networkQueued =
    addDeferredRegistration(&registerStreamCreator) && addDeferredRegistration(&registerNetworkInfo);

// The "NSocket" start's result is not used: the stream's pair already reports one.
bool startForSockets() {
  NSocket::startSockets();
  return true;
}

// Each start has its own cleanup, so the socket layer stays started while either pair holds it.
FInitializer streamStart(&NSocket::startSockets, "NStream");
FInitializer socketStart(&startForSockets, "NSocket");
FTerminator streamStop(&NSocket::stopSockets, "NStream");
FTerminator messengerStop(&NMessenger::deleteProcessMessenger, "NMessenger");
FTerminator socketStop(&NSocket::stopSockets, "NSocket");
FTerminator dialUpStop(&NDialUpConnection::unload, "NDialUpConnection");

}  // namespace
