/*
 * Finds the installed ASIO drivers in the registry, opens one through its registered creator and
 * drives its double-buffered output. Selecting a driver leads through loading to initialize(),
 * which reads channels, block size and rate; start() then creates the buffers, starts the worker
 * and last the driver, and stop() undoes this in reverse. While running, the driver's callback
 * picks the half to fill, and the listener's block and the float conversion run either inside that
 * callback or on the worker thread. Callbacks reach the host through one process-wide pointer, so
 * the host constructed last receives them.
 */
#include "host/AsioHost.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/registry/Registry.h"
#include "platform/system/AudioBlockScope.h"
#include "platform/system/Thread.h"

namespace reg = plat::registry;

namespace {
// The ASIO callbacks carry no user pointer, so the free functions below find their host here; it
// is null before the first host and after the last constructed one is gone.
AsioHost* hostInstance = nullptr;

struct CreatorEntry {
  AsioDriverRegistry::Creator creator = nullptr;
  bool standsIn = true;
};

// A function-local static is built on first use, so classes may be registered from other static
// initialisers. Keys are upper-case class ids.
std::map<std::string, CreatorEntry>& creators() {
  static std::map<std::string, CreatorEntry> table;
  return table;
}

std::string& openFailure() {
  static std::string text;
  return text;
}

std::string upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool readString(reg::HKEY key, const char* name, std::string& out, reg::DWORD limit) {
  std::vector<uint8_t> data(limit, 0);
  reg::DWORD type = 0;
  reg::DWORD size = limit;
  if (reg::queryValue(key, name, &type, data.data(), &size) != reg::ERROR_SUCCESS || type != reg::REG_SZ) return false;
  // strnlen stops at the first terminator or after size bytes, so a value stored without a
  // terminator is still read within bounds.
  out.assign(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), size));
  return true;
}

bool writeString(reg::HKEY key, const char* name, const std::string& text) {
  // The length counts the terminator, as a REG_SZ value expects.
  return reg::setValue(key, name, reg::REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                       static_cast<reg::DWORD>(text.size() + 1)) == reg::ERROR_SUCCESS;
}

// Tests the file by opening it for reading, so one that exists but cannot be read counts as
// missing.
bool serverFileExists(const std::string& classID) {
  reg::HKEY key = nullptr;
  const std::string path = "clsid\\" + classID + "\\InprocServer32";
  if (reg::openKey(reg::HKEY_CLASSES_ROOT, path.c_str(), &key) != reg::ERROR_SUCCESS) return false;
  std::string file;
  const bool named = readString(key, "", file, 1024);
  reg::closeKey(key);
  if (!named) return false;
  FILE* handle = std::fopen(file.c_str(), "rb");
  if (handle) std::fclose(handle);
  return handle != nullptr;
}

void bufferSwitchCallback(int32_t index, int32_t direct) noexcept {
  if (hostInstance) hostInstance->bufferSwitch(index, direct != 0);
}
plat::asio::ASIOTime* timeInfoCallback(plat::asio::ASIOTime* params, int32_t index, int32_t direct) noexcept {
  return hostInstance ? hostInstance->bufferSwitchTimeInfo(params, index, direct != 0) : params;
}
void rateCallback(double rate) {
  if (hostInstance) hostInstance->sampleRateDidChange(rate);
}
int32_t messageCallback(int32_t selector, int32_t value, void* message, double* opt) {
  (void)message;
  (void)opt;
  return hostInstance ? hostInstance->asioMessage(selector, value) : 0;
}
// Positional: the order is buffer switch, rate, message, time info. Static storage matters because
// the driver keeps the pointer it gets in createBuffers for as long as the buffers live.
const plat::asio::ASIOCallbacks kCallbacks = {bufferSwitchCallback, rateCallback, messageCallback, timeInfoCallback};
}  // namespace

// ---- The driver list

void AsioDriverRegistry::registerClass(const char* classID, Creator creator, bool standsIn) {
  creators()[upper(classID)] = CreatorEntry{creator, standsIn};
}

void AsioDriverRegistry::reportOpenFailure(const char* why) { openFailure() = why ? why : ""; }

std::string AsioDriverRegistry::lastOpenFailure() { return openFailure(); }

