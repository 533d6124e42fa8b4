#include "host/PDirectMusicDevice.h"

#include <dirent.h>
#include <errno.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/core/FMessage.h"
#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ITranslator.h"
#include "host/PMidiEvent.h"
#include "host/PMmeMidiDevice.h"
#include "host/PStudio.h"
#include "platform/midi/Mme.h"
#include "platform/system/ModulePath.h"

CM_DEFINE_CLASS(PDirectMusicDevice, PMidiInterface)
CM_DEFINE_CLASS(PDirectMusicInSocket, PMidiInSocket)
CM_DEFINE_CLASS(PDirectMusicOutSocket, PMidiOutSocket)

const GUID PDirectMusicDevice::kTimeBaseInput = {0x1D6BDE90, 0xA1DF, 0x4570, {0x94, 0x07, 0xBA, 0x2F, 0x6D, 0xC6, 0x15, 0x86}};
const GUID PDirectMusicDevice::kTimeBaseOutput = {0x52698C80, 0x131A, 0x4E7D, {0x9E, 0x04, 0x4A, 0xA2, 0x1A, 0xF9, 0xDE, 0x54}};

namespace {

constexpr const char* kSettingsGroup = "JACK MIDI";
constexpr const char* kTimestampKey = "Use System Timestamp";
constexpr uint32_t kDriverDeviceFlags = 0x42;
constexpr int32_t kPriorityTable[4] = {plat::sys::kPriorityTimeCritical, plat::sys::kPriorityTimeCritical, plat::sys::kPriorityHighest,
                                       plat::sys::kPriorityAboveNormal};

bool readTimestampSetting() {
  int32_t stored = 0;
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->getInt(kSettingsGroup, kTimestampKey, &stored);
  return stored != 0;
}

plat::dmus::DMUS_PORTPARAMS portParameters() {
  plat::dmus::DMUS_PORTPARAMS parameters{};
  parameters.dwSize = sizeof parameters;
  parameters.dwValidParams = plat::dmus::DMUS_PORTPARAMS_CHANNELGROUPS;
  parameters.dwChannelGroups = 1;
  return parameters;
}

std::unique_ptr<plat::dmus::MusicBuffer> newBuffer(plat::dmus::IDirectMusic& music) {
  plat::dmus::DMUS_BUFFERDESC description{};
  description.dwSize = sizeof description;
  description.cbBuffer = plat::dmus::MusicBuffer::kDefaultSize;
  plat::dmus::MusicBuffer* made = nullptr;
  if (FAILED(music.CreateMusicBuffer(&description, &made))) return nullptr;
  return std::unique_ptr<plat::dmus::MusicBuffer>(made);
}

std::unique_ptr<plat::dmus::IDirectMusicPort> newPort(plat::dmus::IDirectMusic& music, const GUID& id) {
  plat::dmus::DMUS_PORTPARAMS parameters = portParameters();
  plat::dmus::IDirectMusicPort* made = nullptr;
  if (FAILED(music.CreatePort(id, &parameters, &made))) return nullptr;
  return std::unique_ptr<plat::dmus::IDirectMusicPort>(made);
}

bool isSysex(const PMidiEvent* event) { return event && event->getStatusByte() == 0xF0 && event->isKindOf("PSysexEvent"); }

}  // namespace

// ---- The device

