/*
 * Drives a plug-in from an ASIO driver's callbacks and keeps its outputs routed to driver
 * channels. Starting picks a driver, loads the routing stored for it and starts it; from then on
 * each block takes waiting time settings, updates the position, sends events, renders and mixes.
 * The idle message does the slower work on the side: pending resets, new tries of a driver that
 * would not open, and telling the user about it. The routing ports are atomic and the time
 * settings pass through a lock that the block only tries, so the block need not wait for the user
 * interface.
 */
#include "host/HostAudioEngine.h"

#include <cmath>
#include <cstring>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/windows/controller/UController.h"
#include "host/HostMidiReceiver.h"
#include "host/VstPlugHost.h"
#include "platform/system/AudioBlockScope.h"

namespace {
HostAudioEngine* engineInstance = nullptr;
}

// ---- OutputRouting

OutputRouting::OutputRouting(VstPlug& plug)
    : plugName(plug.getName()), ports(static_cast<size_t>(std::max(plug.countOutputs(), 0))),
      defaults(ports.size(), 0) {
  // A stereo output and the one after it go to channels 0 and 1; every other output to 0.
  for (size_t i = 0; i < defaults.size(); ++i) {
    // The partner of a stereo output is skipped after it is set. A stereo pair followed by a mono
    // output gives 0, 1, 0, and a second pair would again get 0 and 1, mixed with the first.
    if (plug.isOutputStereo(static_cast<int32_t>(i)) && i + 1 < defaults.size()) {
      defaults[i] = 0;
      defaults[i + 1] = 1;
      ++i;
    }
  }
  reset();
}

void OutputRouting::reset() {
  for (size_t i = 0; i < ports.size(); ++i) ports[i].store(defaults[i]);
  changed(1);
}

void OutputRouting::clamp(int32_t maxChannel) {
  for (size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].load() > maxChannel) ports[i].store(defaults[i]);
  }
  changed(1);
}

bool OutputRouting::uses(int32_t channel) const {
  for (const auto& port : ports) {
    if (port.load() == channel) return true;
  }
  return false;
}

std::string OutputRouting::groupName(const std::string& plugName, const char* driverName) {
  // The driver's name is part of the group, so one plug-in keeps a separate routing for each
  // driver.
  return "VstPlugRouting\\" + plugName + "\\" + (driverName ? driverName : "");
}

void OutputRouting::load(const char* driverName) {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  const std::string group = groupName(plugName, driverName);
  for (size_t i = 0; i < ports.size(); ++i) {
    int32_t value = 0;
    // A port without a stored entry keeps its present value, which is why the caller resets the
    // routing before loading.
    if (pool->queryInt(group.c_str(), ("Port" + std::to_string(i)).c_str(), value)) ports[i].store(value);
  }
}

void OutputRouting::store(const char* driverName) const {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  const std::string group = groupName(plugName, driverName);
  for (size_t i = 0; i < ports.size(); ++i)
    pool->setInt(group.c_str(), ("Port" + std::to_string(i)).c_str(), ports[i].load());
}

// ---- HostAudioEngine

HostAudioEngine::HostAudioEngine(VstPlug& plug, VstTimeInfo& timeInfo, HostMidiReceiver* receiver)
    : plug(plug), timeInfo(timeInfo), receiver(receiver) {
  engineInstance = this;
  if (UController::instance) UController::instance->addIdleReceiver(this);
  routing = new (std::nothrow) OutputRouting(plug);
  // The parameter hides the member of the same name, but both refer to the caller's record, so
  // this fills the one that the blocks update later.
  timeInfo = programStartTime();
}

HostAudioEngine::~HostAudioEngine() {
  // The order matters: no idle tick may arrive during the teardown, the settings need the ASIO
  // host to name its driver, and the host must be gone before the routing that processBlock reads
  // is released.
  if (UController::instance) UController::instance->removeIdleReceiver(this);
  storeSettings();
  asioHost.reset();
  if (routing) routing->release();
  if (engineInstance == this) engineInstance = nullptr;
}

HostAudioEngine* HostAudioEngine::instance() { return engineInstance; }