bool AsioDriverRegistry::installDriver(const char* name, const char* classID, const char* serverFile) {
  reg::HKEY key = nullptr;
  const std::string driverPath = std::string(kDriversKey) + "\\" + name;
  if (reg::createKey(reg::HKEY_LOCAL_MACHINE, driverPath.c_str(), &key) != reg::ERROR_SUCCESS) return false;
  std::string stored;
  bool ok = true;
  // A value already present is kept. The write stands before "&& ok" so that an earlier failure
  // does not skip the later writes.
  if (!readString(key, "clsid", stored, 256)) ok = writeString(key, "clsid", classID) && ok;
  if (!readString(key, "description", stored, 256)) ok = writeString(key, "description", name) && ok;
  reg::closeKey(key);
  const std::string serverPath = std::string("clsid\\") + classID + "\\InprocServer32";
  if (reg::createKey(reg::HKEY_CLASSES_ROOT, serverPath.c_str(), &key) != reg::ERROR_SUCCESS) return false;
  // The server path is also rewritten when the stored one names a file that no longer opens, for
  // example after the program has moved.
  if (!readString(key, "", stored, 1024) || !serverFileExists(classID)) ok = writeString(key, "", serverFile) && ok;
  reg::closeKey(key);
  return ok;
}

// Takes a snapshot: drivers installed afterwards do not appear in a list already built. Keys
// without a class id or an openable server file are left out, so list indices need not match
// registry positions.
AsioDriverRegistry::AsioDriverRegistry() {
  reg::HKEY root = nullptr;
  if (reg::openKey(reg::HKEY_LOCAL_MACHINE, kDriversKey, &root) != reg::ERROR_SUCCESS) return;
  char keyName[reg::kMaxKeyNameLength + 1];
  for (reg::DWORD i = 0;; ++i) {
    // The size is both input and output of the call, so it must be set to the full buffer again
    // for each key.
    reg::DWORD size = sizeof(keyName);
    if (reg::enumKey(root, i, keyName, &size) != reg::ERROR_SUCCESS) break;
    reg::HKEY key = nullptr;
    if (reg::openKey(root, keyName, &key) != reg::ERROR_SUCCESS) continue;
    Entry entry;
    if (readString(key, "clsid", entry.classID, 256) && serverFileExists(entry.classID)) {
      if (!readString(key, "description", entry.name, 256)) entry.name = keyName;
      if (entry.name.size() > 127) entry.name.resize(127);
      entries.push_back(entry);
    }
    reg::closeKey(key);
  }
  reg::closeKey(root);
}

bool AsioDriverRegistry::getName(int32_t index, char* buffer, int32_t size) const {
  // Five is the smallest size that leaves one character of the name beside "..." and the
  // terminator.
  if (index < 0 || index >= count() || !buffer || size < 5) return false;
  const std::string& name = entries[static_cast<size_t>(index)].name;
  // With a 32-byte buffer, a 40-character name becomes its first 28 characters plus "...", 31 in
  // all, while a 31-character name still fits whole.
  if (static_cast<int32_t>(name.size()) >= size)
    std::snprintf(buffer, static_cast<size_t>(size), "%.*s...", size - 4, name.c_str());
  else
    std::snprintf(buffer, static_cast<size_t>(size), "%s", name.c_str());
  return true;
}

// Compares names in the form getName() gives for 32 bytes, so a longer name must be passed in its
// cut form to match. Among equal names the first entry wins.
int32_t AsioDriverRegistry::indexOf(const char* name) const {
  char buffer[32];
  for (int32_t i = 0; name && i < count(); ++i) {
    if (getName(i, buffer, sizeof(buffer)) && std::strcmp(buffer, name) == 0) return i;
  }
  return -1;
}

std::unique_ptr<plat::asio::IAsioDriver> AsioDriverRegistry::open(int32_t index) const {
  if (index < 0 || index >= count()) return nullptr;
  const auto found = creators().find(upper(entries[static_cast<size_t>(index)].classID));
  // Cleared before the creator runs, so any reason found afterwards comes from this attempt and
  // not from an earlier one.
  openFailure().clear();
  if (found == creators().end() || !found->second.creator) return nullptr;
  return std::unique_ptr<plat::asio::IAsioDriver>(found->second.creator());
}

bool AsioDriverRegistry::standsIn(int32_t index) const {
  if (index < 0 || index >= count()) return false;
  const auto found = creators().find(upper(entries[static_cast<size_t>(index)].classID));
  // A class without a creator counts as standing in; open() then gives null for it and the
  // fallback search simply moves on.
  return found == creators().end() || found->second.standsIn;
}

// ---- The host

AsioHost::AsioHost(IAsioHostListener* listener) : listener(listener) {
  hostInstance = this;
  for (int32_t i = 0; i < kMaxChannels; ++i) {
    inputs[i].number = i;
    outputs[i].number = i;
  }
  outputs[0].active = true;
  outputs[1].active = true;
}

