/*
 * Puts a JACK client behind the ASIO driver interface: JACK's process callback drives the host's
 * bufferSwitch and copies samples between the ports and a pair of buffer halves per channel. The
 * calls run in the order open, createBuffers, start, stop, disposeBuffers, and the buffers can be
 * made or freed only while the driver is stopped. Control methods and JACK's callbacks meet in
 * atomics: armed lets cycles reach the host, callbacks says whom to call, and the server's size
 * and rate are kept as last reported. A changed size, a changed rate or a lost server becomes a
 * reset request to the host.
 */
#include "platform/audio/JackDriver.h"

#include <jack/jack.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/system/AudioBlockScope.h"

namespace plat::asio {

// The self pointer that these functions receive is the driver that open hands over together with
// kAll.
struct JackCallbacks {
  static int process(void* self, jack_nframes_t count) noexcept {
    // No exception may unwind into JACK's C code, so the build stops if process loses its
    // noexcept.
    static_assert(noexcept(std::declval<JackDriver&>().process(0u)));
    static_cast<JackDriver*>(self)->process(count);
    return 0;
  }
  // Existing buffers cannot follow a new size. With buffers of 256 frames and a server going to
  // 512, the reset is requested, and process plays silence meanwhile because the counts differ.
  static int bufferSize(void* self, jack_nframes_t count) noexcept {
    auto* driver = static_cast<JackDriver*>(self);
    driver->serverFrames.store(count, std::memory_order_release);
    const int32_t made = driver->frames;
    if (made != 0 && static_cast<uint32_t>(made) != count) driver->requestReset();
    return 0;
  }
  // A previous rate of 0 means none was known yet, so the first report asks for no reset; neither
  // does a repeat of the same rate.
  static int sampleRate(void* self, jack_nframes_t rate) noexcept {
    auto* driver = static_cast<JackDriver*>(self);
    const uint32_t previous = driver->serverRate.exchange(rate, std::memory_order_acq_rel);
    if (previous != 0 && previous != rate) driver->requestReset();
    return 0;
  }
  static void lost(void* self) noexcept {
    auto* driver = static_cast<JackDriver*>(self);
    // Without buffers nobody listens yet: createBuffers asks for the reset then. The client's
    // record is flagged lost before this runs; both sides look at the other's flag after their
    // own store, in one total order: one of them sends it.
    if (driver->callbacks.load()) driver->requestReset();
  }
  static constexpr plat::sys::JackClient::Callbacks kAll{process, bufferSize, sampleRate, nullptr, lost};
};

namespace {
// Channels count from 0 and names from 1: input channel 0 is "in_1". Registration and
// getChannelInfo share this, so the host sees the names the ports were registered under.
void portName(char* out, size_t size, bool isInput, int32_t channel) {
  std::snprintf(out, size, "%s_%d", isInput ? "in" : "out", channel + 1);
}
}  // namespace

// Returns null on failure; why is written only when the client itself cannot be opened.
std::unique_ptr<JackDriver> JackDriver::open(const char* clientName, std::string* why) {
  std::unique_ptr<JackDriver> driver(new (std::nothrow) JackDriver);
  if (!driver) return nullptr;
  jack_status_t status{};
  if (!driver->jack.open(clientName && *clientName ? clientName : "Pendrel", &status, driver.get(), JackCallbacks::kAll)) {
    if (why)
      *why = (status & JackServerFailed)  ? kNoServerText
             : (status & JackServerError) ? kNotAnsweringText
                                          : "The JACK server refused the client.";
    return nullptr;
  }
  // Turns true only after the last port is registered, so a refused port makes open fail and
  // destroys the half-built driver.
  bool made = false;
  driver->jack.use([&](jack_client_t* client) {
    driver->name = jack_get_client_name(client);
    // The inputs come first in ports, so output n is ports[kInputs + n] throughout the driver.
    for (int32_t i = 0; i < kInputs + kOutputs; ++i) {
      const bool isInput = i < kInputs;
      char port[16];
      portName(port, sizeof(port), isInput, isInput ? i : i - kInputs);
      driver->ports[i] =
          jack_port_register(client, port, JACK_DEFAULT_AUDIO_TYPE, isInput ? JackPortIsInput : JackPortIsOutput, 0);
      if (!driver->ports[i]) return;
      if (!isInput) driver->jack.silenceWhenAlone(driver->ports[i]);
    }
    driver->serverFrames.store(jack_get_buffer_size(client));
    driver->serverRate.store(jack_get_sample_rate(client));
    made = true;
  });
  if (!made) return nullptr;
  return driver;
}

// stop has to come first, since disposeBuffers refuses while the driver is active.
JackDriver::~JackDriver() {
  stop();
  disposeBuffers();
  // A client that lost its server is kept untouched (JackClients.h).
  jack.close(false);
}

void JackDriver::setError(const char* text) { std::snprintf(errorText, sizeof(errorText), "%s", text); }

void JackDriver::requestReset() {
  // One request until the host has made the driver again.
  if (resetSent.exchange(true, std::memory_order_acq_rel)) return;
  const ASIOCallbacks* current = callbacks.load(std::memory_order_acquire);
  if (current && current->asioMessage) current->asioMessage(kAsioResetRequest, 0, nullptr, nullptr);
}

// The client was already opened by open; this only reports whether it is still usable.
bool JackDriver::init(void* sysHandle) {
  (void)sysHandle;
  if (jack.isLost()) {
    setError("The JACK server has gone away");
    return false;
  }
  return jack.isOpen();
}

void JackDriver::getDriverName(char* out) { std::snprintf(out, 32, "%s", kName); }

void JackDriver::getErrorMessage(char* text) { std::snprintf(text, 124, "%s", errorText); }

ASIOError JackDriver::getChannels(int32_t* inputs, int32_t* outputs) {
  if (inputs) *inputs = kInputs;
  if (outputs) *outputs = kOutputs;
  return ASE_OK;
}

// One server buffer plus the largest latency of the first port in that direction: 256 frames and a
// port latency of 64 give 320. If the client cannot be used, the ranges stay zero and the buffer
// alone is reported.
ASIOError JackDriver::getLatencies(int32_t* input, int32_t* output) {
  const auto size = static_cast<int32_t>(serverFrames.load(std::memory_order_acquire));
  jack_latency_range_t capture{}, playback{};
  jack.use([&](jack_client_t*) {
    jack_port_get_latency_range(ports[0], JackCaptureLatency, &capture);
    jack_port_get_latency_range(ports[kInputs], JackPlaybackLatency, &playback);
  });
  if (input) *input = size + static_cast<int32_t>(capture.max);
  if (output) *output = size + static_cast<int32_t>(playback.max);
  return ASE_OK;
}

// The server dictates the size, so minimum, maximum and preferred are equal, and createBuffers
// accepts no other.
ASIOError JackDriver::getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) {
  const auto size = static_cast<int32_t>(serverFrames.load(std::memory_order_acquire));
  if (size <= 0) return ASE_NotPresent;
  if (minimum) *minimum = size;
  if (maximum) *maximum = size;
  if (preferred) *preferred = size;
  if (granularity) *granularity = 0;
  return ASE_OK;
}

