/*
 * Answers the mixer's questions about channels and event buses, and passes audio blocks and
 * control messages between the mixer and a panel process. The base layer keeps the settings and
 * the message channel, the bridge layer adds the shared sections, and the instrument's layer
 * supplies names and channels from a description or from built-in values. The driveAudio call
 * wraps the virtual drive, while idle polls the channel and feeds onMessage; the two paths meet in
 * the atomic flags connected, changed and direct. initializeOnce has to run before open, which
 * sizes the shared audio by the channel count that initialize may replace.
 */
#include "rewire/ReWireDevice.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/AudioBlockScope.h"
#include "platform/system/FloatMath.h"

namespace ReWireFramework {

namespace {
ReWireDevice* registered = nullptr;

}  // namespace

ReWireDevice::ReWireDevice(const char* name, int32_t channelCount, int32_t eventBusCount)
    : deviceName(name), channels(channelCount), busCount(eventBusCount) {
  // The device built last is the one the exports see.
  registered = this;
}

ReWireDevice::~ReWireDevice() {
  // Only the registered device clears the pointer, so destroying an older one leaves its successor
  // in place.
  if (registered == this) registered = nullptr;
}

ReWireDevice* ReWireDevice::instance() { return registered; }

void ReWireDevice::initializeOnce() {
  if (initialized) return;
  initialize();
  // Set whatever initialize achieved: a description that failed to load is not tried again.
  initialized = true;
}

bool ReWireDevice::channelName(int32_t index, char* text32) {
  if (index < 0 || index >= channels) {
    text32[0] = 0;
    return false;
  }
  std::snprintf(text32, 32, "Channel %d", index + 1);
  return true;
}

int32_t ReWireDevice::open(const rw::ReWireOpenInfo& info) {
  setAudioInfo(info.audioInfo);
  return 1;
}

bool ReWireDevice::isCloseOK() { return !(channel && channel->isConnected()); }

void ReWireDevice::close() { channel.reset(); }

void ReWireDevice::setAudioInfo(const rw::ReWireAudioInfo& info) {
  sampleRate = static_cast<float>(info.sampleRate);
  maxFrames = info.maxFrames;
}

bool ReWireDevice::isPanelAppLaunched() { return channel && channel->isConnected(); }

int32_t ReWireDevice::quitPanelApp() {
  // With no panel connected there is nothing to quit, and that counts as success.
  if (!channel || !channel->isConnected()) return 1;
  const rewire_bridge::ControlMessage m = rewire_bridge::makeMessage(rw::kMsgQuit);
  return channel->send(&m, m.header.size) == rw::kResultOK ? 1 : rw::kResultDeviceError;
}

void ReWireDevice::addOutputEvent(rw::ReWireDriveOut& out, uint16_t type) {
  if (!out.events || out.eventCount < 0 || out.eventCount >= out.eventCapacity) return;
  rw::ReWireEvent& e = out.events[out.eventCount++];
  // The slot is cleared first, so no old field values go out beside the type.
  std::memset(&e, 0, sizeof e);
  e.type = type;
}

void ReWireDevice::driveAudio(const rw::ReWireDriveIn& in, rw::ReWireDriveOut& out) noexcept {
  ScopedDenormalGuard denormals;
  plat::sys::AudioBlockScope block;
  drive(in, out);
}

void ReWireDevice::drive(const rw::ReWireDriveIn&, rw::ReWireDriveOut& out) noexcept {
  if (!channel) return;
  // Pipe 1 is read here, inside the block; idle's poll reads pipe 0, so neither takes the other's
  // messages.
  channel->readAll(1, [&](const void* message, int32_t size) {
    rw::ReWireControlMessage h;
    if (size < int32_t(sizeof h)) return;
    std::memcpy(&h, message, sizeof h);
    if (h.magic != rw::kMessageMagic) return;
    if (h.code == rw::kMsgPlay) addOutputEvent(out, rw::kEventPlayRequest);
    if (h.code == rw::kMsgStop) addOutputEvent(out, rw::kEventStopRequest);
  });
}

bool ReWireDevice::eventBusInfo(uint16_t bus, rw::ReWireEventBusInfo& info) {
  if (bus >= busCount) return false;
  // Only the first channel's bit is added; bits the caller had set stay.
  info.channelBits |= 1u;
  std::snprintf(info.name, sizeof info.name, "Bus %d", bus + 1);
  return true;
}

bool ReWireDevice::eventChannelInfo(const rw::ReWireEventTarget& target, rw::ReWireEventChannelInfo& info) {
  if (target.bus >= busCount) return false;
  // Setting every bit reports all notes and controllers as used.
  std::memset(info.notesUsed, 0xFF, sizeof info.notesUsed);
  std::memset(info.controllersUsed, 0xFF, sizeof info.controllersUsed);
  std::snprintf(info.name, sizeof info.name, "Channel %d", target.channel + 1);
  return true;
}

bool ReWireDevice::eventControllerInfo(const rw::ReWireEventTarget& target, uint16_t controller,
                                       rw::ReWireEventControllerInfo& info) {
  if (target.bus >= busCount) return false;
  info.type = 1;
  info.minimum = 0;
  info.maximum = 127;
  std::snprintf(info.name, sizeof info.name, "CC %d", controller + 1);
  return true;
}

bool ReWireDevice::eventNoteInfo(const rw::ReWireEventTarget& target, uint16_t, rw::ReWireEventNoteInfo& info) {
  if (target.bus >= busCount) return false;
  info.value = 1;
  return true;
}

void ReWireDevice::idle() {
  if (channel) channel->poll([&](const void* message, int32_t size) { onMessage(message, size); });
}

ReWireBridgeDevice::~ReWireBridgeDevice() { server.close(); }

void ReWireBridgeDevice::close() {
  server.close();
  ReWireDevice::close();
}

void ReWireBridgeDevice::sendAudioInfo() {
  if (!server.isCreated() || !channel || !channel->isConnected()) return;
  // Two payload words make a message of 20 bytes: the frame limit as an integer, then the sample
  // rate as the raw bits of a float, so 44100 travels as 0x472C4400 and not as the integer 44100.
  rewire_bridge::ControlMessage m = rewire_bridge::makeMessage(rw::kMsgAudioInfo, 2);
  m.payload[0] = maxFrames;
  std::memcpy(&m.payload[1], &sampleRate, sizeof sampleRate);
  channel->send(&m, m.header.size);
}

void ReWireBridgeDevice::setAudioInfo(const rw::ReWireAudioInfo& info) {
  // Compared as a float because that is how the rate is kept. Unchanged settings return early and
  // leave a connected panel undisturbed.
  if (static_cast<float>(info.sampleRate) == sampleRate && info.maxFrames == maxFrames) return;
  ReWireDevice::setAudioInfo(info);
  // From here the panel gets no blocks until its next ready message sets the flag again, so none
  // is handed over under the old settings.
  connected.exchange(0);
  sendAudioInfo();
}

void ReWireBridgeDevice::drive(const rw::ReWireDriveIn& in, rw::ReWireDriveOut& out) noexcept {
  if (connected.load() == 1 && server.isCreated()) {
    server.writeBlock(in);
    if (direct.load() != 0) {
      // Direct mode does not wait for the panel. Every requested channel is marked as served, and
      // the copy takes what the slots hold now, which is audio left there before this block's
      // signal.
      std::memcpy(server.header()->served, server.header()->requested, sizeof server.header()->served);
      server.copyServedChannels(in, out);
      // Signalled after the copy, so the panel is not woken to refill the slots while they are
      // being read.
      server.signal();
    } else if (server.signalAndWait(3000)) {
      server.copyServedChannels(in, out);
    } else {
      // One missed answer within 3000 ms takes the panel out of the audio path until it reports
      // ready again; otherwise each following block could wait as long.
      connected.exchange(0);
    }
  }
  // Changes noted by idle or onMessage since the last block merge into a single event for the
  // mixer.
  if (changed.load() == 1) {
    addOutputEvent(out, rw::kEventDeviceChanged);
    changed.exchange(0);
  }
}

void ReWireBridgeDevice::idle() {
  ReWireDevice::idle();
  // Tested after the base class has polled, so a loss found in that poll is acted on in the same
  // call.
  if (connected.load() == 1 && !(channel && channel->isConnected())) {
    connected.exchange(0);
    changed.exchange(1);
    // Withdraws a start signal the vanished panel never took, which would otherwise wake the next
    // panel for an old block.
    server.resetStart();
  }
}

void ReWireBridgeDevice::onMessage(const void* message, int32_t size) {
  const int32_t code = rewire_bridge::messageCode(message, size);
  if (code == rw::kMsgRequestInfo) {
    // A panel already marked ready has had its settings, so a request is answered only before
    // that.
    if (connected.load() == 0) sendAudioInfo();
  } else if (code == rw::kMsgPanelReady) {
    connected.exchange(1);
    changed.exchange(1);
  } else if (code == rw::kMsgPanelKilled) {
    connected.exchange(0);
  } else if (code == rw::kMsgChanged) {
    changed.exchange(1);
  } else if (code == rw::kMsgDriveMode && size >= 16) {
    // The mode word follows the 12-byte header, hence the minimum of 16 bytes; any value but zero
    // selects direct mode.
    int32_t mode = 0;
    std::memcpy(&mode, static_cast<const uint8_t*>(message) + 12, sizeof mode);
    direct.exchange(mode != 0 ? 1 : 0);
  }
}

}  // namespace ReWireFramework