AsioHost::~AsioHost() {
  // Dropped first so that the close() below cannot call stopped() on a listener that may itself be
  // going away.
  listener = nullptr;
  close();
  stopWorker();
  if (hostInstance == this) hostInstance = nullptr;
}

AsioHost* AsioHost::instance() { return hostInstance; }

bool AsioHost::getDriverName(int32_t index, std::string& out) const {
  char buffer[32];
  if (!registry.getName(index < 0 ? current : index, buffer, sizeof(buffer))) return false;
  out = buffer;
  return true;
}

bool AsioHost::loadByName(const std::string& name) {
  const int32_t index = registry.indexOf(name.c_str());
  if (index < 0) return false;
  // The old driver is destroyed before the new one is created, so the two never exist side by
  // side. On failure current keeps its old value, and the caller has to correct it.
  driver.reset();
  driver = registry.open(index);
  if (!driver) return false;
  current = index;
  return true;
}

bool AsioHost::openFirstThatLoads() {
  // Why the chosen driver failed stays the reason told, whatever the others answer.
  const std::string why = AsioDriverRegistry::lastOpenFailure();
  for (int32_t i = 0; i < registry.count(); ++i) {
    if (!registry.standsIn(i)) continue;
    std::string name;
    if (getDriverName(i, name) && loadByName(name)) return true;
  }
  AsioDriverRegistry::reportOpenFailure(why.c_str());
  return false;
}

bool AsioHost::selectDriver(int32_t index) {
  std::string name;
  if (!getDriverName(index, name)) return false;
  std::string previous;
  const bool hadDriver = driver && getDriverName(-1, previous);
  if (hadDriver && previous == name) return true;
  const bool wasRunning = running;
  // Close clears running, which is why its value was saved above for the restart at the end.
  close();
  if (!loadByName(name)) {
    current = -1;
    driver.reset();
    const bool recovered = (hadDriver && loadByName(previous)) || openFirstThatLoads();
    if (!recovered) return false;
  }
  if (!initialize()) return false;
  return wasRunning ? start() : true;
}

bool AsioHost::initialize() {
  if (initialized) return true;
  if (!driver) return false;
  int32_t minimum = 0, maximum = 0, preferred = 0, granularity = 0;
  // A driver failing any of these queries is dropped and current becomes -1, so a later start()
  // refuses until another driver is selected.
  if (!driver->init(nullptr) || driver->getChannels(&inputCount, &outputCount) != plat::asio::ASE_OK ||
      driver->getBufferSize(&minimum, &maximum, &preferred, &granularity) != plat::asio::ASE_OK || preferred <= 0) {
    driver.reset();
    current = -1;
    inputCount = outputCount = 0;
    return false;
  }
  inputCount = std::min(inputCount, kMaxChannels);
  outputCount = std::min(outputCount, kMaxChannels);
  bufferSize = preferred;
  double rate = 0.0;
  driver->getSampleRate(&rate);
  // A driver reporting no rate is set to 44100 and asked again. The negated test below also
  // catches NaN, which a plain "rate <= 0" would let through.
  if (rate == 0.0) {
    driver->setSampleRate(44100.0);
    driver->getSampleRate(&rate);
  }
  if (!(rate > 0.0)) rate = 44100.0;
  sampleRate = rate;
  if (listener) listener->format(bufferSize, sampleRate);
  // Doubles as a probe: ASE_OK means the driver wants this call after each filled block, and
  // runBlock() makes it only then.
  outputReadySupported = driver->outputReady() == plat::asio::ASE_OK;
  initialized = true;
  return true;
}

void AsioHost::close() {
  // Stopping comes first because the driver must still exist to stop and to dispose of its
  // buffers.
  stop();
  if (initialized) {
    driver.reset();
    initialized = false;
  }
  inputCount = outputCount = bufferSize = 0;
  resetPending = false;
}