// Only the server's own rate passes: at 48000, a request for 44100 gives ASE_NoClock.
ASIOError JackDriver::canSampleRate(double rate) {
  return rate == static_cast<double>(serverRate.load(std::memory_order_acquire)) ? ASE_OK : ASE_NoClock;
}

ASIOError JackDriver::getSampleRate(double* rate) {
  if (rate) *rate = static_cast<double>(serverRate.load(std::memory_order_acquire));
  return ASE_OK;
}

ASIOError JackDriver::getSamplePosition(ASIOSamples* samples, ASIOSamples* timeStamp) {
  const uint64_t frameCount = position.load(std::memory_order_acquire);
  const uint64_t nanos = stampNanos.load(std::memory_order_acquire);
  if (samples) *samples = asSamples(frameCount);
  if (timeStamp) *timeStamp = asSamples(nanos);
  return ASE_OK;
}

ASIOError JackDriver::getChannelInfo(ASIOChannelInfo* info) {
  if (!info) return ASE_InvalidParameter;
  const int32_t count = info->isInput ? kInputs : kOutputs;
  if (info->channel < 0 || info->channel >= count) return ASE_InvalidParameter;
  jack_port_t* port = ports[info->isInput ? info->channel : kInputs + info->channel];
  // Active here means that createBuffers gave the channel a slot, whether or not the driver runs.
  info->isActive = 0;
  for (const Slot& slot : slots) {
    if (slot.port == port) info->isActive = 1;
  }
  info->channelGroup = 0;
  info->type = ASIOSTFloat32LSB;
  portName(info->name, sizeof(info->name), info->isInput != 0, info->channel);
  return ASE_OK;
}

