// Feeds arbitrary bytes to the plug-in info reader as the "vstpluginfo.xml" document, then
// stores the info and reads the stored form into a fresh one, which walks every list it took.
#include <cstddef>
#include <cstdint>

#include "framework/core/FAttributes.h"
#include "framework/persistence/FXmlArchive.h"
#include "framework/runtime/FMemoryStream.h"
#include "plugin/VSTPluginInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  // Lent memory: the reader never writes to its stream.
  CmRef<FMemoryStream> input(new FMemoryStream(const_cast<uint8_t*>(data), static_cast<int64_t>(size)));
  CmRef<FAttributes> read(new FAttributes);
  FXmlArchive reader(input.get(), FXmlArchive::kReading);
  if (!reader.readDocument("VSTPluginInfo", *read)) return 0;
  CmRef<VSTPluginInfo> info(new VSTPluginInfo);
  info->loadAttributes(*read);
  CmRef<FAttributes> stored(new FAttributes);
  info->storeAttributes(*stored);
  CmRef<VSTPluginInfo> again(new VSTPluginInfo);
  again->loadAttributes(*stored);
  CmRef<VSTPluginInfo> copy(static_cast<VSTPluginInfo*>(again->clone()));
  if (copy) copy->findLink("x");
  return 0;
}