bool AsioHost::createBuffers() {
  if (buffersCreated) return true;
  if (!driver || bufferSize <= 0) return false;
  // The two lists run in parallel: infos[i] holds the driver's view of the channel channels[i]
  // points to. With only outputs 0 and 1 active, both have two elements.
  std::vector<plat::asio::ASIOBufferInfo> infos;
  std::vector<Channel*> channels;
  for (int32_t i = 0; i < inputCount; ++i) {
    if (inputs[i].active) {
      infos.push_back({1, i, {nullptr, nullptr}});
      channels.push_back(&inputs[i]);
    }
  }
  for (int32_t i = 0; i < outputCount; ++i) {
    if (outputs[i].active) {
      infos.push_back({0, i, {nullptr, nullptr}});
      channels.push_back(&outputs[i]);
    }
  }
  if (infos.empty() || infos.size() > 256) return false;
  if (driver->createBuffers(infos.data(), static_cast<int32_t>(infos.size()), bufferSize, &kCallbacks) !=
      plat::asio::ASE_OK)
    return false;
  for (size_t i = 0; i < infos.size(); ++i) {
    Channel& channel = *channels[i];
    for (int half = 0; half < 2; ++half) {
      channel.driverBuffers[half] = infos[i].buffers[half];
      channel.hostBuffers[half].assign(static_cast<size_t>(bufferSize), 0.0f);
    }
    plat::asio::ASIOChannelInfo info{};
    info.channel = infos[i].channelNum;
    info.isInput = infos[i].isInput;
    channel.format = plat::asio::SampleFormat{};
    if (driver->getChannelInfo(&info) == plat::asio::ASE_OK) plat::asio::sampleFormatOf(info.type, channel.format);
  }
  buffersCreated = true;
  return true;
}

void AsioHost::disposeBuffers() {
  if (buffersCreated && driver) driver->disposeBuffers();
  buffersCreated = false;
  for (Channel* list : {inputs, outputs}) {
    for (int32_t i = 0; i < kMaxChannels; ++i) {
      list[i].driverBuffers[0] = list[i].driverBuffers[1] = nullptr;
      list[i].hostBuffers[0].clear();
      list[i].hostBuffers[1].clear();
      list[i].hostBuffers[0].shrink_to_fit();
      list[i].hostBuffers[1].shrink_to_fit();
    }
  }
}

bool AsioHost::start() {
  if (!initialized || !createBuffers()) return false;
  if (listener) listener->starting();
  // The worker must be waiting before the driver starts, since the first callback may already hand
  // it a block.
  startWorker();
  if (!running) running = driver->start() == plat::asio::ASE_OK;
  return running;
}

// The order matters: once the driver is stopped no new block is handed over, joining the worker
// ends one in progress, and only then may the buffers go. It also cleans up after a start() the
// driver refused, when running is false but buffers and worker exist.
void AsioHost::stop() {
  if (running) {
    driver->stop();
    running = false;
  }
  stopWorker();
  if (buffersCreated) {
    disposeBuffers();
    if (listener) listener->stopped();
  }
}

void AsioHost::setOutputPairActive(int32_t channel, bool active) {
  // Clears the low bit to get the pair's first channel, so 4 and 5 both give 4. An odd output
  // count is rounded up below: with 5 outputs, the pair 4 and 5 is still accepted.
  const int32_t first = channel & ~1;
  if (!initialized || first < 0 || first + 1 >= outputCount + (outputCount & 1) || first + 1 >= kMaxChannels) return;
  if (outputs[first].active == active && outputs[first + 1].active == active) return;
  const bool wasRunning = running;
  // Buffers exist only for channels active when they were created, so a running host has to stop
  // and start again to change the set.
  if (wasRunning) stop();
  outputs[first].active = active;
  outputs[first + 1].active = active;
  if (wasRunning) start();
}

bool AsioHost::isOutputActive(int32_t channel) const {
  return channel >= 0 && channel < kMaxChannels && outputs[channel].active;
}

float* AsioHost::getOutputBuffer(int32_t channel) const {
  if (channel < 0 || channel >= kMaxChannels || !outputs[channel].active) return nullptr;
  // The vector is empty until createBuffers() has run, and the result is then null. The pointer
  // holds for the current half only and must be fetched anew in each block.
  const std::vector<float>& buffer = outputs[channel].hostBuffers[currentHalf.load()];
  return buffer.empty() ? nullptr : const_cast<float*>(buffer.data());
}

bool AsioHost::getOutputChannelName(int32_t channel, std::string& out) const {
  out.clear();
  if (!driver || channel < 0 || channel >= outputCount) return false;
  plat::asio::ASIOChannelInfo info{};
  info.channel = channel;
  if (driver->getChannelInfo(&info) != plat::asio::ASE_OK) return false;
  info.name[sizeof(info.name) - 1] = 0;
  out = info.name;
  return true;
}

bool AsioHost::showControlPanel() { return driver && driver->controlPanel() == plat::asio::ASE_OK; }

void AsioHost::resetIfPending() {
  if (!resetPending.exchange(false)) return;
  const bool wasRunning = running;
  // Saved before closing, and the driver is dropped explicitly, because selectDriver() would
  // otherwise see the same name loaded and return without reopening it.
  const int32_t index = current;
  close();
  driver.reset();
  const bool ok = selectDriver(index);
  if (listener) listener->driverChanged(!ok);
  if (ok && initialize() && wasRunning) start();
}

