#include "host/ReWireSlaveHost.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "framework/core/FMessage.h"
#include "framework/ui/windows/controller/UController.h"
#include "host/HostAudioEngine.h"
#include "host/HostMidiReceiver.h"
#include "host/VstPlugHost.h"
#include "platform/rewire/ReWireEngine.h"
#include "platform/system/AudioBlockScope.h"
#include "platform/system/ModulePath.h"
#include "platform/system/Verbose.h"

namespace rw = plat::rewire;

namespace {
ReWirePanel* currentPanel = nullptr;
ReWireSlaveHost* slaveInstance = nullptr;
std::atomic<int32_t> liveHosts{0};
ReWireSlaveHost::QuitHandler quitHandler = nullptr;
void* quitContext = nullptr;
constexpr int32_t kEngineVersion = 1000000;
constexpr int32_t kProcessPriorityHigh = 4;
constexpr int32_t kWorkerLevel = 4;
// Library paths at or above this length are not registered.
constexpr size_t kMaxLibraryPath = 260;
}  // namespace

// ---- ReWirePanel

ReWirePanel::ReWirePanel() { currentPanel = this; }

ReWirePanel::~ReWirePanel() {
  channel.reset();
  if (engineOpen) rw::RWPCloseImp();
  engineOpen = false;
  if (currentPanel == this) currentPanel = nullptr;
}

ReWirePanel* ReWirePanel::current() { return currentPanel; }

bool ReWirePanel::open() {
  if (!engineOpen) {
    if (rw::RWPOpenImp(kEngineVersion) != rw::kResultOK) {
      report(kEngineFailedText);
      return false;
    }
    engineOpen = true;
  }
  if (rw::RWPIsReWireMixerAppRunningImp() != 1) {
    registerDevice();
    report(kNoMixerText);
    return false;
  }
  return true;
}

void ReWirePanel::close() {
  channel.reset();
  if (engineOpen) rw::RWPCloseImp();
  engineOpen = false;
}

bool ReWirePanel::isCloseOK() {
  if (!engineOpen) return true;
  uint8_t ok = 0;
  return rw::RWPIsCloseOKImp(&ok) == rw::kResultOK && ok != 0;
}

void ReWirePanel::idle() {
  if (!isConnected()) return;
  channel->poll([this](const void* message, int32_t size) { onMessage(message, size); });
  if (!isConnected()) connectionLost();
}

void ReWirePanel::onMessage(const void* message, int32_t size) {
  if (rewire_bridge::messageCode(message, size) == rw::kMsgQuit) quit();
}

// ---- ReWireBridgePanel

ReWireBridgePanel::~ReWireBridgePanel() { client.close(); }

void ReWireBridgePanel::onMessage(const void* message, int32_t size) {
  const int32_t code = rewire_bridge::messageCode(message, size);
  if (code != rw::kMsgAudioInfo) {
    ReWirePanel::onMessage(message, size);
    return;
  }
  // Any other size is not this message as the device sends it.
  if (size != int32_t(sizeof(rw::ReWireControlMessage)) + 8) return;
  setAudioInfo(static_cast<const uint8_t*>(message) + sizeof(rw::ReWireControlMessage));
  send(rw::kMsgPanelReady);
}

void ReWireBridgePanel::setAudioInfo(const uint8_t* payload) {
  int32_t frames = 0;
  std::memcpy(&frames, payload, 4);
  std::memcpy(&sampleRate, payload + 4, 4);
  // No block can be longer than a slot, so the buffers sized from this never need to be.
  frames = std::clamp(frames, 0, client.isOpen() ? client.getFramesPerChannel() : frames);
  maxFrames.store(frames, std::memory_order_release);
}

void ReWireBridgePanel::connectionLost() {
  wakeToStop();
  stopWorker();
  ReWirePanel::connectionLost();
}