namespace {
// One record serves all objects of the class. Its loaded flag decides whether names, pairs, IPC
// name, signature and MIDI channels come from the description or from the built-in values.
ReWireDeviceDesc descriptionRecord;

// The mixer's names hold 31 characters and a terminator.
void cut31(char* target, const char* text) {
  // The target needs room for 32 bytes; a longer text loses its tail but still gets its
  // terminator.
  const size_t n = strnlen(text, 31);
  std::memcpy(target, text, n);
  target[n] = 0;
}

const char* const kFiveOneNames[] = {"Front L", "Front R", "Center", "LFE", "Rear L", "Rear R"};
}  // namespace

VarnixRewireDevice::VarnixRewireDevice(const char* (*path)())
    : ReWireBridgeDevice("Varnix ReWire", 18, 1), libraryPath(path) {}

ReWireDeviceDesc& VarnixRewireDevice::description() { return descriptionRecord; }

void VarnixRewireDevice::initialize() {
  std::string path = libraryPath ? libraryPath() : "";
  const size_t dot = path.rfind('.');
  // A slash after the last dot means the dot belongs to a folder, as in "/opt/a.b/player"; there
  // is then no extension to replace and the built-in values stay.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return;
  // The dot is kept, so "/opt/player.so" becomes "/opt/player.rwdef".
  path = path.substr(0, dot + 1) + "rwdef";
  if (descriptionRecord.load(path.c_str())) {
    deviceName = descriptionRecord.deviceName;
    channels = descriptionRecord.channelCount;
  }
}