PDirectMusicDevice::PDirectMusicDevice(plat::dmus::IDirectMusic* given)
    : PMidiInterface(kName, ITranslator::get().translate(kName)) {
  plat::dmus::IDirectMusic* made = given;
  const std::string client = std::string(program_invocation_short_name) + " MIDI";
  // Without a server the device stays without ports, silently.
  if (!made && FAILED(plat::dmus::createDirectMusic(client.c_str(), &made))) return;
  music.reset(made);
  music->SetDirectSound(nullptr, nullptr);
  if (FAILED(music->Activate(true))) {
    music.reset();
    return;
  }
  // Marker files in the program's folder.
  const std::string path = plat::sys::moduleFilePath(reinterpret_cast<const void*>(&PDirectMusicDevice::createDrivers));
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (strcasecmp(entry->d_name, "ignoreportfilter") == 0) {
        ignorePortFilter = true;
        skipEmulated = false;
        break;
      }
      if (strcasecmp(entry->d_name, "enableemulated") == 0) skipEmulated = false;
    }
    closedir(dir);
  }
  enumerate(0);
  if (!skipEmulated) enumerate(1);
  if (const char* own = music->OwnInputName()) {
    ownInput = new (std::nothrow) PDirectMusicInSocket(this, own, plat::dmus::kOwnInputPort);
    if (ownInput && !addOutputPort(ownInput, false)) {
      cmRelease(ownInput);
      ownInput = nullptr;
    }
  }
  GUID clockId{};
  plat::dmus::IReferenceClock* clock = nullptr;
  if (SUCCEEDED(music->GetMasterClock(&clockId, &clock))) masterClock.reset(clock);
  setUseSystemTimestamp(readTimestampSetting());
}

PDirectMusicDevice::PDirectMusicDevice(const PDirectMusicDevice& other) : PDirectMusicDevice(nullptr) { (void)other; }

PDirectMusicDevice::~PDirectMusicDevice() {
  if (running.load()) stop();
  // The sockets release their ports before the client goes.
  disconnectAllPorts();
  while (countInputPorts(nullptr) > 0) removeInputPort(getInputPort(0, nullptr));
  while (countOutputPorts(nullptr) > 0) removeOutputPort(getOutputPort(0, nullptr));
  ownInput = nullptr;
}

void PDirectMusicDevice::createDrivers(PStudio& studio) {
  auto add = [&studio](PDevice* device) {
    if (device && !studio.addDevice(device, kDriverDeviceFlags)) device->release();
  };
  // JACK first: the ALSA device leaves out what JACK already offers.
  auto* jack = new (std::nothrow) PDirectMusicDevice;
  if (jack && jack->hasDirectMusic())
    add(jack);
  else if (jack)
    jack->release();
  add(new (std::nothrow) PMmeMidiDevice);
}

void PDirectMusicDevice::enumerate(int32_t pass) {
  if (!music) return;
  plat::dmus::DMUS_PORTCAPS caps{};
  for (uint32_t index = 0;; ++index) {
    caps.dwSize = sizeof caps;
    if (music->EnumPort(index, &caps) != S_OK) break;
    takePort(caps, pass);
  }
}

bool PDirectMusicDevice::refreshPorts(bool now) {
  if (!music || (!music->TakePortsChanged() && !now)) return false;
  const int32_t before = countInputPorts(nullptr) + countOutputPorts(nullptr);
  enumerate(0);
  if (!skipEmulated) enumerate(1);
  return countInputPorts(nullptr) + countOutputPorts(nullptr) > before;
}

