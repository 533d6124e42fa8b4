// The drivers built into the program and their settings in the driver's registry key.
#include <string>

#include "host/AsioHost.h"
#include "platform/audio/JackDriver.h"
#include "platform/audio/NullWavDriver.h"
#include "platform/registry/Registry.h"
#include "platform/system/MakeFolder.h"
#include "platform/system/StateFolder.h"

namespace reg = plat::registry;

namespace {
std::string driverKey(const char* name) { return std::string(AsioDriverRegistry::kDriversKey) + "\\" + name; }

// "File": where the null driver writes (default in the state folder); "Freewheel" 1: as fast
// as it can instead of at the sample rate's pace.
plat::asio::IAsioDriver* createNullDriver() {
  std::string file = plat::sys::stateFolder() + "/Pendrel/Null WAV Driver.wav";
  bool freewheel = false;
  reg::HKEY key = nullptr;
  if (reg::openKey(reg::HKEY_LOCAL_MACHINE, driverKey(plat::asio::NullWavDriver::kName).c_str(), &key) ==
      reg::ERROR_SUCCESS) {
    char text[2048] = {};
    reg::DWORD type = 0;
    reg::DWORD size = sizeof(text) - 1;
    if (reg::queryValue(key, "File", &type, reinterpret_cast<uint8_t*>(text), &size) == reg::ERROR_SUCCESS &&
        type == reg::REG_SZ && text[0])
      file = text;
    uint32_t flag = 0;
    size = sizeof(flag);
    if (reg::queryValue(key, "Freewheel", &type, reinterpret_cast<uint8_t*>(&flag), &size) == reg::ERROR_SUCCESS &&
        type == reg::REG_DWORD)
      freewheel = flag == 1;
    reg::closeKey(key);
  }
  const size_t slash = file.rfind('/');
  if (slash != std::string::npos) plat::sys::makeFolder(file.substr(0, slash));
  return new (std::nothrow) plat::asio::NullWavDriver(file, freewheel);
}

std::string& jackClientName() {
  static std::string name = "Pendrel";
  return name;
}

// Null while no JACK server answers, so the list's fallback moves on to the next driver; the
// reason goes with it, for the message the user gets.
plat::asio::IAsioDriver* createJackDriver() {
  std::string why;
  plat::asio::IAsioDriver* driver = plat::asio::JackDriver::open(jackClientName().c_str(), &why).release();
  if (!driver) AsioDriverRegistry::reportOpenFailure(why.c_str());
  return driver;
}
}  // namespace

void AsioDriverRegistry::registerBuiltIns(const char* programFile) {
  std::string leaf = programFile ? programFile : "";
  leaf = leaf.substr(leaf.rfind('/') + 1);
  if (const size_t dot = leaf.rfind('.'); dot != std::string::npos && dot > 0) leaf.resize(dot);
  if (!leaf.empty()) jackClientName() = leaf;
  registerClass(kJackDriverClass, createJackDriver);
  installDriver(plat::asio::JackDriver::kName, kJackDriverClass, programFile);
  // The null driver writes a file: only when chosen, never in place of another.
  registerClass(kNullDriverClass, createNullDriver, false);
  installDriver(plat::asio::NullWavDriver::kName, kNullDriverClass, programFile);
}