int32_t AsioHost::asioMessage(int32_t selector, int32_t value) {
  switch (selector) {
    // Here value is the selector being asked about; a selector handled below has to be listed here
    // too for the driver to learn of it.
    case plat::asio::kAsioSelectorSupported:
      return value == plat::asio::kAsioEngineVersion || value == plat::asio::kAsioResetRequest ||
                     value == plat::asio::kAsioSupportsTimeInfo
                 ? 1
                 : 0;
    case plat::asio::kAsioEngineVersion:
      return 2;
    case plat::asio::kAsioResetRequest:
      // Only noted here, as the driver cannot be destroyed from inside its own callback;
      // resetIfPending() does the work later.
      resetPending = true;
      return 1;
    case plat::asio::kAsioSupportsTimeInfo:
      return 1;
    default:
      return 0;
  }
}

void AsioHost::convertOutputs() noexcept {
  const int32_t half = currentHalf.load();
  // Bounded by outputCount, so the second channel of a pair that reaches past an odd count is left
  // alone.
  for (int32_t i = 0; i < outputCount; ++i) {
    const Channel& channel = outputs[i];
    if (channel.active && !channel.hostBuffers[half].empty())
      plat::asio::convertOutput(channel.format, channel.hostBuffers[half].data(), channel.driverBuffers[half], bufferSize);
  }
}

void AsioHost::runBlock() noexcept {
  if (listener) listener->processBlock();
  convertOutputs();
  if (outputReadySupported && driver) driver->outputReady();
}

void AsioHost::bufferSwitch(int32_t index, bool directProcess) noexcept {
  // This callback brings no time record, so the position is asked of the driver. The null params
  // passed on keep the values set here from being overwritten.
  plat::sys::AudioBlockScope block;
  plat::asio::ASIOSamples position{}, stamp{};
  if (driver && driver->getSamplePosition(&position, &stamp) == plat::asio::ASE_OK) {
    systemTime = plat::asio::asDouble(stamp);
    samplePosition = plat::asio::asDouble(position);
  } else {
    systemTime = samplePosition = 0.0;
  }
  bufferSwitchTimeInfo(nullptr, index, directProcess);
}

plat::asio::ASIOTime* AsioHost::bufferSwitchTimeInfo(plat::asio::ASIOTime* params, int32_t index, bool directProcess) noexcept {
  plat::sys::AudioBlockScope block;
  if (params) {
    systemTime = plat::asio::asDouble(params->timeInfo.systemTime);
    samplePosition = plat::asio::asDouble(params->timeInfo.samplePosition);
  }
  // Only the outermost entry works: a driver calling back from inside a block is ignored.
  if (switchDepth.fetch_add(1) == 0) {
    currentHalf.store(index & 1);
    if (directProcess) {
      runBlock();
    } else if (!workerBusy.exchange(true)) {
      workerWakes.fetch_add(1, std::memory_order_release);
      workerWakes.notify_one();
    } else {
      skipped.fetch_add(1);
    }
  }
  switchDepth.fetch_sub(1);
  if (!params) return nullptr;
  // Returned from a member, so the pointer stays valid after the callback ends.
  timeRecord = *params;
  return &timeRecord;
}

void AsioHost::startWorker() {
  if (worker.joinable()) return;
  workerRunning.store(true);
  workerBusy = false;
  // The count as it stands before the thread runs: a wake given meanwhile is not missed.
  worker = std::thread([this, seen = workerWakes.load()] { workerLoop(seen); });
}

void AsioHost::stopWorker() {
  if (!worker.joinable()) return;
  // Cleared before the count is raised, so the woken worker sees the stop request and leaves
  // without running another block.
  workerRunning.store(false);
  workerWakes.fetch_add(1, std::memory_order_release);
  workerWakes.notify_one();
  worker.join();
}

void AsioHost::workerLoop(uint32_t seen) {
  plat::sys::Thread self;
  self.adoptCurrent();
  self.setPriority(plat::sys::kPriorityAboveNormal);
  for (;;) {
    // Returns at once if the count already differs from seen: a wake from 3 to 4 given before the
    // wait begins is still noticed.
    workerWakes.wait(seen, std::memory_order_acquire);
    seen = workerWakes.load(std::memory_order_acquire);
    if (!workerRunning.load()) break;
    {
      plat::sys::AudioBlockScope block;
      runBlock();
    }
    // Released only after the audio-block scope has closed, since from here the next callback may
    // claim the worker.
    workerBusy = false;
  }
}
