/*
 * Wraps a VST instrument in a host object and carries calls both ways: dispatch sends opcodes to
 * the instrument, while audioMaster takes its callbacks and finds the right host through the
 * effect's user pointer. A process-wide list, guarded by a mutex, ties the hosts to one timer that
 * drives their idle work. create loads the instrument through its entry function, and attach
 * supplies the filter and automation objects that answer consults. The last part saves and loads
 * programs and banks, as parameter values or as a chunk, whichever the instrument's flags select.
 */
#include "dxi/DxiVstHost.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "dxi/DxiAutomation.h"
#include "dxi/DxiPropertyPage.h"
#include "platform/system/ModulePath.h"
#include "platform/ui/WinConstants.h"
#include "platform/ui/Window.h"
#include "support/VstFileStream.h"
#include "support/VstMemoryStream.h"

namespace {
// The hosts of the process and their timer belong to the thread that made the first host; the
// list is guarded anyway, since filters may be made and dropped on a host's other threads.
struct HostList {
  std::mutex lock;
  std::vector<DxiVstHost*> hosts;
  // Holds the id setTimer returned; nonzero also means the timer is running, so later hosts don't
  // start a second one.
  uintptr_t timer = 0;
  // Stays empty until readHostIdentity has run, which is how create knows whether to call it.
  char product[200] = {};
  char vendor[200] = "Unknown";
  int32_t vendorVersion = 1;
  // Handed to instruments by pointer, so it must live as long as the process.
  char libraryPath[PATH_MAX] = {};
};

// A function-local static is built on first use, so the list is ready even for a call made during
// static initialisation.
HostList& hostList() {
  static HostList list;
  return list;
}

constexpr uintptr_t kTimerId = 0x44586931;  // "DXi1"

void idleTimer(plat::ui::Hwnd, uint32_t, uintptr_t, uint32_t) { DxiVstHost::idleAll(); }

// Copies at most maxChars characters and always terminates, so target needs room for maxChars + 1
// bytes; callers therefore pass the buffer size less one.
void copyText(char* target, const char* source, size_t maxChars) {
  size_t n = 0;
  for (; source[n] && n < maxChars; ++n) target[n] = source[n];
  target[n] = 0;
}

bool mouseButtonDown() {
  using namespace plat::ui;
  // A negative result has the top bit set, which means the button is down at this moment.
  return getAsyncKeyState(VK_LBUTTON) < 0 || getAsyncKeyState(VK_MBUTTON) < 0 || getAsyncKeyState(VK_RBUTTON) < 0;
}

// The first magic opens every file; the other four tell programs from banks and plain values from
// chunks.
constexpr int32_t kChunkMagic = vstFourCC('C', 'c', 'n', 'K');
constexpr int32_t kProgramMagic = vstFourCC('F', 'x', 'C', 'k');
constexpr int32_t kProgramChunkMagic = vstFourCC('F', 'P', 'C', 'h');
constexpr int32_t kBankMagic = vstFourCC('F', 'x', 'B', 'k');
constexpr int32_t kBankChunkMagic = vstFourCC('F', 'B', 'C', 'h');
// Size of the name field in a program, terminator included, so at most 27 characters survive.
constexpr int32_t kNameBytes = 28;

// Never negative, even if the position has passed the end, so callers can compare sizes against it
// directly.
int64_t remaining(VstFileStream& stream) {
  const int64_t left = stream.size() - stream.tell();
  return left > 0 ? left : 0;
}

// A chunk's size and bytes, bounded by what the stream still holds before anything is made.
bool readChunk(VstFileStream& stream, std::vector<uint8_t>& chunk) {
  int32_t size = 0;
  if (!stream.readInt32(&size) || size < 0 || size > remaining(stream)) return false;
  chunk.resize(static_cast<size_t>(size));
  // An empty chunk counts as a successful read; the callers then leave out effSetChunk.
  return size == 0 || stream.readFully(chunk.data(), size);
}
}  // namespace

DxiVstHost* DxiVstHost::create(Entry entry) {
  HostList& list = hostList();
  // Must come before entry runs, since an instrument may ask for the product or vendor name while
  // it is being created.
  if (!list.product[0]) readHostIdentity("/proc/self/exe");
  if (!entry) return nullptr;
  AEffect* effect = entry(&DxiVstHost::audioMaster);
  if (!effect) return nullptr;
  auto* host = new (std::nothrow) DxiVstHost(effect);
  if (!host) {
    // No host exists to take callbacks, so user is cleared first and anything the instrument asks
    // during effClose that needs a host gets 0.
    effect->user = nullptr;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    return nullptr;
  }
  return host;
}

