/*
 * Offers sequencer ports and in-process virtual ports through one set of numbered MIDI input and
 * output calls. A single Layer object holds the device lists, the open inputs and the timed
 * deliveries under one mutex. Its reader thread polls the sequencer and a wake descriptor, finds
 * the open input a message belongs to, and passes the bytes through deliver and parse to the
 * application's callback or its queued buffers. The reader takes the layer's mutex first and a
 * port's lock second. Output goes the other way without a thread: each write finishes inside the
 * caller's call.
 */
#include "platform/midi/Mme.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/midi/AlsaSequencer.h"
#include "platform/midi/MidiLoopback.h"
#include "platform/midi/SysexAssembler.h"
#include "platform/system/MidiFile.h"

namespace plat::mme {

// One device number: a sequencer port or a virtual one.
struct DeviceEntry {
  std::string name;
  bool isVirtual = false;
  // Filled for a sequencer port only; a virtual port is found again by its name.
  detail::SeqPort seq{};
};

// The input handle points at this object. midiInOpen creates it and midiInClose deletes it; the
// layer's list of open ports holds plain pointers that own nothing.
struct MidiInPort {
  MidiInProc proc = nullptr;
  uintptr_t instance = 0;
  std::string name;
  bool isVirtual = false;
  // The number connectInput returned, by which fromSequencer finds the port again. It stays -1 for
  // a virtual port.
  int seqPort = -1;
  // Held while a callback runs, so a reset or close waits for the one in progress.
  std::recursive_mutex lock;
  // The application's own headers, oldest first. They are not copied, so each must stay valid
  // until it is handed back.
  std::deque<MIDIHDR*> queue;
  bool started = false;
  uint32_t startMs = 0;
  // The byte parser between calls: running status and the message being gathered. A
  // system-exclusive message is gathered whole before it goes into buffers, which carry the
  // time of its F0.
  uint8_t message[3] = {};
  int have = 0;
  int need = 0;
  std::unique_ptr<plat::midi::SysexAssembler> sysex;
  uint32_t sysexStamp = 0;
};

struct MidiOutPort {
  MidiOutProc proc = nullptr;
  uintptr_t instance = 0;
  std::string name;
  bool isVirtual = false;
  int seqPort = -1;
};

namespace {

// Data bytes that follow a status byte; -1 for a byte that starts no message of its own.
int dataBytesOf(uint8_t status) {
  // Masking with 0xE0 joins 0xC0 to 0xDF, the channel messages with one data byte. For example
  // 0xC5 gives 0xC0 and so 1, while 0x93 gives 0x80 and so 2.
  if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 1 : 2;
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 1;
    case 0xF2:
      return 2;
    case 0xF6:
      return 0;
    default:
      return -1;
  }
}

struct VirtualPort {
  std::string name;
  loopback::Direction direction;
  std::vector<plat::sys::MidiFileMessage> file;
  bool playsFile = false;
  std::vector<std::vector<uint8_t>> written;
};

// What the reader thread delivers when its time has come.
struct Pending {
  std::string port;
  std::vector<uint8_t> bytes;
  int64_t stampMs;  // -1: the time of delivery
};

class Layer {
 public:
  static Layer& instance() {
    static Layer layer;
    return layer;
  }

  std::mutex mutex;
  std::unique_ptr<detail::AlsaSequencer> seq;
  // Affects listing only: input ports already connected to the sequencer go on delivering when
  // this is turned off.
  bool seqWanted = true;
  std::vector<DeviceEntry> inputs;
  std::vector<DeviceEntry> outputs;
  std::vector<VirtualPort> virtuals;
  std::vector<MidiInPort*> open;
  // Items with the same due time keep the order in which they were inserted, and feed relies on
  // that.
  std::multimap<int64_t, Pending> pending;  // by due time in monotonic milliseconds
  // Counts an item that has left pending while its callback still runs; without it waitDelivered
  // could return in the middle of a callback.
  int64_t delivering = 0;                   // items taken and not yet delivered
  std::condition_variable_any delivered;