void ReWireBridgePanel::runBlockLoop() {
  using Woken = plat::rewire::NamedEvent::Result;
  while (stopFlag.load(std::memory_order_acquire) == 0) {
    // The wake-up to stop travels on the shared start event, which the device resets when it
    // finds its panel gone and which another process could take: the flag is looked at again
    // after every slice.
    const Woken woken = client.waitStart(kStopCheckMilliseconds);
    if (woken == Woken::kTimedOut) continue;
    if (woken == Woken::kFailed || stopFlag.load(std::memory_order_acquire) != 0) break;
    int32_t frames = 0, eventCount = 0;
    // A block whose counts overrun what was mapped is not rendered; the device still hears back.
    if (client.checkBlock(INT32_MAX, &frames, &eventCount)) {
      float* channels[rw::kMaxChannels];
      for (int32_t i = 0; i < rw::kMaxChannels; ++i) channels[i] = client.channel(i);
      processBlock(*client.header(), channels, client.events(), frames, eventCount);
    }
    client.signalStop();
  }
}

void ReWireBridgePanel::wakeToStop() {
  stopFlag.exchange(1, std::memory_order_acq_rel);
  if (client.isOpen()) client.signalStart();
}

// ---- ReWireSlaveHost

class ReWireSlaveHost::Worker : public FThread {
 public:
  explicit Worker(ReWireSlaveHost& host) : host(host) {}
  int32_t run() override {
    host.runBlockLoop();
    return 0;
  }
  const char* getName() const override { return "ReWireThread"; }

 private:
  ReWireSlaveHost& host;
};

ReWireSlaveHost::ReWireSlaveHost(const char* programPath) {
  liveHosts.fetch_add(1, std::memory_order_relaxed);
  std::string program = programPath ? programPath : "";
  if (program.empty()) program = plat::sys::moduleFilePath(reinterpret_cast<const void*>(&slaveInstance));
  const size_t slash = program.rfind('/');
  programFolder = slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  description.initialize();
  description.load((programFolder + name + "ReWire.rwdef").c_str());
  if (VstEvents* block = events.get()) {
    VstEvent** slots = block->events;
    std::copy_n(slots, events.getCapacity(), ownSlots);
  }
}

ReWireSlaveHost::~ReWireSlaveHost() {
  wakeToStop();
  stopWorker();
  if (timer && UController::instance) UController::instance->stopTimer(timer);
  timer = nullptr;
  freeBuffers();
  if (slaveInstance == this) slaveInstance = nullptr;
  liveHosts.fetch_sub(1, std::memory_order_relaxed);
}

ReWireSlaveHost* ReWireSlaveHost::obtain() {
  if (!slaveInstance) slaveInstance = new (std::nothrow) ReWireSlaveHost();
  return slaveInstance;
}

ReWireSlaveHost* ReWireSlaveHost::existing() { return slaveInstance; }

int32_t ReWireSlaveHost::countLive() { return liveHosts.load(std::memory_order_relaxed); }

void ReWireSlaveHost::destroy() {
  if (slaveInstance) slaveInstance->release();
  slaveInstance = nullptr;
}

bool ReWireSlaveHost::open() {
  if (!timer && UController::instance) timer = UController::instance->startTimer(this, 0, kTimerMilliseconds);
  if (!ReWirePanel::open()) return false;
  if (!description.loaded) return false;
  channel = std::make_unique<rewire_bridge::ReWirePanelChannel>();
  if (!channel->connect(description.deviceSignature)) {
    channel.reset();
    report(kNoDeviceText);
    return false;
  }
  return client.open(description.deviceIPCName);
}

void ReWireSlaveHost::close() {
  send(rw::kMsgPanelKilled);
  // Gives the device time to hear it before the objects go.
  std::this_thread::sleep_for(std::chrono::milliseconds(kCloseSleepMilliseconds));
  wakeToStop();
  stopWorker();
  client.close();
  ReWirePanel::close();
  if (timer && UController::instance) UController::instance->stopTimer(timer);
  timer = nullptr;
}

