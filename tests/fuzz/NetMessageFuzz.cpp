// Feeds arbitrary bytes to the network messenger's TCP message reader as one connection's data;
// a message it accepts is copied and written again, as delivery and forwarding would.
#include <cstddef>
#include <cstdint>

#include "framework/runtime/FMemoryStream.h"
#include "framework/runtime/NMessenger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 17)) return 0;
  CmRef<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(data), static_cast<int64_t>(size)));
  CmStr receiver;
  CmRef<FMessage> message(NMessenger::readMessage(*input, receiver));
  if (!message) return 0;
  if (receiver.length() > NMessenger::kMaxReceiverName || message->attributeCount() > NMessenger::kMaxAttributes)
    __builtin_trap();
  CmRef<FMessage> copy(static_cast<FMessage*>(message->clone()));
  CmRef<FMemoryStream> out(new FMemoryStream);
  NMessenger::writeMessage(*out, receiver.text(), *copy);
  return 0;
}
