#include "host/PDirectMusicDevice.h"

#include "framework/ui/graphics/ITranslator.h"
#include "host/PMmeMidiDevice.h"
#include "host/PStudio.h"

CM_DEFINE_CLASS(PDirectMusicDevice, PMidiInterface)

PDirectMusicDevice::PDirectMusicDevice() : PMidiInterface(kName, ITranslator::get().translate(kName)) {}

PDirectMusicDevice::PDirectMusicDevice(const PDirectMusicDevice& other) : PDirectMusicDevice() { (void)other; }

void PDirectMusicDevice::createDrivers(PStudio& studio) {
  constexpr uint32_t kDriverDeviceFlags = 0x42;
  if (auto* alsa = new (std::nothrow) PMmeMidiDevice) {
    if (!studio.addDevice(alsa, kDriverDeviceFlags)) alsa->release();
  }
}
