/*
 * Runs a host's buffer switch without a sound device and records its output to a WAV file.
 * createBuffers hands out the double buffers and sizes the ring, start needs both and launches the
 * two threads, and stop joins them before the buffers may go. While running, the clock thread
 * alone fills ring slots and moves head, and the writer thread alone empties them and moves tail,
 * so samples cross without a lock. The header is written twice: with a data size of zero at the
 * start, and with the real one at the end.
 */
#include "platform/audio/NullWavDriver.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace plat::asio {

namespace {
void putLE(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// RIFF/WAVE, IEEE float (format 3), 32 bits.
void wavHeader(uint8_t (&header)[44], uint32_t channels, uint32_t rate, uint32_t dataBytes) {
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out the file's first 8 bytes, so 36 of the 44 header bytes count: 8192
  // data bytes give 8228.
  putLE(header + 4, 36 + dataBytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  putLE(header + 16, 16, 4);
  putLE(header + 20, 3, 2);
  putLE(header + 22, channels, 2);
  putLE(header + 24, rate, 4);
  // Bytes per second: 2 channels at 44100 Hz make 44100 * 2 * 4 = 352800.
  putLE(header + 28, rate * channels * 4, 4);
  putLE(header + 32, channels * 4, 2);
  putLE(header + 34, 32, 2);
  std::memcpy(header + 36, "data", 4);
  putLE(header + 40, dataBytes, 4);
}
}  // namespace

NullWavDriver::NullWavDriver(std::string path, bool freewheel) : path(std::move(path)), freewheel(freewheel) {}

NullWavDriver::~NullWavDriver() {
  // The threads use the buffers and the members, and disposeBuffers refuses while running, so stop
  // has to come first.
  stop();
  disposeBuffers();
}

bool NullWavDriver::init(void* sysHandle) {
  (void)sysHandle;
  return true;
}

void NullWavDriver::getDriverName(char* name) { std::snprintf(name, 32, "%s", kName); }

void NullWavDriver::getErrorMessage(char* text) { std::snprintf(text, 124, "%s", "No error"); }

ASIOError NullWavDriver::getChannels(int32_t* inputs, int32_t* outputs) {
  if (inputs) *inputs = kInputs;
  if (outputs) *outputs = kOutputs;
  return ASE_OK;
}

ASIOError NullWavDriver::getLatencies(int32_t* input, int32_t* output) {
  if (input) *input = kFrames;
  if (output) *output = kFrames;
  return ASE_OK;
}

ASIOError NullWavDriver::getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) {
  if (minimum) *minimum = kFrames;
  if (maximum) *maximum = kFrames;
  if (preferred) *preferred = kFrames;
  if (granularity) *granularity = 0;
  return ASE_OK;
}

ASIOError NullWavDriver::getSampleRate(double* rate) {
  if (rate) *rate = kRate;
  return ASE_OK;
}

ASIOError NullWavDriver::getSamplePosition(ASIOSamples* samples, ASIOSamples* timeStamp) {
  const auto frames = static_cast<uint64_t>(position.load());
  if (samples) *samples = asSamples(frames);
  const auto nanos = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count());
  if (timeStamp) *timeStamp = asSamples(nanos);
  return ASE_OK;
}

ASIOError NullWavDriver::getChannelInfo(ASIOChannelInfo* info) {
  if (!info) return ASE_InvalidParameter;
  const int32_t count = info->isInput ? kInputs : kOutputs;
  if (info->channel < 0 || info->channel >= count) return ASE_InvalidParameter;
  info->channelGroup = 0;
  info->type = ASIOSTFloat32LSB;
  info->isActive = 0;
  std::snprintf(info->name, sizeof(info->name), "%s %d", info->isInput ? "In" : "Out", info->channel + 1);
  return ASE_OK;
}

ASIOError NullWavDriver::createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t bufferSize,
                                       const ASIOCallbacks* callbacksIn) {
  if (running.load() || !infos || count <= 0 || bufferSize != kFrames || !callbacksIn) return ASE_InvalidMode;
  disposeBuffers();
  callbacks = callbacksIn;
  for (int32_t i = 0; i < count; ++i) {
    ASIOBufferInfo& info = infos[i];
    const int32_t limit = info.isInput ? kInputs : kOutputs;
    if (info.channelNum < 0 || info.channelNum >= limit) {
      // One bad channel number undoes the whole call, so no partial set of buffers is left that
      // start would accept.
      disposeBuffers();
      return ASE_InvalidParameter;
    }
    auto& list = info.isInput ? inputHalves : halves;
    for (int half = 0; half < 2; ++half) {
      // The host keeps these raw pointers. When the outer vector grows it moves the inner ones,
      // which leaves their sample storage where it was, so earlier pointers stay valid.
      list.emplace_back(static_cast<size_t>(bufferSize), 0.0f);
      info.buffers[half] = list.back().data();
    }
    if (!info.isInput) outputChannels.push_back(info.channelNum);
  }
  // Each slot holds one half of all the output channels, interleaved. Sizing them here means the
  // clock thread only copies into them.
  ring.assign(kSlots, std::vector<float>(static_cast<size_t>(kFrames) * outputChannels.size(), 0.0f));
  return ASE_OK;
}