  // Rebuilds one direction's list, and a device number is an index into it. Sequencer ports come
  // first, so with three of them the first virtual port is number 3. The caller holds the mutex.
  void list(bool input) {
    std::vector<DeviceEntry>& into = input ? inputs : outputs;
    into.clear();
    if (seq && seqWanted)
      for (const detail::SeqPort& port : seq->list(input)) into.push_back({port.name, false, port});
    const auto direction = input ? loopback::Direction::kInput : loopback::Direction::kOutput;
    for (const VirtualPort& port : virtuals)
      if (port.direction == direction) into.push_back({port.name, true, {}});
  }

  // The result points into a vector, so it is good only while the mutex stays held: adding or
  // removing a virtual port can move or destroy the element.
  VirtualPort* findVirtual(const std::string& name, loopback::Direction direction) {
    for (VirtualPort& port : virtuals)
      if (port.name == name && port.direction == direction) return &port;
    return nullptr;
  }

  // Virtual ports match by name and ignore seqPort; sequencer ports match by seqPort and ignore
  // the name.
  MidiInPort* findOpen(bool isVirtual, const std::string& name, int seqPort) {
    for (MidiInPort* port : open)
      if (port->isVirtual == isVirtual && (isVirtual ? port->name == name : port->seqPort == seqPort)) return port;
    return nullptr;
  }

  // Called with the mutex held. The reader may be asleep with a timeout worked out before this
  // item existed, so it is woken to work out a new one.
  void schedule(int64_t due, Pending item) {
    pending.emplace(due, std::move(item));
    wake();
  }

  void wake() {
    const uint64_t one = 1;
    // The result can be ignored: a write refused because the counter is full leaves the descriptor
    // readable, which is all the reader needs.
    if (wakeFd >= 0) (void)!::write(wakeFd, &one, sizeof one);
  }

  void startReader() {
    if (reader.joinable()) return;
    // Made before the thread, which polls it from its first pass. It must be non-blocking because
    // run reads it until a read fails.
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    reader = std::thread([this] { run(); });
  }

  ~Layer() {
    {
      std::lock_guard<std::mutex> held(mutex);
      stopping = true;
      wake();
    }
    // The descriptor is closed only after the join, since the thread polls and reads it up to its
    // last pass.
    if (reader.joinable()) reader.join();
    if (wakeFd >= 0) ::close(wakeFd);
  }

 private:
  Layer() {
    const char* name = program_invocation_short_name;
    seq = detail::AlsaSequencer::open(name);
    startReader();
  }

  static int64_t nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }

  void run();
  static void fromSequencer(void* context, int ours, const uint8_t* bytes, size_t count);

  std::thread reader;
  int wakeFd = -1;
  bool stopping = false;
};

MMRESULT checkHeader(const MIDIHDR* header, uint32_t size) {
  return header && size >= sizeof(MIDIHDR) && header->lpData ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
}

// The flags change before the callback runs, so the application may queue the same header again
// from inside it; midiInAddBuffer refuses one still marked as queued.
void handBack(MidiInPort& port, MIDIHDR* header, uint32_t message, uint32_t stamp) {
  header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
  if (port.proc) port.proc(&port, message, port.instance, reinterpret_cast<uintptr_t>(header), stamp);
}

// A whole message into as many queued buffers as it takes, each handed back full but the last.
// When the queued buffers cannot hold all of it, none is used: a message cut short at a
// buffer's end would reach the application as one that no device sent.
void deliverSysex(MidiInPort& port) {
  const uint8_t* bytes = port.sysex->data();
  const size_t size = port.sysex->size();
  size_t room = 0;
  for (const MIDIHDR* header : port.queue) room += header->dwBufferLength;
  // The message is dropped and the buffers stay queued for a later one.
  if (room < size) return;
  for (size_t at = 0; at < size;) {
    MIDIHDR* header = port.queue.front();
    port.queue.pop_front();
    // Ten bytes into three buffers of four are handed back as 4, 4 and 2 recorded bytes.
    const size_t part = std::min<size_t>(header->dwBufferLength, size - at);
    std::memcpy(header->lpData, bytes + at, part);
    header->dwBytesRecorded = static_cast<uint32_t>(part);
    at += part;
    handBack(port, header, MIM_LONGDATA, port.sysexStamp);
  }
}

void shortMessage(MidiInPort& port, uint32_t packed, uint32_t stamp) {
  if (port.proc) port.proc(&port, MIM_DATA, port.instance, packed, stamp);
}