bool VarnixRewireDevice::channelName(int32_t index, char* text32) {
  if (descriptionRecord.loaded) {
    if (index >= 0 && index < descriptionRecord.channelCount) {
      cut31(text32, descriptionRecord.channel(index).name);
    }
    return true;
  }
  if (index >= 0 && index < 8) {
    // Indexes 0 to 7 form four pairs: 0 gives "Var St 1 L" and 3 gives "Var St 2 R".
    std::snprintf(text32, 32, "Var St %d %c", index / 2 + 1, index % 2 ? 'R' : 'L');
  } else if (index >= 8 && index < 12) {
    // Index 8 gives "Var Mono 1" and index 11 gives "Var Mono 4".
    std::snprintf(text32, 32, "Var Mono %d", index - 7);
  } else if (index >= 12 && index < 18) {
    std::snprintf(text32, 32, "Var 5.1 %s", kFiveOneNames[index - 12]);
  } else {
    return ReWireDevice::channelName(index, text32);
  }
  return true;
}

bool VarnixRewireDevice::isStereoPair(int32_t pair) const {
  if (descriptionRecord.loaded) {
    return 2 * pair < descriptionRecord.channelCount && descriptionRecord.channel(2 * pair).stereo;
  }
  // Pair n covers channels 2n and 2n + 1 of the built-in layout. Pairs 0 to 3 are the stereo
  // outputs, 6 is the front pair (12 and 13) and 8 the rear pair (16 and 17); 4 and 5 are mono
  // outputs, and 7 is centre with LFE.
  return (pair >= 0 && pair <= 3) || pair == 6 || pair == 8;
}

