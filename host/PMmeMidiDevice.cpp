/*
 * Connects the studio to the MIDI ports of the MME layer. enumerate() wraps ports in sockets;
 * hardware inputs deliver through inputCallback(), while one timer thread runs processUntil() on
 * the outputs. Long messages go out block by block through a ring of headers, each paired with an
 * event that outputCallback() sets when the block is done; meanwhile other messages, except
 * real-time ones, wait in sysexQueue. The timer must be joined before its event or the ports it
 * walks go away. Where both locks are needed, lock is taken before sysexLock.
 */
#include "host/PMmeMidiDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "framework/runtime/FDefaultPool.h"
#include "framework/ui/graphics/ITranslator.h"
#include "host/PDirectMusicDevice.h"
#include "host/PMidiEvent.h"
#include "host/PStudio.h"

CM_DEFINE_CLASS(PMmeMidiDevice, PMidiInterface)
CM_DEFINE_CLASS(PMmeMidiInSocket, PMidiInSocket)
CM_DEFINE_CLASS(PMmeMidiOutSocket, PMidiOutSocket)

using namespace plat::mme;

namespace {

constexpr const char* kMmeTimestampKey = "Use System Timestamp";

uint32_t packed(const PMidiEvent& event) {
  // The status sits in the lowest byte, as midiOutShortMsg() expects: 0x90, 60, 100 becomes
  // 0x643C90.
  return uint32_t{event.getStatusByte()} | (uint32_t{event.getData1()} << 8) | (uint32_t{event.getData2()} << 16);
}

// Callers cast to PSysexEvent on the strength of this, so the class is tested as well as the
// status byte.
bool isSysexEvent(const PMidiEvent* event) { return event->getStatusByte() == 0xF0 && event->isKindOf("PSysexEvent"); }

// Returns a zeroed header with its buffer, or null, but not a header without a buffer;
// freeHeader() undoes both allocations.
MIDIHDR* newHeader(uint32_t size) {
  auto* header = new (std::nothrow) MIDIHDR{};
  if (!header) return nullptr;
  header->lpData = new (std::nothrow) char[size]();
  if (!header->lpData) {
    delete header;
    return nullptr;
  }
  header->dwBufferLength = size;
  return header;
}

// Where the port of the name is in the layer's list now: ports that came or went since the
// socket was made move it along, and an old number would open another port.
bool indexNow(bool input, const char* name, uint32_t& index) {
  const uint32_t count = input ? midiInGetNumDevs() : midiOutGetNumDevs();
  for (uint32_t i = 0; name && i < count; ++i) {
    MIDIINCAPSA inCaps{};
    MIDIOUTCAPSA outCaps{};
    const bool read = input ? midiInGetDevCapsA(i, &inCaps, sizeof inCaps) == MMSYSERR_NOERROR
                            : midiOutGetDevCapsA(i, &outCaps, sizeof outCaps) == MMSYSERR_NOERROR;
    // The name decides, and index stays untouched when none matches. With ports A, B and C, a
    // socket made for C at 2 finds it at 1 once A is gone.
    if (read && std::strcmp(input ? inCaps.szPname : outCaps.szPname, name) == 0) {
      index = i;
      return true;
    }
  }
  return false;
}

void freeHeader(MIDIHDR*& header) {
  if (!header) return;
  delete[] header->lpData;
  delete header;
  header = nullptr;
}

}  // namespace

// ---- The device

void PMmeMidiDevice::portUIDFor(const char* direction, const char* name, CmUID& out) {
  FDefaultPool* pool = FDefaultPool::instance();
  if (!pool) return;
  const std::string key = std::string("PortUID ") + direction + " " + (name ? name : "");
  // A UID stored under the port's direction and name is reused, so a port keeps its identity when
  // its index changes; a new one is generated only when none is found.
  if (CmObject* stored = pool->getObject(kName, key.c_str(), "CmUID", 0)) {
    out = *static_cast<CmUID*>(stored);
    return;
  }
  if (!out.generate()) return;
  if (auto* stored = new (std::nothrow) CmUID(out)) pool->setObject(kName, key.c_str(), stored, 0);
}