void PDirectMusicDevice::takePort(const plat::dmus::DMUS_PORTCAPS& caps, int32_t pass) {
  const bool kernel = caps.dwType == plat::dmus::DMUS_PORT_KERNEL_MODE;
  if ((pass == 0) != kernel) return;
  const bool input = caps.dwClass == plat::dmus::DMUS_PC_INPUTCLASS;
  if (!input && caps.dwClass != plat::dmus::DMUS_PC_OUTPUTCLASS) return;
  std::string name;
  for (size_t i = 0; i < 128 && caps.wszDescription[i] && name.size() < 255; ++i)
    name += caps.wszDescription[i] < 0x80 ? static_cast<char>(caps.wszDescription[i]) : '?';
  // A later pass over the ports (they came or went) adds only the new ones.
  const int32_t have = input ? countOutputPorts(nullptr) : countInputPorts(nullptr);
  for (int32_t i = 0; i < have; ++i) {
    PPort* existing = input ? getOutputPort(i, nullptr) : getInputPort(i, nullptr);
    if (existing && name == existing->getSystemName().text()) return;
  }
  const GUID& timeBase = input ? kTimeBaseInput : kTimeBaseOutput;
  const bool isTimeBase = isEqualGUID(caps.guidPort, timeBase);
  if (name.find("Ruxel") != std::string::npos) {
    if (pass == 1) return;
  } else {
    if (caps.dwFlags & (plat::dmus::DMUS_PC_AUDIOPATH | plat::dmus::DMUS_PC_WAVE | plat::dmus::DMUS_PC_DIRECTSOUND)) return;
    if (caps.dwMaxAudioChannels >= 1 && caps.dwMaxAudioChannels <= 0x7FFFFFFE) return;
    if (pass == 1) {
      const int32_t count = input ? countOutputPorts(nullptr) : countInputPorts(nullptr);
      for (int32_t i = 0; i < count && !ignorePortFilter; ++i) {
        PPort* existing = input ? getOutputPort(i, nullptr) : getInputPort(i, nullptr);
        const char* other = existing ? existing->getSystemName().text() : nullptr;
        if (other && name.compare(0, std::strlen(other), other) == 0) return;
      }
      if (name.find("Time Base") != std::string::npos && !isTimeBase) return;
    }
  }
  // A port that comes while the device runs is active at once, as start made the others.
  PPort* socket = nullptr;
  if (input) {
    socket = new (std::nothrow) PDirectMusicInSocket(this, name.c_str(), caps.guidPort);
    if (socket && !addOutputPort(socket, !isTimeBase)) cmRelease(socket);
  } else {
    socket = new (std::nothrow) PDirectMusicOutSocket(this, name.c_str(), caps.guidPort);
    if (socket && !addInputPort(socket, !isTimeBase)) cmRelease(socket);
  }
  if (socket && running.load()) socket->activate();
}

double PDirectMusicDevice::masterSeconds() const {
  plat::dmus::REFERENCE_TIME now = 0;
  if (masterClock && SUCCEEDED(masterClock->GetTime(&now))) return static_cast<double>(now) / 1e7;
  return plat::mme::timeGetTime() / 1000.0;
}

bool PDirectMusicDevice::start() {
  if (!music) return false;
  priorityLevel = 0;
  if (!running.load()) {
    running.store(true);
    if (worker.start(&PDirectMusicDevice::workerLoop, this)) worker.setPriority(plat::sys::kPriorityTimeCritical);
  }
  PMidiInterface::start();
  timeOffset = plat::mme::timeGetTime() / 1000.0 - masterSeconds();
  setUseSystemTimestamp(readTimestampSetting());
  return true;
}

bool PDirectMusicDevice::stop() {
  if (!music) return false;
  PMidiInterface::stop();
  if (running.exchange(false)) {
    wake.set();
    done.wait(1000);
    if (!worker.join(1000)) worker.detach();
  }
  return true;
}

bool PDirectMusicDevice::control(int32_t milliseconds) {
  controlRequests.fetch_add(1);
  wake.set();
  return done.wait(milliseconds);
}

void PDirectMusicDevice::workerLoop(void* self) {
  auto& device = *static_cast<PDirectMusicDevice*>(self);
  while (device.running.load()) {
    device.wake.wait();
    if (const int32_t requests = device.controlRequests.exchange(0); requests > 0) {
      {
        FScopedLock held(device.lock);
        if (device.openSocket) device.openSocket->openOnWorker();
        device.openSocket = nullptr;
      }
      device.done.release(requests);
    }
    bool more = false;
    {
      FScopedLock held(device.lock);
      for (PDirectMusicInSocket* socket : device.waitSockets) more = socket->readBuffer() || more;
    }
    if (more) device.wake.set();
  }
  device.done.release(1);
}

int32_t PDirectMusicDevice::handleMessage(FMessage& message) {
  if (message.isMessage("Broadcast")) {
    auto* inner = static_cast<FMessage*>(message.getObject("Message"));
    if (!inner || !inner->isKindOf("FMessage")) return PMidiInterface::handleMessage(message);
    FMessage copy(inner->getId().text());
    return handleMessage(copy);
  }
  if (message.isMessage("UpdatePriority")) {
    int32_t level = 2;
    if (FDefaultPool* pool = FDefaultPool::instance()) pool->getInt(kPriorityGroup, "AudioPriority", &level);
    level = std::clamp(level, 0, 3);
    if (level == priorityLevel) return 1;
    // JACK runs its ports on its own process thread: only the worker's priority is ours.
    if (worker.hasHandle()) worker.setPriority(kPriorityTable[level]);
    priorityLevel = level;
    return 1;
  }
  if (message.isMessage("ConnectMidiThru")) return 0;
  return PMidiInterface::handleMessage(message);
}