DxiVstHost::DxiVstHost(AEffect* effect) : instrument(effect) {
  // From here on audioMaster can route the instrument's callbacks to this object.
  instrument->user = this;
  time.sampleRate = rate;
  HostList& list = hostList();
  std::lock_guard<std::mutex> hold(list.lock);
  list.hosts.push_back(this);
  // If the UI isn't initialised yet, no timer starts and the next host made tries again.
  if (!list.timer && plat::ui::isInitialized())
    list.timer = plat::ui::setTimer(plat::ui::Hwnd{}, kTimerId, kIdleInterval, &idleTimer);
}

DxiVstHost::~DxiVstHost() {
  {
    HostList& list = hostList();
    std::lock_guard<std::mutex> hold(list.lock);
    // Leaves the list before the instrument is closed, so a later timer tick can't pick up a host
    // that is being torn down. The last host to go also stops the timer.
    list.hosts.erase(std::remove(list.hosts.begin(), list.hosts.end(), this), list.hosts.end());
    if (list.hosts.empty() && list.timer) {
      if (plat::ui::isInitialized()) plat::ui::killTimer(plat::ui::Hwnd{}, list.timer);
      list.timer = 0;
    }
  }
  suspend();
  instrument->dispatcher(instrument, effClose, 0, 0, nullptr, 0.0f);
}

intptr_t DxiVstHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return instrument->dispatcher(instrument, opcode, index, value, ptr, opt);
}

void DxiVstHost::attach(DxiHostClient* client, DxiAutomation* automationObject) {
  filter = client;
  automation = automationObject;
}

// The rate is changed with the instrument switched off: a running one gets mains off, the new
// rate, then mains on. A suspended one gets the rate alone and stays suspended. The copy in time
// keeps the time info handed to the instrument in step.
void DxiVstHost::setSampleRate(float newRate) {
  if (newRate == rate) return;
  rate = newRate;
  time.sampleRate = newRate;
  if (!suspended) {
    dispatch(effMainsChanged, 0, 0);
    dispatch(effSetSampleRate, 0, 0, nullptr, newRate);
    dispatch(effMainsChanged, 0, 1);
  } else {
    dispatch(effSetSampleRate, 0, 0, nullptr, newRate);
  }
}

// Follows the same off, change, on sequence as setSampleRate, and likewise does nothing when the
// value is unchanged.
void DxiVstHost::setBlockSize(int32_t size) {
  if (size == block) return;
  block = size;
  if (!suspended) {
    dispatch(effMainsChanged, 0, 0);
    dispatch(effSetBlockSize, 0, size);
    dispatch(effMainsChanged, 0, 1);
  } else {
    dispatch(effSetBlockSize, 0, size);
  }
}

void DxiVstHost::suspend() {
  if (suspended) return;
  dispatch(effMainsChanged, 0, 0);
  suspended = true;
}

void DxiVstHost::resume() {
  if (!suspended) return;
  dispatch(effMainsChanged, 0, 1);
  suspended = false;
}

void DxiVstHost::setChunkFilePath(const char* path) { copyText(chunkFile, path ? path : "", sizeof chunkFile - 1); }

// --- output pins

