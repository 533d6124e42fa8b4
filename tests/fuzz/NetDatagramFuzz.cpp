// Feeds arbitrary bytes to the network messenger's announcement reader as one received datagram,
// then does with each message what delivery does: copies it and reads its attributes.
#include <cstddef>
#include <cstdint>

#include "framework/runtime/NMessenger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > NMessenger::kDatagramSize) return 0;
  for (CmRef<FMessage>& message :
       NMessenger::readDatagram(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), "10.0.0.9", CmStr("HOST"))) {
    CmRef<FMessage> copy(static_cast<FMessage*>(message->clone()));
    if (copy->getInt("kMsgRemotePort") <= 0) __builtin_trap();
    copy->getObject("kMsgRemoteIPAddr");
  }
  return 0;
}