// Refused while active, because process walks the slots without a lock. The callbacks are stored
// last, once the slots and the frame count are complete.
ASIOError JackDriver::createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t bufferSize,
                                    const ASIOCallbacks* callbacksIn) {
  if (active || !infos || count <= 0 || count > kInputs + kOutputs || !callbacksIn) return ASE_InvalidMode;
  if (bufferSize <= 0 || static_cast<uint32_t>(bufferSize) != serverFrames.load(std::memory_order_acquire))
    return ASE_InvalidMode;
  // The old set goes before the new one is checked channel by channel, so a failure below leaves
  // no buffers at all.
  disposeBuffers();
  slots.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    ASIOBufferInfo& info = infos[i];
    const int32_t limit = info.isInput ? kInputs : kOutputs;
    jack_port_t* port =
        info.channelNum >= 0 && info.channelNum < limit ? ports[info.isInput ? info.channelNum : kInputs + info.channelNum]
                                                        : nullptr;
    bool taken = false;
    // A port may have one slot only: asking for output 0 twice fails on the second entry, as the
    // later copy would overwrite the earlier in the port.
    for (const Slot& slot : slots) taken = taken || slot.port == port;
    if (!port || taken) {
      disposeBuffers();
      return ASE_InvalidParameter;
    }
    Slot& slot = slots.emplace_back();
    slot.port = port;
    slot.isInput = info.isInput != 0;
    for (int h = 0; h < 2; ++h) {
      // Both halves start silent. The host keeps these raw pointers, which stay valid until
      // disposeBuffers.
      slot.halves[h].assign(static_cast<size_t>(bufferSize), 0.0f);
      info.buffers[h] = slot.halves[h].data();
    }
  }
  frames = bufferSize;
  // Sequentially consistent on purpose: with a weaker store, this thread could miss the loss while
  // lost() misses the callbacks, and nobody would ask for the reset.
  callbacks.store(callbacksIn);
  // A server that went away between the open and now had nobody to tell: the host hears it now.
  if (jack.isLost()) requestReset();
  return ASE_OK;
}

ASIOError JackDriver::disposeBuffers() {
  if (active) return ASE_InvalidMode;
  callbacks.store(nullptr, std::memory_order_release);
  slots.clear();
  frames = 0;
  return ASE_OK;
}

// Needs buffers from createBuffers; starting a running driver changes nothing.
ASIOError JackDriver::start() {
  if (active) return ASE_OK;
  if (!callbacks.load(std::memory_order_acquire) || slots.empty()) return ASE_InvalidMode;
  half = 0;
  position.store(0, std::memory_order_release);
  // Armed before the activation, since JACK may run the first cycle before jack_activate returns.
  // The release store also publishes the reset half and position.
  armed.store(true, std::memory_order_release);
  int result = -1;
  // A server that does not answer the activation lets the client go (JackClients.h); the call
  // may go on after that, so it holds copies of the ports.
  const bool reached = jack.answer(
      [first = ports[kInputs], second = ports[kInputs + 1]](jack_client_t* client) {
        // JACK connects only ports of an active client, so this precedes the connections.
        if (jack_activate(client) != 0) return -1;
        // The first two outputs sound on the first two physical playback ports.
        if (const char** playback =
                jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput)) {
          const jack_port_t* outputs[2] = {first, second};
          // The list ends with a null: a single playback port gets the first output alone. Failed
          // connections do not fail the start.
          for (int32_t i = 0; i < 2 && playback[i]; ++i) jack_connect(client, jack_port_name(outputs[i]), playback[i]);
          jack_free(playback);
        }
        return 0;
      },
      &result, plat::sys::JackClient::startMilliseconds());
  const bool activated = reached && result == 0;
  if (!activated) {
    armed.store(false, std::memory_order_release);
    setError(reached ? "The JACK server refused to activate the client" : "The JACK server has gone away");
    return ASE_HWMalfunction;
  }
  active = true;
  return ASE_OK;
}

