// The exported entry points of VarnixReWire.so; each forwards to the one device object.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/rewire/ReWireEngine.h"
#include "platform/system/ModulePath.h"
#include "rewire/ReWireDevice.h"

namespace rw = plat::rewire;
using ReWireFramework::ReWireDevice;

namespace {
// Passes its own address, which lies inside this library, to find the library's file. The static
// string is filled once, on the first call, so the returned pointer stays valid afterwards.
const char* libraryPath() {
  static const std::string path = plat::sys::moduleFilePath(reinterpret_cast<const void*>(&libraryPath));
  return path.c_str();
}

// Built empty at load; the description is read at the first name query.
VarnixRewireDevice device(&libraryPath);

ReWireDevice& theDevice() { return *ReWireDevice::instance(); }
}  // namespace

#define RWDEF_EXPORT extern "C" __attribute__((visibility("default")))

// Either output may be null. The name buffer needs 32 bytes: up to 31 characters and the
// terminator.
RWDEF_EXPORT void RWDEFGetDeviceNameAndVersion(int32_t* version, char* name) {
  // Has to come before name(), since the description is not read when the library loads.
  theDevice().initializeOnce();
  if (version) *version = 1000000;
  if (name) {
    const size_t n = strnlen(theDevice().name(), 31);
    std::memcpy(name, theDevice().name(), n);
    // memcpy copies only the n characters, so the terminator is added by hand.
    name[n] = 0;
  }
}

RWDEF_EXPORT void RWDEFGetDeviceInfo(rw::ReWireDeviceInfo* info) {
  if (!info) return;
  // Also initializes the device, which the channel queries below depend on.
  RWDEFGetDeviceNameAndVersion(&info->version, info->name);
  ReWireDevice& d = theDevice();
  info->infoValue = d.deviceInfoValue();
  // Clamped so that the loop stays inside the fixed tables of the info record.
  const int32_t count = std::min(d.channelCount(), rw::kMaxChannels);
  info->channelCount = count;
  for (int32_t i = 0; i < count; ++i) {
    d.channelName(i, info->channelNames[i]);
    info->channelNames[i][31] = 0;
    if (d.isChannelOnByDefault(i)) rw::setBit(info->onByDefault, i);
    // A pair is asked about once, at its even channel: channels 6 and 7 share bit 3, set when i is
    // 6.
    if (i % 2 == 0 && d.isStereoPair(i / 2)) rw::setBit(info->stereoPairs, i / 2);
  }
}

// Opens the library side first and the device second. If the device does not answer 1, both are
// closed again, so a failed open leaves nothing for the caller to close.
RWDEF_EXPORT int32_t RWDEFOpenDevice(const rw::ReWireOpenInfo* info) {
  const int32_t opened = rw::RWDOpenImp(1000000);
  if (opened != rw::kResultOK) return opened;
  // Stands in for a null info, so the device gets a zeroed record by reference.
  rw::ReWireOpenInfo none{};
  const int32_t result = theDevice().open(info ? *info : none);
  if (result != 1) {
    theDevice().close();
    rw::RWDCloseImp();
  }
  return result;
}

RWDEF_EXPORT int32_t RWDEFIsCloseOK() { return theDevice().isCloseOK() ? 1 : 0; }

// Undoes RWDEFOpenDevice in reverse order; the result is that of the library side.
RWDEF_EXPORT int32_t RWDEFCloseDevice() {
  theDevice().close();
  return rw::RWDCloseImp();
}

RWDEF_EXPORT void RWDEFSetAudioInfo(const rw::ReWireAudioInfo* info) {
  if (info) theDevice().setAudioInfo(*info);
}

RWDEF_EXPORT int32_t RWDEFLaunchPanelApp() { return theDevice().launchPanelApp(); }
RWDEF_EXPORT int32_t RWDEFIsPanelAppLaunched() { return theDevice().isPanelAppLaunched() ? 1 : 0; }
RWDEF_EXPORT int32_t RWDEFQuitPanelApp() {
  // With no panel running there is nothing to quit, and the answer is 1 without asking the device.
  return theDevice().isPanelAppLaunched() ? theDevice().quitPanelApp() : 1;
}
RWDEF_EXPORT void RWDEFIdle() { theDevice().idle(); }

RWDEF_EXPORT void RWDEFDriveAudio(const rw::ReWireDriveIn* in, rw::ReWireDriveOut* out) {
  if (in && out) theDevice().driveAudio(*in, *out);
}

RWDEF_EXPORT void RWDEFGetEventInfo(rw::ReWireEventInfo* info) {
  if (!info) return;
  // The limit of 32 keeps the shift within the width of 1u. Three buses add bits 0 to 2, the value
  // 7; bits already set in the record remain.
  for (int32_t b = 0; b < theDevice().eventBusCount() && b < 32; ++b) info->busBits |= 1u << b;
}

RWDEF_EXPORT int32_t RWDEFGetEventBusInfo(uint16_t bus, rw::ReWireEventBusInfo* info) {
  return info && theDevice().eventBusInfo(bus, *info) ? 1 : 0;
}
RWDEF_EXPORT int32_t RWDEFGetEventChannelInfo(const rw::ReWireEventTarget* target, rw::ReWireEventChannelInfo* info) {
  return target && info && theDevice().eventChannelInfo(*target, *info) ? 1 : 0;
}
RWDEF_EXPORT int32_t RWDEFGetEventControllerInfo(const rw::ReWireEventTarget* target, uint16_t controller,
                                                 rw::ReWireEventControllerInfo* info) {
  return target && info && theDevice().eventControllerInfo(*target, controller, *info) ? 1 : 0;
}
RWDEF_EXPORT int32_t RWDEFGetEventNoteInfo(const rw::ReWireEventTarget* target, uint16_t note,
                                           rw::ReWireEventNoteInfo* info) {
  return target && info && theDevice().eventNoteInfo(*target, note, *info) ? 1 : 0;
}

namespace {
// The file name without folder and last extension: "/opt/a/Synth.so" gives "Synth". With no slash,
// rfind returns npos, and adding 1 wraps to 0, which keeps the whole name. Registering and
// unregistering both derive the name here, so the file must keep its name between the two.
std::string registrationName() {
  std::string name = libraryPath();
  name = name.substr(name.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}
}  // namespace

RWDEF_EXPORT int32_t DllRegisterServer() {
  // Zero means success; the cast turns the failure constant into a negative number.
  return rw::registerDevice(registrationName(), libraryPath()) ? 0 : static_cast<int32_t>(0x8000FFFFu);
}

RWDEF_EXPORT int32_t DllUnregisterServer() {
  rw::unregisterDevice(registrationName());
  return 0;
}