int32_t VarnixRewireDevice::open(const ReWireFramework::rw::ReWireOpenInfo& info) {
  // The two zeros passed to the server select its defaults of 16384 frames and 1024 events.
  const bool loaded = descriptionRecord.loaded;
  // The objects and the mixer's audio settings before the channel: a panel that reaches the
  // channel opens the objects at once (one that found them missing would drop the channel and
  // leave the device re-making it), and its rInf is then answered by the only AInf it gets.
  if (!server.create(loaded ? descriptionRecord.deviceIPCName : "VarnixReWireIPC", channels, 0, 0)) {
    return ReWireFramework::rw::kResultDeviceError;
  }
  // This reaches the bridge's own setAudioInfo through the virtual call; on a first open there is
  // no channel yet, so the settings are stored but not sent.
  const int32_t opened = ReWireDevice::open(info);
  channel = std::make_unique<rewire_bridge::ReWireMessageChannel>(loaded ? descriptionRecord.deviceSignature : "Varn");
  if (!channel->create()) {
    channel.reset();
    return ReWireFramework::rw::kResultDeviceError;
  }
  // From now on poll makes the channel again after a lost connection.
  channel->autoReconnect = true;
  return opened;
}

bool VarnixRewireDevice::eventBusInfo(uint16_t bus, ReWireFramework::rw::ReWireEventBusInfo& info) {
  if (bus != 0) return ReWireDevice::eventBusInfo(bus, info);
  if (isConnected()) {
    // The count is read as signed 16 bits, so 0xFFFF becomes -1 and adds no channel. The limit of
    // 32 keeps the shift within the width of 1u; a count of 16 adds the bits 0xFFFF.
    const int32_t n = descriptionRecord.loaded ? static_cast<int16_t>(descriptionRecord.numMidiChannels) : 16;
    for (int32_t i = 0; i < n && i < 32; ++i) info.channelBits |= 1u << i;
  } else {
    // Without a ready panel the first sixteen channels are withdrawn; higher bits stay as the
    // caller set them.
    info.channelBits &= ~0xFFFFu;
  }
  cut31(info.name, name());
  return true;
}

bool VarnixRewireDevice::eventChannelInfo(const ReWireFramework::rw::ReWireEventTarget& target,
                                          ReWireFramework::rw::ReWireEventChannelInfo& info) {
  if (!ReWireDevice::eventChannelInfo(target, info)) return false;
  // An empty prefix keeps the base class's name, such as "Channel 1".
  if (descriptionRecord.loaded && descriptionRecord.midiChannelPrefix[0] == 0) return true;
  char text[ReWireDeviceDesc::kTextSize + 16];
  // Channel 0 without a description gives "Var Ch1".
  std::snprintf(text, sizeof text, "%s Ch%d", descriptionRecord.loaded ? descriptionRecord.midiChannelPrefix : "Var",
                target.channel + 1);
  cut31(info.name, text);
  return true;
}