ASIOError JackDriver::stop() {
  if (!active) return ASE_OK;
  // Cycles that still arrive from here on play silence without calling the host.
  armed.store(false, std::memory_order_release);
  // A server that does not answer lets the client go: its callbacks reach this no more.
  jack.answer([](jack_client_t* client) { return jack_deactivate(client); });
  // A cycle already under way may still be using the slots; active must stay true until it has
  // finished, as clearing it lets disposeBuffers free them.
  jack.waitOutCallbacks();
  active = false;
  // Pairs with the release that ends every cycle: whatever the last cycle did with the buffers
  // happened before they may go.
  (void)cycles.load(std::memory_order_acquire);
  return ASE_OK;
}

// Runs once per JACK cycle on its realtime thread, so it must not block or allocate.
void JackDriver::process(uint32_t count) noexcept {
  plat::sys::AudioBlockScope block;
  // Unless armed and of the size the buffers were made for, a cycle skips the host and falls
  // through to the silence below.
  const bool run = armed.load(std::memory_order_acquire) && frames > 0 && count == static_cast<uint32_t>(frames);
  const ASIOCallbacks* current = run ? callbacks.load(std::memory_order_acquire) : nullptr;
  bool fed[kOutputs] = {};
  if (current && current->bufferSwitch) {
    for (Slot& slot : slots) {
      if (slot.isInput)
        std::memcpy(slot.halves[half].data(), jack_port_get_buffer(slot.port, count), count * sizeof(float));
    }
    jack_client_t* client = jack.forCallbacks();
    const jack_nframes_t last = jack_last_frame_time(client);
    // JACK gives microseconds and the ASIO stamp is in nanoseconds: 2500 becomes 2500000.
    stampNanos.store(static_cast<uint64_t>(jack_frames_to_time(client, last)) * 1000u, std::memory_order_release);
    // Inputs are copied in before this call and outputs out after it, from the same half, so what
    // the host writes during the call sounds in this cycle.
    current->bufferSwitch(half, 1);
    for (Slot& slot : slots) {
      if (slot.isInput) continue;
      std::memcpy(jack_port_get_buffer(slot.port, count), slot.halves[half].data(), count * sizeof(float));
      for (int32_t i = 0; i < kOutputs; ++i) fed[i] = fed[i] || ports[kInputs + i] == slot.port;
    }
    // The halves alternate 0, 1, 0 with the cycles that reach the host; silent ones leave the half
    // as it is.
    half ^= 1;
    // Added after the switch, so during bufferSwitch the position is the block's first frame: 0,
    // then 256, then 512 with 256-frame buffers.
    position.fetch_add(count, std::memory_order_acq_rel);
    switches.fetch_add(1, std::memory_order_release);
  }
  // JACK does not clear output buffers, so a port without a slot, or every output in a skipped
  // cycle, is zeroed here to keep old samples from sounding.
  for (int32_t i = 0; i < kOutputs; ++i) {
    if (!fed[i]) std::memset(jack_port_get_buffer(ports[kInputs + i], count), 0, count * sizeof(float));
  }
  // Counts silent cycles too, unlike switches, which counts only those that called the host.
  cycles.fetch_add(1, std::memory_order_release);
}

}  // namespace plat::asio