std::string ReWireSlaveHost::libraryPath() const {
  std::string name = description.loaded && description.deviceDLLName[0] ? description.deviceDLLName : "VarnixReWire";
  if (name.find('.') == std::string::npos) name += ".so";
  // Beside the program, never a search of the library path.
  return programFolder + name;
}

bool ReWireSlaveHost::registerDevice() {
  const std::string path = libraryPath();
  if (path.size() >= kMaxLibraryPath || path.empty() || path[0] != '/') return false;
  const int32_t result = rw::RWPRegisterDeviceImp(path.c_str());
  return result == rw::kResultOK || result == rw::kResultFailed;
}

void ReWireSlaveHost::setQuitHandler(QuitHandler handler, void* context) {
  quitHandler = handler;
  quitContext = context;
}

void ReWireSlaveHost::clearQuitHandler(void* context) {
  if (quitContext == context) setQuitHandler(nullptr, nullptr);
}

void ReWireSlaveHost::quit() {
  if (std::exchange(quitAsked, true)) return;
  if (quitHandler) {
    quitHandler(quitContext, quitCause);
    return;
  }
  plat::sys::sayVerbose("quit", "asked for: %s", quitCause);
  if (UController::instance) UController::instance->quit();
}

void ReWireSlaveHost::connectionLost() {
  quitCause = kMixerGoneCause;
  ReWireBridgePanel::connectionLost();
}

int32_t ReWireSlaveHost::handleMessage(FMessage& message) {
  if (!message.isMessage("Timer")) return 0;
  idle();
  return 1;
}

void ReWireSlaveHost::freeBuffers() {
  inputs.reset();
  outputs.reset();
  inputCount = outputCount = 0;
  scratchIn.reset();
  scratchOut.reset();
}

void ReWireSlaveHost::attachPlugin(VstPlug* newPlug) {
  if (!newPlug) {
    // A later block must not reach a plug-in whose pointer arrays are gone: it renders nothing.
    plug = nullptr;
    inputs.reset();
    outputs.reset();
    inputCount = outputCount = 0;
    return;
  }
  plug = newPlug;
  inputCount = std::max(plug->countInputs(), 0);
  outputCount = std::max(plug->countOutputs(), 0);
  inputs.reset(new (std::nothrow) float*[size_t(std::max(inputCount, 1))]());
  outputs.reset(new (std::nothrow) float*[size_t(std::max(outputCount, 1))]());
  if (!inputs || !outputs) {
    inputCount = outputCount = 0;
    return;
  }
  send(rw::kMsgRequestInfo);
  startWorker();
}

void ReWireSlaveHost::setAudioInfo(const uint8_t* payload) {
  ReWireBridgePanel::setAudioInfo(payload);
  sampleCounter.store(0.0, std::memory_order_relaxed);
  const int32_t frames = getMaxFrames();
  scratchIn.reset(frames > 0 ? new (std::nothrow) float[size_t(frames)]() : nullptr);
  scratchOut.reset(frames > 0 ? new (std::nothrow) float[size_t(frames)]() : nullptr);
  if (frames > 0 && (!scratchIn || !scratchOut)) {
    scratchIn.reset();
    scratchOut.reset();
    maxFrames.store(0, std::memory_order_release);
  }
  for (int32_t i = 0; i < inputCount; ++i) inputs[i] = scratchIn.get();
  // The plug-in renders straight into the shared slots; outputs the device has no slot for
  // render into scratch.
  for (int32_t i = 0; i < outputCount; ++i) outputs[i] = client.channel(i) ? client.channel(i) : scratchOut.get();
  if (plug) {
    plug->suspend();
    plug->setBlockSize(getMaxFrames());
    plug->setSampleRate(sampleRate);
    plug->resume();
  }
  ready.exchange(1, std::memory_order_acq_rel);
}