// Called with the port's lock held, on the reader thread.
void parse(MidiInPort& port, const uint8_t* bytes, size_t count, uint32_t stamp) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    // Real-time bytes may arrive in the middle of another message, so they are passed on before
    // any parser state is touched.
    if (byte >= 0xF8) {
      shortMessage(port, byte, stamp);
      continue;
    }
    switch (port.sysex ? port.sysex->take(byte) : plat::midi::SysexAssembler::Step::kNotMine) {
      case plat::midi::SysexAssembler::Step::kTaken:
        if (byte == 0xF0) {
          // A system-exclusive message ends running status.
          port.sysexStamp = stamp;
          port.need = 0;
          port.message[0] = 0;
        }
        continue;
      case plat::midi::SysexAssembler::Step::kComplete:
        deliverSysex(port);
        continue;
      case plat::midi::SysexAssembler::Step::kNotMine:
        break;
    }
    // A new status byte discards a half-gathered message. A byte that starts no message clears the
    // running status, so data bytes after it are skipped until the next usable status.
    if (byte & 0x80) {
      const int data = dataBytesOf(byte);
      port.have = 0;
      port.message[0] = data < 0 ? 0 : byte;
      port.need = data < 0 ? 0 : data;
      if (data == 0) {
        shortMessage(port, byte, stamp);
        port.message[0] = 0;
      }
      continue;
    }
    if (port.message[0] == 0) continue;
    // The index stays within the three bytes, because have is below need here and need is at most
    // 2.
    port.message[1 + port.have++] = byte;
    if (port.have < port.need) continue;
    // The status goes in the lowest byte: 90 3C 40 becomes 0x403C90, and a following 3E 40 becomes
    // 0x403E90 through running status. For a one-byte message the third byte may be left over from
    // an earlier one, so it is replaced by zero: C0 05 gives 0x05C0.
    shortMessage(port, port.message[0] | (uint32_t{port.message[1]} << 8) | (uint32_t{port.have > 1 ? port.message[2] : uint8_t{0}} << 16), stamp);
    port.have = 0;
    // System common messages take no running status.
    if (port.message[0] >= 0xF0) port.message[0] = 0;
  }
}

// Takes the port's lock again although both callers hold it already, which the recursive mutex
// allows. Bytes for a port that is not started are dropped, not kept.
void deliver(MidiInPort& port, const uint8_t* bytes, size_t count, int64_t stampMs) {
  std::lock_guard<std::recursive_mutex> held(port.lock);
  if (!port.started) return;
  // The unsigned subtraction gives the right elapsed time even when the 32-bit clock has wrapped
  // since the start.
  const uint32_t stamp = stampMs >= 0 ? static_cast<uint32_t>(stampMs) : timeGetTime() - port.startMs;
  parse(port, bytes, count, stamp);
}

void Layer::fromSequencer(void* context, int ours, const uint8_t* bytes, size_t count) {
  auto& layer = *static_cast<Layer*>(context);
  // Both locks overlap for a moment: once the port's lock is held, midiInClose cannot delete the
  // port, and the layer's mutex can be let go so that the callback may call into the layer.
  std::unique_lock<std::mutex> held(layer.mutex);
  MidiInPort* port = layer.findOpen(false, {}, ours);
  if (!port) return;
  std::lock_guard<std::recursive_mutex> busy(port->lock);
  held.unlock();
  deliver(*port, bytes, count, -1);
}