void HostAudioEngine::storeSettings() {
  // While no driver is selected nothing is written, so the stored choice survives a session in
  // which the driver never opened.
  if (!asioHost || asioHost->getCurrentDriver() < 0) return;
  std::string name;
  if (asioHost->getDriverName(-1, name) && FDefaultPool::instance())
    FDefaultPool::instance()->setString(kAudioGroup, kDriverKey, name.c_str());
  storeRoutingForCurrentDriver();
}

bool HostAudioEngine::startAudio() {
  if (!asioHost) asioHost = std::make_unique<AsioHost>(this);
  const char* stored = FDefaultPool::instance() ? FDefaultPool::instance()->getString(kAudioGroup, kDriverKey) : nullptr;
  const std::string wanted = stored && *stored ? stored : kDefaultDriver;
  // The chosen driver, else the default one, else the first that may stand in: a driver that
  // writes a file is never taken unless it was chosen.
  int32_t index = asioHost->getDriverIndex(wanted.c_str());
  if (index < 0) index = asioHost->getDriverIndex(kDefaultDriver);
  for (int32_t i = 0; index < 0 && i < asioHost->countDrivers(); ++i)
    if (asioHost->driverStandsIn(i)) index = i;
  if (index < 0) {
    asioHost.reset();
    return false;
  }
  // A driver that is listed but does not open still counts as a start, because the idle ticks go
  // on trying it.
  if (!asioHost->selectDriver(index)) {
    std::string name;
    asioHost->getDriverName(index, name);
    waitFor(name);
    tellLost();
    return true;
  }
  asioHost->getDriverName(-1, openDriver);
  // The routing is applied before the start, so the output pairs are set without a stop and
  // restart.
  loadRoutingForCurrentDriver();
  asioHost->start();
  return true;
}

void HostAudioEngine::waitFor(const std::string& driver) {
  // This only records the loss. Telling is left to tellLost, since driverChanged can call this in
  // the middle of a driver reset.
  waitedDriver = driver;
  waitReason = AsioDriverRegistry::lastOpenFailure();
  ticksToRetry = kRetryTicks;
  lostToTell = true;
}

void HostAudioEngine::tellLost() {
  if (!lostToTell) return;
  // The flag is cleared before the handler runs, so an idle tick that arrives while the handler is
  // busy does not tell the user twice.
  lostToTell = false;
  if (lostHandler) lostHandler(waitedDriver, waitReason);
}

void HostAudioEngine::retryWaitedDriver() {
  if (waitedDriver.empty()) return;
  // A driver the user chose meanwhile (in the Preferences) ends the wait.
  if (asioHost && asioHost->getCurrentDriver() >= 0) {
    waitedDriver.clear();
    asioHost->getDriverName(-1, openDriver);
    return;
  }
  // With the count set to 50, the fiftieth tick brings it to 0 and makes a try. A failed try
  // starts the count again without another message, because lostToTell is not set here.
  if (--ticksToRetry > 0) return;
  ticksToRetry = kRetryTicks;
  const int32_t index = asioHost ? asioHost->getDriverIndex(waitedDriver.c_str()) : -1;
  if (index < 0 || !asioHost->selectDriver(index)) return;
  waitedDriver.clear();
  asioHost->getDriverName(-1, openDriver);
  loadRoutingForCurrentDriver();
  asioHost->start();
}

void HostAudioEngine::stopAudio() {
  if (asioHost) asioHost->stop();
}

void HostAudioEngine::format(int32_t frames, double rate) {
  // Buffers are rebuilt only for a new positive size. Until the first one arrives blockSize is 0
  // and processBlock returns at once.
  if (frames != blockSize && frames > 0) {
    blockSize = frames;
    inputBuffers.assign(static_cast<size_t>(std::max(plug.countInputs(), 0)), std::vector<float>(frames, 0.0f));
    outputBuffers.assign(static_cast<size_t>(std::max(plug.countOutputs(), 0)), std::vector<float>(frames, 0.0f));
    // The pointers are gathered after both sets of buffers are complete, because assigning the
    // vectors invalidates the old addresses.
    inputPointers.clear();
    outputPointers.clear();
    for (auto& buffer : inputBuffers) inputPointers.push_back(buffer.data());
    for (auto& buffer : outputBuffers) outputPointers.push_back(buffer.data());
    plug.setBlockSize(frames);
  }
  if (rate != sampleRate) {
    sampleRate = rate;
    plug.setSampleRate(static_cast<float>(rate));
  }
  // The time information follows the driver's rate, so positions in beats are right.
  timeInfo.sampleRate = rate;
}

