// The JACK driver: a client of a running JACK server with the ports in_1, in_2 and out_1 ...
// out_16. The server sets the buffer size and the sample rate; the server's process callback
// runs the buffer switch directly and copies the half between the ports and the host's buffers,
// without allocating, locking or touching a file. A change of the server's buffer size or rate,
// and the server going away, become a reset request to the host, whose next idle makes the
// driver again (or falls back to another when no server answers).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Asio.h"
#include "platform/system/JackClients.h"

namespace plat::asio {

class JackDriver final : public IAsioDriver {
 public:
  static constexpr const char* kName = "JACK";
  static constexpr int32_t kInputs = 2;
  static constexpr int32_t kOutputs = 16;

  // A client named `clientName` (the server makes the name unique), or null when no server
  // answers: the driver never starts one. `why`, when given, gets the reason for a null.
  static std::unique_ptr<JackDriver> open(const char* clientName, std::string* why = nullptr);
  static constexpr const char* kNoServerText = "The JACK server is not running.";
  static constexpr const char* kNotAnsweringText = "The JACK server does not answer.";
  ~JackDriver() override;
  JackDriver(const JackDriver&) = delete;
  JackDriver& operator=(const JackDriver&) = delete;

  bool init(void* sysHandle) override;
  void getDriverName(char* name) override;
  int32_t getDriverVersion() override { return 1; }
  void getErrorMessage(char* text) override;
  ASIOError start() override;
  ASIOError stop() override;
  ASIOError getChannels(int32_t* inputs, int32_t* outputs) override;
  ASIOError getLatencies(int32_t* input, int32_t* output) override;
  ASIOError getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) override;
  ASIOError canSampleRate(double rate) override;
  ASIOError getSampleRate(double* rate) override;
  ASIOError setSampleRate(double rate) override { return canSampleRate(rate); }
  ASIOError getSamplePosition(ASIOSamples* position, ASIOSamples* timeStamp) override;
  ASIOError getChannelInfo(ASIOChannelInfo* info) override;
  ASIOError createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t bufferSize,
                          const ASIOCallbacks* callbacks) override;
  ASIOError disposeBuffers() override;
  ASIOError controlPanel() override { return ASE_NotPresent; }
  ASIOError outputReady() override { return ASE_NotPresent; }

  // The name the server gave the client ("<clientName>" or "<clientName>-01" ...).
  const std::string& clientName() const { return name; }
  // Whether the client lost its server: its own shutdown callback came, another client of the
  // process lost one and libjack has since dropped every client, or the server did not answer a
  // deactivation or a close in time (JackClients.h).
  bool serverGone() const { return jack.isLost(); }
  // Process cycles that ran the buffer switch.
  int64_t countSwitches() const { return switches.load(std::memory_order_acquire); }

 private:
  JackDriver() = default;
  friend struct JackCallbacks;
  // The server's process callback: the audio thread's block.
  void process(uint32_t frames) noexcept;
  void requestReset();
  void setError(const char* text);

  // One port's host-side halves; `port` null for a slot without a port of ours.
  struct Slot {
    jack_port_t* port = nullptr;
    bool isInput = false;
    std::vector<float> halves[2];
  };

  plat::sys::JackClient jack;
  std::string name;
  char errorText[124] = "No error";
  jack_port_t* ports[kInputs + kOutputs] = {};
  // Filled by createBuffers before the switch is armed; the process callback reads only these.
  std::vector<Slot> slots;
  std::atomic<int32_t> frames{0};  // the size the buffers were made for
  std::atomic<uint32_t> serverFrames{0};
  std::atomic<uint32_t> serverRate{0};
  std::atomic<const ASIOCallbacks*> callbacks{nullptr};
  // Set (release) once the buffers are complete, cleared before they go; the process callback
  // reads it (acquire) at the start of every cycle and ends every cycle by counting it.
  std::atomic<bool> armed{false};
  std::atomic<int64_t> cycles{0};
  std::atomic<int64_t> switches{0};
  std::atomic<bool> resetSent{false};
  bool active = false;
  int32_t half = 0;  // process thread only
  std::atomic<uint64_t> position{0};
  std::atomic<uint64_t> stampNanos{0};
};

}  // namespace plat::asio