// ---- Input socket

PDirectMusicInSocket::PDirectMusicInSocket(PDirectMusicDevice* device, const char* name, const GUID& portGuid)
    : PMidiInSocket(device, name), portGuid(portGuid), device(device) {}

PDirectMusicInSocket::PDirectMusicInSocket(const PDirectMusicInSocket& other)
    : PMidiInSocket(other), portGuid(other.portGuid), device(other.device) {}

PDirectMusicInSocket::~PDirectMusicInSocket() {
  close();
  if (pending) pending->release();
}

bool PDirectMusicInSocket::getDeviceUID(FUID& out) const {
  out = FUID(&portGuid);
  return true;
}

bool PDirectMusicInSocket::open() {
  if (openState) return true;
  if (!device || !device->running.load()) return false;
  {
    FScopedLock held(device->lock);
    device->openSocket = this;
  }
  device->control(-1);
  return openState;
}

bool PDirectMusicInSocket::openOnWorker() {
  if (openState || !device->music) return openState;
  port = newPort(*device->music, portGuid);
  if (!port) return false;
  buffer = newBuffer(*device->music);
  if (FAILED(port->Activate(true)) || !buffer) {
    port.reset();
    buffer.reset();
    return false;
  }
  port->SetReadNotificationHandle(&device->wake);
  device->waitSockets.push_back(this);
  openState = true;
  return true;
}

bool PDirectMusicInSocket::close() {
  if (!openState) return true;
  {
    FScopedLock held(device->lock);
    auto& sockets = device->waitSockets;
    sockets.erase(std::remove(sockets.begin(), sockets.end(), this), sockets.end());
  }
  if (device->running.load()) device->control(1000);
  FScopedLock held(device->lock);
  if (port) {
    port->SetReadNotificationHandle(nullptr);
    port->Activate(false);
  }
  port.reset();
  buffer.reset();
  if (pending) pending->release();
  pending = nullptr;
  return PMidiInSocket::close();
}

bool PDirectMusicInSocket::connectThru(PMidiOutSocket* output, int32_t sourceChannel, int32_t destinationChannel) {
  if (!port || !output || !output->isKindOf("PDirectMusicOutSocket")) return false;
  auto* target = static_cast<PDirectMusicOutSocket*>(output);
  HRESULT result = E_FAIL;
  for (int32_t c = sourceChannel < 0 ? 0 : sourceChannel; c <= (sourceChannel < 0 ? 15 : sourceChannel); ++c)
    result = port->ThruChannel(1, static_cast<uint32_t>(c), 1, static_cast<uint32_t>(destinationChannel),
                               target->getPort());
  return SUCCEEDED(result);
}

double PDirectMusicInSocket::startOf(plat::dmus::REFERENCE_TIME time) const {
  if (device && device->usesSystemTimestamp()) return plat::mme::timeGetTime() / 1000.0;
  return static_cast<double>(time) / 1e7 + (device ? device->timeOffset : 0.0);
}

