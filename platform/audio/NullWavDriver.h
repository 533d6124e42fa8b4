// The null driver: no sound device, a clock thread that runs the buffer switch at the sample
// rate's pace (or as fast as it can when freewheeling), and a writer thread that takes the
// finished halves through a ring and writes the output channels that have buffers to a float
// WAV file, so the thread that runs the instrument never touches the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/Asio.h"

namespace plat::asio {

class NullWavDriver final : public IAsioDriver {
 public:
  static constexpr const char* kName = "Null WAV Driver";
  static constexpr int32_t kInputs = 2;
  static constexpr int32_t kOutputs = 16;
  static constexpr int32_t kFrames = 1024;
  static constexpr double kRate = 44100.0;

  NullWavDriver(std::string path, bool freewheel);
  ~NullWavDriver() override;

  bool init(void* sysHandle) override;
  void getDriverName(char* name) override;
  int32_t getDriverVersion() override { return 1; }
  void getErrorMessage(char* text) override;
  ASIOError start() override;
  ASIOError stop() override;
  ASIOError getChannels(int32_t* inputs, int32_t* outputs) override;
  ASIOError getLatencies(int32_t* input, int32_t* output) override;
  ASIOError getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) override;
  ASIOError canSampleRate(double rate) override { return rate == kRate ? ASE_OK : ASE_NoClock; }
  ASIOError getSampleRate(double* rate) override;
  ASIOError setSampleRate(double rate) override { return canSampleRate(rate); }
  ASIOError getSamplePosition(ASIOSamples* position, ASIOSamples* timeStamp) override;
  ASIOError getChannelInfo(ASIOChannelInfo* info) override;
  ASIOError createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t bufferSize,
                          const ASIOCallbacks* callbacks) override;
  ASIOError disposeBuffers() override;
  ASIOError controlPanel() override { return ASE_NotPresent; }
  ASIOError outputReady() override { return ASE_NotPresent; }

  int64_t framesWritten() const { return written.load(); }
  // Frames the clock has run the buffer switch for; ahead of the file by what the ring holds.
  int64_t framesRendered() const { return position.load(); }

 private:
  void clockLoop();
  void writerLoop();
  bool openFile();
  void closeFile();

  std::string path;
  bool freewheel;
  const ASIOCallbacks* callbacks = nullptr;
  std::vector<std::vector<float>> halves;  // two per output channel with a buffer
  std::vector<int32_t> outputChannels;
  std::vector<std::vector<float>> inputHalves;
  std::atomic<bool> running{false};
  std::atomic<int64_t> position{0};
  std::atomic<int64_t> written{0};
  std::thread clock;
  std::thread writer;

  // Single producer (clock), single consumer (writer): slots of interleaved frames.
  static constexpr int32_t kSlots = 32;
  std::vector<std::vector<float>> ring;
  std::atomic<uint32_t> head{0};
  std::atomic<uint32_t> tail{0};
  std::atomic<int64_t> droppedBlocks{0};
  FILE* file = nullptr;
};

}  // namespace plat::asio