void DxiVstHost::walkOutputs() {
  // A negative count means the outputs haven't been walked yet; afterwards the stored layout is
  // reused, so later changes to the instrument's outputs don't show.
  if (pins >= 0) return;
  pins = 0;
  bool open = false;
  char openLabel[64] = {};
  const int32_t outputs = std::max(0, instrument->numOutputs);
  // Two neighbouring outputs flagged stereo share a pin, named after the first. With flags stereo,
  // stereo, mono, stereo, mono the pins start at channels 0, 2, 3 and 4, and just the first is
  // stereo: output 3 is still waiting for a partner when mono output 4 arrives, so it gets its own
  // pin first.
  for (int32_t i = 0; i < outputs && pins < kMaxPins; ++i) {
    VstPinProperties props{};
    const bool known = dispatch(effGetOutputProperties, i, 0, &props) != 0;
    // Terminates the label whatever the instrument wrote, since copyText looks for the end of the
    // string.
    props.label[kVstMaxLabelLen - 1] = 0;
    if (known && (props.flags & kVstPinIsStereo)) {
      if (!open) {
        open = true;
        copyText(openLabel, props.label, 63);
        continue;
      }
      open = false;
      pinFirst[pins] = i - 1;
      pinStereo[pins] = true;
      copyText(pinNames[pins], openLabel, 63);
      ++pins;
      continue;
    }
    if (open && pins < kMaxPins) {
      // A flagged output left without its partner still sounds, on a pin of its own.
      open = false;
      pinFirst[pins] = i - 1;
      pinStereo[pins] = false;
      copyText(pinNames[pins], openLabel, 63);
      ++pins;
      if (pins >= kMaxPins) break;
    }
    pinFirst[pins] = i;
    pinStereo[pins] = false;
    copyText(pinNames[pins], known ? props.label : "", 63);
    ++pins;
  }
  // The loop ended with a flagged output waiting, which can only be the last one, hence outputs -
  // 1.
  if (open && pins < kMaxPins) {
    pinFirst[pins] = outputs - 1;
    pinStereo[pins] = false;
    copyText(pinNames[pins], openLabel, 63);
    ++pins;
  }
}

int32_t DxiVstHost::outputPinCount() {
  walkOutputs();
  return pins;
}

bool DxiVstHost::outputPinIsStereo(int32_t pin) {
  walkOutputs();
  return pin >= 0 && pin < pins && pinStereo[pin];
}

void DxiVstHost::outputPinName(int32_t pin, char name[64]) {
  walkOutputs();
  copyText(name, pin >= 0 && pin < pins ? pinNames[pin] : "", 63);
}

// Gives the pin's first channel; a stereo pin also uses the one after it. An unknown pin gives -1.
int32_t DxiVstHost::outputPinChannel(int32_t pin) {
  walkOutputs();
  return pin >= 0 && pin < pins ? pinFirst[pin] : -1;
}

// --- audioMaster

intptr_t DxiVstHost::audioMaster(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
  HostList& list = hostList();
  // These opcodes need no host, so they work while entry is still running, when effect may be null
  // or its user pointer not yet set.
  switch (opcode) {
    case audioMasterVersion:
      return 7;
    case audioMasterCurrentId:
      return effect ? effect->uniqueID : 0;
    case audioMasterIdle: {
      using namespace plat::ui;
      if (!isInitialized()) return 0;
      Msg msg;
      // Takes at most one paint and one timer message per call, so a busy queue can't hold the
      // instrument here. Dispatching the timer message may run idleAll inside the instrument's own
      // call.
      if (peekMessage(msg, Hwnd{}, WM_PAINT, WM_PAINT, PM_REMOVE)) dispatchMessage(msg);
      if (peekMessage(msg, Hwnd{}, WM_TIMER, WM_TIMER, PM_REMOVE)) dispatchMessage(msg);
      return 0;
    }
    case audioMasterGetVendorString:
      if (ptr) copyText(static_cast<char*>(ptr), list.vendor, kVstMaxVendorStrLen - 1);
      return 1;
    case audioMasterGetProductString:
      if (ptr) copyText(static_cast<char*>(ptr), list.product, kVstMaxProductStrLen - 1);
      return 1;
    case audioMasterGetVendorVersion:
      return list.vendorVersion;
    case audioMasterGetLanguage:
      return 1;
    case audioMasterGetDirectory:
      // Looked up on the first request, using the address of this function to find the module that
      // contains it.
      if (!list.libraryPath[0]) {
        const std::string path = plat::sys::moduleFilePath(reinterpret_cast<void*>(&DxiVstHost::audioMaster));
        copyText(list.libraryPath, path.c_str(), sizeof list.libraryPath - 1);
      }
      return reinterpret_cast<intptr_t>(list.libraryPath);
    default:
      break;
  }
  DxiVstHost* host = effect ? static_cast<DxiVstHost*>(effect->user) : nullptr;
  return host ? host->answer(opcode, index, value, ptr, opt) : 0;
}