void HostAudioEngine::driverChanged(bool failed) {
  // The ports are put in range before applyRouting uses them to choose the active pairs; the
  // highest channel is the output count less one.
  if (failed)
    routing->reset();
  else if (asioHost)
    routing->clamp(asioHost->countOutputs() - 1);
  applyRouting();
  // A driver that went away and did not open again is waited for; the user is told once the
  // reset is over.
  if (failed && !openDriver.empty()) waitFor(openDriver);
  if (!failed && asioHost) asioHost->getDriverName(-1, openDriver);
}

void HostAudioEngine::starting() {
  if (receiver) receiver->clearNotes();
  plug.resume();
}

void HostAudioEngine::stopped() {
  plug.suspend();
  if (receiver) receiver->clearNotes();
}

int32_t HostAudioEngine::handleMessage(FMessage& message) {
  if (!message.isMessage("Idle")) return CmObject::handleMessage(message);
  // The reset comes first because it may lose the driver and set a new wait; telling comes last,
  // so the user hears of that loss in the same tick.
  if (asioHost) asioHost->resetIfPending();
  retryWaitedDriver();
  tellLost();
  return 1;
}

void HostAudioEngine::loadRoutingForCurrentDriver() {
  std::string name;
  // Defaults first, then stored values over them, then the range check: a stored channel 7 on a
  // driver that now has two outputs falls back to its default.
  routing->reset();
  if (asioHost && asioHost->getDriverName(-1, name) && !name.empty()) routing->load(name.c_str());
  if (asioHost) routing->clamp(asioHost->countOutputs() - 1);
  applyRouting();
}

void HostAudioEngine::storeRoutingForCurrentDriver() {
  std::string name;
  if (asioHost && asioHost->getDriverName(-1, name) && !name.empty()) routing->store(name.c_str());
}

void HostAudioEngine::applyRouting() {
  if (!asioHost) return;
  // Pairs are switched only while the driver is stopped, and it is started again only if it was
  // running before.
  const bool wasRunning = asioHost->isRunning();
  if (wasRunning) asioHost->stop();
  bool previous = false;
  for (int32_t c = 0; c < asioHost->countOutputs(); ++c) {
    const bool on = routing->uses(c) || ((c & 1) && previous);
    if ((c & 1) == 0) {
      // Outputs are switched in pairs, and one used channel is enough to turn on both. With ports
      // on 0 and 3, pairs 0/1 and 2/3 are active and 4/5 is not.
      previous = on || routing->uses(c + 1);
      asioHost->setOutputPairActive(c, previous);
    }
  }
  if (wasRunning) asioHost->start();
}

// A rate below 16000 or a tempo below 10 is not taken, so a caller can pass 0 to leave either as
// it was. The signature is taken as given.
void HostAudioEngine::setRateTempoAndSignature(double rate, double tempo, int32_t numerator, int32_t denominator) {
  {
    FScopedLock held(settingsLock);
    // The last values set stand for those not taken.
    if (rate >= 16000.0) pendingSettings.sampleRate = rate;
    if (tempo >= 10.0) pendingSettings.tempo = tempo;
    pendingSettings.numerator = numerator;
    pendingSettings.denominator = denominator;
    settingsWaiting = true;
  }
  // With no driver running there is no block to pick the record up, so the calling thread applies
  // it itself.
  if (!asioHost || !asioHost->isRunning()) takeTimeSettings();
}