void PDirectMusicInSocket::handleBufferEvent(const uint8_t* bytes, uint32_t count, plat::dmus::REFERENCE_TIME time) {
  if (!bytes || count == 0) return;
  const uint8_t status = bytes[0];
  if (status == 0xF0) {
    if (pending) pending->release();
    pending = new (std::nothrow) PSysexEvent;
    if (pending) {
      pending->setStart(startOf(time));
      pending->append(bytes, static_cast<int32_t>(count));
    }
  } else if (status < 0x80) {
    if (pending) pending->append(bytes, static_cast<int32_t>(count));
  } else if (status == 0xF7) {
    if (pending) pending->appendByte(0xF7);
  } else {
    // A status other than a real-time one ends an unfinished message: what came after it would
    // be spliced onto a message that no device sent.
    if (pending && status < 0xF8) {
      pending->release();
      pending = nullptr;
    }
    const uint8_t kind = status >= 0xF0 ? status : (status & 0xF0);
    uint8_t data1 = count > 1 ? bytes[1] : 0;
    uint8_t data2 = count > 2 ? bytes[2] : 0;
    bool made = true;
    switch (kind) {
      case 0xC0:
      case 0xD0:
      case 0xF1:
      case 0xF3:
      case 0xF5:
        data2 = 0;
        break;
      case 0xF8:
      case 0xFA:
      case 0xFB:
      case 0xFC:
        data1 = data2 = 0;
        break;
      case 0xF2:
      case 0xF4:
      case 0xF6:
      case 0xF9:
      case 0xFD:
      case 0xFE:
      case 0xFF:
        made = false;
        break;
      default:
        break;
    }
    if (made) {
      if (auto* event = new (std::nothrow) PMidiEvent(status, data1, data2)) {
        event->addFlags(PMidiFlags::kFromInput);
        event->setStart(startOf(time));
        forwardEvent(event);
        event->release();
      }
    }
  }
  if (pending && pending->getSize() > 0 && pending->getByte(pending->getSize() - 1) == 0xF7) {
    PSysexEvent* complete = pending;
    pending = nullptr;
    forwardEvent(complete);
    complete->release();
  }
}

bool PDirectMusicInSocket::readBuffer() {
  if (!port || !buffer) return false;
  // A sender faster than this thread would keep the port full for ever: the worker reads a few
  // buffers a pass and lets go of the device's lock between passes, so sockets still open and
  // close.
  constexpr int kBuffersPerPass = 16;
  buffer->Flush();
  for (int read = 0; read < kBuffersPerPass; ++read) {
    if (port->Read(buffer.get()) != S_OK) return false;
    buffer->ResetReadPtr();
    plat::dmus::REFERENCE_TIME time = 0;
    uint32_t group = 0, count = 0;
    const uint8_t* data = nullptr;
    while (buffer->GetNextEvent(&time, &group, &count, &data) == S_OK) handleBufferEvent(data, count, time);
    buffer->Flush();
  }
  return true;
}

// ---- Output socket

PDirectMusicOutSocket::PDirectMusicOutSocket(PDirectMusicDevice* device, const char* name, const GUID& portGuid)
    : PMidiOutSocket(device, name), portGuid(portGuid), device(device) {}

PDirectMusicOutSocket::PDirectMusicOutSocket(const PDirectMusicOutSocket& other)
    : PMidiOutSocket(other), portGuid(other.portGuid), device(other.device) {}

PDirectMusicOutSocket::~PDirectMusicOutSocket() {
  close();
  if (currentSysex) currentSysex->release();
}

bool PDirectMusicOutSocket::getDeviceUID(FUID& out) const {
  out = FUID(&portGuid);
  return true;
}

bool PDirectMusicOutSocket::open() {
  if (openState) return true;
  if (!device || !device->music) return false;
  FScopedLock held(device->portLock);
  port = newPort(*device->music, portGuid);
  if (!port || FAILED(port->Activate(true)) || !(buffer = newBuffer(*device->music))) {
    port.reset();
    buffer.reset();
    return false;
  }
  immediateTime = lastTime = kStartTime;
  currentSysex = nullptr;
  sysexSent = 0;
  openState = true;
  return true;
}

bool PDirectMusicOutSocket::close() {
  if (!openState) return true;
  FScopedLock held(device->portLock);
  flushPendingNotes();
  openState = false;
  {
    FScopedLock queues(lock);
    outputQueue.removeAll();
    waitQueue.removeAll();
  }
  if (port) port->Activate(false);
  port.reset();
  buffer.reset();
  FScopedLock sysex(sysexLock);
  if (currentSysex) currentSysex->release();
  currentSysex = nullptr;
  sysexSent = 0;
  return true;
}

plat::dmus::REFERENCE_TIME PDirectMusicOutSocket::timeOf(const PMidiEvent* event) {
  if (event->hasFlag(PMidiFlags::kResetMidi)) return lastTime + 100;
  if (event->getStart() <= 0.0) return immediateTime += 100;
  const double offset = device ? device->timeOffset : 0.0;
  const auto at = static_cast<int64_t>(std::llround((event->getStart() - offset) * 1e7));
  lastTime = std::max(at, lastTime + 100);
  return lastTime;
}