void ReWireSlaveHost::processBlock(rw::ReWireBridgeHeader& header, float* const* channels,
                                   const rw::ReWireBridgeEvent* blockEvents, int32_t frames, int32_t eventCount) {
  // The event blocks are made with the host; without them it renders nothing.
  if (ready.load(std::memory_order_acquire) == 0 || !plug || !plug->getEffect() || !events.get() || !received.get())
    return;
  const plat::sys::AudioBlockScope denormals;
  // The plug-in was set up for at most this many frames; the rest of a longer block is silence.
  const int32_t rendered = std::min(frames, getMaxFrames());
  if (VstPlugHost* host = VstPlugHost::instance()) {
    VstTimeInfo& time = host->getTimeInfo();
    time.sampleRate = sampleRate;
    time.tempo = static_cast<double>(header.tempo) / 1000.0;
    // A signature of no beats would make bars meaningless: it keeps the last one.
    if (header.numerator > 0 && header.denominator > 0) {
      time.timeSigNumerator = header.numerator;
      time.timeSigDenominator = header.denominator;
    }
    const double quarters = static_cast<double>(header.songPosition) / 15360.0;
    updateTimePosition(time, sampleCounter.load(std::memory_order_relaxed), -1.0, quarters, header.playing != 0);
  }
  sampleCounter.store(sampleCounter.load(std::memory_order_relaxed) + frames, std::memory_order_relaxed);

  VstEvents* block = events.get();
  VstEvent** slots = block->events;
  const int32_t n = std::min(eventCount, kMaxEvents);
  for (int32_t i = 0; i < n; ++i) {
    const rw::ReWireBridgeEvent& record = blockEvents[i];
    auto* midi = reinterpret_cast<VstMidiEvent*>(slots[i]);
    midi->deltaFrames = record.frameOffset < uint32_t(frames) ? int32_t(record.frameOffset) : std::max(frames - 1, 0);
    midi->midiData[0] = static_cast<char>((record.words[1] & 0x0F) | (record.words[2] & 0xFF));
    midi->midiData[1] = static_cast<char>(record.words[3] & 0xFF);
    midi->midiData[2] = static_cast<char>(record.words[4] & 0xFF);
  }
  // The receiver's events join the device's in the same call, after them, by pointer.
  int32_t joined = 0;
  if (midiReceiver && n < kMaxEvents) {
    joined = midiReceiver->drain(received, kMaxEvents - n);
    VstEvent** drained = received.get()->events;
    for (int32_t j = 0; j < joined; ++j) slots[n + j] = drained[j];
  }
  block->numEvents = n + joined;
  if (n + joined > 0) plug->dispatch(effProcessEvents, 0, 0, block);
  // The block's slots point at its own records again for the device's next events.
  for (int32_t j = 0; j < joined; ++j) slots[n + j] = ownSlots[n + j];

  plug->processReplacing(inputs.get(), outputs.get(), rendered);
  for (int32_t i = 0; i < outputCount && i < rw::kMaxChannels; ++i) {
    if (!channels[i] || !rw::testBit(header.requested, i)) continue;
    if (rendered < frames) std::fill(channels[i] + rendered, channels[i] + frames, 0.0f);
    rw::setBit(header.served, i);
  }
}

void ReWireSlaveHost::startWorker() {
  if (worker) return;
  worker = std::make_unique<Worker>(*this);
  setProcessPriorityMode(kProcessPriorityHigh);
  worker->setPriority(kWorkerLevel, kProcessPriorityHigh);
  worker->start("ReWireThread");
}

void ReWireSlaveHost::stopWorker() {
  if (!worker) return;
  // Never killed: a worker that does not end is detached and reported.
  if (!worker->waitForEnd(kWorkerEndMilliseconds)) {
    worker->kill();
    // The detached thread still runs on the object: it is left to it.
    (void)worker.release();
    return;
  }
  worker.reset();
}