void HostAudioEngine::takeTimeSettings() {
  // If the other thread holds the lock, the record stays waiting and the next block tries again.
  // Only the copy is made under the lock, which keeps the time it is held short.
  if (!settingsLock.tryLock()) return;
  const bool waiting = settingsWaiting;
  const TimeSettings taken = pendingSettings;
  settingsWaiting = false;
  settingsLock.unlock();
  if (!waiting) return;
  timeInfo.sampleRate = taken.sampleRate;
  timeInfo.tempo = taken.tempo;
  timeInfo.timeSigNumerator = taken.numerator;
  timeInfo.timeSigDenominator = taken.denominator;
}

void HostAudioEngine::updatePosition(double samplePosition, double systemTime, double ppqPosition, bool playing) {
  updateTimePosition(timeInfo, samplePosition, systemTime, ppqPosition, playing);
}

void updateTimePosition(VstTimeInfo& timeInfo, double samplePosition, double systemTime, double ppqPosition,
                        bool playing) {
  timeInfo.samplePos = samplePosition;
  if (systemTime != -1.0) timeInfo.nanoSeconds = systemTime;
  // Samples become seconds, then quarter notes: sample 96000 at 48000 Hz and 120 beats per minute
  // is 2 s, so position 4.
  const double ppq =
      ppqPosition == -1.0 ? samplePosition / timeInfo.sampleRate * timeInfo.tempo / 60.0 : ppqPosition;
  timeInfo.ppqPos = ppq;
  // The bar length is in quarter notes, so 3/4 and 6/8 both give 3. Position 4 then lies in the
  // bar that starts at 3.
  const double bar = static_cast<double>(timeInfo.timeSigNumerator) / timeInfo.timeSigDenominator * 4.0;
  timeInfo.barStartPos = ppq - std::fmod(ppq, bar);
  timeInfo.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid;
  if (systemTime != -1.0) timeInfo.flags |= kVstNanosValid;
  if (playing) timeInfo.flags |= kVstTransportPlaying;
}

void HostAudioEngine::processBlock() noexcept {
  const plat::sys::AudioBlockScope block;
  if (!plug.getEffect() || !asioHost || blockSize <= 0) return;
  // The float buffers hold blockSize frames, so a larger driver buffer must not set the count.
  const int32_t frames = std::min(asioHost->getBufferSize(), blockSize);
  // The settings are taken before the position, which is computed from their rate and tempo.
  takeTimeSettings();
  updatePosition(asioHost->getSamplePosition(), asioHost->getSystemTime(), -1.0, true);
  if (receiver && receiver->drain(events, kMaxEvents) > 0) plug.dispatch(effProcessEvents, 0, 0, events.get());
  float** ins = inputPointers.empty() ? nullptr : inputPointers.data();
  float** outs = outputPointers.empty() ? nullptr : outputPointers.data();
  if (plug.replaces()) {
    plug.processReplacing(ins, outs, frames);
  } else {
    // The older process call adds to its outputs instead of replacing them, so they must start
    // from silence.
    for (auto& buffer : outputBuffers) std::fill(buffer.begin(), buffer.begin() + frames, 0.0f);
    plug.process(ins, outs, frames);
  }
  std::memset(written, 0, sizeof(written));
  // The buffers were counted at the last format and the ports when the routing was made, so both
  // limits are checked.
  for (int32_t i = 0; i < static_cast<int32_t>(outputBuffers.size()) && i < routing->countOutputs(); ++i) {
    const int32_t channel = routing->getPort(i);
    float* destination = channel >= 0 && channel < AsioHost::kMaxChannels ? asioHost->getOutputBuffer(channel) : nullptr;
    if (!destination) continue;
    const float* source = outputBuffers[static_cast<size_t>(i)].data();
    // The first output sent to a channel overwrites what the driver buffer held, and later ones
    // add to it. With outputs 0 and 2 both on channel 0, output 0 is copied and output 2 is summed
    // in.
    if (!written[channel]) {
      std::memcpy(destination, source, sizeof(float) * static_cast<size_t>(frames));
      written[channel] = true;
    } else {
      for (int32_t f = 0; f < frames; ++f) destination[f] += source[f];
    }
  }
}
