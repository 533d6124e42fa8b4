// libFuzzer target: the host's stored studio state read from outside bytes. The first byte picks
// the reader: a tagged class archive of any object (device trees, banks and ports among them), an
// attribute set that a device loads and restores as a snapshot, or the binary forms of a device
// node, a port and a host preset bank. What was read is written out again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FClassArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "host/PDevice.h"
#include "host/PPort.h"
#include "host/PPresetBank.h"
#include "tests/common/framework/PlaceholderDoubles.h"

namespace {
// Banks read from the input open preset folders: they go to a folder of this process.
void ensureState() {
  static bool done = false;
  if (done) return;
  done = true;
  // Placeholders come from the persistence layer when it installed its factory; otherwise the
  // test doubles stand in (and live as long as the process).
  if (!getXmlObjectFactory()) new testing_support::TestPlaceholderFactory;
  static const std::string home = "/tmp/varnix-hoststate-fuzz-" + std::to_string(getpid());
  setenv("VARNIX_HOME", home.c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(home); });
}

void writeBack(CmObject& object) {
  FMemoryStream out;
  FClassArchive archive(&out, true);
  archive.writeObject(&object, false);
  FAttributes attributes;
  object.storeAttributes(attributes);
}

// A device with channels below it, so nested snapshots find children to restore.
CmRef<PDevice> smallDevice() {
  CmRef<PDevice> device(new PDevice("Synth", nullptr));
  device->addChannel(new PDeviceNode("Ch", nullptr, nullptr));
  device->addChannel(new PDeviceNode("Ch", nullptr, nullptr));
  return device;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  ensureState();
  FMemoryStream stream(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1));
  stream.byteOrder = (data[0] >> 2) & 1;
  switch (data[0] & 3) {
    case 0: {
      FClassArchive archive(&stream, false);
      CmRef<CmObject> object(archive.readObject(nullptr, false));
      if (object) writeBack(*object);
      break;
    }
    case 1: {
      CmRef<FAttributes> set(new FAttributes);
      {
        FObjectArchive archive(&stream, false);
        set->loadFromArchive(archive);
      }
      CmRef<PDevice> device = smallDevice();
      device->restoreSnapshot(*set);
      set->resetAllLists();
      device->loadAttributes(*set);
      writeBack(*device);
      break;
    }
    default: {
      FClassArchive archive(&stream, false);
      CmRef<PDevice> device = smallDevice();
      device->loadFromArchive(archive);
      POutput port(device.get(), "Port");
      port.loadFromArchive(archive);
      PHostPresets bank;
      bank.loadFromArchive(archive);
      writeBack(*device);
      writeBack(bank);
      break;
    }
  }
  return 0;
}