void PDirectMusicOutSocket::packSysexBlock() {
  if (!currentSysex || !buffer) return;
  const int32_t size = currentSysex->getSize();
  const uint8_t* data = currentSysex->getData();
  const plat::dmus::REFERENCE_TIME time = timeOf(currentSysex);
  if (sysexSent == 0 && size > 0 && data[0] != 0xF0) {
    const uint8_t start = 0xF0;
    buffer->PackUnstructured(time - 100, 0, 1, &start);
  }
  const auto length = static_cast<uint32_t>(std::min<int32_t>(static_cast<int32_t>(kBlockSize), size - sysexSent));
  if (length > 0) buffer->PackUnstructured(time, 0, length, data + sysexSent);
  sysexSent += static_cast<int32_t>(length);
  flushOutput();
  if (sysexSent >= size) {
    currentSysex->release();
    currentSysex = nullptr;
    sysexSent = 0;
  }
}

void PDirectMusicOutSocket::pack(PMidiEvent* event) {
  if (!buffer) return;
  if (isSysex(event)) {
    uint32_t used = 0;
    buffer->GetUsedBytes(&used);
    if (used > 0) flushOutput();
    auto* sysex = static_cast<PSysexEvent*>(event);
    if (sysex->getSize() == 0) return;
    if (!currentSysex) {
      sysex->addRef();
      currentSysex = sysex;
      sysexSent = 0;
    }
    packSysexBlock();
    return;
  }
  const uint32_t message = uint32_t{event->getStatusByte()} | (uint32_t{event->getData1()} << 8) |
                           (uint32_t{event->getData2()} << 16);
  buffer->PackStructured(timeOf(event), 0, message);
  uint32_t used = 0;
  buffer->GetUsedBytes(&used);
  if (used > plat::dmus::MusicBuffer::kDefaultSize - 20) flushOutput();
}

void PDirectMusicOutSocket::sendNow(PMidiEvent* event) {
  if (!openState || !event) return;
  FScopedLock sysex(sysexLock);
  FScopedLock packing(packLock);
  if (currentSysex) {
    if (event != currentSysex) waitQueue.insertByTime(event);
    packSysexBlock();
  } else if (PEvent* first = waitQueue.first()) {
    waitQueue.insertByTime(event);
    first->addRef();
    waitQueue.removeLink(first);
    pack(static_cast<PMidiEvent*>(first));
    first->release();
  } else {
    pack(event);
  }
}

void PDirectMusicOutSocket::flushOutput() {
  uint32_t used = 0;
  if (!openState || !port || !buffer || buffer->GetUsedBytes(&used) != S_OK || used == 0) return;
  port->PlayBuffer(buffer.get());
  buffer->Flush();
}

double PDirectMusicOutSocket::processUntil(double now) {
  {
    FScopedLock sysex(sysexLock);
    if (currentSysex) {
      FScopedLock packing(packLock);
      packSysexBlock();
      return 0.0;
    }
    if (PEvent* first = waitQueue.first()) {
      FScopedLock packing(packLock);
      first->addRef();
      waitQueue.removeLink(first);
      const double start = first->getStart();
      pack(static_cast<PMidiEvent*>(first));
      first->release();
      flushOutput();
      return start > 0.0 ? start : 0.0;
    }
  }
  return PMidiOutSocket::processUntil(now);
}

void PDirectMusicOutSocket::flushPendingNotes() {
  {
    FScopedLock held(lock);
    FScopedLock sysex(sysexLock);
    FScopedLock packing(packLock);
    // What waited behind a message leaves now; a waiting message of its own is dropped.
    while (PEvent* first = waitQueue.first()) {
      first->addRef();
      waitQueue.removeLink(first);
      if (!isSysex(static_cast<PMidiEvent*>(first))) pack(static_cast<PMidiEvent*>(first));
      first->release();
    }
    flushOutput();
  }
  PMidiOutSocket::flushPendingNotes();
}
