// ReWireDeviceDesc: the "rwdef" file naming a ReWire device, its IPC objects and its channels.
#pragma once

#include <cstdint>
#include <memory>

struct ReWireDeviceChannel {
  char name[256] = {};
  // On an even index: this channel and the next form a stereo pair.
  bool stereo = false;
};

// One per program; both sides read the same kind of file, so their names agree.
class ReWireDeviceDesc {
 public:
  static constexpr int32_t kTextSize = 256;
  // The mixer's records have room for this many channels.
  static constexpr int32_t kMaxChannels = 256;

  ReWireDeviceDesc() = default;
  // A default name fills deviceName and deviceDLLName and, with "IPC" after it, deviceIPCName.
  void initialize(const char* defaultName = nullptr, const char* defaultSignature = nullptr);

  bool load(const char* path);
  // Loads from memory; what load does once the file is read.
  bool parse(const char* text, int32_t length);
  // Always true; names that are not fields change nothing.
  bool setInfo(const char* name, const char* value);
  // A count above 0 resizes the table to that many cleared entries; 0 frees it.
  void setChannelCount(int32_t count);
  bool setChannel(int32_t index, const char* name, bool stereo);
  // An index outside the table gives a shared empty entry.
  const ReWireDeviceChannel& channel(int32_t index) const;

  char deviceName[kTextSize] = {};
  char deviceDLLName[kTextSize] = {};
  char deviceIPCName[kTextSize] = {};
  char deviceSignature[kTextSize] = {};
  int32_t numMidiChannels = 0;
  char midiChannelPrefix[kTextSize] = {};
  int32_t numStereoOutputs = 0;
  int32_t numMonoOutputs = 0;
  int32_t num51Outputs = 0;
  int32_t channelCount = 0;
  bool loaded = false;

 private:
  std::unique_ptr<ReWireDeviceChannel[]> channels;
};
