// The ASIO 2 driver interface as the host sees it: error codes, sample types, the buffer,
// channel and time records, the host's callbacks, and the driver object. Drivers of this
// platform (JACK, the null WAV driver, the tests' fake) implement IAsioDriver.
#pragma once

#include <cstdint>

namespace plat::asio {

using ASIOError = int32_t;
enum : ASIOError {
  ASE_OK = 0,
  ASE_SUCCESS = 0x3f4847a0,
  ASE_NotPresent = -1000,
  ASE_HWMalfunction = -999,
  ASE_InvalidParameter = -998,
  ASE_InvalidMode = -997,
  ASE_SPNotAdvancing = -996,
  ASE_NoClock = -995,
  ASE_NoMemory = -994,
};

enum ASIOSampleType : int32_t {
  ASIOSTInt16MSB = 0,
  ASIOSTInt24MSB = 1,
  ASIOSTInt32MSB = 2,
  ASIOSTFloat32MSB = 3,
  ASIOSTFloat64MSB = 4,
  ASIOSTInt32MSB16 = 8,
  ASIOSTInt32MSB18 = 9,
  ASIOSTInt32MSB20 = 10,
  ASIOSTInt32MSB24 = 11,
  ASIOSTInt16LSB = 16,
  ASIOSTInt24LSB = 17,
  ASIOSTInt32LSB = 18,
  ASIOSTFloat32LSB = 19,
  ASIOSTFloat64LSB = 20,
  ASIOSTInt32LSB16 = 24,
  ASIOSTInt32LSB18 = 25,
  ASIOSTInt32LSB20 = 26,
  ASIOSTInt32LSB24 = 27,
};

// 64-bit values as the driver hands them over: two unsigned 32-bit halves.
struct ASIOSamples {
  uint32_t hi;
  uint32_t lo;
};
inline double asDouble(const ASIOSamples& value) { return value.hi * 4294967296.0 + value.lo; }
inline ASIOSamples asSamples(uint64_t value) { return {static_cast<uint32_t>(value >> 32), static_cast<uint32_t>(value)}; }

struct ASIOBufferInfo {
  int32_t isInput;
  int32_t channelNum;
  void* buffers[2];
};

struct ASIOChannelInfo {
  int32_t channel;
  int32_t isInput;
  int32_t isActive;
  int32_t channelGroup;
  ASIOSampleType type;
  char name[32];
};

struct ASIOTimeInfo {
  double speed;
  ASIOSamples systemTime;
  ASIOSamples samplePosition;
  double sampleRate;
  uint32_t flags;
  char reserved[12];
};

struct ASIOTime {
  int32_t reserved[4];
  ASIOTimeInfo timeInfo;
  char timeCode[64];
};

struct ASIODriverInfo {
  int32_t asioVersion;
  int32_t driverVersion;
  char name[32];
  char errorMessage[124];
  void* sysRef;
};

// Selectors of asioMessage.
enum : int32_t {
  kAsioSelectorSupported = 1,
  kAsioEngineVersion = 2,
  kAsioResetRequest = 3,
  kAsioBufferSizeChange = 4,
  kAsioResyncRequest = 5,
  kAsioLatenciesChanged = 6,
  kAsioSupportsTimeInfo = 7,
};

struct ASIOCallbacks {
  void (*bufferSwitch)(int32_t doubleBufferIndex, int32_t directProcess);
  void (*sampleRateDidChange)(double rate);
  int32_t (*asioMessage)(int32_t selector, int32_t value, void* message, double* opt);
  ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* params, int32_t doubleBufferIndex, int32_t directProcess);
};

class IAsioDriver {
 public:
  virtual ~IAsioDriver() = default;
  // True when the driver is ready.
  virtual bool init(void* sysHandle) = 0;
  virtual void getDriverName(char* name) = 0;  // 32 bytes
  virtual int32_t getDriverVersion() = 0;
  virtual void getErrorMessage(char* text) = 0;  // 124 bytes
  virtual ASIOError start() = 0;
  virtual ASIOError stop() = 0;
  virtual ASIOError getChannels(int32_t* inputs, int32_t* outputs) = 0;
  virtual ASIOError getLatencies(int32_t* input, int32_t* output) = 0;
  virtual ASIOError getBufferSize(int32_t* minimum, int32_t* maximum, int32_t* preferred, int32_t* granularity) = 0;
  virtual ASIOError canSampleRate(double rate) = 0;
  virtual ASIOError getSampleRate(double* rate) = 0;
  virtual ASIOError setSampleRate(double rate) = 0;
  virtual ASIOError getSamplePosition(ASIOSamples* position, ASIOSamples* timeStamp) = 0;
  virtual ASIOError getChannelInfo(ASIOChannelInfo* info) = 0;
  virtual ASIOError createBuffers(ASIOBufferInfo* infos, int32_t count, int32_t bufferSize,
                                  const ASIOCallbacks* callbacks) = 0;
  virtual ASIOError disposeBuffers() = 0;
  virtual ASIOError controlPanel() = 0;
  virtual ASIOError outputReady() = 0;
};

// One sample type's layout in a driver buffer, and the conversion of the host's floats into it.
struct SampleFormat {
  int32_t containerBits = 0;
  int32_t sampleBits = 0;
  int32_t shift = 0;
  bool byteSwap = false;
  int32_t kind = 0;  // 0: not supported
};
// False for a type this host does not convert (the 64-bit float types among them).
bool sampleFormatOf(int32_t type, SampleFormat& out);
// Clamps to [-1, 1], scales by 2147483647 and truncates, shifts, slices to the container and
// swaps the bytes of the big-endian kinds; the float kinds are copied as they are.
void convertOutput(const SampleFormat& format, const float* source, void* destination, int32_t frames);

}  // namespace plat::asio