intptr_t DxiVstHost::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  switch (opcode) {
    case audioMasterAutomate:
      if (automation && index >= 0 && static_cast<uint32_t>(index) < automation->parameterCount()) {
        const uint32_t k = static_cast<uint32_t>(index);
        // An instrument may report a change without a begin-edit call. The capture is then opened
        // here and its index kept in captureEnd, so that idle can close it once the mouse buttons
        // are up.
        if (!automation->isCaptured(k)) {
          captureEnd = index;
          automation->ParamsBeginCapture(&k, 1);
        }
        automation->setApplyFlag(false);
        automation->ParamsChanged(&k, 1, &opt);
        automation->setApplyFlag(true);
      } else {
        instrument->setParameter(instrument, index, opt);
      }
      return 0;
    case audioMasterPinConnected:
      // A nonzero value asks about an output, zero about an input. The answer is inverted: 0 means
      // connected, so an index in range gives 0.
      if (value != 0) return index >= 0 && index < instrument->numOutputs ? 0 : 1;
      return index >= 0 && index < instrument->numInputs ? 0 : 1;
    case audioMasterGetTime:
      // The instrument gets a pointer to this host's own time structure, which the next request
      // fills again.
      if (filter && filter->fillTimeInfo(static_cast<int32_t>(value), time)) return reinterpret_cast<intptr_t>(&time);
      return 0;
    case audioMasterProcessEvents:
      if (ptr && filter) return filter->sendMidiOut(static_cast<const VstEvents*>(ptr)) ? 1 : 0;
      return 0;
    case audioMasterNeedIdle:
      idleWanted = true;
      return 1;
    case audioMasterSizeWindow:
      return propertyPage && propertyPage->resize(index, static_cast<int32_t>(value)) ? 1 : 0;
    case audioMasterGetCurrentProcessLevel:
      // 4 is the VST process level for offline rendering.
      return filter && filter->renderingOffline() ? 4 : 0;
    case audioMasterCanDo: {
      const char* text = static_cast<const char*>(ptr);
      if (!text) return 0;
      // These two are answered even when no filter is attached; other questions go to the filter.
      if (!std::strcmp(text, "supplyIdle") || !std::strcmp(text, "sizeWindow")) return 1;
      return filter ? filter->canDo(text) : 0;
    }
    case audioMasterBeginEdit:
      if (automation && index >= 0 && static_cast<uint32_t>(index) < automation->parameterCount()) {
        const uint32_t k = static_cast<uint32_t>(index);
        // captureEnd is left alone here, because the instrument closes this capture itself with
        // audioMasterEndEdit.
        automation->ParamsBeginCapture(&k, 1);
      }
      return 0;
    case audioMasterEndEdit:
      if (automation && index >= 0 && static_cast<uint32_t>(index) < automation->parameterCount()) {
        const uint32_t k = static_cast<uint32_t>(index);
        automation->ParamsEndCapture(&k, 1);
      }
      return 0;
    case audioMasterGetChunkFile:
      if (!ptr || !chunkFile[0]) return 0;
      copyText(static_cast<char*>(ptr), chunkFile, sizeof chunkFile - 1);
      return 1;
    default:
      return 0;
  }
}

// --- idle

void DxiVstHost::idle() {
  if (propertyPage) propertyPage->idle();
  if (captureEnd >= 0 && !mouseButtonDown()) {
    const uint32_t k = static_cast<uint32_t>(captureEnd);
    // Cleared before the call, so an idle that runs again from within ParamsEndCapture doesn't end
    // the same capture twice.
    captureEnd = -1;
    if (automation) automation->ParamsEndCapture(&k, 1);
  }
  // Once asked for through audioMasterNeedIdle, effIdle is sent on every idle until the instrument
  // returns 0.
  if (idleWanted && dispatch(effIdle) == 0) idleWanted = false;
}

void DxiVstHost::idleAll() {
  HostList& list = hostList();
  // Works on a copy so the lock isn't held during idle. The mutex isn't recursive, and an idle
  // that led to hostCount, or to making or dropping a host, would otherwise deadlock.
  std::vector<DxiVstHost*> hosts;
  {
    std::lock_guard<std::mutex> hold(list.lock);
    hosts = list.hosts;
  }
  for (DxiVstHost* host : hosts) host->idle();
}

int32_t DxiVstHost::hostCount() {
  HostList& list = hostList();
  std::lock_guard<std::mutex> hold(list.lock);
  return static_cast<int32_t>(list.hosts.size());
}

// --- the host program

const char* DxiVstHost::vendorName() { return hostList().vendor; }
const char* DxiVstHost::productName() { return hostList().product; }
int32_t DxiVstHost::vendorVersion() { return hostList().vendorVersion; }