void Layer::run() {
  std::unique_lock<std::mutex> held(mutex);
  while (!stopping) {
    // One slot for the wake descriptor and up to eight for the sequencer's.
    pollfd fds[9];
    fds[0] = {wakeFd, POLLIN, 0};
    int used = 1;
    if (seq) used += std::max(0, seq->descriptors(fds + 1, 8));
    const int64_t now = nowMs();
    int timeout = -1;
    // An overdue item gives 0 and a poll that returns at once. One further off than a minute wakes
    // the loop early, which finds nothing due and waits again.
    if (!pending.empty()) timeout = static_cast<int>(std::clamp<int64_t>(pending.begin()->first - now, 0, 60000));
    held.unlock();
    ::poll(fds, static_cast<nfds_t>(used), timeout);
    uint64_t drained = 0;
    while (::read(wakeFd, &drained, sizeof drained) > 0) {
    }
    // Runs without the mutex, because fromSequencer locks it for itself and it is not recursive.
    if (seq && used > 1) seq->read(&Layer::fromSequencer, this);
    held.lock();
    const int64_t due = nowMs();
    // The front is looked up afresh each time round, since the mutex is let go during a delivery
    // and other threads may add or erase items meanwhile.
    while (!pending.empty() && pending.begin()->first <= due) {
      Pending item = std::move(pending.begin()->second);
      pending.erase(pending.begin());
      MidiInPort* port = findOpen(true, item.port, -1);
      // An item whose port is no longer open is thrown away.
      if (!port) continue;
      ++delivering;
      // The port's lock is taken before the list's is let go, so a close waits for this
      // delivery; it is let go before the list's is taken again, keeping one lock order.
      std::unique_lock<std::recursive_mutex> busy(port->lock);
      held.unlock();
      deliver(*port, item.bytes.data(), item.bytes.size(), item.stampMs);
      busy.unlock();
      held.lock();
      --delivering;
    }
    // Sent on each pass, so waiters also notice items that were dropped and not delivered.
    delivered.notify_all();
  }
}

MidiInPort* checkedIn(HMIDIIN handle) { return handle; }

}  // namespace

uint32_t timeGetTime() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Keeps the low 32 bits, which wrap after about 49.7 days, so callers should use differences.
  // Due times use the 64-bit nowMs, which does not wrap this way.
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// ---- Inputs

uint32_t midiInGetNumDevs() {
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  // Counting refreshes the list, so device numbers may change here. The capability and open calls
  // reuse the stored list unless it is empty, which keeps a number's meaning between them.
  layer.list(true);
  return static_cast<uint32_t>(layer.inputs.size());
}

template <class Caps>
MMRESULT fillCaps(const std::vector<DeviceEntry>& devices, uint32_t device, Caps* caps, uint32_t size) {
  if (!caps || size < sizeof(Caps)) return MMSYSERR_INVALPARAM;
  if (device >= devices.size()) return MMSYSERR_BADDEVICEID;
  std::memset(caps, 0, sizeof(Caps));
  // A name longer than the field is cut and still ends in a zero byte.
  std::snprintf(caps->szPname, sizeof caps->szPname, "%s", devices[device].name.c_str());
  return MMSYSERR_NOERROR;
}

MMRESULT midiInGetDevCapsA(uint32_t device, MIDIINCAPSA* caps, uint32_t size) {
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  if (layer.inputs.empty()) layer.list(true);
  return fillCaps(layer.inputs, device, caps, size);
}

