/*
 * Carries audio blocks between two processes through three shared sections and two named events,
 * and control messages through a separate channel. The server creates and sizes the objects and
 * fills in the header; the client opens the same names and accepts them only when the header
 * agrees with the sections. For a block the server writes wishes, timing and events, sets the
 * start signal, and copies the served slots out, normally after the stop signal. Both processes
 * can write the header, so each side keeps its own copy of the sizes it relies on.
 */
#include "rewire/bridge/ReWireBridge.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace rewire_bridge {

namespace rw = plat::rewire;

void ReWireBridgeObjects::closeObjects() {
  eventSection.close();
  audioSection.close();
  stopSignal.close();
  startSignal.close();
  headerSection.close();
  // The slots point into the audio section closed above, so they must not outlive it.
  std::fill(std::begin(channels), std::end(channels), nullptr);
}

void ReWireBridgeObjects::buildChannelTable(int32_t count, int32_t frames) {
  auto* audio = static_cast<float*>(audioSection.data());
  for (int32_t i = 0; i < rw::kMaxChannels; ++i) {
    // Slots lie end to end: with 512 frames, channel 2 starts at float 1024. The product is formed
    // in size_t so that it does not overflow 32 bits.
    channels[i] = i < count ? audio + static_cast<size_t>(i) * static_cast<size_t>(frames) : nullptr;
  }
}

bool ReWireBridgeServer::create(const std::string& baseName, int32_t wanted, int32_t frames, int32_t events) {
  // A second create replaces the first, and a failed one leaves the server closed.
  close();
  int32_t channelCount = wanted < 1 ? kDefaultChannels : wanted;
  if (frames < 1) frames = kDefaultFrames;
  if (events < 1) events = kDefaultEvents;
  channelCount = std::min(channelCount, rw::kMaxChannels);
  const BridgeNames names(baseName);
  const size_t audioBytes = size_t(channelCount) * size_t(frames) * sizeof(float);
  const size_t eventBytes = size_t(events) * sizeof(rw::ReWireBridgeEvent);
  // The header keeps both sizes in 32 bits, so larger ones are refused before anything is made.
  // The chain stops at the first failure, and close then releases what was already created.
  // Eighteen channels at the default 16384 frames take 1179648 bytes.
  if (audioBytes > UINT32_MAX || eventBytes > UINT32_MAX ||
      !headerSection.create(names.header, sizeof(ReWireBridgeHeader)) || !startSignal.create(names.start) ||
      !stopSignal.create(names.stop) || !audioSection.create(names.audio, audioBytes) ||
      !eventSection.create(names.events, eventBytes)) {
    close();
    return false;
  }
  ReWireBridgeHeader* h = header();
  std::memset(h, 0, sizeof *h);
  h->headerSize = sizeof(ReWireBridgeHeader);
  h->audioBytes = static_cast<uint32_t>(audioBytes);
  h->eventBytes = static_cast<uint32_t>(eventBytes);
  h->channelCount = channelCount;
  h->framesPerChannel = frames;
  h->eventCapacity = events;
  buildChannelTable(channelCount, frames);
  this->channelCount = channelCount;
  framesPerChannel = frames;
  created = true;
  return true;
}

void ReWireBridgeServer::close() {
  closeObjects();
  channelCount = framesPerChannel = framesWritten = 0;
  created = false;
}

void ReWireBridgeServer::writeBlock(const rw::ReWireDriveIn& in) {
  ReWireBridgeHeader* h = header();
  std::memcpy(h->requested, in.requested, sizeof h->requested);
  // Cleared for each block, so a channel the panel leaves out is not taken for served because of
  // an earlier block.
  std::memset(h->served, 0, sizeof h->served);
  static_assert(sizeof in.timing == 36);
  // One copy fills the header's timing fields from songPosition onwards; the assertion stops the
  // build if the mixer's record changes size and no longer fits that layout.
  std::memcpy(&h->songPosition, in.timing, sizeof in.timing);
  // Limited to the slot size and remembered on this side, because copyServedChannels uses it after
  // the panel has had access to the header. With slots of 16384 frames, a count of 20000 becomes
  // 16384.
  framesWritten = std::clamp(h->frames, 0, framesPerChannel);
  h->frames = framesWritten;
  // The room is worked out from the section itself, not from the header's field, which the panel
  // could have changed.
  const int32_t capacity = static_cast<int32_t>(eventSection.size() / sizeof(rw::ReWireBridgeEvent));
  auto* out = static_cast<rw::ReWireBridgeEvent*>(eventSection.data());
  int32_t count = 0;
  for (int32_t i = 0; i < in.eventCount && in.events && count < capacity; ++i) {
    const rw::ReWireEvent& e = in.events[i];
    // Other event types are skipped without advancing count, so the MIDI events stand without
    // gaps; those beyond the capacity are dropped.
    if (e.type != rw::kEventMidi) continue;
    out[count].frameOffset = e.frameOffset;
    std::memcpy(out[count].words, e.words, sizeof e.words);
    ++count;
  }
  h->eventCount = count;
}

bool ReWireBridgeServer::signalAndWait(int32_t milliseconds) {
  startSignal.set();
  // A timeout and any other outcome but a set signal both give false.
  return stopSignal.wait(milliseconds) == plat::rewire::NamedEvent::Result::kSet;
}

void ReWireBridgeServer::copyServedChannels(const rw::ReWireDriveIn& in, rw::ReWireDriveOut& out) {
  const ReWireBridgeHeader* h = header();
  for (int32_t i = 0; i < channelCount; ++i) {
    if (!channels[i] || !rw::testBit(h->served, i)) continue;
    // A channel without a mixer buffer is not copied but is still reported as served.
    if (in.buffers[i]) std::memcpy(in.buffers[i], channels[i], size_t(framesWritten) * sizeof(float));
    rw::setBit(out.served, i);
  }
}