// Programs here carry no version resource, so the name between the last '/' and the last '.'
// names both product and vendor.
void DxiVstHost::readHostIdentity(const char* programPath) {
  HostList& list = hostList();
  char resolved[PATH_MAX] = {};
  const char* path = programPath;
  if (programPath && !std::strcmp(programPath, "/proc/self/exe")) {
    // readlink doesn't terminate its result, so a byte is kept back for the zero. If it fails, the
    // path stays as given and the name becomes "exe".
    const ssize_t n = readlink(programPath, resolved, sizeof resolved - 1);
    if (n > 0) {
      resolved[n] = 0;
      path = resolved;
    }
  }
  if (!path) path = "";
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  // Searching from base keeps dots in directory names out of it: "/opt/my.apps/Studio.bin" gives
  // "Studio", and a name without a dot is used whole.
  const char* dot = std::strrchr(base, '.');
  const size_t length = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
  char name[200];
  copyText(name, std::string(base, length).c_str(), sizeof name - 1);
  copyText(list.product, name, sizeof list.product - 1);
  copyText(list.vendor, name, sizeof list.vendor - 1);
  list.vendorVersion = 1;
}

// --- program and bank files

// The fields both formats begin with, in the form the instrument's flags select; true for chunks.
bool DxiVstHost::writeHeader(VstFileStream& stream, int32_t chunkMagic, int32_t valueMagic, int32_t count) {
  stream.setByteOrder(1);
  const bool chunks = (instrument->flags & effFlagsProgramChunks) != 0;
  // Seven fields of four bytes, 28 in all. Both readers take them in this order, so the two sides
  // must change together.
  for (const int32_t field : {kChunkMagic, 0, chunks ? chunkMagic : valueMagic, 1, instrument->uniqueID,
                              instrument->version, count})
    stream.writeInt32(field);
  return chunks;
}

// The instrument's chunk (program 1, bank 0) with its size; size 0 and nothing when it has none.
void DxiVstHost::writeChunk(VstFileStream& stream, int32_t isProgram) {
  void* data = nullptr;
  // The instrument sets data to memory of its own, so the bytes are written out at once and not
  // freed here.
  const intptr_t size = dispatch(effGetChunk, isProgram, 0, &data);
  const int32_t bytes = data && size > 0 && size <= INT32_MAX ? static_cast<int32_t>(size) : 0;
  stream.writeInt32(bytes);
  if (bytes) stream.writeFully(data, bytes);
}

void DxiVstHost::writeProgram(VstFileStream& stream) {
  const bool chunks = writeHeader(stream, kProgramChunkMagic, kProgramMagic, instrument->numParams);
  // Far larger than the 28 bytes stored, as instruments may write longer names; zeroed so that no
  // stray memory reaches the file.
  char name[256] = {};
  dispatch(effGetProgramName, 0, 0, name);
  name[kNameBytes - 1] = 0;
  stream.writeFully(name, kNameBytes);
  if (chunks) {
    writeChunk(stream, 1);
    return;
  }
  // In this form a program takes 28 bytes of header, 28 of name and 4 per parameter: 96 bytes for
  // 10 parameters.
  for (int32_t i = 0; i < instrument->numParams; ++i) stream.writeFloat(instrument->getParameter(instrument, i));
}

bool DxiVstHost::readProgram(VstFileStream& stream) {
  stream.setByteOrder(1);
  int32_t magic = 0;
  if (!stream.readInt32(&magic) || magic != kChunkMagic) return false;
  int32_t skipped = 0;
  if (!stream.readInt32(&skipped)) return false;
  // The flags decide which format is accepted, so an instrument that uses chunks refuses a program
  // stored as values, and the reverse.
  return readProgramChecked(stream, (instrument->flags & effFlagsProgramChunks) ? kProgramChunkMagic : kProgramMagic);
}