PMmeMidiDevice::PMmeMidiDevice() : PMidiInterface(kName, ITranslator::get().translate(kName)) { enumerate(); }

// The delegated constructor lists the hardware anew, so the copy has sockets of its own.
PMmeMidiDevice::PMmeMidiDevice(const PMmeMidiDevice& other) : PMmeMidiDevice() { (void)other; }

PMmeMidiDevice::~PMmeMidiDevice() {
  // stop() joins the timer; destroying a std::thread that is still joinable would terminate the
  // program.
  if (running.load()) stop();
}

int32_t PMmeMidiDevice::enumerate() {
  PStudio* studio = PStudio::instance();
  PDevice* found = studio ? studio->findDeviceByDeviceName(kJackDeviceName) : nullptr;
  auto* jack = found && found->isKindOf("PDirectMusicDevice") ? static_cast<PDirectMusicDevice*>(found) : nullptr;
  const bool ignoreFilter = !jack || jack->getIgnorePortFilter();
  // A port the JACK device already offers under a name that begins with this one is the same
  // hardware: it is taken once, from JACK.
  auto offeredByJack = [jack](const char* name, bool inputs) {
    if (!jack) return false;
    const size_t length = std::strlen(name);
    // The directions cross over: a hardware input delivers into the studio, so it is an output
    // port of its device.
    const int32_t count = inputs ? jack->countOutputPorts("midi") : jack->countInputPorts("midi");
    for (int32_t i = 0; i < count; ++i) {
      PPort* port = inputs ? jack->getOutputPort(i, "midi") : jack->getInputPort(i, "midi");
      const char* other = port ? port->getSystemName().text() : nullptr;
      if (other && std::strncmp(other, name, length) == 0) return true;
    }
    return false;
  };
  // A later look adds only what is not listed: a socket stands for its port by its name.
  auto listed = [this](const char* name, bool inputs) {
    const int32_t count = inputs ? countOutputPorts(nullptr) : countInputPorts(nullptr);
    for (int32_t i = 0; i < count; ++i) {
      PPort* port = inputs ? getOutputPort(i, nullptr) : getInputPort(i, nullptr);
      const char* other = port ? port->getSystemName().text() : nullptr;
      if (other && std::strcmp(other, name) == 0) return true;
    }
    return false;
  };
  int32_t came = 0;
  auto take = [&](PPort* socket, bool input, bool timeBase) {
    if (!socket) return;
    if (!(input ? addOutputPort(socket, !timeBase) : addInputPort(socket, !timeBase))) {
      socket->release();
      return;
    }
    ++came;
    // A socket found while the device runs is activated here, since start() has already passed.
    if (started) socket->activate();
  };
  const uint32_t outputs = midiOutGetNumDevs();
  for (uint32_t i = 0; i < outputs; ++i) {
    MIDIOUTCAPSA caps{};
    if (midiOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    const bool timeBase = std::strcmp(caps.szPname, kTimeBase) == 0;
    if ((!timeBase && !ignoreFilter && offeredByJack(caps.szPname, false)) || listed(caps.szPname, false)) continue;
    take(new (std::nothrow) PMmeMidiOutSocket(this, caps.szPname, i), false, timeBase);
  }
  const uint32_t inputs = midiInGetNumDevs();
  for (uint32_t i = 0; i < inputs; ++i) {
    MIDIINCAPSA caps{};
    if (midiInGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    const bool timeBase = std::strcmp(caps.szPname, kTimeBase) == 0;
    if ((!timeBase && !ignoreFilter && offeredByJack(caps.szPname, true)) || listed(caps.szPname, true)) continue;
    take(new (std::nothrow) PMmeMidiInSocket(this, caps.szPname, i), true, timeBase);
  }
  int32_t stored = 0;
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->getInt(kName, kMmeTimestampKey, &stored);
  setUseSystemTimestamp(stored != 0);
  return came;
}

// Returns whether any port was added. Sockets of vanished ports stay, and opening one fails while
// its name is missing.
bool PMmeMidiDevice::refreshPorts() {
  // The timer walks the outputs: it pauses while the list grows, and starts for an output that
  // came to a device that had none.
  stopTimer();
  const bool came = enumerate() > 0;
  if (started) startTimer();
  return came;
}

bool PMmeMidiDevice::start() {
  PMidiInterface::start();
  started = true;
  startTimer();
  return true;
}

void PMmeMidiDevice::startTimer() {
  // The device's input ports are the hardware outputs, the sockets with a queue to drain. The
  // event and the flag come before the thread, because timerLoop() uses both as soon as it runs.
  if (countInputPorts(nullptr) > 0 && !running.load()) {
    wakeEvent = std::make_unique<plat::sys::Event>(false, false);
    running.store(true);
    timer = std::make_unique<std::thread>(&PMmeMidiDevice::timerLoop, this);
    sched_param raised{};
    raised.sched_priority = sched_get_priority_min(SCHED_FIFO);
    // Time-critical where the system allows it, else the normal policy.
    (void)pthread_setschedparam(timer->native_handle(), SCHED_FIFO, &raised);
  }
}

void PMmeMidiDevice::stopTimer() {
  // exchange() lets one caller alone do the shutdown. The wake cuts the wait short, and the event
  // is destroyed only after the join, since the loop waits on it.
  if (running.exchange(false)) {
    wakeEvent->set();
    if (timer && timer->joinable()) timer->join();
    timer.reset();
    wakeEvent.reset();
  }
}

bool PMmeMidiDevice::stop() {
  // The timer ends first, so no processUntil() runs from it while the base class stops the device.
  stopTimer();
  started = false;
  return PMidiInterface::stop();
}

void PMmeMidiDevice::saveSettings() {
  if (FDefaultPool* pool = FDefaultPool::instance()) pool->setInt(kName, kMmeTimestampKey, usesSystemTimestamp() ? 1 : 0);
}

void PMmeMidiDevice::wakeBefore(double start) {
  // wakeMark is the loop's last result in whole seconds. After a send at 12.4 with more queued it
  // is 12, so an event at 12.5 is left to the next timed pass; with empty queues it lies far
  // ahead, and an earlier event wakes the loop.
  if (running.load() && wakeMark.load() > start && wakeEvent) wakeEvent->set();
}

void PMmeMidiDevice::timerLoop(PMmeMidiDevice* device) {
  device->wakeMark.store(kNoWake);
  while (device->running.load()) {
    device->wakeEvent->wait(2);
    const double now = timeGetTime() / 1000.0;
    double mark = kNoWake;
    for (int32_t i = 0; i < device->countInputPorts(nullptr); ++i) {
      auto* socket = static_cast<PMidiOutSocket*>(device->getInputPort(i, nullptr));
      if (socket) mark = std::min(mark, std::trunc(socket->processUntil(now)));
    }
    device->wakeMark.store(mark);
  }
}

// ---- Input socket

PMmeMidiInSocket::PMmeMidiInSocket(PMmeMidiDevice* device, const char* name, uint32_t deviceIndex)
    : PMidiInSocket(device, name), deviceIndex(deviceIndex), device(device) {
  PMmeMidiDevice::portUIDFor("Input", name, portUID);
}

PMmeMidiInSocket::PMmeMidiInSocket(const PMmeMidiInSocket& other)
    : PMidiInSocket(other), deviceIndex(other.deviceIndex), portUID(other.portUID), device(other.device) {}

// The driver's handle and buffers have to go here, because the base destructor no longer reaches
// this class's close().
PMmeMidiInSocket::~PMmeMidiInSocket() { close(); }

bool PMmeMidiInSocket::getDeviceUID(FUID& out) const {
  out = portUID;
  return true;
}

bool PMmeMidiInSocket::open() {
  if (openState) return true;
  if (!indexNow(true, getSystemName().text(), deviceIndex) ||
      midiInOpen(&handle, deviceIndex, reinterpret_cast<uintptr_t>(&inputCallback), reinterpret_cast<uintptr_t>(this),
                 CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    handle = nullptr;
    return false;
  }
  for (MIDIHDR*& header : headers) {
    header = newHeader(kBufferSize);
    if (!header) continue;
    midiInPrepareHeader(handle, header, sizeof(MIDIHDR));
    midiInAddBuffer(handle, header, sizeof(MIDIHDR));
  }
  // Driver stamps count from midiInStart(), so the base time is taken just before it. receiving
  // must be true by then, or the callback would drop the first long buffers.
  startTime = timeGetTime();
  openState = true;
  receiving.store(true);
  midiInStart(handle);
  return true;
}

bool PMmeMidiInSocket::close() {
  if (!openState) return true;
  // Cleared first: midiInReset() returns the queued buffers through the callback, which must
  // neither parse them nor queue them again. Only then can the headers be unprepared, the port
  // closed and the memory freed, in that order.
  receiving.store(false);
  openState = false;
  midiInReset(handle);
  for (MIDIHDR* header : headers)
    if (header) midiInUnprepareHeader(handle, header, sizeof(MIDIHDR));
  midiInClose(handle);
  handle = nullptr;
  for (MIDIHDR*& header : headers) freeHeader(header);
  return PMidiInSocket::close();
}

void PMmeMidiInSocket::shortMessage(uint32_t message, uint32_t stamp) {
  const auto status = static_cast<uint8_t>(message);
  if (status == 0xFE) return;  // active sensing only says the cable is alive
  auto* event = new (std::nothrow)
      PMidiEvent(status, static_cast<uint8_t>(message >> 8), static_cast<uint8_t>(message >> 16));
  if (!event) return;
  event->addFlags(PMidiFlags::kFromInput);
  const bool system = device && device->usesSystemTimestamp();
  // Driver time is the start plus the stamp: 50000 and 250 ms give 50.25 s. The system choice
  // takes the moment of arrival instead.
  event->setStart(system ? timeGetTime() / 1000.0 : (static_cast<double>(startTime) + stamp) / 1000.0);
  forwardEvent(event);
  event->release();
}

void PMmeMidiInSocket::inputCallback(HMIDIIN handle, uint32_t message, uintptr_t instance, uintptr_t param1,
                                     uintptr_t param2) {
  auto* socket = reinterpret_cast<PMmeMidiInSocket*>(instance);
  auto* header = reinterpret_cast<MIDIHDR*>(param1);
  switch (message) {
    case MIM_DATA:
      if (socket) socket->shortMessage(static_cast<uint32_t>(param1), static_cast<uint32_t>(param2));
      break;
    case MIM_LONGDATA:
      if (!socket) {
        midiInAddBuffer(handle, header, sizeof(MIDIHDR));
        break;
      }
      if (socket->receiving.load()) {
        socket->parseInputBytes((static_cast<double>(socket->startTime) + static_cast<uint32_t>(param2)) / 1000.0,
                                reinterpret_cast<const uint8_t*>(header->lpData),
                                static_cast<int32_t>(header->dwBytesRecorded));
        header->dwBytesRecorded = 0;
        // Tested again because close() may have begun during the parse; a buffer queued now could
        // outlast midiInReset().
        if (socket->receiving.load()) midiInAddBuffer(handle, header, sizeof(MIDIHDR));
      }
      break;
    case MIM_LONGERROR:
      if (socket && socket->receiving.load()) {
        header->dwBytesRecorded = 0;
        midiInAddBuffer(handle, header, sizeof(MIDIHDR));
      }
      break;
    default:
      break;
  }
}

// ---- Output socket

PMmeMidiOutSocket::PMmeMidiOutSocket() { makeEvents(); }

PMmeMidiOutSocket::PMmeMidiOutSocket(PMmeMidiDevice* device, const char* name, uint32_t deviceIndex)
    : PMidiOutSocket(device, name), deviceIndex(deviceIndex), device(device) {
  makeEvents();
  PMmeMidiDevice::portUIDFor("Output", name, portUID);
}

PMmeMidiOutSocket::PMmeMidiOutSocket(const PMmeMidiOutSocket& other)
    : PMidiOutSocket(other), deviceIndex(other.deviceIndex), portUID(other.portUID), device(other.device) {
  makeEvents();
}

PMmeMidiOutSocket::~PMmeMidiOutSocket() {
  close();
  if (currentSysex) currentSysex->release();
}

void PMmeMidiOutSocket::makeEvents() {
  // The events begin set, since a header is free until its first block; sendSysexBlock() waits on
  // them before any MOM_DONE can come.
  for (auto& event : headerEvents) event = std::make_unique<plat::sys::Event>(true, true);
}

bool PMmeMidiOutSocket::getDeviceUID(FUID& out) const {
  out = portUID;
  return true;
}

bool PMmeMidiOutSocket::open() {
  if (openState) return true;
  if (!indexNow(false, getSystemName().text(), deviceIndex) ||
      midiOutOpen(&handle, deviceIndex, reinterpret_cast<uintptr_t>(&outputCallback), reinterpret_cast<uintptr_t>(this),
                  CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    handle = nullptr;
    return false;
  }
  for (MIDIHDR*& header : headers) {
    header = newHeader(kBlockSize);
    if (header) midiOutPrepareHeader(handle, header, sizeof(MIDIHDR));
  }
  nextHeader = 0;
  openState = true;
  return true;
}

bool PMmeMidiOutSocket::close() {
  if (!openState) return true;
  {
    FScopedLock held(sysexLock);
    sysexQueue.removeAll();
    if (currentSysex) currentSysex->release();
    currentSysex = nullptr;
    sysexSent = 0;
  }
  midiOutClose(handle);
  handle = nullptr;
  for (MIDIHDR*& header : headers) freeHeader(header);
  // Set again so that a block whose MOM_DONE never came can't hold up the first blocks after a
  // reopen.
  for (auto& event : headerEvents) event->set();
  openState = false;
  return true;
}

void PMmeMidiOutSocket::outputCallback(HMIDIOUT, uint32_t message, uintptr_t, uintptr_t param1, uintptr_t) {
  if (message != MOM_DONE) return;
  auto* header = reinterpret_cast<MIDIHDR*>(param1);
  // sendSysexBlock() stores the event's address in dwUser; setting it marks that header as free.
  if (header && header->dwUser) reinterpret_cast<plat::sys::Event*>(header->dwUser)->set();
}

bool PMmeMidiOutSocket::receiveEvent(PEvent* event) {
  const double start = event ? event->getStart() : 0.0;
  const bool taken = PMidiOutSocket::receiveEvent(event);
  if (taken && device) device->wakeBefore(start);
  return taken;
}

void PMmeMidiOutSocket::sendShort(const PMidiEvent* event) {
  if (handle) midiOutShortMsg(handle, packed(*event));
}

void PMmeMidiOutSocket::startSysex(PSysexEvent* event) {
  // Takes its own reference, because the remaining blocks go out in later timer passes, when the
  // caller may have released the event.
  event->addRef();
  currentSysex = event;
  sysexSent = 0;
  sendSysexBlock();
}

void PMmeMidiOutSocket::sendNow(PMidiEvent* event) {
  if (!handle || !openState || !event) return;
  FScopedLock held(sysexLock);
  // Direct sending needs both, no message in progress and none waiting, or a new event would
  // overtake the queued ones.
  if (sysexQueue.count() == 0 && !currentSysex) {
    if (isSysexEvent(event))
      startSysex(static_cast<PSysexEvent*>(event));
    else
      sendShort(event);
    return;
  }
  // A message in progress keeps the port: real-time bytes may pass it, the rest waits.
  if (event->getStatusByte() >= 0xF8) {
    sendShort(event);
    return;
  }
  // A common start time keeps the original times from reordering the waiting messages.
  event->setStart(-1.0);
  sysexQueue.insertByTime(event);
}

void PMmeMidiOutSocket::sendSysexBlock() {
  if (!currentSysex) return;
  plat::sys::Event& free = *headerEvents[static_cast<size_t>(nextHeader)];
  // The block waits for its header; the message stays current and the next pass retries.
  if (!free.wait(kHeaderWaitMs)) return;
  MIDIHDR* header = headers[static_cast<size_t>(nextHeader)];
  const int32_t size = currentSysex->getSize();
  if (!header || size <= sysexSent) {
    currentSysex->release();
    currentSysex = nullptr;
    sysexSent = 0;
    return;
  }
  // Reset before midiOutLongMsg(), because the callback may set it before that call returns.
  free.reset();
  const uint8_t* data = currentSysex->getData();
  const auto length = static_cast<uint32_t>(std::min<int32_t>(static_cast<int32_t>(kBlockSize), size - sysexSent));
  header->dwBytesRecorded = 0;
  header->dwOffset = 0;
  header->dwUser = reinterpret_cast<uintptr_t>(&free);
  // Data without a leading F0 gets one, which uses up a byte of the block. Five such bytes go out
  // as F0 plus four, sysexSent becomes 4, and the fifth follows in a second block.
  if (sysexSent == 0 && data[0] != 0xF0) {
    header->lpData[0] = static_cast<char>(0xF0);
    std::memcpy(header->lpData + 1, data, length - 1);
    sysexSent += static_cast<int32_t>(length) - 1;
  } else {
    std::memcpy(header->lpData, data + sysexSent, length);
    sysexSent += static_cast<int32_t>(length);
  }
  header->dwBufferLength = length;
  // A refused block brings no MOM_DONE, so its header is freed here.
  if (midiOutLongMsg(handle, header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) free.set();
  nextHeader = (nextHeader + 1) % kHeaders;
  if (sysexSent >= size) {
    currentSysex->release();
    currentSysex = nullptr;
    sysexSent = 0;
  }
}

double PMmeMidiOutSocket::processUntil(double now) {
  {
    FScopedLock held(sysexLock);
    // Each pass moves at most one block or one waiting message. The latter is sent directly, as
    // sendNow() would queue it again behind any others still waiting.
    if (currentSysex) {
      sendSysexBlock();
    } else if (PEvent* first = sysexQueue.first()) {
      first->addRef();
      sysexQueue.removeLink(first);
      auto* event = static_cast<PMidiEvent*>(first);
      if (isSysexEvent(event))
        startSysex(static_cast<PSysexEvent*>(event));
      else
        sendShort(event);
      first->release();
    }
  }
  // sysexLock is given up by now: the base takes lock and then sysexLock through sendNow(), so
  // holding it here would reverse the order and could deadlock.
  return PMidiOutSocket::processUntil(now);
}

void PMmeMidiOutSocket::flushPendingNotes() {
  FScopedLock held(lock);
  const double t = lastSentTime + 0.1;
  {
    FScopedLock sysex(sysexLock);
    // Waiting messages are dropped, but currentSysex stays, so a message already partly sent can
    // be completed.
    sysexQueue.removeAll();
  }
  // Every queued note-off leaves, also that of a note-on still queued: a receiver that missed
  // the note-on ignores it.
  for (CmIDLink* link = outputQueue.getFirst(); link; link = link->getNext()) {
    auto* event = static_cast<PMidiEvent*>(link);
    if (event->getStatus() != 0x80) continue;
    event->setStart(t);
    sendNow(event);
  }
  outputQueue.removeAll();
}