MMRESULT midiInOpen(HMIDIIN* handle, uint32_t device, uintptr_t callback, uintptr_t instance, uint32_t flags) {
  if (!handle) return MMSYSERR_INVALPARAM;
  *handle = nullptr;
  if ((flags & CALLBACK_FUNCTION) != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  if (layer.inputs.empty()) layer.list(true);
  if (device >= layer.inputs.size()) return MMSYSERR_BADDEVICEID;
  const DeviceEntry& entry = layer.inputs[device];
  // No open port has the number -2, so a sequencer device is never found here and may be opened
  // more than once. A virtual input allows one open handle at a time, since feeding finds it by
  // name.
  if (layer.findOpen(entry.isVirtual, entry.name, -2) && entry.isVirtual) return MMSYSERR_ALLOCATED;
  auto port = std::make_unique<MidiInPort>();
  port->proc = reinterpret_cast<MidiInProc>(callback);
  port->instance = instance;
  port->name = entry.name;
  port->isVirtual = entry.isVirtual;
  port->sysex = std::make_unique<plat::midi::SysexAssembler>();
  if (!port->sysex->capacity()) return MMSYSERR_NOMEM;
  if (!entry.isVirtual) {
    if (!layer.seq) return MMSYSERR_NODRIVER;
    port->seqPort = layer.seq->connectInput(entry.seq);
    if (port->seqPort < 0) return MMSYSERR_ERROR;
  } else if (!layer.findVirtual(entry.name, loopback::Direction::kInput)) {
    return MMSYSERR_BADDEVICEID;
  }
  // Listed only after every check has passed; an earlier return frees the port through its
  // unique_ptr.
  layer.open.push_back(port.get());
  *handle = port.release();
  return MMSYSERR_NOERROR;
}

MMRESULT midiInPrepareHeader(HMIDIIN handle, MIDIHDR* header, uint32_t size) {
  if (!checkedIn(handle)) return MMSYSERR_INVALHANDLE;
  if (const MMRESULT bad = checkHeader(header, size)) return bad;
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInUnprepareHeader(HMIDIIN handle, MIDIHDR* header, uint32_t size) {
  if (!checkedIn(handle)) return MMSYSERR_INVALHANDLE;
  if (const MMRESULT bad = checkHeader(header, size)) return bad;
  std::lock_guard<std::recursive_mutex> held(handle->lock);
  // The port's queue still points at this header, so the application must not release it yet.
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInAddBuffer(HMIDIIN handle, MIDIHDR* header, uint32_t size) {
  if (!checkedIn(handle)) return MMSYSERR_INVALHANDLE;
  if (const MMRESULT bad = checkHeader(header, size)) return bad;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  std::lock_guard<std::recursive_mutex> held(handle->lock);
  if (header->dwFlags & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags | MHDR_INQUEUE) & ~MHDR_DONE;
  // A buffer that midiInReset hands back unused therefore reports zero bytes.
  header->dwBytesRecorded = 0;
  handle->queue.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN handle) {
  if (!checkedIn(handle)) return MMSYSERR_INVALHANDLE;
  {
    // This lock is released before the layer's mutex is taken, so the two are not nested against
    // the reader's order.
    std::lock_guard<std::recursive_mutex> busy(handle->lock);
    // A second start changes nothing: the time base stays and a file is not scheduled twice.
    if (handle->started) return MMSYSERR_NOERROR;
    handle->started = true;
    handle->startMs = timeGetTime();
  }
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  if (VirtualPort* source = handle->isVirtual ? layer.findVirtual(handle->name, loopback::Direction::kInput) : nullptr;
      source && source->playsFile) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t base = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    for (const plat::sys::MidiFileMessage& m : source->file) {
      const auto at = static_cast<int64_t>(m.seconds * 1000.0);
      const int data = dataBytesOf(m.bytes[0]);
      // Each message carries its file time as its stamp, so a late delivery does not shift it: one
      // at 1.5 seconds is due at base + 1500 and stamped 1500.
      layer.schedule(base + at, {handle->name, std::vector<uint8_t>(m.bytes, m.bytes + 1 + std::max(0, data)), at});
    }
  }
  return MMSYSERR_NOERROR;
}

MMRESULT midiInStop(HMIDIIN handle) {
  if (!checkedIn(handle)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::recursive_mutex> held(handle->lock);
  // Queued buffers and a partly gathered message stay as they are; midiInReset is the call that
  // clears them.
  handle->started = false;
  return MMSYSERR_NOERROR;
}

MMRESULT midiInReset(HMIDIIN handle) {
  if (!checkedIn(handle)) return MMSYSERR_INVALHANDLE;
  Layer& layer = Layer::instance();
  if (handle->isVirtual) {
    // Undelivered items go first, and the mutex is released before the port's lock is taken below.
    std::lock_guard<std::mutex> held(layer.mutex);
    for (auto it = layer.pending.begin(); it != layer.pending.end();)
      it = it->second.port == handle->name ? layer.pending.erase(it) : std::next(it);
  }
  std::lock_guard<std::recursive_mutex> held(handle->lock);
  handle->started = false;
  const uint32_t stamp = timeGetTime() - handle->startMs;
  handle->sysex->reset();
  handle->message[0] = 0;
  while (!handle->queue.empty()) {
    MIDIHDR* header = handle->queue.front();
    handle->queue.pop_front();
    // Buffers come back through the same long-data callback as received ones, on the thread that
    // called the reset.
    handBack(*handle, header, MIM_LONGDATA, stamp);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN handle) {
  if (!checkedIn(handle)) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::recursive_mutex> held(handle->lock);
    // Buffers must be returned with midiInReset before the port can be closed.
    if (!handle->queue.empty()) return MIDIERR_STILLPLAYING;
  }
  Layer& layer = Layer::instance();
  {
    std::lock_guard<std::mutex> held(layer.mutex);
    // Once the port is off this list the reader can no longer find it. A delivery that found it
    // earlier already holds its lock, so taking that lock below waits for it.
    layer.open.erase(std::remove(layer.open.begin(), layer.open.end(), handle), layer.open.end());
    if (layer.seq && handle->seqPort >= 0) layer.seq->closePort(handle->seqPort);
  }
  // A callback in progress on the reader thread ends before the port goes.
  { std::lock_guard<std::recursive_mutex> held(handle->lock); }
  delete handle;
  return MMSYSERR_NOERROR;
}

// ---- Outputs

uint32_t midiOutGetNumDevs() {
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  layer.list(false);
  return static_cast<uint32_t>(layer.outputs.size());
}

MMRESULT midiOutGetDevCapsA(uint32_t device, MIDIOUTCAPSA* caps, uint32_t size) {
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  if (layer.outputs.empty()) layer.list(false);
  return fillCaps(layer.outputs, device, caps, size);
}

// Outputs are not entered in a list of open ports, and a virtual one may be opened several times;
// all its handles then write to the same record.
MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t device, uintptr_t callback, uintptr_t instance, uint32_t flags) {
  if (!handle) return MMSYSERR_INVALPARAM;
  *handle = nullptr;
  if ((flags & CALLBACK_FUNCTION) != CALLBACK_FUNCTION) return MMSYSERR_INVALFLAG;
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  if (layer.outputs.empty()) layer.list(false);
  if (device >= layer.outputs.size()) return MMSYSERR_BADDEVICEID;
  const DeviceEntry& entry = layer.outputs[device];
  auto port = std::make_unique<MidiOutPort>();
  port->proc = reinterpret_cast<MidiOutProc>(callback);
  port->instance = instance;
  port->name = entry.name;
  port->isVirtual = entry.isVirtual;
  if (!entry.isVirtual) {
    if (!layer.seq) return MMSYSERR_NODRIVER;
    port->seqPort = layer.seq->connectOutput(entry.seq);
    if (port->seqPort < 0) return MMSYSERR_ERROR;
  }
  *handle = port.release();
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR* header, uint32_t size) {
  if (!handle) return MMSYSERR_INVALHANDLE;
  if (const MMRESULT bad = checkHeader(header, size)) return bad;
  header->dwFlags |= MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR* header, uint32_t size) {
  if (!handle) return MMSYSERR_INVALHANDLE;
  if (const MMRESULT bad = checkHeader(header, size)) return bad;
  // No queue check is needed as on the input side, because midiOutLongMsg is finished with a
  // header when it returns.
  header->dwFlags &= ~MHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

namespace {
// Holds the layer's mutex for the whole write, so messages from several threads go out one at a
// time. A virtual port is looked up on each write, so one removed after opening gives
// MMSYSERR_NODRIVER.
MMRESULT writeOut(MidiOutPort& port, const uint8_t* bytes, size_t count, bool longMessage) {
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  if (!port.isVirtual) return layer.seq && layer.seq->write(port.seqPort, bytes, count, longMessage) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  VirtualPort* target = layer.findVirtual(port.name, loopback::Direction::kOutput);
  if (!target) return MMSYSERR_NODRIVER;
  target->written.emplace_back(bytes, bytes + count);
  // Shares its condition variable with the reader's deliveries; each waiter tests its own
  // condition after waking.
  layer.delivered.notify_all();
  return MMSYSERR_NOERROR;
}
}  // namespace

MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t message) {
  if (!handle) return MMSYSERR_INVALHANDLE;
  const uint8_t bytes[3] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8),
                            static_cast<uint8_t>(message >> 16)};
  // Each short message must bring its own status byte; running status is refused.
  if (!(bytes[0] & 0x80)) return MMSYSERR_INVALPARAM;
  const int data = bytes[0] >= 0xF8 ? 0 : dataBytesOf(bytes[0]);
  // Only the bytes the status calls for are sent: 0x403C90 goes out as 90 3C 40, and 0x05C0 as C0
  // 05.
  return writeOut(*handle, bytes, 1 + static_cast<size_t>(std::max(0, data)), false);
}

MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR* header, uint32_t size) {
  if (!handle) return MMSYSERR_INVALHANDLE;
  if (const MMRESULT bad = checkHeader(header, size)) return bad;
  if (!(header->dwFlags & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  header->dwFlags &= ~MHDR_DONE;
  const MMRESULT result =
      writeOut(*handle, reinterpret_cast<const uint8_t*>(header->lpData), header->dwBufferLength, true);
  // On failure the done flag stays clear and there is no callback.
  if (result != MMSYSERR_NOERROR) return result;
  header->dwFlags |= MHDR_DONE;
  // Runs on the caller's thread before this function returns. The layer's mutex is already free,
  // so the callback may send again.
  if (handle->proc) handle->proc(handle, MOM_DONE, handle->instance, reinterpret_cast<uintptr_t>(header), 0);
  return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
  if (!handle) return MMSYSERR_INVALHANDLE;
  {
    Layer& layer = Layer::instance();
    std::lock_guard<std::mutex> held(layer.mutex);
    if (layer.seq && handle->seqPort >= 0) layer.seq->closePort(handle->seqPort);
  }
  delete handle;
  return MMSYSERR_NOERROR;
}

// ---- Virtual ports

namespace loopback {

// Needs no lock, since seq is set once in the constructor.
bool haveSequencer() { return Layer::instance().seq != nullptr; }

void useSequencer(bool on) {
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  layer.seqWanted = on;
  // Emptied lists make the next capability or open call build them anew, with the new numbering.
  layer.inputs.clear();
  layer.outputs.clear();
}

bool addPort(const char* name, Direction direction) {
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  // The same name may still be used once as an input and once as an output.
  if (!name || layer.findVirtual(name, direction)) return false;
  layer.virtuals.push_back({name, direction, {}, false, {}});
  layer.inputs.clear();
  layer.outputs.clear();
  return true;
}

bool addMidiFileInput(const char* name, const char* path) {
  std::vector<plat::sys::MidiFileMessage> messages;
  // The file is read before the mutex is taken, so a slow disk does not hold up the reader thread.
  if (!name || !path || !plat::sys::readMidiFile(path, messages)) return false;
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  if (layer.findVirtual(name, Direction::kInput)) return false;
  layer.virtuals.push_back({name, Direction::kInput, std::move(messages), true, {}});
  layer.inputs.clear();
  return true;
}

void removeAll() {
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  // Open handles keep their own copy of the name and point at nothing removed here, so they remain
  // valid and must still be closed.
  layer.virtuals.clear();
  layer.pending.clear();
  layer.inputs.clear();
  layer.outputs.clear();
}

bool feed(const char* name, const std::vector<uint8_t>& bytes, int64_t stampMs) {
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  // An open port that is not started is accepted too, but deliver then drops the bytes.
  if (!name || !layer.findOpen(true, name, -1)) return false;
  // Due now, after whatever was fed before it.
  layer.schedule(0, {name, bytes, stampMs});
  return true;
}

bool waitDelivered(int32_t milliseconds) {
  Layer& layer = Layer::instance();
  std::unique_lock<std::mutex> held(layer.mutex);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Fixed once at entry, so file messages that fall due later do not prolong the wait. Fed items
  // are due at 0, so those added during the wait are waited for as well.
  const int64_t due = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  return layer.delivered.wait_for(held, std::chrono::milliseconds(milliseconds), [&] {
    // Called from a virtual port's own callback this cannot become true, as that delivery is still
    // counted, and the wait runs to its timeout.
    return layer.delivering == 0 && (layer.pending.empty() || layer.pending.begin()->first > due);
  });
}

std::vector<std::vector<uint8_t>> takeWritten(const char* name) {
  Layer& layer = Layer::instance();
  std::lock_guard<std::mutex> held(layer.mutex);
  VirtualPort* port = name ? layer.findVirtual(name, Direction::kOutput) : nullptr;
  if (!port) return {};
  // Leaves an empty record behind, so no message is returned twice.
  return std::exchange(port->written, {});
}

bool waitWritten(const char* name, int32_t milliseconds) {
  Layer& layer = Layer::instance();
  std::unique_lock<std::mutex> held(layer.mutex);
  return layer.delivered.wait_for(held, std::chrono::milliseconds(milliseconds), [&] {
    // Looked up on every wake, because the mutex is free during the wait and the port may be added
    // or removed meanwhile.
    VirtualPort* port = name ? layer.findVirtual(name, Direction::kOutput) : nullptr;
    return port && !port->written.empty();
  });
}

}  // namespace loopback
}  // namespace plat::mme