// Everything is read and checked before the first call into the instrument, so a damaged or
// foreign program leaves it as it was.
bool DxiVstHost::readProgramChecked(VstFileStream& stream, int32_t formatMagic) {
  int32_t format = 0, version = 0, id = 0, pluginVersion = 0, count = 0;
  if (!stream.readInt32(&format) || format != formatMagic) return false;
  if (!stream.readInt32(&version) || !stream.readInt32(&id) || id != instrument->uniqueID) return false;
  if (!stream.readInt32(&pluginVersion) || !stream.readInt32(&count)) return false;
  char name[kNameBytes];
  if (!stream.readFully(name, kNameBytes)) return false;
  name[kNameBytes - 1] = 0;
  if (formatMagic == kProgramChunkMagic) {
    std::vector<uint8_t> chunk;
    if (!readChunk(stream, chunk)) return false;
    dispatch(effBeginSetProgram);
    dispatch(effSetProgramName, 0, 0, name);
    if (!chunk.empty()) dispatch(effSetChunk, 1, static_cast<intptr_t>(chunk.size()), chunk.data());
    dispatch(effEndSetProgram);
    return true;
  }
  if (count < 0) return false;
  // With 12 values stored and 10 parameters, 10 are applied and 8 bytes are skipped, leaving the
  // stream at the next program of a bank. With 8 stored, the last two parameters keep their
  // values.
  const int32_t applied = std::min(count, std::max(0, instrument->numParams));
  // Checked before the vector is made, so a count the stream can't back up causes no allocation.
  if (static_cast<int64_t>(applied) * 4 > remaining(stream)) return false;
  std::vector<float> values(static_cast<size_t>(applied));
  for (float& v : values)
    if (!stream.readFloat(&v)) return false;
  // The values the instrument has no parameter for are passed over.
  if (count > applied) stream.seek(static_cast<int64_t>(count - applied) * 4, 1);
  dispatch(effSetProgramName, 0, 0, name);
  for (int32_t i = 0; i < applied; ++i) instrument->setParameter(instrument, i, values[static_cast<size_t>(i)]);
  return true;
}

void DxiVstHost::writeBank(VstFileStream& stream) {
  const bool chunks = writeHeader(stream, kBankChunkMagic, kBankMagic, instrument->numPrograms);
  const uint8_t reserved[128] = {};
  stream.writeFully(reserved, sizeof reserved);
  if (chunks) {
    writeChunk(stream, 0);
    return;
  }
  // Names and parameters can be read just for the selected program, so the loop selects one after
  // another and the original choice is put back at the end.
  const intptr_t current = dispatch(effGetProgram);
  for (int32_t i = 0; i < instrument->numPrograms; ++i) {
    dispatch(effSetProgram, 0, i);
    writeProgram(stream);
  }
  dispatch(effSetProgram, 0, current);
}

bool DxiVstHost::readBank(VstFileStream& stream) {
  stream.setByteOrder(1);
  const bool chunks = (instrument->flags & effFlagsProgramChunks) != 0;
  int32_t magic = 0, size = 0, format = 0, version = 0, id = 0, pluginVersion = 0, programs = 0;
  if (!stream.readInt32(&magic) || magic != kChunkMagic || !stream.readInt32(&size)) return false;
  if (!stream.readInt32(&format) || format != (chunks ? kBankChunkMagic : kBankMagic)) return false;
  if (!stream.readInt32(&version) || !stream.readInt32(&id) || id != instrument->uniqueID) return false;
  // Stricter than a single program: the instrument's version and its number of programs must both
  // match.
  if (!stream.readInt32(&pluginVersion) || pluginVersion != instrument->version) return false;
  if (!stream.readInt32(&programs) || programs != instrument->numPrograms) return false;
  uint8_t reserved[128];
  if (!stream.readFully(reserved, sizeof reserved)) return false;
  if (chunks) {
    std::vector<uint8_t> chunk;
    if (!readChunk(stream, chunk)) return false;
    if (!chunk.empty()) dispatch(effSetChunk, 0, static_cast<intptr_t>(chunk.size()), chunk.data());
    return true;
  }
  const intptr_t current = dispatch(effGetProgram);
  for (int32_t i = 0; i < instrument->numPrograms; ++i) {
    // Selection comes first because readProgram writes into the current program. A failed read
    // leaves the stream somewhere inside a program, so the loop stops there.
    dispatch(effSetProgram, 0, i);
    if (!readProgram(stream)) break;
  }
  dispatch(effSetProgram, 0, current);
  return true;
}

// Measures by writing the whole bank to memory, so it costs as much as a save and, without chunks,
// steps through the instrument's programs too.
int64_t DxiVstHost::bankSize() {
  VstMemoryStream scratch;
  writeBank(scratch);
  return scratch.size();
}
