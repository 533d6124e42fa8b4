// The ReWire engine calls the device and the panel make: opening, "is a mixer running", the
// message channel between a device and its panel, and device registration.
//
// The message channel is a UNIX stream socket per device signature in a private folder
// ($VARNIX_REWIRE_FOLDER, else $XDG_RUNTIME_DIR/varnix-rewire, else "rewire" in the per-user
// state folder); pipes travel in frames of their own; a peer of another user is refused.
#pragma once

#include <cstdint>
#include <string>

namespace plat::rewire {

struct ComPipeInfo {
  uint32_t structSize;  // 12
  uint32_t sendBytes;
  uint32_t receiveBytes;
};
static_assert(sizeof(ComPipeInfo) == 12);

struct ComChannel;
using ComHandle = ComChannel*;

// The folder the channel's sockets and the mixer lock live in, made 0700; empty when unusable.
std::string channelFolder();

// ---- device side ----
int32_t RWDOpenImp(int32_t version);
int32_t RWDIsCloseOKImp();
int32_t RWDCloseImp();
int32_t RWIsReWireMixerAppRunningImp();
int32_t RWDComCreateImp(const char* signature, int32_t pipeCount, const ComPipeInfo* pipes, ComHandle* handle);
int32_t RWDComCheckConnectionImp(ComHandle handle);
void RWDComDestroyImp(ComHandle handle);
int32_t RWDComDoesMessageFitImp(ComHandle handle, int32_t pipe, int32_t size);
int32_t RWDComSendImp(ComHandle handle, int32_t pipe, int32_t size, const void* message);
int32_t RWDComReadImp(ComHandle handle, int32_t pipe, uint16_t* size, void* buffer);
int32_t RWDComBytesAvailableImp(ComHandle handle, int32_t pipe, uint16_t* count);

// ---- panel side ----
int32_t RWPOpenImp(int32_t version);
int32_t RWPCloseImp();
int32_t RWPIsReWireMixerAppRunningImp();
// Result 1 with the answer in the flag.
int32_t RWPIsCloseOKImp(uint8_t* ok);
// Registers the device library at its full path under its file name without extension: 1
// when written, 666 for a relative path or a store that refused it.
int32_t RWPRegisterDeviceImp(const char* path);
// Fails while another panel is connected to the device, until that one disconnects, loses its
// connection or dies.
int32_t RWPComConnectImp(const char* signature, ComHandle* handle);
int32_t RWPComCheckConnectionImp(ComHandle handle);
int32_t RWPComSendImp(ComHandle handle, int32_t pipe, int32_t size, const void* message);
int32_t RWPComReadImp(ComHandle handle, int32_t pipe, uint16_t* size, void* buffer);
int32_t RWPComBytesAvailableImp(ComHandle handle, int32_t pipe, uint16_t* count);
void RWPComDisconnectImp(ComHandle handle);

// ---- the mixer ----
// Held by a running mixer; the device and the panel see it through the "is running" calls.
class MixerLock {
 public:
  MixerLock() = default;
  MixerLock(const MixerLock&) = delete;
  MixerLock& operator=(const MixerLock&) = delete;
  ~MixerLock() { release(); }
  bool acquire();
  void release();
  // Why the last `acquire` failed, for the user; empty after one that succeeded.
  const std::string& getProblem() const { return problem; }

 private:
  int fd = -1;
  std::string problem;
};

// ---- registration, in the settings store's HKEY_LOCAL_MACHINE ----
std::string deviceKeyPath(const std::string& baseName);
bool registerDevice(const std::string& baseName, const std::string& libraryPath);
void unregisterDevice(const std::string& baseName);
// The "Device Path" of the first registered device; empty when none is.
std::string firstRegisteredDevicePath();

}  // namespace plat::rewire