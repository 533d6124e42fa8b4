#include "host/PDirectMusicDevice.h"

#include "framework/ui/graphics/ITranslator.h"

CM_DEFINE_CLASS(PDirectMusicDevice, PMidiInterface)

PDirectMusicDevice::PDirectMusicDevice() : PMidiInterface(kName, ITranslator::get().translate(kName)) {}

PDirectMusicDevice::PDirectMusicDevice(const PDirectMusicDevice& other) : PDirectMusicDevice() { (void)other; }