bool ReWireBridgeClient::open(const std::string& baseName) {
  close();
  const BridgeNames names(baseName);
  // The section's size is tested before the header is read, since a smaller section would not hold
  // all its fields.
  if (!headerSection.open(names.header) || headerSection.size() < sizeof(ReWireBridgeHeader) ||
      !startSignal.open(names.start) || !stopSignal.open(names.stop)) {
    close();
    return false;
  }
  // A single copy is checked and then used, so the other process cannot change a value between the
  // two. The size products are formed in 64 bits, where large counts cannot wrap round to a
  // matching size.
  const ReWireBridgeHeader h = *header();
  const bool sane = h.headerSize == sizeof(ReWireBridgeHeader) && h.channelCount >= 1 &&
                    h.channelCount <= rw::kMaxChannels && h.framesPerChannel >= 1 && h.eventCapacity >= 0 &&
                    uint64_t(h.audioBytes) == uint64_t(h.channelCount) * uint64_t(h.framesPerChannel) * 4 &&
                    uint64_t(h.eventBytes) == uint64_t(h.eventCapacity) * sizeof(rw::ReWireBridgeEvent);
  if (!sane || !audioSection.open(names.audio) || audioSection.size() != h.audioBytes ||
      !eventSection.open(names.events) || eventSection.size() != h.eventBytes) {
    close();
    return false;
  }
  framesPerChannel = h.framesPerChannel;
  capacity = h.eventCapacity;
  // Built last, once the mapped audio is known to have exactly the size the counts call for.
  buildChannelTable(h.channelCount, h.framesPerChannel);
  return true;
}

void ReWireBridgeClient::close() {
  closeObjects();
  framesPerChannel = capacity = 0;
}

bool ReWireBridgeClient::checkBlock(int32_t maxFrames, int32_t* frames, int32_t* events) const {
  const ReWireBridgeHeader* h = header();
  if (!h) return false;
  // Each field is read into a local once, so the values checked are the values handed out; on
  // failure the caller's variables are not touched.
  const int32_t f = h->frames;
  const int32_t e = h->eventCount;
  if (f < 0 || f > framesPerChannel || f > maxFrames || e < 0 || e > capacity || e > rw::kMaxBridgeEvents) return false;
  *frames = f;
  *events = e;
  return true;
}

ControlMessage makeMessage(int32_t code, int32_t words) {
  ControlMessage m{};
  m.header.magic = rw::kMessageMagic;
  m.header.code = code;
  // The size covers only the payload in use: 12 bytes for no words, 16 for one and 20 for two.
  // Counts outside 0 to 2 are limited.
  m.header.size = static_cast<int32_t>(sizeof m.header) + 4 * std::clamp(words, 0, 2);
  return m;
}

int32_t messageCode(const void* message, int32_t bytes) {
  if (!message || bytes < int32_t(sizeof(rw::ReWireControlMessage)) || bytes > rw::kMaxMessageSize) return 0;
  rw::ReWireControlMessage h;
  std::memcpy(&h, message, sizeof h);
  if (h.magic != rw::kMessageMagic || h.size != bytes) return 0;
  return h.code;
}

ReWireMessageChannel::ReWireMessageChannel(const char* text) {
  // The five-byte field starts as zeros and at most four characters are copied, so a terminator
  // always remains.
  std::strncpy(signature, text ? text : "", 4);
}

ReWireMessageChannel::~ReWireMessageChannel() { destroy(); }

bool ReWireMessageChannel::create() {
  destroy();
  // Two pipes of equal settings: poll and send use pipe 0, while pipe 1 has its own reader in the
  // device's audio block.
  const rw::ComPipeInfo pipes[2] = {{12, 8192, 8192}, {12, 8192, 8192}};
  if (rw::RWDComCreateImp(signature, 2, pipes, &handle) != rw::kResultOK) handle = nullptr;
  return handle != nullptr;
}

bool ReWireMessageChannel::isConnected() {
  return handle && rw::RWDComCheckConnectionImp(handle) == rw::kResultConnected;
}

int32_t ReWireMessageChannel::send(const void* message, int32_t size) {
  if (!handle) return rw::kResultNoHandle;
  if (!isConnected()) return rw::kResultNotConnected;
  return rw::RWDComSendImp(handle, 0, size, message);
}

void ReWireMessageChannel::destroy() {
  if (handle) rw::RWDComDestroyImp(handle);
  // Clearing the handle makes a repeated destroy harmless and ends readAll's loop if a handler
  // destroys the channel.
  handle = nullptr;
}

int64_t ReWireMessageChannel::nowMilliseconds() {
  // The steady clock keeps the reconnect delay independent of changes to the system time.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool ReWirePanelChannel::connect(const char* signature) {
  disconnect();
  if (rw::RWPComConnectImp(signature, &handle) != rw::kResultOK) handle = nullptr;
  return handle != nullptr;
}

void ReWirePanelChannel::disconnect() {
  if (handle) rw::RWPComDisconnectImp(handle);
  // A handle that poll set aside after a loss is released here; connect starts with this call, so
  // it is freed before a new one is made.
  if (lost) rw::RWPComDisconnectImp(lost);
  handle = lost = nullptr;
}

int32_t ReWirePanelChannel::send(int32_t code) {
  if (!handle) return rw::kResultNoHandle;
  // Asked anew at each send, so a loss is reported even before poll has noticed it.
  if (rw::RWPComCheckConnectionImp(handle) != rw::kResultConnected) return rw::kResultNotConnected;
  const ControlMessage m = makeMessage(code);
  return rw::RWPComSendImp(handle, 0, m.header.size, &m);
}

}  // namespace rewire_bridge
