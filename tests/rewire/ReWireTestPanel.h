// A panel standing in for the host's slave mode: it connects to a device's channel, opens the
// bridge, answers the handshake and serves each block with a level per channel.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "rewire/bridge/ReWireBridge.h"

namespace rewire_test {

namespace rw = plat::rewire;

// Polls `done` (running `step` between tries) until it holds; the minute's cap ends only a hung run.
inline bool waitFor(const std::function<bool()>& done, const std::function<void()>& step = [] {}) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class TestPanel {
 public:
  ~TestPanel() { stop(); }

  bool connect(const std::string& signature, const std::string& ipc) {
    return channel.connect(signature.c_str()) && client.open(ipc);
  }
  void send(int32_t code) { channel.send(code); }
  // Handles what the device sent: AInf of exactly 20 bytes configures and answers pRdy.
  void poll() {
    channel.poll([&](const void* message, int32_t size) {
      const int32_t code = rewire_bridge::messageCode(message, size);
      if (code == rw::kMsgAudioInfo && size == 20) {
        std::memcpy(&maxFrames, static_cast<const uint8_t*>(message) + 12, 4);
        ++audioInfos;
        if (answerAudioInfo) send(rw::kMsgPanelReady);
      } else if (code == rw::kMsgQuit) {
        ++quits;
      }
    });
  }
  void start() {
    worker = std::thread([this] {
      while (client.waitStart(-1) == rw::NamedEvent::Result::kSet && !stopping.load()) {
        serve();
        if (!silent.load()) client.signalStop();
      }
    });
  }
  void stop() {
    if (!worker.joinable()) return;
    stopping = true;
    client.signalStart();
    worker.join();
  }

  rewire_bridge::ReWirePanelChannel channel;
  rewire_bridge::ReWireBridgeClient client;
  int32_t maxFrames = 0;
  int32_t audioInfos = 0;
  int32_t quits = 0;
  bool answerAudioInfo = true;
  // Channels it renders (bits) and what it writes: block number + channel / 100.
  uint32_t renders = 0xFFFFFFFFu;
  std::atomic<int32_t> blocks{0};
  std::atomic<int32_t> lastFrames{-1};
  std::atomic<int32_t> lastEvents{-1};
  std::atomic<bool> silent{false};
  // Run on the worker after a block: lets a test rewrite the header as a hostile panel would.
  std::function<void(rw::ReWireBridgeHeader&)> tamper;

 private:
  void serve() {
    int32_t frames = 0, events = 0;
    rw::ReWireBridgeHeader& h = *client.header();
    if (!client.checkBlock(maxFrames, &frames, &events)) {
      lastFrames = -1;
      return;
    }
    const int32_t block = ++blocks;
    lastFrames = frames;
    lastEvents = events;
    for (int32_t c = 0; c < 32; ++c) {
      if (!rw::testBit(h.requested, c) || !(renders >> c & 1u) || !client.channel(c)) continue;
      for (int32_t f = 0; f < frames; ++f) client.channel(c)[f] = float(block) + float(c) / 100.0f;
      rw::setBit(h.served, c);
    }
    if (tamper) tamper(h);
  }

  std::thread worker;
  std::atomic<bool> stopping{false};
};

}  // namespace rewire_test