ASIOError NullWavDriver::disposeBuffers() {
  // Both threads read these vectors without a lock, so they may change only while stopped.
  if (running.load()) return ASE_InvalidMode;
  halves.clear();
  inputHalves.clear();
  outputChannels.clear();
  ring.clear();
  callbacks = nullptr;
  return ASE_OK;
}

bool NullWavDriver::openFile() {
  file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  uint8_t header[44];
  wavHeader(header, static_cast<uint32_t>(outputChannels.size()), static_cast<uint32_t>(kRate), 0);
  return std::fwrite(header, 1, sizeof(header), file) == sizeof(header);
}

void NullWavDriver::closeFile() {
  if (!file) return;
  // Frames times 4 bytes times channels: one block of 1024 frames on 2 channels is 8192 bytes.
  const auto bytes = static_cast<uint32_t>(written.load() * 4 * static_cast<int64_t>(outputChannels.size()));
  uint8_t header[44];
  wavHeader(header, static_cast<uint32_t>(outputChannels.size()), static_cast<uint32_t>(kRate), bytes);
  std::fseek(file, 0, SEEK_SET);
  std::fwrite(header, 1, sizeof(header), file);
  std::fclose(file);
  file = nullptr;
}

ASIOError NullWavDriver::start() {
  if (running.load()) return ASE_OK;
  if (!callbacks || outputChannels.empty()) return ASE_InvalidMode;
  if (!openFile()) return ASE_HWMalfunction;
  // The counters are reset while neither thread exists, so each run begins with an empty ring and
  // a new file.
  written = 0;
  position = 0;
  head = 0;
  tail = 0;
  // Set before the threads are made, because both loops take a false value as the order to end.
  running = true;
  writer = std::thread([this] { writerLoop(); });
  clock = std::thread([this] { clockLoop(); });
  return ASE_OK;
}

ASIOError NullWavDriver::stop() {
  // The exchange lets only one caller go on to the joins and closeFile; a repeated stop returns
  // ASE_OK.
  if (!running.exchange(false)) return ASE_OK;
  // Both threads must have ended before closeFile, since the writer uses the file and the header
  // needs the final frame count.
  if (clock.joinable()) clock.join();
  if (writer.joinable()) writer.join();
  closeFile();
  return ASE_OK;
}

void NullWavDriver::clockLoop() {
  const auto period = std::chrono::duration<double>(kFrames / kRate);
  // Deadlines are advanced from this one start time instead of from each wake-up, so time spent in
  // the callback or a late wake doesn't add up to drift. A period is 1024 / 44100 s, about 23.2
  // ms.
  auto next = std::chrono::steady_clock::now();
  const size_t channels = outputChannels.size();
  for (int32_t half = 0; running.load(); half ^= 1) {
    callbacks->bufferSwitch(half, 1);
    position.fetch_add(kFrames);
    // Hand the finished half to the writer; when freewheeling wait for room, never drop.
    uint32_t at = head.load(std::memory_order_relaxed);
    // The unsigned difference is the number of filled slots and stays right when the counters
    // wrap, as does the slot index, because 32 divides 2^32. The acquire pairs with the writer's
    // release, so a slot is reused only after its samples were written.
    while (at - tail.load(std::memory_order_acquire) >= kSlots) {
      // At real-time pace a full ring isn't waited for, which keeps the clock on time. The test of
      // running lets stop end a freewheeling wait.
      if (!freewheel || !running.load()) break;
      std::this_thread::yield();
    }
    if (at - tail.load(std::memory_order_acquire) < kSlots) {
      std::vector<float>& slot = ring[at % kSlots];
      for (size_t c = 0; c < channels; ++c) {
        // Output c owns entries 2c and 2c + 1 in the order createBuffers met them, whatever its
        // channel number. With 2 channels, frame 3 of output 1 lands at 3 * 2 + 1 = 7.
        const std::vector<float>& source = halves[c * 2 + static_cast<size_t>(half)];
        for (int32_t f = 0; f < kFrames; ++f) slot[static_cast<size_t>(f) * channels + c] = source[static_cast<size_t>(f)];
      }
      // Publishes the slot: the release makes its samples visible to the writer before the new
      // head is.
      head.store(at + 1, std::memory_order_release);
    } else {
      droppedBlocks.fetch_add(1);
    }
    if (!freewheel) {
      next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
      std::this_thread::sleep_until(next);
    }
  }
}

void NullWavDriver::writerLoop() {
  const size_t channels = outputChannels.size();
  for (;;) {
    const uint32_t at = tail.load(std::memory_order_relaxed);
    if (at == head.load(std::memory_order_acquire)) {
      // Head is read again after running is seen false, so a half published between the two reads
      // is still taken.
      if (!running.load() && at == head.load(std::memory_order_acquire)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    const std::vector<float>& slot = ring[at % kSlots];
    if (file) std::fwrite(slot.data(), sizeof(float), static_cast<size_t>(kFrames) * channels, file);
    written.fetch_add(kFrames);
    // Moved only after the write, since from here on the clock thread may overwrite the slot.
    tail.store(at + 1, std::memory_order_release);
  }
}

}  // namespace plat::asio
