// NUrlMsgHandler: the handler of "stmp" URLs, which name a peer's message port; opening connects
// its socket stream to that peer.
#pragma once

#include <cstdint>

#include "framework/runtime/FUrlHandler.h"

class NStream;

class NUrlMsgHandler : public FUrlHandler {
 public:
  CM_DECLARE_CLASS(NUrlMsgHandler, FUrlHandler)

  static constexpr uint16_t kDefaultPort = 6991;
  static constexpr int32_t kConnectTimeout = 5000;  // milliseconds; a silent peer must not hold the sender

  explicit NUrlMsgHandler(FUrl* url = nullptr);
  NUrlMsgHandler(const NUrlMsgHandler& other) = default;

  // A URL without port gets the message port first. The connect result.
  bool open() override;
  // The stream's close.
  bool close() override;
  // Makes a blocked connect or write return.
  void abort() override;

  NStream* getSocketStream() const;

  static FUrlHandler* create(FUrl& url);
};
